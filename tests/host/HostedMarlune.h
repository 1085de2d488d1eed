#pragma once

#include "ScriptedPlayHead.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** One instance of a built Marlune bundle, Marlune.vst3 or Marlune.lv2, loaded and driven through the
    framework's hosting of that format exactly as a DAW would: parameters, buses, bypass, latency and state only
    through the format's interfaces. */
class HostedMarlune
{
public:
    enum class Format
    {
        vst3,
        lv2
    };

    /** Loads the bundle of the format this run tests (see setFormat), or of the given format. */
    HostedMarlune (double sampleRate, int blockSize);
    HostedMarlune (Format format, double sampleRate, int blockSize);
    ~HostedMarlune();

    /** The format the whole run tests, chosen once by the test program before any test runs. */
    static void setFormat (Format format);
    static Format getFormat();

    /** Lets go of the framework's hosting of every format used, before the framework shuts down. */
    static void releaseFormats();

    /** What a host's scan of the bundle reports; scanned once per run and format. */
    static const juce::PluginDescription& getDescription();
    static const juce::PluginDescription& getDescription (Format format);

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

    /** Asks for a bus layout before preparing; returns whether the plug-in took it. An LV2 host connects every
        port the plug-in declares, feeding a sidechain nothing is routed to with silence: asked for a layout without
        the sidechain, it connects Marlune.lv2's stereo sidechain all the same. */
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

    /** The plug-in's own state chunk, as its VST3 component or its LV2 state property hands it to the host. */
    juce::MemoryBlock savePluginChunk();

    /** Gives the plug-in a chunk through its VST3 component or its LV2 state, as a host restoring a project
        does. */
    void restorePluginChunk (const juce::MemoryBlock& chunk);

private:
    /** Runs one block of silence, after which an LV2 plug-in has reported its parameters and latency. */
    void runSilentBlock();

    const Format format;
    bool prepared = false;
    const double sampleRate;
    const int blockSize;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    ScriptedPlayHead* playHead = nullptr;
};
