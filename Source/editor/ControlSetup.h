#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** How each control of the window looks and answers double-clicks; the editor adds the bindings and handlers. */
namespace ControlSetup
{
    constexpr double kAmountDoubleClickValue = 100.0;
    constexpr double kThresholdDoubleClickValue = -10.0;
    constexpr double kFocusDoubleClickValue = 80.0;

    void setUpAmountKnob (juce::Slider& knob);
    void setUpThresholdSlider (juce::Slider& slider);
    void setUpFocusSlider (juce::Slider& slider);
    /** Double-click gives SMOOTH's default. */
    void setUpSmoothSlider (juce::Slider& slider);
    void setUpThresholdLabel (juce::Label& label);

    /** "SYNC", "AUDIO" and "NOTE" with IDs 1 to 3. */
    void addModeItems (juce::ComboBox& box);

    /** The four note lengths with IDs 1 to 4, in the order of the `rate` choices. */
    void addRateItems (juce::ComboBox& box);
}
