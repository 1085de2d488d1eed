#include "HostedMarlune.h"

#include "Lv2SearchPathGuard.h"
#include "StderrAssertionWatch.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

namespace
{
    constexpr juce::uint32 kChunkMagic = 0x21324356;
    constexpr int kMaxLatencyRounds = 200;
    constexpr int kMessageLoopRoundMs = 10;

    // The plug-in keeps its chunk in one LV2 state property, as base64 text.
    const char* const kLv2StateProperty = MARLUNE_LV2_URI ":StateString";

    auto currentFormat = HostedMarlune::Format::vst3;
    std::array<std::unique_ptr<juce::AudioPluginFormat>, 2> hostings;

    juce::AudioPluginFormat& hostingOf (HostedMarlune::Format format)
    {
        auto& hosting = hostings[(size_t) format];

        if (hosting == nullptr)
        {
            if (format == HostedMarlune::Format::lv2)
                hosting = std::make_unique<juce::LV2PluginFormat>();
            else
                hosting = std::make_unique<juce::VST3PluginFormat>();
        }

        return *hosting;
    }

    const char* bundleOf (HostedMarlune::Format format)
    {
        return format == HostedMarlune::Format::lv2 ? MARLUNE_LV2_PATH : MARLUNE_VST3_PATH;
    }

    /** Fails the test unless every copy of the format's binary in this process comes from the bundle under test. */
    void expectBinaryFromBundleUnderTest (HostedMarlune::Format format)
    {
        const auto bundle = std::filesystem::canonical (bundleOf (format)).string() + "/";
        const auto binaries = Lv2SearchPathGuard::loadedBinaries (format == HostedMarlune::Format::lv2 ? "libMarlune.so"
                                                                                                         : "Marlune.so");
        EXPECT_FALSE (binaries.empty()) << "no Marlune binary is loaded";

        for (const auto& binary : binaries)
            EXPECT_TRUE (juce::String (binary).startsWith (bundle)) << binary << " is not from " << bundle;
    }

    juce::PluginDescription scanBundle (HostedMarlune::Format format)
    {
        // Given a bundle's folder, the framework's LV2 hosting loads the bundle and also tries the path as a plug-in
        // URI first, which lilv reports on stderr as "attempt to map invalid URI". Given the URI instead, the
        // framework's Debug build asserts on taking it as a file name, so the folder it is.
        juce::OwnedArray<juce::PluginDescription> types;
        hostingOf (format).findAllTypesForFile (types, bundleOf (format));

        if (types.size() != 1)
            ADD_FAILURE() << "Expected one plug-in in " << bundleOf (format) << ", found " << types.size();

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

    /** Where the plug-in's state property's text sits in the Turtle a host saves for an LV2 instance. */
    juce::Range<int> lv2ChunkTextIn (const juce::String& turtle)
    {
        const auto property = turtle.indexOf (juce::String ("<") + kLv2StateProperty + ">");

        if (property < 0)
            return {};

        const auto open = turtle.indexOfChar (property, '"');
        const auto close = open < 0 ? -1 : turtle.indexOfChar (open + 1, '"');
        return close < 0 ? juce::Range<int>() : juce::Range<int> (open + 1, close);
    }
}

HostedMarlune::HostedMarlune (double rate, int size)
    : HostedMarlune (currentFormat, rate, size)
{
}

HostedMarlune::HostedMarlune (Format formatToLoad, double rate, int size)
    : format (formatToLoad), sampleRate (rate), blockSize (size)
{
    juce::String error;
    instance = hostingOf (format).createInstanceFromDescription (getDescription (format), sampleRate, blockSize, error);

    if (instance == nullptr)
        throw std::runtime_error ((juce::String (bundleOf (format)) + " did not load: " + error).toStdString());

    expectBinaryFromBundleUnderTest (format);
}

void HostedMarlune::setFormat (Format formatToTest)
{
    currentFormat = formatToTest;
}

HostedMarlune::Format HostedMarlune::getFormat()
{
    return currentFormat;
}

void HostedMarlune::releaseFormats()
{
    for (auto& hosting : hostings)
        hosting.reset();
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
    return getDescription (currentFormat);
}

const juce::PluginDescription& HostedMarlune::getDescription (Format formatToScan)
{
    if (formatToScan == Format::lv2)
    {
        static const auto lv2 = scanBundle (Format::lv2);
        return lv2;
    }

    static const auto vst3 = scanBundle (Format::vst3);
    return vst3;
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
    runSilentBlock();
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
    auto connected = layout;

    if (format == Format::lv2 && connected.inputBuses.size() == 2 && connected.inputBuses[1].isDisabled())
        connected.inputBuses.set (1, juce::AudioChannelSet::stereo());

    return instance->setBusesLayout (connected);
}

void HostedMarlune::prepare()
{
    instance->prepareToPlay (sampleRate, blockSize);
    prepared = true;
}

void HostedMarlune::runSilentBlock()
{
    juce::AudioBuffer<float> silence (instance->getTotalNumInputChannels(), blockSize);
    silence.clear();
    process (silence);
}

int HostedMarlune::waitForLatency (int expected)
{
    for (int round = 0; round < kMaxLatencyRounds && instance->getLatencySamples() != expected; ++round)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (kMessageLoopRoundMs);

        // An LV2 plug-in reports its latency on an output port, which a host reads after running it.
        if (format == Format::lv2 && instance->getLatencySamples() != expected)
            runSilentBlock();
    }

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

    if (format == Format::lv2)
    {
        const auto turtle = hostState.toString();
        const auto text = lv2ChunkTextIn (turtle);

        if (text.isEmpty())
        {
            ADD_FAILURE() << "The host saved no " << kLv2StateProperty << " property:\n" << turtle;
            return {};
        }

        juce::MemoryBlock chunk;
        chunk.fromBase64Encoding (turtle.substring (text.getStart(), text.getEnd()));
        return chunk;
    }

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
    if (format == Format::lv2)
    {
        // A host restores the Turtle it saved: the instance's current state with this chunk in its property.
        juce::MemoryBlock hostState;
        instance->getStateInformation (hostState);
        const auto turtle = hostState.toString();
        const auto text = lv2ChunkTextIn (turtle);

        if (text.isEmpty())
        {
            ADD_FAILURE() << "The host saved no " << kLv2StateProperty << " property:\n" << turtle;
            return;
        }

        const auto restored = turtle.replaceSection (text.getStart(), text.getLength(), chunk.toBase64Encoding());
        instance->setStateInformation (restored.toRawUTF8(), (int) restored.getNumBytesAsUTF8());

        // The plug-in tells the host its restored parameter values on its output port, the next time it runs.
        if (prepared)
            runSilentBlock();

        return;
    }

    juce::XmlElement hostState ("VST3PluginState");
    hostState.createNewChildElement ("IComponent")->addTextElement (chunk.toBase64Encoding());

    juce::MemoryBlock data;
    juce::AudioProcessor::copyXmlToBinary (hostState, data);
    instance->setStateInformation (data.getData(), (int) data.getSize());
}
