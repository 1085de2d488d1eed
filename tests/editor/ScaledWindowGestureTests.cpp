/*
 * Sends whole drags through a window opened at a small and a large scale and checks that the
 * values end up where the mouse was released. Targets are worked out in the views' own design
 * units and shifted by the view's position; the window's scaling is left to the drag. An error in
 * that scaling would show as a value off its target.
 */
#include "EditorWindow.h"

#include "views/FrequencyScale.h"

namespace
{
    /** Drags made with pointer events sent to the window's peer at 80 % and 200 %, so that they pass through the
        window's scaling to the views exactly as a user's would. */
    class ScaledWindowGestures : public testing::TestWithParam<int>
    {
    protected:
        void SetUp() override
        {
            window.reopenAt (GetParam());
            // If the window did not open at the requested width, the drags would not test the
            // intended scale.
            ASSERT_EQ (window.window().getWidth(), GetParam());
        }

        /** A point of the curve view, in design units. */
        juce::Point<float> onCurveView (juce::Point<float> local) { return local + curveView().getPosition().toFloat(); }

        CurveEditor& curveView() { return window.find<CurveEditor>(); }
        FrequencyRange& bandControl() { return window.find<FrequencyRange>(); }

        EditorWindow window;
    };
}

TEST_P (ScaledWindowGestures, APointDragMovesThePointToWhereTheMouseWasReleased)
{
    // Free movement: the target lies off the grid.
    window.processor.setSnapToGrid (false);
    const auto geometry = curveView().getGeometry();
    const auto before = window.bank().getActiveCurve();
    const auto from = geometry.pointToScreen (before.points[1]);
    const auto to = geometry.pointToScreen ({ before.points[1].x + 0.05f, 0.4f, 0.0f });

    window.drag (onCurveView (from), onCurveView (to));

    const auto after = window.bank().getActiveCurve();
    EXPECT_NEAR (after.points[1].x, before.points[1].x + 0.05f, 1.0e-3f);
    EXPECT_NEAR (after.points[1].y, 0.4f, 1.0e-3f);
    // The whole drag must count as one undo step, however many mouse moves it consists of.
    EXPECT_EQ (window.history().getNumUndoSteps(), 1u);
}

TEST_P (ScaledWindowGestures, AnEndDragSetsTheEndWhereTheMouseWasReleased)
{
    window.automate (ParameterIds::mode, 1.0f);
    const auto geometry = curveView().getGeometry();
    const auto endX = geometry.getEndX (window.rawValue (ParameterIds::audioEnd));
    const auto target = geometry.pointToScreen ({ 0.5f, 0.5f, 0.0f });

    // The press lies 30 units left of the end line, yet the end must land on the release point
    // itself and not keep that offset.
    window.drag (onCurveView ({ endX - 30.0f, 25.0f }), onCurveView ({ target.x, 25.0f }));

    EXPECT_NEAR (window.rawValue (ParameterIds::audioEnd), 0.5f, 1.0e-3f);
}

TEST_P (ScaledWindowGestures, ABandEdgeDragSetsTheEdgeWhereTheMouseWasReleased)
{
    window.automate (ParameterIds::band, 1.0f);
    const FrequencyScale scale (bandControl().getWidth());
    const auto origin = bandControl().getPosition().toFloat();

    // Pressing at 80 Hz and releasing at 200 Hz must move the low edge only; the high one stays at
    // exactly 350 Hz.
    window.drag (origin + juce::Point<float> (scale.frequencyToX (80.0f), 30.0f),
                 origin + juce::Point<float> (scale.frequencyToX (200.0f), 30.0f));

    EXPECT_NEAR (window.rawValue (ParameterIds::low), 200.0f, 1.0f);
    EXPECT_FLOAT_EQ (window.rawValue (ParameterIds::high), 350.0f);
}

INSTANTIATE_TEST_SUITE_P (Scales, ScaledWindowGestures, testing::Values (624, 1560),
                          [] (const testing::TestParamInfo<int>& width) { return std::to_string (width.param); });
