#pragma once

#include "curves/BankSnapshot.h"

#include <initializer_list>
#include <iomanip>
#include <ostream>

/** Builds a curve from the default buffer, as the product builds its own. */
inline Curve makeCurve (std::initializer_list<CurvePoint> points, bool linked = true)
{
    auto curve = makeDefaultCurve();

    for (const auto& p : points)
        curve.points[(size_t) curve.count++] = p;

    curve.linked = linked;
    return curve;
}

/** The same level over the whole period: every position reads that level, so any mix-up shows as a level. */
inline Curve makeFlatCurve (float level)
{
    return makeCurve ({ { 0.0f, level }, { 1.0f, level } });
}

inline bool snapshotsEqual (const BankSnapshot& a, const BankSnapshot& b)
{
    if (a.presetIndex != b.presetIndex || ! curvesEqual (a.activeCurve, b.activeCurve))
        return false;

    for (size_t i = 0; i < a.curves.size(); ++i)
        if (! curvesEqual (a.curves[i], b.curves[i]))
            return false;

    return true;
}

inline void PrintTo (const Curve& curve, std::ostream* os)
{
    *os << std::setprecision (9) << "{ count " << curve.count << (curve.linked ? ", linked" : ", unlinked");

    for (int i = 0; i < curve.count && i < kMaxCurvePoints; ++i)
    {
        const auto& p = curve.points[(size_t) i];
        *os << " (" << p.x << ", " << p.y << ", " << p.bend << ")";
    }

    *os << " }";
}
