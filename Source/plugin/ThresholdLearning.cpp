#include "ThresholdLearning.h"

namespace
{
    constexpr int kPollIntervalMs = 100;
}

ThresholdLearning::ThresholdLearning (KickListener& listenerToUse, juce::RangedAudioParameter& thresholdToSet)
    : listener (listenerToUse), threshold (thresholdToSet)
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
    status = {};
    status.state = State::listening;
    startTimer (kPollIntervalMs);
}

void ThresholdLearning::cancel()
{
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
    listener.stop();

    std::vector<float> levels;

    for (int i = 0; i < listener.getEventCount(); ++i)
        levels.push_back (listener.getEventLevel (i));

    status.result = ThresholdLearner::learn (levels, listener.getLoudestSidechain());
    status.state = State::finished;
    status.finishedAtMs = juce::Time::getMillisecondCounter();

    if (status.result.outcome != ThresholdLearner::Outcome::set)
        return;

    threshold.beginChangeGesture();
    threshold.setValueNotifyingHost (threshold.convertTo0to1 (status.result.thresholdDb));
    threshold.endChangeGesture();
}
