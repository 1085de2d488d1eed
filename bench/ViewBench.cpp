/*
 * Times the painting of the curve view and the update of the spectrum, each next to a baseline
 * that does a bare minimum of similar work. Both views read from a processor that has already
 * played a fixed signal, so the capture is filled before the timed loop starts and no audio runs
 * inside it. The benchmark names put each baseline in the group of the code it is compared with.
 */
#include "engine/DisplayReader.h"
#include "plugin/MarluneProcessor.h"
#include "views/CurveEditor.h"
#include "views/FrequencyRange.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 512;
    constexpr float kScale = 2.0f;

    /** A processor in NOTE mode that has played one whole period after a single note: every one of the 1024
        bins holds input, output and a sidechain that keeps the outline running across the whole plot. */
    class CapturedProcessor
    {
    public:
        CapturedProcessor()
        {
            auto layout = processor.getBusesLayout();
            // The sidechain bus is switched on before prepareToPlay. With both input buses in
            // stereo the buffer below needs four channels: 0 and 1 for the main input, 2 and 3 for
            // the sidechain.
            layout.inputBuses.getReference (1) = juce::AudioChannelSet::stereo();
            processor.setBusesLayout (layout);

            auto* noteTrigger = processor.getParameters().getParameter (ParameterIds::noteTrigger);
            noteTrigger->setValueNotifyingHost (1.0f);
            processor.setRateAndBufferSizeDetails (kRate, kBlock);
            processor.prepareToPlay (kRate, kBlock);

            juce::AudioBuffer<float> buffer (4, kBlock);
            juce::MidiBuffer midi;

            // Half a second is one period at 120 BPM; the lookahead adds 6 ms.
            for (int start = 0; start < 26000; start += kBlock)
            {
                // The outer loop makes 51 blocks, 26112 samples, which covers the 24000 of the
                // period and the 288 of the lookahead.
                for (int i = 0; i < kBlock; ++i)
                {
                    // Counted from the start of playing, so the sines run on across blocks. The
                    // music swells between 0.08 and 0.4 in amplitude, while the sidechain stays
                    // between 0.1 and 0.9 and so never falls silent.
                    const auto t = (float) (start + i);
                    const auto music = 0.4f * std::sin (0.03f * t) * (0.6f + 0.4f * std::sin (0.0007f * t));
                    buffer.setSample (0, i, music);
                    buffer.setSample (1, i, music);
                    buffer.setSample (2, i, 0.5f + 0.4f * std::sin (0.002f * t));
                    buffer.setSample (3, i, 0.5f + 0.4f * std::sin (0.002f * t));
                }

                midi.clear();

                if (start == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);

                processor.processBlock (buffer, midi);
            }
        }

        // The cycle is fetched once, so that all bins are judged against the same one; a bin
        // counts when readBin accepts it for that cycle.
        int countCurrentBins() const
        {
            const DisplayReader reader (processor.getDisplayCapture());
            const auto cycle = reader.getCurrentCycle();
            auto count = 0;
            DisplayReader::Bin bin;

            for (int k = 0; k < DisplayCapture::kNumBins; ++k)
                count += reader.readBin (k, cycle, bin) ? 1 : 0;

            return count;
        }

        MarluneProcessor processor;
    };

    juce::Image makeCanvas()
    {
        // 1108 x 420 pixels, the bounds given to the view in curveViewPaint times kScale.
        return { juce::Image::ARGB, juce::roundToInt (554 * kScale), juce::roundToInt (210 * kScale), true };
    }

    void curveViewBaseline (benchmark::State& state)
    {
        auto canvas = makeCanvas();

        for (auto _ : state)
        {
            juce::Graphics g (canvas);
            g.fillAll (juce::Colours::black);
            benchmark::DoNotOptimize (canvas.getPixelAt (0, 0));
        }
    }

    void curveViewPaint (benchmark::State& state)
    {
        CapturedProcessor captured;

        // An incomplete capture would leave less to paint and pass for a faster view, so it ends
        // in an error instead of a time.
        if (captured.countCurrentBins() != DisplayCapture::kNumBins)
        {
            state.SkipWithError ("the captured period does not cover every bin");
            return;
        }

        CurveEditor view (captured.processor);
        view.setBounds (0, 0, 554, 210);
        auto canvas = makeCanvas();

        for (auto _ : state)
        {
            juce::Graphics g (canvas);
            // The view keeps its unscaled bounds; without the transform it would cover a quarter
            // of the canvas.
            g.addTransform (juce::AffineTransform::scale (kScale));
            view.paintEntireComponent (g, false);
            benchmark::DoNotOptimize (canvas.getPixelAt (0, 0));
        }
    }

    /** The least a spectrum needs: 2048 samples copied into a work buffer and one magnitude transform. */
    void spectrumBaseline (benchmark::State& state)
    {
        // Order 11 means 2^11 = 2048 points. The transform works in place and needs room for twice
        // as many floats, hence 4096, and the copy is repeated in the loop because the transform
        // overwrites its input.
        juce::dsp::FFT fft (11);
        std::vector<float> samples (2048);
        std::vector<float> data (4096);

        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = std::sin (0.1f * (float) i);

        for (auto _ : state)
        {
            std::copy (samples.begin(), samples.end(), data.begin());
            fft.performFrequencyOnlyForwardTransform (data.data(), false);
            benchmark::DoNotOptimize (data.data());
        }
    }

    void spectrumUpdate (benchmark::State& state)
    {
        CapturedProcessor captured;
        FrequencyRange view (captured.processor);
        view.setBounds (0, 0, 166, 86);

        for (auto _ : state)
        {
            view.updateSpectrum();
            benchmark::DoNotOptimize (view.getSpectrum().data());
        }
    }
}

// RatioReporter reads these names: the part before the slash is the group, and a second part that
// starts with Baseline makes the benchmark a divisor for that group.
BENCHMARK (curveViewBaseline)->Name ("CurveView/BaselineFillImage200Percent");
BENCHMARK (curveViewPaint)->Name ("CurveView/Paint200PercentAllColumnsAndSidechain");
BENCHMARK (spectrumBaseline)->Name ("Spectrum/BaselineFft2048");
BENCHMARK (spectrumUpdate)->Name ("Spectrum/Update");
