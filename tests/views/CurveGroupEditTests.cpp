/*
 * Compares grid snapping, group moves and group removal with literal results. The curve tests
 * build small curves of known points, pass them with a selection to the edit functions and compare
 * the returned curves, so nothing is drawn here. A group move is checked against the single-point
 * move rather than against fixed numbers.
 */
#include "support/TestCurves.h"
#include "views/CurveEdits.h"
#include "views/CurveGrid.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

TEST (CurveGrid, SnapsToSixteenthsAndFivePercentStepsAndStepsToTheNextLine)
{
    EXPECT_EQ (CurveGrid::snapPosition (0.33f), 0.3125f);
    EXPECT_EQ (CurveGrid::snapPosition (0.03f), 0.0f);
    // Levels go to the nearest multiple of 0.05: 0.43 / 0.05 is 8.6 and rounds to 9, while 0.424 /
    // 0.05 is 8.48 and rounds to 8.
    EXPECT_EQ (CurveGrid::snapLevel (0.43f), 0.45f);
    EXPECT_EQ (CurveGrid::snapLevel (0.424f), 0.4f);

    // From a line to the next one; from between lines to the nearest line that way.
    EXPECT_EQ (CurveGrid::stepPosition (0.25f, 1), 0.3125f);
    EXPECT_EQ (CurveGrid::stepPosition (0.25f, -1), 0.1875f);
    EXPECT_EQ (CurveGrid::stepPosition (0.3f, 1), 0.3125f);
    EXPECT_EQ (CurveGrid::stepPosition (0.3f, -1), 0.25f);
    EXPECT_EQ (CurveGrid::stepLevel (0.2f, 1), 0.25f);
    EXPECT_EQ (CurveGrid::stepLevel (0.22f, -1), 0.2f);

    EXPECT_EQ (CurveGrid::divisionAt (0.25f), 4);
    EXPECT_EQ (CurveGrid::divisionAt (0.3f), -1);
}

TEST (CurveGroupEdits, ALonePointMovesExactlyAsASingleDragMovesIt)
{
    const auto curve = makeCurve ({ { 0.0f, 0.8f }, { 0.25f, 0.2f }, { 0.5f, 0.2f }, { 0.75f, 0.6f }, { 1.0f, 0.8f } });

    // Both ends and one interior point, since an end may be limited differently.
    for (const auto index : { 0, 2, 4 })
    {
        // The last two targets leave the 0 to 1 range, so both moves must limit them alike.
        for (const auto& target : { juce::Point<float> (0.3f, 0.4f), juce::Point<float> (-1.0f, 2.0f),
                                    juce::Point<float> (0.9f, -0.5f) })
        {
            const auto single = CurveEdits::movePoint (curve, index, target.x, target.y);
            const auto group = CurveEdits::moveGroup (curve, CurveSelection::only (index), index, target.x, target.y);
            EXPECT_TRUE (curvesEqual (group, single)) << index << " " << target.toString();
        }
    }
}

TEST (CurveGroupEdits, RemovingASelectionKeepsTheEnds)
{
    const auto curve = makeCurve ({ { 0.0f, 0.8f }, { 0.25f, 0.2f }, { 0.5f, 0.2f }, { 0.75f, 0.6f }, { 1.0f, 0.8f } });
    auto selection = CurveSelection::all (curve.count);
    // Toggling takes point 2 out, leaving 0, 1, 3 and 4 selected; only 1 and 3 may go.
    selection.toggle (2);

    const auto removed = CurveEdits::removePoints (curve, selection);
    ASSERT_TRUE (removed.has_value());
    EXPECT_TRUE (curvesEqual (*removed, makeCurve ({ { 0.0f, 0.8f }, { 0.5f, 0.2f }, { 1.0f, 0.8f } })));

    auto endsOnly = CurveSelection::only (0);
    endsOnly.add (4);
    // With nothing removable the result is empty, not an unchanged curve.
    EXPECT_FALSE (CurveEdits::removePoints (curve, endsOnly).has_value());
    EXPECT_FALSE (CurveEdits::removePoints (curve, {}).has_value());
}
