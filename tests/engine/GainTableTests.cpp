/*
 * Checks how a curve becomes a table of levels, how FadingGainTable moves from one table to the
 * next, and how tables pass between threads. A rebuild offers a new table and the reader takes it
 * when it chooses; levelAt then mixes old and new by the blend it is given. Each nextBlend call
 * moves the fade on by one sample, so the tests count these calls exactly.
 */
#include "curves/FactoryShapes.h"
#include "support/TestCurves.h"
#include "engine/FadingGainTable.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST (GainTable, SamplesTheCurveAtEveryPositionIncludingBothEnds)
{
    GainTable table;
    const auto curve = factoryShape (0);
    table.rebuild (curve);

    EXPECT_EQ (table.getVersion(), 1);
    EXPECT_EQ (table.entry (0), evaluateCurve (curve, 0.0f));
    EXPECT_EQ (table.entry (4096), evaluateCurve (curve, 1.0f));

    // Dividing by 4096, a power of two, is exact in float, so the levels can be compared for
    // equality.
    for (int i = 0; i < kGainTableSize; i += 37)
        ASSERT_EQ (table.entry (i), evaluateCurve (curve, (float) i / 4096.0f)) << i;
}

TEST (GainTable, LevelLookupInterpolatesAndClampsPositions)
{
    GainTable source;
    source.rebuild (factoryShape (12));
    FadingGainTable table (source);
    table.reset (48000.0);

    EXPECT_EQ (table.levelAt (0.0, 1.0f), source.entry (0));
    EXPECT_EQ (table.levelAt (1.0, 1.0f), source.entry (4096));
    EXPECT_EQ (table.levelAt (-3.0, 1.0f), source.entry (0));
    EXPECT_EQ (table.levelAt (7.0, 1.0f), source.entry (4096));
    // Position 100.5 lies halfway between two entries, so their mean is expected.
    EXPECT_NEAR (table.levelAt (100.5 / 4096.0, 1.0f), 0.5f * (source.entry (100) + source.entry (101)), 1e-6f);
}

TEST (GainTable, NewTablesFadeInAndASecondFadeStartsFromTheBlendReached)
{
    GainTable source;
    source.rebuild (makeFlatCurve (0.2f));
    FadingGainTable table (source);
    table.reset (48000.0);

    // 5 ms at 48000 Hz.
    const auto fadeLength = 240;
    EXPECT_EQ (table.levelAt (0.5, table.nextBlend()), 0.2f);

    source.rebuild (makeFlatCurve (0.8f));
    table.takeNewTable();

    std::vector<float> levels;
    for (int i = 0; i < fadeLength / 2; ++i)
        levels.push_back (table.levelAt (0.3, table.nextBlend()));

    EXPECT_EQ (levels.front(), 0.2f);
    // The 120 calls used fade steps 0 to 119, so the last level belongs to step 119 of 240.
    EXPECT_NEAR (levels.back(), 0.2f + 0.6f * smoothStep ((double) (fadeLength / 2 - 1) / fadeLength), 1e-5f);

    // A second edit inside the fade starts from where the first one got to: no jump.
    const auto reached = table.levelAt (0.3, smoothStep ((double) (fadeLength / 2) / fadeLength));
    source.rebuild (makeFlatCurve (0.4f));
    table.takeNewTable();
    EXPECT_NEAR (table.levelAt (0.3, table.nextBlend()), reached, 1e-6f);

    // With the call above, these make steps 0 to 239; the next call is step 240, where the fade is
    // complete.
    for (int i = 1; i < fadeLength; ++i)
        table.nextBlend();

    EXPECT_NEAR (table.levelAt (0.3, table.nextBlend()), 0.4f, 1e-6f);
}

TEST (GainTable, NothingNewMeansNoFade)
{
    GainTable source;
    source.rebuild (makeFlatCurve (0.6f));
    FadingGainTable table (source);
    table.reset (44100.0);
    table.takeNewTable();

    // The table was there before the reset, so taking again starts no fade and the level is exact.
    EXPECT_EQ (table.levelAt (0.1, table.nextBlend()), 0.6f);
    EXPECT_EQ (table.getAppliedVersion(), 1);
}

// The editing thread rebuilds the table thousands of times while the audio thread takes tables: every table
// the audio thread holds must be one complete table, never a mix of two.
TEST (ConcurrencyGainTable, TheAudioThreadOnlyEverSeesCompleteTables)
{
    GainTable source;
    source.rebuild (makeFlatCurve (0.0f));
    std::atomic<bool> done { false };
    std::atomic<int> tornTables { 0 };
    std::atomic<int> tablesTaken { 0 };

    std::thread audio ([&]
    {
        while (! done.load())
        {
            if (! source.takeNewest())
                continue;

            const auto& table = source.current();

            for (const auto level : table)
            {
                // Each table is flat and neighbouring rebuilds have different levels, so an entry
                // unlike the first reveals a mix.
                if (! juce::exactlyEqual (level, table[0]))
                {
                    ++tornTables;
                    break;
                }
            }

            ++tablesTaken;
        }
    });

    for (int i = 1; i <= 5000; ++i)
        source.rebuild (makeFlatCurve ((float) (i % 100) / 100.0f));

    done.store (true);
    audio.join();

    EXPECT_EQ (tornTables.load(), 0);
    // Without this the test would pass even if no table had ever been taken.
    EXPECT_GT (tablesTaken.load(), 0);
    // The first rebuild and the 5000 in the loop each count once.
    EXPECT_EQ (source.getVersion(), 5001);
}
