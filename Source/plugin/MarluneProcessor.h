#pragma once

#include "../curves/PresetBank.h"
#include "../engine/DisplayCapture.h"
#include "../engine/DuckingEngine.h"
#include "../engine/GainTable.h"
#include "ParameterLayout.h"
#include "PluginState.h"
#include "ThresholdLearning.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** One plug-in instance: owns the parameters, the preset bank, the gain table, the engine and the display
    capture, and wires them to the host. */
class MarluneProcessor : public juce::AudioProcessor,
                         private juce::AsyncUpdater,
                         private juce::AudioProcessorValueTreeState::Listener
{
public:
    MarluneProcessor();
    ~MarluneProcessor() override;

    const juce::String getName() const override { return "Marlune"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool supportsMPE() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    // Hosts and validators reject a program without a name.
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Any thread: `noteTrigger` overrides the `mode` choice. */
    TriggerMode getEffectiveMode() const noexcept;

    /** Any thread: whether AUDIO and NOTE delay the audio to start each curve at the true start of its trigger. */
    bool isLookaheadOn() const noexcept;

    /** Message thread: reports the latency of the effective mode to the host when it changed. */
    void updateLatencyForMode();

    /** Any thread: the sample rate of the last prepareToPlay, 0 before the first. */
    double getPreparedSampleRate() const noexcept { return preparedSampleRate.load(); }

    /** SMOOTH's time, and how late it makes the duck in the current mode, in milliseconds. */
    struct SmoothingTimes
    {
        double smoothingMs = 0.0;
        double lateMs = 0.0;
    };

    SmoothingTimes getSmoothingTimes() const noexcept;

    int getAudioLatencySamples() const noexcept { return audioLatencySamples.load(); }
    int getNoteLatencySamples() const noexcept { return noteLatencySamples.load(); }

    juce::AudioProcessorValueTreeState& getParameters() noexcept { return parameters; }
    PresetBank& getPresetBank() noexcept { return presetBank; }
    const GainTable& getGainTable() const noexcept { return gainTable; }
    const DisplayCapture& getDisplayCapture() const noexcept { return display; }

    /** LEARN for the threshold; message thread. */
    ThresholdLearning& getThresholdLearning() noexcept { return thresholdLearning; }

    int getEditorWidth() const noexcept { return window.width.load(); }
    void setEditorWidth (int width) noexcept { window.width.store (width); }

    /** Whether the curve view lands edited points on its grid; saved with the window's width. */
    bool getSnapToGrid() const noexcept { return window.snapToGrid.load(); }
    void setSnapToGrid (bool shouldSnap) noexcept { window.snapToGrid.store (shouldSnap); }

    /** How the kick focus finds a kick's start: as the project was made, or the current rule for a new one. */
    PluginState::KickStart getKickStart() const noexcept { return sound.kickStart.load(); }

    /** Any thread: the length of the period the engine plays, from `noteLength` and `feel`, or in a project saved
        before they existed from `rate` and `triplet`. */
    NoteLength getNoteLength() const noexcept;

    /** Any thread: false while a project saved before the note lengths still follows `rate` and `triplet`. */
    bool followsNoteLengths() const noexcept { return sound.noteLengths.load(); }

    /** Message thread: moves a project saved before the note lengths onto them at the length it plays now, each
        note length moved as one host gesture. The old pair's automation no longer plays after it. */
    void adoptNoteLengths();

private:
    struct RawParameters
    {
        std::atomic<float>* amount;
        std::atomic<float>* mode;
        std::atomic<float>* rate;
        std::atomic<float>* band;
        std::atomic<float>* low;
        std::atomic<float>* high;
        std::atomic<float>* triplet;
        std::atomic<float>* audioEnd;
        std::atomic<float>* noteTrigger;
        std::atomic<float>* threshold;
        std::atomic<float>* lookahead;
        std::atomic<float>* kickFocus;
        std::atomic<float>* focus;
        std::atomic<float>* smooth;
        std::atomic<float>* noteLength;
        std::atomic<float>* feel;
    };

    /** Moves the project onto the note lengths when either changes, from the window or the host; any thread.
        Held while both move to the length playing, so that none plays half of it. */
    struct NoteLengthsSwitch final : juce::AudioProcessorValueTreeState::Listener
    {
        explicit NoteLengthsSwitch (std::atomic<bool>& flag) noexcept : noteLengths (flag) {}

        void parameterChanged (const juce::String&, float) override
        {
            if (! held.load())
                noteLengths.store (true);
        }

        std::atomic<bool>& noteLengths;
        std::atomic<bool> held { false };
    };

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;
    RawParameters resolveParameters();
    EngineParameters readParameters() const noexcept;
    /** Audio thread. A block without a position carries on with the transport state the host reported last: an
        LV2 host sends the transport only when it changes, and the framework's LV2 wrapper reports it only in the
        block that brought it. The beat position itself the engine carries on from the block before. */
    HostPosition readHostPosition() noexcept;

    juce::AudioProcessorValueTreeState parameters;
    const RawParameters raw;
    PluginState::WindowSettings window;
    PluginState::SoundSettings sound;
    NoteLengthsSwitch noteLengthsSwitch { sound.noteLengths };
    DisplayCapture display;
    GainTable gainTable;
    PresetBank presetBank;
    DuckingEngine engine;
    ThresholdLearning thresholdLearning;
    std::atomic<int> audioLatencySamples { 706 };
    std::atomic<int> noteLatencySamples { 265 };
    std::atomic<bool> prepared { false };
    std::atomic<double> preparedSampleRate { 0.0 };
    bool bypassing = false;
    // The last transport state the host reported; audio thread (and prepareToPlay).
    HostPosition lastHostPosition;
    double sampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarluneProcessor)
};
