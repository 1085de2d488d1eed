/*
 * Checks that the host's bypass returns the input untouched apart from the delay the instance
 * reports. SetUp() builds an instance with a connected sidechain, waits until the case's latency
 * is in force and only then attaches a playing transport. One test keeps bypass on while
 * transport, kicks and notes are all present; the other feeds trigger-free noise in stretches
 * through processToggling(), with bypass changing along the way. Both compare the whole output
 * with the input delayed by the reported latency.
 */
#include "HostedMarlune.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

namespace
{
    struct BypassCase
    {
        const char* description;
        double sampleRate;
        bool audioMode;
        bool noteTrigger;
        // In samples. The values below fit 16 ms for AUDIO and 6 ms for NOTE, rounded to whole
        // samples: at 44.1 kHz 705.6 becomes 706 and 264.6 becomes 265.
        int latency;
    };

    void PrintTo (const BypassCase& c, std::ostream* os)
    {
        *os << c.description;
    }

    const BypassCase syncCases[] = {
        { "SYNC at 44.1 kHz", 44100.0, false, false, 0 },
        { "SYNC at 48 kHz", 48000.0, false, false, 0 },
    };

    // The last case also selects AUDIO and still expects the NOTE latency, 288 rather than 768:
    // note triggering takes precedence over the mode.
    const BypassCase triggerCases[] = {
        { "AUDIO at 44.1 kHz", 44100.0, true, false, 706 },
        { "AUDIO at 48 kHz", 48000.0, true, false, 768 },
        { "NOTE at 44.1 kHz", 44100.0, false, true, 265 },
        { "NOTE at 48 kHz", 48000.0, true, true, 288 },
    };

    /** A prepared instance with its sidechain connected, in the case's mode, with the host's transport
        playing at 120 BPM. */
    class HostBypass : public testing::TestWithParam<BypassCase>
    {
    protected:
        void SetUp() override
        {
            const auto& c = GetParam();
            hosted = std::make_unique<HostedMarlune> (c.sampleRate, 512);

            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses = { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo() };
            layout.outputBuses = { juce::AudioChannelSet::stereo() };
            ASSERT_TRUE (hosted->setLayout (layout));

            hosted->prepare();
            hosted->setParameter ("Mode", c.audioMode ? 1.0f : 0.0f);
            hosted->setParameter ("Note triggering", c.noteTrigger ? 1.0f : 0.0f);
            // A fatal failure here keeps the test body from running, which would otherwise compare
            // against the wrong delay.
            ASSERT_EQ (hosted->waitForLatency (c.latency), c.latency);

            playHead = std::make_unique<ScriptedPlayHead> (c.sampleRate, 120.0, true);
            hosted->setPlayHead (*playHead);
        }

        /** Runs the input in stretches of `stretch` samples, switching the host's bypass before each one. */
        juce::AudioBuffer<float> processToggling (const juce::AudioBuffer<float>& input, int stretch,
                                                  const std::vector<bool>& bypassPattern)
        {
            juce::AudioBuffer<float> output (input.getNumChannels(), input.getNumSamples());

            // The same instance keeps running from one stretch to the next, so the joined output
            // can be compared as one signal. One second at 44.1 kHz gives fourteen stretches of
            // 3000 and a last one of 2100.
            for (int start = 0, index = 0; start < input.getNumSamples(); start += stretch, ++index)
            {
                const auto length = juce::jmin (stretch, input.getNumSamples() - start);
                hosted->setBypassed (bypassPattern[(size_t) index % bypassPattern.size()]);

                juce::AudioBuffer<float> part (input.getNumChannels(), length);
                for (int channel = 0; channel < input.getNumChannels(); ++channel)
                    part.copyFrom (channel, 0, input, channel, start, length);

                const auto processed = hosted->process (part);
                for (int channel = 0; channel < input.getNumChannels(); ++channel)
                    output.copyFrom (channel, start, processed, channel, 0, length);
            }

            return output;
        }

        std::unique_ptr<HostedMarlune> hosted;
        std::unique_ptr<ScriptedPlayHead> playHead;
    };

    class HostBypassToggling : public HostBypass
    {
    };
}

TEST_P (HostBypass, RemovesTheDuckingButKeepsTheReportedLatency)
{
    // Everything that would duck is present: the transport plays, kicks hit the sidechain, notes arrive.
    const auto sampleRate = GetParam().sampleRate;
    auto input = TestSignals::noise (4, (int) sampleRate, 0.5f);
    input.clear (2, 0, input.getNumSamples());
    input.clear (3, 0, input.getNumSamples());

    std::vector<int> kickStarts;
    juce::MidiBuffer notes;

    // At 44.1 kHz the triggers fall on 4410, 15435, 26460 and 37485, each a kick and a note
    // together.
    for (auto start = (int) (0.1 * sampleRate); start < input.getNumSamples(); start += (int) (0.25 * sampleRate))
    {
        kickStarts.push_back (start);
        notes.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), start);
    }

    TestSignals::addKicks (input, 2, 2, sampleRate, kickStarts, 0.9f);

    hosted->setBypassed (true);
    const auto output = hosted->process (input, notes);

    EXPECT_LT (TestSignals::maxDifferenceFromDelayed (output, input, hosted->getInstance().getLatencySamples()),
               1.0e-6f);
}

TEST_P (HostBypassToggling, NeverShiftsTheAudioInTime)
{
    // Without triggers the active stretches pass the input at unity too, so bypassed and active stretches
    // alike must be the input delayed by the one reported latency.
    const auto input = TestSignals::noise (2, (int) GetParam().sampleRate, 0.5f);
    // The pattern repeats every 15000 samples: 3000 bypassed, 6000 active, 3000 bypassed, 3000
    // active.
    const auto output = processToggling (input, 3000, { true, false, false, true, false });

    EXPECT_LT (TestSignals::maxDifferenceFromDelayed (output, input, hosted->getInstance().getLatencySamples()),
               1.0e-6f);
}

INSTANTIATE_TEST_SUITE_P (Sync, HostBypass, testing::ValuesIn (syncCases));
INSTANTIATE_TEST_SUITE_P (Triggers, HostBypass, testing::ValuesIn (triggerCases));
// SYNC is left out here, because its active stretches would duck under the playing transport and
// no longer match the input.
INSTANTIATE_TEST_SUITE_P (Triggers, HostBypassToggling, testing::ValuesIn (triggerCases));
