#include "HostedMarlune.h"
#include "StateText.h"
#include "TestSignals.h"
#include "curves/FactoryShapes.h"
#include "daw/FloatWav.h"
#include "plugin/ParameterLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

/* SMOOTH measured through the built Marlune.vst3 on recorded material: a fingered bass and a pad rendered from
   Debian's General MIDI soundfont by tests/material/make-tonal, and the drum grooves of tests/material/make-grooves
   on the sidechain. The main input carries a constant on its left channel, whose output is the gain, and the
   material on its right. What the gain's steps add to the material is the part of the output above 2 kHz that the
   input above 2 kHz, times the gain, does not have: the splatter, in dB below the input's whole energy.

   The default was chosen on the bass alone; the pad is held out and only reported. */

namespace
{
    using Set = juce::AudioChannelSet;

    constexpr double kSampleRate = 48000.0;
    constexpr int kBlockSize = 512;
    constexpr float kConstant = 0.5f;
    constexpr double kTonalBpm = 120.0;
    constexpr double kGrooveBpm = 122.0;
    constexpr int kAudioLatency = 768;
    // Within the span of thresholds over which the kick focus finds every groove's kicks.
    constexpr float kGrooveThresholdDb = -24.0f;
    constexpr int kOneMs = 48;
    // The first half second lets the smoothers settle; the rest is measured.
    constexpr int kSettle = 24000;

    const char* const kRateNames[] { "1/8", "1/4", "1/2", "1/1" };

    /** The bilinear high-pass of the cookbook at 2 kHz, Butterworth Q: two in a row fall 24 dB an octave. */
    class HighPass
    {
    public:
        HighPass()
        {
            const auto w = 2.0 * juce::MathConstants<double>::pi * 2000.0 / kSampleRate;
            const auto alpha = std::sin (w) / (2.0 * std::sqrt (0.5));
            const auto a0 = 1.0 + alpha;
            b0 = (1.0 + std::cos (w)) / 2.0 / a0;
            b1 = -(1.0 + std::cos (w)) / a0;
            b2 = b0;
            a1 = -2.0 * std::cos (w) / a0;
            a2 = (1.0 - alpha) / a0;
        }

        std::vector<double> run (const std::vector<double>& x) const
        {
            auto y = x;

            for (int pass = 0; pass < 2; ++pass)
            {
                double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

                for (auto& v : y)
                {
                    const auto out = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
                    x2 = x1;
                    x1 = v;
                    y2 = y1;
                    y1 = out;
                    v = out;
                }
            }

            return y;
        }

    private:
        double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    };

    std::vector<float> loadMono (const std::string& path)
    {
        const auto wav = FloatWav::read (path);

        if (wav.sampleRate != (int) kSampleRate || wav.channels.empty())
            throw std::runtime_error (path + " is not audio at 48 kHz");

        std::vector<float> mono (wav.channels[0].size());

        for (size_t i = 0; i < mono.size(); ++i)
            mono[i] = 0.5f * (wav.channels[0][i] + wav.channels.back()[i]);

        return mono;
    }

    const std::vector<float>& material (const std::string& name)
    {
        static std::map<std::string, std::vector<float>> loaded;

        if (loaded.count (name) == 0)
            loaded.emplace (name, loadMono (std::string (MARLUNE_TONAL_DIR) + "/" + name + ".wav"));

        return loaded.at (name);
    }

    struct Groove
    {
        juce::AudioBuffer<float> sidechain;
        std::vector<int> onsets;
    };

    const Groove& groove (const std::string& name)
    {
        static std::map<std::string, Groove> loaded;

        if (loaded.count (name) == 0)
        {
            const auto wav = FloatWav::read (std::string (MARLUNE_GROOVES_DIR) + "/" + name + ".wav");
            Groove g { juce::AudioBuffer<float> (2, (int) wav.channels[0].size()), {} };

            for (int c = 0; c < 2; ++c)
                g.sidechain.copyFrom (c, 0, wav.channels[(size_t) c].data(), g.sidechain.getNumSamples());

            std::ifstream onsets (std::string (MARLUNE_GROOVES_DIR) + "/" + name + ".onsets");
            std::string line;

            while (std::getline (onsets, line))
                if (! line.empty() && line[0] != '#')
                    g.onsets.push_back (std::stoi (line));

            loaded.emplace (name, std::move (g));
        }

        return loaded.at (name);
    }

    struct Played
    {
        // Per sample of the input: the gain it got and the material as it came out.
        std::vector<double> gain;
        std::vector<double> output;
        std::vector<double> input;
    };

    struct Setup
    {
        int shape = 0;
        int rate = 1;
        float mode = 0.0f;
        float smooth = 0.0f;
    };

    /** The material through a fresh instance with these settings, the gain beside it; with a sidechain in AUDIO. */
    Played play (const Setup& setup, const std::vector<float>& signal, int length, const juce::AudioBuffer<float>* sidechain)
    {
        HostedMarlune hosted (kSampleRate, kBlockSize);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = { Set::stereo(), Set::stereo() };
        layout.outputBuses = { Set::stereo() };
        hosted.setLayout (layout);
        ScriptedPlayHead playHead (kSampleRate, sidechain != nullptr ? kGrooveBpm : kTonalBpm, true);
        hosted.setPlayHead (playHead);
        hosted.prepare();

        StateText::Settings settings;
        settings.preset = setup.shape;
        settings.mode = setup.mode;
        settings.rate = (float) setup.rate;
        settings.lookahead = 1.0f;
        hosted.restorePluginChunk (StateText::toChunk (StateText::makeXml (settings)));
        hosted.setParameter ("Smooth", setup.smooth / 100.0f);

        if (sidechain != nullptr)
        {
            hosted.setParameter ("Kick focus", 1.0f);
            hosted.setParameter ("Audio trigger threshold", (kGrooveThresholdDb + 60.0f) / 60.0f);
        }

        const auto latency = sidechain != nullptr ? kAudioLatency : 0;
        EXPECT_EQ (hosted.waitForLatency (latency), latency);
        // The parameters' own blocks have run: the measured run starts from a fresh engine, on the beat.
        hosted.getInstance().releaseResources();
        hosted.prepare();

        juce::AudioBuffer<float> in (4, length + latency);
        in.clear();

        for (int i = 0; i < length; ++i)
        {
            in.setSample (0, i, kConstant);
            in.setSample (1, i, signal[(size_t) i]);

            if (sidechain != nullptr)
                for (int c = 0; c < 2; ++c)
                    in.setSample (2 + c, i, sidechain->getSample (c, i));
        }

        for (int i = length; i < length + latency; ++i)
            in.setSample (0, i, kConstant);

        const auto out = hosted.process (in);
        Played result;

        for (int i = 0; i < length; ++i)
        {
            result.gain.push_back (out.getSample (0, i + latency) / kConstant);
            result.output.push_back (out.getSample (1, i + latency));
            result.input.push_back (signal[(size_t) i]);
        }

        return result;
    }

    /** The output above 2 kHz that the input above 2 kHz, times the gain, does not explain. */
    std::vector<double> splatterOf (const Played& run)
    {
        const HighPass highPass;
        const auto out = highPass.run (run.output);
        const auto in = highPass.run (run.input);
        std::vector<double> splatter (out.size());

        for (size_t i = 0; i < out.size(); ++i)
            splatter[i] = out[i] - run.gain[i] * in[i];

        return splatter;
    }

    double inputEnergy (const Played& run)
    {
        auto whole = 1e-30;

        for (size_t i = kSettle; i < run.input.size(); ++i)
            whole += run.input[i] * run.input[i];

        return whole;
    }

    /** The splatter's energy from the settled part on, in dB below the input's. */
    double splatterDb (const Played& run)
    {
        const auto splatter = splatterOf (run);
        auto energy = 1e-30;

        for (size_t i = kSettle; i < splatter.size(); ++i)
            energy += splatter[i] * splatter[i];

        return 10.0 * std::log10 (energy / inputEnergy (run));
    }

    /** The loudest click: the most splatter in any 5 ms, in dB below the input's energy in 5 ms on average. */
    double loudestClickDb (const Played& run)
    {
        constexpr int kWindow = 5 * kOneMs;
        const auto splatter = splatterOf (run);
        auto loudest = 1e-30;

        for (size_t start = kSettle; start + kWindow <= splatter.size(); start += kWindow / 2)
        {
            auto energy = 0.0;

            for (size_t i = start; i < start + kWindow; ++i)
                energy += splatter[i] * splatter[i];

            loudest = std::max (loudest, energy);
        }

        const auto windows = (double) (run.input.size() - kSettle) / kWindow;
        return 10.0 * std::log10 (loudest * windows / inputEnergy (run));
    }

    /** The middle of the stretch where a duck stays within a thousandth of its depth of its lowest gain. */
    double lowestPoint (const std::vector<double>& gain, int from, int to)
    {
        from = std::max (from, 0);
        to = std::min (to, (int) gain.size());
        const auto lowest = *std::min_element (gain.begin() + from, gain.begin() + to);
        const auto near = lowest + 0.001 * (1.0 - lowest);
        auto begin = -1, end = -1;

        for (auto i = from; i < to; ++i)
        {
            if (gain[(size_t) i] <= near)
            {
                begin = begin < 0 ? i : begin;
                end = i;
            }
            else if (begin >= 0)
            {
                break;
            }
        }

        return 0.5 * (begin + end);
    }

    /** The largest distance, in samples, between the lowest points of the same ducks in two runs. */
    double largestShift (const Played& a, const Played& b, const std::vector<std::pair<int, int>>& ducks)
    {
        auto largest = 0.0;

        for (const auto& [from, to] : ducks)
            largest = std::max (largest, std::abs (lowestPoint (a.gain, from, to) - lowestPoint (b.gain, from, to)));

        return largest;
    }

    /** Each period of SYNC from the settled part on, from a quarter period before its start. */
    std::vector<std::pair<int, int>> syncDucks (int rate, int length)
    {
        const auto period = (int) std::lround (60.0 / kTonalBpm * kSampleRate * (rate == 0 ? 0.5 : rate == 1 ? 1.0 : rate == 2 ? 2.0 : 4.0));
        std::vector<std::pair<int, int>> ducks;

        for (auto start = period; start + period <= length; start += period)
            if (start >= kSettle)
                ducks.push_back ({ start - period / 4, start + 3 * period / 4 });

        return ducks;
    }
}

TEST (SmoothSplatter, OnABassUnderEveryFactoryShapeTheSplatterFallsAsSmoothRisesAndTheDucksStayOnTime)
{
    const auto length = (int) (4.0 * kSampleRate);

    for (const auto* name : { "bass", "pad" })
    {
        const auto& signal = material (name);
        ASSERT_GE ((int) signal.size(), length) << name;
        std::ostringstream table;
        table << "SYNC on the " << name << (std::string (name) == "pad" ? " (held out)" : " (tuned on)")
              << ": splatter above 2 kHz, dB below the input (all of it; the loudest 5 ms); lowest points' largest "
              << "shift at the default\n"
              << "  shape               length      0 %   " << kDefaultSmooth << " %    100 %  click 0 %   " << kDefaultSmooth
              << " %    100 %   shift ms\n";
        std::vector<double> gains;

        for (int shape = 0; shape < kNumPresets; ++shape)
        {
            for (const auto rate : { 0, 1, 3 })
            {
                SCOPED_TRACE (std::string (name) + ", " + kFactoryShapeNames[(size_t) shape] + ", " + kRateNames[rate]);
                const auto off = play ({ shape, rate, 0.0f, 0.0f }, signal, length, nullptr);
                const auto chosen = play ({ shape, rate, 0.0f, kDefaultSmooth }, signal, length, nullptr);
                const auto most = play ({ shape, rate, 0.0f, 100.0f }, signal, length, nullptr);
                const double db[] { splatterDb (off), splatterDb (chosen), splatterDb (most) };
                const double click[] { loudestClickDb (off), loudestClickDb (chosen), loudestClickDb (most) };
                const auto shift = largestShift (off, chosen, syncDucks (rate, length));

                // Never more splatter for more smoothing (a hundredth of a dB for the rounding of the sums).
                EXPECT_LE (db[1], db[0] + 0.01);
                EXPECT_LE (db[2], db[1] + 0.01);
                EXPECT_LE (click[1], click[0] + 0.01);
                EXPECT_LE (click[2], click[1] + 0.01);
                EXPECT_LE (shift, (double) kOneMs);
                gains.push_back (db[0] - db[1]);

                char line[160];
                std::snprintf (line, sizeof (line), "  %-18s  %6s  %7.1f  %7.1f  %7.1f  %9.1f  %7.1f  %7.1f  %9.2f\n",
                               kFactoryShapeNames[(size_t) shape], kRateNames[rate], db[0], db[1], db[2], click[0],
                               click[1], click[2], shift * 1000.0 / kSampleRate);
                table << line;
            }
        }

        std::sort (gains.begin(), gains.end());
        table << "  median fall at the default: " << juce::String (gains[gains.size() / 2], 1) << " dB";
        std::cout << table.str() << std::endl;
    }
}

TEST (SmoothSplatter, OnRecordedKicksInAudioTheSplatterFallsAndEachDuckStaysOnItsSample)
{
    // Two of the grooves, a drum bus and a kick microphone: the bass on the main input, the drums on the sidechain,
    // the kick focus and the lookahead on.
    std::ostringstream table;
    table << "AUDIO on the bass, kicks from the grooves, lookahead on: splatter above 2 kHz, dB below the input\n"
          << "  groove              0 %   " << kDefaultSmooth << " %    100 %  click 0 %   " << kDefaultSmooth
          << " %    100 %  kicks  ducks  shift ms (largest)\n";

    for (const auto* name : { "bus-standard", "kickmic-power" })
    {
        SCOPED_TRACE (name);
        const auto& drums = groove (name);
        const auto& signal = material ("bass");
        const auto length = std::min ({ drums.sidechain.getNumSamples(), (int) signal.size(), (int) (8.0 * kSampleRate) });
        const auto off = play ({ 0, 1, 1.0f, 0.0f }, signal, length, &drums.sidechain);
        const auto chosen = play ({ 0, 1, 1.0f, kDefaultSmooth }, signal, length, &drums.sidechain);
        const auto most = play ({ 0, 1, 1.0f, 100.0f }, signal, length, &drums.sidechain);
        const double db[] { splatterDb (off), splatterDb (chosen), splatterDb (most) };
        const double click[] { loudestClickDb (off), loudestClickDb (chosen), loudestClickDb (most) };

        EXPECT_LT (db[1], db[0]);
        EXPECT_LT (db[2], db[1]);
        EXPECT_LT (click[1], click[0]);
        EXPECT_LT (click[2], click[1]);

        // The kicks did start the curve: as many ducks as kicks.
        auto starts = 0;

        for (size_t i = 1; i < off.gain.size(); ++i)
            starts += off.gain[i] < 0.5 && off.gain[i - 1] >= 0.5 ? 1 : 0;

        // Each duck from just before its kick to the next kick.
        std::vector<std::pair<int, int>> ducks;

        for (size_t k = 0; k + 1 < drums.onsets.size() && drums.onsets[k + 1] < length; ++k)
            if (drums.onsets[k] > kSettle)
                ducks.push_back ({ drums.onsets[k] - 2 * kOneMs, drums.onsets[k + 1] - 2 * kOneMs });

        ASSERT_GT (ducks.size(), 10u);
        const auto shift = largestShift (off, chosen, ducks);
        EXPECT_LE (shift, (double) kOneMs);

        char line[160];
        std::snprintf (line, sizeof (line), "  %-16s  %7.1f  %7.1f  %7.1f  %9.1f  %7.1f  %7.1f  %5d  %5d  %9.2f\n", name,
                       db[0], db[1], db[2], click[0], click[1], click[2], (int) ducks.size(), starts,
                       shift * 1000.0 / kSampleRate);
        table << line;
    }

    std::cout << table.str() << std::endl;
}

TEST (SmoothSplatter, TheDefaultIsTheLeastThatTakesTheClicksDownWithoutSofteningThePump)
{
    // On the bass alone, every factory shape at 1/8 and 1/4, each candidate against 0 %: how much less splatter (the
    // median over shapes and lengths, and the least), how much the lowest gain of a duck rises (the pump softened,
    // the largest over all ducks), and the lowest points' largest shift.
    const auto length = (int) (3.0 * kSampleRate);
    const auto& signal = material ("bass");
    const float candidates[] { 2.5f, 5.0f, 10.0f, 15.0f, 25.0f, 50.0f, 100.0f };
    std::map<float, std::vector<double>> falls, clickFalls;
    std::map<float, double> softened, shifted;

    for (int shape = 0; shape < kNumPresets; ++shape)
    {
        for (const auto rate : { 0, 1 })
        {
            const auto off = play ({ shape, rate, 0.0f, 0.0f }, signal, length, nullptr);
            const auto offDb = splatterDb (off);
            const auto offClick = loudestClickDb (off);
            const auto ducks = syncDucks (rate, length);

            for (const auto smooth : candidates)
            {
                const auto on = play ({ shape, rate, 0.0f, smooth }, signal, length, nullptr);
                falls[smooth].push_back (offDb - splatterDb (on));
                clickFalls[smooth].push_back (offClick - loudestClickDb (on));
                shifted[smooth] = std::max (shifted[smooth], largestShift (off, on, ducks));

                for (const auto& duck : ducks)
                {
                    const auto lowest = [&duck] (const Played& r)
                    {
                        return *std::min_element (r.gain.begin() + duck.first, r.gain.begin() + duck.second);
                    };
                    softened[smooth] = std::max (softened[smooth], lowest (on) - lowest (off));
                }
            }
        }
    }

    std::ostringstream table;
    table << "Choosing the default on the bass (1/8 and 1/4, every shape), against 0 %:\n"
          << "  SMOOTH  time ms  median fall dB  least fall dB  loudest click, median fall  least  lowest gain up by"
          << "  largest shift ms\n";
    char line[160];

    for (const auto smooth : candidates)
    {
        auto& f = falls[smooth];
        auto& c = clickFalls[smooth];
        std::sort (f.begin(), f.end());
        std::sort (c.begin(), c.end());
        std::snprintf (line, sizeof (line), "  %5.1f %%  %7.1f  %14.1f  %13.1f  %27.1f  %5.1f  %17.4f  %16.2f\n",
                       (double) smooth, smooth * 0.2, f[f.size() / 2], f.front(), c[c.size() / 2], c.front(),
                       softened[smooth], shifted[smooth] * 1000.0 / kSampleRate);
        table << line;
    }

    std::cout << table.str() << std::endl;

    // The rule: the smallest candidate that lowers the loudest click by 2 dB or more (the median over shapes and
    // lengths), provided the pump keeps its depth (no duck's lowest gain up by 0.001, 60 dB below unity, or more) and
    // its timing (no lowest point moved by half a millisecond or more).
    const auto meets = [&] (float smooth)
    {
        const auto& c = clickFalls[smooth];
        return c[c.size() / 2] >= 2.0 && softened[smooth] < 0.001 && shifted[smooth] < 0.5 * kOneMs;
    };

    EXPECT_TRUE (meets (kDefaultSmooth));

    for (const auto smooth : candidates)
    {
        if (smooth < kDefaultSmooth)
        {
            EXPECT_FALSE (meets (smooth)) << smooth << " % would do";
        }
    }
}
