#pragma once

#include "../engine/DisplayReader.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

/** The band control's live spectrum: a 2048-point Hann-windowed FFT of the latest input, read as 160 bands spaced
    evenly in log frequency from 20 Hz to 20 kHz, each a level 0..1 over a 72 dB range that holds its peak and
    falls by 0.85 per update. All buffers are allocated once. */
class SpectrumAnalyser
{
public:
    static constexpr int kFftOrder = 11;
    static constexpr int kFftSize = 1 << kFftOrder;
    static constexpr int kNumBands = 160;
    static constexpr float kFloorDb = -72.0f;
    static constexpr float kDecayPerUpdate = 0.85f;

    using Levels = std::array<float, kNumBands>;

    SpectrumAnalyser();

    /** Analyses the input history; a sample rate that is not positive counts as 44100. Returns whether any
        level changed. */
    bool update (const DisplayReader& reader, double sampleRate) noexcept;

    /** The same levels as update(), but the transform only runs when the rate or the samples of the history
        changed since the last analysis: an unchanged history analyses to the same levels, so the decay settles
        on those. */
    bool refresh (const DisplayReader& reader, double sampleRate) noexcept;

    const Levels& getLevels() const noexcept { return spectrum; }

    /** Centre frequency of band j in Hz. */
    static float bandFrequency (int band) noexcept;

private:
    bool decayOntoAnalysis() noexcept;

    juce::dsp::FFT fft;
    std::array<float, kFftSize> window {};
    DisplayReader::History history {};
    DisplayReader::History latestHistory {};
    std::array<float, 2 * kFftSize> fftData {};
    Levels analysed {};
    Levels spectrum {};
    std::uint32_t analysedPosition = 0;
    double analysedRate = 0.0;
    bool hasAnalysis = false;
};
