/*
 * Runs the hosted plug-in through a grid of rates, block sizes, modes and band settings, then
 * through repeated preparations, then through random automation. A test sets the bus layout first,
 * prepares the instance, feeds it signals built by the Conformance helpers, and checks the output
 * for unusable samples and for a peak above a ceiling. The preparation and automation tests also
 * compare the reported latency with Conformance::expectedLatency. One instance lives through a
 * whole test case, so whatever it keeps from an earlier setting is carried into the next one.
 */
#include "ConformanceSupport.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

namespace
{
    constexpr int kLargestBlock = 4096;
    constexpr double kBpm = 128.0;
    // A minimum length, so that tiny blocks still run past both trigger times of the support code,
    // 0.01 s and 0.05 s.
    constexpr double kRunSeconds = 0.08;
    // Crossover bands summed back can overshoot the input a little; a broken filter overshoots by far more.
    constexpr float kOutputCeiling = 1.0f;

    // Band edges thrown about every sub-block make the crossover ring; an unstable filter goes far beyond this.
    constexpr float kAutomationCeiling = 2.0f;

    // The host in the grid test is constructed with kLargestBlock, so a larger entry here needs
    // that constant raised too.
    const int blockSizes[] = { 1, 7, 64, 512, kLargestBlock };

    struct ModeSetting
    {
        const char* name;
        float mode;
        float noteTrigger;
    };

    // Mode and note triggering are separate parameters, and NOTE is reached with Mode at 0. Having
    // both on is left to the automation test.
    const ModeSetting modeSettings[] = { { "SYNC", 0.0f, 0.0f }, { "AUDIO", 1.0f, 0.0f }, { "NOTE", 0.0f, 1.0f } };

    struct GridCase
    {
        double sampleRate;
        bool sidechain;
    };

    // GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
    // GridCase. Without it a failing case is shown as raw bytes.
    void PrintTo (const GridCase& c, std::ostream* os)
    {
        *os << c.sampleRate << " Hz, sidechain " << (c.sidechain ? "enabled" : "disabled");
    }

    /** Full blocks, then shorter ones down to a single sample: hosts may always send fewer samples than they
        prepared for. */
    std::vector<int> shrinkingBlocks (int blockSize)
    {
        // A size of 64 gives 64, 21, 1, 63. For a size of 1 both the division and the subtraction
        // give 0, and jmax lifts them back to 1.
        return { blockSize, juce::jmax (1, blockSize / 3), 1, juce::jmax (1, blockSize - 1) };
    }

    // Returns void because ASSERT_NE needs that. An unknown name records a failure and leaves this
    // helper before the pointer is used, but the calling test goes on.
    void setHostParameter (HostedMarlune& hosted, const char* name, float value)
    {
        auto* parameter = hosted.findParameter (name);
        ASSERT_NE (parameter, nullptr) << name;
        parameter->setValue (value);
    }

    class ConformanceProcessingGrid : public testing::TestWithParam<GridCase>
    {
    };
}

TEST_P (ConformanceProcessingGrid, EveryBlockSizeModeAndBandSettingGivesUsableOutput)
{
    const auto& c = GetParam();
    HostedMarlune hosted (c.sampleRate, kLargestBlock);
    ASSERT_TRUE (hosted.setLayout (Conformance::stereoLayout (c.sidechain)));

    auto& instance = hosted.getInstance();
    ScriptedPlayHead playHead (c.sampleRate, kBpm, true, 1.7);
    hosted.setPlayHead (playHead);

    for (const auto blockSize : blockSizes)
    {
        // The sizes rise from 1 to 4096 on one instance with no release in between, so buffers
        // sized for a smaller block have to grow here.
        instance.prepareToPlay (c.sampleRate, blockSize);
        // An LV2 host connects the sidechain whether or not anything is routed to it.
        const auto lv2 = HostedMarlune::getFormat() == HostedMarlune::Format::lv2;
        ASSERT_EQ (instance.getTotalNumInputChannels(), c.sidechain || lv2 ? 4 : 2);

        // Three full blocks or 0.08 s, whichever is longer. At 22050 Hz a block of 64 runs for
        // 1764 samples, while a block of 4096 runs for 12288.
        const auto numSamples = juce::jmax (3 * blockSize, juce::roundToInt (kRunSeconds * c.sampleRate));
        const auto drive = Conformance::makeDrive (instance, numSamples, c.sampleRate);
        const auto notes = Conformance::makeNotes (c.sampleRate);

        for (const auto& mode : modeSettings)
        {
            for (const auto band : { false, true })
            {
                SCOPED_TRACE ("block " + juce::String (blockSize) + ", " + mode.name + ", band only "
                              + (band ? "on" : "off"));

                setHostParameter (hosted, "Mode", mode.mode);
                setHostParameter (hosted, "Note triggering", mode.noteTrigger);
                setHostParameter (hosted, "Band only", band ? 1.0f : 0.0f);

                const auto output = hosted.process (drive, notes, shrinkingBlocks (blockSize));
                EXPECT_EQ (Conformance::countUnusableSamples (output), 0) << "NaN, infinite or denormal output";
                EXPECT_LE (Conformance::peakOf (output), kOutputCeiling);
            }
        }
    }
}

// Twelve cases, each making 5 block sizes x 3 modes x 2 band settings = 30 passes.
INSTANTIATE_TEST_SUITE_P (ConformanceRatesAndSidechain, ConformanceProcessingGrid,
                          testing::Values (GridCase { 22050.0, false }, GridCase { 22050.0, true },
                                           GridCase { 44100.0, false }, GridCase { 44100.0, true },
                                           GridCase { 48000.0, false }, GridCase { 48000.0, true },
                                           GridCase { 88200.0, false }, GridCase { 88200.0, true },
                                           GridCase { 96000.0, false }, GridCase { 96000.0, true },
                                           GridCase { 192000.0, false }, GridCase { 192000.0, true }));

// Walks one instance through the steps in order, so each preparation starts from what the previous
// rate left behind. Reordering the steps changes which transitions are covered.
TEST (ConformancePrepare, RepeatedAndChangedPreparationsKeepTheOutputUsableAndTheLatencyRight)
{
    struct Step
    {
        const char* description;
        double sampleRate;
        bool releaseFirst;
    };

    // Hosts re-prepare with and without releasing in between, sometimes twice at the same rate.
    const Step steps[] = {
        { "first preparation at 44.1 kHz", 44100.0, false },
        { "again at 44.1 kHz after a release", 44100.0, true },
        { "at 96 kHz without a release", 96000.0, false },
        { "at 96 kHz once more without a release", 96000.0, false },
        { "at 22.05 kHz after a release", 22050.0, true },
        { "at 192 kHz without a release", 192000.0, false },
        { "at 48 kHz after a release", 48000.0, true },
    };

    HostedMarlune hosted (44100.0, 512);
    ASSERT_TRUE (hosted.setLayout (Conformance::stereoLayout (true)));

    auto& instance = hosted.getInstance();
    instance.prepareToPlay (44100.0, 512);
    // AUDIO is chosen because its latency depends on the rate. In SYNC the expected value is 0
    // everywhere, and a stale latency would go unnoticed.
    hosted.setParameter ("Mode", 1.0f);

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.description);

        if (step.releaseFirst)
        {
            // The second call checks that releasing an instance that is already released does no
            // harm.
            instance.releaseResources();
            instance.releaseResources();
        }

        instance.prepareToPlay (step.sampleRate, 512);

        // 16 ms gives 353 samples at 22.05 kHz, 706 at 44.1 kHz and 3072 at 192 kHz, so a value
        // kept from another rate fails.
        const auto latency = Conformance::expectedLatency (step.sampleRate, true, false);
        EXPECT_EQ (hosted.waitForLatency (latency), latency);

        // A silent sidechain triggers nothing, so the output is the input delayed and nothing else.
        auto drive = Conformance::makeDrive (instance, juce::roundToInt (0.1 * step.sampleRate), step.sampleRate);
        // With both buses stereo, channels 2 and 3 are the sidechain pair.
        drive.clear (2, 0, drive.getNumSamples());
        drive.clear (3, 0, drive.getNumSamples());
        const auto output = hosted.process (drive);
        EXPECT_EQ (Conformance::countUnusableSamples (output), 0);
        EXPECT_LE (Conformance::peakOf (output), kOutputCeiling);

        // The lookahead line was sized for this rate: the input comes out exactly one latency later.
        EXPECT_LT (TestSignals::maxDifferenceFromDelayed (output, drive, latency), 1.0e-6f);
    }
}

namespace
{
    struct AutomationCase
    {
        double sampleRate;
        juce::int64 seed;
    };

    void PrintTo (const AutomationCase& c, std::ostream* os)
    {
        *os << c.sampleRate << " Hz, seed " << c.seed;
    }

    class ConformanceAutomation : public testing::TestWithParam<AutomationCase>
    {
    };
}

TEST_P (ConformanceAutomation, RandomValuesEverySubBlockWithTheModeTogglingKeepOutputUsableAndLatencyRight)
{
    // A check comes after 16 x 32 = 512 samples, and 24 checks make 384 sub-blocks. The sub-blocks
    // are well below the 512 samples given to the host.
    constexpr int kSubBlock = 32;
    constexpr int kSubBlocksPerCheck = 16;
    constexpr int kChecks = 24;

    const auto& c = GetParam();
    SCOPED_TRACE ("seed " + juce::String (c.seed));

    HostedMarlune hosted (c.sampleRate, 512);
    ASSERT_TRUE (hosted.setLayout (Conformance::stereoLayout (true)));
    hosted.prepare();

    auto& instance = hosted.getInstance();
    auto* mode = hosted.findParameter ("Mode");
    auto* noteTrigger = hosted.findParameter ("Note triggering");
    ASSERT_NE (mode, nullptr);
    ASSERT_NE (noteTrigger, nullptr);

    ScriptedPlayHead playHead (c.sampleRate, 97.0, true);
    // processBlock is called directly in this test, so the play head is attached to the instance
    // here and advanced by hand after each sub-block.
    instance.setPlayHead (&playHead);

    juce::Random random (c.seed);
    // 2048 samples, a whole number of sub-blocks. The start offset is therefore a multiple of 32,
    // and the copy below cannot run past the end when it wraps.
    const auto drive = Conformance::makeDrive (instance, kSubBlock * kSubBlocksPerCheck * 4, c.sampleRate);
    juce::AudioBuffer<float> block (instance.getTotalNumInputChannels(), kSubBlock);
    juce::MidiBuffer midi;

    for (int check = 0, subBlock = 0; check < kChecks; ++check)
    {
        // Declared outside the inner loop because the latency check needs the switches as the last
        // sub-block left them.
        auto audioMode = false;
        auto noteMode = false;

        for (int i = 0; i < kSubBlocksPerCheck; ++i, ++subBlock)
        {
            // Has to come before the two switches are set, since it also writes random values to
            // them.
            Conformance::randomiseParameters (instance, random);

            // Both switches flip on every block, in a pattern that passes through every combination.
            audioMode = subBlock % 2 == 1;
            // A check ends on an odd sub-block, so AUDIO is on at that point. Adding the check
            // number makes note triggering alternate there: on after check 0, off after check 1.
            // Without it the latency would be compared in the same mode each time.
            noteMode = (subBlock / 2 + check) % 2 == 1;
            mode->setValue (audioMode ? 1.0f : 0.0f);
            noteTrigger->setValue (noteMode ? 1.0f : 0.0f);

            const auto start = (subBlock * kSubBlock) % drive.getNumSamples();
            for (int channel = 0; channel < block.getNumChannels(); ++channel)
                block.copyFrom (channel, 0, drive, channel, start, kSubBlock);

            midi.clear();
            // The channel cycles through 1 to 16 and the position through 0 to 31, so notes fall
            // on every offset of a sub-block.
            midi.addEvent (juce::MidiMessage::noteOn (1 + subBlock % 16, 40, (juce::uint8) 90), subBlock % kSubBlock);

            instance.processBlock (block, midi);
            playHead.advance (kSubBlock);

            ASSERT_EQ (Conformance::countUnusableSamples (block), 0) << "sub-block " << subBlock;
            ASSERT_LE (Conformance::peakOf (block), kAutomationCeiling) << "sub-block " << subBlock;
        }

        // Lookahead was randomised along with the rest, so the expected latency depends on where
        // it ended up; above 0.5 counts as on.
        const auto lookahead = hosted.findParameter ("Lookahead")->getValue() > 0.5f;
        const auto latency = Conformance::expectedLatency (c.sampleRate, audioMode, noteMode, lookahead);
        EXPECT_EQ (hosted.waitForLatency (latency), latency) << "after sub-block " << subBlock;
    }

    // The play head was declared after the host and is destroyed before it, so the instance must
    // let go of the pointer first.
    instance.setPlayHead (nullptr);
}

INSTANTIATE_TEST_SUITE_P (ConformanceSeeds, ConformanceAutomation,
                          testing::Values (AutomationCase { 44100.0, 0x6175746f }, AutomationCase { 48000.0, 17 },
                                           AutomationCase { 88200.0, 2024 }, AutomationCase { 22050.0, 91 }));
