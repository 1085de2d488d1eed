/*
 * Keeps the tuning and filter state that the split in the header runs on. Block targets are
 * clamped and stored, then each edge update glides the smoothed edges towards them and recomputes
 * the coefficients of channels tuned to other values. After preparing, set the targets and update
 * the edges before splitting, because preparing leaves the coefficients at zero.
 */
#include "BandSplitter.h"

#include <algorithm>
#include <cmath>

void BandSplitter::Tuning::set (size_t channel, float cutoff, double rate) noexcept
{
    const auto gain = (float) std::tan (juce::MathConstants<double>::pi * (double) cutoff / rate);
    g[channel] = gain;
    h[channel] = (float) (1.0 / (1.0 + SplitPipeline::r2 * gain + gain * gain));
    r2PlusG[channel] = SplitPipeline::r2 + gain;
}

void BandSplitter::prepare (double newSampleRate, int, float bandSwitch)
{
    sampleRate = newSampleRate;
    lowSplit = highSplit = phaseAlign = Tuning {};
    state = State {};
    smoothedLowEdge = 0.0f;
    smoothedHighEdge = 0.0f;
    // No edge is negative, so the first update tunes each channel it is given.
    tunedLowEdge.fill (-1.0f);
    tunedHighEdge.fill (-1.0f);
    // A one-pole glide with a 25 ms time constant, stepped every 32 samples.
    glide = (float) (1.0 - std::exp (-(double) kEdgeUpdateInterval / (sampleRate * 0.025)));
    bandMixSmoother.reset (sampleRate, 0.02);
    bandMixSmoother.setCurrentAndTargetValue (bandSwitch);
}

void BandSplitter::setTargets (float low, float high) noexcept
{
    const auto lower = std::min (low, high);
    const auto upper = std::max (low, high);
    // Keeps the tangent in the tuning finite and positive below half the sample rate. At 48 kHz
    // the high edge stops at 21600 Hz and the low edge at 20520 Hz.
    highTarget = std::min (upper, (float) (0.45 * sampleRate));
    lowTarget = lower < 10.0f ? 10.0f : std::min (lower, 0.95f * highTarget);

    if (juce::exactlyEqual (smoothedLowEdge, 0.0f))
    {
        smoothedLowEdge = lowTarget;
        smoothedHighEdge = highTarget;
    }
}

void BandSplitter::updateEdges (int numChannels) noexcept
{
    // At 48 kHz each step covers 1 - exp (-32 / 1200), about 2.6 % of the remaining distance.
    smoothedLowEdge += (lowTarget - smoothedLowEdge) * glide;
    smoothedHighEdge += (highTarget - smoothedHighEdge) * glide;

    for (size_t c = 0; c < (size_t) std::min (numChannels, 2); ++c)
    {
        // Compared per channel, so one left out of earlier updates is retuned when it returns.
        if (juce::exactlyEqual (tunedLowEdge[c], smoothedLowEdge) && juce::exactlyEqual (tunedHighEdge[c], smoothedHighEdge))
            continue;

        tunedLowEdge[c] = smoothedLowEdge;
        tunedHighEdge[c] = smoothedHighEdge;
        lowSplit.set (c, smoothedLowEdge, sampleRate);
        highSplit.set (c, smoothedHighEdge, sampleRate);
        phaseAlign.set (c, smoothedHighEdge, sampleRate);
    }
}

void BandSplitter::nextMixes (float* mixes, int numSamples) noexcept
{
    // A local copy stays in registers; the member would be stored and read back every sample.
    auto smoother = bandMixSmoother;

    for (int i = 0; i < numSamples; ++i)
        mixes[i] = smoother.getNextValue();

    bandMixSmoother = smoother;
}

void BandSplitter::resetChannel (int channel) noexcept
{
    for (auto& lanes : state.s)
    {
        lanes[(size_t) channel] = 0.0f;
        lanes[(size_t) channel + 2] = 0.0f;
    }
}
