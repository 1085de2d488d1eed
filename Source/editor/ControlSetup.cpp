/*
 * Configures JUCE widgets that the caller owns: each function changes only the control it is
 * given, and nothing is kept between calls. Ranges, values and listeners are not set here, so they
 * have to come from the caller.
 */
#include "ControlSetup.h"

#include "../look/Palette.h"
#include "../plugin/ParameterLayout.h"

namespace ControlSetup
{
    void setUpAmountKnob (juce::Slider& knob)
    {
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob.setTextValueSuffix (" %");
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 100, 28);
        // Angles run clockwise from twelve o'clock in radians. The two ends add up to 4 pi, so the
        // sweep is centred on 2 pi, straight up: about 140 degrees to either side. The final true
        // stops a drag at the ends instead of wrapping round.
        knob.setRotaryParameters (1.22f * juce::MathConstants<float>::pi, 2.78f * juce::MathConstants<float>::pi,
                                  true);
        knob.setDoubleClickReturnValue (true, kAmountDoubleClickValue);
    }

    void setUpThresholdSlider (juce::Slider& slider)
    {
        slider.setComponentID ("audioThreshold");
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setDoubleClickReturnValue (true, kThresholdDoubleClickValue);
    }

    void setUpFocusSlider (juce::Slider& slider)
    {
        slider.setComponentID ("kickFocus");
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setDoubleClickReturnValue (true, kFocusDoubleClickValue);
    }

    void setUpSmoothSlider (juce::Slider& slider)
    {
        slider.setComponentID ("smooth");
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setDoubleClickReturnValue (true, (double) kDefaultSmooth);
    }

    void setUpThresholdLabel (juce::Label& label)
    {
        label.setFont (juce::FontOptions (8.5f));
        label.setColour (juce::Label::textColourId, Palette::kMutedTextColour);
        label.setJustificationType (juce::Justification::centred);
    }

    void addModeItems (juce::ComboBox& box)
    {
        // Numbering starts at 1 because JUCE keeps ID 0 for "nothing selected".
        box.addItemList ({ "SYNC", "AUDIO", "NOTE" }, 1);
    }

    void addNoteLengthItems (juce::ComboBox& box)
    {
        box.addItemList (noteLengthChoices(), 1);
    }

    void addFeelItems (juce::ComboBox& box)
    {
        // The ID comes from the item count, giving 1, 2, 3 in an empty box; filling a box twice
        // would carry on from 4.
        for (const auto& feel : feelChoices())
            box.addItem (feel.toUpperCase(), box.getNumItems() + 1);
    }
}
