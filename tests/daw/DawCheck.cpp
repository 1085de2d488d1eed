// The Ardour test's helper: writes the session's source files and the preset with the edited curve, and checks
// Ardour's exports against Marlune's own rendering of the same material.
//
//   MarluneDawCheck signals <bass.wav> <kick.wav>
//   MarluneDawCheck preset <file.vstpreset>
//   MarluneDawCheck lv2-state
//   MarluneDawCheck lv2-settings <state.ttl>
//   MarluneDawCheck aligned <scenario> <export.wav>
//   MarluneDawCheck check <scenario> <export.wav> [<audio export.wav>]

#include "DawScene.h"
#include "FloatWav.h"
#include "curves/FactoryShapes.h"
#include "support/ProcessorHarness.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>

namespace
{
    using Gains = std::vector<float>;

    // The host quantises the beat position at each block start to 1/1920 beat: 12.5 samples at 120 BPM, 48 kHz.
    constexpr int kSyncWindow = 13;
    constexpr float kSyncTolerance = 1.0e-4f;
    // Ardour and the reference split the audio into different blocks; AUDIO does not depend on the split, so it
    // matches to float rounding (in practice bit for bit).
    constexpr float kAudioTolerance = 1.0e-6f;
    // AUDIO glides into each curve over 6 ms before it starts.
    constexpr int kLeadIn = 288;
    // Without lookahead a curve starts where the detector fires, within 2 ms of the onset.
    constexpr int kNoLatencyAllowance = 96;
    // Automation reaches the plug-in once per 1024-sample block and the amount glides to each new value: the
    // checks leave out the block before each step and half a beat after it.
    constexpr int kAutomationBlock = 1024;
    constexpr int kAutomationSettle = 12000;
    // Ardour runs the plug-in before the export starts; the reference starts from rest and glides in.
    constexpr int kSettle = 2048;

    struct Setup
    {
        bool audioMode = false;
        bool lookahead = true;
        // Of the eight note lengths: 1/4.
        float lengthIndex = 3.0f;
        float amount = 100.0f;
        bool editedCurve = false;
    };

    /** Marlune's own gains for the session: the processor fed the bass and the given sidechain in host-sized
        blocks under a 120 BPM transport starting at beat 0, its latency removed as the host does. */
    Gains referenceGains (const Setup& setup, const std::vector<float>& sidechain)
    {
        ProcessorHarness harness (DawScene::kSampleRate, 1024, 2, 2);

        if (setup.editedCurve)
            harness.processor.getPresetBank().setCurve (DawScene::editedCurve(), PresetBank::kCurrentPreset);

        harness.setParameter (ParameterIds::mode, setup.audioMode ? 1.0f : 0.0f);
        harness.setParameter (ParameterIds::lookahead, setup.lookahead ? 1.0f : 0.0f);
        harness.setParameter (ParameterIds::kickFocus, 0.0f);
        harness.setParameter (ParameterIds::noteLength, setup.lengthIndex);
        harness.setParameter (ParameterIds::amount, setup.amount);
        harness.processor.updateLatencyForMode();
        harness.playHead.bpm = 120.0;
        harness.playHead.transportBpm = 120.0;
        harness.playHead.ppq = 0.0;

        const auto latency = harness.processor.getLatencySamples();
        // Past the session's end too, so that the window around its last samples is complete.
        const auto total = DawScene::kLength + kSyncWindow + latency;
        auto key = sidechain;
        key.resize ((size_t) total, 0.0f);

        const auto output = harness.run (harness.constantInput (total, DawScene::kBassLevel), { key, key });
        Gains gains ((size_t) (DawScene::kLength + kSyncWindow));

        for (size_t i = 0; i < gains.size(); ++i)
            gains[i] = output[0][i + (size_t) latency] / DawScene::kBassLevel;

        return gains;
    }

    class Checker
    {
    public:
        void expect (bool ok, const std::string& what)
        {
            std::cout << (ok ? "ok:   " : "FAIL: ") << what << "\n";
            failures += ok ? 0 : 1;
        }

        /** Every sample equals the reference within `tolerance`. */
        void expectEqual (const Gains& actual, const Gains& expected, int from, int to, float tolerance,
                          const std::string& what)
        {
            auto worst = 0.0f;
            auto worstAt = from;

            for (int i = from; i < to; ++i)
            {
                const auto difference = std::abs (actual[(size_t) i] - expected[(size_t) i]);

                if (difference > worst)
                {
                    worst = difference;
                    worstAt = i;
                }
            }

            expect (worst <= tolerance, what + " (largest difference " + std::to_string (worst) + " at sample "
                                            + std::to_string (worstAt) + ")");
        }

        /** Every sample lies within the reference's range over the samples `window` either side: the same
            curve, allowed to sit up to `window` samples early or late. */
        void expectWithinWindow (const Gains& actual, const Gains& expected, int from, int to, int window,
                                 const std::string& what)
        {
            auto worst = 0.0f;
            auto worstAt = from;
            auto worstRange = std::pair { 1.0f, 1.0f };

            for (int i = from; i < to; ++i)
            {
                const auto first = expected.begin() + std::max (0, i - window);
                const auto last = expected.begin() + std::min ((int) expected.size(), i + window + 1);
                const auto [low, high] = std::minmax_element (first, last);
                const auto value = actual[(size_t) i];
                const auto outside = std::max ({ 0.0f, *low - value, value - *high });

                if (outside > worst)
                {
                    worst = outside;
                    worstAt = i;
                    worstRange = { *low, *high };
                }
            }

            expect (worst <= kSyncTolerance, what + " (largest excursion " + std::to_string (worst) + " at sample "
                                                 + std::to_string (worstAt) + ": gain " + std::to_string (actual[(size_t) worstAt])
                                                 + ", expected " + std::to_string (worstRange.first) + " to "
                                                 + std::to_string (worstRange.second) + ")");
        }

        int failures = 0;
    };

    /** Where a curve starts: the lead-in glides from unity to the curve's first level over `leadIn` samples
        before it (none without lookahead), passing half-way at its middle. */
    int curveStart (const Gains& gains, int from, int leadIn)
    {
        const auto halfWay = (1.0f + factoryShape (0).points[0].y) * 0.5f;

        for (auto i = (size_t) from; i < gains.size(); ++i)
            if (gains[i] <= halfWay)
                return (int) i + leadIn / 2;

        return -1;
    }

    /** The first sample from `from` on where the gain falls through `level`. */
    Gains exportedGains (const std::string& path, Checker& checker)
    {
        const auto wav = FloatWav::read (path);
        checker.expect (wav.sampleRate == (int) DawScene::kSampleRate, path + " is at 48 kHz");
        checker.expect (wav.channels.size() == 2, path + " is stereo");
        checker.expect (wav.channels[0].size() == (size_t) DawScene::kLength,
                        path + " spans the session, " + std::to_string (DawScene::kLength) + " samples (has "
                            + std::to_string (wav.channels[0].size()) + ")");
        checker.expect (wav.channels.size() == 2 && wav.channels[0] == wav.channels[1], path + ": both channels equal");

        Gains gains (wav.channels[0]);
        gains.resize ((size_t) DawScene::kLength, 0.0f);

        for (auto& g : gains)
            g /= DawScene::kBassLevel;

        return gains;
    }

    /** Checks that the curve of each kick starts `delay` to `delay + allowance` samples after its onset, give or
        take the sample the half-way point falls on. */
    void expectCurveAfterEachOnset (Checker& checker, const Gains& gains, int leadIn, int delay, int allowance)
    {
        for (const auto onset : DawScene::onsets())
        {
            const auto start = curveStart (gains, onset - 2 * kLeadIn, leadIn);
            checker.expect (start >= onset + delay - 1 && start <= onset + delay + allowance + 1,
                            "the curve of the kick at " + std::to_string (onset) + " starts at onset + "
                                + std::to_string (start - onset) + " samples (expected " + std::to_string (delay)
                                + (allowance > 0 ? " to " + std::to_string (delay + allowance) : "") + ")");
        }
    }

    const std::vector<float> kicksInPlace = DawScene::kicksOnTimeline (DawScene::kKickRegionStart, DawScene::kLength);

    /** Now and then Ardour's export tool shifts a whole export, or one track of it, by 16 samples against the
        timeline: the bass shows it as silence where its region starts or ends, the kick (in the AUDIO exports with
        lookahead, where its timing is exact) as curves 16 samples off their onsets. Such an export is made again;
        the check of the scenario then holds it to Marlune's own rendering. */
    int checkAligned (const std::string& scenario, const std::string& path)
    {
        const auto wav = FloatWav::read (path);
        const auto& left = wav.channels.at (0);
        const auto bassAligned = left.size() == (size_t) DawScene::kLength && std::abs (left.front()) > 0.0f
                                 && std::abs (left.back()) > 0.0f;
        std::cout << path << (bassAligned ? " starts and ends with the bass\n" : " is off the timeline\n");

        if (! bassAligned)
            return 1;

        if (scenario != "audio" && scenario != "audio-early")
            return 0;

        Checker checker;
        expectCurveAfterEachOnset (checker, exportedGains (path, checker), kLeadIn,
                                   scenario == "audio" ? DawScene::kAudioLatency : 0, 0);
        return checker.failures == 0 ? 0 : 1;
    }

    int checkScenario (const std::string& scenario, const std::vector<std::string>& files)
    {
        Checker checker;
        const auto gains = exportedGains (files.at (0), checker);
        const auto n = DawScene::kLength;

        if (scenario == "sync")
        {
            const auto expected = referenceGains ({}, kicksInPlace);
            checker.expectWithinWindow (gains, expected, kSettle, n, kSyncWindow,
                                        "SYNC: the default curve dips on every beat");

            // Each dip's falling edge, where it passes half-way down to the curve's first level.
            for (int beat = 1; beat < n / DawScene::kSamplesPerBeat; ++beat)
            {
                const auto searchFrom = beat * DawScene::kSamplesPerBeat - kLeadIn;
                const auto actual = curveStart (gains, searchFrom, 0);
                const auto alone = curveStart (expected, searchFrom, 0);
                checker.expect (std::abs (actual - alone) <= kSyncWindow,
                                "the dip on beat " + std::to_string (beat) + " passes half-way at beat "
                                    + std::to_string (actual - beat * DawScene::kSamplesPerBeat) + " samples ("
                                    + std::to_string (alone - beat * DawScene::kSamplesPerBeat)
                                    + " in Marlune's own rendering)");
            }
        }
        else if (scenario == "audio")
        {
            // The host compensates the main input for the latency but feeds the sidechain late by it.
            const auto late = DawScene::kicksOnTimeline (DawScene::kKickRegionStart + DawScene::kAudioLatency, n);
            checker.expectEqual (gains, referenceGains ({ true }, late), 0, n, kAudioTolerance,
                                 "AUDIO: the output is Marlune's with the sidechain 768 samples late");
            expectCurveAfterEachOnset (checker, gains, kLeadIn, DawScene::kAudioLatency, 0);
        }
        else if (scenario == "audio-early")
        {
            const auto early = DawScene::kicksOnTimeline (DawScene::kKickRegionStart, n);
            checker.expectEqual (gains, referenceGains ({ true }, early), 0, n, kAudioTolerance,
                                 "AUDIO, kick region 768 samples earlier: the output is Marlune's with the kicks in place");
            expectCurveAfterEachOnset (checker, gains, kLeadIn, 0, 0);

            const auto late = exportedGains (files.at (1), checker);
            auto lateShifted = late;
            std::copy (late.begin() + DawScene::kAudioLatency, late.end(), lateShifted.begin());
            checker.expectEqual (gains, lateShifted, 0, n - DawScene::kAudioLatency, 0.0f,
                                 "AUDIO: moving the kick 768 samples earlier moves every curve by exactly that, bit for bit");
        }
        else if (scenario == "audio-no-lookahead")
        {
            // Without a latency to hide it, when Ardour hands the sidechain over varies by a block now and then, so
            // the curves are compared within the allowance rather than bit for bit.
            checker.expectWithinWindow (gains, referenceGains ({ true, false }, kicksInPlace), 0, n, kNoLatencyAllowance,
                                        "AUDIO without lookahead: the output is Marlune's with no latency");
            expectCurveAfterEachOnset (checker, gains, 0, 0, kNoLatencyAllowance);
        }
        else if (scenario == "automation")
        {
            // The lane: 100 % for beats 0-2, 0 % for beats 3-5, 50 % from beat 6 on.
            const auto beat = DawScene::kSamplesPerBeat;
            const struct { float amount; int from; int to; } segments[] {
                { 100.0f, kSettle, 3 * beat - kAutomationBlock },
                { 0.0f, 3 * beat + kAutomationSettle, 6 * beat - kAutomationBlock },
                { 50.0f, 6 * beat + kAutomationSettle, n },
            };

            for (const auto& s : segments)
            {
                Setup setup;
                setup.amount = s.amount;
                checker.expectWithinWindow (gains, referenceGains (setup, kicksInPlace), s.from, s.to, kSyncWindow,
                                            "automated amount at " + std::to_string ((int) s.amount)
                                                + " % from sample " + std::to_string (s.from) + " to "
                                                + std::to_string (s.to));
            }
        }
        else if (scenario == "persist")
        {
            Setup setup;
            setup.editedCurve = true;
            setup.lengthIndex = 4.0f;
            const auto expected = referenceGains (setup, kicksInPlace);
            checker.expectWithinWindow (gains, expected, kSettle, n, kSyncWindow,
                                        "reopened session: the edited curve over 1/2 notes");

            const auto unedited = referenceGains ({}, kicksInPlace);
            auto largest = 0.0f;
            for (int i = kSettle; i < n; ++i)
                largest = std::max (largest, std::abs (gains[(size_t) i] - unedited[(size_t) i]));
            checker.expect (largest > 0.5f, "the reopened session sounds unlike the default setup");
        }
        else
        {
            throw std::runtime_error ("unknown scenario " + scenario);
        }

        return checker.failures == 0 ? 0 : 1;
    }

    void writeLe (std::ofstream& out, std::uint64_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            out.put ((char) ((value >> (8 * i)) & 0xff));
    }

    /** The state of an instance with the edited curve over 1/2 notes. */
    juce::MemoryBlock editedState()
    {
        MarluneProcessor processor;
        processor.getPresetBank().setCurve (DawScene::editedCurve(), PresetBank::kCurrentPreset);
        auto* length = processor.getParameters().getParameter (ParameterIds::noteLength);
        length->setValueNotifyingHost (length->convertTo0to1 (4.0f));
        // As the session and Marlune's own rendering have it: SMOOTH off.
        auto* smooth = processor.getParameters().getParameter (ParameterIds::smooth);
        smooth->setValueNotifyingHost (smooth->convertTo0to1 (0.0f));
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }

    /** A VST3 preset, the form Ardour keeps a VST3 state in, holding editedState(). */
    void writePreset (const std::string& path)
    {
        const auto state = editedState();

        // The class ID the framework gives the component: a fixed prefix, then the maker and plug-in codes.
        char classId[33];
        std::snprintf (classId, sizeof (classId), "ABCDEF019182FAEB%08X%08X", (unsigned) JucePlugin_ManufacturerCode,
                       (unsigned) JucePlugin_PluginCode);

        constexpr std::uint64_t headerSize = 4 + 4 + 32 + 8;
        const auto listOffset = headerSize + state.getSize();

        std::ofstream out (path, std::ios::binary | std::ios::trunc);
        out.write ("VST3", 4);
        writeLe (out, 1, 4);
        out.write (classId, 32);
        writeLe (out, listOffset, 8);
        out.write (static_cast<const char*> (state.getData()), (std::streamsize) state.getSize());
        out.write ("List", 4);
        writeLe (out, 1, 4);
        out.write ("Comp", 4);
        writeLe (out, headerSize, 8);
        writeLe (out, state.getSize(), 8);

        if (! out)
            throw std::runtime_error ("could not write " + path);
    }

    /** The state an LV2 state file from Ardour holds: the framework's plug-in stores it as one base64 string. */
    juce::MemoryBlock lv2StateIn (const std::string& path)
    {
        const auto text = juce::File (path).loadFileAsString();
        const auto marker = juce::String (":StateString> \"");
        const auto start = text.indexOf (marker);

        if (start < 0)
            throw std::runtime_error (path + " holds no state string");

        const auto from = start + marker.length();
        juce::MemoryBlock state;

        if (! state.fromBase64Encoding (text.substring (from, text.indexOfChar (from, '"'))))
            throw std::runtime_error (path + ": the state string does not decode");

        return state;
    }

    bool sameCurve (const Curve& a, const Curve& b)
    {
        const auto samePoint = [] (const CurvePoint& p, const CurvePoint& q)
        {
            return juce::exactlyEqual (p.x, q.x) && juce::exactlyEqual (p.y, q.y) && juce::exactlyEqual (p.bend, q.bend);
        };

        return a.count == b.count && a.linked == b.linked
               && std::equal (a.points.begin(), a.points.begin() + a.count, b.points.begin(), samePoint);
    }

    /** Checks that a saved LV2 state restores the edited setup: every parameter and the curve. */
    int checkSavedSettings (const std::string& stateFile)
    {
        Checker checker;
        const auto saved = lv2StateIn (stateFile);
        const auto edited = editedState();
        MarluneProcessor restored;
        MarluneProcessor expected;
        restored.setStateInformation (saved.getData(), (int) saved.getSize());
        expected.setStateInformation (edited.getData(), (int) edited.getSize());

        const auto& restoredParameters = restored.juce::AudioProcessor::getParameters();
        const auto& expectedParameters = expected.juce::AudioProcessor::getParameters();

        for (int i = 0; i < expectedParameters.size(); ++i)
        {
            const auto* parameter = expectedParameters[i];
            const auto* back = restoredParameters[i];
            checker.expect (juce::approximatelyEqual (back->getValue(), parameter->getValue()),
                            parameter->getName (64).toStdString() + " is " + back->getCurrentValueAsText().toStdString()
                                + " (set: " + parameter->getCurrentValueAsText().toStdString() + ")");
        }

        checker.expect (sameCurve (restored.getPresetBank().getActiveCurve(), expected.getPresetBank().getActiveCurve()),
                        "the curve is the edited one");
        return checker.failures == 0 ? 0 : 1;
    }
}

int main (int argc, char** argv)
{
    const std::vector<std::string> args (argv + 1, argv + argc);
    const juce::ScopedJuceInitialiser_GUI juce;

    try
    {
        if (args.size() == 3 && args[0] == "signals")
        {
            FloatWav::writeMono (args[1], std::vector<float> ((size_t) DawScene::kLength, DawScene::kBassLevel),
                                 (int) DawScene::kSampleRate);
            FloatWav::writeMono (args[2], DawScene::kickRegion(), (int) DawScene::kSampleRate);
            return 0;
        }

        if (args.size() == 2 && args[0] == "preset")
        {
            writePreset (args[1]);
            return 0;
        }

        // The string the framework's LV2 plug-ins store their state as, for editedState().
        if (args.size() == 1 && args[0] == "lv2-state")
        {
            std::cout << editedState().toBase64Encoding() << "\n";
            return 0;
        }

        if (args.size() == 3 && args[0] == "aligned")
            return checkAligned (args[1], args[2]);

        if (args.size() == 2 && args[0] == "lv2-settings")
            return checkSavedSettings (args[1]);

        if (args.size() >= 3 && args[0] == "check")
        {
            return checkScenario (args[1], { args.begin() + 2, args.end() });
        }
    }
    catch (const std::exception& e)
    {
        std::cerr << "MarluneDawCheck: " << e.what() << "\n";
        return 1;
    }

    std::cerr << "usage: MarluneDawCheck signals <bass.wav> <kick.wav> | preset <file> | lv2-state | lv2-settings <state.ttl>"
                 " | aligned <scenario> <export.wav> | check <scenario> <export.wav>...\n";
    return 2;
}
