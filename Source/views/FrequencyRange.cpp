#include "FrequencyRange.h"

#include "../editor/Palette.h"
#include "../engine/MarluneProcessor.h"

FrequencyRange::FrequencyRange (MarluneProcessor& processorToUse)
    : processor (processorToUse)
{
}

void FrequencyRange::paint (juce::Graphics& g)
{
    g.setOpacity (isEnabled() ? 1.0f : 0.38f);
    g.fillAll (Palette::kViewBackgroundColour);
}

void FrequencyRange::updateSpectrum()
{
    repaint();
}
