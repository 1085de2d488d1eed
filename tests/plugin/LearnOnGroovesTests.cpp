#include "curves/FactoryShapes.h"
#include "daw/FloatWav.h"
#include "host/CurveStarts.h"
#include "host/OnsetScore.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kBpm = 122.0;
    constexpr float kInput = 0.5f;
    constexpr int kLatency = 768;
    constexpr double kSamplesPerPeriod = 0.5 * 60.0 / kBpm * kRate;
    // LEARN hears this much of a groove played from its start; the grooves are longer.
    constexpr int kHeardSamples = (int) (ThresholdLearning::kListenSeconds * kRate);
    constexpr OnsetScore::Window kWindow { -240, 240 };

    struct Groove
    {
        std::vector<std::vector<float>> sidechain;
        std::vector<int> onsets;
    };

    Groove load (const std::string& path)
    {
        const auto wav = FloatWav::read (path + ".wav");
        Groove groove { wav.channels, {} };
        std::ifstream onsets (path + ".onsets");

        for (std::string line; std::getline (onsets, line);)
            if (! line.empty() && line[0] != '#')
                groove.onsets.push_back (std::stoi (line));

        return groove;
    }

    /** An instance's detection settings. */
    struct Setting
    {
        float focusHz = 0.0f;
        float thresholdDb = 0.0f;
    };

    /** A host playing a groove at 122 BPM into an AUDIO instance with the kick focus, "1/8". */
    struct Session
    {
        explicit Session (std::optional<Setting> setting = {})
        {
            host.setParameter (ParameterIds::mode, 1.0f);
            host.setParameter (ParameterIds::noteLength, 2.0f);
            host.playHead.bpm = kBpm;
            host.playHead.transportBpm = kBpm;

            if (setting)
            {
                host.setParameter (ParameterIds::focus, setting->focusHz);
                host.setParameter (ParameterIds::threshold, setting->thresholdDb);
            }
        }

        std::vector<float> gains (const std::vector<std::vector<float>>& sidechain)
        {
            auto withTail = sidechain;

            for (auto& channel : withTail)
                channel.resize (channel.size() + (size_t) kLatency, 0.0f);

            const auto out = host.run (host.constantInput ((int) withTail[0].size(), kInput), withTail)[0];
            std::vector<float> gains;

            for (size_t i = (size_t) kLatency; i < out.size(); ++i)
                gains.push_back (out[i] / kInput);

            return gains;
        }

        /** Plays the start of the groove to LEARN and returns what it concluded; the instance then has what it set. */
        ThresholdLearner::Result learn (const Groove& groove)
        {
            auto& learning = host.processor.getThresholdLearning();
            learning.toggle();
            auto start = groove.sidechain;

            for (auto& channel : start)
                channel.resize (std::min (channel.size(), (size_t) (kHeardSamples + kRate)));

            gains (start);
            learning.poll();
            return learning.getStatus().result;
        }

        Setting setting()
        {
            const auto& parameters = host.processor.getParameters();
            return { parameters.getRawParameterValue (ParameterIds::focus)->load(),
                     parameters.getRawParameterValue (ParameterIds::threshold)->load() };
        }

        ProcessorHarness host { kRate, 512, 1, 2 };
    };

    /** The curve starts a fresh instance with `setting` makes on the groove, scored against its kicks: over the whole
        groove, and over the part LEARN hears. */
    struct Scores
    {
        OnsetScore::Score whole;
        OnsetScore::Score heard;
    };

    Scores scoreAt (const Groove& groove, Setting setting)
    {
        Session session (setting);
        CurveStartFinder::Settings settings;
        settings.curve = factoryShape (0);
        settings.samplesPerPeriod = kSamplesPerPeriod;
        settings.endPosition = 0.97;
        const auto starts = CurveStartFinder (settings).find (session.gains (groove.sidechain)).starts;

        const auto before = [] (const std::vector<int>& times)
        {
            std::vector<int> kept;
            std::copy_if (times.begin(), times.end(), std::back_inserter (kept), [] (int t) { return t < kHeardSamples; });
            return kept;
        };

        return { OnsetScore::score (groove.onsets, starts, kWindow),
                 OnsetScore::score (before (groove.onsets), before (starts), kWindow) };
    }

    std::string nameOf (std::string name)
    {
        std::replace (name.begin(), name.end(), '-', '_');
        return name;
    }

    class LearnOnGrooves : public testing::TestWithParam<const char*>
    {
    };

    /** A groove rendered from the recorded kits, and the half of the kits it belongs to. */
    struct KitGroove
    {
        std::string name;
        std::string split;
    };

    std::vector<KitGroove> kitGrooves()
    {
        std::vector<KitGroove> grooves;
        std::ifstream manifest (std::string (MARLUNE_KIT_GROOVES_DIR) + "/manifest.txt");

        for (std::string line; std::getline (manifest, line);)
        {
            std::istringstream fields (line);
            KitGroove groove;

            if (std::getline (fields, groove.name, '\t') && std::getline (fields, groove.split, '\t'))
                grooves.push_back (groove);
        }

        return grooves;
    }

    class LearnOnKits : public testing::TestWithParam<KitGroove>
    {
    };
}

TEST_P (LearnOnGrooves, TheSettingLearnedFromAFewBarsStartsTheCurveOnTheKicksAndOnlyThere)
{
    const auto groove = load (std::string (MARLUNE_GROOVES_DIR) + "/" + GetParam());
    ASSERT_FALSE (groove.onsets.empty()) << "the drum grooves are rendered by the build (tests/material)";

    // A project from before LEARN chose the focus: the focus and threshold it was saved with.
    Session listening (Setting { 80.0f, -10.0f });
    const auto result = listening.learn (groove);
    ASSERT_EQ (result.outcome, ThresholdLearner::Outcome::set);
    const auto learned = listening.setting();

    const auto score = scoreAt (groove, learned).whole;
    std::cout << GetParam() << ": LEARN set " << learned.thresholdDb << " dB at " << learned.focusHz << " Hz; F1 "
              << score.f1 << ", median offset " << score.medianOffset / 48.0 << " ms, worst "
              << score.worstOffset / 48.0 << " ms" << std::endl;
    EXPECT_GE (score.f1, 0.95) << GetParam() << " at the learned " << learned.thresholdDb << " dB: precision "
                               << score.precision << ", recall " << score.recall;
}

INSTANTIATE_TEST_SUITE_P (Grooves, LearnOnGrooves,
                          testing::Values ("bus-standard", "bus-tr808", "kickmic-power", "kickmic-electronic"),
                          [] (const testing::TestParamInfo<const char*>& groove) { return nameOf (groove.param); });

// LEARN on every recorded kit, from a new instance's setting and from one 1.15 saved: on what it heard it never
// leaves fewer kicks starting the curve than it found, within one, and never leaves the kicks much worse told from
// the rest (F1 at most 0.1 lower). It judges the setting it finds against the present one from the levels each
// focus reached, which can miss by a few hits on a kick whose band builds up late: the one tuned kick whose body
// lies near 190 Hz loses 0.08 of its F1 from a new instance's setting. The whole groove's figures, the fills LEARN
// never heard included, are printed with the half of the kits each groove belongs to.
TEST_P (LearnOnKits, NeverLeavesTheDetectionWorseOnWhatItHeard)
{
    const auto& kit = GetParam();
    const auto groove = load (std::string (MARLUNE_KIT_GROOVES_DIR) + "/" + kit.name);
    ASSERT_FALSE (groove.onsets.empty()) << "the kit grooves are rendered by the build (tests/material)";

    const auto fresh = Session().setting();

    for (const auto& [what, setting] : { std::pair { "new instance", fresh }, std::pair { "1.15 project", Setting { 80.0f, -10.0f } } })
    {
        Session listening (setting);
        const auto result = listening.learn (groove);
        const auto learned = listening.setting();
        const auto before = scoreAt (groove, setting);
        const auto after = result.outcome == ThresholdLearner::Outcome::set ? scoreAt (groove, learned) : before;

        char line[240];
        std::snprintf (line, sizeof (line), "%-7s %-36s %-12s from %3.0f Hz %5.1f dB: F1 %.2f -> %.2f (heard %.2f -> %.2f), "
                       "LEARN %d at %3.0f Hz %5.1f dB",
                       kit.split.c_str(), kit.name.c_str(), what, setting.focusHz, setting.thresholdDb, before.whole.f1,
                       after.whole.f1, before.heard.f1, after.heard.f1, (int) result.outcome, learned.focusHz,
                       learned.thresholdDb);
        std::cout << line << std::endl;

        EXPECT_GE (after.heard.f1, before.heard.f1 - 0.1) << kit.name << ", " << what;
        EXPECT_GE (after.heard.matched, before.heard.matched - 1) << kit.name << ", " << what;

        if (result.outcome != ThresholdLearner::Outcome::set)
        {
            EXPECT_NEAR (learned.focusHz, setting.focusHz, 0.5f) << kit.name << ", " << what;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (KitGrooves, LearnOnKits, testing::ValuesIn (kitGrooves()),
                          [] (const testing::TestParamInfo<KitGroove>& groove) { return nameOf (groove.param.name); });
