/*
 * Runs one listening session at a time and turns what was heard into a threshold and a focus
 * frequency. toggle starts the listener and the timer, poll follows the progress, and finish hands
 * the event levels to ThresholdLearner and applies its result. status.state guards these steps,
 * going from idle to listening and on to finished, or back to idle on cancel.
 */
#include "ThresholdLearning.h"

namespace
{
    constexpr int kPollIntervalMs = 100;
}

ThresholdLearning::ThresholdLearning (KickListener& listenerToUse, juce::RangedAudioParameter& thresholdToSet,
                                      juce::RangedAudioParameter& focusToSet)
    : listener (listenerToUse), threshold (thresholdToSet), focus (focusToSet)
{
}

ThresholdLearning::~ThresholdLearning()
{
    stopTimer();
    listener.stop();
}

void ThresholdLearning::toggle()
{
    if (status.state == State::listening)
    {
        cancel();
        return;
    }

    listener.start (kListenSeconds);
    // Clears the previous result and time heard; the state is set afterwards because this reset
    // would overwrite it.
    status = {};
    status.state = State::listening;
    startTimer (kPollIntervalMs);
}

void ThresholdLearning::cancel()
{
    // A finished result survives a cancel, since only a running session is reset to idle.
    if (status.state != State::listening)
        return;

    stopTimer();
    listener.stop();
    status.state = State::idle;
}

void ThresholdLearning::poll()
{
    if (status.state != State::listening || ! listener.isCurrent())
        return;

    status.secondsHeard = listener.getSecondsHeard();

    if (listener.hasHeardEnough())
        finish();
}

void ThresholdLearning::finish()
{
    stopTimer();
    // The events are read after this call, so stop() has to leave them in place.
    listener.stop();

    const auto events = listener.getEventCount();
    const auto heardThrough = [&] (int focusIndex, float hz)
    {
        ThresholdLearner::Hearing hearing { hz, {} };

        for (int i = 0; i < events; ++i)
            hearing.levels.push_back (listener.getEventLevel (i, focusIndex));

        return hearing;
    };

    std::vector<ThresholdLearner::Hearing> ladder;

    // Index 0 holds the levels at the present focus, so ladder step i is read from index i + 1.
    for (size_t i = 0; i < KickListener::kFocusLadder.size(); ++i)
        ladder.push_back (heardThrough ((int) i + 1, KickListener::kFocusLadder[i]));

    const auto presentFocus = focus.convertFrom0to1 (focus.getValue());
    const auto presentThreshold = threshold.convertFrom0to1 (threshold.getValue());
    status.result = ThresholdLearner::learnAcross (ladder, listener.getLoudestSidechain(),
                                                   heardThrough (0, presentFocus), presentThreshold);
    status.state = State::finished;
    status.finishedAtMs = juce::Time::getMillisecondCounter();

    // With any other outcome both parameters keep their values, and only status carries the
    // result.
    if (status.result.outcome != ThresholdLearner::Outcome::set)
        return;

    // Both move in one gesture, so that the host undoes them as one.
    threshold.beginChangeGesture();
    focus.beginChangeGesture();
    // Hosts take values from 0 to 1: on the layout's -60 to 0 range, -15 becomes 0.75.
    threshold.setValueNotifyingHost (threshold.convertTo0to1 (status.result.thresholdDb));
    focus.setValueNotifyingHost (focus.convertTo0to1 (status.result.focusHz));
    focus.endChangeGesture();
    threshold.endChangeGesture();
}
