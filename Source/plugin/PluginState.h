#pragma once

#include "../curves/PresetBank.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** The chunk a host saves with its project and a setup file holds: the parameters, the active curve with its
    selection, all sixteen preset curves and the window's settings, as the framework's binary XML. */
namespace PluginState
{
    constexpr int kCurveVersion = 8;
    constexpr int kDefaultEditorWidth = 780;
    constexpr int kMinEditorWidth = 624;
    constexpr int kMaxEditorWidth = 1560;

    /** What the window keeps in the processor between openings: its width and the curve view's grid snap. */
    struct WindowSettings
    {
        std::atomic<int> width { kDefaultEditorWidth };
        std::atomic<bool> snapToGrid { true };
    };

    /** How the kick focus finds where a kick starts under bleed: where the whole sidechain rose out of it (as 1.14
        did), earlier where the kick's low end rose first (1.15 and 1.16), or earlier still from a quiet first
        sound before the kick's body. */
    enum class KickStart
    {
        broadRise = 1,
        lowEndRise = 2,
        firstSound = 3
    };

    /** What the sound follows beyond the parameters, kept with each project so that one saved before a rule
        improved sounds exactly as it did. */
    struct SoundSettings
    {
        std::atomic<KickStart> kickStart { KickStart::firstSound };
        // Whether the period's length comes from `noteLength` and `feel`, or as before they existed from `rate` and
        // `triplet`, whose recorded automation then plays as it did. Any change to the note lengths switches a
        // project to them.
        std::atomic<bool> noteLengths { true };
    };

    juce::ValueTree curveToTree (const juce::Identifier& name, const Curve& curve);

    /** Reads one curve; false when it is not a usable curve (out is then unspecified). */
    bool curveFromTree (const juce::ValueTree& node, Curve& out);

    void write (juce::AudioProcessorValueTreeState& parameters, const PresetBank& bank, const WindowSettings& window,
                const SoundSettings& sound, juce::MemoryBlock& destData);

    /** Restores a chunk. Anything that fails, hostile text that ChunkGuard refuses included, leaves parameters,
        bank, selection, window and sound settings untouched and returns false. A chunk from before the grid snap
        existed turns it on; one from 1.14, which had the kick focus but not the low end's rise, keeps finding kicks'
        starts as 1.14 did; one from before the note lengths follows `rate` and `triplet` and gets the same length on
        `noteLength` and `feel`, where the window shows it. Never holds the parameter tree's lock and the bank's lock together. */
    bool read (const void* data, int sizeInBytes, juce::AudioProcessorValueTreeState& parameters, PresetBank& bank,
               WindowSettings& window, SoundSettings& sound);
}
