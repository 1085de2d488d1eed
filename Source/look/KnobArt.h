#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Where the parts of the duck knob go inside the rotary area the slider hands over. */
struct KnobGeometry
{
    juce::Point<float> centre;
    float radius = 0.0f;
    float trackRadius = 0.0f;
    float valueAngle = 0.0f;
    juce::Rectangle<float> shadowBounds;
    juce::Rectangle<float> bodyBounds;
};

KnobGeometry makeKnobGeometry (juce::Rectangle<float> area, float sliderPosProportional, float rotaryStartAngle,
                               float rotaryEndAngle) noexcept;

/** From the duck's own units (origin at the knob centre, beak tip at (60, -14)) to the slider: the beak points
    along the value angle and the duck fills the knob. */
juce::AffineTransform makeKnobDuckTransform (const KnobGeometry& knob) noexcept;

/** The duck's body outline in its own units. */
juce::Path makeKnobDuckBody();

/** The beak tip in the duck's own units. */
inline constexpr float kKnobBeakTipX = 60.0f;
inline constexpr float kKnobBeakTipY = -14.0f;

void drawDuckKnob (juce::Graphics& g, const KnobGeometry& knob, float rotaryStartAngle, float rotaryEndAngle);
