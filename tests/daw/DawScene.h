#pragma once

#include "curves/Curve.h"

#include <vector>

/** The session the Ardour test builds: 48 kHz, 120 BPM, ten beats; a "Bass" region of constant level and a
    "Kick" region of decaying thumps at irregular positions off the beat grid. Both the generated files and the
    expected outputs come from here, so the two cannot drift apart. */
namespace DawScene
{
    inline constexpr double kSampleRate = 48000.0;
    inline constexpr int kSamplesPerBeat = 24000;
    inline constexpr int kLength = 10 * kSamplesPerBeat;
    inline constexpr float kBassLevel = 0.5f;

    /** Where the kick region starts on the timeline; the early variant moves it back by the AUDIO latency. */
    inline constexpr int kKickRegionStart = 4800;

    /** AUDIO's lookahead at 48 kHz: 16 ms. */
    inline constexpr int kAudioLatency = 768;

    /** The kick onsets on the timeline with the region at kKickRegionStart; none on a beat. */
    const std::vector<int>& onsets();

    /** The kick region's audio: the thumps at onsets() - kKickRegionStart. */
    std::vector<float> kickRegion();

    /** The kicks as the timeline plays them with the kick region starting at `regionStart`. */
    std::vector<float> kicksOnTimeline (int regionStart, int length);

    /** The curve the test draws in place of the factory default: its dip and rise differ from it everywhere
        but at the ends. */
    Curve editedCurve();
}
