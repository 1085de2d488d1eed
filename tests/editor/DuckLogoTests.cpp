/*
 * Checks a logo that plays a short movement when clicked. The steps behind it are tested without a
 * window: a roll picks a style, the style sets the duration, progress from 0 to 1 gives a motion,
 * and a motion gives the transform for drawing. The last two tests click the logo in an editor
 * window, where a timer runs the movement and messages have to be pumped for it to advance.
 */
#include "EditorWindow.h"
#include "MessagePump.h"

#include "views/DuckLogo.h"

namespace
{
    bool atRest (const DuckLogo::Motion& motion)
    {
        // Counts in whole turns, so an angle of 2 pi is at rest just as 0 is; otherwise a finished
        // spin would fail.
        const auto turns = motion.angle / juce::MathConstants<float>::twoPi;
        return std::abs (turns - std::round (turns)) < 1.0e-6f && std::abs (motion.scale - 1.0f) < 1.0e-6f
            && std::abs (motion.dx) < 1.0e-5f && std::abs (motion.dy) < 1.0e-5f;
    }

    constexpr DuckLogo::FidgetStyle kStyles[] { DuckLogo::Wobble, DuckLogo::Hop, DuckLogo::Spin };
}

TEST (DuckLogo, RollsPickASpinOnceInEightAndAHopThreeTimes)
{
    std::map<DuckLogo::FidgetStyle, int> counts;

    for (int roll = 0; roll < 8; ++roll)
        ++counts[DuckLogo::styleForRoll (roll)];

    // The three counts add up to 8, so no roll falls outside these styles.
    EXPECT_EQ (counts[DuckLogo::Spin], 1);
    EXPECT_EQ (counts[DuckLogo::Hop], 3);
    EXPECT_EQ (counts[DuckLogo::Wobble], 4);
    EXPECT_EQ (DuckLogo::styleForRoll (0), DuckLogo::Spin);
    EXPECT_EQ (DuckLogo::styleForRoll (3), DuckLogo::Hop);
    EXPECT_EQ (DuckLogo::styleForRoll (4), DuckLogo::Wobble);

    EXPECT_DOUBLE_EQ (DuckLogo::durationFor (DuckLogo::Spin), 1100.0);
    EXPECT_DOUBLE_EQ (DuckLogo::durationFor (DuckLogo::Hop), 850.0);
    EXPECT_DOUBLE_EQ (DuckLogo::durationFor (DuckLogo::Wobble), 850.0);
}

TEST (DuckLogo, EveryFidgetStartsAndEndsAtRest)
{
    for (const auto style : kStyles)
    {
        EXPECT_TRUE (atRest (DuckLogo::motionAt (style, 0.0))) << style;
        EXPECT_TRUE (atRest (DuckLogo::motionAt (style, 1.0))) << style;
        // Guards against a motion that stays at rest throughout, which would pass the two checks
        // above.
        EXPECT_FALSE (atRest (DuckLogo::motionAt (style, 0.3))) << style;
    }

    EXPECT_NEAR (DuckLogo::motionAt (DuckLogo::Spin, 1.0).angle, juce::MathConstants<float>::twoPi, 1.0e-5f)
        << "a spin is one whole turn";
}

TEST (DuckLogo, MotionsStayWithinTheirRanges)
{
    for (int i = 0; i <= 1000; ++i)
    {
        const auto p = i / 1000.0;
        const auto spin = DuckLogo::motionAt (DuckLogo::Spin, p);
        const auto hop = DuckLogo::motionAt (DuckLogo::Hop, p);
        const auto wobble = DuckLogo::motionAt (DuckLogo::Wobble, p);

        // The slack is for rounding, as the scale really gets down to 0.82 halfway, which is
        // checked after the loop.
        EXPECT_GE (spin.scale, 0.82f - 1.0e-6f);
        // Y grows downwards, so a rise is negative.
        EXPECT_LE (hop.dy, 0.0f) << "the duck only ever rises";
        EXPECT_GE (hop.dy, -4.0f);
        EXPECT_LE (wobble.dy, 0.0f);
        EXPECT_GE (wobble.dy, -2.0f);
        EXPECT_LE (std::abs (wobble.angle), 0.16f);
        EXPECT_LE (std::abs (hop.angle), 0.09f);
    }

    EXPECT_NEAR (DuckLogo::motionAt (DuckLogo::Spin, 0.5).scale, 0.82f, 1.0e-6f);
}

TEST (DuckLogo, AtRestTheDuckIsOnlyShiftedIntoItsBox)
{
    EXPECT_EQ (DuckLogo::transformFor ({}), juce::AffineTransform::translation (-17.0f, -10.0f));

    // Scaling and turning happen about the duck's middle in the box, (27, 24), so that point stays put.
    DuckLogo::Motion turned;
    turned.angle = 1.0f;
    turned.scale = 0.5f;
    // (44, 34) is the duck's middle before the shift: moved by (-17, -10) it lands on (27, 24).
    const auto pivot = juce::Point<float> (44.0f, 34.0f).transformedBy (DuckLogo::transformFor (turned));
    EXPECT_NEAR (pivot.x, 27.0f, 1.0e-4f);
    EXPECT_NEAR (pivot.y, 24.0f, 1.0e-4f);

    turned.dx = 3.0f;
    turned.dy = -4.0f;
    const auto moved = juce::Point<float> (44.0f, 34.0f).transformedBy (DuckLogo::transformFor (turned));
    // 27 + 3 and 24 - 4. Offsets applied before the scale of 0.5 would come out turned and half as
    // long.
    EXPECT_NEAR (moved.x, 30.0f, 1.0e-4f) << "the offsets apply last";
    EXPECT_NEAR (moved.y, 20.0f, 1.0e-4f);
}

TEST (DuckLogo, TheDuckSitsInItsBoxInYellow)
{
    DuckLogo logo;
    logo.setSize (54, 49);
    // A snapshot needs no window, and at its default scale of 1 the pixel positions equal
    // positions in the 54 by 49 box.
    const auto image = logo.createComponentSnapshot (logo.getLocalBounds());

    EXPECT_EQ (image.getPixelAt (20, 30), juce::Colour (0xffffd94a)) << "body";
    EXPECT_EQ (image.getPixelAt (39, 18), juce::Colour (0xffffac47)) << "beak";
    EXPECT_EQ (image.getPixelAt (31, 14), juce::Colour (0xff171b20)) << "eye";
    EXPECT_EQ (image.getPixelAt (2, 2).getAlpha(), 0) << "nothing outside the duck";
}

TEST (DuckLogo, IdentityForPeopleAndScreenReaders)
{
    DuckLogo logo;
    // The tests that click the logo look it up in the window by this ID.
    EXPECT_EQ (logo.getComponentID(), "duckLogo");
    EXPECT_EQ (logo.getTitle(), "Kestrow Sounds duck - click for a little fidget");
    EXPECT_EQ (logo.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST (DuckLogo, AClickPlaysAFidgetThatEndsOnTheFirstTickAfterItsDuration)
{
    EditorWindow window;
    // The cast to a reference throws if the ID belongs to another kind of component, so the test
    // can't go on with a wrong one.
    auto& logo = dynamic_cast<DuckLogo&> (window.withId ("duckLogo"));
    EXPECT_FALSE (logo.isAnimating());

    window.clickCentreOf (logo);
    ASSERT_TRUE (logo.isAnimating());
    EXPECT_TRUE (logo.isTimerRunning());
    EXPECT_EQ (logo.getTimerInterval(), 16);
    // Compared with the duration of whichever style the click picked, because the test does not
    // fix the roll.
    EXPECT_DOUBLE_EQ (logo.getAnimationDurationMs(), DuckLogo::durationFor (logo.getFidgetStyle()));

    ASSERT_TRUE (pumpMessagesUntil ([&logo] { return ! logo.isAnimating(); }));
    EXPECT_FALSE (logo.isTimerRunning());
    // The clock is read after the pump returns, so this is a lower bound: the fidget must not end
    // early.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - logo.getAnimationStartMs(), logo.getAnimationDurationMs());
}

TEST (DuckLogo, AClickDuringAFidgetStartsItAgain)
{
    EditorWindow window;
    auto& logo = dynamic_cast<DuckLogo&> (window.withId ("duckLogo"));

    window.clickCentreOf (logo);
    const auto firstStart = logo.getAnimationStartMs();
    // 50 ms is well below the shortest duration, 850 ms, so the second click is meant to land in
    // the middle of the first fidget.
    pumpMessagesFor (50);
    window.clickCentreOf (logo);

    EXPECT_TRUE (logo.isAnimating());
    EXPECT_GT (logo.getAnimationStartMs(), firstStart);
    EXPECT_TRUE (logo.isTimerRunning());
    EXPECT_EQ (window.processor.getPresetBank().getCurrentPreset(), 0) << "a fidget changes nothing else";
    EXPECT_EQ (window.history().getNumUndoSteps(), 0u);
}
