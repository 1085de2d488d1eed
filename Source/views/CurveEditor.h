#pragma once

#include "../curves/EditHistory.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MarluneProcessor;

/** The curve view: one period of the duck over the audio of the current period. */
class CurveEditor : public juce::Component
{
public:
    explicit CurveEditor (MarluneProcessor& processor);

    void paint (juce::Graphics& g) override;

    /** Undo and redo for every bank edit made while the window is open. */
    EditHistory history;

private:
    MarluneProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurveEditor)
};
