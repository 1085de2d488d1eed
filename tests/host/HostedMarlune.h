#pragma once

#include "ScriptedPlayHead.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** One instance of the built Marlune.vst3, loaded and driven through the framework's VST3 hosting exactly as a
    DAW would: parameters, buses, bypass, latency and state only through the VST3 interfaces. */
class HostedMarlune
{
public:
    HostedMarlune (double sampleRate, int blockSize);
    ~HostedMarlune();

    /** What a host's scan of the bundle reports; scanned once per run. */
    static const juce::PluginDescription& getDescription();

    juce::AudioPluginInstance& getInstance() noexcept { return *instance; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }

    /** The host-side parameter with this name, or nullptr. */
    juce::AudioProcessorParameter* findParameter (const juce::String& name) const;

    /** Changes a parameter as host automation does (normalised value). A prepared instance only takes values
        from the host while processing, so one block of silence runs after the change. */
    void setParameter (const juce::String& name, float normalisedValue);

    /** Switches the host's bypass parameter. */
    void setBypassed (bool shouldBypass);

    /** Asks for a bus layout before preparing; returns whether the plug-in took it. */
    bool setLayout (const juce::AudioProcessor::BusesLayout& layout);

    void prepare();

    /** Runs the message loop until the instance reports the expected latency, giving up after a bounded number
        of rounds; returns the latency reported at the end. */
    int waitForLatency (int expected);

    void setPlayHead (ScriptedPlayHead& head);

    /** Processes a whole signal block by block: the input holds the main channels followed by the sidechain
        channels of the current layout; returns the main output. The play head, if any, advances per block.
        Blocks take the lengths of `blockPattern` in turn (none longer than the prepared block size), or the
        prepared block size when the pattern is empty. */
    juce::AudioBuffer<float> process (const juce::AudioBuffer<float>& input, const juce::MidiBuffer& midi = {},
                                      const std::vector<int>& blockPattern = {});

    /** The plug-in's own state chunk, as its VST3 component hands it to the host. */
    juce::MemoryBlock savePluginChunk();

    /** Gives the plug-in's VST3 component a chunk, as a host restoring a project does. */
    void restorePluginChunk (const juce::MemoryBlock& chunk);

private:
    const double sampleRate;
    const int blockSize;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    ScriptedPlayHead* playHead = nullptr;
};
