/*
 * Crossfades the curve table in use into a newly published one, using a frozen start table and a
 * sample counter. reset() must come first, as it sets the fade length; takeNewTable() then runs
 * once per block, ahead of that block's lookups. When a fade has run out, its next call folds the
 * target into the start table, so that a lookup needs only that one table.
 */
#include "FadingGainTable.h"

#include <cmath>

float smoothStep (double t) noexcept
{
    const auto x = std::clamp (t, 0.0, 1.0);
    return (float) (x * x * x * (x * (x * 6.0 - 15.0) + 10.0));
}

FadingGainTable::FadingGainTable (GainTable& sourceToUse) noexcept
    : source (sourceToUse)
{
}

void FadingGainTable::reset (double sampleRate) noexcept
{
    source.takeNewest();
    appliedTableVersion = source.getVersion();
    fadeFromTable = source.current();
    fadeLength = std::max (1, (int) std::lround (0.005 * sampleRate));
    fadePosition = fadeLength;
    settled = false;
    settle();
}

void FadingGainTable::takeNewTable() noexcept
{
    if (! source.hasNewTable())
    {
        if (! settled && fadePosition >= fadeLength)
            settle();

        return;
    }

    // Blend while the old table is still ours: once swapped out, the writer may reuse its buffer. A settled
    // table already holds that blend.
    if (! settled)
    {
        const auto blend = smoothStep ((double) fadePosition / (double) fadeLength);
        const auto& oldTable = source.current();

        for (size_t i = 0; i < fadeFromTable.size(); ++i)
            fadeFromTable[i] += (oldTable[i] - fadeFromTable[i]) * blend;
    }

    source.takeNewest();
    fadePosition = 0;
    settled = false;
    appliedTableVersion = source.getVersion();
}

float FadingGainTable::blendedLevelAt (std::size_t i, float f, float blend) const noexcept
{
    const auto& to = source.current();
    const auto lo = fadeFromTable[i] + (to[i] - fadeFromTable[i]) * blend;
    const auto hi = fadeFromTable[i + 1] + (to[i + 1] - fadeFromTable[i + 1]) * blend;
    return lo + (hi - lo) * f;
}

void FadingGainTable::settle() noexcept
{
    const auto& to = source.current();

    // The blend of 1 is written out because a + (b - a) can round differently from b: a plain copy
    // could shift levels slightly when lookups change path.
    for (size_t i = 0; i < fadeFromTable.size(); ++i)
        fadeFromTable[i] += (to[i] - fadeFromTable[i]) * 1.0f;

    settled = true;
}
