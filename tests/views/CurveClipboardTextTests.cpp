/*
 * Turns curves into text and back, and checks what is kept, corrected or refused on the way.
 * toText is pinned to one literal line, and fromText returns an optional that is empty when the
 * text is refused. The first test feeds the output of toText back in, plain and with changed
 * whitespace. The second separates values that are merely out of range, which are corrected, from
 * text that breaks the format.
 */
#include "support/TestCurves.h"
#include "views/CurveClipboardText.h"

#include <gtest/gtest.h>

TEST (CurveClipboardText, CurvesTravelAsShortTextAndComeBackExactly)
{
    const Curve curves[] { makeCurve ({ { 0.0f, 0.2f, 0.0f }, { 0.25f, 1.0f, -1.5f }, { 1.0f, 0.2f, 0.0f } }),
                           makeCurve ({ { 0.0f, 0.123456789f, 3.0f }, { 0.1f, 0.0f, -3.0f }, { 1.0f, 0.987654321f, 0.0f } },
                                      false) };

    // A point is written as position, level and bend with spaces between them, and "; " separates
    // points. Whole numbers carry no decimal point.
    EXPECT_EQ (CurveClipboardText::toText (curves[0]), "marlune-curve 1 linked: 0 0.2 0; 0.25 1 -1.5; 1 0.2 0");

    for (const auto& curve : curves)
    {
        const auto text = CurveClipboardText::toText (curve);
        const auto back = CurveClipboardText::fromText (text);
        // Dereferencing an empty optional is undefined, so the test has to stop here on failure.
        ASSERT_TRUE (back.has_value()) << text;
        EXPECT_TRUE (curvesEqual (*back, curve)) << text;

        // What a text editor may do to it: a line end, spaces, points on lines of their own.
        const auto edited = "  " + text.replace ("; ", " ;\r\n\t").replace (" 0", "   0") + "\n";
        const auto fromEdited = CurveClipboardText::fromText (edited);
        ASSERT_TRUE (fromEdited.has_value()) << edited;
        EXPECT_TRUE (curvesEqual (*fromEdited, curve));
    }
}

TEST (CurveClipboardText, TextIsCheckedAsEveryCurveEnteringTheBank)
{
    // Accepted, then normalised as the bank does: the ends at 0 and 1, levels and bends clamped, a linked end.
    const auto normalised = CurveClipboardText::fromText ("marlune-curve 1 linked: 0.3 1.5 7; 0.5 -2 0; 0.9 0.4 0");
    ASSERT_TRUE (normalised.has_value());
    // The position 0.3 becomes 0 and 0.9 becomes 1; level 1.5 becomes 1, -2 becomes 0 and bend 7
    // becomes 3. The last level was 0.4, but the linked end takes the first point's level of 1.
    EXPECT_TRUE (curvesEqual (*normalised, makeCurve ({ { 0.0f, 1.0f, 3.0f }, { 0.5f, 0.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } })));

    // 33 points, one more than a curve holds.
    juce::String tooMany ("marlune-curve 1 linked: 0 1 0");

    // Adds 31 points at 1/32 to 31/32; with both ends that makes 33. They lie 0.03125 apart, so
    // the count is what gets the text refused, not the spacing.
    for (int i = 1; i < 32; ++i)
        tooMany << "; " << (double) i / 32.0 << " 1 0";

    tooMany << "; 1 1 0";

    // Positions out of order, or 0.0004 apart, are refused rather than repaired, unlike the ends
    // and ranges above.
    const juce::String bad[] { "",
                               "hello",
                               "marlune-curve 1 linked 0 1 0; 1 1 0",
                               "marlune-curve 2 linked: 0 1 0; 1 1 0",
                               "Marlune-curve 1 linked: 0 1 0; 1 1 0",
                               "marlune-curve 1 maybe: 0 1 0; 1 1 0",
                               "marlune-curve 1 linked: 0 1 0",
                               "marlune-curve 1 linked: 0 1; 1 1 0",
                               "marlune-curve 1 linked: 0 1 0 0; 1 1 0",
                               "marlune-curve 1 linked: 0 1 0; 1 1 0;",
                               "marlune-curve 1 linked: 0 1 0; 1 1x 0",
                               "marlune-curve 1 linked: 0 1 0; 1 0,5 0",
                               "marlune-curve 1 linked: 0 nan 0; 1 1 0",
                               "marlune-curve 1 linked: 0 1 inf; 1 1 0",
                               "marlune-curve 1 linked: 0 1 0; 0.6 1 0; 0.5 1 0; 1 1 0",
                               "marlune-curve 1 linked: 0 1 0; 0.5 1 0; 0.5004 1 0; 1 1 0",
                               tooMany };

    for (const auto& text : bad)
        EXPECT_FALSE (CurveClipboardText::fromText (text).has_value()) << text;
}
