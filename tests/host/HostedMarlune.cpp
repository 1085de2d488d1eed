#include "HostedMarlune.h"

#include "StderrAssertionWatch.h"

#include <gtest/gtest.h>

namespace
{
    constexpr juce::uint32 kChunkMagic = 0x21324356;
    constexpr int kMaxLatencyRounds = 200;
    constexpr int kMessageLoopRoundMs = 10;

    juce::PluginDescription scanBundle()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, MARLUNE_VST3_PATH);

        if (types.size() != 1)
            ADD_FAILURE() << "Expected one plug-in class in " << MARLUNE_VST3_PATH << ", found " << types.size();

        return types.isEmpty() ? juce::PluginDescription() : *types.getFirst();
    }

    /** The component state is the plug-in's chunk followed by the framework's private data (bypass and the
        like); the chunk carries its own length, so it can be cut out exactly. */
    juce::MemoryBlock pluginChunkFrom (const juce::MemoryBlock& componentState)
    {
        if (componentState.getSize() < 8)
            return componentState;

        juce::MemoryInputStream stream (componentState, false);

        if ((juce::uint32) stream.readInt() != kChunkMagic)
            return componentState;

        const auto textLength = (size_t) (juce::uint32) stream.readInt();
        const auto chunkSize = juce::jmin (componentState.getSize(), 8 + textLength + 1);
        return { componentState.getData(), chunkSize };
    }
}

HostedMarlune::HostedMarlune (double rate, int size)
    : sampleRate (rate), blockSize (size)
{
    juce::VST3PluginFormat format;
    juce::String error;
    instance = format.createInstanceFromDescription (getDescription(), sampleRate, blockSize, error);

    if (instance == nullptr)
        throw std::runtime_error (("Marlune.vst3 did not load: " + error).toStdString());
}

HostedMarlune::~HostedMarlune()
{
    // A host's message loop runs between its calls. The plug-in services its own messages on the host's loop,
    // so anything it posted (the view the host's editor probe created, a latency report) is delivered before
    // the instance, and with the last one the plug-in's framework, goes away.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (kMessageLoopRoundMs);
    instance->releaseResources();
    instance->setPlayHead (nullptr);
    instance.reset();
    StderrAssertionWatch::failOnNewAssertions();
}

const juce::PluginDescription& HostedMarlune::getDescription()
{
    static const auto description = scanBundle();
    return description;
}

juce::AudioProcessorParameter* HostedMarlune::findParameter (const juce::String& name) const
{
    for (auto* parameter : instance->getParameters())
        if (parameter->getName (1024) == name)
            return parameter;

    return nullptr;
}

void HostedMarlune::setParameter (const juce::String& name, float normalisedValue)
{
    auto* parameter = findParameter (name);

    if (parameter == nullptr)
    {
        ADD_FAILURE() << "The host sees no parameter named " << name;
        return;
    }

    parameter->setValue (normalisedValue);

    juce::AudioBuffer<float> silence (instance->getTotalNumInputChannels(), blockSize);
    silence.clear();
    process (silence);
}

void HostedMarlune::setBypassed (bool shouldBypass)
{
    auto* bypass = instance->getBypassParameter();

    if (bypass == nullptr)
    {
        ADD_FAILURE() << "The host sees no bypass parameter";
        return;
    }

    bypass->setValue (shouldBypass ? 1.0f : 0.0f);
}

bool HostedMarlune::setLayout (const juce::AudioProcessor::BusesLayout& layout)
{
    return instance->setBusesLayout (layout);
}

void HostedMarlune::prepare()
{
    instance->prepareToPlay (sampleRate, blockSize);
}

int HostedMarlune::waitForLatency (int expected)
{
    for (int round = 0; round < kMaxLatencyRounds && instance->getLatencySamples() != expected; ++round)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (kMessageLoopRoundMs);

    return instance->getLatencySamples();
}

void HostedMarlune::setPlayHead (ScriptedPlayHead& head)
{
    playHead = &head;
    instance->setPlayHead (&head);
}

juce::AudioBuffer<float> HostedMarlune::process (const juce::AudioBuffer<float>& input, const juce::MidiBuffer& midi,
                                                const std::vector<int>& blockPattern)
{
    const auto numInputs = instance->getTotalNumInputChannels();
    const auto numOutputs = instance->getMainBusNumOutputChannels();
    const auto numSamples = input.getNumSamples();

    juce::AudioBuffer<float> output (numOutputs, numSamples);
    juce::AudioBuffer<float> block (juce::jmax (numInputs, instance->getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer blockMidi;

    for (int start = 0, blockIndex = 0; start < numSamples; ++blockIndex)
    {
        const auto wanted = blockPattern.empty() ? blockSize : blockPattern[(size_t) blockIndex % blockPattern.size()];
        const auto length = juce::jmin (juce::jlimit (1, blockSize, wanted), numSamples - start);
        block.setSize (block.getNumChannels(), length, false, false, true);
        block.clear();

        for (int channel = 0; channel < juce::jmin (numInputs, input.getNumChannels()); ++channel)
            block.copyFrom (channel, 0, input, channel, start, length);

        blockMidi.clear();
        blockMidi.addEvents (midi, start, length, -start);

        instance->processBlock (block, blockMidi);

        for (int channel = 0; channel < numOutputs; ++channel)
            output.copyFrom (channel, start, block, channel, 0, length);

        if (playHead != nullptr)
            playHead->advance (length);

        start += length;
    }

    return output;
}

juce::MemoryBlock HostedMarlune::savePluginChunk()
{
    juce::MemoryBlock hostState;
    instance->getStateInformation (hostState);

    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

    if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
    {
        ADD_FAILURE() << "The host saved no component state";
        return {};
    }

    juce::MemoryBlock componentState;
    componentState.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText());
    return pluginChunkFrom (componentState);
}

void HostedMarlune::restorePluginChunk (const juce::MemoryBlock& chunk)
{
    juce::XmlElement hostState ("VST3PluginState");
    hostState.createNewChildElement ("IComponent")->addTextElement (chunk.toBase64Encoding());

    juce::MemoryBlock data;
    juce::AudioProcessor::copyXmlToBinary (hostState, data);
    instance->setStateInformation (data.getData(), (int) data.getSize());
}
