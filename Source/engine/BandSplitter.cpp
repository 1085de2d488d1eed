#include "BandSplitter.h"

#include <algorithm>
#include <cmath>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
#endif

namespace
{
    // The framework's filter keeps the square root of two as a float and computes with it in float.
    const float kR2 = (float) std::sqrt (2.0);

#if defined (__SSE2__) || defined (_M_X64)
    /** Four lanes of floats in one register: each operation rounds every lane exactly as a scalar one would. */
    struct Vec
    {
        __m128 v;

        static Vec load (const std::array<float, 4>& lanes) noexcept { return { _mm_load_ps (lanes.data()) }; }
        static Vec fill (float x) noexcept { return { _mm_set1_ps (x) }; }
        static Vec pair (float a, float b) noexcept { return { _mm_unpacklo_ps (_mm_set_ss (a), _mm_set_ss (b)) }; }

        void store (std::array<float, 4>& lanes) const noexcept { _mm_store_ps (lanes.data(), v); }
        float first() const noexcept { return _mm_cvtss_f32 (v); }
        float second() const noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1))); }

        friend Vec operator+ (Vec a, Vec b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
        friend Vec operator- (Vec a, Vec b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
        friend Vec operator* (Vec a, Vec b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
    };
#else
    struct Vec
    {
        std::array<float, 4> v;

        static Vec load (const std::array<float, 4>& lanes) noexcept { return { lanes }; }
        static Vec fill (float x) noexcept { return { { x, x, x, x } }; }
        static Vec pair (float a, float b) noexcept { return { { a, b, 0.0f, 0.0f } }; }

        void store (std::array<float, 4>& lanes) const noexcept { lanes = v; }
        float first() const noexcept { return v[0]; }
        float second() const noexcept { return v[1]; }

        template <typename Op>
        static Vec zip (Vec a, Vec b, Op op) noexcept
        {
            return { { op (a.v[0], b.v[0]), op (a.v[1], b.v[1]), op (a.v[2], b.v[2]), op (a.v[3], b.v[3]) } };
        }

        friend Vec operator+ (Vec a, Vec b) noexcept { return zip (a, b, [] (float x, float y) { return x + y; }); }
        friend Vec operator- (Vec a, Vec b) noexcept { return zip (a, b, [] (float x, float y) { return x - y; }); }
        friend Vec operator* (Vec a, Vec b) noexcept { return zip (a, b, [] (float x, float y) { return x * y; }); }
    };
#endif

    struct Coefficients
    {
        Vec g, h, r2PlusG;
    };

    /** One two-pole stage of the framework's Linkwitz-Riley filter: returns its high-pass output and leaves its
        band-pass and low-pass outputs in yB and yL. */
    inline Vec stage (Vec x, const Coefficients& k, Vec& s1, Vec& s2, Vec& yB, Vec& yL) noexcept
    {
        const auto yH = (x - k.r2PlusG * s1 - s2) * k.h;
        yB = k.g * yH + s1;
        s1 = k.g * yH + yB;
        yL = k.g * yB + s2;
        s2 = k.g * yB + yL;
        return yH;
    }

    /** The filter's low-pass output, and its high-pass output formed as all-pass minus low-pass. */
    inline Vec lowAndHigh (Vec x, const Coefficients& k, Vec r2, Vec* s, Vec& high) noexcept
    {
        Vec yB, yL, yB2, yL2;
        const auto yH = stage (x, k, s[0], s[1], yB, yL);
        stage (yL, k, s[2], s[3], yB2, yL2);
        high = yL - r2 * yB + yH - yL2;
        return yL2;
    }

    inline Vec allPass (Vec x, const Coefficients& k, Vec r2, Vec* s) noexcept
    {
        Vec yB, yL;
        const auto yH = stage (x, k, s[0], s[1], yB, yL);
        return yL - r2 * yB + yH;
    }
}

void BandSplitter::Tuning::set (size_t channel, float cutoff, double rate) noexcept
{
    const auto gain = (float) std::tan (juce::MathConstants<double>::pi * (double) cutoff / rate);
    g[channel] = gain;
    h[channel] = (float) (1.0 / (1.0 + kR2 * gain + gain * gain));
    r2PlusG[channel] = kR2 + gain;
}

void BandSplitter::prepare (double newSampleRate, int, float bandSwitch)
{
    sampleRate = newSampleRate;
    lowSplit = highSplit = phaseAlign = Tuning {};
    state = State {};
    smoothedLowEdge = 0.0f;
    smoothedHighEdge = 0.0f;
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
    smoothedLowEdge += (lowTarget - smoothedLowEdge) * glide;
    smoothedHighEdge += (highTarget - smoothedHighEdge) * glide;

    for (size_t c = 0; c < (size_t) std::min (numChannels, 2); ++c)
    {
        if (juce::exactlyEqual (tunedLowEdge[c], smoothedLowEdge) && juce::exactlyEqual (tunedHighEdge[c], smoothedHighEdge))
            continue;

        tunedLowEdge[c] = smoothedLowEdge;
        tunedHighEdge[c] = smoothedHighEdge;
        lowSplit.set (c, smoothedLowEdge, sampleRate);
        highSplit.set (c, smoothedHighEdge, sampleRate);
        phaseAlign.set (c, smoothedHighEdge, sampleRate);
    }
}

void BandSplitter::split (const float* const* input, float* const* band, float* const* rest, int numChannels,
                          int numSamples) noexcept
{
    if (numChannels <= 0)
        return;

    const auto load = [] (const Tuning& t) { return Coefficients { Vec::load (t.g), Vec::load (t.h), Vec::load (t.r2PlusG) }; };
    const auto low = load (lowSplit);
    const auto high = load (highSplit);
    const auto align = load (phaseAlign);
    const auto r2 = Vec::fill (kR2);

    std::array<Vec, 10> s;
    for (size_t k = 0; k < s.size(); ++k)
        s[k] = Vec::load (state.s[k]);

    // A mono signal runs in both lanes; the second lane's state is not kept, so a second channel that comes back
    // later finds its filters as it left them.
    const auto* in0 = input[0];
    const auto* in1 = input[numChannels > 1 ? 1 : 0];
    auto* band1 = band[numChannels > 1 ? 1 : 0];
    auto* rest1 = rest[numChannels > 1 ? 1 : 0];

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = Vec::pair (in0[i], in1[i]);
        Vec upper, top;
        const auto lower = lowAndHigh (x, low, r2, &s[0], upper);
        const auto mid = lowAndHigh (upper, high, r2, &s[4], top);
        const auto restPart = allPass (lower, align, r2, &s[8]) + top;

        if (numChannels > 1)
        {
            band1[i] = mid.second();
            rest1[i] = restPart.second();
        }

        band[0][i] = mid.first();
        rest[0][i] = restPart.first();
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
        lanes[(size_t) channel] = 0.0f;
}
