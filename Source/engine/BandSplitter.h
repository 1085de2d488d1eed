#pragma once

#include "FilterLanes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>

/** Three-way Linkwitz-Riley crossover that divides each sample into the band between two edges and the rest.
    The filters run on every sample whatever the band switch says, so switching never starts from cold state.

    The filters are the framework's Linkwitz-Riley design, computed with the same operations in the same order, so
    they give the same bits; the two channels run side by side in the lanes of one vector register. */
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

    struct Coefficients
    {
        FilterLanes g, h, r2PlusG;
    };

    /** One two-pole stage of the framework's Linkwitz-Riley filter, with its operations in the same order: returns
        its high-pass output and leaves its band-pass and low-pass outputs in yB and yL. */
    static FilterLanes stage (FilterLanes x, const Coefficients& k, FilterLanes& s1, FilterLanes& s2, FilterLanes& yB,
                              FilterLanes& yL) noexcept
    {
        const auto yH = (x - k.r2PlusG * s1 - s2) * k.h;
        yB = k.g * yH + s1;
        s1 = k.g * yH + yB;
        yL = k.g * yB + s2;
        s2 = k.g * yB + yL;
        return yH;
    }

    /** The filter's low-pass output, and its high-pass output formed as all-pass minus low-pass. */
    static FilterLanes lowAndHigh (FilterLanes x, const Coefficients& k, FilterLanes r2Lanes, FilterLanes* s,
                                   FilterLanes& high) noexcept
    {
        FilterLanes yB, yL, yB2, yL2;
        const auto yH = stage (x, k, s[0], s[1], yB, yL);
        stage (yL, k, s[2], s[3], yB2, yL2);
        high = yL - r2Lanes * yB + yH - yL2;
        return yL2;
    }

    static FilterLanes allPass (FilterLanes x, const Coefficients& k, FilterLanes r2Lanes, FilterLanes* s) noexcept
    {
        FilterLanes yB, yL;
        const auto yH = stage (x, k, s[0], s[1], yB, yL);
        return yL - r2Lanes * yB + yH;
    }

    static Coefficients load (const Tuning& t) noexcept
    {
        return { FilterLanes::load (t.g), FilterLanes::load (t.h), FilterLanes::load (t.r2PlusG) };
    }

    // The framework's filter keeps the square root of two as a float and computes with it in float.
    static inline const float r2 = (float) std::sqrt (2.0);

    /** The two integrator states of each of the filters' two-pole stages. */
    struct State
    {
        alignas (16) std::array<Lanes, 10> s {};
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
    if (numChannels <= 0)
    {
        for (int i = 0; i < numSamples; ++i)
            perSample (i);

        return 0;
    }

    const auto low = load (lowSplit);
    const auto high = load (highSplit);
    const auto align = load (phaseAlign);
    const auto r2Lanes = FilterLanes::fill (r2);
    // A finite part times zero is zero, anything else gives NaN, which then stays in the sum.
    const auto zero = FilterLanes::fill (0.0f);
    auto probe = zero;

    std::array<FilterLanes, 10> s;
    for (size_t k = 0; k < s.size(); ++k)
        s[k] = FilterLanes::load (state.s[k]);

    // A mono signal runs in both lanes; the second lane's state is not kept, so a second channel that comes back
    // later finds its filters as it left them.
    const auto* in0 = input[0];
    const auto* in1 = input[numChannels > 1 ? 1 : 0];
    auto* band1 = band[numChannels > 1 ? 1 : 0];
    auto* rest1 = rest[numChannels > 1 ? 1 : 0];

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = FilterLanes::pair (in0[i], in1[i]);
        FilterLanes upper, top;
        const auto lower = lowAndHigh (x, low, r2Lanes, &s[0], upper);
        const auto mid = lowAndHigh (upper, high, r2Lanes, &s[4], top);
        const auto restPart = allPass (lower, align, r2Lanes, &s[8]) + top;

        if (numChannels > 1)
        {
            band1[i] = mid.second();
            rest1[i] = restPart.second();
        }

        band[0][i] = mid.first();
        rest[0][i] = restPart.first();
        probe = probe + (mid * zero + restPart * zero);
        perSample (i);
    }

    for (size_t k = 0; k < s.size(); ++k)
    {
        if (numChannels > 1)
        {
            s[k].store (state.s[k]);
        }
        else
        {
            alignas (16) Lanes lanes;
            s[k].store (lanes);
            state.s[k][0] = lanes[0];
        }
    }

    const auto firstOverflowed = ! juce::exactlyEqual (probe.first(), 0.0f);
    const auto secondOverflowed = numChannels > 1 && ! juce::exactlyEqual (probe.second(), 0.0f);
    return (firstOverflowed ? 1 : 0) | (secondOverflowed ? 2 : 0);
}
