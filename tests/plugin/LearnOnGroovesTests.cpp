#include "curves/FactoryShapes.h"
#include "daw/FloatWav.h"
#include "host/CurveStarts.h"
#include "host/OnsetScore.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <string>

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kBpm = 122.0;
    constexpr float kInput = 0.5f;
    constexpr int kLatency = 768;
    constexpr double kSamplesPerPeriod = 0.5 * 60.0 / kBpm * kRate;

    struct Groove
    {
        std::vector<std::vector<float>> sidechain;
        std::vector<int> onsets;
    };

    Groove load (const std::string& name)
    {
        const auto path = std::string (MARLUNE_GROOVES_DIR) + "/" + name;
        const auto wav = FloatWav::read (path + ".wav");
        Groove groove { wav.channels, {} };
        std::ifstream onsets (path + ".onsets");

        for (std::string line; std::getline (onsets, line);)
            if (! line.empty() && line[0] != '#')
                groove.onsets.push_back (std::stoi (line));

        return groove;
    }

    /** A host playing the groove at 122 BPM into an AUDIO instance with the kick focus, "1/8". */
    struct Session
    {
        Session()
        {
            host.setParameter (ParameterIds::mode, 1.0f);
            host.setParameter (ParameterIds::rate, 0.0f);
            host.playHead.bpm = kBpm;
            host.playHead.transportBpm = kBpm;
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

        ProcessorHarness host { kRate, 512, 1, 2 };
    };

    class LearnOnGrooves : public testing::TestWithParam<const char*>
    {
    };
}

TEST_P (LearnOnGrooves, TheThresholdLearnedFromAFewBarsStartsTheCurveOnTheKicksAndOnlyThere)
{
    const auto groove = load (GetParam());
    ASSERT_FALSE (groove.onsets.empty()) << "the drum grooves are rendered by the build (tests/material)";

    float learned = 0.0f;
    {
        Session listening;
        auto& learning = listening.host.processor.getThresholdLearning();
        learning.toggle();
        listening.gains (groove.sidechain);
        learning.poll();
        ASSERT_EQ (learning.getStatus().result.outcome, ThresholdLearner::Outcome::set);
        learned = learning.getStatus().result.thresholdDb;
    }

    Session session;
    session.host.setParameter (ParameterIds::threshold, learned);

    CurveStartFinder::Settings settings;
    settings.curve = factoryShape (0);
    settings.samplesPerPeriod = kSamplesPerPeriod;
    settings.endPosition = 0.97;
    const auto found = CurveStartFinder (settings).find (session.gains (groove.sidechain));

    const auto score = OnsetScore::score (groove.onsets, found.starts, { -240, 240 });
    std::cout << GetParam() << ": LEARN set " << learned << " dB; F1 " << score.f1 << ", median offset "
              << score.medianOffset / 48.0 << " ms, worst " << score.worstOffset / 48.0 << " ms" << std::endl;
    EXPECT_GE (score.f1, 0.95) << GetParam() << " at the learned " << learned << " dB: precision " << score.precision
                               << ", recall " << score.recall;
}

INSTANTIATE_TEST_SUITE_P (Grooves, LearnOnGrooves,
                          testing::Values ("bus-standard", "bus-tr808", "kickmic-power", "kickmic-electronic"),
                          [] (const testing::TestParamInfo<const char*>& groove)
                          {
                              auto name = std::string (groove.param);
                              std::replace (name.begin(), name.end(), '-', '_');
                              return name;
                          });
