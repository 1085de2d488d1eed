#include "engine/ReferenceSplitter.h"
#include "plugin/MarluneProcessor.h"
#include "BenchPlayHead.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 512;

    void fillMusic (juce::AudioBuffer<float>& buffer, int block)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, 0.3f * std::sin (0.01f * (float) (i + block * kBlock) * (float) (c + 1)));
    }

    /** A kick on the sidechain channels once per beat at 120 BPM. */
    void addKicks (juce::AudioBuffer<float>& buffer, int firstSidechain, std::int64_t blockStart)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto sinceBeat = (blockStart + i) % 24000;
            const auto level = sinceBeat < 2400 ? std::exp (-(float) sinceBeat / 600.0f) : 0.0f;

            for (int c = firstSidechain; c < buffer.getNumChannels(); ++c)
                buffer.setSample (c, i, level);
        }
    }

    void runEngine (benchmark::State& state, TriggerMode mode, bool band)
    {
        MarluneProcessor processor;
        BenchPlayHead playHead;
        const auto sidechain = mode == TriggerMode::Audio ? 2 : 0;

        if (sidechain > 0)
        {
            auto layout = processor.getBusesLayout();
            layout.inputBuses.getReference (1) = juce::AudioChannelSet::stereo();
            processor.setBusesLayout (layout);
        }

        auto& parameters = processor.getParameters();
        const auto set = [&] (const char* id, float value)
        {
            auto* p = parameters.getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (value));
        };
        set (ParameterIds::mode, mode == TriggerMode::Audio ? 1.0f : 0.0f);
        set (ParameterIds::noteTrigger, mode == TriggerMode::Note ? 1.0f : 0.0f);
        set (ParameterIds::band, band ? 1.0f : 0.0f);

        processor.setPlayHead (&playHead);
        processor.prepareToPlay (kRate, kBlock);

        juce::AudioBuffer<float> buffer (2 + sidechain, kBlock);
        juce::MidiBuffer midi;
        midi.ensureSize (256);
        std::int64_t position = 0;
        int block = 0;

        for (auto _ : state)
        {
            state.PauseTiming();
            fillMusic (buffer, block++);

            if (sidechain > 0)
                addKicks (buffer, 2, position);

            if (mode == TriggerMode::Note && position % 24000 < kBlock)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), (int) (position % 24000));

            state.ResumeTiming();
            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            playHead.advance (kBlock, kRate);
            position += kBlock;
        }

        state.SetItemsProcessed (state.iterations() * kBlock);
    }

    /** The display capture's share of the SYNC engine: the same writes for the same positions (one beat at
        120 BPM), without the audio. The positions and levels are worked out beforehand, as the engine has them. */
    void displayCapture (benchmark::State& state)
    {
        constexpr int kPeriod = 24000;
        std::vector<double> positions ((size_t) kPeriod);
        std::vector<float> levels ((size_t) kPeriod);

        for (size_t i = 0; i < positions.size(); ++i)
        {
            positions[i] = (double) i / (double) kPeriod;
            levels[i] = (float) (i & 63) * 0.01f;
        }

        DisplayCapture display;
        size_t next = 0;

        for (auto _ : state)
        {
            for (int i = 0; i < kBlock; ++i)
            {
                if (next == 0)
                    display.startDisplayCycle (500.0);

                const auto level = levels[next];
                display.pushInputHistory (level);
                display.writeDisplayBin (positions[next], level, 0.5f * level, 0.0f);
                next = next + 1 < positions.size() ? next + 1 : 0;
            }

            benchmark::DoNotOptimize (display.inputPeaks[0]);
        }

        state.SetItemsProcessed (state.iterations() * kBlock);
    }

    /** The least any ducker must do: a stereo buffer times a gain read from a 4097-entry table; with the splits, the
        framework's Linkwitz-Riley filters of the band split, one sample at a time. */
    void baselineKernel (benchmark::State& state, bool withSplits)
    {
        std::array<float, 4097> table {};
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = 0.5f + 0.5f * std::cos ((float) i * 0.001f);

        ReferenceSplitter splitter;
        splitter.prepare (kRate, kBlock, 1.0f);
        splitter.setTargets (80.0f, 350.0f);

        juce::AudioBuffer<float> buffer (2, kBlock);
        double phase = 0.0;
        const auto increment = 1.0 / 24000.0;
        int block = 0;

        for (auto _ : state)
        {
            state.PauseTiming();
            fillMusic (buffer, block++);
            state.ResumeTiming();

            auto* left = buffer.getWritePointer (0);
            auto* right = buffer.getWritePointer (1);

            for (int i = 0; i < kBlock; ++i)
            {
                if (withSplits && i % ReferenceSplitter::kEdgeUpdateInterval == 0)
                    splitter.updateEdges (2);

                phase += increment;
                phase -= std::floor (phase);
                const auto x = phase * 4096.0;
                const auto index = (size_t) x;
                const auto f = (float) (x - (double) index);
                const auto g = table[index] + (table[index + 1] - table[index]) * f;

                if (withSplits)
                {
                    const auto l = splitter.split (0, left[i]);
                    const auto r = splitter.split (1, right[i]);
                    left[i] = l.band * g + l.rest;
                    right[i] = r.band * g + r.rest;
                }
                else
                {
                    left[i] *= g;
                    right[i] *= g;
                }
            }

            benchmark::DoNotOptimize (left);
        }

        state.SetItemsProcessed (state.iterations() * kBlock);
    }
}

BENCHMARK_CAPTURE (baselineKernel, plain, false)->Name ("Engine/Baseline");
BENCHMARK_CAPTURE (baselineKernel, splits, true)->Name ("Engine/BaselineWithSplits");
BENCHMARK_CAPTURE (runEngine, sync, TriggerMode::Sync, false)->Name ("Engine/Sync");
BENCHMARK_CAPTURE (runEngine, syncBand, TriggerMode::Sync, true)->Name ("Engine/SyncBandOnly");
BENCHMARK_CAPTURE (runEngine, audio, TriggerMode::Audio, false)->Name ("Engine/AudioKicks");
BENCHMARK_CAPTURE (runEngine, audioBand, TriggerMode::Audio, true)->Name ("Engine/AudioKicksBandOnly");
BENCHMARK_CAPTURE (runEngine, note, TriggerMode::Note, false)->Name ("Engine/NoteNotes");
BENCHMARK_CAPTURE (runEngine, syncEngine, TriggerMode::Sync, false)->Name ("Display/BaselineEngineSync");
BENCHMARK (displayCapture)->Name ("Display/CaptureWritesSync");
BENCHMARK_CAPTURE (runEngine, noteBand, TriggerMode::Note, true)->Name ("Engine/NoteNotesBandOnly");
