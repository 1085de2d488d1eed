#pragma once

#include "../engine/NoteLength.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace ParameterIds
{
    inline constexpr const char* amount = "amount";
    inline constexpr const char* mode = "mode";
    inline constexpr const char* rate = "rate";
    inline constexpr const char* band = "band";
    inline constexpr const char* low = "low";
    inline constexpr const char* high = "high";
    inline constexpr const char* triplet = "triplet";
    inline constexpr const char* audioEnd = "audioEnd";
    inline constexpr const char* noteTrigger = "noteTrigger";
    inline constexpr const char* retrigger = "retrigger";
    inline constexpr const char* threshold = "threshold";
    inline constexpr const char* lookahead = "lookahead";
    inline constexpr const char* kickFocus = "kickFocus";
    inline constexpr const char* focus = "focus";
    inline constexpr const char* smooth = "smooth";
    inline constexpr const char* noteLength = "noteLength";
    inline constexpr const char* feel = "feel";
}

/** SMOOTH for new instances, in percent: enough to take the clicks out of the factory shapes' edges without
    softening the pump. */
inline constexpr float kDefaultSmooth = 10.0f;

/** The choices of `noteLength`, 1/32 to 4/1, in the order of NoteLength's values. */
juce::StringArray noteLengthChoices();

/** The choices of `feel`, in the order of NoteLength::Feel. */
juce::StringArray feelChoices();

/** The seventeen host parameters, in the order hosts list them. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
