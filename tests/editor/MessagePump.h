#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace juce::detail
{
    // The framework's own step of its event loop. The modal loops that wrap it are not compiled into the
    // plug-in's code, so the tests drive this step directly.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

/** Runs the message loop until a condition holds, giving up after a generous bound so a broken test fails
    instead of hanging. Returns whether the condition held. */
inline bool pumpMessagesUntil (const std::function<bool()>& done, int giveUpAfterMs = 10000)
{
    const auto giveUpAt = juce::Time::getMillisecondCounterHiRes() + giveUpAfterMs;

    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() > giveUpAt)
            return false;

        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}

/** Runs the message loop for a while, delivering whatever is posted meanwhile. */
inline void pumpMessagesFor (int milliseconds)
{
    const auto until = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    pumpMessagesUntil ([until] { return juce::Time::getMillisecondCounterHiRes() >= until; }, milliseconds + 1000);
}
