#include "FadingGainTable.h"

#include <algorithm>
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
}

void FadingGainTable::takeNewTable() noexcept
{
    if (! source.hasNewTable())
        return;

    // Blend while the old table is still ours: once swapped out, the writer may reuse its buffer.
    const auto blend = smoothStep ((double) fadePosition / (double) fadeLength);
    const auto& oldTable = source.current();

    for (size_t i = 0; i < fadeFromTable.size(); ++i)
        fadeFromTable[i] += (oldTable[i] - fadeFromTable[i]) * blend;

    source.takeNewest();
    fadePosition = 0;
    appliedTableVersion = source.getVersion();
}

float FadingGainTable::nextBlend() noexcept
{
    // Past the fade the step is exactly 1: skip the polynomial on the common path.
    if (fadePosition >= fadeLength)
        return 1.0f;

    return smoothStep ((double) fadePosition++ / (double) fadeLength);
}

float FadingGainTable::levelAt (double position, float blend) const noexcept
{
    const auto x = std::clamp (position * 4096.0, 0.0, 4096.0);
    const auto i = std::min ((int) x, 4095);
    const auto f = (float) (x - (double) i);
    const auto& to = source.current();
    const auto lo = fadeFromTable[(size_t) i] + (to[(size_t) i] - fadeFromTable[(size_t) i]) * blend;
    const auto hi = fadeFromTable[(size_t) i + 1] + (to[(size_t) i + 1] - fadeFromTable[(size_t) i + 1]) * blend;
    return lo + (hi - lo) * f;
}
