/*
 * Splits each channel into the band between two gliding edges and the rest around it. After
 * prepare, setTargets gives the edges to aim for, updateEdges moves the filters towards them, and
 * split runs samples through whatever tuning was set last.
 */
#include "ReferenceSplitter.h"

#include <algorithm>
#include <cmath>

void ReferenceSplitter::prepare (double newSampleRate, int maximumBlockSize, float bandSwitch)
{
    sampleRate = newSampleRate;
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) std::max (1, maximumBlockSize), 1 };

    for (auto* group : { &lowSplitFilters, &highSplitFilters, &phaseAlignFilters })
        for (auto& filter : *group)
            filter.prepare (spec);

    for (auto& filter : phaseAlignFilters)
        filter.setType (Filter::Type::allpass);

    // Zero marks that no edges have been set yet, which setTargets looks for; no real edge equals
    // -1, so the first updateEdges tunes each channel it covers.
    smoothedLowEdge = 0.0f;
    smoothedHighEdge = 0.0f;
    tunedLowEdge.fill (-1.0f);
    tunedHighEdge.fill (-1.0f);
    // A one-pole glide with a 25 ms time constant, stepped every 32 samples.
    glide = (float) (1.0 - std::exp (-(double) kEdgeUpdateInterval / (sampleRate * 0.025)));
    bandMixSmoother.reset (sampleRate, 0.02);
    bandMixSmoother.setCurrentAndTargetValue (bandSwitch);
}

void ReferenceSplitter::setTargets (float low, float high) noexcept
{
    const auto lower = std::min (low, high);
    const auto upper = std::max (low, high);
    highTarget = std::min (upper, (float) (0.45 * sampleRate));
    // Keeps the band open when the edges meet: both at 1000 Hz give 950 to 1000.
    lowTarget = lower < 10.0f ? 10.0f : std::min (lower, 0.95f * highTarget);

    // Targets are above zero, so this jump happens once after each prepare.
    if (juce::exactlyEqual (smoothedLowEdge, 0.0f))
    {
        smoothedLowEdge = lowTarget;
        smoothedHighEdge = highTarget;
    }
}

void ReferenceSplitter::updateEdges (int numChannels) noexcept
{
    smoothedLowEdge += (lowTarget - smoothedLowEdge) * glide;
    smoothedHighEdge += (highTarget - smoothedHighEdge) * glide;

    for (size_t c = 0; c < (size_t) std::min (numChannels, 2); ++c)
    {
        // Remembered per channel, because a call for one channel leaves the other on its old
        // tuning until a later call includes it.
        if (juce::exactlyEqual (tunedLowEdge[c], smoothedLowEdge) && juce::exactlyEqual (tunedHighEdge[c], smoothedHighEdge))
            continue;

        tunedLowEdge[c] = smoothedLowEdge;
        tunedHighEdge[c] = smoothedHighEdge;
        lowSplitFilters[c].setCutoffFrequency (smoothedLowEdge);
        highSplitFilters[c].setCutoffFrequency (smoothedHighEdge);
        phaseAlignFilters[c].setCutoffFrequency (smoothedHighEdge);
    }
}

ReferenceSplitter::Parts ReferenceSplitter::split (int channel, float x) noexcept
{
    const auto c = (size_t) channel;
    float lowPart = 0.0f, highPart = 0.0f, midPart = 0.0f, topPart = 0.0f;
    // Each filter object serves one channel and holds its state as its channel 0.
    lowSplitFilters[c].processSample (0, x, lowPart, highPart);
    highSplitFilters[c].processSample (0, highPart, midPart, topPart);
    // The band and top parts together carry the phase shift of the upper crossover. The low part
    // gets the same shift from the allpass; without it, band plus rest would not add up to a flat
    // response around that edge.
    const auto lowAligned = phaseAlignFilters[c].processSample (0, lowPart);
    return { midPart, lowAligned + topPart };
}

void ReferenceSplitter::resetChannel (int channel) noexcept
{
    // The three filters are cleared together, so no part carries on from old audio while the
    // others start from silence.
    const auto c = (size_t) channel;
    lowSplitFilters[c].reset();
    highSplitFilters[c].reset();
    phaseAlignFilters[c].reset();
}
