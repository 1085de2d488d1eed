/*
 * Plays mouse gestures on the curve and compares the resulting curve and the number of undo steps.
 * A plain press on a point records a step at once and dragging then edits within that step, while
 * a press on empty space records none. The right button removes interior points, a double-click
 * inserts one, and Shift turns a drag into bending a segment. The standard curve has points at 0,
 * 0.25, 0.5, 0.75 and 1, and the expected indices and positions rely on that.
 */
#include "CurveViewFixture.h"

using CurveEditorPoints = CurveViewTest;

TEST_F (CurveEditorPoints, PressWithoutMovementRecordsTheUnchangedBankOnce)
{
    const auto before = window.bank().getBankSnapshot();

    window.click (pointOnScreen (1));

    // The step is recorded by the press itself, before it is known whether a drag follows.
    ASSERT_EQ (history().getNumUndoSteps(), 1u);
    EXPECT_TRUE (snapshotsEqual (window.bank().getBankSnapshot(), before));

    // Undoing restores the recorded snapshot, which must be the state at the press.
    history().undo();
    EXPECT_TRUE (snapshotsEqual (window.bank().getBankSnapshot(), before));
}

TEST_F (CurveEditorPoints, OneDragIsOneUndoStep)
{
    const auto before = active();

    window.press (pointOnScreen (1));
    window.dragTo (at (0.3f, 0.5f));
    window.dragTo (at (0.35f, 0.4f));
    window.dragTo (at (0.4f, 0.3f));
    window.release (at (0.4f, 0.3f));

    // Three moves inside one press share the step taken at the press, so a single undo skips the
    // intermediate positions.
    EXPECT_EQ (history().getNumUndoSteps(), 1u);
    EXPECT_NEAR (active().points[1].x, 0.4f, 1.0e-5f);
    EXPECT_NEAR (active().points[1].y, 0.3f, 1.0e-5f);

    history().undo();
    EXPECT_TRUE (curvesEqual (active(), before));
}

TEST_F (CurveEditorPoints, TheMiddleButtonDragsNoPointAndRecordsNothing)
{
    const auto before = active();

    window.drag (pointOnScreen (1), at (0.4f, 0.3f), middleButton());

    EXPECT_EQ (history().getNumUndoSteps(), 0u);
    EXPECT_TRUE (curvesEqual (active(), before));
}

TEST_F (CurveEditorPoints, InteriorDragStopsShortOfNeighboursAndClampsTheLevel)
{
    // A position is (x - 12) / 530, so x 100 gives 88 / 530, about 0.166. Towards a neighbour the
    // drag stops 0.002 short, at 0.498 or 0.002, which keeps the points in order and apart.
    struct Case
    {
        const char* name;
        juce::Point<float> target;
        float expectedX;
        float expectedY;
    };

    // Point 1 lies between 0 and 0.5. The plot spans x 12..542 and y 14..196; y 105 is level 0.5.
    const Case cases[] = {
        { "past the right neighbour", { 500.0f, 105.0f }, 0.5f - 0.002f, 0.5f },
        { "past the left neighbour", { -40.0f, 105.0f }, 0.0f + 0.002f, 0.5f },
        { "below the plot", { 100.0f, 260.0f }, 88.0f / 530.0f, 0.0f },
        { "above the plot", { 100.0f, -30.0f }, 88.0f / 530.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The previous case moved point 1, so each one starts again from the standard curve.
        install (standardCurve());

        window.drag (pointOnScreen (1), c.target);

        EXPECT_FLOAT_EQ (active().points[1].x, c.expectedX);
        EXPECT_FLOAT_EQ (active().points[1].y, c.expectedY);
    }
}

TEST_F (CurveEditorPoints, EndpointsKeepTheirPositionsAndTheLinkMovesBothLevels)
{
    struct Case
    {
        const char* name;
        bool linked;
        int dragged;
        float firstLevel;
        float lastLevel;
    };

    // Both ends of the standard curve start at level 0.8. An unlinked drag to 0.5 therefore leaves
    // the other end at 0.8, while a linked one carries it along.
    const Case cases[] = {
        { "first point, linked", true, 0, 0.5f, 0.5f },
        { "last point, linked", true, 4, 0.5f, 0.5f },
        { "first point, unlinked", false, 0, 0.5f, 0.8f },
        { "last point, unlinked", false, 4, 0.8f, 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto curve = standardCurve();
        curve.linked = c.linked;
        install (curve);

        // Sideways as well as up: an end never leaves its position.
        const auto target = at (c.dragged == 0 ? 0.2f : 0.8f, 0.5f);
        window.drag (pointOnScreen (c.dragged), target);

        const auto result = active();
        EXPECT_FLOAT_EQ (result.points[0].x, 0.0f);
        EXPECT_FLOAT_EQ (result.points[4].x, 1.0f);
        EXPECT_NEAR (result.points[0].y, c.firstLevel, 1.0e-5f);
        EXPECT_NEAR (result.points[4].y, c.lastLevel, 1.0e-5f);
    }
}

TEST_F (CurveEditorPoints, PressOnEmptySpaceDoesNothing)
{
    window.drag (at (0.4f, 0.9f), at (0.6f, 0.1f));

    EXPECT_EQ (history().getNumUndoSteps(), 0u);
    EXPECT_TRUE (curvesEqual (active(), standardCurve()));
}

TEST_F (CurveEditorPoints, PointsAreHitWithinElevenPixelsAndLowerIndicesWin)
{
    const auto g = geometry();
    // A press 3 pixels right of point 0 is only 2.3 pixels from point 1, yet point 0 is taken: the
    // lower index wins, not the nearer point.
    const auto curve = makeCurve ({ { 0.0f, 0.5f, 0.0f }, { 0.01f, 0.5f, 0.0f }, { 1.0f, 0.5f, 0.0f } });
    const auto first = g.pointToScreen (curve.points[0]);

    // Points 0 and 1 are 5.3 pixels apart: a press between them takes point 0.
    EXPECT_EQ (g.findPointAt (curve, first + juce::Point<float> (3.0f, 0.0f)), 0);
    EXPECT_EQ (g.findPointAt (curve, first + juce::Point<float> (0.0f, 10.9f)), 0);
    // The reach is exclusive: 10.9 pixels still hits, exactly 11 does not.
    EXPECT_EQ (g.findPointAt (curve, first + juce::Point<float> (-11.0f, 0.0f)), -1);
    // 8 pixels beyond point 1 is 13.3 from point 0, out of its reach, so point 1 gets its turn.
    EXPECT_EQ (g.findPointAt (curve, g.pointToScreen (curve.points[1]) + juce::Point<float> (8.0f, 0.0f)), 1);
}

using CurveEditorRemoval = CurveViewTest;

TEST_F (CurveEditorRemoval, RightClickRemovesOnlyInteriorPoints)
{
    // The ends hold positions 0 and 1 and cannot be removed. Nothing may change here, so the
    // second pass needs no fresh curve.
    for (const auto index : { 0, 4 })
    {
        SCOPED_TRACE (index);
        window.click (pointOnScreen (index), rightButton());
        EXPECT_TRUE (curvesEqual (active(), standardCurve()));
        EXPECT_EQ (history().getNumUndoSteps(), 0u);
    }

    window.click (at (0.4f, 0.9f), rightButton());
    EXPECT_TRUE (curvesEqual (active(), standardCurve()));
    EXPECT_EQ (history().getNumUndoSteps(), 0u);

    window.click (pointOnScreen (2), rightButton());
    const auto result = active();
    // Removing point 2 at 0.5 moves the later points down one index: 0.75 is now at 2 and the end
    // at 3.
    ASSERT_EQ (result.count, 4);
    EXPECT_FLOAT_EQ (result.points[1].x, 0.25f);
    EXPECT_FLOAT_EQ (result.points[2].x, 0.75f);
    EXPECT_FLOAT_EQ (result.points[3].x, 1.0f);
    EXPECT_EQ (history().getNumUndoSteps(), 1u);
}

using CurveEditorDoubleClick = CurveViewTest;

TEST_F (CurveEditorDoubleClick, OnAPointRecordsOneStepPerPressAndChangesNothing)
{
    window.doubleClick (pointOnScreen (3));

    // Either press of the double-click lands on the point and records its own step, as a single
    // click does.
    EXPECT_EQ (history().getNumUndoSteps(), 2u);
    EXPECT_TRUE (curvesEqual (active(), standardCurve()));
}

TEST_F (CurveEditorDoubleClick, OnEmptySpaceAddsExactlyOnePoint)
{
    window.doubleClick (at (0.6f, 0.9f));

    const auto result = active();
    // 0.6 falls between 0.5 and 0.75, so the new point takes index 3 and the old point 3 moves to
    // 4.
    ASSERT_EQ (result.count, 6);
    EXPECT_NEAR (result.points[3].x, 0.6f, 1.0e-5f);
    EXPECT_NEAR (result.points[3].y, 0.9f, 1.0e-5f);
    EXPECT_FLOAT_EQ (result.points[3].bend, 0.0f);
    EXPECT_FLOAT_EQ (result.points[2].x, 0.5f);
    EXPECT_FLOAT_EQ (result.points[4].x, 0.75f);
    // Presses on empty space record nothing, so the one step belongs to the insertion.
    EXPECT_EQ (history().getNumUndoSteps(), 1u);
}

TEST_F (CurveEditorDoubleClick, AddsNothingWhenFullOrTooCloseAndInsertsAtTheSmallestGap)
{
    // Levels alternate between 0 and 1, so a double-click at level 0.5 is far from every point vertically.
    auto full = makeDefaultCurve();

    // The positions are i / 31, which puts the last of the 32 points exactly at 1.
    for (int i = 0; i < kMaxCurvePoints; ++i)
        full.points[(size_t) i] = { (float) i / (float) (kMaxCurvePoints - 1), (float) (i % 2), 0.0f };

    full.count = kMaxCurvePoints;
    // The ends sit at levels 0 and 1, which a link would force to be equal.
    full.linked = false;

    // 0.0015 of the width is under one pixel, so the clicks are made at level 1, a full plot
    // height above these points. That way the minimum gap refuses them, not a hit on a point.
    const auto near = makeCurve ({ { 0.0f, 0.0f, 0.0f }, { 0.5f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } });

    struct Case
    {
        const char* name;
        Curve curve;
        juce::Point<float> position;
        int expectedCount;
        float expectedX;
    };

    const auto g = geometry();
    // x 4 lies left of the plot's start at 12, so the position would be negative; it is raised to
    // 0.002, the smallest gap after the first point. An expected x of 0 is a filler for cases that
    // add nothing.
    const Case cases[] = {
        { "32 points", full, g.pointToScreen ({ 0.51f, 0.5f, 0.0f }), kMaxCurvePoints, 0.0f },
        { "within 0.002 after a point", near, g.pointToScreen ({ 0.5015f, 1.0f, 0.0f }), 3, 0.0f },
        { "within 0.002 before a point", near, g.pointToScreen ({ 0.4985f, 1.0f, 0.0f }), 3, 0.0f },
        { "left of 0.002", near, { 4.0f, 30.0f }, 4, 0.002f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        install (c.curve);
        // Counted after the install, so the difference below belongs to the double-click alone.
        const auto steps = history().getNumUndoSteps();

        window.doubleClick (c.position);

        const auto result = active();
        ASSERT_EQ (result.count, c.expectedCount);
        EXPECT_EQ (history().getNumUndoSteps(), steps + (c.expectedCount > c.curve.count ? 1u : 0u));

        if (c.expectedCount > c.curve.count)
        {
            EXPECT_FLOAT_EQ (result.points[1].x, c.expectedX);
        }
    }
}

TEST_F (CurveEditorDoubleClick, WithTheRightButtonAddsNothing)
{
    window.doubleClick (at (0.6f, 0.9f), rightButton());

    EXPECT_TRUE (curvesEqual (active(), standardCurve()));
    EXPECT_EQ (history().getNumUndoSteps(), 0u);
}

using CurveEditorBend = CurveViewTest;

TEST_F (CurveEditorBend, DraggingDownPullsTheSegmentDownWhicheverWayItSlopes)
{
    // The sign of a bend depends on the slope: a positive bend lowers a rising segment and raises
    // a falling one. 50 pixels down therefore give -1 on segment 0 but 1 on segment 2, and 400
    // pixels would be 8, clamped to 3.
    struct Case
    {
        const char* name;
        float position;
        int segment;
        float travel;
        float expectedBend;
    };

    // Segment 0 falls and segment 2 rises; 50 pixels are one unit of bend, clamped to -3..3.
    const Case cases[] = {
        { "falling, down", 0.125f, 0, 50.0f, -1.0f },
        { "falling, up", 0.125f, 0, -25.0f, 0.5f },
        { "rising, down", 0.625f, 2, 50.0f, 1.0f },
        { "rising, up", 0.625f, 2, -100.0f, -2.0f },
        { "rising, far down", 0.625f, 2, 400.0f, 3.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        install (standardCurve());
        const auto steps = history().getNumUndoSteps();
        // 0.125 and 0.625 are the middles of segments 0 and 2.
        const auto start = onCurve (c.position);
        const auto before = evaluateCurve (active(), c.position);

        window.press (start, shiftKey());
        // The 30 pixels sideways must have no effect; the vertical travel alone sets the bend.
        window.dragTo (start + juce::Point<float> (30.0f, c.travel));
        window.release (start + juce::Point<float> (30.0f, c.travel));

        EXPECT_NEAR (active().points[(size_t) c.segment].bend, c.expectedBend, 1.0e-5f);
        EXPECT_EQ (history().getNumUndoSteps(), steps + 1);

        // On screen the middle of the segment follows the mouse: down means a lower level.
        const auto after = evaluateCurve (active(), c.position);
        // Compares two conditions, so it covers both directions: lower after a drag down, not
        // lower after a drag up.
        EXPECT_EQ (after < before, c.travel > 0.0f);
    }
}

TEST_F (CurveEditorBend, ShiftPressFarFromASlopeStartsNothing)
{
    struct Case
    {
        const char* name;
        juce::Point<float> position;
    };

    // The flat segment has no slope for a bend to shape. The catch distance is exclusive, so 18
    // pixels on either side already miss, while 17.5 below still catches.
    const Case cases[] = {
        { "on the flat segment", onCurve (0.375f) },
        { "18 pixels above the curve", onCurve (0.125f, -18.0f) },
        { "18 pixels below the curve", onCurve (0.125f, 18.0f) },
        { "outside the plot", { 2.0f, onCurve (0.0f).y } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        window.press (c.position, shiftKey());
        // 60 pixels would be a bend of 1.2, so a drag that did start would show clearly.
        window.dragTo (c.position + juce::Point<float> (0.0f, 60.0f));
        window.release (c.position + juce::Point<float> (0.0f, 60.0f));

        EXPECT_EQ (history().getNumUndoSteps(), 0u);
        EXPECT_TRUE (curvesEqual (active(), standardCurve()));
    }

    // Just inside the catch distance the same press bends.
    window.drag (onCurve (0.125f, 17.5f), onCurve (0.125f, 60.0f), shiftKey());
    EXPECT_EQ (history().getNumUndoSteps(), 1u);
    // The drag covers 42.5 pixels downwards on a falling segment, which makes the bend negative,
    // about -0.85.
    EXPECT_LT (active().points[0].bend, 0.0f);
}

TEST_F (CurveEditorBend, ShiftPressOnAPointBendsInsteadOfMovingIt)
{
    // 0.74 is 5.3 pixels left of point 3, where a press could take the point. With Shift the
    // segment wins instead.
    window.drag (onCurve (0.74f), onCurve (0.74f) + juce::Point<float> (-100.0f, 50.0f), shiftKey());

    const auto result = active();
    EXPECT_FLOAT_EQ (result.points[3].x, 0.75f);
    // A segment's bend is stored in the point at its left end, so the segment from 0.5 to 0.75
    // changes point 2.
    EXPECT_NEAR (result.points[2].bend, 1.0f, 1.0e-5f);
}

TEST_F (CurveEditorBend, ShiftDoubleClickStraightensAfterTwoPressesWorthOfSteps)
{
    auto bent = standardCurve();
    bent.points[0].bend = 1.5f;
    install (bent);

    window.doubleClick (onCurve (0.1f), shiftKey());

    // Two presses near the sloping segment record a step each, and the straightening adds the
    // third.
    EXPECT_EQ (history().getNumUndoSteps(), 3u);
    EXPECT_FLOAT_EQ (active().points[0].bend, 0.0f);

    // The height does not matter for the reset, and a straight segment still records a step.
    window.doubleClick ({ geometry().pointToScreen ({ 0.125f, 0.0f, 0.0f }).x, 205.0f }, shiftKey());
    // y 205 is below the plot, so the presses start no bend and the reset alone adds a step, from
    // 3 to 4.
    EXPECT_EQ (history().getNumUndoSteps(), 4u);
    EXPECT_FLOAT_EQ (active().points[0].bend, 0.0f);
}

using CurveEditorCursor = CurveViewTest;

TEST_F (CurveEditorCursor, ShiftShowsTheBendCursor)
{
    window.move (at (0.4f, 0.5f), shiftKey());
    EXPECT_TRUE (window.view->getMouseCursor() == juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));

    window.move (at (0.45f, 0.5f));
    EXPECT_TRUE (window.view->getMouseCursor() == juce::MouseCursor (juce::MouseCursor::CrosshairCursor));

    // Shift goes down while the mouse rests, so no move event arrives and the view has to update
    // the cursor from the key change.
    window.view->modifierKeysChanged (shiftKey());
    EXPECT_TRUE (window.view->getMouseCursor() == juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));

    // The click arrives without Shift and no key change announces the release, so the cursor must
    // follow the modifiers carried by the mouse event.
    window.click (at (0.45f, 0.5f));
    EXPECT_TRUE (window.view->getMouseCursor() == juce::MouseCursor (juce::MouseCursor::CrosshairCursor));
}
