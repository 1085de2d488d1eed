#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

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

    /** Splits the next samples of up to two channels, at most kEdgeUpdateInterval of them (one tuning). */
    void split (const float* const* input, float* const* band, float* const* rest, int numChannels,
                int numSamples) noexcept;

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
