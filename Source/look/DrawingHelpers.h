#pragma once

#include "../curves/Curve.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** One line of text in the default sans-serif font, cut with an ellipsis when it does not fit. */
void drawLabelText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, float fontHeight,
                    juce::Colour colour, juce::Justification justification);

/** The curve as an open line through 351 samples: level 1 on the top edge of the area, level 0 on the bottom. */
juce::Path makeCurvePath (const Curve& curve, juce::Rectangle<float> area);
