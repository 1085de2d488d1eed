#include "SetupFiles.h"

#include <limits>

namespace
{
    // File::replaceWithData ignores failed writes and then replaces the target anyway, so a full disk would
    // swap a good setup for a truncated one and report success. Every step is checked here instead, with the
    // same hidden temporary file beside the target.
    bool writeReplacing (const juce::File& target, const juce::MemoryBlock& data)
    {
        const juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

        {
            // Unbuffered, so that a short write shows in the result instead of being lost in a final flush.
            juce::FileOutputStream out (temporary.getFile(), 0);

            if (! out.openedOk() || ! out.write (data.getData(), data.getSize()))
                return false;

            out.flush();

            if (out.getStatus().failed())
                return false;
        }

        return temporary.overwriteTargetFileWithTemporary();
    }
}

juce::File SetupFiles::fileForSaving (const juce::File& chosen)
{
    return chosen.withFileExtension (kFileExtension);
}

bool SetupFiles::save (const juce::File& chosen, juce::AudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return writeReplacing (fileForSaving (chosen), state);
}

bool SetupFiles::load (const juce::File& chosen, juce::AudioProcessor& processor, EditHistory& history)
{
    if (chosen.getFullPathName().isEmpty() || chosen.isDirectory() || ! chosen.existsAsFile())
        return false;

    // The host interface takes the size as an int; a larger file could only arrive cut short.
    if (chosen.getSize() > std::numeric_limits<int>::max())
        return false;

    juce::MemoryBlock data;

    if (! chosen.loadFileAsData (data))
        return false;

    history.pushUndo();
    processor.setStateInformation (data.getData(), (int) data.getSize());
    return true;
}
