/*
 * Checks what the engine tells the display about its triggers: a marker for each kick that fired
 * or nearly did, and a hint that the chosen trigger source has delivered nothing. Most tests shape
 * a sidechain or place notes, run them through a harness and then read the processor's
 * DisplayCapture through a DisplayReader; two cases drive a DuckingEngine directly to control the
 * sidechain buffer it is handed. Successive runs on one harness continue the same stream, so what
 * was heard earlier still counts. The last test lets a writer and a reader thread share one
 * capture to show that markers of different cycles do not mix.
 */
#include "engine/DisplayReader.h"
#include "support/ProcessorHarness.h"
#include "support/TestKicks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
    constexpr double kRate = 48000.0;
    constexpr int kPeriod = 24000; // "1/4" at 120 BPM

    using Kind = DisplayCapture::MarkerKind;

    // Cuts the fraction of the period down to a whole bin: 4800 samples are 0.2 of a 24000-sample
    // period, so the marker belongs in the bin that a fifth of kNumBins falls into.
    int binOf (int samplesAfterCycleStart)
    {
        return (int) ((double) samplesAfterCycleStart / (double) kPeriod * DisplayCapture::kNumBins);
    }

    // Asks each slot for a marker of the current cycle and keeps those the reader accepts, in slot
    // order, so leftovers of earlier cycles drop out. The tests rely on that order when they take
    // the first entry for the fired kick.
    std::vector<DisplayReader::Marker> markersOf (const DisplayCapture& capture)
    {
        const DisplayReader reader (capture);
        std::vector<DisplayReader::Marker> markers;

        for (int i = 0; i < DisplayCapture::kMaxMarkers; ++i)
            if (DisplayReader::Marker marker; reader.readMarker (i, reader.getCurrentCycle(), marker))
                markers.push_back (marker);

        return markers;
    }

    /** An AUDIO instance with a mono sidechain at 120 BPM, "1/4", threshold -10 dB, listening to the whole
        sidechain: the kicks here are bare thumps whose timing the full-range detector is exact about. */
    struct AudioRig
    {
        explicit AudioRig (bool lookahead = true)
        {
            host.setParameter (ParameterIds::mode, 1.0f);
            host.setParameter (ParameterIds::kickFocus, 0.0f);
            host.setParameter (ParameterIds::threshold, -10.0f);
            host.setParameter (ParameterIds::lookahead, lookahead ? 1.0f : 0.0f);
        }

        // The length of the sidechain sets the length of the run, and the main input stays at a
        // constant level that plays no part in triggering.
        void play (const std::vector<float>& sidechain)
        {
            host.run (host.constantInput ((int) sidechain.size(), 0.25f), { sidechain });
        }

        void playSilence (int numSamples)
        {
            play (std::vector<float> ((size_t) numSamples, 0.0f));
        }

        DisplayReader::TriggerSource source() const
        {
            return DisplayReader (host.processor.getDisplayCapture()).getTriggerSource();
        }

        ProcessorHarness host { kRate, 512, 2, 1 };
    };
}

TEST (TriggerFeedback, KicksAreMarkedAsFiredOrNearlyFiredInTheirPeriod)
{
    struct Case
    {
        const char* name;
        float secondPeakDb;
        int secondAfter;
        Kind expected;
        float shortfallDb;
    };

    // A second kick at -1 means none. With the threshold at -10 dB, a peak of -13 dB falls short
    // by 3 dB and is shown, while one 20 dB short is ignored. 144 samples are 3 ms at 48000 Hz,
    // too close to the fired kick to fire again however loud it is.
    const Case cases[] { { "loud kick fires", -3.0f, -1, Kind::none, 0.0f },
                         { "3 dB under the threshold", -13.0f, 4800, Kind::tooQuiet, 3.0f },
                         { "far under the threshold", -30.0f, 4800, Kind::none, 0.0f },
                         { "3 ms after a fired kick", -3.0f, 144, Kind::tooSoon, 0.0f } };

    for (const auto lookahead : { true, false })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.name) + (lookahead ? "" : ", no lookahead"));
            AudioRig rig (lookahead);
            constexpr int firstKick = 3000;
            std::vector<float> sidechain (30000, 0.0f);
            TestKicks::add (sidechain, firstKick, -3.0f);

            if (c.secondAfter > 0)
                TestKicks::add (sidechain, firstKick + c.secondAfter, c.secondPeakDb);

            rig.play (sidechain);

            const auto& capture = rig.host.processor.getDisplayCapture();
            ASSERT_EQ (capture.publishedCycle.load(), 1) << "only the first kick fired";
            const auto markers = markersOf (capture);
            ASSERT_EQ (markers.size(), c.expected == Kind::none ? 1u : 2u);

            // The curve starts at the kick's onset with lookahead and where it fired without: either way the
            // cycle, and so the filled marker, starts there.
            EXPECT_EQ (markers[0].kind, Kind::fired);
            EXPECT_EQ (markers[0].bin, 0);

            if (c.expected != Kind::none)
            {
                // Without lookahead the cycle starts 5 samples into the first kick, where it reached -10 dB.
                const auto cycleStart = firstKick + (lookahead ? 0 : 5);
                EXPECT_EQ (markers[1].kind, c.expected);
                // The bin counts from the start of the cycle, not from the first kick: without
                // lookahead the second kick at 4800 lies 4795 samples in.
                EXPECT_EQ (markers[1].bin, binOf (firstKick + c.secondAfter - cycleStart));
                EXPECT_NEAR (markers[1].shortfallDb, c.shortfallDb, 0.01f);
            }
        }
    }
}

TEST (TriggerFeedback, NearMissesBelongToThePeriodOnScreen)
{
    AudioRig rig;
    std::vector<float> sidechain (60000, 0.0f);
    TestKicks::add (sidechain, 1000, -3.0f);
    TestKicks::add (sidechain, 6000, -13.0f);
    rig.play (sidechain);
    ASSERT_EQ (markersOf (rig.host.processor.getDisplayCapture()).size(), 2u);

    // A near miss after the period was drawn has no place in it; a new kick's period starts without markers.
    std::fill (sidechain.begin(), sidechain.end(), 0.0f);
    // The first period ran from sample 1000 to 25000 of the first buffer. This kick comes at 30000
    // of the next one, long after that, so the two old markers have to stay as they are, with none
    // added.
    TestKicks::add (sidechain, 30000, -13.0f);
    rig.play (sidechain);
    EXPECT_EQ (markersOf (rig.host.processor.getDisplayCapture()).size(), 2u);

    std::fill (sidechain.begin(), sidechain.end(), 0.0f);
    TestKicks::add (sidechain, 1000, -3.0f);
    rig.play (sidechain);
    const auto markers = markersOf (rig.host.processor.getDisplayCapture());
    ASSERT_EQ (markers.size(), 1u);
    EXPECT_EQ (markers[0].kind, Kind::fired);
}

TEST (TriggerFeedback, ALowKickWithALongTailIsOneAttack)
{
    // Kicks of 55 Hz decaying over some 30 ms, one per beat: each fires, and neither its cycles nor its tail count
    // as attacks of their own.
    AudioRig rig;
    std::vector<float> sidechain (kPeriod * 4, 0.0f);

    for (size_t n = 0; n < sidechain.size(); ++n)
    {
        const auto t = (float) (n % (size_t) kPeriod) / (float) kRate;
        // The envelope stays above the -10 dB threshold, a level of 0.316, for about 35 ms, which
        // is nearly two cycles of 55 Hz. A detector that judged each swing by itself would
        // therefore see several attacks in one kick.
        sidechain[n] = 0.9f * std::exp (-t * 30.0f) * std::sin (juce::MathConstants<float>::twoPi * 55.0f * t);
    }

    rig.play (sidechain);
    const auto markers = markersOf (rig.host.processor.getDisplayCapture());
    // The markers are those of the last kick's cycle; a swing or tail taken for an attack would
    // add a second one.
    ASSERT_EQ (markers.size(), 1u);
    EXPECT_EQ (markers[0].kind, Kind::fired);
}

TEST (TriggerFeedback, TheSidechainHintFollowsWhatArrives)
{
    std::vector<float> kick (4800, 0.0f);
    TestKicks::add (kick, 100, -20.0f);

    {
        SCOPED_TRACE ("fresh AUDIO mode, silent sidechain");
        AudioRig rig;
        rig.playSilence (4800);
        EXPECT_EQ (rig.source().mode, 1);
        EXPECT_TRUE (rig.source().missing);

        rig.play (kick);
        EXPECT_FALSE (rig.source().missing) << "a kick under the threshold is still a signal";

        // Eight seconds after the last sample at the onset floor: the hint returns on that sample, not before.
        auto lastHeard = (int) kick.size() - 1;

        // Stops at the last sample that reaches the onset floor of 0.001. The kick peaks at -20
        // dB, or 0.1, so there is such a sample and the index stays within the buffer.
        while (kick[(size_t) lastHeard] < 0.001f)
            --lastHeard;

        // Eight seconds are 384000 samples, and the quiet end of the kick already counts towards
        // them. If the last audible sample were 4000 of 4800, 799 samples would have passed, so
        // 383200 of silence stop one sample short and the single sample played next completes the
        // time.
        rig.playSilence ((int) (8.0 * kRate) - ((int) kick.size() - 1 - lastHeard) - 1);
        EXPECT_FALSE (rig.source().missing);
        rig.playSilence (1);
        EXPECT_TRUE (rig.source().missing);

        rig.play (kick);
        EXPECT_FALSE (rig.source().missing);

        rig.host.setParameter (ParameterIds::mode, 0.0f);
        // A changed parameter shows in the capture after a block has been processed, so one is run
        // before reading.
        rig.playSilence (512);
        EXPECT_EQ (rig.source().mode, 0);
        EXPECT_FALSE (rig.source().missing) << "SYNC needs no trigger";

        rig.host.setParameter (ParameterIds::mode, 1.0f);
        // Half the onset floor, so this signal does not count as heard. The kick before the mode
        // change lies well within eight seconds but must not carry over.
        rig.play (std::vector<float> (4800, 0.0005f));
        EXPECT_TRUE (rig.source().missing) << "the mode chosen anew has heard nothing yet";
    }

    {
        SCOPED_TRACE ("disabled sidechain bus");
        ProcessorHarness host (kRate, 512, 2, 0);
        host.setParameter (ParameterIds::mode, 1.0f);
        // A loud main input, which must not be mistaken for a sidechain signal.
        host.run (host.constantInput (4800, 0.9f));
        const auto source = DisplayReader (host.processor.getDisplayCapture()).getTriggerSource();
        EXPECT_EQ (source.mode, 1);
        EXPECT_TRUE (source.missing);
    }

    {
        SCOPED_TRACE ("no sidechain bus at all");
        GainTable table;
        DisplayCapture capture;
        DuckingEngine engine (table, capture);
        EngineParameters parameters;
        parameters.mode = TriggerMode::Audio;
        engine.prepare (kRate, 512, parameters);
        juce::AudioBuffer<float> main (2, 512);
        main.clear();
        engine.process (main, juce::AudioBuffer<float>(), {}, parameters, {}, false);
        const auto source = DisplayReader (capture).getTriggerSource();
        EXPECT_EQ (source.mode, 1);
        EXPECT_TRUE (source.missing);
    }
}

TEST (TriggerFeedback, ABusThatGoesAwayRaisesTheHintAtOnce)
{
    GainTable table;
    DisplayCapture capture;
    DuckingEngine engine (table, capture);
    EngineParameters parameters;
    parameters.mode = TriggerMode::Audio;
    engine.prepare (kRate, 512, parameters);
    juce::AudioBuffer<float> main (2, 512);
    juce::AudioBuffer<float> sidechain (1, 512);
    main.clear();
    sidechain.clear();
    sidechain.setSample (0, 10, 0.5f);

    engine.process (main, sidechain, {}, parameters, {}, false);
    EXPECT_FALSE (DisplayReader (capture).getTriggerSource().missing);

    // A default-constructed buffer has no channels. The signal of the previous block is still
    // recent, yet the hint must not wait out the eight seconds it allows a silent bus.
    engine.process (main, juce::AudioBuffer<float>(), {}, parameters, {}, false);
    EXPECT_TRUE (DisplayReader (capture).getTriggerSource().missing);
}

TEST (TriggerFeedback, TheNoteHintWaitsForTheFirstNoteOn)
{
    ProcessorHarness host (kRate, 512);
    host.setParameter (ParameterIds::noteTrigger, 1.0f);
    const auto source = [&host] { return DisplayReader (host.processor.getDisplayCapture()).getTriggerSource(); };

    host.run (host.constantInput (4800));
    EXPECT_EQ (source().mode, 2);
    EXPECT_TRUE (source().missing);

    host.run (host.constantInput (4800), {}, { 3000 });
    EXPECT_FALSE (source().missing);

    host.run (host.constantInput ((int) (10.0 * kRate)));
    EXPECT_FALSE (source().missing) << "a note stays heard until the mode changes";

    host.setParameter (ParameterIds::noteTrigger, 0.0f);
    // This run lets the engine see the trigger switched off; without a block in between, off and
    // on again would cancel out unnoticed.
    host.run (host.constantInput (512));
    host.setParameter (ParameterIds::noteTrigger, 1.0f);
    host.run (host.constantInput (512));
    EXPECT_TRUE (source().missing);

    host.run (host.constantInput (4800), {}, { 100 });
    ASSERT_FALSE (source().missing);
    host.processor.prepareToPlay (kRate, 512);
    EXPECT_EQ (source().mode, -1);
    EXPECT_TRUE (source().missing) << "before the first block after prepare nothing was heard";
    host.run (host.constantInput (512));
    EXPECT_EQ (source().mode, 2);
    EXPECT_TRUE (source().missing);
}

// The audio thread runs trigger cycle after trigger cycle, each with near misses whose shortfall names their cycle;
// a reader must never accept a marker whose contents come from another cycle than its stamp says.
TEST (ConcurrencyTriggerMarkers, ReadersNeverAcceptAMarkerFromAnotherCycle)
{
    DisplayCapture capture;
    std::atomic<bool> done { false };

    std::thread writer ([&]
    {
        std::int64_t frame = 0;

        // Counts from 1 because the capture gives its first trigger cycle that number, so the
        // shortfall written below equals the cycle a reader asks for. A float holds whole numbers
        // up to 3000 exactly.
        for (int cycle = 1; cycle <= 3000; ++cycle)
        {
            const auto cycleStart = frame;

            for (int bin = 0; bin < DisplayCapture::kNumBins; ++bin, ++frame)
            {
                if (frame == cycleStart)
                    capture.startTriggerCycle (1.0 / DisplayCapture::kNumBins, 500.0, frame);

                // Near misses at bins 50, 150, 250 and so on follow the fired marker in slot 0, so
                // slot 3 holds bin 250, or (3 - 1) * 100 + 50.
                if (bin % 100 == 50)
                    capture.noteNearMiss (frame, (float) cycle, false, frame);

                capture.writeTriggerBin (0.1f, 0.1f, 0.1f, frame);
            }
        }

        done.store (true);
    });

    const DisplayReader reader (capture);
    int accepted = 0;

    while (! done.load())
    {
        // Read once per pass, so that each slot is asked for the same cycle. The writer may move
        // on meanwhile; the reader then has to refuse the slot, which is an ordinary outcome and
        // not a failure.
        const auto cycle = reader.getCurrentCycle();

        for (int i = 0; i < DisplayCapture::kMaxMarkers; ++i)
        {
            DisplayReader::Marker marker;

            if (! reader.readMarker (i, cycle, marker))
                continue;

            ++accepted;

            if (i == 0)
            {
                ASSERT_EQ (marker.kind, Kind::fired);
                ASSERT_EQ (marker.bin, 0);
            }
            else
            {
                ASSERT_EQ (marker.kind, Kind::tooQuiet);
                ASSERT_EQ (marker.bin, (i - 1) * 100 + 50);
                ASSERT_EQ (marker.shortfallDb, (float) cycle);
            }
        }
    }

    writer.join();
    // Without an accepted marker the checks in the loop would have passed without testing
    // anything.
    EXPECT_GT (accepted, 0);
}
