/*
 * Compares the parameters a host sees on the loaded plug-in with a table of expected names, IDs,
 * ranges and defaults. One test checks the list as a whole, bypass included; the parameterised one
 * opens a new instance for each row, finds the parameter by name and checks it according to its
 * kind. Expectations branch where VST3 and LV2 differ, as in IDs, order and skew. The row's index
 * is the test parameter, so a new row brings its own test.
 */
#include "plugin/ParameterLayout.h"

#include "HostedMarlune.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    enum class Kind
    {
        continuous,
        choice,
        toggle
    };

    // One expected row. The kind decides which fields are checked: range, interval and skew for a
    // continuous parameter, choices for a choice. The default is in the parameter's own units: a
    // real value, an index into the choices, or 0 and 1 for a toggle.
    struct ParameterCase
    {
        const char* id;
        const char* name;
        Kind kind;
        float start;
        float end;
        float interval;
        float skew;
        float defaultValue;
        std::vector<const char*> choices;
    };

    ParameterCase continuous (const char* id, const char* name, float start, float end, float interval, float skew,
                              float defaultValue)
    {
        return { id, name, Kind::continuous, start, end, interval, skew, defaultValue, {} };
    }

    // The index is stored as it is and only normalised in the test, where index 1 of four choices
    // becomes 1/3.
    ParameterCase choice (const char* id, const char* name, std::vector<const char*> choices, int defaultIndex)
    {
        return { id, name, Kind::choice, 0.0f, 0.0f, 0.0f, 1.0f, (float) defaultIndex, std::move (choices) };
    }

    ParameterCase toggle (const char* id, const char* name, bool defaultOn = false)
    {
        return { id, name, Kind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, defaultOn ? 1.0f : 0.0f, {} };
    }

    // In the order a host lists them.
    const std::vector<ParameterCase> expectedParameters {
        continuous ("amount", "Amount", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f),
        choice ("mode", "Mode", { "SYNC", "AUDIO" }, 0),
        choice ("rate", "Legacy length", { "1/8", "1/4", "1/2", "1/1" }, 1),
        toggle ("band", "Band only"),
        continuous ("low", "Band low", 20.0f, 18000.0f, 1.0f, 0.25f, 80.0f),
        continuous ("high", "Band high", 40.0f, 20000.0f, 1.0f, 0.25f, 350.0f),
        toggle ("triplet", "Legacy triplet"),
        continuous ("audioEnd", "Audio envelope end", 0.05f, 1.0f, 0.0001f, 1.0f, 0.97f),
        toggle ("noteTrigger", "Note triggering"),
        continuous ("retrigger", "Legacy retrigger gap (unused)", 5.0f, 500.0f, 0.1f, 0.5f, 5.0f),
        continuous ("threshold", "Audio trigger threshold", -60.0f, 0.0f, 0.1f, 1.0f, -14.0f),
        toggle ("lookahead", "Lookahead", true),
        toggle ("kickFocus", "Kick focus", true),
        continuous ("focus", "Kick focus frequency", 40.0f, 400.0f, 1.0f, 0.4f, 150.0f),
        continuous ("smooth", "Smooth", 0.0f, 100.0f, 0.1f, 1.0f, kDefaultSmooth),
        choice ("noteLength", "Note length", { "1/32", "1/16", "1/8", "1/4", "1/2", "1/1", "2/1", "4/1" }, 3),
        choice ("feel", "Feel", { "Plain", "Triplet", "Dotted" }, 0),
    };

    // Reads the number at the start of the text the parameter gives for a normalised value, so
    // ranges are checked through what a host would display.
    float shownValue (const juce::AudioProcessorParameter& parameter, float normalised)
    {
        return parameter.getText (normalised, 64).getFloatValue();
    }

    class HostParameters : public testing::TestWithParam<size_t>
    {
    protected:
        // Runs before each test body. A failed assertion here keeps the body from running, so the
        // body can use the parameter without testing it for null.
        void SetUp() override
        {
            hosted = std::make_unique<HostedMarlune> (44100.0, 512);
            parameter = hosted->findParameter (expected().name);
            ASSERT_NE (parameter, nullptr) << "the host sees no parameter named " << expected().name;
        }

        // The index is always within the table, since the suite is instantiated over exactly its
        // rows.
        const ParameterCase& expected() const { return expectedParameters[GetParam()]; }

        std::unique_ptr<HostedMarlune> hosted;
        // Found through the hosted instance and not owned by the fixture.
        juce::AudioProcessorParameter* parameter = nullptr;
    };
}

TEST (HostParameterList, HoldsTheSeventeenParametersAndTheBypassAndNoMidiControllers)
{
    HostedMarlune hosted (44100.0, 512);
    const auto& parameters = hosted.getInstance().getParameters();

    // Seventeen rows and the bypass make 18. The check must stop the test, because the VST3 loop
    // below indexes the list as far as the table reaches.
    ASSERT_EQ (parameters.size(), (int) expectedParameters.size() + 1);

    auto* bypass = hosted.getInstance().getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getNumSteps(), 2);
    EXPECT_FLOAT_EQ (bypass->getValue(), 0.0f);

    if (HostedMarlune::getFormat() == HostedMarlune::Format::vst3)
    {
        // VST3 lists the parameters in the plug-in's order, then the framework's bypass.
        for (size_t i = 0; i < expectedParameters.size(); ++i)
            EXPECT_EQ (parameters[(int) i]->getName (1024), expectedParameters[i].name) << "at index " << i;

        EXPECT_EQ (bypass, parameters.getLast());
        return;
    }

    // LV2 parameters are a set with no order; the host's bypass is the plug-in's "enabled" port, inverted.
    juce::StringArray names;

    for (auto* parameter : parameters)
        if (parameter != bypass)
            names.add (parameter->getName (1024));

    // With both lists sorted the same way, the comparison ignores order but still catches a
    // missing, extra or doubled name.
    names.sort (false);
    juce::StringArray expectedNames;

    for (const auto& c : expectedParameters)
        expectedNames.add (c.name);

    expectedNames.sort (false);
    EXPECT_EQ (names, expectedNames);
}

TEST_P (HostParameters, HaveTheirIdNameRangeAndDefault)
{
    const auto& c = expected();
    const auto lv2 = HostedMarlune::getFormat() == HostedMarlune::Format::lv2;

    EXPECT_EQ (parameter->getName (1024), c.name);
    // Automation is stored by the VST3 parameter ID, which the framework derives from the parameter's ID, or by
    // the LV2 parameter's URI, which ends in the parameter's ID.
    auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter);
    // The ID is only reachable through the hosted parameter type, so a failed cast has to end the
    // test before the next check uses it.
    ASSERT_NE (withId, nullptr);
    EXPECT_EQ (withId->getParameterID(),
               lv2 ? juce::String ("des:" MARLUNE_LV2_URI ":") + c.id
                   : juce::String (juce::VST3ClientExtensions::convertJuceParameterId (c.id)));
    EXPECT_TRUE (parameter->isAutomatable());
    EXPECT_TRUE (parameter->getLabel().isEmpty());

    switch (c.kind)
    {
        case Kind::continuous:
        {
            // Band low runs from 20 to 18000 with skew 0.25, so its middle shows 20 + 17980 *
            // 0.5^4 = 1143.75 in VST3. In LV2, where the skew counts as 1, it shows 9010.
            const auto range = c.end - c.start;
            // A computed value can fall between two steps, as 1143.75 does with an interval of 1,
            // so the shown one may differ by up to one interval.
            const auto tolerance = c.interval;
            // LV2 parameters have a range but no skew: an LV2 host's normalised value is linear in the real one.
            const auto skew = lv2 ? 1.0f : c.skew;

            EXPECT_FALSE (parameter->isDiscrete());
            EXPECT_NEAR (shownValue (*parameter, 0.0f), c.start, tolerance);
            EXPECT_NEAR (shownValue (*parameter, 1.0f), c.end, tolerance);
            // The middle of the host's range shows where the skew puts it.
            EXPECT_NEAR (shownValue (*parameter, 0.5f), c.start + range * std::pow (0.5f, 1.0f / skew), tolerance);
            // The inverse of the mapping above: Band low's default of 80 is 60 / 17980 of the
            // range, which the skew of 0.25 turns into about 0.24.
            EXPECT_NEAR (parameter->getDefaultValue(), std::pow ((c.defaultValue - c.start) / range, skew), 1.0e-4f);
            EXPECT_NEAR (shownValue (*parameter, parameter->getDefaultValue()), c.defaultValue, tolerance);
            break;
        }

        case Kind::choice:
        {
            // Choices are spread evenly from 0 to 1, so the divisor is the last index, not the
            // count. A row needs at least two choices, or this would be zero.
            const auto last = (float) (c.choices.size() - 1);

            EXPECT_EQ (parameter->getNumSteps(), (int) c.choices.size());

            for (size_t i = 0; i < c.choices.size(); ++i)
                EXPECT_EQ (parameter->getText ((float) i / last, 64), c.choices[i]);

            EXPECT_NEAR (parameter->getDefaultValue(), c.defaultValue / last, 1.0e-6f);
            break;
        }

        case Kind::toggle:
            EXPECT_EQ (parameter->getNumSteps(), 2);
            // Only a difference between the two texts is required, so their wording can change
            // freely.
            EXPECT_NE (parameter->getText (0.0f, 64), parameter->getText (1.0f, 64));
            EXPECT_FLOAT_EQ (parameter->getDefaultValue(), c.defaultValue);
            break;
    }

    // Holds for every kind, so it stands after the switch.
    EXPECT_NEAR (parameter->getValue(), parameter->getDefaultValue(), 1.0e-6f) << "a fresh instance starts at the default";
}

INSTANTIATE_TEST_SUITE_P (InHostOrder, HostParameters, testing::Range ((size_t) 0, expectedParameters.size()),
                          [] (const testing::TestParamInfo<size_t>& parameterInfo)
                          {
                              // The ID becomes part of the test's name, so IDs must be unique and
                              // made of letters, digits and underscores only, as GoogleTest
                              // requires.
                              return std::string (expectedParameters[parameterInfo.param].id);
                          });
