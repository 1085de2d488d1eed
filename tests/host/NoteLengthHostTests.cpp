#include "HostedMarlune.h"
#include "SmootherAllowance.h"
#include "StateText.h"
#include "TestSignals.h"
#include "curves/Curve.h"
#include "curves/FactoryShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

// The note lengths through the built plug-in: every length, plain, triplet and dotted, ducks on the host's beat
// grid counted from the song's start, wherever the transport comes from.

namespace
{
    constexpr float kLevel = 0.5f;

    /** The transports of one test, kept alive while the instance may still hold the last one. */
    class Transport
    {
    public:
        Transport (HostedMarlune& instance, double tempo) : hosted (instance), bpm (tempo) {}

        /** Plays the beats from `from` to `to` from a new position, as a host does after a relocation or a loop jump,
            and checks the gain against Classic 1 at the phase the song position gives, once `settleBeats` passed.
            Just before a period start the curve is near its end, just after it near its start: a period that began
            anywhere else shows. */
        void expectOnGrid (double periodBeats, double from, double to, double settleBeats)
        {
            const auto sampleRate = hosted.getSampleRate();
            heads.push_back (std::make_unique<ScriptedPlayHead> (sampleRate, bpm, true, from));
            auto& head = *heads.back();
            hosted.setPlayHead (head);

            const auto samplesPerBeat = 60.0 * sampleRate / bpm;
            const auto length = (int) std::lround ((to - from) * samplesPerBeat);
            const auto output = hosted.process (TestSignals::constant (2, length, kLevel));

            const auto curve = factoryShape (0);
            const auto phasePerSample = 1.0 / (periodBeats * samplesPerBeat);
            const auto first = (int) std::ceil (settleBeats * samplesPerBeat);
            const auto step = juce::jmax (1, (length - first) / 48);

            for (auto i = first; i < length; i += step)
            {
                const auto beat = head.getPpqAtSample (i);
                auto phase = beat / periodBeats;
                phase -= std::floor (phase);

                // Classic 1 falls at once where a period begins, which the 0.7 ms gain smoother follows over a few
                // milliseconds: the checkpoints start 5 ms into each period.
                if (phase * periodBeats * 60000.0 / bpm < 5.0)
                    continue;

                const auto expected = evaluateCurve (curve, (float) phase);
                const auto tolerance = 0.002f + smootherAllowance (curve, phase, phasePerSample, sampleRate);
                ASSERT_NEAR (output.getSample (1, i) / kLevel, expected, tolerance)
                    << "at beat " << beat << ", phase " << phase;
            }
        }

    private:
        HostedMarlune& hosted;
        const double bpm;
        std::vector<std::unique_ptr<ScriptedPlayHead>> heads;
    };

    /** A prepared instance on Classic 1 with SMOOTH off, so that the gain is the curve's own. */
    void setUp (HostedMarlune& hosted)
    {
        hosted.prepare();
        hosted.setParameter ("Smooth", 0.0f);
    }

    void chooseLength (HostedMarlune& hosted, int value, int feel)
    {
        hosted.setParameter ("Note length", (float) value / 7.0f);
        hosted.setParameter ("Feel", (float) feel / 2.0f);
    }

    double beatsOf (int value, int feel)
    {
        constexpr double plain[] { 0.125, 0.25, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0 };
        return plain[value] * (feel == 1 ? 2.0 / 3.0 : feel == 2 ? 1.5 : 1.0);
    }
}

TEST (HostNoteLengths, EveryLengthPlainTripletAndDottedStartsItsPeriodsOnTheHostGrid)
{
    // Around the first period start past beat 37 of the song: half a period (at most three quarters of a beat)
    // before it and after it.
    HostedMarlune hosted (48000.0, 256);
    setUp (hosted);
    Transport transport (hosted, 132.0);

    for (int value = 0; value < 8; ++value)
    {
        for (int feel = 0; feel < 3; ++feel)
        {
            SCOPED_TRACE (testing::Message() << "note length " << value << ", feel " << feel);
            chooseLength (hosted, value, feel);

            const auto period = beatsOf (value, feel);
            const auto line = std::ceil (37.0 / period) * period;
            const auto reach = juce::jmin (0.5 * period, 0.75);
            transport.expectOnGrid (period, line - reach, line + reach, 0.25 * reach);

            if (HasFatalFailure())
                return;
        }
    }
}

TEST (HostNoteLengths, TwoAndFourBarDucksStartOnTheirBarsAtSeveralSongPositionsAndAfterALoopJump)
{
    // 2/1 starts on bars 1, 3, 5 ... (beats 0, 8, 16), 4/1 on bars 1, 5, 9 ... (beats 0, 16, 32). Each window spans
    // a bar start; the last two play a loop from bar 8 back to bar 3.
    struct Window { double from; double to; };
    const Window windows[] { { 6.0, 10.0 }, { 14.0, 18.0 }, { 30.0, 34.0 }, { 62.0, 66.0 }, { 28.0, 32.0 }, { 8.0, 12.0 } };

    for (const auto value : { 6, 7 })
    {
        SCOPED_TRACE (value == 6 ? "2/1" : "4/1");
        HostedMarlune hosted (44100.0, 512);
        setUp (hosted);
        chooseLength (hosted, value, 0);
        Transport transport (hosted, 150.0);

        for (const auto& w : windows)
        {
            SCOPED_TRACE (testing::Message() << "from beat " << w.from);
            transport.expectOnGrid (beatsOf (value, 0), w.from, w.to, 0.1);

            if (HasFatalFailure())
                return;
        }
    }
}

TEST (HostNoteLengths, TheNoteLengthsRoundTripThroughTheStateOfBothFormats)
{
    HostedMarlune source (48000.0, 256);
    source.prepare();
    chooseLength (source, 0, 1);
    const auto chunk = source.savePluginChunk();

    const auto root = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getStringAttribute ("noteLengths"), "1");
    ASSERT_NE (root->getChildByAttribute ("id", "noteLength"), nullptr);
    EXPECT_EQ (root->getChildByAttribute ("id", "noteLength")->getDoubleAttribute ("value"), 0.0);
    ASSERT_NE (root->getChildByAttribute ("id", "feel"), nullptr);
    EXPECT_EQ (root->getChildByAttribute ("id", "feel")->getDoubleAttribute ("value"), 1.0);

    for (const auto format : { HostedMarlune::Format::vst3, HostedMarlune::Format::lv2 })
    {
        SCOPED_TRACE (format == HostedMarlune::Format::vst3 ? "into the VST3" : "into the LV2");
        HostedMarlune target (format, 48000.0, 256);
        target.prepare();
        target.restorePluginChunk (chunk);
        EXPECT_EQ (target.savePluginChunk(), chunk);
        EXPECT_NEAR (target.findParameter ("Note length")->getValue(), 0.0f, 1.0e-6f);
        EXPECT_NEAR (target.findParameter ("Feel")->getValue(), 0.5f, 1.0e-6f);

        // And it plays 1/32 triplets.
        target.setParameter ("Smooth", 0.0f);
        Transport transport (target, 120.0);
        transport.expectOnGrid (1.0 / 12.0, 11.9, 12.3, 0.05);
    }
}

TEST (HostNoteLengths, AStateFrom115PlaysItsLengthAndItsAutomationOfTheOldLength)
{
    // 1/1 as 1.15.0 saved it: the note lengths show it, and the old "Length", automated, still sets the period.
    HostedMarlune hosted (44100.0, 512);
    hosted.prepare();
    auto settings = StateText::editedPreset (0, 100.0f, 0.0f, 3.0f, -14.0f, 780);
    settings.edited = factoryShape (0);
    hosted.restorePluginChunk (StateText::toChunk (StateText::makeXml (settings)));
    EXPECT_NEAR (hosted.findParameter ("Note length")->getValue(), 5.0f / 7.0f, 1.0e-6f);

    hosted.setParameter ("Smooth", 0.0f);
    Transport transport (hosted, 140.0);
    transport.expectOnGrid (4.0, 2.0, 6.0, 0.1);

    hosted.setParameter ("Legacy length", 0.0f);
    transport.expectOnGrid (0.5, 9.8, 11.2, 0.1);
}
