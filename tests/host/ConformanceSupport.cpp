/*
 * Builds the signals, measures the output and works out the latency that the conformance suites
 * compare against. Kicks and notes take their positions from one list of trigger times, so both
 * kinds of triggering hit the same samples. AudioThread feeds looped noise to an instance from its
 * own thread and publishes its findings through atomics, which the test may read while it runs.
 */
#include "ConformanceSupport.h"

#include "TestSignals.h"

#include <cmath>

namespace
{
    constexpr float kNoiseLevel = 0.3f;
    constexpr float kKickPeak = 0.9f;
    // In a run of 0.08 s the signal lasts until 0.056 s, just past the second trigger at 0.05 s. A
    // smaller fraction would silence that kick.
    constexpr double kDrivenFraction = 0.7;
    const double triggerTimes[] = { 0.01, 0.05 };

    // At 44.1 kHz the triggers fall on samples 441 and 2205.
    std::vector<int> triggerSamples (double sampleRate)
    {
        std::vector<int> samples;

        for (const auto time : triggerTimes)
            samples.push_back (juce::roundToInt (time * sampleRate));

        return samples;
    }
}

int Conformance::countUnusableSamples (const juce::AudioBuffer<float>& buffer)
{
    auto count = 0;

    // Exact zero is accepted, since silence is valid output; a denormal is not.
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (const auto kind = std::fpclassify (buffer.getSample (channel, i)); kind != FP_NORMAL && kind != FP_ZERO)
                ++count;

    return count;
}

// A NaN never compares as larger, so it does not raise the peak. Callers count unusable samples as
// well for that reason. An empty buffer gives 0.
float Conformance::peakOf (const juce::AudioBuffer<float>& buffer)
{
    auto peak = 0.0f;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            peak = juce::jmax (peak, std::abs (buffer.getSample (channel, i)));

    return peak;
}

juce::AudioProcessor::BusesLayout Conformance::stereoLayout (bool withSidechain)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses = { juce::AudioChannelSet::stereo(),
                          withSidechain ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled() };
    layout.outputBuses = { juce::AudioChannelSet::stereo() };
    return layout;
}

juce::AudioBuffer<float> Conformance::makeDrive (const juce::AudioPluginInstance& instance, int numSamples,
                                                 double sampleRate)
{
    const auto mainChannels = instance.getMainBusNumInputChannels();
    const auto totalChannels = instance.getTotalNumInputChannels();

    auto drive = TestSignals::noise (totalChannels, numSamples, kNoiseLevel);

    // The noise covers every channel, so the sidechain is wiped before the kicks go in; the other
    // way round would erase them.
    for (int channel = mainChannels; channel < totalChannels; ++channel)
        drive.clear (channel, 0, numSamples);

    TestSignals::addKicks (drive, mainChannels, totalChannels - mainChannels, sampleRate, triggerSamples (sampleRate),
                           kKickPeak);

    // Done last and on all channels, so that kick tails are cut off too.
    const auto silentFrom = (int) (kDrivenFraction * numSamples);
    drive.clear (silentFrom, numSamples - silentFrom);
    return drive;
}

juce::MidiBuffer Conformance::makeNotes (double sampleRate)
{
    juce::MidiBuffer notes;

    for (const auto sample : triggerSamples (sampleRate))
        notes.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), sample);

    return notes;
}

juce::Array<juce::AudioProcessorParameter*> Conformance::pluginParameters (juce::AudioPluginInstance& instance)
{
    auto parameters = instance.getParameters();
    // Works on a copy of the array and keeps the order of the rest, so an index means the same
    // parameter in two instances of the plug-in.
    parameters.removeFirstMatchingValue (instance.getBypassParameter());
    return parameters;
}

void Conformance::randomiseParameters (juce::AudioPluginInstance& instance, juce::Random& random)
{
    for (auto* parameter : pluginParameters (instance))
        parameter->setValue (random.nextFloat());
}

std::vector<float> Conformance::parameterValues (juce::AudioPluginInstance& instance)
{
    std::vector<float> values;

    for (auto* parameter : pluginParameters (instance))
        values.push_back (parameter->getValue());

    return values;
}

int Conformance::expectedLatency (double sampleRate, bool audioMode, bool noteMode, bool lookahead)
{
    if (! lookahead)
        return 0;

    // Note triggering is tested first and wins when both switches are on: 288 samples at 48 kHz,
    // not 768.
    if (noteMode)
        return juce::roundToInt (0.006 * sampleRate);

    return audioMode ? juce::roundToInt (0.016 * sampleRate) : 0;
}

// Processing starts during construction, so the instance must be prepared beforehand and outlive
// this object. A negative maxBlocks means no limit.
Conformance::AudioThread::AudioThread (juce::AudioPluginInstance& instance, int blockSize, int maxBlocks)
    : thread ([this, &instance, blockSize, maxBlocks] { run (instance, blockSize, maxBlocks); })
{
}

Conformance::AudioThread::~AudioThread()
{
    stop();
}

// May be called again, as the destructor does; only the first call joins.
int Conformance::AudioThread::stop()
{
    keepRunning = false;

    if (thread.joinable())
        thread.join();

    return blocksProcessed.load();
}

void Conformance::AudioThread::run (juce::AudioPluginInstance& instance, int blockSize, int maxBlocks)
{
    // processBlock reads its input from and writes its output to one buffer, so that buffer needs
    // the larger of the two channel counts.
    const auto numChannels = juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    const auto source = TestSignals::noise (numChannels, blockSize * 16, kNoiseLevel);
    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::MidiBuffer midi;

    for (int index = 0; keepRunning.load() && (maxBlocks < 0 || index < maxBlocks); ++index)
    {
        // The block holds the previous output by now, so fresh input is copied in each time, going
        // round the 16 blocks of noise.
        for (int channel = 0; channel < numChannels; ++channel)
            block.copyFrom (channel, 0, source, channel, (index % 16) * blockSize, blockSize);

        midi.clear();

        // The offset moves with the index: with blocks of 128, block 7 has its note at sample 7
        // and block 133 at sample 5.
        if (index % 7 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), index % blockSize);

        instance.processBlock (block, midi);

        unusableSamples += countUnusableSamples (block);
        peak = juce::jmax (peak.load(), peakOf (block));
        // Raised after the other two results, so a test that has seen this count also sees the
        // findings for those blocks.
        ++blocksProcessed;
    }
}
