#include "CurveStarts.h"
#include "HostedMarlune.h"
#include "OnsetScore.h"
#include "TestSignals.h"
#include "curves/FactoryShapes.h"
#include "daw/FloatWav.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>

/* The kick detector scored on recorded drums: grooves rendered from a General MIDI soundfont by
   tests/material/make-grooves (a drum bus, or a kick microphone hearing the rest of the kit), each with the true
   first sound of every kick read from the kick's own stem. Each groove reaches the sidechain of the built
   Marlune.vst3 in AUDIO mode, under a constant main input whose output is the gain; the curve starts found in that
   gain are matched against the kicks over a sweep of the threshold. */

namespace
{
    using Set = juce::AudioChannelSet;

    constexpr double kSampleRate = 48000.0;
    constexpr int kBlockSize = 512;
    // The grooves' tempo; the curve's length follows the host's.
    constexpr double kBpm = 122.0;
    constexpr float kInputLevel = 0.5f;
    constexpr int kLookaheadLatency = 768;
    // An instance's own curve (the first factory shape) over an eighth note, ending at 0.97 of it (the default):
    // it dips from 0.12 to silence in its first 4 ms, so a start shows to the sample, and is back at unity well
    // before a kick an eighth later.
    constexpr float kEighthNote = 0.0f;
    constexpr double kSamplesPerPeriod = 0.5 * 60.0 / kBpm * kSampleRate;
    constexpr double kEndPosition = 0.97;

    constexpr int samplesOf (double ms) { return (int) (ms * kSampleRate / 1000.0 + (ms < 0 ? -0.5 : 0.5)); }

    // With lookahead a curve starts at its kick's first sound: a start within 5 ms of it counts. Without, it starts
    // where the detector fires: the full-range detector once the kick's level has risen past the threshold, up to
    // 12 ms after its first sound for the softest kicks, the kick focus once the kick's body has built up in its band,
    // 8 to 14 ms after; and up to 2 ms before it, as the full-range detector hears the whole mix, where a hat or a
    // cymbal struck with the kick may sound a little before the kick's own first sound.
    constexpr OnsetScore::Window kWindowWithLookahead { samplesOf (-5.0), samplesOf (5.0) };
    constexpr OnsetScore::Window kWindowWithoutLookahead { samplesOf (-2.0), samplesOf (16.0) };

    // What the detector reaches with its kick focus on: wherever in the span the threshold is, on every groove the
    // median start lies from 2 ms before the kick's first sound (where a slowly rising kick, or a hat struck with it,
    // really begins) to 1 ms after it, and every start within 3 ms. The earliest median is on the Standard kit's drum
    // bus, where a hat sounds just before the kick and the curve starts on it (1.35 ms early); the farthest single
    // start, 2.4 ms early on the Power kit's kick mic. The Electronic kit's kicks, found up to 16 ms after their
    // first sound, are reached back to within 1.8 ms of it.
    constexpr double kMinimumF1 = 0.95;
    constexpr double kMinimumSpanDb = 6.0;
    constexpr double kEarliestMedianOffsetMs = -2.0;
    constexpr double kLatestMedianOffsetMs = 1.0;
    constexpr double kWorstOffsetMs = 3.0;

    // The threshold swept, in dB; each step is one pass of every groove through the plug-in.
    constexpr float kLowestThresholdDb = -44.0f;
    constexpr float kHighestThresholdDb = -2.0f;
    constexpr float kThresholdStepDb = 2.0f;

    const char* const kKickFocusName = "Kick focus";

    std::vector<float> sweptThresholds()
    {
        std::vector<float> thresholds;

        for (auto db = kLowestThresholdDb; db <= kHighestThresholdDb + 0.01f; db += kThresholdStepDb)
            thresholds.push_back (db);

        return thresholds;
    }

    struct Groove
    {
        std::string name;
        /** The stereo sidechain signal. */
        juce::AudioBuffer<float> sidechain;
        std::vector<int> onsets;
    };

    std::string groovePath (const std::string& name, const char* suffix)
    {
        return std::string (MARLUNE_GROOVES_DIR) + "/" + name + suffix;
    }

    /** Reads a groove and its kicks' onsets as the material script wrote them; throws when they are missing. */
    Groove loadGroove (const std::string& name)
    {
        const auto wav = FloatWav::read (groovePath (name, ".wav"));

        if (wav.sampleRate != (int) kSampleRate || wav.channels.size() != 2)
            throw std::runtime_error (name + ".wav is not stereo at 48 kHz");

        Groove groove { name, juce::AudioBuffer<float> (2, (int) wav.channels[0].size()), {} };

        for (int channel = 0; channel < 2; ++channel)
            groove.sidechain.copyFrom (channel, 0, wav.channels[(size_t) channel].data(), groove.sidechain.getNumSamples());

        std::ifstream onsets (groovePath (name, ".onsets"));
        std::string line;

        while (std::getline (onsets, line))
            if (! line.empty() && line[0] != '#')
                groove.onsets.push_back (std::stoi (line));

        if (groove.onsets.empty())
            throw std::runtime_error (name + ".onsets lists no kicks");

        return groove;
    }

    const Groove& groove (const std::string& name)
    {
        static std::map<std::string, Groove> loaded;

        if (loaded.count (name) == 0)
            loaded.emplace (name, loadGroove (name));

        return loaded.at (name);
    }

    enum class Focus
    {
        on,
        /** Off where the parameter exists; the detector as it was before it where it does not. */
        offOrAbsent
    };

    juce::String parameterNames (HostedMarlune& hosted)
    {
        juce::StringArray names;

        for (auto* parameter : hosted.getInstance().getParameters())
            names.add ("\"" + parameter->getName (1024) + "\"");

        return names.joinIntoString (", ");
    }

    /** The focus the General MIDI grooves are scored at: the one the focus had when they were first scored. */
    constexpr float kGroovesFocusHz = 80.0f;

    /** A Marlune.vst3 instance in AUDIO mode with a stereo sidechain, a curve an eighth note long at 122 BPM, and
        the lookahead and kick focus as asked: at `focusHz`, or where a new instance has it. */
    class DetectorUnderTest
    {
    public:
        DetectorUnderTest (bool lookaheadOn, Focus focus, std::optional<float> focusHz = {})
            : hosted (kSampleRate, kBlockSize), playHead (kSampleRate, kBpm, true), lookahead (lookaheadOn)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses = { Set::stereo(), Set::stereo() };
            layout.outputBuses = { Set::stereo() };

            if (! hosted.setLayout (layout))
                problem = "the stereo layout with a stereo sidechain was refused";

            hosted.prepare();
            hosted.setPlayHead (playHead);
            hosted.setParameter ("Mode", 1.0f);
            // "Note length" where the bundle has the note lengths, the old "Length" where it has not.
            if (hosted.findParameter ("Note length") != nullptr)
                hosted.setParameter ("Note length", 2.0f / 7.0f);
            else
                hosted.setParameter ("Length", kEighthNote);
            hosted.setParameter ("Lookahead", lookahead ? 1.0f : 0.0f);

            // The starts are found from the curve's own shape: SMOOTH, on for new instances, off where it exists.
            if (hosted.findParameter ("Smooth") != nullptr)
                hosted.setParameter ("Smooth", 0.0f);

            if (hosted.findParameter (kKickFocusName) != nullptr)
                hosted.setParameter (kKickFocusName, focus == Focus::on ? 1.0f : 0.0f);
            else if (focus == Focus::on)
                problem = juce::String ("the host sees no parameter named \"") + kKickFocusName
                        + "\", so the kick focus cannot be switched on; it sees " + parameterNames (hosted);

            if (focusHz)
                hosted.setParameter ("Kick focus frequency", juce::NormalisableRange<float> (40.0f, 400.0f, 1.0f, 0.4f).convertTo0to1 (*focusHz));

            const auto latency = lookahead ? kLookaheadLatency : 0;

            if (problem.isEmpty() && hosted.waitForLatency (latency) != latency)
                problem = "the reported latency stayed " + juce::String (hosted.getInstance().getLatencySamples())
                        + " samples, expected " + juce::String (latency);
        }

        /** Empty when the instance is set up as asked, else what went wrong. */
        const juce::String& getProblem() const noexcept { return problem; }

        /** The curve starts the sidechain signal causes at this threshold (none: the instance's own), from a
            freshly prepared instance, in samples of the sidechain signal. */
        CurveStartFinder::Result curveStarts (const juce::AudioBuffer<float>& sidechain, std::optional<float> thresholdDb)
        {
            if (thresholdDb)
                hosted.setParameter ("Audio trigger threshold", (*thresholdDb + 60.0f) / 60.0f);

            hosted.getInstance().releaseResources();
            hosted.prepare();

            const auto latency = lookahead ? kLookaheadLatency : 0;
            const auto length = sidechain.getNumSamples();
            auto input = TestSignals::constant (4, length + latency, kInputLevel);

            for (int channel = 0; channel < 2; ++channel)
            {
                input.copyFrom (2 + channel, 0, sidechain, channel, 0, length);
                input.clear (2 + channel, length, latency);
            }

            const auto output = hosted.process (input);
            std::vector<float> gains ((size_t) length);

            for (int i = 0; i < length; ++i)
                gains[(size_t) i] = output.getSample (0, i + latency) / kInputLevel;

            CurveStartFinder::Settings settings;
            settings.curve = factoryShape (0);
            settings.samplesPerPeriod = kSamplesPerPeriod;
            settings.endPosition = kEndPosition;
            settings.lookahead = lookahead;
            return CurveStartFinder (settings).find (gains);
        }

    private:
        HostedMarlune hosted;
        ScriptedPlayHead playHead;
        const bool lookahead;
        juce::String problem;
    };

    struct SweepPoint
    {
        float thresholdDb = 0.0f;
        OnsetScore::Score score;
        int approximateStarts = 0;
    };

    std::vector<SweepPoint> sweep (DetectorUnderTest& detector, const Groove& g, OnsetScore::Window window)
    {
        std::vector<SweepPoint> points;

        for (const auto db : sweptThresholds())
        {
            const auto found = detector.curveStarts (g.sidechain, db);
            points.push_back ({ db, OnsetScore::score (g.onsets, found.starts, window), (int) found.approximate.size() });

            // Every change of the gain must be a curve start, or the starts mean nothing.
            EXPECT_TRUE (found.unexplained.empty())
                << g.name << " at " << db << " dB: the gain followed no curve from sample " << found.unexplained.front();
        }

        return points;
    }

    double msOf (double samples)
    {
        return samples * 1000.0 / kSampleRate;
    }

    std::optional<OnsetScore::Span> spanOfGoodF1 (const std::vector<SweepPoint>& points)
    {
        std::vector<double> thresholds, f1s;

        for (const auto& p : points)
        {
            thresholds.push_back (p.thresholdDb);
            f1s.push_back (p.score.f1);
        }

        return OnsetScore::widestSpan (thresholds, f1s, kMinimumF1);
    }

    /** One line per threshold, then the best F1, the widest span of thresholds that reaches the target F1 and the
        F1 at the default threshold (-14 dB). */
    void printSweep (const std::string& title, const std::vector<SweepPoint>& points)
    {
        std::ostringstream text;
        char line[160];
        text << title << "\n  thr dB  starts  matched     P      R     F1  median ms  worst ms  rough\n";
        const SweepPoint* best = nullptr;
        const SweepPoint* atDefault = nullptr;

        for (const auto& p : points)
        {
            const auto& s = p.score;
            std::snprintf (line, sizeof (line), "  %6.0f  %6d  %3d/%-3d  %5.2f  %5.2f  %5.3f  %9.2f  %8.2f  %5d\n",
                           (double) p.thresholdDb, s.detections, s.matched, s.onsets, s.precision, s.recall, s.f1,
                           msOf (s.medianOffset), msOf (s.worstOffset), p.approximateStarts);
            text << line;

            if (best == nullptr || s.f1 > best->score.f1)
                best = &p;

            if (std::abs (p.thresholdDb + 14.0f) < 0.01f)
                atDefault = &p;
        }

        if (best != nullptr)
        {
            std::snprintf (line, sizeof (line), "  best F1 %.3f at %.0f dB", best->score.f1, (double) best->thresholdDb);
            text << line;
        }

        if (const auto span = spanOfGoodF1 (points))
        {
            std::snprintf (line, sizeof (line), "; F1 >= %.2f from %.0f to %.0f dB (%.0f dB)", kMinimumF1, span->from,
                           span->to, span->width());
            text << line;
        }
        else
        {
            text << "; F1 never reaches " << juce::String (kMinimumF1, 2);
        }

        if (atDefault != nullptr)
        {
            std::snprintf (line, sizeof (line), "; F1 at -14 dB %.3f", atDefault->score.f1);
            text << line;
        }

        std::cout << text.str() << std::endl;
    }

    std::string describe (const std::string& name, bool lookahead, const char* focus, OnsetScore::Window window)
    {
        return name + ", lookahead " + (lookahead ? "on" : "off") + ", " + focus + " ("
             + std::to_string (groove (name).onsets.size()) + " kicks; a start counts from " + juce::String (msOf (window.earliest), 0).toStdString() + " to +"
             + juce::String (msOf (window.latest), 0).toStdString() + " ms of its kick)";
    }
}

TEST (KickDetection, CurveStartsAreFoundOnTheSampleOfEachKick)
{
    // Kicks with an instant attack start their curve on their first sample, with lookahead or without. Apart by
    // enough for the detector to re-arm, they restart the curve in its rise, in its held top and after its end.
    const std::vector<int> kicks { 4800, 7800, 12300, 21300, 34300, 40300 };

    for (const auto lookahead : { true, false })
    {
        SCOPED_TRACE (lookahead ? "lookahead on" : "lookahead off");
        DetectorUnderTest detector (lookahead, Focus::offOrAbsent);
        ASSERT_TRUE (detector.getProblem().isEmpty()) << detector.getProblem();

        juce::AudioBuffer<float> sidechain (2, 48000);
        sidechain.clear();
        TestSignals::addKicks (sidechain, 0, 2, kSampleRate, kicks, 0.9f);

        const auto found = detector.curveStarts (sidechain, -20.0f);
        EXPECT_EQ (found.starts, kicks);
        EXPECT_TRUE (found.approximate.empty());
        EXPECT_TRUE (found.unexplained.empty());
    }
}

namespace
{
    struct ScoredCase
    {
        const char* groove;
        bool lookahead;
    };

    void PrintTo (const ScoredCase& c, std::ostream* os)
    {
        *os << c.groove << (c.lookahead ? ", lookahead on" : ", lookahead off");
    }

    const ScoredCase scoredCases[] = {
        { "bus-standard", true },  { "bus-tr808", true },  { "kickmic-power", true },  { "kickmic-electronic", true },
        { "bus-standard", false }, { "bus-tr808", false }, { "kickmic-power", false }, { "kickmic-electronic", false },
    };

    std::string nameOf (const testing::TestParamInfo<ScoredCase>& caseInfo)
    {
        return juce::String (caseInfo.param.groove).replaceCharacter ('-', '_').toStdString()
             + (caseInfo.param.lookahead ? "_lookahead" : "_no_lookahead");
    }

    class TodaysKickDetection : public testing::TestWithParam<ScoredCase>
    {
    };

    class KickFocus : public testing::TestWithParam<ScoredCase>
    {
    };
}

TEST_P (TodaysKickDetection, FindsKicks)
{
    // The detector without its kick focus, scored for comparison: printed, and only required to find kicks.
    const auto& c = GetParam();
    DetectorUnderTest detector (c.lookahead, Focus::offOrAbsent);
    ASSERT_TRUE (detector.getProblem().isEmpty()) << detector.getProblem();

    const auto window = c.lookahead ? kWindowWithLookahead : kWindowWithoutLookahead;
    const auto points = sweep (detector, groove (c.groove), window);
    printSweep (describe (c.groove, c.lookahead, "kick focus off", window), points);

    auto matched = 0;

    for (const auto& p : points)
        matched = std::max (matched, p.score.matched);

    EXPECT_GT (matched, 0) << "no curve started on any kick at any threshold";
}

INSTANTIATE_TEST_SUITE_P (Grooves, TodaysKickDetection, testing::ValuesIn (scoredCases), nameOf);

TEST_P (KickFocus, FindsTheKicksOverAWideSpanOfThresholds)
{
    const auto& c = GetParam();
    DetectorUnderTest detector (c.lookahead, Focus::on, kGroovesFocusHz);
    ASSERT_TRUE (detector.getProblem().isEmpty()) << detector.getProblem();

    const auto window = c.lookahead ? kWindowWithLookahead : kWindowWithoutLookahead;
    const auto points = sweep (detector, groove (c.groove), window);
    printSweep (describe (c.groove, c.lookahead, "kick focus on at 80 Hz", window), points);

    const auto span = spanOfGoodF1 (points);
    ASSERT_TRUE (span.has_value()) << "F1 never reaches " << juce::String (kMinimumF1, 2);
    EXPECT_GE (span->width(), kMinimumSpanDb)
        << "F1 reaches " << juce::String (kMinimumF1, 2) << " only from " << span->from << " to " << span->to << " dB";

    if (! c.lookahead)
        return;

    // With lookahead every curve starts at its kick's first sound, wherever in that span the threshold is.
    for (const auto& p : points)
    {
        if (p.thresholdDb < span->from || p.thresholdDb > span->to)
            continue;

        EXPECT_GE (msOf (p.score.medianOffset), kEarliestMedianOffsetMs) << "median offset at " << p.thresholdDb << " dB";
        EXPECT_LE (msOf (p.score.medianOffset), kLatestMedianOffsetMs) << "median offset at " << p.thresholdDb << " dB";
        EXPECT_LE (std::abs (msOf (p.score.worstOffset)), kWorstOffsetMs)
            << "worst offset at " << p.thresholdDb << " dB";
    }
}

INSTANTIATE_TEST_SUITE_P (Grooves, KickFocus, testing::ValuesIn (scoredCases), nameOf);

namespace
{
    /** The grooves of the recorded kits (tests/material/make-kit-grooves): name and the half of the kits it belongs
        to, "tune" or "heldout". */
    std::vector<std::pair<std::string, std::string>> kitGrooves()
    {
        std::vector<std::pair<std::string, std::string>> grooves;
        std::ifstream manifest (std::string (MARLUNE_KIT_GROOVES_DIR) + "/manifest.txt");

        for (std::string line; std::getline (manifest, line);)
        {
            std::istringstream fields (line);
            std::string name, split;

            if (std::getline (fields, name, '\t') && std::getline (fields, split, '\t'))
                grooves.emplace_back (name, split);
        }

        return grooves;
    }

    Groove loadKitGroove (const std::string& name)
    {
        const auto path = std::string (MARLUNE_KIT_GROOVES_DIR) + "/" + name;
        const auto wav = FloatWav::read (path + ".wav");
        Groove g { name, juce::AudioBuffer<float> (2, (int) wav.channels[0].size()), {} };

        for (int channel = 0; channel < 2; ++channel)
            g.sidechain.copyFrom (channel, 0, wav.channels[(size_t) channel].data(), g.sidechain.getNumSamples());

        std::ifstream onsets (path + ".onsets");

        for (std::string line; std::getline (onsets, line);)
            if (! line.empty() && line[0] != '#')
                g.onsets.push_back (std::stoi (line));

        return g;
    }

    class KitDefaults : public testing::TestWithParam<bool>
    {
    };
}

// Every kind of recorded kick, a tuned house kick and an 808 as much as a soft acoustic one, is found at a new
// instance's settings, with lookahead and without. Each groove's figures are printed; over each half of the kits
// (the settings were chosen on "tune", "heldout" was not looked at while choosing them) at least nine kicks in ten
// start the curve and the F1 is at least 0.75 on average. What still starts it elsewhere is mostly the toms of the
// fills, and what is still missed, kicks whose low band builds up too late to start the curve on the kick.
TEST_P (KitDefaults, ANewInstanceFindsTheKicks)
{
    const auto lookahead = GetParam();
    DetectorUnderTest detector (lookahead, Focus::on);
    ASSERT_TRUE (detector.getProblem().isEmpty()) << detector.getProblem();

    const auto window = lookahead ? kWindowWithLookahead : kWindowWithoutLookahead;
    struct Totals
    {
        int kicks = 0, matched = 0, grooves = 0;
        double f1 = 0.0;
        // Starts from 2 ms before the kick's first sound to 1 ms after it.
        int onTime = 0;
    };
    std::map<std::string, Totals> totals;
    std::ostringstream text;
    text << "Kit grooves at a new instance's settings, lookahead " << (lookahead ? "on" : "off") << "\n";

    for (const auto& [name, split] : kitGrooves())
    {
        const auto g = loadKitGroove (name);
        const auto found = detector.curveStarts (g.sidechain, std::nullopt);
        const auto s = OnsetScore::score (g.onsets, found.starts, window);
        EXPECT_TRUE (found.unexplained.empty()) << name << ": the gain followed no curve from sample " << found.unexplained.front();

        char line[200];
        std::snprintf (line, sizeof (line), "  %-7s %-36s %2d kicks %3d starts  P %.2f R %.2f F1 %.2f  median %+.1f ms worst %+.1f ms\n",
                       split.c_str(), name.c_str(), s.onsets, s.detections, s.precision, s.recall, s.f1,
                       msOf (s.medianOffset), msOf (s.worstOffset));
        text << line;

        auto& t = totals[split];
        t.kicks += s.onsets;
        t.matched += s.matched;

        for (const auto& m : OnsetScore::match (g.onsets, found.starts, window))
            t.onTime += m.detection - m.onset >= samplesOf (-2.0) && m.detection - m.onset <= samplesOf (1.0) ? 1 : 0;
        t.f1 += s.f1;
        ++t.grooves;
    }

    for (const auto& [split, t] : totals)
    {
        text << "  " << split << ": " << t.matched << " of " << t.kicks << " kicks start the curve, mean F1 "
             << juce::String (t.f1 / t.grooves, 3);

        if (lookahead)
            text << "; " << t.onTime << " of those start 2 ms before to 1 ms after the kick's first sound";

        text << "\n";
    }

    std::cout << text.str() << std::endl;
    ASSERT_EQ (totals.size(), 2u) << "the kit grooves are rendered by the build (tests/material)";

    for (const auto& [split, t] : totals)
    {
        EXPECT_GE ((double) t.matched / t.kicks, 0.9) << split;
        EXPECT_GE (t.f1 / t.grooves, 0.75) << split;

        // With lookahead the curve starts at the kick's first sound, a quiet click before its body included.
        if (lookahead)
        {
            EXPECT_GE ((double) t.onTime / t.matched, 0.8) << split;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (KitGrooves, KitDefaults, testing::Bool(),
                          [] (const testing::TestParamInfo<bool>& lookahead)
                          { return lookahead.param ? std::string ("lookahead") : std::string ("no_lookahead"); });
