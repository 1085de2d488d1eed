/*
 * Checks what MarluneProcessor promises a host: its parameter list, latency and tail per trigger
 * mode, accepted bus layouts, identity, bypass timing and its behaviour before preparation. Tests
 * build their own processors, directly or inside a ProcessorHarness, so no state carries over from
 * one to the next. Where latency matters, a test sets the parameters, calls updateLatencyForMode()
 * and then reads getLatencySamples(), in that order. Audio is compared with exact equality, not
 * within a tolerance.
 */
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
    using Set = juce::AudioChannelSet;

    // The main input must be added before the sidechain, since a bus is known by its position. A
    // disabled sidechain still counts as a bus, just one without channels, so a layout from here
    // has two inputs and one output.
    juce::AudioProcessor::BusesLayout makeLayout (const Set& in, const Set& out, const Set& sidechain)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.inputBuses.add (sidechain);
        layout.outputBuses.add (out);
        return layout;
    }
}

TEST (Processor, PublishesTheSeventeenParametersInOrder)
{
    // Ranges and defaultValue are in the parameter's own units, not normalised. For choices and
    // switches they are indices, so an end of 3 means four choices.
    struct Expected { const char* id; const char* name; float start; float end; float interval; float skew; float defaultValue; };
    const Expected expected[] {
        { "amount", "Amount", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f },
        { "mode", "Mode", 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
        { "rate", "Legacy length", 0.0f, 3.0f, 1.0f, 1.0f, 1.0f },
        { "band", "Band only", 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
        { "low", "Band low", 20.0f, 18000.0f, 1.0f, 0.25f, 80.0f },
        { "high", "Band high", 40.0f, 20000.0f, 1.0f, 0.25f, 350.0f },
        { "triplet", "Legacy triplet", 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
        { "audioEnd", "Audio envelope end", 0.05f, 1.0f, 0.0001f, 1.0f, 0.97f },
        { "noteTrigger", "Note triggering", 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
        { "retrigger", "Legacy retrigger gap (unused)", 5.0f, 500.0f, 0.1f, 0.5f, 5.0f },
        { "threshold", "Audio trigger threshold", -60.0f, 0.0f, 0.1f, 1.0f, -14.0f },
        { "lookahead", "Lookahead", 0.0f, 1.0f, 1.0f, 1.0f, 1.0f },
        { "kickFocus", "Kick focus", 0.0f, 1.0f, 1.0f, 1.0f, 1.0f },
        { "focus", "Kick focus frequency", 40.0f, 400.0f, 1.0f, 0.4f, 150.0f },
        { "smooth", "Smooth", 0.0f, 100.0f, 0.1f, 1.0f, kDefaultSmooth },
        { "noteLength", "Note length", 0.0f, 7.0f, 1.0f, 1.0f, 3.0f },
        { "feel", "Feel", 0.0f, 2.0f, 1.0f, 1.0f, 0.0f },
    };

    MarluneProcessor processor;
    // The processor's own getParameters() returns the parameter state object; its processor member
    // leads back to the AudioProcessor base, whose getParameters() gives the flat list in index
    // order.
    const auto& parameters = processor.getParameters().processor.getParameters();
    // A mismatch has to stop the test, because the loop below indexes expected with positions
    // taken from parameters.
    ASSERT_EQ (parameters.size(), (int) std::size (expected));

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& e = expected[i];
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (parameter, nullptr);
        const auto& range = parameter->getNormalisableRange();

        EXPECT_EQ (parameter->getParameterID(), e.id);
        EXPECT_EQ (parameter->getName (100), e.name);
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_FLOAT_EQ (range.start, e.start) << e.id;
        EXPECT_FLOAT_EQ (range.end, e.end) << e.id;
        EXPECT_FLOAT_EQ (range.interval, e.interval) << e.id;
        EXPECT_FLOAT_EQ (range.skew, e.skew) << e.id;
        // getDefaultValue() is normalised to 0..1, so it goes back through the range first. For
        // "low", 80 is held as (60 / 17980)^0.25, about 0.24, and must come back as 80.
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getDefaultValue()), e.defaultValue) << e.id;
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_EQ (parameter->getLabel(), juce::String());
    }

    // The positions rely on the order checked above: 1 is mode, 2 rate, 15 noteLength and 16 feel.
    // The order of the entries gives stored numbers their meaning, so noteLength 3 is "1/4".
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (parameters[1])->choices, (juce::StringArray { "SYNC", "AUDIO" }));
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (parameters[2])->choices,
               (juce::StringArray { "1/8", "1/4", "1/2", "1/1" }));
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (parameters[15])->choices,
               (juce::StringArray { "1/32", "1/16", "1/8", "1/4", "1/2", "1/1", "2/1", "4/1" }));
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (parameters[16])->choices,
               (juce::StringArray { "Plain", "Triplet", "Dotted" }));
}

TEST (Processor, ReportsTheLatencyAndTailOfTheEffectiveMode)
{
    struct Case { double sampleRate; int audio; int note; };

    // The sample counts are 16 ms and 6 ms rounded to the nearest sample: 44100 × 0.016 = 705.6
    // gives 706, while 22050 × 0.006 = 132.3 gives 132.
    for (const auto& c : { Case { 44100.0, 706, 265 }, Case { 48000.0, 768, 288 }, Case { 22050.0, 353, 132 } })
    {
        ProcessorHarness host (c.sampleRate);
        auto& processor = host.processor;
        EXPECT_EQ (processor.getLatencySamples(), 0);
        EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);

        host.setParameter (ParameterIds::mode, 1.0f);
        processor.updateLatencyForMode();
        EXPECT_EQ (processor.getEffectiveMode(), TriggerMode::Audio);
        EXPECT_EQ (processor.getLatencySamples(), c.audio) << c.sampleRate;
        EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 0.016);

        // Note triggering overrides the mode parameter, so both mode values must give the same
        // effective mode, latency and tail.
        for (const auto mode : { 0.0f, 1.0f })
        {
            host.setParameter (ParameterIds::mode, mode);
            host.setParameter (ParameterIds::noteTrigger, 1.0f);
            processor.updateLatencyForMode();
            EXPECT_EQ (processor.getEffectiveMode(), TriggerMode::Note);
            EXPECT_EQ (processor.getLatencySamples(), c.note) << c.sampleRate;
            EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 0.006);
        }

        host.setParameter (ParameterIds::noteTrigger, 0.0f);
        host.setParameter (ParameterIds::mode, 0.0f);
        processor.updateLatencyForMode();
        EXPECT_EQ (processor.getLatencySamples(), 0);
    }
}

TEST (Processor, AcceptsMonoOrStereoWithAnOptionalMonoOrStereoSidechain)
{
    struct Case { Set in; Set out; Set sidechain; bool accepted; };
    // Main input and output must match and be mono or stereo; the sidechain may be off, mono or
    // stereo whatever the main width is. The last row shows that matching but disabled main buses
    // are refused too.
    const Case cases[] {
        { Set::stereo(), Set::stereo(), Set::disabled(), true },
        { Set::mono(), Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::stereo(), Set::mono(), true },
        { Set::mono(), Set::mono(), Set::disabled(), true },
        { Set::stereo(), Set::mono(), Set::disabled(), false },
        { Set::mono(), Set::stereo(), Set::disabled(), false },
        { Set::stereo(), Set::stereo(), Set::create5point1(), false },
        { Set::create5point1(), Set::create5point1(), Set::disabled(), false },
        { Set::disabled(), Set::disabled(), Set::disabled(), false },
    };

    MarluneProcessor processor;

    for (const auto& c : cases)
        EXPECT_EQ (processor.checkBusesLayoutSupported (makeLayout (c.in, c.out, c.sidechain)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription() << " with " << c.sidechain.getDescription();
}

TEST (Processor, IdentifiesItselfAsAnEffectThatTakesMidi)
{
    MarluneProcessor processor;
    EXPECT_EQ (processor.getName(), "Marlune");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_FALSE (processor.supportsMPE());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_FALSE (processor.getProgramName (0).isEmpty());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
}

TEST (Processor, BypassKeepsTheAudioAlignedWithTheReportedLatency)
{
    for (const auto lookahead : { 1.0f, 0.0f })
    {
        for (const auto mode : { TriggerMode::Sync, TriggerMode::Audio, TriggerMode::Note })
        {
            ProcessorHarness host (48000.0, 256, 2, 2);
            // The mode parameter has just two values, so Note comes from the separate noteTrigger
            // switch, with mode left at 0.
            host.setParameter (ParameterIds::mode, mode == TriggerMode::Audio ? 1.0f : 0.0f);
            host.setParameter (ParameterIds::noteTrigger, mode == TriggerMode::Note ? 1.0f : 0.0f);
            host.setParameter (ParameterIds::lookahead, lookahead);
            host.processor.updateLatencyForMode();
            const auto latency = (size_t) host.processor.getLatencySamples();

            std::vector<std::vector<float>> input (2, std::vector<float> (4096));
            for (size_t i = 0; i < 4096; ++i)
                input[0][i] = input[1][i] = std::sin ((float) i * 0.05f) * 0.5f;

            const auto out = host.run (input, {}, {}, true);

            // With a latency of 768, samples 0 to 767 must be silent and sample 768 must equal
            // input sample 0. Testing i < latency first keeps the unsigned i - latency from
            // wrapping around.
            for (size_t i = 0; i < 4096; ++i)
                ASSERT_EQ (out[0][i], i < latency ? 0.0f : input[0][i - latency])
                    << "mode " << (int) mode << ", lookahead " << lookahead << ", sample " << i;
        }
    }
}

TEST (Processor, RetriggerHasNoAudibleEffect)
{
    ProcessorHarness a, b;
    // A legal value far from the default of 5. The other instance is left alone, and both get the
    // same constant input, so a difference in output could only come from this parameter.
    b.setParameter (ParameterIds::retrigger, 250.0f);

    EXPECT_EQ (a.run (a.constantInput (20000)), b.run (b.constantInput (20000)));
}

TEST (Processor, AudioBeforePrepareIsPassedThroughUntouched)
{
    MarluneProcessor processor;
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    buffer.setSample (0, 10, 0.7f);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 3);

    // No prepareToPlay() call comes before this. The audio must stay as it is, yet the MIDI buffer
    // must come back empty, which is why a note was put into it.
    processor.processBlock (buffer, midi);

    EXPECT_EQ (buffer.getSample (0, 10), 0.7f);
    EXPECT_TRUE (midi.isEmpty());
}
