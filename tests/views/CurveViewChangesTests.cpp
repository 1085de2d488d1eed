/*
 * Compares rendered images with the horizontal spans that the change calculation reports. Each
 * case renders the view, applies one change, renders again and finds the outermost pixel columns
 * that differ. The reported span must enclose them, because a pixel outside it would keep its old
 * content after a partial repaint.
 */
#include "CurveViewFixture.h"
#include "views/CurveEdits.h"
#include "views/CurveViewChanges.h"

#include <functional>

namespace
{
    /** The first and last pixel column where two renders differ, in view units; empty when none does. */
    juce::Range<float> changedColumns (const juce::Image& before, const juce::Image& after, float scale)
    {
        // -1 means that no differing column has been found yet.
        int first = -1;
        int last = -1;

        for (int x = 0; x < before.getWidth(); ++x)
        {
            for (int y = 0; y < before.getHeight(); ++y)
            {
                if (before.getPixelAt (x, y) != after.getPixelAt (x, y))
                {
                    first = first < 0 ? x : first;
                    last = x;
                    // One differing pixel settles the column, so the scan moves on to the next x.
                    break;
                }
            }
        }

        if (first < 0)
            return {};

        // The end is exclusive, hence last + 1. At scale 2, differing columns 10 to 13 give the
        // range 5 to 7 in view units.
        return { (float) first / scale, (float) (last + 1) / scale };
    }
}

/** Each edit is drawn whole before and after; every pixel it changes must lie inside the span a refresh repaints,
    at 1x and at the 2x of a large window, and an edit of one point must leave most of the view alone. */
TEST_F (CurveViewTest, EveryPixelAnEditChangesLiesInsideTheSpanTheRefreshRepaints)
{
    struct Edit
    {
        const char* name;
        std::function<Curve (const Curve&)> apply;
        // Set when the edit must also keep its span under the width limit checked below.
        bool narrow;
    };

    // The end level case is not narrow because the ends are linked: changing point 0 also affects
    // the far side of the view.
    const Edit edits[] = {
        { "interior point up", [] (const Curve& c) { return CurveEdits::movePoint (c, 2, 0.55f, 0.9f); }, true },
        { "interior point sideways", [] (const Curve& c) { return CurveEdits::movePoint (c, 3, 0.6f, 0.6f); }, true },
        { "linked end level", [] (const Curve& c) { return CurveEdits::movePoint (c, 0, 0.0f, 0.3f); }, false },
        { "bend of a slope", [] (const Curve& c) { return CurveEdits::bendSegment (c, 2, 0.0f, 80.0f); }, true },
        { "point added", [] (const Curve& c) { return *CurveEdits::insertPoint (c, 0.6f, 0.1f); }, false },
    };

    for (const auto scale : { 1.0f, 2.0f })
    {
        for (const auto& edit : edits)
        {
            SCOPED_TRACE (juce::String (edit.name) + " at " + juce::String (scale));
            // The previous case left its edited curve installed, so each one starts again from the
            // standard curve.
            install (standardCurve());
            const auto before = window.render (scale);
            const auto edited = edit.apply (standardCurve());
            install (edited);
            const auto after = window.render (scale);

            const auto changed = changedColumns (before, after, scale);
            const auto span = CurveViewChanges::curveSpan (geometry(), standardCurve(), edited);
            // An edit that changed no pixel would let the two bounds checks pass without testing
            // anything.
            ASSERT_FALSE (changed.isEmpty());
            EXPECT_LE (span.getStart(), changed.getStart());
            EXPECT_GE (span.getEnd(), changed.getEnd());

            if (edit.narrow)
            {
                // 0.6 of the 554 unit width is 332.4 units, so a span covering the whole view
                // fails here.
                EXPECT_LT (span.getLength(), 0.6f * (float) kWidth);
            }
        }
    }

    EXPECT_TRUE (CurveViewChanges::curveSpan (geometry(), standardCurve(), standardCurve()).isEmpty());
}

TEST_F (CurveViewTest, EveryPixelAMovedEndMarkerChangesLiesInsideItsSpan)
{
    useAudioMode();

    for (const auto scale : { 1.0f, 2.0f })
    {
        // A short move right, a long move left and a small step away from the maximum. The span
        // has to cover the old and the new marker whichever way it moves.
        for (const auto& [from, to] : { std::pair { 0.5f, 0.55f }, std::pair { 0.9f, 0.3f }, std::pair { 1.0f, 0.98f } })
        {
            SCOPED_TRACE (juce::String (from) + " to " + juce::String (to) + " at " + juce::String (scale));
            window.setParameter (ParameterIds::audioEnd, from);
            const auto before = window.render (scale);
            window.setParameter (ParameterIds::audioEnd, to);
            const auto after = window.render (scale);

            const auto changed = changedColumns (before, after, scale);
            const auto span = CurveViewChanges::endSpan (geometry(), from, to);
            ASSERT_FALSE (changed.isEmpty());
            EXPECT_LE (span.getStart(), changed.getStart());
            EXPECT_GE (span.getEnd(), changed.getEnd());
        }
    }
}
