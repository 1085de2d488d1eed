/*
 * Draws a preset tile as a rounded background with the preset's curve stroked over it.
 * drawPresetTile reads the button's state, has tileColours pick the colour pair and tileCurveArea
 * the inset, then paints background before curve.
 */
#include "TileArt.h"

#include "../curves/FactoryShapes.h"
#include "DrawingHelpers.h"
#include "Palette.h"
#include "PresetButton.h"

// The first match wins: active, then highlighted, then edited. A hovered edited tile therefore
// looks like any hovered one, while an active one keeps a colour of its own for edited.
TileColours tileColours (bool active, bool highlighted, bool edited) noexcept
{
    if (active)
        return { edited ? Palette::kActiveEditedTileColour : Palette::kYellowColour, Palette::kBackgroundColour };

    if (highlighted)
        return { Palette::kHoverColour, Palette::kCreamColour };

    if (edited)
        return { Palette::kEditedTileColour, Palette::kMintColour };

    return { Palette::kPanelColour, Palette::kMutedTextColour };
}

juce::Rectangle<float> tileCurveArea (juce::Rectangle<int> tileBounds) noexcept
{
    const auto width = (float) tileBounds.getWidth();
    const auto height = (float) tileBounds.getHeight();
    // The jmax keeps a tile smaller than the insets at zero size, not negative.
    return { 8.5f, 9.5f, juce::jmax (0.0f, width - 1.0f - 16.0f), juce::jmax (0.0f, height - 1.0f - 18.0f) };
}

void drawPresetTile (juce::Graphics& g, const juce::Button& button, bool shouldDrawButtonAsHighlighted,
                     bool shouldDrawButtonAsDown)
{
    const auto& properties = button.getProperties();
    const auto index = (int) properties["curveIndex"];
    const auto active = (bool) properties["curveActive"];
    const auto* tile = dynamic_cast<const PresetButton*> (&button);
    const auto edited = tile != nullptr && tile->edited;
    const auto colours = tileColours (active, shouldDrawButtonAsHighlighted, edited);

    const auto width = (float) button.getWidth();
    const auto height = (float) button.getHeight();
    g.setColour (colours.background);
    g.fillRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, width - 1.0f), juce::jmax (0.0f, height - 1.0f), 5.0f);

    // A button of another class, or a tile whose curve has fewer than two points, shows the
    // factory shape for its index.
    const auto curve = tile != nullptr && tile->curve.count >= 2 ? tile->curve : factoryShape (index);

    g.setColour (colours.curve);
    g.strokePath (makeCurvePath (curve, tileCurveArea (button.getLocalBounds())),
                  juce::PathStrokeType (shouldDrawButtonAsDown ? 2.2f : 1.7f, juce::PathStrokeType::mitered,
                                        juce::PathStrokeType::butt));
}
