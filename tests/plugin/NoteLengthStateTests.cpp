#include "StateChunks.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace StateChunks;

namespace
{
    using Feel = NoteLength::Feel;

    void setNormalised (MarluneProcessor& processor, const char* id, float normalised)
    {
        processor.getParameters().getParameter (id)->setValueNotifyingHost (normalised);
    }

    juce::String savedAttribute (MarluneProcessor& processor, const char* name)
    {
        const auto xml = juce::parseXML (textOf (savedState (processor)));
        return xml != nullptr ? xml->getStringAttribute (name) : juce::String ("no state");
    }

    /** The engine's phase at one sample at `ppq`, at 120 BPM: with the period's beats, the phase tells which
        length plays. */
    double phaseAt (ProcessorHarness& host, double ppq)
    {
        host.playHead.ppq = ppq;
        host.run (host.constantInput (1));
        return (double) host.processor.getDisplayCapture().playheadPhase.load();
    }

    double expectedPhase (double ppq, double periodBeats)
    {
        const auto periods = ppq / periodBeats;
        return periods - std::floor (periods);
    }
}

TEST (NoteLengthState, AProjectFrom115KeepsItsLengthAndTripletAndTheWindowGetsTheSameLength)
{
    struct Case { const char* rate; const char* triplet; NoteLength expected; };
    const Case cases[] { { "0", "0", { 2, Feel::plain } },   { "1", "0", { 3, Feel::plain } },
                         { "2", "1", { 4, Feel::triplet } }, { "3", "1", { 5, Feel::triplet } },
                         { "3", "0", { 5, Feel::plain } } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " " + c.triplet);
        MarluneProcessor processor;
        restore (processor, chunkAsVersion115Wrote (c.rate, c.triplet));

        EXPECT_FALSE (processor.followsNoteLengths());
        EXPECT_EQ (processor.getNoteLength(), c.expected);
        EXPECT_FLOAT_EQ (parameterValue (processor, "rate"), juce::String (c.rate).getFloatValue());
        EXPECT_FLOAT_EQ (parameterValue (processor, "triplet"), juce::String (c.triplet).getFloatValue());
        EXPECT_FLOAT_EQ (parameterValue (processor, "noteLength"), (float) c.expected.value);
        EXPECT_FLOAT_EQ (parameterValue (processor, "feel"), (float) c.expected.feel);

        // Saved again, it stays a project that follows `rate` and `triplet`, to the byte.
        EXPECT_EQ (savedAttribute (processor, "noteLengths"), "0");
        const auto saved = savedState (processor);
        MarluneProcessor reopened;
        restore (reopened, saved);
        EXPECT_FALSE (reopened.followsNoteLengths());
        EXPECT_EQ (savedState (reopened), saved);
    }
}

TEST (NoteLengthState, OldAutomationOfLengthAndTripletGivesThePeriodItGaveIn115)
{
    // Normalised values as hosts store them for "Length" (four choices) and "Triplet", and the period 1.15.0 played
    // for them: the choice nearest to the value times three, triplet above one half.
    struct Case { float length; float triplet; double periodBeats; };
    const Case cases[] { { 0.0f, 0.0f, 0.5 },           { 1.0f / 3.0f, 0.0f, 1.0 },  { 2.0f / 3.0f, 0.0f, 2.0 },
                         { 1.0f, 0.0f, 4.0 },           { 0.0f, 1.0f, 1.0 / 3.0 },   { 1.0f / 3.0f, 1.0f, 2.0 / 3.0 },
                         { 2.0f / 3.0f, 1.0f, 4.0 / 3.0 }, { 1.0f, 1.0f, 8.0 / 3.0 }, { 0.16f, 0.49f, 0.5 },
                         { 0.17f, 0.51f, 2.0 / 3.0 },   { 0.5f, 0.0f, 2.0 },         { 0.84f, 0.0f, 4.0 } };

    ProcessorHarness host (48000.0, 256);
    restore (host.processor, chunkAsVersion115Wrote ("1", "0"));

    // Wherever the ppq lies, a phase of 0.3 beats tells every one of these periods apart.
    constexpr double kPpq = 64.3;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "Length " << c.length << ", Triplet " << c.triplet);
        setNormalised (host.processor, "rate", c.length);
        setNormalised (host.processor, "triplet", c.triplet);

        EXPECT_DOUBLE_EQ (host.processor.getNoteLength().beats(), c.periodBeats);
        EXPECT_NEAR (phaseAt (host, kPpq), expectedPhase (kPpq, c.periodBeats), 1.0e-6);
    }

    EXPECT_FALSE (host.processor.followsNoteLengths());
}

TEST (NoteLengthState, ANewInstanceFollowsTheNoteLengthsAndNotTheOldPair)
{
    ProcessorHarness host (48000.0, 256);
    EXPECT_TRUE (host.processor.followsNoteLengths());
    EXPECT_EQ (host.processor.getNoteLength(), (NoteLength { 3, Feel::plain }));

    host.setParameter (ParameterIds::rate, 3.0f);
    host.setParameter (ParameterIds::triplet, 1.0f);
    EXPECT_NEAR (phaseAt (host, 10.3), expectedPhase (10.3, 1.0), 1.0e-6);

    host.setParameter (ParameterIds::noteLength, 7.0f);
    host.setParameter (ParameterIds::feel, 2.0f);
    EXPECT_NEAR (phaseAt (host, 10.3), expectedPhase (10.3, 24.0), 1.0e-6);
    EXPECT_EQ (savedAttribute (host.processor, "noteLengths"), "1");
}

TEST (NoteLengthState, TheNoteLengthsMovedInAnOldProjectTakeOverFromTheOldPair)
{
    // From the host: its automation of "Note length" switches the project, and the old pair's no longer counts.
    {
        ProcessorHarness host (48000.0, 256);
        restore (host.processor, chunkAsVersion115Wrote ("2", "1"));
        ASSERT_FALSE (host.processor.followsNoteLengths());

        host.setParameter (ParameterIds::noteLength, 0.0f);
        EXPECT_TRUE (host.processor.followsNoteLengths());
        EXPECT_EQ (host.processor.getNoteLength(), (NoteLength { 0, Feel::triplet }));

        host.setParameter (ParameterIds::rate, 3.0f);
        EXPECT_NEAR (phaseAt (host, 3.05), expectedPhase (3.05, 1.0 / 12.0), 1.0e-6);
        EXPECT_EQ (savedAttribute (host.processor, "noteLengths"), "1");
    }

    // From the window: the project first takes the length its automation plays now, then the choice.
    {
        ProcessorHarness host (48000.0, 256);
        restore (host.processor, chunkAsVersion115Wrote ("1", "0"));
        host.setParameter (ParameterIds::rate, 3.0f);
        host.setParameter (ParameterIds::triplet, 1.0f);
        const auto before = phaseAt (host, 5.3);

        host.processor.adoptNoteLengths();
        EXPECT_TRUE (host.processor.followsNoteLengths());
        EXPECT_EQ (host.processor.getNoteLength(), (NoteLength { 5, Feel::triplet }));
        EXPECT_EQ (phaseAt (host, 5.3), before);

        // Done once: a second call moves nothing.
        host.setParameter (ParameterIds::feel, 0.0f);
        host.processor.adoptNoteLengths();
        EXPECT_EQ (host.processor.getNoteLength(), (NoteLength { 5, Feel::plain }));
    }
}

TEST (NoteLengthState, TheNoteLengthsRoundTripAndARestoreSetsWhichPairCounts)
{
    MarluneProcessor source;
    setNormalised (source, "noteLength", 0.0f);
    setNormalised (source, "feel", 1.0f);
    setNormalised (source, "rate", 1.0f);
    const auto chunk = savedState (source);

    // Into an old project: the chunk's note lengths take over.
    MarluneProcessor target;
    restore (target, chunkAsVersion115Wrote ("3", "1"));
    restore (target, chunk);
    EXPECT_TRUE (target.followsNoteLengths());
    EXPECT_EQ (target.getNoteLength(), (NoteLength { 0, Feel::dotted }));
    EXPECT_EQ (savedState (target), chunk);

    // And back: an old chunk makes it an old project again.
    restore (target, chunkAsVersion115Wrote ("0", "1"));
    EXPECT_FALSE (target.followsNoteLengths());
    EXPECT_EQ (target.getNoteLength(), (NoteLength { 2, Feel::triplet }));

    // A chunk that fails changes neither.
    target.setStateInformation ("no chunk", 8);
    EXPECT_FALSE (target.followsNoteLengths());
}
