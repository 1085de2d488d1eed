#pragma once

#include "../engine/DisplayReader.h"
#include "../engine/TriggerMode.h"

#include <juce_core/juce_core.h>

/** What the curve view says when the trigger mode hears nothing to start the curve with: no sidechain audio in
    AUDIO, no note-on in NOTE. Never anything in SYNC. */
namespace SignalHint
{
    enum class Kind
    {
        none,
        noSidechain,
        noNotes
    };

    /** The hint for the mode the window shows, given what the engine published. A mode the engine has not run yet
        has heard nothing since it was chosen. */
    Kind forMode (TriggerMode mode, const DisplayReader::TriggerSource& source) noexcept;

    juce::String getTitle (Kind kind);
    juce::String getAdvice (Kind kind);
}
