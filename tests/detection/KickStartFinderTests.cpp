#include "detection/KickStartFinder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    constexpr double kRate = 48000.0;
    constexpr int kLength = 1000;

    /** A history (newest first) of a steady floor, and from `riseBack` instants back on a level of `level`; the
        low end (the mean) carries `lowLevel` from `lowRiseBack` on, a 50 Hz tone. */
    void fill (KickStartFinder& finder, float floor, int riseBack, float level, int lowRiseBack, float lowLevel)
    {
        for (int back = 0; back < kLength; ++back)
        {
            finder.levelHistory()[back] = back <= riseBack ? level : floor;
            const auto t = (double) (kLength - back) / kRate;
            finder.meanHistory()[back] = back <= lowRiseBack ? lowLevel * (float) std::sin (2.0 * M_PI * 50.0 * t) : 0.0f;
        }
    }
}

TEST (KickStartFinder, FindsWhereTheSidechainRoseOutOfItsFloorAndNothingWhereItDidNot)
{
    KickStartFinder finder;
    finder.prepare (kRate, kLength);

    const struct { float floor; int riseBack; float level; int expected; } cases[] {
        { 0.01f, 300, 0.5f, 300 },  // a clear step out of the bleed
        { 0.0f, 120, 0.2f, 120 },   // out of silence
        { 0.3f, 300, 0.32f, 0 },    // no step worth the name: the instant detected
        { 0.01f, 0, 0.5f, 0 },      // the rise is the instant detected
    };

    for (const auto& c : cases)
    {
        fill (finder, c.floor, c.riseBack, c.level, -1, 0.0f);
        EXPECT_EQ (finder.find (600, KickStartFinder::Rule::broadRise), c.expected) << "floor " << c.floor << ", rise " << c.riseBack << " back";
    }
}

TEST (KickStartFinder, AnEarlierRiseOfTheLowEndCountsOnlyWhenAsked)
{
    KickStartFinder finder;
    finder.prepare (kRate, kLength);
    // The whole sidechain steps up 200 instants back; its low end rose 3 ms before that, under the hats.
    fill (finder, 0.01f, 200, 0.5f, 344, 0.4f);

    EXPECT_EQ (finder.find (600, KickStartFinder::Rule::broadRise), 200);
    const auto withLowEnd = finder.find (600, KickStartFinder::Rule::lowEndRise);
    EXPECT_GT (withLowEnd, 300);
    EXPECT_LE (withLowEnd, 344);
    // Never beyond how far it may look back.
    EXPECT_LE (finder.find (250, KickStartFinder::Rule::lowEndRise), 250);
}

TEST (KickStartFinder, AQuietFirstSoundThatHoldsUpToTheBodyIsTheStart)
{
    KickStartFinder finder;
    finder.prepare (kRate, kLength);

    // Newest first: the body from 200 instants back, a click at a tenth of it before that, and 0.002 of bleed.
    struct Case
    {
        const char* what;
        int clickFrom;
        int clickTo;
        int expected;
    };

    const Case cases[] {
        { "a 4 ms click right before the body", 392, 201, 392 },
        { "a click that fell silent 2 ms before the body: another hit", 392, 296, 200 },
        { "a click 10 ms long: the start goes back 8 ms at most", 680, 201, 584 },
        { "a sound ringing longer than the floor reaches back: bleed, not the kick", 900, 201, 200 },
    };

    for (const auto& c : cases)
    {
        for (int back = 0; back < kLength; ++back)
        {
            finder.levelHistory()[back] = back <= 200 ? 0.5f : back >= c.clickTo && back <= c.clickFrom ? 0.05f : 0.002f;
            finder.meanHistory()[back] = 0.0f;
        }

        EXPECT_EQ (finder.find (800, KickStartFinder::Rule::broadRise), 200) << c.what;
        EXPECT_EQ (finder.find (800, KickStartFinder::Rule::firstSound), c.expected) << c.what;
    }
}
