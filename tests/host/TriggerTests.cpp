#include "HostedMarlune.h"
#include "TestSignals.h"
#include "curves/Curve.h"
#include "curves/FactoryShapes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using Set = juce::AudioChannelSet;

    constexpr float kInputLevel = 0.5f;
    constexpr double kBpm = 100.0;
    // The curve reaches the output through a 4097-point table; one sample of misalignment is several times this.
    constexpr float kCurveTolerance = 1.0e-4f;

    // Curve positions checked after each trigger: the dip, the floor, the rise, the held top, and past the
    // end at `audioEnd` 0.97 where the gain is back at 1.
    const double checkedPositions[] = { 0.0, 0.005, 0.012, 0.05, 0.1, 0.2, 0.3, 0.45, 0.55, 0.8, 0.99, 1.2 };

    struct TriggerCase
    {
        const char* description;
        double sampleRate;
        bool monoMain;
        bool monoSidechain;
        bool noteMode;
        int latency;
        int rampLength;
    };

    void PrintTo (const TriggerCase& c, std::ostream* os)
    {
        *os << c.description;
    }

    juce::AudioProcessor::BusesLayout layoutWithSidechain (bool monoMain, const Set& sidechain)
    {
        const auto main = monoMain ? Set::mono() : Set::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = { main, sidechain };
        layout.outputBuses = { main };
        return layout;
    }

    /** An instance with its sidechain connected, in AUDIO or NOTE mode, under a transport at 100 BPM. */
    class HostTriggers : public testing::TestWithParam<TriggerCase>
    {
    protected:
        void SetUp() override
        {
            const auto& c = GetParam();
            hosted = std::make_unique<HostedMarlune> (c.sampleRate, 480);
            ASSERT_TRUE (hosted->setLayout (layoutWithSidechain (c.monoMain, c.monoSidechain ? Set::mono() : Set::stereo())));
            hosted->prepare();
            hosted->setParameter (c.noteMode ? "Note triggering" : "Mode", 1.0f);
            // The curve's own gains, to the sample: SMOOTH, on for new instances, off.
            hosted->setParameter ("Smooth", 0.0f);

            playHead = std::make_unique<ScriptedPlayHead> (c.sampleRate, kBpm, true);
            hosted->setPlayHead (*playHead);
        }

        int mainChannels() const { return GetParam().monoMain ? 1 : 2; }
        int sidechainChannels() const { return GetParam().monoSidechain ? 1 : 2; }
        double samplesPerPeriod() const { return 60.0 / kBpm * GetParam().sampleRate; }

        /** Main input held at one level with silence on the sidechain, two seconds long. */
        juce::AudioBuffer<float> makeInput() const
        {
            auto input = TestSignals::constant (mainChannels() + sidechainChannels(), (int) (2.0 * GetParam().sampleRate),
                                                kInputLevel);

            for (int channel = mainChannels(); channel < input.getNumChannels(); ++channel)
                input.clear (channel, 0, input.getNumSamples());

            return input;
        }

        float gainAt (const juce::AudioBuffer<float>& output, int sample, int channel = 0) const
        {
            return output.getSample (channel, sample) / kInputLevel;
        }

        /** Checks the ducking that a trigger at `trigger` (input samples) produces at the output. */
        void expectCurveAfter (const juce::AudioBuffer<float>& output, int trigger, int latency) const
        {
            const auto curve = factoryShape (0);
            const auto rampLength = GetParam().rampLength;
            const auto start = trigger + latency;

            // Unity until the lead-in ramp, which glides to the curve's first level over 6 ms before it starts.
            EXPECT_NEAR (gainAt (output, start - rampLength - 2), 1.0f, 1.0e-6f) << "before the lead-in of " << trigger;
            EXPECT_NEAR (gainAt (output, start - rampLength / 2), 1.0f + (curve.points[0].y - 1.0f) * 0.5f, 0.01f)
                << "half-way through the lead-in of " << trigger;

            for (const auto position : checkedPositions)
            {
                const auto offset = (int) std::round (position * samplesPerPeriod());
                const auto expected = position < 0.97 ? evaluateCurve (curve, (float) (offset / samplesPerPeriod())) : 1.0f;

                for (int channel = 0; channel < output.getNumChannels(); ++channel)
                    EXPECT_NEAR (gainAt (output, start + offset, channel), expected, kCurveTolerance)
                        << "trigger at " << trigger << ", curve position " << position << ", channel " << channel;
            }
        }

        std::unique_ptr<HostedMarlune> hosted;
        std::unique_ptr<ScriptedPlayHead> playHead;
    };
}

TEST_P (HostTriggers, DuckTheOutputFromEachTriggerAfterTheReportedLatency)
{
    const auto& c = GetParam();
    ASSERT_EQ (hosted->waitForLatency (c.latency), c.latency);

    const std::vector<int> triggers { (int) (0.25 * c.sampleRate), (int) (1.25 * c.sampleRate) };
    auto input = makeInput();
    juce::MidiBuffer midi;

    if (c.noteMode)
    {
        // Any channel triggers; a note-off and a note-on of velocity 0 in between do not.
        midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), triggers[0]);
        midi.addEvent (juce::MidiMessage::noteOff (1, 36), triggers[0] + (int) (0.9 * samplesPerPeriod()));
        midi.addEvent (juce::MidiMessage::noteOn (1, 38, (juce::uint8) 0), triggers[0] + (int) (1.1 * samplesPerPeriod()));
        midi.addEvent (juce::MidiMessage::noteOn (10, 40, (juce::uint8) 7), triggers[1]);
    }
    else
    {
        TestSignals::addKicks (input, mainChannels(), sidechainChannels(), c.sampleRate, triggers, 0.9f);
    }

    const auto output = hosted->process (input, midi);
    ASSERT_EQ (output.getNumChannels(), mainChannels());

    // The lookahead line starts out empty, then passes the input on at unity until the first trigger.
    for (int i = 0; i < c.latency; ++i)
        ASSERT_NEAR (gainAt (output, i), 0.0f, 1.0e-6f) << "at sample " << i;

    for (const auto trigger : triggers)
        expectCurveAfter (output, trigger, c.latency);

    // Between the end of the first curve and the next lead-in nothing ducks, whatever MIDI arrived.
    const auto quietStart = triggers[0] + c.latency + (int) samplesPerPeriod();
    const auto quietEnd = triggers[1] + c.latency - c.rampLength - 2;

    for (int i = quietStart; i < quietEnd; i += 17)
        ASSERT_NEAR (gainAt (output, i), 1.0f, 1.0e-6f) << "at sample " << i;
}

INSTANTIATE_TEST_SUITE_P (
    Modes, HostTriggers,
    testing::Values (TriggerCase { "AUDIO, stereo sidechain, 44.1 kHz", 44100.0, false, false, false, 706, 265 },
                     TriggerCase { "AUDIO, mono sidechain, 48 kHz", 48000.0, false, true, false, 768, 288 },
                     TriggerCase { "AUDIO, mono main, stereo sidechain, 48 kHz", 48000.0, true, false, false, 768, 288 },
                     TriggerCase { "NOTE, 44.1 kHz", 44100.0, false, false, true, 265, 265 },
                     TriggerCase { "NOTE, mono main, 48 kHz", 48000.0, true, true, true, 288, 288 }),
    [] (const testing::TestParamInfo<TriggerCase>& caseInfo)
    {
        // Named after the case: the LV2 run leaves out the mono ones by name (its bundle is stereo only).
        auto name = juce::String (caseInfo.param.description).replace (".", "_").retainCharacters (
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 _");
        return name.replaceCharacter (' ', '_').toStdString();
    });

namespace
{
    struct UnconnectedCase
    {
        const char* description;
        bool setLayout;
        bool monoMain;
    };

    /** A prepared AUDIO-mode instance at 44.1 kHz in the given layout, with the transport playing. */
    std::unique_ptr<HostedMarlune> makeAudioModeInstance (const juce::AudioProcessor::BusesLayout* layout,
                                                          ScriptedPlayHead& playHead)
    {
        auto hosted = std::make_unique<HostedMarlune> (44100.0, 512);

        if (layout != nullptr && ! hosted->setLayout (*layout))
            ADD_FAILURE() << "The layout was refused";

        hosted->prepare();
        hosted->setParameter ("Mode", 1.0f);
        // Bare thumps against exact thresholds: the full-range detector's case.
        hosted->setParameter ("Kick focus", 0.0f);
        hosted->setPlayHead (playHead);
        return hosted;
    }

    float lowestGain (const juce::AudioBuffer<float>& output, int from)
    {
        auto lowest = 1.0f;

        for (int i = from; i < output.getNumSamples(); ++i)
            lowest = juce::jmin (lowest, output.getSample (0, i) / kInputLevel);

        return lowest;
    }
}

TEST (AudioModeWithoutSidechain, PassesTheInputDelayedByTheLatencyAtUnity)
{
    // Kicks on the main input must not trigger anything: only the sidechain does.
    for (const auto& c : { UnconnectedCase { "sidechain left inactive by the host", false, false },
                           UnconnectedCase { "sidechain disabled by the host", true, false },
                           UnconnectedCase { "mono, sidechain disabled", true, true } })
    {
        SCOPED_TRACE (c.description);

        const auto layout = layoutWithSidechain (c.monoMain, Set::disabled());
        ScriptedPlayHead playHead (44100.0, kBpm, true);
        const auto hosted = makeAudioModeInstance (c.setLayout ? &layout : nullptr, playHead);
        ASSERT_EQ (hosted->waitForLatency (706), 706);
        ASSERT_EQ (hosted->getInstance().getTotalNumInputChannels(), c.monoMain ? 1 : 2);

        auto input = TestSignals::noise (c.monoMain ? 1 : 2, 88200, 0.3f);
        TestSignals::addKicks (input, 0, input.getNumChannels(), 44100.0, { 11025, 44100 }, 0.6f);

        EXPECT_LT (TestSignals::maxDifferenceFromDelayed (hosted->process (input), input, 706), 1.0e-6f);
    }
}

TEST (AudioModeThreshold, DecidesWhichKicksDuckTheOutput)
{
    struct Case
    {
        float kickPeak;
        float thresholdDb;
        bool ducks;
    };

    for (const auto& c : { Case { 0.2f, -10.0f, false }, Case { 0.2f, -20.0f, true }, Case { 0.05f, -30.0f, true },
                           Case { 0.02f, -30.0f, false }, Case { 0.9f, 0.0f, false }, Case { 0.9f, -1.0f, true } })
    {
        SCOPED_TRACE ("kick peak " + juce::String (c.kickPeak) + ", threshold " + juce::String (c.thresholdDb) + " dB");

        const auto layout = layoutWithSidechain (false, Set::mono());
        ScriptedPlayHead playHead (44100.0, kBpm, true);
        const auto hosted = makeAudioModeInstance (&layout, playHead);
        hosted->setParameter ("Audio trigger threshold", (c.thresholdDb + 60.0f) / 60.0f);

        auto input = TestSignals::constant (3, 22050, kInputLevel);
        input.clear (2, 0, input.getNumSamples());
        TestSignals::addKicks (input, 2, 1, 44100.0, { 4410 }, c.kickPeak);

        const auto output = hosted->process (input);

        if (c.ducks)
            EXPECT_LT (lowestGain (output, 706), 1.0e-3f);
        else
            EXPECT_NEAR (lowestGain (output, 706), 1.0f, 1.0e-6f);
    }
}

TEST (AudioModeRetrigger, LegacyGapHasNoAudibleEffect)
{
    const auto render = [] (float retrigger)
    {
        const auto layout = layoutWithSidechain (false, Set::stereo());
        ScriptedPlayHead playHead (44100.0, kBpm, true);
        const auto hosted = makeAudioModeInstance (&layout, playHead);
        hosted->setParameter ("Legacy retrigger gap (unused)", retrigger);

        auto input = TestSignals::noise (4, 44100, 0.4f);
        input.clear (2, 0, input.getNumSamples());
        input.clear (3, 0, input.getNumSamples());
        // Kicks closer together than the longest gap would allow.
        TestSignals::addKicks (input, 2, 2, 44100.0, { 2205, 8820, 15435, 30870 }, 0.8f);
        return hosted->process (input);
    };

    const auto shortest = render (0.0f);
    const auto longest = render (1.0f);

    EXPECT_LT (lowestGain (shortest, 706), 0.5f) << "the kicks must duck for the comparison to mean anything";
    EXPECT_LT (TestSignals::maxDifferenceFromDelayed (longest, shortest, 0), 1.0e-7f);
}
