#include "engine/ReferenceSplitter.h"
#include "plugin/MarluneProcessor.h"
#include "BenchPlayHead.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace
{
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 512;

    /** Two seconds of stereo music and of a kick per beat at 120 BPM, worked out before timing starts; each
        iteration copies its block from them, in the kernel and in the engine alike. */
    struct Material
    {
        explicit Material (double sampleRate)
            : length ((int) (2.0 * sampleRate)), music (2, length), kicks (2, length)
        {
            const auto beat = (int) std::lround (sampleRate * 0.5);

            for (int i = 0; i < length; ++i)
            {
                const auto sinceBeat = i % beat;
                const auto level = sinceBeat < beat / 10 ? std::exp (-(float) sinceBeat / (float) (beat / 40)) : 0.0f;

                for (int c = 0; c < 2; ++c)
                {
                    music.setSample (c, i, 0.3f * std::sin (0.01f * (float) i * (float) (c + 1)));
                    kicks.setSample (c, i, level);
                }
            }
        }

        /** Copies the block that starts at the given sample (wrapping round) into the buffer's channels. */
        void copy (const juce::AudioBuffer<float>& from, juce::AudioBuffer<float>& to, int firstChannel, std::int64_t start) const
        {
            const auto offset = (int) (start % length);
            const auto n = to.getNumSamples();
            const auto first = juce::jmin (n, length - offset);

            for (int c = 0; c < 2; ++c)
            {
                to.copyFrom (firstChannel + c, 0, from, c, offset, first);

                if (first < n)
                    to.copyFrom (firstChannel + c, first, from, c, 0, n - first);
            }
        }

        int length;
        juce::AudioBuffer<float> music, kicks;
    };

    /** SMOOTH as new instances have it, unless `smooth` (in percent) says otherwise. */
    void runEngine (benchmark::State& state, TriggerMode mode, bool band, double rate, int blockSize,
                    bool kickFocus = true, std::optional<float> smooth = {})
    {
        MarluneProcessor processor;
        BenchPlayHead playHead;
        const Material material (rate);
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
        set (ParameterIds::kickFocus, kickFocus ? 1.0f : 0.0f);

        if (smooth.has_value())
            set (ParameterIds::smooth, *smooth);

        processor.setPlayHead (&playHead);
        processor.prepareToPlay (rate, blockSize);

        juce::AudioBuffer<float> buffer (2 + sidechain, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (256);
        const auto beat = (std::int64_t) std::lround (rate * 0.5);
        std::int64_t position = 0;

        for (auto _ : state)
        {
            material.copy (material.music, buffer, 0, position);

            if (sidechain > 0)
                material.copy (material.kicks, buffer, 2, position);

            midi.clear();
            const auto toBeat = (beat - position % beat) % beat;

            if (mode == TriggerMode::Note && toBeat < blockSize)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), (int) toBeat);

            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            playHead.advance (blockSize, rate);
            position += blockSize;
        }

        state.SetItemsProcessed (state.iterations() * blockSize);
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

    /** The least a band ducker must do: a stereo buffer split by the framework's Linkwitz-Riley filters, one sample at
        a time, and its band times a gain read from a 4097-entry table. */
    void baselineKernel (benchmark::State& state, double rate, int blockSize)
    {
        std::array<float, 4097> table {};
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = 0.5f + 0.5f * std::cos ((float) i * 0.001f);

        const Material material (rate);
        ReferenceSplitter splitter;
        splitter.prepare (rate, blockSize, 1.0f);
        splitter.setTargets (80.0f, 350.0f);

        juce::AudioBuffer<float> buffer (2, blockSize);
        double phase = 0.0;
        const auto increment = 1.0 / (rate * 0.5);
        std::int64_t position = 0;

        for (auto _ : state)
        {
            material.copy (material.music, buffer, 0, position);
            position += blockSize;

            auto* left = buffer.getWritePointer (0);
            auto* right = buffer.getWritePointer (1);

            for (int i = 0; i < blockSize; ++i)
            {
                if (i % ReferenceSplitter::kEdgeUpdateInterval == 0)
                    splitter.updateEdges (2);

                phase += increment;
                phase -= std::floor (phase);
                const auto x = phase * 4096.0;
                const auto index = (size_t) x;
                const auto f = (float) (x - (double) index);
                const auto g = table[index] + (table[index + 1] - table[index]) * f;

                const auto l = splitter.split (0, left[i]);
                const auto r = splitter.split (1, right[i]);
                left[i] = l.band * g + l.rest;
                right[i] = r.band * g + r.rest;
            }

            benchmark::DoNotOptimize (left);
        }

        state.SetItemsProcessed (state.iterations() * blockSize);
    }

    /** Every mode with BAND ONLY off and on beside the kernel, at 44.1 and 48 kHz in blocks of 64, 512 and 2048:
        the groups are named "Engine<rate>k<block>". SMOOTH is at its default there; at 48 kHz in blocks of 512 each
        case also runs with SMOOTH off ("SmoothOff") and at 100 % ("Smooth100"), against the same kernel. */
    const bool engineCasesRegistered = []
    {
        // AUDIO with the kick focus, as new instances have it, and with the full-range detection of older projects.
        struct Mode { const char* name; TriggerMode mode; bool kickFocus; };
        const Mode modes[] { { "Sync", TriggerMode::Sync, true }, { "AudioKicks", TriggerMode::Audio, true },
                             { "AudioKicksFullRange", TriggerMode::Audio, false }, { "NoteNotes", TriggerMode::Note, true } };

        for (const auto rate : { 44100.0, 48000.0 })
        {
            for (const auto blockSize : { 64, 512, 2048 })
            {
                const auto group = std::string (rate < 48000.0 ? "Engine44.1k" : "Engine48k") + std::to_string (blockSize) + "/";
                benchmark::RegisterBenchmark ((group + "BaselineWithSplits").c_str(),
                                              [=] (benchmark::State& s) { baselineKernel (s, rate, blockSize); });

                for (const auto& m : modes)
                {
                    for (const auto band : { false, true })
                    {
                        const auto name = group + m.name + (band ? "BandOnly" : "");
                        benchmark::RegisterBenchmark (name.c_str(),
                                                      [=] (benchmark::State& s) { runEngine (s, m.mode, band, rate, blockSize, m.kickFocus); });

                        if (rate < 48000.0 || blockSize != 512)
                            continue;

                        for (const auto smooth : { 0.0f, 100.0f })
                            benchmark::RegisterBenchmark ((name + (smooth > 0.0f ? "Smooth100" : "SmoothOff")).c_str(),
                                                          [=] (benchmark::State& s)
                                                          { runEngine (s, m.mode, band, rate, blockSize, m.kickFocus, smooth); });
                    }
                }
            }
        }

        return true;
    }();
}

BENCHMARK_CAPTURE (runEngine, syncEngine, TriggerMode::Sync, false, kRate, kBlock)->Name ("Display/BaselineEngineSync");
BENCHMARK (displayCapture)->Name ("Display/CaptureWritesSync");
