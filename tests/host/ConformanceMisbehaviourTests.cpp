/*
 * Feeds the hosted plug-in what a misbehaving host might send: audio before preparation, empty
 * blocks, junk MIDI, missing or broken transport values, and samples that are not finite or close
 * to overflow. Much of it goes through processOnce(), which calls processBlock directly, so the
 * test itself decides block length, events and play head; the rest uses the hosted wrapper. The
 * junk MIDI and tempo tests also require ducking, so a plug-in that merely passes audio through
 * fails them.
 */
#include "ConformanceSupport.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
    constexpr double kSampleRate = 44100.0;
    constexpr int kBlockSize = 256;
    constexpr float kLevel = 0.5f;

    /** One block of the given input through the instance; returns the output. */
    juce::AudioBuffer<float> processOnce (juce::AudioPluginInstance& instance, const juce::AudioBuffer<float>& input,
                                          juce::MidiBuffer midi = {})
    {
        // processBlock works in place, so it gets a copy and callers can reuse one input for many
        // blocks. The MIDI buffer comes by value for the same reason.
        auto block = input;
        instance.processBlock (block, midi);
        return block;
    }

    juce::AudioBuffer<float> heldInput (const juce::AudioPluginInstance& instance, int numSamples)
    {
        auto input = TestSignals::constant (instance.getTotalNumInputChannels(), numSamples, kLevel);

        // Channels past the main bus belong to the sidechain and are silenced, so the held level
        // reaches the main input alone. With no sidechain active the loop does nothing.
        for (int channel = instance.getMainBusNumInputChannels(); channel < input.getNumChannels(); ++channel)
            input.clear (channel, 0, numSamples);

        return input;
    }
}

TEST (ConformanceMisbehaviour, ProcessingBeforePreparationThenAsPreparedWorks)
{
    HostedMarlune hosted (kSampleRate, kBlockSize);
    auto& instance = hosted.getInstance();

    const auto early = processOnce (instance, TestSignals::noise (2, kBlockSize, 0.3f));
    EXPECT_EQ (Conformance::countUnusableSamples (early), 0);

    hosted.prepare();
    const auto input = TestSignals::noise (2, 4 * kBlockSize, 0.3f);
    const auto output = hosted.process (input);

    // SYNC with the transport stopped: the input passes unchanged.
    EXPECT_LT (TestSignals::maxDifferenceFromDelayed (output, input, 0), 1.0e-6f);
}

TEST (ConformanceMisbehaviour, EmptyBlocksChangeNothing)
{
    struct Case
    {
        const char* description;
        bool audioMode;
    };

    for (const auto& c : { Case { "SYNC", false }, Case { "AUDIO", true } })
    {
        SCOPED_TRACE (c.description);

        const auto render = [&c] (bool withEmptyBlocks)
        {
            HostedMarlune hosted (kSampleRate, kBlockSize);
            EXPECT_TRUE (hosted.setLayout (Conformance::stereoLayout (true)));
            hosted.prepare();
            hosted.setParameter ("Mode", c.audioMode ? 1.0f : 0.0f);

            ScriptedPlayHead playHead (kSampleRate, 120.0, true);
            hosted.setPlayHead (playHead);

            auto& instance = hosted.getInstance();
            const auto drive = Conformance::makeDrive (instance, 8 * kBlockSize, kSampleRate);
            juce::AudioBuffer<float> output (2, drive.getNumSamples());

            for (int start = 0; start < drive.getNumSamples(); start += kBlockSize)
            {
                if (withEmptyBlocks)
                {
                    // No samples, yet the full channel count, and a note-on at position 0 that
                    // already lies outside the block. The play head is not advanced for it, so the
                    // next real block continues where the last one ended.
                    juce::AudioBuffer<float> empty (drive.getNumChannels(), 0);
                    juce::MidiBuffer midi;
                    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
                    instance.processBlock (empty, midi);
                }

                juce::AudioBuffer<float> block (drive.getNumChannels(), kBlockSize);
                for (int channel = 0; channel < drive.getNumChannels(); ++channel)
                    block.copyFrom (channel, 0, drive, channel, start, kBlockSize);

                juce::MidiBuffer midi;
                instance.processBlock (block, midi);
                // Blocks are handed over directly here, so the transport has to be moved by hand;
                // otherwise every block would start at the same beat.
                playHead.advance (kBlockSize);

                for (int channel = 0; channel < 2; ++channel)
                    output.copyFrom (channel, start, block, channel, 0, kBlockSize);
            }

            return output;
        };

        const auto plain = render (false);
        const auto withEmpty = render (true);
        EXPECT_EQ (Conformance::countUnusableSamples (withEmpty), 0);
        // The bound is zero: both runs process identical real blocks in the same order, so even a
        // rounding difference means an empty block altered some state.
        EXPECT_LE (TestSignals::maxDifferenceFromDelayed (withEmpty, plain, 0), 0.0f);
    }
}

namespace
{
    struct MidiCase
    {
        const char* description;
        std::vector<juce::uint8> bytes;
        int position;   // relative to the block; may lie outside it
    };

    /** Messages that must not start the curve: sysex fragments (some holding note-on bytes), silent note-ons and
        note-ons placed outside the block. Shorter note-ons and running status cannot travel as VST3 events at
        all, and an unterminated sysex is dropped by the framework's VST3 client with a Debug assertion of its
        own, so none of those reaches the plug-in. */
    const std::vector<MidiCase>& junkMidi()
    {
        // Built on the first call and kept until exit, so the returned reference stays valid. The
        // last entry lands at 556, 300 samples past the block's end.
        static const std::vector<MidiCase> cases {
            { "sysex end alone", { 0xf7 }, 20 },
            { "empty sysex", { 0xf0, 0xf7 }, 30 },
            { "sysex holding a note-on", { 0xf0, 0x7e, 0x90, 0x3c, 0x64, 0xf7 }, 40 },
            { "note-on of velocity 0", { 0x95, 0x3c, 0x00 }, 50 },
            { "note-off", { 0x80, 0x3c, 0x40 }, 60 },
            { "controller", { 0xb0, 0x07, 0x64 }, 70 },
            { "note-on after the block", { 0x90, 0x3c, 0x64 }, kBlockSize + 300 },
        };

        return cases;
    }
}

TEST (ConformanceMisbehaviour, JunkMidiDoesNotTriggerAndARealNoteStillDoes)
{
    HostedMarlune hosted (kSampleRate, kBlockSize);
    hosted.prepare();
    hosted.setParameter ("Note triggering", 1.0f);
    const auto latency = Conformance::expectedLatency (kSampleRate, false, true);
    ASSERT_EQ (hosted.waitForLatency (latency), latency);

    auto& instance = hosted.getInstance();
    // A constant signal looks the same however far it is delayed, so the outputs below can be
    // compared with a delay of 0 despite the lookahead.
    const auto input = heldInput (instance, kBlockSize);

    // Past the lookahead line's initial silence before the junk arrives.
    for (int i = 0; i * kBlockSize < 2 * latency; ++i)
        processOnce (instance, input);

    // A trigger may show only in a later block, since the 265 samples BypassTests expects for this
    // mode exceed the block's 256; repeated rounds give it time to appear.
    for (int round = 0; round < 8; ++round)
    {
        juce::MidiBuffer junk;

        for (const auto& message : junkMidi())
            junk.addEvent (message.bytes.data(), (int) message.bytes.size(), message.position);

        const auto output = processOnce (instance, input, junk);
        EXPECT_EQ (Conformance::countUnusableSamples (output), 0);
        EXPECT_LT (TestSignals::maxDifferenceFromDelayed (output, input, 0), 1.0e-6f) << "round " << round;
    }

    juce::MidiBuffer note;
    note.addEvent (juce::MidiMessage::noteOn (2, 64, (juce::uint8) 100), 0);
    processOnce (instance, input, note);

    // getMagnitude gives a block's peak, so the limit is met only when one whole block stays below
    // half the held level. At a latency of 265 the loop covers five blocks, 1280 samples.
    auto lowest = 1.0f;
    for (int i = 0; i * kBlockSize < 4 * latency; ++i)
        lowest = juce::jmin (lowest, processOnce (instance, input).getMagnitude (0, 0, kBlockSize) / kLevel);

    EXPECT_LT (lowest, 0.5f) << "a well-formed note-on after the junk must still duck";
}

namespace
{
    /** A play head that returns nothing or, once told, one fixed set of values, however broken. */
    class UnreliablePlayHead final : public juce::AudioPlayHead
    {
    public:
        void returnNothing() { position.reset(); }

        void returnPosition (double bpm, double ppq, bool playing)
        {
            PositionInfo info;
            info.setTimeInSamples (0);
            info.setBpm (bpm);
            info.setPpqPosition (ppq);
            info.setIsPlaying (playing);
            position = info;
        }

        juce::Optional<PositionInfo> getPosition() const override
        {
            if (position.has_value())
                return *position;

            return {};
        }

    private:
        std::optional<PositionInfo> position;
    };

    struct PositionCase
    {
        const char* description;
        double bpm;
        double ppq;
    };

    constexpr auto kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr auto kInf = std::numeric_limits<double>::infinity();

    // The first ten entries break one value and keep the other plausible, 120 BPM or beat 1.25, so
    // a failure points to the value at fault; the last two break both.
    const PositionCase garbagePositions[] = {
        { "NaN tempo", kNaN, 1.25 },
        { "infinite tempo", kInf, 1.25 },
        { "negative tempo", -120.0, 1.25 },
        { "zero tempo", 0.0, 1.25 },
        { "huge tempo", 1.0e300, 1.25 },
        { "NaN position", 120.0, kNaN },
        { "infinite position", 120.0, kInf },
        { "minus infinite position", 120.0, -kInf },
        { "negative position", 120.0, -3.7 },
        { "huge position", 120.0, 1.0e300 },
        { "everything NaN", kNaN, kNaN },
        { "negative infinite tempo and position", -kInf, -kInf },
    };
}

TEST (ConformanceMisbehaviour, PlayHeadReturningNothingThenGarbageKeepsTheGainWithinUnity)
{
    HostedMarlune hosted (kSampleRate, kBlockSize);
    hosted.prepare();

    UnreliablePlayHead playHead;
    auto& instance = hosted.getInstance();
    instance.setPlayHead (&playHead);
    const auto input = heldInput (instance, kBlockSize);

    // The assertions return from this lambda alone: a failing case ends early, but the remaining
    // cases run and the play head is still detached at the end.
    const auto expectUsable = [&] (const char* description)
    {
        SCOPED_TRACE (description);

        for (int i = 0; i < 8; ++i)
        {
            const auto output = processOnce (instance, input);
            // Checked first, because comparisons with NaN are false and a search for peak or
            // minimum can pass over one.
            ASSERT_EQ (Conformance::countUnusableSamples (output), 0);
            // Input is held at 0.5, so output between 0 and 0.5 means a gain between 0 and 1; no
            // tolerance is granted.
            ASSERT_LE (output.getMagnitude (0, kBlockSize), kLevel);
            ASSERT_GE (output.findMinMax (0, 0, kBlockSize).getStart(), 0.0f);
        }
    };

    playHead.returnNothing();
    expectUsable ("nothing");

    // One instance takes all cases in turn, so damage that a broken value leaves in its state can
    // surface in a later case. Each is tried playing and stopped.
    for (const auto& c : garbagePositions)
    {
        playHead.returnPosition (c.bpm, c.ppq, true);
        expectUsable (c.description);
        playHead.returnPosition (c.bpm, c.ppq, false);
        expectUsable (c.description);
    }

    // The play head is destroyed before the instance, being declared after it, so the pointer has
    // to be cleared first.
    instance.setPlayHead (nullptr);
}

TEST (ConformanceMisbehaviour, UnusableTempoFallsBackTo120Bpm)
{
    // Against a host that reports 120 BPM with the same beat positions, the output must match exactly.
    const auto render = [] (double reportedBpm)
    {
        HostedMarlune hosted (kSampleRate, kBlockSize);
        hosted.prepare();

        UnreliablePlayHead playHead;
        auto& instance = hosted.getInstance();
        instance.setPlayHead (&playHead);
        const auto input = heldInput (instance, kBlockSize);
        juce::AudioBuffer<float> output (2, 40 * kBlockSize);

        for (int block = 0; block < 40; ++block)
        {
            // At 120 BPM two quarter notes pass per second, so each block moves on by 256 * 2 /
            // 44100, about 0.0116. The beat keeps to 120 BPM whatever tempo is reported, which
            // leaves the tempo as the one difference between renders.
            playHead.returnPosition (reportedBpm, block * kBlockSize * 2.0 / kSampleRate, true);
            const auto out = processOnce (instance, input);

            for (int channel = 0; channel < 2; ++channel)
                output.copyFrom (channel, block * kBlockSize, out, channel, 0, kBlockSize);
        }

        instance.setPlayHead (nullptr);
        return output;
    };

    const auto reference = render (120.0);
    ASSERT_LT (reference.findMinMax (0, 0, reference.getNumSamples()).getStart(), 0.5f * kLevel)
        << "the reference must duck for the comparison to mean anything";

    for (const auto bpm : { kNaN, kInf, -kInf, -90.0, 0.0 })
    {
        SCOPED_TRACE ("reported tempo " + juce::String (bpm));
        EXPECT_LT (TestSignals::maxDifferenceFromDelayed (render (bpm), reference, 0), 1.0e-6f);
    }
}

namespace
{
    struct ModeCase
    {
        const char* description;
        float mode;
        float noteTrigger;
        float band;
    };

    void PrintTo (const ModeCase& c, std::ostream* os)
    {
        *os << c.description;
    }

    /** An instance prepared in one mode, stereo with a sidechain, on a playing transport. */
    class ConformanceHostileInput : public testing::TestWithParam<ModeCase>
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (hosted.setLayout (Conformance::stereoLayout (true)));
            hosted.prepare();
            hosted.setParameter ("Mode", GetParam().mode);
            hosted.setParameter ("Note triggering", GetParam().noteTrigger);
            hosted.setParameter ("Band only", GetParam().band);
            hosted.setPlayHead (playHead);
        }

        // Declared before hosted and so destroyed after it: the play head outlives the instance
        // that refers to it.
        ScriptedPlayHead playHead { kSampleRate, 120.0, true };
        HostedMarlune hosted { kSampleRate, kBlockSize };
    };
}

TEST_P (ConformanceHostileInput, NonFiniteInputOnEveryBusGivesFiniteOutput)
{
    auto input = Conformance::makeDrive (hosted.getInstance(), 16 * kBlockSize, kSampleRate);
    const float poison[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min() };

    // Every 97th sample of the run is replaced, with channel and poison advancing together. With
    // four input channels NaN and +infinity land on the main pair, -infinity and the denormal on
    // the sidechain. 97 shares no factor with 256, so the hits fall at changing places within the
    // blocks.
    for (int i = 0; i < input.getNumSamples(); i += 97)
        input.setSample ((i / 97) % input.getNumChannels(), i, poison[(size_t) (i / 97) % std::size (poison)]);

    const auto output = hosted.process (input, Conformance::makeNotes (kSampleRate));
    EXPECT_EQ (Conformance::countUnusableSamples (output), 0);
    EXPECT_LE (Conformance::peakOf (output), 1.0f);
}

TEST_P (ConformanceHostileInput, InputNearTheFloatLimitGivesFiniteOutput)
{
    // A 3 kHz sine at 3e38 is finite but overflows any filter state it passes through.
    auto input = heldInput (hosted.getInstance(), 32 * kBlockSize);

    // Only the main input gets the sine; heldInput() left the sidechain silent. The largest float
    // is about 3.4e38, so a gain of 1.14 at a peak or the sum of two peaks already overflows to
    // infinity.
    for (int channel = 0; channel < hosted.getInstance().getMainBusNumInputChannels(); ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (channel, i, 3.0e38f * (float) std::sin (juce::MathConstants<double>::twoPi * 3000.0 * i / kSampleRate));

    const auto output = hosted.process (input, Conformance::makeNotes (kSampleRate));
    EXPECT_EQ (Conformance::countUnusableSamples (output), 0);
}

INSTANTIATE_TEST_SUITE_P (Modes, ConformanceHostileInput,
                          testing::Values (ModeCase { "SYNC", 0.0f, 0.0f, 0.0f }, ModeCase { "SYNC, band only", 0.0f, 0.0f, 1.0f },
                                           ModeCase { "AUDIO", 1.0f, 0.0f, 0.0f }, ModeCase { "AUDIO, band only", 1.0f, 0.0f, 1.0f },
                                           ModeCase { "NOTE, band only", 0.0f, 1.0f, 1.0f }));
