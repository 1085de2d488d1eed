#pragma once

#include "GainTable.h"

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
    float nextBlend() noexcept;

    /** The curve level at a position in 0..1, read with a blend factor from nextBlend(). */
    float levelAt (double position, float blend) const noexcept;

    int getAppliedVersion() const noexcept { return appliedTableVersion; }

private:
    GainTable& source;
    GainTable::Table fadeFromTable {};
    int appliedTableVersion = 0;
    int fadePosition = 0;
    int fadeLength = 1;
};

/** A blended table for one sample, handed to the parts that look curve levels up. */
struct GainTableView
{
    const FadingGainTable& table;
    float blend;

    float operator() (double position) const noexcept { return table.levelAt (position, blend); }
};
