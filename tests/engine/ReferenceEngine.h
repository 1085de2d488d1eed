#pragma once

#include "ReferenceSmoothing.h"
#include "ReferenceSplitter.h"
#include "engine/DuckingEngine.h"

/** The ducking engine written the plain way, one sample at a time through every stage, from the same parts as the
    product's engine. The product engine works in chunks and may take any shortcut that keeps its output and its
    display capture identical to this one, bit for bit.

    It leaves out one thing: the product's recovery from filter state overflowed by input near the float limit,
    which replaces a whole chunk; programs compared against it keep their input well inside the float range. */
class ReferenceEngine
{
public:
    ReferenceEngine (GainTable& gainTable, DisplayCapture& display) noexcept;

    void prepare (double sampleRate, int maximumBlockSize, const EngineParameters& parameters);

    void process (juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>& sidechain, const juce::MidiBuffer& midi,
                  const EngineParameters& parameters, const HostPosition& position, bool bypassing) noexcept;

private:
    /** The audio of one instant, delayed beside the lookahead line's frames in the trigger modes. */
    struct Parts
    {
        std::array<float, 2> dry {};
        std::array<float, 2> band {};
        std::array<float, 2> rest {};
        float bandMix = 0.0f;
        float sidechainLevel = 0.0f;
    };

    int delayFor (TriggerMode mode, bool lookahead) const noexcept;

    FadingGainTable table;
    DisplayCapture& display;
    ReferenceSplitter bandSplitter;
    OnsetDetector onsetDetector;
    KickDetector kickDetector;
    bool focusing = false;
    LookaheadLine lookaheadLine;
    std::vector<Parts> partsLine;
    AttackWatcher attackWatcher;
    juce::SmoothedValue<float> amountSmoother;
    juce::SmoothedValue<float> gainSmoother;
    ReferenceSmoothing smoothing;
    float appliedGain = 1.0f;

    double sampleRate = 44100.0;
    double phase = 0.0;
    double beatPosition = 0.0;
    double lastSyncPhase = -1.0;
    int lastMode = -1;
    bool lastLookahead = true;
    std::int64_t lastSidechainSample = -1;
    bool noteHeard = false;
};
