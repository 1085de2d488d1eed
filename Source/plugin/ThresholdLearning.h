#pragma once

#include "../detection/KickListener.h"
#include "../detection/ThresholdLearner.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** LEARN: listens to the sidechain through the kick focus and a ladder of others for a few seconds of played audio,
    then sets the focus and the threshold so that the kicks it heard start the curve and the other hits do not, as one
    host gesture the user can undo in the host; or, where nothing it could set is better than what is set, nothing.
    Message thread; the audio thread only feeds the listener. */
class ThresholdLearning : private juce::Timer
{
public:
    enum class State
    {
        idle,
        listening,
        finished
    };

    struct Status
    {
        State state = State::idle;
        double secondsHeard = 0.0;
        ThresholdLearner::Result result;
        /** When the last round finished, in the framework's millisecond counter. */
        juce::uint32 finishedAtMs = 0;
    };

    /** Played sidechain audio a round listens to: four beats down to 30 BPM. */
    static constexpr double kListenSeconds = 8.0;

    ThresholdLearning (KickListener& listener, juce::RangedAudioParameter& threshold, juce::RangedAudioParameter& focus);
    ~ThresholdLearning() override;

    /** Starts a round, or stops the one that runs. */
    void toggle();
    /** Stops a round that runs; nothing else. */
    void cancel();

    Status getStatus() const noexcept { return status; }

    /** Checks on the round and finishes it once it heard enough; its own timer calls it while it listens. */
    void poll();

private:
    void timerCallback() override { poll(); }
    void finish();

    KickListener& listener;
    juce::RangedAudioParameter& threshold;
    juce::RangedAudioParameter& focus;
    Status status;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThresholdLearning)
};
