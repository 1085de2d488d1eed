/*
 * Draws a rotary slider as a round knob with a duck whose beak points at the value. The geometry
 * is worked out first from the slider's area and position, and the drawing then reads all its
 * places from it. The duck's shapes stay in their own units and share one transform, so they turn
 * and scale together.
 */
#include "KnobArt.h"

#include "Palette.h"

#include <cmath>

KnobGeometry makeKnobGeometry (juce::Rectangle<float> area, float sliderPosProportional, float rotaryStartAngle,
                               float rotaryEndAngle) noexcept
{
    KnobGeometry knob;
    // The shorter side decides: an area of 100 by 80 gives a radius of 34.4 and a track radius of
    // 30.4.
    knob.radius = 0.43f * juce::jmin (area.getWidth(), area.getHeight());
    knob.trackRadius = knob.radius - 4.0f;
    knob.centre = area.getCentre();
    // Linear between the end angles: from 1 to 5 radians, a position of 0.25 gives 2.
    knob.valueAngle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    const auto diameter = 2.0f * knob.radius;
    knob.bodyBounds = { knob.centre.x - knob.radius, knob.centre.y - knob.radius, diameter, diameter };
    knob.shadowBounds = knob.bodyBounds.translated (2.0f, 7.0f);
    return knob;
}

juce::AffineTransform makeKnobDuckTransform (const KnobGeometry& knob) noexcept
{
    // The tip lies above the x axis and y grows downwards, hence the minus sign.
    const auto beakAngle = std::atan2 (-kKnobBeakTipY, kKnobBeakTipX);

    // Adding the beak's angle lays the tip on the x axis; the quarter turn taken off makes a value
    // angle of 0 point straight up. The tip is about 61.6 units from the origin, so dividing by 77
    // puts it at 0.8 of the radius. The move to the centre must come last, or the turn and scale
    // would shift the duck.
    return juce::AffineTransform::rotation (beakAngle + knob.valueAngle - juce::MathConstants<float>::halfPi)
        .scaled (knob.radius / 77.0f)
        .translated (knob.centre);
}

juce::Path makeKnobDuckBody()
{
    juce::Path body;
    body.startNewSubPath (-43.0f, 17.0f);
    body.cubicTo (-49.0f, 47.0f, 29.0f, 55.0f, 39.0f, 20.0f);
    body.cubicTo (41.0f, 10.0f, 32.0f, 4.0f, 29.0f, -3.0f);
    body.cubicTo (42.0f, -10.0f, 43.0f, -31.0f, 29.0f, -39.0f);
    body.cubicTo (9.0f, -52.0f, -13.0f, -35.0f, -9.0f, -16.0f);
    body.cubicTo (-8.0f, -5.0f, -19.0f, 8.0f, -30.0f, 9.0f);
    body.lineTo (-49.0f, 2.0f);
    body.quadraticTo (-52.0f, 10.0f, -43.0f, 17.0f);
    body.closeSubPath();
    return body;
}

namespace
{
    void strokeArc (juce::Graphics& g, const KnobGeometry& knob, float fromAngle, float toAngle, juce::Colour colour)
    {
        juce::Path arc;
        arc.addCentredArc (knob.centre.x, knob.centre.y, knob.trackRadius, knob.trackRadius, 0.0f, fromAngle, toAngle,
                           true);
        g.setColour (colour);
        g.strokePath (arc, juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

void drawDuckKnob (juce::Graphics& g, const KnobGeometry& knob, float rotaryStartAngle, float rotaryEndAngle)
{
    g.setColour (Palette::kShadowColour.withAlpha ((juce::uint8) 0x33));
    g.fillEllipse (knob.shadowBounds);
    g.setColour (Palette::kPanelColour);
    g.fillEllipse (knob.bodyBounds);

    strokeArc (g, knob, rotaryStartAngle, rotaryEndAngle, Palette::kKnobTrackColour);
    // Painted over the full track, so the track shows only beyond the value.
    strokeArc (g, knob, rotaryStartAngle, knob.valueAngle, Palette::kYellowColour);

    const auto toKnob = makeKnobDuckTransform (knob);

    g.setColour (Palette::kDuckBodyColour);
    g.fillPath (makeKnobDuckBody(), toKnob);

    juce::Path wing;
    wing.addEllipse (-30.0f, 15.0f, 48.0f, 20.0f);
    g.setColour (Palette::kDuckWingColour);
    g.fillPath (wing, toKnob);

    juce::Path beak;
    // The beak's base at x 33 lies inside the head's outline, so no gap shows between them.
    beak.addTriangle (33.0f, -22.0f, kKnobBeakTipX, kKnobBeakTipY, 33.0f, -7.0f);
    g.setColour (Palette::kYellowColour);
    g.fillPath (beak, toKnob);

    juce::Path eye;
    eye.addEllipse (20.0f, -30.0f, 5.0f, 5.0f);
    g.setColour (Palette::kBackgroundColour);
    g.fillPath (eye, toKnob);
}
