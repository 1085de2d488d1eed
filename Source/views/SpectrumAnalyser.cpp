/*
 * Turns the latest input history into band levels that rise at once and fall gradually. refresh()
 * hands over to update() for a full transform only when the rate or the samples differ, and
 * otherwise skips it. Either way decayOntoAnalysis() moves the shown levels towards the last
 * analysis and reports whether any of them moved.
 */
#include "SpectrumAnalyser.h"

#include <cmath>
#include <cstring>

namespace
{
    // A full-scale sine through the Hann window peaks at this bin magnitude.
    constexpr float kFullScaleMagnitude = 512.0f;
}

static_assert (SpectrumAnalyser::kFftSize == DisplayCapture::kHistorySize, "The FFT reads the whole input history");

SpectrumAnalyser::SpectrumAnalyser()
    : fft (kFftOrder)
{
    for (size_t j = 0; j < window.size(); ++j)
        window[j] = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) j / (float) (kFftSize - 1));
}

float SpectrumAnalyser::bandFrequency (int band) noexcept
{
    return 20.0f * std::pow (1000.0f, (float) band / (float) (kNumBands - 1));
}

bool SpectrumAnalyser::refresh (const DisplayReader& reader, double sampleRate) noexcept
{
    if (hasAnalysis && juce::exactlyEqual (sampleRate, analysedRate))
    {
        const auto position = reader.getInputHistoryPosition();

        if (position == analysedPosition)
            return decayOntoAnalysis();

        // Silence moves the position on but leaves every sample the transform reads as it was.
        reader.readInputHistory (latestHistory);

        if (std::memcmp (latestHistory.data(), history.data(), sizeof (history)) == 0)
        {
            // Keeping the new position lets the next refresh return before it copies and compares
            // the history, if nothing more was written.
            analysedPosition = position;
            return decayOntoAnalysis();
        }
    }

    return update (reader, sampleRate);
}

bool SpectrumAnalyser::decayOntoAnalysis() noexcept
{
    auto changed = false;

    for (size_t j = 0; j < spectrum.size(); ++j)
    {
        // From 1.0 with an analysis of 0.5, successive calls give 0.85, 0.72, 0.61, 0.52 and then
        // hold at 0.5.
        const auto level = juce::jmax (spectrum[j] * kDecayPerUpdate, analysed[j]);
        changed = changed || ! juce::exactlyEqual (level, spectrum[j]);
        spectrum[j] = level;
    }

    return changed;
}

bool SpectrumAnalyser::update (const DisplayReader& reader, double sampleRate) noexcept
{
    // The position is taken before the samples, so a write during the read makes the next refresh analyse again.
    analysedPosition = reader.getInputHistoryPosition();
    analysedRate = sampleRate;
    hasAnalysis = true;
    reader.readInputHistory (history);
    std::fill (fftData.begin(), fftData.end(), 0.0f);

    for (size_t j = 0; j < history.size(); ++j)
        fftData[j] = history[j] * window[j];

    fft.performFrequencyOnlyForwardTransform (fftData.data(), false);

    const auto rate = sampleRate > 0.0 ? (float) sampleRate : 44100.0f;

    for (int j = 0; j < kNumBands; ++j)
    {
        const auto position = bandFrequency (j) * (float) kFftSize / rate;
        // The limit keeps i + 1 inside the transform's magnitudes and leaves out the DC bin. The
        // position itself is not limited: at 48 kHz the 20 Hz band lies at 0.85, so it is
        // extrapolated from bins 1 and 2.
        const auto i = (int) juce::jlimit (1.0f, (float) (kFftSize / 2 - 2), std::trunc (position));
        const auto below = fftData[(size_t) i];
        const auto above = fftData[(size_t) i + 1];
        const auto magnitude = (below + (above - below) * (position - (float) i)) / kFullScaleMagnitude;
        // Extrapolating below bin 1 can give zero or less, which must not reach log10.
        const auto db = magnitude > 0.0f ? juce::jmax (20.0f * std::log10 (magnitude), kFloorDb) : kFloorDb;
        analysed[(size_t) j] = juce::jlimit (0.0f, 1.0f, (db - kFloorDb) / -kFloorDb);
    }

    return decayOntoAnalysis();
}
