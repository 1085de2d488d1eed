// The framework's window system class and its X lock are declared only with the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "XEventQueue.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    constexpr int kRounds = 5000;
    constexpr int kRoundMs = 1;

    int queuedEvents (::Display* display)
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        return XQLength (display);
    }

    /** Events already read from the connection do not wake the message loop, which waits on the connection
        itself; a message the host sends itself does, and the loop then handles the whole queue. */
    void wakeTheMessageLoop (::Display* display, ::Window window)
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        XClientMessageEvent message {};
        message.type = ClientMessage;
        message.window = window;
        message.format = 32;
        XSendEvent (display, window, False, NoEventMask, reinterpret_cast<XEvent*> (&message));
        XFlush (display);
    }
}

bool XEventQueue::handleEventsSentSoFar()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (display == nullptr)
        return true;

    ::Window wake = 0;

    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;

        // The server answers in order: once this round trip is back, every event sent before it is queued here.
        XSync (display, False);
        wake = XCreateWindow (display, DefaultRootWindow (display), 0, 0, 1, 1, 0, 0, InputOnly, nullptr, 0, nullptr);
    }

    // A handler that reads from the connection may queue later events too, so every round wakes the loop.
    auto round = 0;

    for (; round < kRounds && queuedEvents (display) > 0; ++round)
    {
        wakeTheMessageLoop (display, wake);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (kRoundMs);
    }

    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        XDestroyWindow (display, wake);
        XFlush (display);
    }

    return round < kRounds;
}
