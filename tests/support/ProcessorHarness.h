#pragma once

#include "plugin/MarluneProcessor.h"
#include "ScriptedPlayHead.h"

#include <functional>
#include <memory>
#include <vector>

/** A processor driven the way a host drives it: prepared, with a scripted transport, fed block by block. */
class ProcessorHarness
{
public:
    explicit ProcessorHarness (double sampleRate = 44100.0, int blockSize = 512, int mainChannels = 2,
                               int sidechainChannels = 0);

    /** Sets a parameter by its real (unnormalised) value, as a host automation would. */
    void setParameter (const char* id, float value);

    /** Processes the input (one vector per main channel) in blocks; returns the output per channel. The
        sidechain and the MIDI note-on sample positions are optional. */
    std::vector<std::vector<float>> run (const std::vector<std::vector<float>>& input,
                                         const std::vector<std::vector<float>>& sidechain = {},
                                         const std::vector<int>& noteOns = {}, bool bypassed = false);

    /** A constant signal of the given length on every main channel. */
    std::vector<std::vector<float>> constantInput (int numSamples, float value = 0.5f) const;

    MarluneProcessor processor;
    ScriptedPlayHead playHead;
    const double sampleRate;
    const int blockSize;
    const int mainChannels;
    const int sidechainChannels;
};
