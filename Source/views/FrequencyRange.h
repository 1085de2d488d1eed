#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MarluneProcessor;

/** The band edge control with a live spectrum of the input. */
class FrequencyRange : public juce::Component
{
public:
    explicit FrequencyRange (MarluneProcessor& processor);

    void paint (juce::Graphics& g) override;

    /** Called by the editor's timer: analyses the latest input and repaints. */
    void updateSpectrum();

private:
    MarluneProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrequencyRange)
};
