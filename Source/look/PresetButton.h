#pragma once

#include "../curves/Curve.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A preset tile: a text-less button carrying a copy of its preset's curve, which the editor's refresh renews and
    the look draws. */
class PresetButton : public juce::TextButton
{
public:
    Curve curve = makeDefaultCurve();
    bool edited = false;
};
