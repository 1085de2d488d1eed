/*
 * Supplies the colours that the framework's own drawing looks up and replaces that drawing for
 * rotary sliders and two kinds of button. Buttons are told apart by named properties set on the
 * component, not by their class, and any other button falls through to the base class. The custom
 * art takes its colours from the palette directly, so changing a colour id here does not recolour
 * the knob or the chain.
 */
#include "MarluneLook.h"

#include "ChainArt.h"
#include "KnobArt.h"
#include "Palette.h"
#include "TileArt.h"

MarluneLook::MarluneLook()
{
    setColour (juce::Slider::thumbColourId, Palette::kYellowColour);
    setColour (juce::Slider::trackColourId, Palette::kYellowColour);
    setColour (juce::Slider::backgroundColourId, Palette::kSliderTrackBackgroundColour);
    setColour (juce::Slider::textBoxTextColourId, Palette::kCreamColour);
    // Zero alpha, so no frame shows around a slider's value box.
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    setColour (juce::ComboBox::backgroundColourId, Palette::kPanelColour);
    setColour (juce::ComboBox::outlineColourId, Palette::kComboOutlineColour);
    setColour (juce::ComboBox::textColourId, Palette::kCreamColour);
    setColour (juce::PopupMenu::backgroundColourId, Palette::kPanelColour);
    setColour (juce::PopupMenu::textColourId, Palette::kCreamColour);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::kYellowColour);
    // Dark text, since the highlighted row behind it is yellow.
    setColour (juce::PopupMenu::highlightedTextColourId, Palette::kBackgroundColour);
    setColour (juce::TextButton::buttonColourId, Palette::kPanelColour);
    setColour (juce::TextButton::textColourOffId, Palette::kMutedTextColour);
    setColour (juce::ToggleButton::textColourId, Palette::kCreamColour);
    setColour (juce::ToggleButton::tickColourId, Palette::kYellowColour);
}

void MarluneLook::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                        const juce::Colour& backgroundColour, bool shouldDrawButtonAsHighlighted,
                                        bool shouldDrawButtonAsDown)
{
    const auto& properties = button.getProperties();

    // Only a property's presence counts, not its value, and a button with both is drawn as the
    // chain. The chain has no pressed look: the down flag is not passed on to it.
    if (properties.contains ("endpointLink"))
        drawChainButton (g, button, shouldDrawButtonAsHighlighted);
    else if (properties.contains ("curveIndex"))
        drawPresetTile (g, button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
    else
        juce::LookAndFeel_V4::drawButtonBackground (g, button, backgroundColour, shouldDrawButtonAsHighlighted,
                                                    shouldDrawButtonAsDown);
}

void MarluneLook::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                    float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                    juce::Slider&)
{
    // The knob works in floats, so its centre may fall between pixels. The end angles are passed
    // twice: once to place the value angle, once to draw the track from end to end.
    const auto area = juce::Rectangle<int> { x, y, width, height }.toFloat();
    drawDuckKnob (g, makeKnobGeometry (area, sliderPosProportional, rotaryStartAngle, rotaryEndAngle),
                  rotaryStartAngle, rotaryEndAngle);
}
