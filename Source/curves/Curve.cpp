/*
 * Evaluates, checks and compares gain curves held as points in ascending position. sanitizeCurve
 * establishes the rules a stored curve obeys: ends at 0 and 1, a minimum spacing, levels in 0..1
 * and bends in -3..3. evaluateCurve repeats the clamps it needs, so it stays inside the array and
 * never divides by zero even for a curve that skipped that step.
 */
#include "Curve.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace
{
    bool isFiniteBits (float value) noexcept
    {
        std::uint32_t bits = 0;
        std::memcpy (&bits, &value, sizeof (bits));
        // An exponent of all ones means infinity or NaN; testing the bits still works when the
        // build lets the compiler assume finite math.
        return (bits & 0x7f800000u) != 0x7f800000u;
    }
}

float evaluateCurve (const Curve& curve, float position) noexcept
{
    if (curve.count < 2)
        return 1.0f;

    const auto count = std::min (curve.count, kMaxCurvePoints);
    const auto& first = curve.points[0];
    const auto& last = curve.points[(size_t) (count - 1)];

    position = std::min (std::max (position, 0.0f), 1.0f);

    // Written as a negation so that a NaN position reads the first level too.
    if (! (position > 0.0f))
        return first.y;

    if (position >= 1.0f)
        return last.y;

    for (int i = 1; i < count; ++i)
    {
        const auto& b = curve.points[(size_t) i];

        if (b.x < position)
            continue;

        const auto& a = curve.points[(size_t) (i - 1)];
        auto t = (position - a.x) / std::max (b.x - a.x, 0.0001f);
        t = std::min (std::max (t, 0.0f), 1.0f);

        if (std::abs (a.bend) > 0.000001f)
        {
            const auto k = std::min (std::max (a.bend, -3.0f), 3.0f);
            // Both ends stay fixed while the middle shifts: a bend of 1 turns t = 0.5 into 0.5 /
            // (2.718 * 0.5 + 0.5) = 0.27, and a bend of -1 turns it into 0.73.
            t = t / (std::exp (k) * (1.0f - t) + t);
        }

        const auto s = t * t * (3.0f - 2.0f * t);
        return a.y + (b.y - a.y) * s;
    }

    return last.y;
}

bool sanitizeCurve (const Curve& in, Curve& out) noexcept
{
    if (in.count < 2 || in.count > kMaxCurvePoints)
        return false;

    out = in;
    auto& points = out.points;
    const auto count = (size_t) out.count;

    // The end positions are forced below, but a non-finite one still marks the curve as damaged.
    if (! isFiniteBits (points[0].x) || ! isFiniteBits (points[count - 1].x))
        return false;

    points[0].x = 0.0f;
    points[count - 1].x = 1.0f;

    for (size_t i = 0; i < count; ++i)
    {
        auto& p = points[i];

        if (! isFiniteBits (p.x) || ! isFiniteBits (p.y) || ! isFiniteBits (p.bend))
            return false;

        p.y = std::min (std::max (p.y, 0.0f), 1.0f);
        p.bend = std::min (std::max (p.bend, -3.0f), 3.0f);

        // Positions must rise by at least the gap, which also refuses duplicate and unordered
        // points; with the last one forced to 1, the point before it can sit no later than about
        // 0.999.
        if (i > 0 && p.x - points[i - 1].x < kMinPointGap)
            return false;
    }

    // The first point's level wins when the two ends differ.
    if (out.linked)
        points[count - 1].y = points[0].y;

    return true;
}

bool curvesEqual (const Curve& a, const Curve& b) noexcept
{
    if (a.count != b.count || a.linked != b.linked)
        return false;

    const auto count = std::min (std::max (a.count, 0), kMaxCurvePoints);

    for (int i = 0; i < count; ++i)
    {
        const auto& p = a.points[(size_t) i];
        const auto& q = b.points[(size_t) i];

        const std::equal_to<float> same;

        if (! (same (p.x, q.x) && same (p.y, q.y) && same (p.bend, q.bend)))
            return false;
    }

    return true;
}

Curve makeDefaultCurve() noexcept
{
    return Curve {};
}
