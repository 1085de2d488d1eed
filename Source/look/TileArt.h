#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The two colours of a preset tile for its state. */
struct TileColours
{
    juce::Colour background;
    juce::Colour curve;
};

TileColours tileColours (bool active, bool highlighted, bool edited) noexcept;

/** Where a tile draws its curve: an inset of its own bounds (47 x 18 for a 64 x 37 tile). */
juce::Rectangle<float> tileCurveArea (juce::Rectangle<int> tileBounds) noexcept;

/** A preset tile: its background and its preset's curve, from the button's "curveIndex" and "curveActive"
    properties and, for a PresetButton, its copy of the bank's curve and edited flag. */
void drawPresetTile (juce::Graphics& g, const juce::Button& button, bool shouldDrawButtonAsHighlighted,
                     bool shouldDrawButtonAsDown);
