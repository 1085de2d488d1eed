#pragma once

#include "FilterLanes.h"

#include <array>
#include <cmath>

/** The band splitter's filters on two channels: five two-pole stages of the framework's Linkwitz-Riley design per
    sample, run in three vector registers instead of five half-empty ones.

    A stage's recursion depends only on its own state, so stages can work on different samples side by side. One
    step runs the low split's first stage on sample t beside its second stage on sample t - 1, the high split's first
    stage on sample t - 2 beside the phase-align stage, and the high split's second stage on sample t - 3. Each lane
    computes the framework's operations in the framework's order, so the bits are those of the filters run one after
    the other, and the three registers of a step do not wait for one another.

    In each register lanes 0 and 1 carry the two channels of one stage and lanes 2 and 3 those of the other. */
class SplitPipeline
{
public:
    using Lanes = std::array<float, 4>;

    /** A Linkwitz-Riley filter's tuning per lane: g = tan (pi fc / fs), h = 1 / (1 + R2 g + g^2) and R2 + g. */
    struct Coefficients
    {
        FilterLanes g, h, r2PlusG;
    };

    /** The two integrator states of the stages of each register: the low split's two stages, the high split's first
        stage and the phase-align stage, the high split's second stage (its lanes 2 and 3 idle). */
    using State = std::array<Lanes, 6>;

    // The framework's filter keeps the square root of two as a float and computes with it in float.
    static inline const float r2 = (float) std::sqrt (2.0);

    /** Lanes 2 and 3 of the tunings are unused and zero. */
    SplitPipeline (const Coefficients& lowSplit, const Coefficients& highSplit, const Coefficients& phaseAlign,
                   const State& state) noexcept
        : low { FilterLanes::join (lowSplit.g, lowSplit.g), FilterLanes::join (lowSplit.h, lowSplit.h),
                FilterLanes::join (lowSplit.r2PlusG, lowSplit.r2PlusG) },
          highAndAlign { FilterLanes::join (highSplit.g, phaseAlign.g), FilterLanes::join (highSplit.h, phaseAlign.h),
                         FilterLanes::join (highSplit.r2PlusG, phaseAlign.r2PlusG) },
          high (highSplit)
    {
        for (size_t k = 0; k < s.size(); ++k)
            s[k] = FilterLanes::load (state[k]);
    }

    /** Keeps the state of both channels, or of the first only: in mono the second channel's lanes duplicate it. */
    void store (State& state, bool bothChannels) const noexcept
    {
        for (size_t k = 0; k < s.size(); ++k)
        {
            alignas (16) Lanes lanes;
            s[k].store (lanes);
            state[k][0] = lanes[0];
            state[k][2] = lanes[2];

            if (bothChannels)
            {
                state[k][1] = lanes[1];
                state[k][3] = lanes[3];
            }
        }
    }

    /** The low split's first stage on sample t (x) and its second stage on sample t - 1. */
    void lowStages (FilterLanes x) noexcept
    {
        FilterLanes yB;
        const auto yH = stage (FilterLanes::join (x, lowOut), low, s[0], s[1], yB, lowOut);
        // Sample t - 1's low band, and its high band: the all-pass output of the first stage minus the low band.
        const auto lowBand = lowOut.upperHalf();
        highIn = FilterLanes::join (lowAllPass - lowBand, lowBand);
        lowAllPass = lowOut - r2Lanes * yB + yH;
    }

    /** lowStages at the ends of a call, whose first step has no sample t - 1 and whose last has no sample t: those
        lanes leave their state as it was. */
    void lowStagesAtEnds (FilterLanes x, bool first, bool last) noexcept
    {
        const auto s0 = s[0], s1 = s[1];
        lowStages (x);

        if (first)
        {
            s[0] = FilterLanes::splice (s[0], s0);
            s[1] = FilterLanes::splice (s[1], s1);
        }

        if (last)
        {
            s[0] = FilterLanes::splice (s0, s[0]);
            s[1] = FilterLanes::splice (s1, s[1]);
        }
    }

    /** The high split's first stage and the phase-align stage, both on sample t - 2. */
    void highAndAlignStages() noexcept
    {
        FilterLanes yB;
        const auto yH = stage (highIn, highAndAlign, s[2], s[3], yB, highOut);
        highAllPass = highOut - r2Lanes * yB + yH;
    }

    /** The high split's second stage on sample t - 3: returns that sample's band and leaves its rest, the phase-
        aligned low band plus the top band. */
    FilterLanes highStage (FilterLanes& rest) noexcept
    {
        FilterLanes yB, band;
        stage (highOut, high, s[4], s[5], yB, band);
        const auto top = highAllPass - band;
        rest = highAllPass.upperHalf() + top;
        return band;
    }

private:
    /** One two-pole stage, with the framework's operations in its order: returns its high-pass output and leaves its
        band-pass and low-pass outputs in yB and yL. */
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

    const Coefficients low, highAndAlign, high;
    const FilterLanes r2Lanes = FilterLanes::fill (r2);
    std::array<FilterLanes, 6> s;
    // What each register's stages leave for the next step's: the low-pass outputs and the all-pass outputs (the
    // framework's high-pass output of a split is its all-pass output minus its low-pass output).
    FilterLanes lowOut = FilterLanes::fill (0.0f);
    FilterLanes lowAllPass = lowOut;
    FilterLanes highIn = lowOut;
    FilterLanes highOut = lowOut;
    FilterLanes highAllPass = lowOut;
};
