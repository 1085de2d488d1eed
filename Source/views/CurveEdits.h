#pragma once

#include "../curves/Curve.h"
#include "CurveSelection.h"

#include <optional>

/** The edits the curve view makes, on copies of the active curve. Positions and levels are in curve units. */
namespace CurveEdits
{
    /** Points the view adds or moves keep this distance from their neighbours. */
    constexpr float kPointSpacing = 0.002f;

    /** Bend per pixel of vertical mouse travel: 50 pixels change the bend by 1. */
    constexpr float kBendPerPixel = 0.02f;

    constexpr float kMaxBend = 3.0f;

    /** The first segment i with x[i] <= t < x[i+1], or -1. */
    int findSegment (const Curve& curve, float t) noexcept;

    /** Whether the two ends of segment i differ in level, so that bending it shows. */
    bool isSloped (const Curve& curve, int segment) noexcept;

    /** Sets the level of a point and, for an interior point, its position within its neighbours' limits. The ends
        keep their positions; on a linked curve both ends take the level. */
    Curve movePoint (Curve curve, int index, float t, float level) noexcept;

    /** The bend of segment i after a vertical mouse travel of dy pixels from the bend it had at the press; moving
        down pulls the middle of the segment down on screen, whichever way it slopes. */
    Curve bendSegment (Curve curve, int segment, float startBend, float dy) noexcept;

    Curve straightenSegment (Curve curve, int segment) noexcept;

    /** A new point at t (kept within 0.002..0.998) with the given level; nothing when the curve is full or t lies
        too close to an existing point. */
    std::optional<Curve> insertPoint (Curve curve, float t, float level) noexcept;

    /** Removes an interior point; the ends cannot be removed. */
    std::optional<Curve> removePoint (Curve curve, int index) noexcept;

    /** Moves the selected points by one offset, the one that takes the anchor (a selected point) to t and level,
        as far as the whole group can follow: no point leaves the level range or comes closer than the spacing to
        a point that stays, so the order never changes. The ends keep their positions and, on a linked curve, share
        their level; an end as the anchor moves the group in level only. */
    Curve moveGroup (Curve curve, const CurveSelection& selection, int anchor, float t, float level) noexcept;

    /** Removes the selected interior points; nothing when none is selected. */
    std::optional<Curve> removePoints (Curve curve, const CurveSelection& selection) noexcept;
}
