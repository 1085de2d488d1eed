/*
 * Computes the curve view's edits on curves passed by value, so the caller's curve stays as it was
 * until it stores the result. A request that cannot be met gives back the unchanged copy or an
 * empty optional. The index arithmetic relies on points sorted by x, and a selection must refer to
 * the same curve, as it holds bare indices. A group move first narrows the anchor's target to what
 * the whole group can follow, then applies the resulting offset to the selected points.
 */
#include "CurveEdits.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>

namespace
{
    // False for both ends even when they are selected. The neighbour walks in anchorTimeRange rely
    // on this to stop at index 0 or count - 1 instead of running off the array.
    bool movesInTime (const Curve& curve, const CurveSelection& selection, int index) noexcept
    {
        return index > 0 && index < curve.count - 1 && selection.contains (index);
    }

    /** The range the anchor may take when every point of the group moves by the anchor's offset. A limit that
        comes from the anchor itself is computed as for a single point, so that a lone point stops exactly where
        movePoint stops it. */
    juce::Range<float> anchorTimeRange (const Curve& curve, const CurveSelection& selection, int anchor) noexcept
    {
        const auto anchorX = curve.points[(size_t) anchor].x;

        if (! movesInTime (curve, selection, anchor))
            return { anchorX, anchorX };

        auto lowest = -std::numeric_limits<float>::max();
        auto highest = std::numeric_limits<float>::max();

        for (int i = 1; i < curve.count - 1; ++i)
        {
            if (! movesInTime (curve, selection, i))
                continue;

            const auto x = curve.points[(size_t) i].x;
            auto left = i - 1;
            auto right = i + 1;

            // Selected neighbours move along and set no limit, so the walk goes on to the nearest
            // point that stays put.
            while (movesInTime (curve, selection, left))
                --left;

            while (movesInTime (curve, selection, right))
                ++right;

            // The spacing is multiplied by the number of steps to leave room for the moving points
            // in between. With point 1 fixed at 0.2 and points 2 and 3 moving, point 3 may go down
            // to 0.2 + 2 * 0.002 = 0.204, which leaves 0.202 for point 2.
            const auto low = curve.points[(size_t) left].x + CurveEdits::kPointSpacing * (float) (i - left);
            const auto high = curve.points[(size_t) right].x - CurveEdits::kPointSpacing * (float) (right - i);
            // Another point's limit becomes an anchor limit through the offset it allows. If that
            // point is at 0.3 with a low of 0.204, it can move by -0.096, so an anchor at 0.5 may
            // go no lower than 0.404.
            lowest = juce::jmax (lowest, i == anchor ? low : anchorX + (low - x));
            highest = juce::jmin (highest, i == anchor ? high : anchorX + (high - x));
        }

        // Points already closer than the spacing leave the group no room: it stays where it is in time.
        return lowest <= highest ? juce::Range<float> { lowest, highest } : juce::Range<float> { anchorX, anchorX };
    }

    // The level counterpart of anchorTimeRange: the anchor values for which no moving point leaves
    // 0..1. The anchor's own limits are the starting 0 and 1.
    juce::Range<float> anchorLevelRange (const Curve& curve, const CurveSelection& selection, int anchor) noexcept
    {
        const auto anchorY = curve.points[(size_t) anchor].y;
        const auto last = curve.count - 1;
        // On a linked curve one selected end drags the other along, so an unselected end limits
        // the group too.
        const auto endsMove = curve.linked && (selection.contains (0) || selection.contains (last));
        auto lowest = 0.0f;
        auto highest = 1.0f;

        for (int i = 0; i < curve.count; ++i)
        {
            if (i == anchor || ! (selection.contains (i) || (endsMove && (i == 0 || i == last))))
                continue;

            const auto y = curve.points[(size_t) i].y;
            // With the anchor at 0.5 and another point at 0.8, the group can rise by 0.2 only, so
            // the anchor stops at 0.7. The lower limit of -0.3 has no effect against the starting
            // 0.
            lowest = juce::jmax (lowest, anchorY - y);
            highest = juce::jmin (highest, anchorY + (1.0f - y));
        }

        return lowest <= highest ? juce::Range<float> { lowest, highest } : juce::Range<float> { anchorY, anchorY };
    }
}

namespace CurveEdits
{
    int findSegment (const Curve& curve, float t) noexcept
    {
        // The half-open test gives a position exactly on a point to the segment at its right. A t
        // at or past the last point's x therefore matches nothing.
        for (int i = 0; i + 1 < curve.count; ++i)
            if (curve.points[(size_t) i].x <= t && t < curve.points[(size_t) i + 1].x)
                return i;

        return -1;
    }

    bool isSloped (const Curve& curve, int segment) noexcept
    {
        if (segment < 0 || segment + 1 >= curve.count)
            return false;

        const auto& a = curve.points[(size_t) segment];
        const auto& b = curve.points[(size_t) segment + 1];
        // Levels closer than 0.0001 count as flat.
        return std::abs (b.y - a.y) >= 0.0001f;
    }

    Curve movePoint (Curve curve, int index, float t, float level) noexcept
    {
        if (index < 0 || index >= curve.count)
            return curve;

        const auto last = curve.count - 1;
        const auto clampedLevel = juce::jlimit (0.0f, 1.0f, level);
        auto& point = curve.points[(size_t) index];
        point.y = clampedLevel;

        if (index > 0 && index < last)
        {
            const auto lowest = curve.points[(size_t) index - 1].x + kPointSpacing;
            // The limits are applied one by one because neighbours less than two spacings apart
            // make them cross, and jlimit expects them in order. Neighbours at 0.2 and 0.4 hold x
            // within 0.202..0.398.
            point.x = t < lowest ? lowest : juce::jmin (curve.points[(size_t) index + 1].x - kPointSpacing, t);
        }
        else if (curve.linked)
        {
            // Reached for index 0 or the last index only, as interior points took the branch
            // above.
            curve.points[0].y = clampedLevel;
            curve.points[(size_t) last].y = clampedLevel;
        }

        return curve;
    }

    Curve bendSegment (Curve curve, int segment, float startBend, float dy) noexcept
    {
        if (segment < 0 || segment + 1 >= curve.count)
            return curve;

        auto& a = curve.points[(size_t) segment];
        const auto rising = curve.points[(size_t) segment + 1].y > a.y;
        const auto sign = rising ? 1.0f : -1.0f;
        // Screen y grows downwards, and the sign makes the same travel act alike on both slopes:
        // dy = 50 adds 1 to the bend of a rising segment and takes 1 from that of a falling or
        // flat one. The travel counts from startBend, not from the current bend, so repeated calls
        // during a drag do not add up.
        a.bend = juce::jlimit (-kMaxBend, kMaxBend, startBend + dy * kBendPerPixel * sign);
        return curve;
    }

    Curve straightenSegment (Curve curve, int segment) noexcept
    {
        if (segment >= 0 && segment < curve.count)
            curve.points[(size_t) segment].bend = 0.0f;

        return curve;
    }

    std::optional<Curve> insertPoint (Curve curve, float t, float level) noexcept
    {
        // Checked before anything is shifted, since the shift below writes to points[count].
        if (curve.count >= kMaxCurvePoints)
            return std::nullopt;

        t = juce::jlimit (kPointSpacing, 1.0f - kPointSpacing, t);
        auto index = -1;

        // Finds the first point to the right of t. Starting at 1 keeps the new point behind the
        // first one and makes index - 1 valid below.
        for (int i = 1; i < curve.count; ++i)
        {
            if (curve.points[(size_t) i].x > t)
            {
                index = i;
                break;
            }
        }

        if (index < 0)
            return std::nullopt;

        if (t - curve.points[(size_t) index - 1].x < kPointSpacing || curve.points[(size_t) index].x - t < kPointSpacing)
            return std::nullopt;

        // Runs from the back so that a point is copied before its slot is overwritten.
        for (auto i = curve.count; i > index; --i)
            curve.points[(size_t) i] = curve.points[(size_t) i - 1];

        // A bend belongs to the segment that starts at its point. The segment left of the new
        // point keeps its bend, while the one to the right starts out straight.
        curve.points[(size_t) index] = { t, juce::jlimit (0.0f, 1.0f, level), 0.0f };
        ++curve.count;
        return curve;
    }

    std::optional<Curve> removePoint (Curve curve, int index) noexcept
    {
        if (index <= 0 || index >= curve.count - 1)
            return std::nullopt;

        // The removed point's bend goes with it. The previous point keeps its own, which now
        // shapes the joined segment.
        for (auto i = index; i + 1 < curve.count; ++i)
            curve.points[(size_t) i] = curve.points[(size_t) i + 1];

        --curve.count;
        return curve;
    }

    Curve moveGroup (Curve curve, const CurveSelection& selection, int anchor, float t, float level) noexcept
    {
        if (anchor < 0 || anchor >= curve.count || ! selection.contains (anchor))
            return curve;

        const auto from = curve.points[(size_t) anchor];
        // Both ranges are taken before any point changes, because they are measured from the
        // group's original positions.
        const auto x = anchorTimeRange (curve, selection, anchor).clipValue (t);
        const auto y = anchorLevelRange (curve, selection, anchor).clipValue (level);
        const auto dx = x - from.x;
        const auto dy = y - from.y;
        const auto last = curve.count - 1;

        for (int i = 0; i < curve.count; ++i)
        {
            if (! selection.contains (i))
                continue;

            auto& point = curve.points[(size_t) i];
            // The anchor takes the target itself rather than its old value plus the offset, so
            // rounding cannot push it off a grid line. For the other points the clamp catches what
            // rounding adds at 0 or 1.
            point.y = i == anchor ? y : juce::jlimit (0.0f, 1.0f, point.y + dy);

            if (movesInTime (curve, selection, i))
                point.x = i == anchor ? x : point.x + dx;
        }

        if (curve.linked && (selection.contains (0) || selection.contains (last)))
        {
            // The first point decides when it is selected; otherwise the last one passes its level
            // to the first.
            const auto endLevel = curve.points[selection.contains (0) ? 0 : (size_t) last].y;
            curve.points[0].y = endLevel;
            curve.points[(size_t) last].y = endLevel;
        }

        return curve;
    }

    std::optional<Curve> removePoints (Curve curve, const CurveSelection& selection) noexcept
    {
        auto kept = 0;

        for (int i = 0; i < curve.count; ++i)
        {
            const auto interior = i > 0 && i < curve.count - 1;

            // Compacts in place: kept never runs ahead of i, so no unread point is overwritten.
            // With 5 points and 0, 2 and 3 selected, points 0, 1 and 4 remain. The count must stay
            // unchanged until the loop ends, as it tells which point is the last.
            if (! (interior && selection.contains (i)))
                curve.points[(size_t) kept++] = curve.points[(size_t) i];
        }

        if (kept == curve.count)
            return std::nullopt;

        curve.count = kept;
        return curve;
    }
}
