/*
 * Runs state saves and restores on one thread against audio processing and curve edits on others,
 * then checks that each saved chunk agrees with itself. The main test shares one processor between
 * an audio thread, a host thread and the test's own thread, which also pumps the message queue by
 * hand. Chunks are collected during the run and examined after both threads have joined. The
 * second test restores on a host thread and follows the reported latency until a dispatched
 * message changes it.
 */
#include "StateChunks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace juce::detail
{
    // The framework's own step of its event loop; its modal wrappers are not compiled into the plug-in.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

using namespace StateChunks;

namespace
{
    constexpr int kStateRounds = 80;
    // Upper bound on the edits; the loop normally ends earlier, when the host thread reports its
    // rounds done.
    constexpr int kMaxEdits = 20000;

    // Compares the linked flag and the child elements in order. The two parents' other attributes
    // are left out, so an active curve can match its bank slot even where those differ. The child
    // counts are compared first, which keeps getChildElement (i) valid on both sides.
    bool samePoints (const juce::XmlElement& a, const juce::XmlElement& b)
    {
        if (a.getNumChildElements() != b.getNumChildElements()
            || a.getStringAttribute ("linked") != b.getStringAttribute ("linked"))
            return false;

        for (int i = 0; i < a.getNumChildElements(); ++i)
            if (! a.getChildElement (i)->isEquivalentTo (b.getChildElement (i), false))
                return false;

        return true;
    }

    /** What one saved chunk says must agree with itself: the selected slot holds the same points as the active
        curve, and every modified flag matches a comparison with the factory shape. An edit landing halfway
        through a save would break one of these. */
    void expectConsistentPicture (const juce::MemoryBlock& chunk)
    {
        MarluneProcessor reader;
        restore (reader, chunk);
        // Loading the chunk and saving it again must give the same bytes; that lets the snapshot
        // taken from the reader stand for what the chunk says. A failed ASSERT leaves this helper
        // but not the caller's loop, so the remaining chunks are still checked.
        ASSERT_EQ (savedState (reader), chunk);

        const auto snapshot = reader.getPresetBank().getBankSnapshot();
        const auto xml = juce::parseXML (textOf (chunk));
        ASSERT_NE (xml, nullptr);
        const auto* active = xml->getChildByName ("Curve");
        const auto* presets = xml->getChildByName ("PresetBank");
        ASSERT_NE (active, nullptr);
        ASSERT_NE (presets, nullptr);

        // A negative index names no slot, so there is nothing to hold against the active curve.
        if (snapshot.presetIndex >= 0)
        {
            // The slot is found here by its position among the children, while the loop below goes
            // by the index attribute. Slots therefore have to be written in index order.
            EXPECT_TRUE (samePoints (*active, *presets->getChildElement (snapshot.presetIndex)));
            EXPECT_EQ (active->getBoolAttribute ("modified"),
                       ! curvesEqual (snapshot.activeCurve, factoryShape (snapshot.presetIndex)));
        }

        for (const auto* shape : presets->getChildIterator())
        {
            const auto index = shape->getIntAttribute ("index");
            EXPECT_EQ (shape->getBoolAttribute ("modified"),
                       ! curvesEqual (snapshot.curves[(size_t) index], factoryShape (index)));
        }
    }
}

// The host saves and restores on its own thread while audio runs and the editor edits curves and handles its
// messages. Bounded rounds: a deadlock would hang here, and ThreadSanitizer checks every access.
TEST (ConcurrencyState, SaveAndRestoreWhileAudioRunsAndCurvesAreEdited)
{
    MarluneProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    juce::MemoryBlock edited, fresh;
    {
        MarluneProcessor source;
        // The order matters: fresh must be saved before the source is moved away from its
        // defaults. A separate processor makes both chunks, so the shared one still has its
        // starting state when the threads begin.
        fresh = savedState (source);
        moveAwayFromDefaults (source);
        edited = savedState (source);
    }

    std::atomic<bool> stateDone { false }, audioStop { false };
    std::atomic<bool> audioStayedFinite { true };
    // Not locked: the host thread alone touches it until host.join(), and this thread reads it
    // after that.
    std::vector<juce::MemoryBlock> savedDuringRun;

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        while (! audioStop.load())
        {
            // processBlock writes its output over the input, so the buffer is filled again before
            // each block.
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 0.5f, buffer.getNumSamples());

            processor.processBlock (buffer, midi);

            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (! std::isfinite (buffer.getSample (channel, i)))
                        audioStayedFinite = false;
        }
    });

    std::thread host ([&]
    {
        for (int round = 0; round < kStateRounds; ++round)
        {
            // Saving comes before restoring, so round 0 captures the starting state plus any edits
            // so far, and round 1 captures the edited chunk plus whatever was edited since it was
            // restored.
            savedDuringRun.push_back (savedState (processor));
            restore (processor, round % 2 == 0 ? edited : fresh);
        }

        stateDone = true;
    });

    auto& bank = processor.getPresetBank();
    auto* amount = processor.getParameters().getParameter ("amount");

    for (int edit = 0; edit < kMaxEdits && ! stateDone.load(); ++edit)
    {
        // Runs from 0 to 0.99 and repeats every 100 edits: edit 130 gives 0.3 and a curve through
        // 0.3, 0.7 and 0.3.
        const auto level = (float) (edit % 100) / 100.0f;
        bank.setCurve (makeCurve ({ { 0.0f, level }, { 0.5f, 1.0f - level }, { 1.0f, level } }), PresetBank::kCurrentPreset);

        // The steps 7 and 11 share no factor, so a preset change and a parameter change fall on
        // the same edit once in 77.
        if (edit % 7 == 0)
            bank.selectPreset (edit % kNumPresets);

        if (edit % 11 == 0)
            amount->setValueNotifyingHost (level);

        // Passing true returns at once when the queue is empty; otherwise this loop would block
        // waiting for a message.
        juce::detail::dispatchNextMessageOnSystemQueue (true);
    }

    // The host thread is joined before audio is told to stop, so audio keeps running through every
    // save and restore.
    host.join();
    audioStop = true;
    audio.join();

    EXPECT_TRUE (stateDone.load());
    EXPECT_TRUE (audioStayedFinite.load());
    ASSERT_EQ (savedDuringRun.size(), (size_t) kStateRounds);

    for (const auto& chunk : savedDuringRun)
        expectConsistentPicture (chunk);
}

TEST (ConcurrencyState, RestoreOnAHostThreadReportsTheLatencyFromTheMessageThread)
{
    MarluneProcessor processor;
    ASSERT_EQ (processor.getLatencySamples(), 0);

    const auto audioMode = chunkFromText (document ("curveVersion=\"8\"", param ("mode", "1")
                                                                             + curveElement ("preset=\"1\"", storedPoints())));
    std::thread host ([&] { restore (processor, audioMode); });
    host.join();

    EXPECT_EQ (parameterValue (processor, "mode"), 1.0f);
    // The mode has already changed, but the latency must still be the old one, since no message
    // has been dispatched since the restore.
    EXPECT_EQ (processor.getLatencySamples(), 0);

    // Stops at the first latency other than 0. If none arrives within 1000 dispatches, the check
    // below fails instead of the test hanging.
    for (int message = 0; message < 1000 && processor.getLatencySamples() == 0; ++message)
        juce::detail::dispatchNextMessageOnSystemQueue (true);

    EXPECT_EQ (processor.getLatencySamples(), 706);
}
