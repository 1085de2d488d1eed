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

    /** The eight note lengths with IDs 1 to 8, in the order of the `noteLength` choices. */
    void addNoteLengthItems (juce::ComboBox& box);

    /** "PLAIN", "TRIPLET" and "DOTTED" with IDs 1 to 3, in the order of the `feel` choices. */
    void addFeelItems (juce::ComboBox& box);
}
