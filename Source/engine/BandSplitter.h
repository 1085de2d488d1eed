#pragma once

#include "SplitPipeline.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>

/** Three-way Linkwitz-Riley crossover that divides each sample into the band between two edges and the rest.
    The filters run on every sample whatever the band switch says, so switching never starts from cold state.

    The filters are the framework's Linkwitz-Riley design, computed with the same operations in the same order, so
    they give the same bits; SplitPipeline runs them on both channels in the lanes of three vector registers. */
class BandSplitter
{
public:
    /** Allocates nothing; the band-mix smoother starts at the switch value without a ramp. */
    void prepare (double sampleRate, int maximumBlockSize, float bandSwitch);

    /** Once per block: the edges to glide towards. The first block after prepare jumps straight to them. */
    void setTargets (float low, float high) noexcept;

    void setMixTarget (float bandSwitch) noexcept { bandMixSmoother.setTargetValue (bandSwitch); }

    /** Every 32nd sample: moves the edges one glide step and retunes the filters of the given channels. */
    void updateEdges (int numChannels) noexcept;

    /** Splits the next samples of up to two channels, at most kEdgeUpdateInterval of them (one tuning). Returns a
        bit per channel (1 << channel) whose parts were not all finite: input near the float limit can overflow the
        filters' state. */
    int split (const float* const* input, float* const* band, float* const* rest, int numChannels,
               int numSamples) noexcept
    {
        return split (input, band, rest, numChannels, numSamples, [] (int) {});
    }

    /** The same, calling perSample (i) after sample i is split. The filters' recursions leave the processor idle
        most of the time while they wait for their own results; work that does not depend on them, done in the
        same loop, runs in those gaps. */
    template <typename PerSample>
    int split (const float* const* input, float* const* band, float* const* rest, int numChannels, int numSamples,
               PerSample&& perSample) noexcept;

    /** Clears one channel's filter state, keeping its tuning: the way out after its state overflowed. */
    void resetChannel (int channel) noexcept;

    /** The band mix of each of the next samples. */
    void nextMixes (float* mixes, int numSamples) noexcept;

    float getLowEdge() const noexcept { return smoothedLowEdge; }
    float getHighEdge() const noexcept { return smoothedHighEdge; }
    float getLowTarget() const noexcept { return lowTarget; }
    float getHighTarget() const noexcept { return highTarget; }

    static constexpr int kEdgeUpdateInterval = 32;

private:
    /** One value per channel, padded to a vector register. */
    using Lanes = std::array<float, 4>;

    /** A Linkwitz-Riley filter's tuning: g = tan (pi fc / fs), h = 1 / (1 + R2 g + g^2) and R2 + g, per channel. */
    struct Tuning
    {
        alignas (16) Lanes g {};
        alignas (16) Lanes h {};
        alignas (16) Lanes r2PlusG {};

        void set (size_t channel, float cutoff, double sampleRate) noexcept;
    };

    static SplitPipeline::Coefficients load (const Tuning& t) noexcept
    {
        return { FilterLanes::load (t.g), FilterLanes::load (t.h), FilterLanes::load (t.r2PlusG) };
    }

    /** The filters' integrator states, packed as the pipeline runs them: channel c in lanes c and c + 2. */
    struct State
    {
        alignas (16) SplitPipeline::State s {};
    };

    Tuning lowSplit, highSplit, phaseAlign;
    State state;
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

template <typename PerSample>
int BandSplitter::split (const float* const* input, float* const* band, float* const* rest, int numChannels,
                         int numSamples, PerSample&& perSample) noexcept
{
    if (numChannels <= 0 || numSamples <= 0)
    {
        for (int i = 0; i < numSamples; ++i)
            perSample (i);

        return 0;
    }

    SplitPipeline pipeline (load (lowSplit), load (highSplit), load (phaseAlign), state.s);
    // A finite part times zero is zero, anything else gives NaN, which then stays in the sum. The rest subtracts
    // the band, so a band that is not finite makes the rest not finite too: probing the rest covers both.
    const auto zero = FilterLanes::fill (0.0f);
    auto probe = zero;

    // A mono signal runs in both channels' lanes; the second channel's state is not kept, so a second channel that
    // comes back later finds its filters as it left them. Its parts are written first and the first's replace them.
    const auto* in0 = input[0];
    const auto* in1 = input[numChannels > 1 ? 1 : 0];
    auto* band1 = band[numChannels > 1 ? 1 : 0];
    auto* rest1 = rest[numChannels > 1 ? 1 : 0];

    const auto in = [&] (int i) { return FilterLanes::pair (in0[i], in1[i]); };
    const auto out = [&] (int i)
    {
        FilterLanes restPart;
        const auto bandPart = pipeline.highStage (restPart);
        band1[i] = bandPart.second();
        rest1[i] = restPart.second();
        band[0][i] = bandPart.first();
        rest[0][i] = restPart.first();
        probe = probe + restPart * zero;
    };

    // Step t splits sample t - 3; the first and last three steps fill and drain the pipeline, so that no stage
    // runs on a sample outside this call, whose tuning may differ from the next call's.
    const auto stepAtEnds = [&] (int t)
    {
        if (t >= 3)
            out (t - 3);

        if (t >= 2 && t <= numSamples + 1)
            pipeline.highAndAlignStages();

        if (t <= numSamples)
            pipeline.lowStagesAtEnds (t < numSamples ? in (t) : zero, t == 0, t == numSamples);
    };

    // perSample is called from this one loop: the engine ran slower with a copy of its work in three loops.
    for (int t = 0; t < numSamples; ++t)
    {
        if (t < 3)
        {
            stepAtEnds (t);
        }
        else
        {
            out (t - 3);
            pipeline.highAndAlignStages();
            pipeline.lowStages (in (t));
        }

        perSample (t);
    }

    for (int t = numSamples; t < numSamples + 3; ++t)
        stepAtEnds (t);

    pipeline.store (state.s, numChannels > 1);

    const auto firstOverflowed = ! juce::exactlyEqual (probe.first(), 0.0f);
    const auto secondOverflowed = numChannels > 1 && ! juce::exactlyEqual (probe.second(), 0.0f);
    return (firstOverflowed ? 1 : 0) | (secondOverflowed ? 2 : 0);
}
