/*
 * Checks a learner that compares how several focus frequencies hear the same hits and picks a
 * focus and a threshold from that. A table gives the levels heard at the present focus and at a
 * ladder of others, and one loop runs learnAcross() on each row. Hit levels are written in dB and
 * turned into gains on the way in, while thresholds stay in dB.
 */
#include "detection/ThresholdLearner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

namespace
{
    /** Levels in dB, one per hit; 0 dB stands for a hit the focus did not take. */
    ThresholdLearner::Hearing through (float focusHz, std::initializer_list<float> decibels)
    {
        ThresholdLearner::Hearing hearing { focusHz, {} };

        // A value that is not below 0 dB becomes level 0, so a real hit at exactly 0 dB can't be
        // written here.
        for (const auto db : decibels)
            hearing.levels.push_back (db < 0.0f ? std::pow (10.0f, db / 20.0f) : 0.0f);

        return hearing;
    }
}

TEST (ThresholdLearner, ChoosesTheFocusThatTellsTheKicksFromTheRestAndNeverOneThatDoesWorse)
{
    using ThresholdLearner::Outcome;

    // Eight hits: kicks at 0, 2, 4 and 6, snares or toms between them.
    struct Case
    {
        const char* what;
        ThresholdLearner::Hearing present;
        float presentThresholdDb;
        std::vector<ThresholdLearner::Hearing> ladder;
        Outcome outcome;
        float focusHz;
        float thresholdDb;
    };

    // Where a threshold is expected, it lies 8 dB under the quietest kick at the chosen focus: -15
    // - 8 = -23 at 80 Hz, and -14 - 8 = -22 at 120 Hz. In the second row 80 Hz has all hits within
    // 4 dB; 170 Hz parts them too, but 120 Hz is lower.
    const Case cases[] {
        { "the present focus tells the kicks apart well: kept, the threshold set under them",
          through (80, { -12, -40, -14, -42, -13, -41, -15, -40 }), -10.0f,
          { through (60, { -14, -35, -16, 0, -15, 0, -17, 0 }), through (120, { -10, -30, -12, -31, -11, -30, -13, -32 }) },
          Outcome::set, 80.0f, -23.0f },
        { "a tuned house kick the present focus hardly hears: the lowest focus that tells it apart",
          through (80, { -50, -48, -52, -49, -51, -50, -50, -48 }), -40.0f,
          { through (60, { 0, -47, 0, -48, 0, -47, 0, -49 }), through (120, { -12, -40, -13, -41, -12, -40, -14, -42 }),
            through (170, { -11, -36, -12, -37, -11, -36, -13, -38 }) },
          Outcome::set, 120.0f, -22.0f },
        { "a high focus that lets the snares in with the kicks loses to the focuses that agree",
          through (80, { -12, -38, -14, -40, -13, -39, -15, -40 }), -10.0f,
          { through (120, { -11, -36, -13, -37, -12, -36, -14, -38 }), through (170, { -10, -16, -12, -17, -11, -16, -13, -18 }) },
          Outcome::set, 80.0f, -23.0f },
        { "the present setting already starts the curve on the kicks alone: nothing changes",
          through (80, { -12, -40, -14, -42, -13, -41, -15, -40 }), -20.0f,
          { through (120, { -10, -30, -12, -31, -11, -30, -13, -32 }) }, Outcome::noBetterSetting, 80.0f, -23.0f },
        { "the focuses disagree on which hits are kicks: no clear kick",
          through (80, { -12, -40, -14, -42, -13, -41, -15, -40 }), -10.0f,
          { through (120, { -40, -12, -42, -14, -41, -13, -40, -15 }) }, Outcome::noSeparableKick, 0.0f, 0.0f },
        { "no focus finds four kicks", through (80, { -12, 0, 0, -14, 0, 0, 0, 0 }), -10.0f,
          { through (120, { -12, 0, -30, 0, 0, 0, 0, 0 }) }, Outcome::noKicks, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        const auto result = ThresholdLearner::learnAcross (c.ladder, 1.0f, c.present, c.presentThresholdDb);
        EXPECT_EQ (result.outcome, c.outcome) << c.what;

        // The other two outcomes are checked by the outcome alone, so the zeros in their rows are
        // not compared.
        if (c.outcome == Outcome::set || c.outcome == Outcome::noBetterSetting)
        {
            EXPECT_EQ (result.focusHz, c.focusHz) << c.what;
            EXPECT_NEAR (result.thresholdDb, c.thresholdDb, 0.051f) << c.what;
        }
    }
}
