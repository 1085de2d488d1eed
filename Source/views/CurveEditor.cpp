#include "CurveEditor.h"

#include "../editor/Palette.h"
#include "../engine/MarluneProcessor.h"

CurveEditor::CurveEditor (MarluneProcessor& processorToUse)
    : history (processorToUse.getPresetBank()), processor (processorToUse)
{
}

void CurveEditor::paint (juce::Graphics& g)
{
    g.fillAll (Palette::kViewBackgroundColour);
}
