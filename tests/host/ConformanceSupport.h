#pragma once

#include "HostedMarlune.h"

#include <atomic>
#include <thread>

/** Helpers shared by the conformance suites, which drive the plug-in the way demanding hosts and validators do. */
namespace Conformance
{
    /** Samples that are NaN, infinite or denormal. */
    int countUnusableSamples (const juce::AudioBuffer<float>& buffer);

    float peakOf (const juce::AudioBuffer<float>& buffer);

    /** Main bus stereo; the sidechain stereo or disabled. */
    juce::AudioProcessor::BusesLayout stereoLayout (bool withSidechain);

    /** Noise on the main channels and kicks on the sidechain channels (if any) for the first part, silence for
        the rest, so that anything left ringing in the filters decays towards denormals. */
    juce::AudioBuffer<float> makeDrive (const juce::AudioPluginInstance& instance, int numSamples, double sampleRate);

    /** Note-ons at the same places as the kicks of `makeDrive`. */
    juce::MidiBuffer makeNotes (double sampleRate);

    /** Every host parameter except the bypass. */
    juce::Array<juce::AudioProcessorParameter*> pluginParameters (juce::AudioPluginInstance& instance);

    /** Sets every parameter the way host automation does, to random normalised values. */
    void randomiseParameters (juce::AudioPluginInstance& instance, juce::Random& random);

    /** The host's normalised values of every parameter except the bypass. */
    std::vector<float> parameterValues (juce::AudioPluginInstance& instance);

    /** The latency the effective mode calls for at a sample rate: 0, or 16 ms in AUDIO and 6 ms in NOTE while the
        lookahead is on. */
    int expectedLatency (double sampleRate, bool audioMode, bool noteMode, bool lookahead = true);

    /** A host's audio thread: processes blocks of noise on the instance until stopped or until it has run the
        given number of blocks, counting unusable output samples. */
    class AudioThread
    {
    public:
        AudioThread (juce::AudioPluginInstance& instance, int blockSize, int maxBlocks = -1);
        ~AudioThread();

        /** Stops and joins the thread; returns the number of blocks it processed. */
        int stop();

        int getBlocksProcessed() const noexcept { return blocksProcessed.load(); }
        int getUnusableSamples() const noexcept { return unusableSamples.load(); }
        float getPeak() const noexcept { return peak.load(); }

    private:
        void run (juce::AudioPluginInstance& instance, int blockSize, int maxBlocks);

        std::atomic<bool> keepRunning { true };
        std::atomic<int> blocksProcessed { 0 };
        std::atomic<int> unusableSamples { 0 };
        std::atomic<float> peak { 0.0f };
        std::thread thread;
    };
}
