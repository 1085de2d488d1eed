#pragma once

#include <cstdint>
#include <optional>
#include <vector>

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

    /** What the plug-in's window shows on the screen, row by row, as 0xRRGGBB. */
    struct Pixels
    {
        Size size;
        std::vector<std::uint32_t> rgb;

        std::uint32_t at (int x, int y) const { return rgb[(size_t) (y * size.width + x)]; }
    };

    /** The pixels of the first child window of the given host window, read back from the X server. */
    std::optional<Pixels> childWindowPixels (unsigned long hostWindowId);
}
