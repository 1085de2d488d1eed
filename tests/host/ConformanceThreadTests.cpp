/*
 * Looks for interference between threads and between instances. One test writes parameters during
 * audio and compares the outcome with a quiet reference instance. Another opens and closes the
 * editor during audio and expects the saved state not to change. The last renders eight
 * differently configured instances alone and then in parallel, and expects identical samples.
 */
#include "ConformanceSupport.h"
#include "HostEditorWindow.h"
#include "StateText.h"
#include "TestSignals.h"

#include <cmath>

#include <gtest/gtest.h>

// The seed fixes the sequence of values, but how many are written before the audio ends depends on
// timing. The expected state and latency are therefore read from the instance afterwards, not
// written down here.
TEST (ConformanceThreads, ParametersWrittenFromTheMessageThreadWhileAudioRunsEndAtTheLastValues)
{
    constexpr int kBlocks = 500;
    constexpr juce::int64 kSeed = 0x70617261;
    SCOPED_TRACE ("seed " + juce::String (kSeed));

    HostedMarlune hosted (48000.0, 128);
    ASSERT_TRUE (hosted.setLayout (Conformance::stereoLayout (true)));
    hosted.prepare();

    auto& instance = hosted.getInstance();
    juce::Random random (kSeed);
    auto writes = 0;

    {
        Conformance::AudioThread audio (instance, 128, kBlocks);

        // Waits for the thread to reach its own limit. Stopping it sooner would make the exact
        // count below fail.
        while (audio.getBlocksProcessed() < kBlocks)
        {
            Conformance::randomiseParameters (instance, random);
            ++writes;
            HostEditorWindow::runMessageLoop (1);
        }

        EXPECT_EQ (audio.stop(), kBlocks);
        EXPECT_EQ (audio.getUnusableSamples(), 0);
        EXPECT_LE (audio.getPeak(), 1.0f);
    }

    EXPECT_GT (writes, 1);

    // What the plug-in holds and saves is what the host wrote last: the same as an instance that was only ever
    // given those values.
    const auto written = Conformance::parameterValues (instance);
    juce::AudioBuffer<float> silence (instance.getTotalNumInputChannels(), 128);
    silence.clear();
    // The last write may have come after the final audio block, so one more block lets the
    // processor see those values before the save.
    hosted.process (silence);
    HostEditorWindow::runMessageLoop (20);

    HostedMarlune reference (48000.0, 128);
    ASSERT_TRUE (reference.setLayout (Conformance::stereoLayout (true)));
    reference.prepare();
    const auto referenceParameters = Conformance::pluginParameters (reference.getInstance());
    ASSERT_EQ ((size_t) referenceParameters.size(), written.size());

    for (size_t i = 0; i < written.size(); ++i)
        referenceParameters[(int) i]->setValue (written[i]);

    // The reference gets the same silent block, so both instances have processed audio since their
    // last parameter change.
    reference.process (silence);
    EXPECT_EQ (hosted.savePluginChunk(), reference.savePluginChunk());

    const auto audioMode = hosted.findParameter ("Mode")->getValue() > 0.5f;
    const auto noteMode = hosted.findParameter ("Note triggering")->getValue() > 0.5f;
    const auto lookahead = hosted.findParameter ("Lookahead")->getValue() > 0.5f;
    const auto latency = Conformance::expectedLatency (48000.0, audioMode, noteMode, lookahead);
    EXPECT_EQ (hosted.waitForLatency (latency), latency);
}

// The audio thread runs across every opening and closing, and the saves before and after must
// match byte for byte.
TEST (ConformanceThreads, EditorOpenedAndClosedTwentyTimesWhileAudioRunsLeavesTheStateAlone)
{
    HostedMarlune hosted (44100.0, 256);
    ASSERT_TRUE (hosted.setLayout (Conformance::stereoLayout (true)));
    hosted.prepare();

    StateText::Settings settings;
    settings.mode = 1.0f;
    settings.editorWidth = 900;
    settings.preset = 6;
    settings.editedIndex = 6;
    settings.edited = StateText::makeEditedCurve();
    hosted.restorePluginChunk (StateText::toChunk (StateText::makeXml (settings)));
    // Lets message-thread work from the restore finish, so that it does not show up later as a
    // change against the save taken next.
    HostEditorWindow::runMessageLoop (20);
    const auto before = hosted.savePluginChunk();

    Conformance::AudioThread audio (hosted.getInstance(), 256);

    for (int opening = 0; opening < 20; ++opening)
    {
        SCOPED_TRACE ("opening " + juce::String (opening + 1));
        // Destroyed at the end of each pass, which closes the editor while audio goes on. The
        // width must be the restored 900 each time.
        const HostEditorWindow window (hosted.getInstance());
        ASSERT_NE (window.getEditor(), nullptr);
        EXPECT_EQ (window.getSize().getWidth(), 900);
    }

    const auto blocks = audio.stop();
    // On average more than one block per opening, as evidence that audio really ran alongside.
    EXPECT_GT (blocks, 20);
    EXPECT_EQ (audio.getUnusableSamples(), 0);
    EXPECT_EQ (hosted.getInstance().getActiveEditor(), nullptr);
    EXPECT_EQ (hosted.savePluginChunk(), before);
}

namespace
{
    constexpr int kInstances = 8;
    constexpr double kSampleRate = 44100.0;
    constexpr int kBlockSize = 256;

    /** Eight different setups: every mode, several curves, lengths and amounts, band splitting on some. */
    StateText::Settings settingsFor (int index)
    {
        StateText::Settings s;
        // Indices 0, 3 and 6 are SYNC, 1, 4 and 7 AUDIO, 2 and 5 NOTE.
        s.mode = index % 3 == 1 ? 1.0f : 0.0f;
        s.noteTrigger = index % 3 == 2 ? 1.0f : 0.0f;
        s.rate = (float) (index % 4);
        s.amount = 40.0f + 8.0f * (float) index;
        s.threshold = -20.0f - (float) index;
        // Gives presets 0, 5, 10, 15, 4, -1, 14 and 3 for indices 0 to 7, with no repeats.
        s.preset = index == 5 ? -1 : (index * 5) % 16;
        s.editedIndex = index % 2 == 0 ? s.preset : -1;
        s.edited = StateText::makeEditedCurve();
        return s;
    }

    // One instance with its own play head, input and notes, so that threads running different rigs
    // have no test data in common.
    struct Rig
    {
        explicit Rig (int index)
            : hosted (kSampleRate, kBlockSize),
              playHead (kSampleRate, 90.0 + 7.0 * index, true, 0.25 * index)
        {
            // A constructor cannot use the ASSERT macros, which return a value-less result, so a
            // refused layout is recorded and construction goes on.
            if (! hosted.setLayout (Conformance::stereoLayout (true)))
                ADD_FAILURE() << "instance " << index << " refused the layout";

            hosted.prepare();
            hosted.restorePluginChunk (StateText::toChunk (StateText::makeXml (settingsFor (index))));

            // Set after the restore, so that the restored state cannot overwrite it.
            if (index % 2 == 1)
                hosted.findParameter ("Band only")->setValue (1.0f);

            hosted.setPlayHead (playHead);
            // A quarter of a second is 11025 samples, which holds both triggers.
            input = Conformance::makeDrive (hosted.getInstance(), (int) (0.25 * kSampleRate), kSampleRate);

            // A tone of its own on each instance's main input, so that audio leaking between them would show.
            const auto frequency = 110.0 + 37.0 * index;
            // Added after makeDrive has silenced the end of the signal, so the tone, 110 Hz for
            // index 0 and 369 Hz for index 7, sounds to the last sample.
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < input.getNumSamples(); ++i)
                    input.addSample (channel, i, 0.2f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / kSampleRate));
            notes = Conformance::makeNotes (kSampleRate);
        }

        juce::AudioBuffer<float> run()
        {
            return hosted.process (input, notes);
        }

        HostedMarlune hosted;
        ScriptedPlayHead playHead;
        juce::AudioBuffer<float> input;
        juce::MidiBuffer notes;
    };

    // Held by pointer so that a rig keeps its address while the vector grows; its host was given
    // the rig's own play head.
    std::vector<std::unique_ptr<Rig>> makeRigs()
    {
        std::vector<std::unique_ptr<Rig>> rigs;

        for (int i = 0; i < kInstances; ++i)
            rigs.push_back (std::make_unique<Rig> (i));

        return rigs;
    }
}

TEST (ConformanceInstances, EightInstancesInParallelThreadsEachGiveWhatTheyGiveAlone)
{
    std::vector<juce::AudioBuffer<float>> alone;

    {
        auto rigs = makeRigs();

        for (auto& rig : rigs)
            alone.push_back (rig->run());
    }

    // New rigs are needed because the first pass has already moved the processing state and the
    // play heads on.
    auto rigs = makeRigs();
    std::vector<juce::AudioBuffer<float>> together ((size_t) kInstances);

    {
        std::vector<std::thread> threads;

        // The results vector has its full size already and each thread writes only its own
        // element, so no lock is needed.
        for (size_t i = 0; i < (size_t) kInstances; ++i)
            threads.emplace_back ([&rigs, &together, i] { together[i] = rigs[i]->run(); });

        for (auto& thread : threads)
            thread.join();
    }

    for (size_t i = 0; i < (size_t) kInstances; ++i)
    {
        SCOPED_TRACE ("instance " + juce::String ((int) i));
        ASSERT_EQ (together[i].getNumSamples(), alone[i].getNumSamples());
        // Needed beside the comparison below, where a NaN difference would not raise the maximum.
        EXPECT_EQ (Conformance::countUnusableSamples (together[i]), 0);

        auto largestDifference = 0.0f;
        for (int channel = 0; channel < alone[i].getNumChannels(); ++channel)
            for (int s = 0; s < alone[i].getNumSamples(); ++s)
                largestDifference = juce::jmax (largestDifference,
                                                std::abs (together[i].getSample (channel, s) - alone[i].getSample (channel, s)));

        // No tolerance at all: the same input and settings must give the same samples however the
        // threads were scheduled.
        EXPECT_LE (largestDifference, 0.0f);
    }

    // The setups really differ, so cross-talk would show.
    for (size_t i = 1; i < (size_t) kInstances; ++i)
        EXPECT_GT (TestSignals::maxDifferenceFromDelayed (alone[i], alone[0], 0), 0.01f) << "instance " << i;
}
