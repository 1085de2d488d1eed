#pragma once

#include "plugin/StateChunks.h"
#include "plugin/PluginState.h"

#include <atomic>

/** What must hold for any chunk a host may hand over: a chunk the reader rejects leaves the instance exactly as
    it was, and whatever state results saves to bytes that restore to the same bytes. Shared by the fuzzer and
    the tests that replay what it found. */
class StateOracle
{
public:
    StateOracle()
    {
        MarluneProcessor source;
        StateChunks::moveAwayFromDefaults (source);
        baseline = StateChunks::savedState (source);
        StateChunks::restore (checked, baseline);
        baselineRestores = StateChunks::savedState (checked) == baseline;
    }

    /** Empty when the chunk behaves; otherwise what went wrong. */
    juce::String check (const void* data, int sizeInBytes)
    {
        if (! baselineRestores)
            return "the baseline state does not restore to itself";

        // The reader's own verdict, taken on a separate instance.
        PluginState::WindowSettings window;
        PluginState::SoundSettings sound;
        const auto accepted = PluginState::read (data, sizeInBytes, verdict.getParameters(),
                                                 verdict.getPresetBank(), window, sound);

        checked.setStateInformation (data, sizeInBytes);
        const auto after = StateChunks::savedState (checked);

        if (after == baseline)
            return {};

        // The next chunk starts from the baseline again.
        StateChunks::restore (checked, baseline);

        if (! accepted)
            return "a rejected chunk changed the instance";

        StateChunks::restore (again, after);

        if (StateChunks::savedState (again) != after)
            return "the state saved after the restore does not restore to the same bytes";

        return {};
    }

private:
    juce::MemoryBlock baseline;
    MarluneProcessor checked, verdict, again;
    bool baselineRestores = false;
};
