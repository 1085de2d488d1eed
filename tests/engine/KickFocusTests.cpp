#include "EngineExpectations.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    constexpr float kInput = 0.5f;
    constexpr double kRate = 48000.0;
    constexpr int kDelay = 768;
    constexpr int kLeadIn = 288;

    /** A kick mic with bleed: hats and room at about -26 dBFS all along, and a 55 Hz kick from `kick` on whose first
        two milliseconds rise slowly out of them, as a beater's soft start does. */
    std::vector<float> kickUnderBleed (int length, int kick, double attackSeconds = 0.002)
    {
        std::vector<float> signal ((size_t) length);
        juce::Random random (7);

        for (int i = 0; i < length; ++i)
        {
            auto x = 0.05f * (2.0f * random.nextFloat() - 1.0f);

            if (i >= kick)
            {
                const auto t = (double) (i - kick) / kRate;
                x += (float) (0.9 * std::min (1.0, t / attackSeconds) * std::exp (-t / 0.15) * std::sin (6.2831853 * 55.0 * t));
            }

            signal[(size_t) i] = x;
        }

        return signal;
    }

    /** A drum bus's hats all along, bright noise peaking near 0.07, over a kick from `kick` on that begins with a
        softer click falling from 400 Hz and brings its 55 Hz body only 3 ms later: its first sound hides under the
        hats but for its low end. */
    std::vector<float> kickUnderHats (int length, int kick)
    {
        std::vector<float> signal ((size_t) length);
        juce::Random random (11);
        auto last = 0.0f;
        auto phase = 0.0;

        for (int i = 0; i < length; ++i)
        {
            const auto noise = 2.0f * random.nextFloat() - 1.0f;
            auto x = 0.035f * (noise - last);
            last = noise;

            if (i >= kick)
            {
                const auto t = (double) (i - kick) / kRate;
                phase += 6.2831853 * (55.0 + 345.0 * std::exp (-t / 0.002)) / kRate;
                x += (float) ((t < 0.003 ? 0.06 : 0.25) * std::exp (-t / 0.15) * std::sin (phase));
            }

            signal[(size_t) i] = x;
        }

        return signal;
    }

    /** Where the curve starts in the output of a constant input: the sample whose gain reaches the curve's start
        level after the lead-in ramp. */
    int curveStart (const std::vector<float>& out, float startLevel, int from)
    {
        for (int i = from; i < (int) out.size(); ++i)
            if (std::abs (out[(size_t) i] / kInput - startLevel) < 1.0e-4f)
                return i - kDelay;

        return -1;
    }

    /** Names the rule that finds a kick's start in the instance's state, as a project saved with it does. */
    void restoreKickStart (MarluneProcessor& processor, int rule)
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        xml->setAttribute ("kickStart", rule);
        juce::AudioProcessor::copyXmlToBinary (*xml, state);
        processor.setStateInformation (state.getData(), (int) state.getSize());
    }

    std::vector<float> run (bool focus, const std::vector<float>& sidechain, float thresholdDb = -12.0f,
                            int kickStartRule = 2)
    {
        ProcessorHarness host (kRate, 256, 1, 1);
        restoreKickStart (host.processor, kickStartRule);
        host.setParameter (ParameterIds::mode, 1.0f);
        host.setParameter (ParameterIds::kickFocus, focus ? 1.0f : 0.0f);
        host.setParameter (ParameterIds::threshold, thresholdDb);
        return host.run (host.constantInput ((int) sidechain.size(), kInput), { sidechain })[0];
    }
}

TEST (KickFocus, TheCurveStartsWhereTheKickRoseOutOfTheBleedNotWhereItWasDetected)
{
    const auto kick = 9600;
    const auto sidechain = kickUnderBleed (30000, kick);
    ProcessorHarness reference (kRate, 256, 1, 1);
    const auto startLevel = EngineExpectations::tableLevel (reference, 0.0);

    const auto focused = curveStart (run (true, sidechain), startLevel, kDelay);
    EXPECT_NEAR (focused, kick, 48) << "within a millisecond of the kick's first sound";

    // Without the focus the bleed never falls silent, so the curve starts where the full-range detector fired.
    const auto fullRange = curveStart (run (false, sidechain), startLevel, kDelay);
    EXPECT_GT (fullRange, kick + 48);
}

TEST (KickFocus, AKickWhoseFirstMillisecondsHideUnderTheHatsStartsWhereItsLowEndRose)
{
    // The whole sidechain only rises out of the hats with the kick's body, 3 ms after its first sound. The detector
    // fires 13 ms after it at -12 dB and 14.5 ms after it at -8 dB, where only a lead-in of less than 2 ms is left.
    const auto kick = 9600;
    const auto sidechain = kickUnderHats (30000, kick);
    ProcessorHarness reference (kRate, 256, 1, 1);
    const auto startLevel = EngineExpectations::tableLevel (reference, 0.0);

    for (const auto thresholdDb : { -12.0f, -8.0f })
    {
        SCOPED_TRACE (juce::String (thresholdDb) + " dB");
        const auto out = run (true, sidechain, thresholdDb);
        EXPECT_NEAR (curveStart (out, startLevel, kDelay), kick, 12) << "within a quarter of a millisecond";

        auto largestStep = 0.0f;

        for (size_t i = (size_t) (kick + kDelay - kLeadIn); i < (size_t) (kick + kDelay + 100); ++i)
            largestStep = std::max (largestStep, std::abs (out[i] - out[i - 1]) / kInput);

        EXPECT_LT (largestStep, 0.025f) << "no click at the lead-in";

        // A project saved with the whole sidechain's rise alone (1.14) keeps it: its curve starts with the body.
        const auto broad = curveStart (run (true, sidechain, thresholdDb, 1), startLevel, kDelay);
        EXPECT_GT (broad, kick + 120);
        EXPECT_LT (broad, kick + 200);
    }
}

TEST (KickFocus, AKickWhoseBandBuildsSlowlyStartsNearItsFirstSoundWithoutAStep)
{
    // A kick whose band builds slowly: the detector fires well after its first sound, the line reaches back to it
    // and the gain still moves smoothly. (The hats case above has a kick heard so late that its lead-in is short.)
    const auto kick = 9600;
    const auto out = run (true, kickUnderBleed (30000, kick, 0.009));
    ProcessorHarness reference (kRate, 256, 1, 1);
    const auto start = curveStart (out, EngineExpectations::tableLevel (reference, 0.0), kDelay);

    ASSERT_GT (start, 0);
    EXPECT_NEAR (start, kick, 96);

    auto largestStep = 0.0f;

    for (size_t i = (size_t) (kick + kDelay - 2 * kLeadIn); i < (size_t) (kick + kDelay + 100); ++i)
        largestStep = std::max (largestStep, std::abs (out[i] - out[i - 1]) / kInput);

    EXPECT_LT (largestStep, 0.02f) << "no click at the lead-in";
}
