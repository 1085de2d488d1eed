#pragma once

/** The grid edited points land on while snapping: sixteenths of the period in time, steps of 5 % in level. */
namespace CurveGrid
{
    constexpr int kTimeDivisions = 16;
    constexpr int kLevelDivisions = 20;

    /** The nearest grid position or level. */
    float snapPosition (float t) noexcept;
    float snapLevel (float level) noexcept;

    /** The next grid position or level from a value in a direction (+1 or -1): the neighbouring line for a value
        on the grid, the nearest line that way for one between lines. */
    float stepPosition (float t, int direction) noexcept;
    float stepLevel (float level, int direction) noexcept;

    /** Whether a position lies on a grid line, and which (0..16); -1 otherwise. */
    int divisionAt (float t) noexcept;
}
