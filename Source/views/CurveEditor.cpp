#include "CurveEditor.h"

#include "../engine/MarluneProcessor.h"

CurveEditor::CurveEditor (MarluneProcessor& processorToUse)
    : history (processorToUse.getPresetBank()), processor (processorToUse)
{
}

void CurveEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff11161b));
}
