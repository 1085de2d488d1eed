#include "curves/FactoryShapes.h"
#include "views/CurveViewChanges.h"
#include "views/SmoothedCurve.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (SmoothedCurve, ItsShareOfThePeriodFollowsTheSmoothingTimeAndNothingShowsWithoutIt)
{
    struct Case
    {
        double smoothingMs, lateMs, periodMs;
        float width, late;
    };

    for (const auto& c : { Case { 2.0, 0.0, 500.0, 0.004f, 0.0f }, Case { 20.0, 10.0, 250.0, 0.08f, 0.04f },
                           Case { 0.0, 0.0, 500.0, 0.0f, 0.0f }, Case { 2.0, 1.0, 0.0, 0.0f, 0.0f },
                           Case { 20.0, 10.0, 10.0, 1.0f, 1.0f } })
    {
        const auto smoothed = SmoothedCurve::make (c.smoothingMs, c.lateMs, c.periodMs);
        EXPECT_FLOAT_EQ (smoothed.width, c.width) << c.smoothingMs << " ms of " << c.periodMs;
        EXPECT_FLOAT_EQ (smoothed.late, c.late) << c.lateMs << " ms of " << c.periodMs;
        EXPECT_EQ (smoothed.isShown(), c.width > 0.0f);
    }
}

TEST (SmoothedCurve, TheLevelsAreTheCurvesAveragedOverTheWindowAndMovedByTheDelay)
{
    constexpr int kCount = 1000;
    // Trance gate: edges from 1 to 0 and back within 0.004 of the period.
    const auto gate = factoryShape (15);
    const auto none = SmoothedCurve {}.levels (gate, kCount);

    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ (none[(size_t) i], evaluateCurve (gate, (float) i / (float) kCount)) << i;

    const SmoothedCurve centred { 0.04f, 0.0f };
    const auto levels = centred.levels (gate, kCount);
    const auto half = 20;

    for (int i = 0; i < kCount; ++i)
    {
        EXPECT_GE (levels[(size_t) i], -1.0e-6f);
        EXPECT_LE (levels[(size_t) i], 1.0f + 1.0e-6f);
        // No steeper than the window lets a step of the whole range be.
        EXPECT_LE (std::abs (levels[(size_t) i] - levels[(size_t) ((i + 1) % kCount)]), 1.0f / (half + 1) + 1.0e-5f) << i;
    }

    // Half way down the edge at 0.12 of the period, and flat again a window's half away from it.
    EXPECT_NEAR (levels[120], 0.5f, 0.06f);
    EXPECT_FLOAT_EQ (levels[120 - half - 3], 1.0f);
    EXPECT_FLOAT_EQ (levels[120 + half + 3], 0.0f);

    // A delay moves the same line right, and the period's end runs into its start.
    const SmoothedCurve late { 0.04f, 0.01f };
    const auto moved = late.levels (gate, kCount);

    for (int i = 0; i < kCount; ++i)
        EXPECT_FLOAT_EQ (moved[(size_t) ((i + 10) % kCount)], levels[(size_t) i]) << i;
}

TEST (SmoothedCurve, AnEditRepaintsAsFarAsTheSmoothedLineMoves)
{
    const CurveViewGeometry geometry { 554, 210 };
    // Trance gate: a point in the middle of thirteen.
    auto before = factoryShape (15);
    auto after = before;
    after.points[6].y = 0.5f;
    const auto plain = CurveViewChanges::curveSpan (geometry, before, after);
    const auto smoothed = CurveViewChanges::curveSpan (geometry, before, after, 0.05f);
    const auto plot = geometry.getPlotArea();

    EXPECT_LE (smoothed.getStart(), plain.getStart() - 0.05f * plot.getWidth());
    EXPECT_GE (smoothed.getEnd(), plain.getEnd() + 0.05f * plot.getWidth());

    // The curve's end moves its start too, through the smoothing: the whole plot.
    auto endMoved = before;
    endMoved.points[12].y = 0.3f;
    const auto whole = CurveViewChanges::curveSpan (geometry, before, endMoved, 0.05f);
    EXPECT_LE (whole.getStart(), plot.getX());
    EXPECT_GE (whole.getEnd(), plot.getRight());
}
