/*
 * Draws a small duck and animates it for about a second after a click. A click picks a style and
 * notes the start time; the timer then only asks for repaints and ends the fidget when its time is
 * up. Each paint works out the pose from the clock, not from a count of ticks, so late ticks make
 * the motion coarser but not slower.
 */
#include "DuckLogo.h"

#include "../look/Palette.h"

#include <cmath>

DuckLogo::DuckLogo()
{
    setComponentID ("duckLogo");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle ("Kestrow Sounds duck - click for a little fidget");
}

DuckLogo::FidgetStyle DuckLogo::styleForRoll (int roll) noexcept
{
    // For the rolls 0 to 7 that a click makes, a spin comes up once in eight, a hop three times
    // and a wobble four times.
    if (roll == 0)
        return Spin;

    return roll <= 3 ? Hop : Wobble;
}

double DuckLogo::durationFor (FidgetStyle style) noexcept
{
    return style == Spin ? 1100.0 : 850.0;
}

DuckLogo::Motion DuckLogo::motionAt (FidgetStyle style, double progress) noexcept
{
    const auto pi = juce::MathConstants<double>::pi;
    // A paint can come after the duration has passed but before the timer notices, so progress is
    // held at 1, the rest pose.
    const auto p = juce::jlimit (0.0, 1.0, progress);
    const auto e = 1.0 - p;
    // Three full swings and, below, three bounces. Both are zero at the start, and the squared
    // fade brings them to rest at the end.
    const auto wave = std::sin (6.0 * pi * p);
    const auto fade = e * e;
    const auto bounce = std::abs (std::sin (3.0 * pi * p));

    Motion motion;

    switch (style)
    {
        case Spin:
            // One full turn that starts fast and slows down: halfway through it has already
            // reached 315 degrees. Ending on a whole turn looks the same as rest.
            motion.angle = (float) (2.0 * pi * (1.0 - e * e * e));
            motion.scale = (float) (1.0 - 0.18 * std::sin (pi * p));
            break;

        case Hop:
            motion.angle = (float) (0.09 * wave * fade);
            motion.dx = (float) (3.0 * wave * fade);
            // Negative y is up. The first bounce peaks at a sixth of the time, about 2.8 pixels
            // high after the fade.
            motion.dy = (float) (-4.0 * bounce * fade);
            break;

        case Wobble:
            motion.angle = (float) (0.16 * wave * fade);
            motion.dx = (float) (3.0 * wave * fade);
            motion.dy = (float) (-2.0 * bounce * fade);
            break;
    }

    return motion;
}

juce::AffineTransform DuckLogo::transformFor (const Motion& motion) noexcept
{
    constexpr float pivotX = 27.0f;
    constexpr float pivotY = 24.0f;

    // The order matters: the drawing is first moved into the component, and the pivot (27, 24) is
    // given in component coordinates. At rest only this first move has an effect, taking (23, 35)
    // to (6, 25).
    return juce::AffineTransform::translation (-17.0f, -10.0f)
        .scaled (motion.scale, motion.scale, pivotX, pivotY)
        .rotated (motion.angle, pivotX, pivotY)
        .translated (motion.dx, motion.dy);
}

void DuckLogo::mouseDown (const juce::MouseEvent&)
{
    fidgetStyle = styleForRoll (juce::Random::getSystemRandom().nextInt (8));
    animating = true;
    // A click during a fidget replaces its style and start time, so the new one begins from its
    // first moment.
    animationStartMs = juce::Time::getMillisecondCounterHiRes();
    animationDurationMs = durationFor ((FidgetStyle) fidgetStyle);
    startTimer (16);
    repaint();
}

void DuckLogo::timerCallback()
{
    if (juce::Time::getMillisecondCounterHiRes() - animationStartMs >= animationDurationMs)
    {
        // Cleared before the last repaint below, so that paint shows the duck at rest.
        animating = false;
        stopTimer();
    }

    repaint();
}

void DuckLogo::paint (juce::Graphics& g)
{
    const auto progress = animating
                              ? (juce::Time::getMillisecondCounterHiRes() - animationStartMs) / animationDurationMs
                              : 1.0;
    const auto motion = animating ? motionAt ((FidgetStyle) fidgetStyle, progress) : Motion {};
    // Everything after this is drawn in the duck's own units, so one transform moves body, beak
    // and eye together.
    g.addTransform (transformFor (motion));

    juce::Path body;
    body.startNewSubPath (23.0f, 35.0f);
    body.cubicTo (19.0f, 55.0f, 54.0f, 54.0f, 58.0f, 36.0f);
    body.lineTo (51.0f, 32.0f);
    body.cubicTo (60.0f, 18.0f, 43.0f, 11.0f, 36.0f, 20.0f);
    body.cubicTo (33.0f, 25.0f, 36.0f, 31.0f, 32.0f, 33.0f);
    body.lineTo (21.0f, 27.0f);
    body.closeSubPath();
    g.setColour (Palette::kYellowColour);
    g.fillPath (body);

    juce::Path beak;
    beak.addTriangle (52.0f, 24.0f, 65.0f, 29.0f, 53.0f, 32.0f);
    g.setColour (Palette::kBeakColour);
    g.fillPath (beak);

    g.setColour (Palette::kBackgroundColour);
    g.fillEllipse (47.0f, 23.0f, 3.5f, 3.5f);
}
