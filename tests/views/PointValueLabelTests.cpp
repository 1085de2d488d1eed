/*
 * Checks the text and the placement of a point's value label. One test compares formatted strings
 * exactly, the other runs a table of points through place() with one label size and one plot.
 */
#include "views/PointValueLabel.h"

#include <gtest/gtest.h>

TEST (PointValueLabel, TimeAndGainReadAsTheUserThinksOfThem)
{
    // The bytes are UTF-8, so they go through fromUTF8: juce::String's plain const char*
    // constructor takes ASCII only.
    const auto minus = juce::String::fromUTF8 ("\xe2\x88\x92");
    const auto dot = juce::String::fromUTF8 (" \xc2\xb7 ");

    EXPECT_EQ (PointValueLabel::formatTime (0.25f, 500.0f), "125 ms" + dot + "4/16");
    EXPECT_EQ (PointValueLabel::formatTime (0.0f, 500.0f), "0 ms" + dot + "0/16");
    EXPECT_EQ (PointValueLabel::formatTime (1.0f, 2000.0f), "2000 ms" + dot + "16/16");
    // A position between sixteenths keeps a decimal: 0.3 * 16 = 4.8, while 0.3 * 500 gives 150 ms.
    EXPECT_EQ (PointValueLabel::formatTime (0.3f, 500.0f), "150 ms" + dot + "4.8/16");
    // 1/32 triplet at 150 BPM and 4/1 dotted at 60 BPM.
    EXPECT_EQ (PointValueLabel::formatTime (0.25f, 33.333332f), "8.3 ms" + dot + "4/16");
    EXPECT_EQ (PointValueLabel::formatTime (0.75f, 24000.0f), "18000 ms" + dot + "12/16");

    EXPECT_EQ (PointValueLabel::formatLevel (0.5f), minus + "6.0 dB");
    EXPECT_EQ (PointValueLabel::formatLevel (0.0f), minus + "inf dB");
    EXPECT_EQ (PointValueLabel::formatLevel (1.0f), "0.0 dB");
    // About -0.0001 dB rounds to zero and has to lose its minus sign as well.
    EXPECT_EQ (PointValueLabel::formatLevel (0.99999f), "0.0 dB");
    EXPECT_EQ (PointValueLabel::formatLevel (0.05f), minus + "26.0 dB");
}

TEST (PointValueLabel, TheLabelStaysInsideThePlotAndOffThePoint)
{
    const juce::Rectangle<float> plot { 12.0f, 14.0f, 530.0f, 182.0f };
    const juce::Point<float> size { 80.0f, 26.0f };

    struct Case
    {
        const char* name;
        juce::Point<float> point;
        juce::Point<float> expectedCorner;
    };

    // The label keeps 8 px from the point on both axes: 200 + 8 = 208 and 100 - 8 - 26 = 66, or
    // flipped left 540 - 8 - 80 = 452.
    const Case cases[] = {
        { "room above and right", { 200.0f, 100.0f }, { 208.0f, 66.0f } },
        { "at the right edge: to the left", { 540.0f, 100.0f }, { 452.0f, 66.0f } },
        { "at the top: below", { 200.0f, 20.0f }, { 208.0f, 28.0f } },
        { "top right corner: below and left", { 542.0f, 14.0f }, { 454.0f, 22.0f } },
        { "bottom left corner: above and right", { 12.0f, 196.0f }, { 20.0f, 162.0f } },
    };

    for (const auto& c : cases)
    {
        const auto area = PointValueLabel::place (c.point, size, plot);
        EXPECT_EQ (area.getPosition(), c.expectedCorner) << c.name;
        EXPECT_TRUE (plot.contains (area)) << c.name;
        EXPECT_FALSE (area.intersects (juce::Rectangle<float> (10.0f, 10.0f).withCentre (c.point))) << c.name;
    }
}
