#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

/** The band split written the plain way, with the framework's Linkwitz-Riley filters, one sample at a time: the
    product's splitter must give the same bits. It also serves as the benchmarks' filtering kernel. */
class ReferenceSplitter
{
public:
    struct Parts
    {
        float band = 0.0f;
        float rest = 0.0f;
    };

    /** Allocates the filter state; the band-mix smoother starts at the switch value without a ramp. */
    void prepare (double sampleRate, int maximumBlockSize, float bandSwitch);

    /** Once per block: the edges to glide towards. The first block after prepare jumps straight to them. */
    void setTargets (float low, float high) noexcept;

    void setMixTarget (float bandSwitch) noexcept { bandMixSmoother.setTargetValue (bandSwitch); }

    /** Every 32nd sample: moves the edges one glide step and retunes the filters of the given channels. */
    void updateEdges (int numChannels) noexcept;

    Parts split (int channel, float x) noexcept;

    /** Clears one channel's filter state, keeping its tuning. */
    void resetChannel (int channel) noexcept;

    float nextMix() noexcept { return bandMixSmoother.getNextValue(); }

    float getLowEdge() const noexcept { return smoothedLowEdge; }
    float getHighEdge() const noexcept { return smoothedHighEdge; }
    float getLowTarget() const noexcept { return lowTarget; }
    float getHighTarget() const noexcept { return highTarget; }

    static constexpr int kEdgeUpdateInterval = 32;

private:
    using Filter = juce::dsp::LinkwitzRileyFilter<float>;

    std::array<Filter, 2> lowSplitFilters;
    std::array<Filter, 2> highSplitFilters;
    std::array<Filter, 2> phaseAlignFilters;
    // The edges each channel's filters are tuned to; retuning to the same edges would give the same filters.
    std::array<float, 2> tunedLowEdge {};
    std::array<float, 2> tunedHighEdge {};
    float smoothedLowEdge = 0.0f;
    float smoothedHighEdge = 0.0f;
    float lowTarget = 0.0f;
    float highTarget = 0.0f;
    float glide = 0.0f;
    double sampleRate = 44100.0;
    juce::SmoothedValue<float> bandMixSmoother;
};
