/*
 * Averages the gain over a triangular window, in fixed-point whole numbers so that the sums are
 * exact. Once setHalfWidth has turned the stage on, each call to next moves the clock one instant,
 * and the call that brings the width back to zero arms the ramp that fadeOut then plays.
 */
#include "ReferenceSmoothing.h"

#include "engine/SmoothingStage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

void ReferenceSmoothing::prepare (double sampleRate)
{
    longestHalfWidth = SmoothingStage::halfWidthFor (100.0f, sampleRate);
    halfWidth = 0;
    targetHalfWidth = 0;
    fadeLength = std::max (1, (int) std::lround (0.002 * sampleRate));
    fadeLeft = 0;
}

void ReferenceSmoothing::setHalfWidth (int newHalfWidth, float appliedGain)
{
    if (newHalfWidth > 0 && ! isOn())
    {
        // Before it was turned on, the gain applied last is taken to have been held for as long as a window looks back.
        origin = 2 * (std::int64_t) longestHalfWidth + 2;
        // These entries stand for the instants before 0, so early windows find a held gain instead
        // of running off the front.
        values.assign ((size_t) origin, SmoothingStage::toFixed (appliedGain));
        fadeLeft = 0;
        now = 0;
        filled = -1;
    }

    targetHalfWidth = newHalfWidth;
}

std::int64_t& ReferenceSmoothing::at (std::int64_t index)
{
    if (index + origin >= (std::int64_t) values.size())
        values.resize ((size_t) (index + origin + 1), 0);

    return values[(size_t) (index + origin)];
}

float ReferenceSmoothing::next (int reach, const std::function<float (int)>& gainAhead)
{
    if (halfWidth != targetHalfWidth)
        halfWidth += targetHalfWidth > halfWidth ? 1 : -1;

    // With reach 0 and half width 100, the centre lies 100 instants back.
    const auto newest = now + std::min (reach, halfWidth);

    for (auto i = filled + 1; i <= newest; ++i)
        at (i) = SmoothingStage::toFixed (gainAhead ((int) (i - now)));

    filled = std::max (filled, newest);
    const auto centre = newest - halfWidth;
    std::int64_t sum = 0;

    for (int j = -halfWidth; j <= halfWidth; ++j)
        sum += (std::int64_t) (halfWidth + 1 - std::abs (j)) * at (centre + j);

    ++now;
    // The weights add up to the half width plus one, squared: 1, 2, 3, 2, 1 make 9.
    lastOutput = (float) ((double) sum * (1.0 / ((double) (halfWidth + 1) * (double) (halfWidth + 1) * SmoothingStage::kOne)));

    if (! isOn())
        fadeLeft = fadeLength;

    return lastOutput;
}

float ReferenceSmoothing::fadeOut (float gain)
{
    if (fadeLeft == 0)
        return gain;

    // Only the first call measures the offset, since the count drops below the full length right
    // after.
    if (fadeLeft == fadeLength)
        fadeOffset = lastOutput - gain;

    --fadeLeft;
    return gain + fadeOffset * (float) fadeLeft / (float) fadeLength;
}
