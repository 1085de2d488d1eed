/*
 * Drives the END marker with simulated mouse input and checks the parameter behind it. A press on
 * the tag or near the line opens a host gesture, dragging writes the parameter, and the release
 * closes the gesture. The marker reacts in the trigger modes and not in SYNC, so tests that need
 * it switch mode first. Since END is a parameter, the curve and its undo history must stay
 * untouched.
 */
#include "CurveViewFixture.h"

namespace
{
    // Has to equal the parameter's own default: the SYNC test expects it without setting it, and
    // the double-click test expects the reset to land on it.
    constexpr float kDefaultEnd = 0.97f;
}

class CurveEditorEndMarker : public CurveViewTest
{
protected:
    juce::RangedAudioParameter& endParameter()
    {
        return *window.processor().getParameters().getParameter (ParameterIds::audioEnd);
    }

    // Reads the parameter on every call, so a position taken before END moves no longer lies on
    // the marker.
    float endX() { return geometry().getEndX (window.rawValue (ParameterIds::audioEnd)); }

    /** Inside the tag, away from the line. */
    juce::Point<float> onTag() { return { endX() - 30.0f, 25.0f }; }
};

TEST_F (CurveEditorEndMarker, InSyncThereIsNoMarkerToHit)
{
    GestureRecorder gestures (endParameter());

    // One drag starts on the tag and one on the line, the two areas that would catch the mouse in
    // a trigger mode.
    window.drag (onTag(), { 100.0f, 25.0f });
    window.drag ({ endX(), 150.0f }, { 100.0f, 150.0f });

    EXPECT_FLOAT_EQ (window.rawValue (ParameterIds::audioEnd), kDefaultEnd);
    EXPECT_EQ (gestures.begins, 0);
}

TEST_F (CurveEditorEndMarker, DragIsOneHostGestureClampedToTheValidRange)
{
    struct Case
    {
        const char* name;
        float targetX;
        float expected;
    };

    // The plot spans x 12..542; END cannot move below 0.05 of the period or past its end.
    const Case cases[] = {
        { "left of the plot", -50.0f, 0.05f },
        { "just below 0.05", 12.0f + 530.0f * 0.04f, 0.05f },
        { "inside", 12.0f + 530.0f * 0.5f, 0.5f },
        { "right of the plot", 600.0f, 1.0f },
    };

    useAudioMode();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Puts the marker back where onTag expects it after the previous case, and does so before
        // the recorder exists, so that the recorder counts the mouse's gesture alone.
        window.setParameter (ParameterIds::audioEnd, kDefaultEnd);
        GestureRecorder gestures (endParameter());

        window.press (onTag());
        EXPECT_EQ (gestures.begins, 1);
        window.dragTo ({ c.targetX, 80.0f });
        EXPECT_EQ (gestures.ends, 0);
        window.release ({ c.targetX, 80.0f });

        // The press was 30 pixels left of the line, yet x 277 gives exactly 0.5. The value follows
        // the mouse's own position; keeping the grab offset would give about 0.557.
        EXPECT_NEAR (window.rawValue (ParameterIds::audioEnd), c.expected, 1.0e-4f);
        EXPECT_EQ (gestures.begins, 1);
        EXPECT_EQ (gestures.ends, 1);
    }

    // END is a parameter, not a curve edit.
    EXPECT_EQ (history().getNumUndoSteps(), 0u);
}

TEST_F (CurveEditorEndMarker, TheLineIsHitAnywhereAlongItsHeightInEveryTriggerMode)
{
    for (const auto* modeId : { ParameterIds::mode, ParameterIds::noteTrigger })
    {
        SCOPED_TRACE (modeId);
        // Both switches go off first so that each trigger mode is tried alone, without the one
        // from the previous pass.
        window.setParameter (ParameterIds::mode, 0.0f);
        window.setParameter (ParameterIds::noteTrigger, 0.0f);
        window.setParameter (modeId, 1.0f);
        window.setParameter (ParameterIds::audioEnd, kDefaultEnd);

        window.drag ({ endX() + 7.5f, 180.0f }, { 12.0f + 530.0f * 0.6f, 180.0f });
        EXPECT_NEAR (window.rawValue (ParameterIds::audioEnd), 0.6f, 1.0e-4f);

        // Eight pixels off the line and outside the tag is no longer END.
        window.drag ({ endX() + 8.0f, 180.0f }, { 100.0f, 180.0f });
        EXPECT_NEAR (window.rawValue (ParameterIds::audioEnd), 0.6f, 1.0e-4f);
    }
}

TEST_F (CurveEditorEndMarker, DoubleClickRestoresTheDefaultWithoutAnUndoStep)
{
    useAudioMode();
    window.setParameter (ParameterIds::audioEnd, 0.4f);
    GestureRecorder gestures (endParameter());

    window.doubleClick (onTag());

    EXPECT_NEAR (window.rawValue (ParameterIds::audioEnd), kDefaultEnd, 1.0e-4f);
    // A double-click holds two presses, so the number of gestures is left open; what counts is
    // that every one opened is closed.
    EXPECT_EQ (gestures.begins, gestures.ends);
    EXPECT_EQ (history().getNumUndoSteps(), 0u);
    EXPECT_TRUE (curvesEqual (active(), standardCurve()));
}

TEST_F (CurveEditorEndMarker, EndTakesPrecedenceOverAPointUnderIt)
{
    useAudioMode();
    window.setParameter (ParameterIds::audioEnd, 0.75f);

    // Point 3 sits at position 0.75, right on the END line.
    window.drag (pointOnScreen (3), { 12.0f + 530.0f * 0.5f, 150.0f });

    EXPECT_NEAR (window.rawValue (ParameterIds::audioEnd), 0.5f, 1.0e-4f);
    EXPECT_TRUE (curvesEqual (active(), standardCurve()));

    // The right button is never END: it removes the point.
    window.setParameter (ParameterIds::audioEnd, 0.75f);
    window.click (pointOnScreen (3), rightButton());
    // The standard curve has five points, so four remain.
    EXPECT_EQ (active().count, 4);
}

TEST_F (CurveEditorEndMarker, TagEdgesLeftAndTopInclusiveRightAndBottomExclusive)
{
    const auto g = geometry();
    const auto end = 0.5f;
    const auto tag = g.getEndTag (end);

    // END at 0.5 lies at x 12 + 265 = 277. The tag hangs to the left of the line, from x 241 to
    // 277, with its right edge on it.
    EXPECT_EQ (tag, juce::Rectangle<float> (12.0f + 265.0f - 36.0f, 19.0f, 36.0f, 20.0f));
    EXPECT_TRUE (g.hitsEndMarker ({ tag.getX(), tag.getY() }, end));
    EXPECT_FALSE (g.hitsEndMarker ({ tag.getX() - 0.01f, 30.0f }, end));
    // x 242 is 35 pixels from the line, beyond its catch distance of eight, so the tag alone
    // decides here and on the next line.
    EXPECT_FALSE (g.hitsEndMarker ({ tag.getX() + 1.0f, tag.getBottom() }, end));
    EXPECT_FALSE (g.hitsEndMarker ({ tag.getX() + 1.0f, tag.getY() - 0.01f }, end));
    // The plot spans y 14 to 196, so y 200 and y 0 show that the line is also caught below and
    // above it.
    EXPECT_TRUE (g.hitsEndMarker ({ g.getEndX (end) - 7.9f, 200.0f }, end));
    EXPECT_TRUE (g.hitsEndMarker ({ g.getEndX (end) + 7.9f, 0.0f }, end));
}
