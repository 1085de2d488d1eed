#pragma once

#include "GainTable.h"

#include <algorithm>

/** Quintic smooth step 6t^5 - 15t^4 + 10t^3 on t clamped to 0..1. */
float smoothStep (double t) noexcept;

/** The audio thread's view of the gain table: the previous table faded into the newest over 5 ms, so that
    curve edits never click. */
class FadingGainTable
{
public:
    explicit FadingGainTable (GainTable& source) noexcept;

    /** From prepare: both tables become the newest one, with no fade in progress. */
    void reset (double sampleRate) noexcept;

    /** Once per block: when a new table was published, freezes the blend reached so far and fades from it. */
    void takeNewTable() noexcept;

    /** Once per sample: the blend factor for this sample; advances the fade. */
    float nextBlend() noexcept
    {
        // Past the fade the step is exactly 1: skip the polynomial on the common path.
        if (fadePosition >= fadeLength)
            return 1.0f;

        return smoothStep ((double) fadePosition++ / (double) fadeLength);
    }

    /** The curve level at a position in 0..1, read with a blend factor from nextBlend(). */
    float levelAt (double position, float blend) const noexcept
    {
        const auto x = std::clamp (position * 4096.0, 0.0, 4096.0);
        const auto i = (std::size_t) std::min ((int) x, 4095);
        const auto f = (float) (x - (double) i);

        // Once a fade has ended the blend is always 1 and the blended table is kept whole, so one read does. The
        // fade's two reads stay out of line, so that this path is small enough to inline where curves are read.
        if (settled)
            return fadeFromTable[i] + (fadeFromTable[i + 1] - fadeFromTable[i]) * f;

        return blendedLevelAt (i, f, blend);
    }

    int getAppliedVersion() const noexcept { return appliedTableVersion; }

private:
    float blendedLevelAt (std::size_t i, float f, float blend) const noexcept;

    /** Fills the fade's start table with the fully blended levels, exactly as levelAt() computes them with a
        blend of 1. */
    void settle() noexcept;

    GainTable& source;
    GainTable::Table fadeFromTable {};
    int appliedTableVersion = 0;
    int fadePosition = 0;
    int fadeLength = 1;
    bool settled = false;
};

/** A blended table for one sample, handed to the parts that look curve levels up. */
struct GainTableView
{
    const FadingGainTable& table;
    float blend;

    float operator() (double position) const noexcept { return table.levelAt (position, blend); }
};
