/*
 * Scales a value so that grid lines fall on whole numbers, rounds there and scales back. Nothing
 * is clamped: a step up from 1 or down from 0 leaves the 0..1 range.
 */
#include "CurveGrid.h"

#include <cmath>

namespace
{
    // Values this close to a line count as on it, so that a position stored as float steps to the next line.
    constexpr float kOnLine = 1.0e-4f;

    float snap (float value, int divisions) noexcept
    {
        return std::round (value * (float) divisions) / (float) divisions;
    }

    float step (float value, int divisions, int direction) noexcept
    {
        const auto scaled = value * (float) divisions;
        // For 16 divisions, 0.25 scales to 4 and steps to 5 or 3, while 0.26 scales to 4.16 and
        // steps to 5 or 4. Without the tolerance, a stored 3.99999 would step up to 4, the line it
        // is already on.
        const auto line = direction > 0 ? std::floor (scaled + kOnLine) + 1.0f : std::ceil (scaled - kOnLine) - 1.0f;
        return line / (float) divisions;
    }
}

namespace CurveGrid
{
    float snapPosition (float t) noexcept { return snap (t, kTimeDivisions); }
    float snapLevel (float level) noexcept { return snap (level, kLevelDivisions); }

    float stepPosition (float t, int direction) noexcept { return step (t, kTimeDivisions, direction); }
    float stepLevel (float level, int direction) noexcept { return step (level, kLevelDivisions, direction); }

    int divisionAt (float t) noexcept
    {
        const auto scaled = t * (float) kTimeDivisions;
        const auto nearest = std::round (scaled);
        return std::abs (scaled - nearest) < kOnLine ? (int) nearest : -1;
    }
}
