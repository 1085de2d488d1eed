#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's flat dark look: the framework's drawing in the palette's colours, plus the duck knob, the chain
    of the endpoint-link button and the preset tiles. */
class MarluneLook : public juce::LookAndFeel_V4
{
public:
    MarluneLook();

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarluneLook)
};
