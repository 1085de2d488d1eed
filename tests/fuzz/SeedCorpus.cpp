/*
 * Builds the states it writes in two ways: live processor instances saved as they stand, and
 * documents assembled as text that imitate particular versions. Both end as memory blocks that one
 * lambda writes into the folder named on the command line, and a shared flag turns any failed
 * write into exit code 1.
 */
#include "plugin/StateChunks.h"

#include <juce_events/juce_events.h>

#include <iostream>

// Writes the fuzzer's seed corpus: states the product saves today and states of older versions.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: MarluneStateSeeds <corpus folder>" << std::endl;
        return 2;
    }

    // Declared ahead of the processor, so the framework is still up when the processor is
    // destroyed.
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    auto ok = folder.createDirectory().wasOk();
    const auto write = [&] (const char* name, const juce::MemoryBlock& chunk)
    {
        // The write stands left of &&, so an earlier failure does not skip the later files, and ok
        // stays false once it has been.
        ok = folder.getChildFile (name).replaceWithData (chunk.getData(), chunk.getSize()) && ok;
    };

    using namespace StateChunks;

    {
        MarluneProcessor processor;
        write ("fresh.state", savedState (processor));
        moveAwayFromDefaults (processor);
        write ("edited.state", savedState (processor));
        processor.getPresetBank().setCurve (storedCurve(), PresetBank::kNoPreset);
        write ("no-preset.state", savedState (processor));
    }

    const auto oldParameters = param ("amount", "80") + param ("mode", "1") + param ("rate", "0");
    write ("current-version.state", chunkFromText (validDocument()));
    write ("version-1-without-bank.state",
           chunkFromText (document ("", oldParameters + curveElement ("preset=\"2\"", storedPoints()))));
    write ("version-5-modified.state",
           chunkFromText (document ("curveVersion=\"5\" editorWidth=\"900\"",
                                    oldParameters + curveElement ("linked=\"0\" preset=\"4\" modified=\"1\"",
                                                                  storedPoints()))));
    write ("version-6-preset-5.state",
           chunkFromText (document ("curveVersion=\"6\"",
                                    oldParameters + curveElement ("preset=\"5\"", storedPoints()) + fullBank())));

    return ok ? 0 : 1;
}
