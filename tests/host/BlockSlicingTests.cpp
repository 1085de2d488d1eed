/*
 * Renders the same scripted signal three times, each on a new instance, and requires the results
 * to agree however the samples were cut into blocks. The parameter picks sample rate and trigger
 * mode; render() turns it into a configured instance, input and notes, and the test compares both
 * odd slicings with the default one. A check that the default run ducks comes first, since three
 * untouched outputs would agree too.
 */
#include "ConformanceSupport.h"
#include "HostedMarlune.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    constexpr float kInputLevel = 0.5f;

    struct SlicingCase
    {
        const char* description;
        double sampleRate;
        bool audioMode;
        bool noteMode;
    };

    void PrintTo (const SlicingCase& c, std::ostream* os)
    {
        *os << c.description;
    }

    /** 0.6 s of held input with kicks on the sidechain and notes, through a fresh instance in the case's
        mode under a playing transport, sliced into blocks as the pattern says. */
    juce::AudioBuffer<float> render (const SlicingCase& c, const std::vector<int>& blockPattern)
    {
        HostedMarlune hosted (c.sampleRate, 512);

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo() };
        layout.outputBuses = { juce::AudioChannelSet::stereo() };
        EXPECT_TRUE (hosted.setLayout (layout));

        hosted.prepare();
        hosted.setParameter ("Mode", c.audioMode ? 1.0f : 0.0f);
        hosted.setParameter ("Note triggering", c.noteMode ? 1.0f : 0.0f);

        ScriptedPlayHead playHead (c.sampleRate, 120.0, true, 3.3);
        hosted.setPlayHead (playHead);

        auto input = TestSignals::constant (4, (int) (0.6 * c.sampleRate), kInputLevel);
        // constant() fills all four channels; the sidechain pair must be silent between kicks, or
        // the held level would be on the trigger input as well.
        input.clear (2, 0, input.getNumSamples());
        input.clear (3, 0, input.getNumSamples());

        const std::vector<int> triggers { (int) (0.1 * c.sampleRate), (int) (0.37 * c.sampleRate) };
        TestSignals::addKicks (input, 2, 2, c.sampleRate, triggers, 0.9f);

        // Notes share the kicks' sample positions, 4410 for the first at 44.1 kHz, so AUDIO and
        // NOTE runs are triggered at the same points.
        juce::MidiBuffer notes;
        for (const auto trigger : triggers)
            notes.addEvent (juce::MidiMessage::noteOn (3, 60, (juce::uint8) 90), trigger);

        return hosted.process (input, notes, blockPattern);
    }

    class BlockSlicing : public testing::TestWithParam<SlicingCase>
    {
    };
}

TEST_P (BlockSlicing, IrregularAndSingleSampleBlocksGiveTheSameOutput)
{
    const auto regular = render (GetParam(), {});
    const auto irregular = render (GetParam(), { 1, 7, 64, 512, 33, 2, 480, 1, 1, 129 });
    const auto singles = render (GetParam(), { 1 });

    auto lowest = 1.0f;
    // Only the second half is searched: a lookahead delay starts with silence, which would pass
    // for ducking. The half begins at 0.3 s, ahead of the trigger at 0.37 s.
    for (int i = regular.getNumSamples() / 2; i < regular.getNumSamples(); ++i)
        lowest = juce::jmin (lowest, regular.getSample (0, i) / kInputLevel);

    ASSERT_LT (lowest, 0.5f) << "the run must duck for the comparison to mean anything";

    for (const auto* output : { &regular, &irregular, &singles })
        EXPECT_EQ (Conformance::countUnusableSamples (*output), 0) << "NaN, infinite or denormal output";

    // A delay of 0 is demanded, so slicing may not shift the audio either.
    EXPECT_LT (TestSignals::maxDifferenceFromDelayed (irregular, regular, 0), 1.0e-5f);
    EXPECT_LT (TestSignals::maxDifferenceFromDelayed (singles, regular, 0), 1.0e-5f);
}

INSTANTIATE_TEST_SUITE_P (Modes, BlockSlicing,
                          testing::Values (SlicingCase { "SYNC at 44.1 kHz", 44100.0, false, false },
                                           SlicingCase { "SYNC at 96 kHz", 96000.0, false, false },
                                           SlicingCase { "AUDIO at 48 kHz", 48000.0, true, false },
                                           SlicingCase { "AUDIO at 96 kHz", 96000.0, true, false },
                                           SlicingCase { "NOTE at 44.1 kHz", 44100.0, false, true },
                                           SlicingCase { "NOTE at 48 kHz", 48000.0, false, true }));
