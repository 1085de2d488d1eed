#pragma once

#include <optional>

/** Looks at the X server directly, through a connection of its own, to find the window the plug-in put into
    the host's embedding window: what the plug-in really shows, rather than what the host asked for. */
namespace PluginWindowProbe
{
    struct Size
    {
        int width = 0;
        int height = 0;
    };

    /** The size of the first child window of the given host window, if it has one. */
    std::optional<Size> childWindowSize (unsigned long hostWindowId);
}
