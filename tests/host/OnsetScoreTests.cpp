/*
 * Checks the onset scorer on short lists of sample positions: the pairs match() forms, the figures
 * score() derives from them and the run widestSpan() picks. Each test loops over a table of cases
 * and traces the case's description, so a failure names its case. The expected values follow from
 * the lists and windows beside them, so a change to either means working them out again.
 */
#include "OnsetScore.h"

#include <gtest/gtest.h>

namespace
{
    struct MatchCase
    {
        const char* description;
        std::vector<int> onsets;
        std::vector<int> detections;
        OnsetScore::Window window;
        // Onset first, then detection, in the order of the onsets, because the comparison takes
        // order into account.
        std::vector<std::pair<int, int>> expected;
    };
}

TEST (OnsetScore, MatchesEachDetectionToAtMostOneOnsetInItsWindow)
{
    for (const auto& c : {
             // Detection 50 lies 50 after onset 0 and 50 before onset 100, inside both windows.
             // The first onset takes it and the second is left without.
             MatchCase { "one detection between two onsets counts once", { 0, 100 }, { 50 }, { -60, 60 }, { { 0, 50 } } },
             MatchCase { "two detections of one onset count once", { 0 }, { -2, 3 }, { -5, 5 }, { { 0, -2 } } },
             MatchCase { "the window's edges are inside", { 0, 1000 }, { -5, 1012 }, { -5, 12 }, { { 0, -5 }, { 1000, 1012 } } },
             MatchCase { "just outside either edge", { 0, 1000 }, { -6, 1013 }, { -5, 12 }, {} },
             MatchCase { "early is not late: the window is lopsided", { 0 }, { -10 }, { -2, 12 }, {} },
             // Pairing each onset with its nearest detection would match 50 with 40 and leave 0 and 90 alone.
             MatchCase { "the most pairs, not the nearest", { 0, 50 }, { 40, 90 }, { -20, 45 }, { { 0, 40 }, { 50, 90 } } },
             MatchCase { "nothing detected", { 0, 10 }, {}, { -5, 5 }, {} },
         })
    {
        SCOPED_TRACE (c.description);
        std::vector<std::pair<int, int>> pairs;

        // Match has no equality operator, so its fields are copied into pairs that can be compared
        // as a whole list.
        for (const auto& m : OnsetScore::match (c.onsets, c.detections, c.window))
            pairs.emplace_back (m.onset, m.detection);

        EXPECT_EQ (pairs, c.expected);
    }
}

TEST (OnsetScore, GivesPrecisionRecallF1AndTheOffsetsOfTheMatchedPairs)
{
    struct Case
    {
        const char* description;
        std::vector<int> detections;
        double precision, recall, f1, medianOffset;
        int worstOffset;
    };

    // Four onsets a second apart, matched within -100..+200 samples.
    const std::vector<int> onsets { 1000, 2000, 3000, 4000 };

    // In the second case 1010, 2050 and 3200 match, with offsets 10, 50 and 200, while 1500 and
    // 2500 fit no window. Precision is 3/5, recall 3/4, F1 0.9 / 1.35 = 2/3 and the median 50.
    for (const auto& c : { Case { "all found", { 1010, 2020, 3000, 4030 }, 1.0, 1.0, 1.0, 15.0, 30 },
                           Case { "one missed, two extra", { 1010, 1500, 2050, 2500, 3200 }, 0.6, 0.75, 2.0 / 3.0, 50.0, 200 },
                           Case { "the worst offset keeps its sign", { 940, 2010, 3020 }, 1.0, 0.75, 6.0 / 7.0, 10.0, -60 },
                           Case { "none matched", { 1500, 2500 }, 0.0, 0.0, 0.0, 0.0, 0 },
                           Case { "nothing detected", {}, 0.0, 0.0, 0.0, 0.0, 0 } })
    {
        SCOPED_TRACE (c.description);
        const auto s = OnsetScore::score (onsets, c.detections, { -100, 200 });
        // The counts are filled in even when nothing matches and the ratios stay 0.
        EXPECT_EQ (s.onsets, 4);
        EXPECT_EQ (s.detections, (int) c.detections.size());
        EXPECT_DOUBLE_EQ (s.precision, c.precision);
        EXPECT_DOUBLE_EQ (s.recall, c.recall);
        EXPECT_DOUBLE_EQ (s.f1, c.f1);
        EXPECT_DOUBLE_EQ (s.medianOffset, c.medianOffset);
        EXPECT_EQ (s.worstOffset, c.worstOffset);
    }
}

TEST (OnsetScore, FindsTheWidestSpanOfThresholdsReachingAFigure)
{
    struct Case
    {
        const char* description;
        std::vector<double> figures;
        std::optional<std::pair<double, double>> expected;
    };

    // Thresholds -20 to -8 dB in 2 dB steps.
    const std::vector<double> thresholds { -20, -18, -16, -14, -12, -10, -8 };

    // The first case has runs at -20, at -16 to -12 and at -8. The 0.95 at -16 belongs to its run
    // because the minimum itself counts, while 0.949 in the last case falls short.
    for (const auto& c : { Case { "the wider of two runs", { 0.96, 0.2, 0.95, 0.99, 0.97, 0.5, 0.96 }, std::pair { -16.0, -12.0 } },
                           Case { "a run up to the last point", { 0.1, 0.2, 0.3, 0.95, 0.96, 0.97, 1.0 }, std::pair { -14.0, -8.0 } },
                           Case { "one point is a span of no width", { 0.1, 0.2, 0.3, 0.96, 0.3, 0.2, 0.1 }, std::pair { -14.0, -14.0 } },
                           Case { "every point", { 1, 1, 1, 1, 1, 1, 1 }, std::pair { -20.0, -8.0 } },
                           Case { "none reaches it", { 0.94, 0.9, 0.5, 0.0, 0.2, 0.3, 0.949 }, std::nullopt } })
    {
        SCOPED_TRACE (c.description);
        const auto span = OnsetScore::widestSpan (thresholds, c.figures, 0.95);
        // A mismatch ends the test here, so the expected pair is there to be read whenever a span
        // was found.
        ASSERT_EQ (span.has_value(), c.expected.has_value());

        if (span.has_value())
        {
            // The ends are copied from the thresholds, not computed, so they can be compared
            // exactly.
            EXPECT_EQ (span->from, c.expected->first);
            EXPECT_EQ (span->to, c.expected->second);
        }
    }
}
