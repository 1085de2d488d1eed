#pragma once

/** The host's own connection to the X server, as the framework's message loop reads it. */
namespace XEventQueue
{
    /** Runs the message loop until every event the X server has sent the host so far has been handled, and
        returns whether it got there within a bound far beyond what a loaded machine needs. */
    bool handleEventsSentSoFar();
}
