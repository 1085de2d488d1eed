#pragma once

#include "curves/Curve.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

/** Hand-written state chunks in the format the plug-in saves: the XML text with root `Marlune`, its `PARAM`
    entries, the active `Curve` and the sixteen `Shape`s of the `PresetBank`, wrapped in the framework's binary
    chunk. */
namespace StateText
{
    struct Settings
    {
        float amount = 100.0f;
        float mode = 0.0f;
        float rate = 1.0f;
        float noteTrigger = 0.0f;
        float threshold = -10.0f;
        std::optional<float> lookahead;   // empty: written before the switch existed, without its entry
        int editorWidth = 780;
        int preset = 0;
        int editedIndex = -1;   // the bank slot holding `edited` instead of its factory shape, or -1
        Curve edited {};
    };

    /** A recognisably edited curve: four points, one of them bent, start and end linked. */
    Curve makeEditedCurve();

    /** Settings with `preset` selected and holding makeEditedCurve() instead of its factory shape. */
    Settings editedPreset (int preset, float amount, float mode, float rate, float threshold, int editorWidth);

    juce::String makeXml (const Settings& settings);

    juce::MemoryBlock toChunk (const juce::String& xmlText);
    juce::MemoryBlock toChunk (const juce::XmlElement& xml);
}
