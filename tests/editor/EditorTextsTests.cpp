/*
 * Calls the functions that word the editor's captions, tooltips and readouts with plain values and
 * compares the exact strings, without opening a window. Where a caption has a fixed box in
 * EditorLayout, the text is also measured and must come out narrower than that box. The font
 * heights for measuring are written in the tests, so a caption drawn at another size needs its new
 * height here too.
 */
#include "editor/EditorLayout.h"
#include "editor/EditorTexts.h"

#include "curves/FactoryShapes.h"

#include <gtest/gtest.h>

TEST (EditorTexts, ThePresetCaption)
{
    struct Case
    {
        int preset;
        bool modified;
        const char* caption;
    };

    // Named presets run from 0 to 15. An index on either side, -1 or 16, gives the custom caption,
    // and there the modified flag adds no asterisk.
    for (const auto& c : { Case { 0, false, "Classic 1" }, Case { 0, true, "Classic 1 *" },
                           Case { 12, true, "Smooth triangle *" }, Case { 15, false, "Trance gate 1" },
                           Case { -1, false, "Custom curve" }, Case { -1, true, "Custom curve" },
                           Case { 16, true, "Custom curve" } })
        EXPECT_EQ (EditorTexts::presetCaption (c.preset, c.modified), c.caption) << c.preset << c.modified;
}

TEST (EditorTexts, ThePresetCaptionMakesRoomForTheThresholdInAudioMode)
{
    // In audio mode the box ends at 206 + 132 = 338, which must stay left of the threshold slider;
    // in the other case it runs on to 206 + 290 = 496.
    EXPECT_EQ (EditorLayout::presetCaptionBounds (true), juce::Rectangle<int> (206, 68, 132, 22));
    EXPECT_EQ (EditorLayout::presetCaptionBounds (false), juce::Rectangle<int> (206, 68, 290, 22));
    EXPECT_LT (EditorLayout::presetCaptionBounds (true).getRight(), EditorLayout::kThresholdSlider.getX());
}

TEST (EditorTexts, SmoothsCaptionSaysItsTimeAndHowLateItMakesTheDuck)
{
    // A lateness of zero keeps the colon form; any of the later cases with a lateness drops the
    // colon and appends the second time after a comma.
    EXPECT_EQ (EditorTexts::smoothCaption (0.0, 0.0), "SMOOTH: OFF");
    EXPECT_EQ (EditorTexts::smoothCaption (2.0, 0.0), "SMOOTH: 2.0 ms");
    EXPECT_EQ (EditorTexts::smoothCaption (20.0, 0.0), "SMOOTH: 20.0 ms");
    EXPECT_EQ (EditorTexts::smoothCaption (2.0, 1.0), "SMOOTH 2.0 ms, 1.0 LATE");
    EXPECT_EQ (EditorTexts::smoothCaption (20.0, 4.0), "SMOOTH 20.0 ms, 4.0 LATE");
}

TEST (EditorTexts, TileTooltipsNameThePresetAndMarkEdits)
{
    EXPECT_EQ (EditorTexts::tileTooltip (4, false), "Ducker");
    EXPECT_EQ (EditorTexts::tileTooltip (4, true), juce::String::fromUTF8 ("Ducker \xe2\x80\x94 edited in this instance"));
    // indexOfChar counts characters, not UTF-8 bytes: the name takes 0 to 5, the space 6, the dash
    // 7.
    EXPECT_EQ (EditorTexts::tileTooltip (4, true).indexOfChar (0x2014), 7) << "an em dash between spaces";
}

TEST (EditorTexts, TheMakersAddressIsFixedInOnePlace)
{
    // EXPECT_STREQ compares the characters; EXPECT_EQ on two C strings would compare pointers.
    EXPECT_STREQ (EditorTexts::kMakerWebsite, "https://marlune.audio");
    EXPECT_EQ (EditorTexts::makerDomain(), "marlune.audio");
    EXPECT_EQ (EditorTexts::brandLinkTooltip(), "Visit Kestrow Sounds - marlune.audio");
}

TEST (EditorTexts, TheLatencyReadout)
{
    struct Case
    {
        int samples;
        double sampleRate;
        const char* readout;
    };

    // The time is samples / rate * 1000 to one decimal: 706 / 44100 gives 16.009, shown as 16.0. A
    // rate of zero must read 0.0 ms instead of dividing, while the sample count is still shown.
    for (const auto& c : { Case { 768, 48000.0, "LATENCY 16.0 ms \xc2\xb7 768 smp" },
                           Case { 706, 44100.0, "LATENCY 16.0 ms \xc2\xb7 706 smp" },
                           Case { 288, 48000.0, "LATENCY 6.0 ms \xc2\xb7 288 smp" },
                           Case { 0, 48000.0, "LATENCY 0.0 ms \xc2\xb7 0 smp" },
                           Case { 706, 0.0, "LATENCY 0.0 ms \xc2\xb7 706 smp" } })
        EXPECT_EQ (EditorTexts::latencyReadout (c.samples, c.sampleRate), juce::String::fromUTF8 (c.readout))
            << c.samples << " at " << c.sampleRate;
}

TEST (EditorTexts, TheCaptionsUnderTheCurveViewFitTheirBoxes)
{
    const auto widthOf = [] (const char* text, float fontHeight)
    {
        return juce::GlyphArrangement::getStringWidth (juce::Font (juce::FontOptions (fontHeight)), text);
    };

    EXPECT_LT (widthOf (EditorTexts::kHintText, 8.5f), (float) EditorLayout::kHintCaption.getWidth());
    EXPECT_LT (widthOf ("16 SHAPES", 10.0f), (float) EditorLayout::kShapesCaption.getWidth());
}

TEST (EditorTexts, WhatLearnSaysOverTheThresholdAndTheFocusFitsTheirCaptions)
{
    using Outcome = ThresholdLearner::Outcome;

    struct Case
    {
        Outcome outcome;
        float thresholdDb;
        float focusHz;
        const char* overThreshold;
        const char* overFocus;
    };

    // The second row carries the same numbers as the first to show that a kept setting prints
    // neither of them.
    const Case cases[] {
        { Outcome::set, -21.5f, 170.0f, "LEARNED: -21.5dB", "LEARNED: 170 Hz" },
        { Outcome::noBetterSetting, -21.5f, 170.0f, "KEPT: NOTHING BETTER", "" },
        { Outcome::noSeparableKick, 0.0f, 0.0f, "NO CLEAR KICK", "" },
    };

    const auto widthOf = [] (const juce::String& text)
    {
        return juce::GlyphArrangement::getStringWidth (juce::Font (juce::FontOptions (8.5f)), text);
    };

    for (const auto& c : cases)
    {
        ThresholdLearning::Status status;
        status.state = ThresholdLearning::State::finished;
        // Times are on one millisecond clock: asked at 2000 the result is one second old and still
        // shown, at 7000 it is six seconds old and gone. The exact limit between the two is left
        // open.
        status.finishedAtMs = 1000;
        status.result = { c.outcome, c.thresholdDb, 4, c.focusHz };

        EXPECT_EQ (EditorTexts::learnCaption (status, 2000), c.overThreshold);
        EXPECT_EQ (EditorTexts::learnedFocusCaption (status, 2000), c.overFocus);
        EXPECT_LT (widthOf (c.overThreshold), (float) EditorLayout::kThresholdLabel.getWidth());
        EXPECT_LT (widthOf (c.overFocus), (float) EditorLayout::kFocusLabel.getWidth());

        // A few seconds later both say what is set again.
        EXPECT_EQ (EditorTexts::learnCaption (status, 7000), "");
        EXPECT_EQ (EditorTexts::learnedFocusCaption (status, 7000), "");
    }
}
