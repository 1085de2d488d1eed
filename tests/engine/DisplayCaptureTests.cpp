/*
 * Checks what the processor records for its display: numbered cycles, peaks sorted into bins by
 * phase, and a history of recent input. Each bin carries the number of the cycle that last wrote
 * it, so the tests count stamps to see how much of a cycle has been drawn, and a published cycle
 * of 0 means there is none to show. Most tests run the harness to completion and then read the
 * shared atomics from the same thread. The last one writes and reads at the same time to check
 * that a reader gets no mixed bins.
 */
#include "engine/DisplayReader.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
    // Stamps are loaded one after another, so the count is exact only while nothing writes;
    // callers use it after host.run has returned. Bins not yet reached in the current cycle keep
    // an older number and are not counted.
    int countBinsOf (const DisplayCapture& capture, int cycle)
    {
        int count = 0;
        for (const auto& stamp : capture.binCycle)
            count += stamp.load() == cycle ? 1 : 0;
        return count;
    }
}

TEST (DisplayCapture, SyncCyclesFollowTheBeatGrid)
{
    ProcessorHarness host (44100.0, 441);
    const auto& capture = host.processor.getDisplayCapture();

    // 22050 samples are 500 ms, exactly one cycle, so its last sample completes the first cycle
    // and the next run opens the second.
    host.run (host.constantInput (22050, 0.5f));
    EXPECT_EQ (capture.publishedCycle.load(), 1);
    EXPECT_EQ (countBinsOf (capture, 1), 1024);
    EXPECT_FLOAT_EQ (capture.cycleLengthMs.load(), 500.0f);

    host.run (host.constantInput (441, 0.5f));
    EXPECT_EQ (capture.publishedCycle.load(), 2);
    // The last sample has index 440, and 440 * 1024 / 22050 = 20.4, so bins 0 to 20 are written.
    EXPECT_EQ (countBinsOf (capture, 2), 21); // about 21.5 samples per bin
    EXPECT_FLOAT_EQ (capture.inputPeaks[0].load(), 0.5f);
    EXPECT_NEAR (capture.playheadPhase.load(), 440.0f / 22050.0f, 1e-6f); // the phase of the block's last sample
}

TEST (DisplayCapture, EveryBinOfACycleIsDrawnFromTheShortestToTheLongestLength)
{
    // 1/32 triplet at 240 BPM has 919 samples at 44.1 kHz, fewer than the bins; 4/1 dotted at 160 BPM has nine
    // seconds, 864000 samples at 96 kHz.
    struct Case { double sampleRate; double bpm; int value; float feel; float periodMs; };

    // At 240 BPM a quarter lasts 250 ms, so 1/32 is 31.25 ms and its triplet 20.83 ms. At 160 BPM
    // 4/1 is 16 * 375 = 6000 ms, and dotted 9000 ms.
    for (const auto& c : { Case { 44100.0, 240.0, 0, 1.0f, 20.833334f }, Case { 96000.0, 160.0, 7, 2.0f, 9000.0f } })
    {
        SCOPED_TRACE (c.value);
        ProcessorHarness host (c.sampleRate, 512);
        host.setParameter (ParameterIds::noteLength, (float) c.value);
        host.setParameter (ParameterIds::feel, c.feel);
        host.playHead.bpm = c.bpm;
        host.playHead.transportBpm = c.bpm;
        const auto& capture = host.processor.getDisplayCapture();

        // Up to the start of the third cycle: the second is whole.
        const auto periodSamples = (double) c.periodMs * 0.001 * c.sampleRate;
        // For the short case 2 * 918.75 = 1837.5 is rounded up to 1838, the index of the third
        // cycle's first sample; the extra 1 makes the run include it.
        host.run (host.constantInput ((int) std::ceil (2.0 * periodSamples) + 1, 0.5f));
        ASSERT_EQ (capture.publishedCycle.load(), 3);
        // The third cycle has already taken over some bins, so the two counts must add up to the
        // full number. A bin that the second cycle skipped would still hold an older stamp and
        // break the sum.
        EXPECT_EQ (countBinsOf (capture, 2), DisplayCapture::kNumBins - countBinsOf (capture, 3));
        EXPECT_FLOAT_EQ (capture.cycleLengthMs.load(), c.periodMs);

        for (int i = 0; i < DisplayCapture::kNumBins; i += 97)
            EXPECT_FLOAT_EQ (capture.inputPeaks[(size_t) i].load(), 0.5f) << "bin " << i;
    }
}

TEST (DisplayCapture, ARelocatedPlayheadStartsANewCycle)
{
    ProcessorHarness host (44100.0, 512);
    const auto& capture = host.processor.getDisplayCapture();
    host.run (host.constantInput (5120));
    const auto before = capture.publishedCycle.load();

    // Half a beat past a beat is phase 0.5 of the cycle, which is bin 512. The first run reached
    // only about bin 237, so bin 100 keeps the old cycle's stamp while bin 512 can get its stamp
    // only from the new one.
    host.playHead.ppq = 7.5;
    host.run (host.constantInput (512));

    EXPECT_EQ (capture.publishedCycle.load(), before + 1);
    EXPECT_EQ (capture.binCycle[100].load(), before);
    EXPECT_EQ (capture.binCycle[512].load(), before + 1);
}

TEST (DisplayCapture, AStoppedTransportFreezesThePicture)
{
    ProcessorHarness host;
    const auto& capture = host.processor.getDisplayCapture();
    host.run (host.constantInput (10000));
    const auto cycle = capture.publishedCycle.load();
    const auto bins = countBinsOf (capture, cycle);

    // 30000 samples are more than a whole cycle, so a capture that kept running would have to
    // publish a new one.
    host.playHead.playing = false;
    host.run (host.constantInput (30000, 0.9f));

    EXPECT_EQ (capture.publishedCycle.load(), cycle);
    EXPECT_EQ (countBinsOf (capture, cycle), bins);
}

TEST (DisplayCapture, TriggerModesDrawOnePeriodPerTrigger)
{
    ProcessorHarness host (44100.0, 512);
    host.setParameter (ParameterIds::noteTrigger, 1.0f);
    const auto& capture = host.processor.getDisplayCapture();

    host.run (host.constantInput (2000));
    EXPECT_EQ (capture.publishedCycle.load(), 0);

    // The list holds note positions in samples from the start of this run. The 59000 samples after
    // the note exceed two periods, yet one trigger must draw one cycle and then stop.
    host.run (host.constantInput (60000), {}, { 1000 });
    EXPECT_EQ (capture.publishedCycle.load(), 1);
    EXPECT_EQ (countBinsOf (capture, 1), 1024);

    // A second note starts a new cycle at once.
    host.run (host.constantInput (1000), {}, { 10 });
    EXPECT_EQ (capture.publishedCycle.load(), 2);
    // The run is much shorter than a period, so the new cycle has begun but cannot have filled its
    // bins.
    EXPECT_GT (countBinsOf (capture, 2), 0);
    EXPECT_LT (countBinsOf (capture, 2), 1024);
}

// Pins the start to the exact sample. With lookahead, a note on the first sample is still held
// back after 265 samples (about 6 ms), and a single further sample releases it; without lookahead,
// that single sample carries the note itself.
TEST (DisplayCapture, ATriggerCycleStartsWhenItsFrameLeavesTheLineAtOnceWithoutLookahead)
{
    for (const auto& [lookahead, delay] : { std::pair { 1.0f, 265 }, std::pair { 0.0f, 0 } })
    {
        ProcessorHarness host (44100.0, 512);
        host.setParameter (ParameterIds::noteTrigger, 1.0f);
        host.setParameter (ParameterIds::lookahead, lookahead);
        const auto& capture = host.processor.getDisplayCapture();
        host.run (host.constantInput (1000));

        std::vector<int> notes { 0 };

        if (delay > 0)
        {
            host.run (host.constantInput (delay), {}, notes);
            EXPECT_EQ (capture.publishedCycle.load(), 0) << "the note is still in the line";
            // The note was already sent with the delay run; leaving it in the list would trigger a
            // second one.
            notes.clear();
        }

        host.run (host.constantInput (1), {}, notes);
        EXPECT_EQ (capture.publishedCycle.load(), 1) << "lookahead " << lookahead;
        EXPECT_EQ (capture.binCycle[0].load(), 1) << "lookahead " << lookahead;
    }
}

TEST (DisplayCapture, AModeChangeHidesTheOldCycleAndAudioWithoutSidechainNeverStartsOne)
{
    ProcessorHarness host;
    const auto& capture = host.processor.getDisplayCapture();
    host.run (host.constantInput (30000));
    ASSERT_GT (capture.publishedCycle.load(), 0);

    host.setParameter (ParameterIds::mode, 1.0f);
    host.setParameter (ParameterIds::noteLength, 5.0f);
    host.run (host.constantInput (44100));

    // With no sidechain nothing triggers, so the old cycle is withdrawn and none replaces it. The
    // cycle length still follows the new note length, even though no cycle is running.
    EXPECT_EQ (capture.publishedCycle.load(), 0);
    EXPECT_FLOAT_EQ (capture.cycleLengthMs.load(), 2000.0f);
}

TEST (DisplayCapture, InputHistoryHoldsTheChannelMean)
{
    for (const auto channels : { 1, 2 })
    {
        ProcessorHarness host (44100.0, 100, channels);
        std::vector<std::vector<float>> input ((size_t) channels, std::vector<float> (3000));

        for (size_t i = 0; i < 3000; ++i)
        {
            // A ramp gives each sample its own value, so a history shifted by even one entry
            // fails.
            input[0][i] = (float) i / 3000.0f;
            if (channels == 2)
                input[1][i] = 0.5f;
        }

        host.run (input);

        DisplayReader::History history;
        DisplayReader (host.processor.getDisplayCapture()).readInputHistory (history);

        for (size_t k = 0; k < history.size(); ++k)
        {
            // The history is the last 2048 samples, oldest first: entry 0 is sample 952 and entry
            // 2047 is sample 2999.
            const auto source = 3000 - 2048 + k;
            const auto expected = channels == 1 ? input[0][source] : (input[0][source] + 0.5f) / 2.0f;
            ASSERT_FLOAT_EQ (history[k], expected) << k;
        }
    }
}

TEST (DisplayCapture, HistoryEntriesNeverWrittenReadAsSilence)
{
    ProcessorHarness host (44100.0, 100);
    host.run (host.constantInput (300, 0.25f));

    DisplayReader::History history;
    DisplayReader (host.processor.getDisplayCapture()).readInputHistory (history);

    // 300 samples fill entries 1748 to 2047, so 1747 is the last one never written.
    EXPECT_EQ (history[2048 - 301], 0.0f);
    EXPECT_EQ (history[2048 - 300], 0.25f);
    EXPECT_EQ (history[2047], 0.25f);
}

// The audio thread writes cycle after cycle with peaks that name their cycle; a reader must never accept a bin
// whose peaks come from another cycle than its stamp says.
TEST (ConcurrencyDisplayCapture, ReadersNeverAcceptABinFromAnotherCycle)
{
    DisplayCapture capture;
    std::atomic<bool> done { false };

    std::thread writer ([&]
    {
        for (int cycle = 1; cycle <= 3000; ++cycle)
        {
            // Cycles are numbered from 1 in steps of one, so the loop variable equals the number
            // the capture assigns, and the peaks written below can name their cycle.
            capture.startDisplayCycle (500.0);

            // Phases point at the middle of each bin, so rounding cannot move a write into a
            // neighbour. The peaks stay at or below 9000, which floats hold exactly, so the reader
            // can compare with equality.
            for (int bin = 0; bin < DisplayCapture::kNumBins; ++bin)
                capture.writeDisplayBin ((bin + 0.5) / DisplayCapture::kNumBins, (float) cycle, (float) cycle * 2.0f, (float) cycle * 3.0f);
        }

        done.store (true);
    });

    const DisplayReader reader (capture);
    int accepted = 0;

    while (! done.load())
    {
        // The cycle is read once per pass while the writer moves on, so many bins will be too new
        // or not yet written. readBin refuses those, and a refusal is not a failure.
        const auto cycle = reader.getCurrentCycle();

        for (int i = 0; i < DisplayCapture::kNumBins; ++i)
        {
            DisplayReader::Bin bin;

            if (reader.readBin (i, cycle, bin))
            {
                ++accepted;
                ASSERT_EQ (bin.input, (float) cycle);
                ASSERT_EQ (bin.output, (float) cycle * 2.0f);
                ASSERT_EQ (bin.sidechain, (float) cycle * 3.0f);
            }
        }
    }

    writer.join();
    // A reader that refused each bin would never reach the checks in the loop, so at least one
    // must have been accepted.
    EXPECT_GT (accepted, 0);
}
