#include "FrequencyRange.h"

#include "../engine/MarluneProcessor.h"

FrequencyRange::FrequencyRange (MarluneProcessor& processorToUse)
    : processor (processorToUse)
{
}

void FrequencyRange::paint (juce::Graphics& g)
{
    g.setOpacity (isEnabled() ? 1.0f : 0.38f);
    g.fillAll (juce::Colour (0xff11161b));
}

void FrequencyRange::updateSpectrum()
{
    repaint();
}
