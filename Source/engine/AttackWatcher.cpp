/*
 * Runs one attack window at a time, fed sample by sample. An onset or a climb out of a long enough
 * gap opens a window, which collects the peak and whether the detector fired; its countdown or the
 * next attack closes it, and closing decides whether it was a near miss.
 */
#include "AttackWatcher.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float kQuietLevel = 0.001f;
    constexpr float kGapRatio = 0.125f;
}

void AttackWatcher::prepare (double sampleRate) noexcept
{
    // At least two samples, so a window opened in one call cannot also run out in it and overwrite
    // the miss just reported.
    windowLength = std::max (2, (int) std::lround (sampleRate * 0.010));
    gapLength = std::max (1, (int) std::lround (sampleRate * 0.002));
    reset();
}

void AttackWatcher::reset() noexcept
{
    gapCount = 0;
    remaining = 0;
    open = false;
    firedInWindow = false;
    peak = 0.0f;
    threshold = 1.0f;
    onsetSample = 0;
}

bool AttackWatcher::process (float level, bool lineOnset, bool fired, float thresholdGain, float envelope,
                             std::int64_t sampleIndex, NearMiss& miss) noexcept
{
    const auto floor = std::max (kQuietLevel, kGapRatio * envelope);
    // Tested before the gap count is updated, since this loud sample resets it.
    const auto climbedBack = level >= floor && gapCount >= gapLength;
    gapCount = level < floor ? std::min (gapCount + 1, gapLength) : 0;

    auto ended = false;

    if (lineOnset || climbedBack)
    {
        // A new attack ends the one before it early.
        if (open)
            ended = close (miss);

        open = true;
        firedInWindow = false;
        peak = 0.0f;
        remaining = windowLength;
        onsetSample = sampleIndex;
    }

    if (! open)
        return ended;

    peak = std::max (peak, level);
    firedInWindow = firedInWindow || fired;
    threshold = thresholdGain;

    if (--remaining > 0)
        return ended;

    return close (miss) || ended;
}

bool AttackWatcher::close (NearMiss& miss) noexcept
{
    open = false;

    // Written negated so that a NaN threshold reports nothing.
    if (firedInWindow || ! (peak >= 0.5f * threshold))
        return false;

    miss.onsetSample = onsetSample;
    miss.tooSoon = peak >= threshold;
    miss.shortfallDb = miss.tooSoon ? 0.0f : 20.0f * std::log10 (threshold / peak);
    return true;
}
