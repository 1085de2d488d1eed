/*
 * Loads both builds of the plug-in in one host program and compares them. The first test passes a
 * state chunk from the VST3 to the LV2 and back and compares the bytes; the second renders one
 * input through each format and compares the samples. Both start from the same edited chunk, and
 * the render waits for the expected latency before it plays.
 */
#include "HostedMarlune.h"
#include "StateText.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

// Marlune.lv2 beside Marlune.vst3 in one host: the same chunk, and the same sound from the same state.

namespace
{
    using Format = HostedMarlune::Format;

    constexpr double kSampleRate = 48000.0;
    constexpr int kBlockSize = 256;

    juce::MemoryBlock editedChunk()
    {
        auto settings = StateText::editedPreset (5, 80.0f, 1.0f, 2.0f, -30.0f, 1000);
        settings.lookahead = true;
        return StateText::toChunk (StateText::makeXml (settings));
    }

    juce::AudioProcessor::BusesLayout stereoWithSidechain()
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo() };
        layout.outputBuses = { juce::AudioChannelSet::stereo() };
        return layout;
    }
}

TEST (Lv2CrossFormat, AChunkSavedByEitherFormatRestoresIntoTheOtherAndSavesTheSameBytes)
{
    HostedMarlune vst3 (Format::vst3, kSampleRate, kBlockSize);
    vst3.restorePluginChunk (editedChunk());
    const auto fromVst3 = vst3.savePluginChunk();
    // Two empty chunks would compare equal, so an empty one has to fail first.
    ASSERT_GT (fromVst3.getSize(), 0u);

    HostedMarlune lv2 (Format::lv2, kSampleRate, kBlockSize);
    lv2.restorePluginChunk (fromVst3);
    const auto fromLv2 = lv2.savePluginChunk();
    EXPECT_EQ (fromLv2, fromVst3);

    HostedMarlune backInVst3 (Format::vst3, kSampleRate, kBlockSize);
    backInVst3.restorePluginChunk (fromLv2);
    EXPECT_EQ (backInVst3.savePluginChunk(), fromVst3);
}

TEST (Lv2CrossFormat, TheSameStateDucksTheSameSidechainKicksIdenticallyInBothFormats)
{
    auto input = TestSignals::noise (4, 48000, 0.5f);
    // The sidechain pair is silenced before the kicks are added, so they are all it holds, while
    // the main pair keeps its noise.
    input.clear (2, 0, input.getNumSamples());
    input.clear (3, 0, input.getNumSamples());
    TestSignals::addKicks (input, 2, 2, kSampleRate, { 3000, 17111, 30017 }, 0.8f);

    const auto render = [&input] (Format format)
    {
        HostedMarlune hosted (format, kSampleRate, kBlockSize);
        EXPECT_TRUE (hosted.setLayout (stereoWithSidechain()));
        hosted.prepare();
        hosted.restorePluginChunk (editedChunk());
        // Lookahead in the chunk gives 16 ms, which is 768 samples here; seeing that value shows
        // the restored state has reached the host before audio runs.
        EXPECT_EQ (hosted.waitForLatency (768), 768) << "AUDIO with lookahead at 48 kHz";
        return hosted.process (input);
    };

    const auto vst3 = render (Format::vst3);
    const auto lv2 = render (Format::lv2);

    ASSERT_EQ (lv2.getNumChannels(), vst3.getNumChannels());
    EXPECT_EQ (TestSignals::maxDifferenceFromDelayed (lv2, vst3, 0), 0.0f);
    // The input is shifted by the latency, so the plain delay does not count as a difference.
    EXPECT_GT (TestSignals::maxDifferenceFromDelayed (lv2, input, 768), 0.1f)
        << "the kicks must duck for the comparison to mean anything";
}
