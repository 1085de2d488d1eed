/*
 * Sets the window and gap lengths for a sample rate and judges an attack when its window closes.
 */
#include "AttackWatcher.h"

#include <algorithm>
#include <cmath>

void AttackWatcher::prepare (double sampleRate) noexcept
{
    defaultWindowLength = std::max (2, (int) std::lround (sampleRate * 0.010));
    windowLength = defaultWindowLength;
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

bool AttackWatcher::close (NearMiss& miss) noexcept
{
    open = false;

    if (firedInWindow || ! (peak >= 0.5f * threshold))
        return false;

    miss.onsetSample = onsetSample;
    miss.tooSoon = peak >= threshold;
    // A peak of 0.25 against a threshold of 0.5 is 6.02 dB short, the most reported, since quieter
    // peaks were dropped above.
    miss.shortfallDb = miss.tooSoon ? 0.0f : 20.0f * std::log10 (threshold / peak);
    return true;
}
