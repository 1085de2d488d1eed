#pragma once

#include "SpectrumAnalyser.h"

#include <juce_audio_processors/juce_audio_processors.h>

class MarluneProcessor;

/** The band edge control under BAND ONLY: a live spectrum of the input on a log axis from 20 Hz to 20 kHz with the
    ducked band highlighted, and a yellow handle on each edge that drags `low` or `high` as a host gesture. */
class FrequencyRange : public juce::Component
{
public:
    explicit FrequencyRange (MarluneProcessor& processor);
    ~FrequencyRange() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** Called by the editor's timer: brings the spectrum up to date with the input and repaints when its levels
        changed. The transform runs only for new input unless every tick is asked to analyse. */
    void updateSpectrum (bool analyseEveryTick = false);

    void enablementChanged() override;

    const SpectrumAnalyser::Levels& getSpectrum() const noexcept { return analyser.getLevels(); }

private:
    juce::ParameterAttachment* getDragAttachment() noexcept;

    MarluneProcessor& processor;
    juce::ParameterAttachment lowAttachment;
    juce::ParameterAttachment highAttachment;
    float lowHz = 80.0f;
    float highHz = 350.0f;
    int dragTarget = 0;
    SpectrumAnalyser analyser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrequencyRange)
};
