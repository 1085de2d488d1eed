/*
 * Builds the parameter list that hosts see, with each parameter's id, display name, range, step
 * and default. createParameterLayout adds the parameters one after another, and the order of those
 * calls fixes their indices; makeFloat and makeBool build the float and on/off kinds. The defaults
 * here are for new instances: PluginState::read fills entries that an older state lacks with
 * values of its own, some of them different.
 */
#include "ParameterLayout.h"

namespace
{
    std::unique_ptr<juce::AudioParameterFloat> makeFloat (const char* id, const char* name, float start, float end,
                                                          float interval, float skew, float defaultValue)
    {
        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name,
                                                            juce::NormalisableRange<float> (start, end, interval, skew),
                                                            defaultValue);
    }

    std::unique_ptr<juce::AudioParameterBool> makeBool (const char* id, const char* name, bool defaultValue = false)
    {
        return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, defaultValue);
    }
}

// A choice parameter holds a position in this list, not the text: 1/4 is index 3, or 3/7 once
// normalised to 0 to 1. Inserting or reordering entries would change what saved and automated
// values mean.
juce::StringArray noteLengthChoices()
{
    return { "1/32", "1/16", "1/8", "1/4", "1/2", "1/1", "2/1", "4/1" };
}

juce::StringArray feelChoices()
{
    return { "Plain", "Triplet", "Dotted" };
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    namespace ids = ParameterIds;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (makeFloat (ids::amount, "Amount", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ids::mode, 1 }, "Mode",
                                                              juce::StringArray { "SYNC", "AUDIO" }, 0));
    // `rate` and `triplet` keep their places and choices, so that automation recorded before the note lengths plays
    // as it did; only projects saved then follow them.
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ids::rate, 1 }, "Legacy length",
                                                              juce::StringArray { "1/8", "1/4", "1/2", "1/1" }, 1));
    layout.add (makeBool (ids::band, "Band only"));
    // A skew below 1 gives the low frequencies more of the control's travel: halfway is 20 + 17980
    // * 0.5^4, about 1144 Hz.
    layout.add (makeFloat (ids::low, "Band low", 20.0f, 18000.0f, 1.0f, 0.25f, 80.0f));
    layout.add (makeFloat (ids::high, "Band high", 40.0f, 20000.0f, 1.0f, 0.25f, 350.0f));
    layout.add (makeBool (ids::triplet, "Legacy triplet"));
    layout.add (makeFloat (ids::audioEnd, "Audio envelope end", 0.05f, 1.0f, 0.0001f, 1.0f, 0.97f));
    layout.add (makeBool (ids::noteTrigger, "Note triggering"));
    // Removing this entry would shift the index of the seven parameters after it.
    layout.add (makeFloat (ids::retrigger, "Legacy retrigger gap (unused)", 5.0f, 500.0f, 0.1f, 0.5f, 5.0f));
    // A restored state without this entry gets -10 from PluginState::read, not -14.
    layout.add (makeFloat (ids::threshold, "Audio trigger threshold", -60.0f, 0.0f, 0.1f, 1.0f, -14.0f));
    layout.add (makeBool (ids::lookahead, "Lookahead", true));
    // On for new instances, while PluginState::read adds it as off to a state that lacks it.
    layout.add (makeBool (ids::kickFocus, "Kick focus", true));
    layout.add (makeFloat (ids::focus, "Kick focus frequency", 40.0f, 400.0f, 1.0f, 0.4f, 150.0f));
    // Last, so that every parameter before it keeps its index in hosts' automation.
    layout.add (makeFloat (ids::smooth, "Smooth", 0.0f, 100.0f, 0.1f, 1.0f, kDefaultSmooth));
    // The note lengths that supersede `rate` and `triplet`, after every older parameter for the same reason.
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ids::noteLength, 1 }, "Note length",
                                                              noteLengthChoices(), NoteLength::kQuarter));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ids::feel, 1 }, "Feel",
                                                              feelChoices(), 0));

    return layout;
}
