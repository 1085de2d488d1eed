#pragma once

#include "../curves/EditHistory.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** SAVE and LOAD of setup files: a file holds exactly the chunk the host saves with its project. Message thread;
    the editor runs the dialogs and calls these with the file the user chose. */
namespace SetupFiles
{
    inline constexpr const char* kFileExtension = ".marlune";
    inline constexpr const char* kFilePattern = "*.marlune";
    inline constexpr const char* kSaveFailedTitle = "Save failed";
    inline constexpr const char* kSaveFailedMessage = "Could not write the preset file.";

    /** The file a chosen name is saved to: its extension replaced by, or extended with, .marlune. */
    juce::File fileForSaving (const juce::File& chosen);

    /** Writes the instance's state to fileForSaving (chosen), replacing any earlier file only once the new
        content is completely on disk. False when it could not be written; the old file is then untouched. */
    bool save (const juce::File& chosen, juce::AudioProcessor& processor);

    /** Reads a setup file into the instance. A missing, unreadable or oversized file, or a directory, changes
        nothing and returns false. Otherwise the bank is recorded in the history first, so that UNDO returns to
        it, and the bytes go to the instance, which ignores anything that is not a valid state. */
    bool load (const juce::File& chosen, juce::AudioProcessor& processor, EditHistory& history);
}
