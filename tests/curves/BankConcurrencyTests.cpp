/*
 * Runs writers, readers and observers of the preset bank on separate threads and checks that none
 * of them sees a half-made state. Most of it rests on flat curves: a flat curve has one level, so
 * a gain table with two different values in it betrays a mix of two curves. The writers follow a
 * plan made in advance and compare the bank with a model after each change. Worker threads note
 * problems in their own Problems object or in plain counters, and the main thread asserts on them
 * after joining.
 */
#include "FlatLevelChanges.h"
#include "LevelWalk.h"

#include "plugin/MarluneProcessor.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
    /** What one thread saw go wrong; read only after that thread has been joined. */
    struct Problems
    {
        int count = 0;
        std::string first;

        void add (const std::string& what)
        {
            // Counts all problems but keeps the text of the first, since later ones are often just
            // its consequences.
            if (count++ == 0)
                first = what;
        }
    };

    // Checks one snapshot against itself: slots and active curve hold allowed curves, and a
    // selected slot equals the active curve. With kNoPreset the active curve may differ from all
    // the slots, so the two are not compared.
    void checkSnapshot (const BankSnapshot& snapshot, Problems& problems)
    {
        for (const auto& curve : snapshot.curves)
            if (! isAllowedFlatCurve (curve))
                problems.add ("a slot holds a curve no writer made: " + testing::PrintToString (curve));

        if (! isAllowedFlatCurve (snapshot.activeCurve))
            problems.add ("the active curve is one no writer made: " + testing::PrintToString (snapshot.activeCurve));

        const auto index = snapshot.presetIndex;

        if (index >= 0 && index < kNumPresets)
        {
            if (! curvesEqual (snapshot.activeCurve, snapshot.curves[(size_t) index]))
                problems.add ("the active curve differs from the selected slot " + std::to_string (index));
        }
        else if (index != PresetBank::kNoPreset)
        {
            problems.add ("preset index " + std::to_string (index));
        }
    }

    /** Takes snapshots until told to stop; every other one under the bank's lock, together with the table. */
    void watchBank (PresetBank& bank, const GainTable& table, const std::atomic<bool>& stop, Problems& problems)
    {
        // Compared between locked rounds only. The version may stand still from one to the next,
        // but it must not fall.
        auto lastVersion = 0;

        for (int round = 0; ! stop.load(); ++round)
        {
            // Even rounds take the snapshot without holding the lock outside, so they test that a
            // snapshot is consistent by itself.
            if (round % 2 == 0)
            {
                checkSnapshot (bank.getBankSnapshot(), problems);
                continue;
            }

            // The snapshot and the table are two separate reads. Without the lock a writer could
            // publish between them, and a correct bank would look wrong.
            const juce::ScopedLock lock (bank.getLock());
            const auto snapshot = bank.getBankSnapshot();
            checkSnapshot (snapshot, problems);

            // The active curve is flat, so the height of its first point is the value expected in
            // the entire table, compared exactly and without a tolerance.
            const auto level = snapshot.activeCurve.points[0].y;

            for (int i = 0; i < kGainTableSize; ++i)
            {
                if (! std::equal_to<float>() (table.entry (i), level))
                {
                    // One entry is enough to condemn the table; leaving the loop keeps a single
                    // bad table from counting as hundreds of problems.
                    problems.add ("table entry " + std::to_string (i) + " is not the active level");
                    break;
                }
            }

            if (table.getVersion() < lastVersion)
                problems.add ("the table version went backwards");

            lastVersion = table.getVersion();
        }
    }

    // Called from the writer thread right after its change. As that thread alone changes the bank
    // in these tests, the two reads belong to the same state even without a lock.
    void checkAgainstModel (PresetBank& bank, const BankModel& model, Problems& problems)
    {
        if (bank.getCurrentPreset() != model.preset)
            problems.add ("selected " + std::to_string (bank.getCurrentPreset()) + ", expected " + std::to_string (model.preset));

        if (! curvesEqual (bank.getActiveCurve(), makeFlatCurve (levelOf (model.active))))
            problems.add ("active curve " + testing::PrintToString (bank.getActiveCurve()));
    }


    // The input is a constant 1.0, so each output sample is the gain itself. The output must walk
    // through the planned levels in order, and the audio thread must neither allocate nor let its
    // channels differ, while a writer changes the bank and a watcher inspects it.
    TEST (ConcurrencyBank, AudioOnlyEverFadesBetweenWholeTablesWhileTheBankChanges)
    {
        constexpr double kSampleRate = 48000.0;
        constexpr int kBlockSize = 64;
        // The 5 ms fade and the 0.7 ms gain smoothing, plus the block that may have started before the hand-over
        // and one to spare.
        constexpr int kSettleSamples = 240 + 34;
        // The division rounds up: (274 + 63) / 64 = 5 blocks, and 2 more make 7.
        constexpr int kBlocksToSettle = 2 + (kSettleSamples + kBlockSize - 1) / kBlockSize;
        // An upper bound that ends the audio thread even if the writer never finishes;
        // audioStopped then frees the writer from its waits.
        constexpr int kMaxBlocks = 200000;

        MarluneProcessor processor;
        auto& bank = processor.getPresetBank();
        auto model = installFlatLevels (bank);

        const auto plan = makePlan (120, 20240611u);
        // The output starts from 1.0 and moves to the model's first level, so both open the list.
        std::vector<float> levels { 1.0f, levelOf (model.active) };
        auto predicted = model;

        // A dry run on a copy of the model. The call to apply stands first in the condition
        // because it must run for each change, even one that adds no level. A published change to
        // the level already reached is left out, as a fade between equal levels cannot be seen in
        // the output.
        for (const auto& change : plan)
            if (predicted.apply (change) && ! std::equal_to<float>() (levels.back(), levelOf (predicted.active)))
                levels.push_back (levelOf (predicted.active));

        processor.prepareToPlay (kSampleRate, kBlockSize);

        std::atomic<bool> writerDone { false }, audioStopped { false };
        std::atomic<int> blocksDone { 0 };
        Problems writerProblems, watcherProblems;
        LevelWalk walk (levels);
        // Plain variables are enough here: the audio thread writes them, and the main thread reads
        // them after the join.
        int channelMismatches = 0;
        std::size_t audioAllocations = 0;

        std::thread audio ([&]
        {
            juce::AudioBuffer<float> buffer (processor.getTotalNumInputChannels(), kBlockSize);
            juce::MidiBuffer midi;
            // Created after the buffer, so that the buffer's own allocation stays out of the
            // count.
            const AllocationCounter allocations;

            for (int block = 0; block < kMaxBlocks && ! writerDone.load(); ++block)
            {
                // processBlock works in place, so the ones have to be written again before each
                // block.
                for (int c = 0; c < buffer.getNumChannels(); ++c)
                    juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, kBlockSize);

                processor.processBlock (buffer, midi);

                for (int j = 0; j < kBlockSize; ++j)
                {
                    walk.check (buffer.getSample (0, j));

                    if (! std::equal_to<float>() (buffer.getSample (1, j), buffer.getSample (0, j)))
                        ++channelMismatches;
                }

                // Raised after the block's samples have been checked, so a writer that waits for a
                // count waits for finished blocks.
                blocksDone.fetch_add (1);
            }

            audioAllocations = allocations.getCount();
            // Set on both ways out of the loop; without it a writer waiting for more blocks would
            // spin for good once the block limit is reached.
            audioStopped.store (true);
        });

        std::thread watcher ([&] { watchBank (bank, processor.getGainTable(), writerDone, watcherProblems); });

        std::thread writer ([&]
        {
            // The output must first settle on the starting level, however slowly the audio thread gets going.
            while (blocksDone.load() < kBlocksToSettle && ! audioStopped.load())
                std::this_thread::yield();

            for (const auto& change : plan)
            {
                // Taken before the change so that a refused one can be recognised: it must leave
                // the version as it was.
                const auto version = processor.getGainTable().getVersion();
                perform (bank, change);
                // The model tells whether the change should publish a new table, and that decides
                // which of the two checks below applies.
                const auto published = model.apply (change);
                checkAgainstModel (bank, model, writerProblems);

                if (! published)
                {
                    if (processor.getGainTable().getVersion() != version)
                        writerProblems.add ("a refused change rebuilt the table");

                    continue;
                }

                // Counted from now, after the change: at block 100 the writer goes on at block
                // 107. Without this pause the next change could arrive before the output had
                // reached the present level, and the walk would miss a step.
                const auto settled = blocksDone.load() + kBlocksToSettle;

                while (blocksDone.load() < settled && ! audioStopped.load())
                    std::this_thread::yield();
            }

            writerDone.store (true);
        });

        // The writer is joined first because its flag is what ends the loops of the other two.
        writer.join();
        watcher.join();
        audio.join();

        EXPECT_EQ (writerProblems.count, 0) << writerProblems.first;
        EXPECT_EQ (watcherProblems.count, 0) << watcherProblems.first;
        EXPECT_EQ (walk.getFailures(), 0) << "first bad output " << walk.getFirstBadValue() << " while at level "
                                          << walk.getStepAtFailure() << " of " << levels.size();
        // Steps are indices into levels, so the last one is size() - 1. Without this check an
        // output that stayed at an early level could pass.
        EXPECT_EQ (walk.getStep(), levels.size() - 1) << "the output never reached every level the bank went through";
        EXPECT_EQ (channelMismatches, 0);
        EXPECT_EQ (audioAllocations, (std::size_t) 0);
    }

    // Covers the hand-over alone, without the processor: the bank rebuilds the table through its
    // callback while a reader takes tables as fast as it can. The writer makes no pauses, so the
    // reader may skip tables, but each one it takes must be whole.
    TEST (ConcurrencyBank, EveryTableHandedOutIsOneWholeCurve)
    {
        // Declared before the bank, whose callback holds a reference to it, so the table is also
        // destroyed after the bank.
        GainTable table;
        PresetBank bank ([&table] (const Curve& curve) { table.rebuild (curve); });
        auto model = installFlatLevels (bank);
        const auto plan = makePlan (1500, 7u);

        std::atomic<bool> writerDone { false };
        Problems writerProblems, watcherProblems, readerProblems;
        int tablesTaken = 0;

        // The engine's side of the hand-over, as the audio thread uses it.
        std::thread reader ([&]
        {
            while (! writerDone.load())
            {
                // False means there is nothing newer to take, so the reader yields instead of
                // checking the same table again.
                if (! table.takeNewest())
                {
                    std::this_thread::yield();
                    continue;
                }

                ++tablesTaken;
                const auto& current = table.current();
                // Two conditions: all entries equal the first one, and that value is a level the
                // plan may use. The second catches a table that is uniform but holds a foreign
                // value.
                const auto first = current[0];
                const auto whole = std::all_of (current.begin(), current.end(),
                                                [first] (float v) { return std::equal_to<float>() (v, first); });

                if (! whole || ! isAllowedFlatCurve (makeFlatCurve (first)))
                    readerProblems.add ("a table mixing levels or holding a foreign level, starting at "
                                        + std::to_string (first));
            }
        });

        std::thread watcher ([&] { watchBank (bank, table, writerDone, watcherProblems); });

        std::thread writer ([&]
        {
            for (const auto& change : plan)
            {
                perform (bank, change);
                model.apply (change);
                checkAgainstModel (bank, model, writerProblems);
            }

            writerDone.store (true);
        });

        writer.join();
        watcher.join();
        reader.join();

        EXPECT_EQ (writerProblems.count, 0) << writerProblems.first;
        EXPECT_EQ (watcherProblems.count, 0) << watcherProblems.first;
        EXPECT_EQ (readerProblems.count, 0) << readerProblems.first;
        // Guards against a run in which the reader never took a table and so had nothing to find
        // wrong.
        EXPECT_GT (tablesTaken, 0);
    }

    // One thread keeps selecting slot 3 while another edits the same slot. A selection that read
    // the slot, was overtaken by an edit and then wrote back its old copy would lose that edit.
    TEST (ConcurrencyBank, SelectingAPresetNeverUndoesAnEditLandingMeanwhile)
    {
        constexpr int kEdits = 1500;
        MarluneProcessor processor;
        auto& bank = processor.getPresetBank();
        std::atomic<bool> editorDone { false };
        Problems problems;

        std::thread selector ([&]
        {
            while (! editorDone.load())
                bank.selectPreset (3);
        });

        std::thread editor ([&]
        {
            for (int k = 1; k <= kEdits; ++k)
            {
                // The levels rise from 1/1500 to exactly 1.0, so a slot that reads lower than the
                // level just written can only hold an older curve.
                const auto level = (float) k / (float) kEdits;
                bank.setCurve (makeFlatCurve (level), 3);

                if (bank.getBankCurve (3).points[0].y < level)
                    problems.add ("edit " + std::to_string (k) + " was overwritten by an older curve");
            }

            editorDone.store (true);
        });

        editor.join();
        selector.join();

        EXPECT_EQ (problems.count, 0) << problems.first;
        // After the last edit both the slot and the active curve must be at 1.0, since slot 3 is
        // the one selected.
        EXPECT_TRUE (curvesEqual (bank.getBankCurve (3), makeFlatCurve (1.0f)));
        EXPECT_TRUE (curvesEqual (bank.getActiveCurve(), makeFlatCurve (1.0f)));
    }

    // A reset works on the current preset, so it must not bring back a selection it read before
    // another thread changed it. One thread resets without pause while the other switches between
    // two presets.
    TEST (ConcurrencyBank, ResetNeverChangesTheSelection)
    {
        constexpr int kSelections = 1500;
        MarluneProcessor processor;
        auto& bank = processor.getPresetBank();
        std::atomic<bool> selectorDone { false };
        Problems problems;

        std::thread resetter ([&]
        {
            while (! selectorDone.load())
                bank.resetCurrentPreset();
        });

        std::thread selector ([&]
        {
            for (int k = 0; k < kSelections; ++k)
            {
                const auto preset = k % 2 == 0 ? 5 : 7;
                bank.selectPreset (preset);

                // No other thread selects, so a different number here can only come from the
                // resets.
                if (bank.getCurrentPreset() != preset)
                    problems.add ("selected " + std::to_string (preset) + " but a reset switched to "
                                  + std::to_string (bank.getCurrentPreset()));
            }

            selectorDone.store (true);
        });

        selector.join();
        resetter.join();

        EXPECT_EQ (problems.count, 0) << problems.first;
        // The last round is k = 1499, which is odd and selects 7. Nothing edits a curve in this
        // test, so the active one must be that preset's factory shape.
        EXPECT_EQ (bank.getCurrentPreset(), 7);
        EXPECT_TRUE (curvesEqual (bank.getActiveCurve(), factoryShape (7)));
    }
}
