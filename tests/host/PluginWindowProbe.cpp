#include "PluginWindowProbe.h"

#include "support/TestXDisplay.h"

#include <X11/Xlib.h>

std::optional<PluginWindowProbe::Size> PluginWindowProbe::childWindowSize (unsigned long hostWindowId)
{
    auto* display = TestXDisplay::get();

    if (display == nullptr || hostWindowId == 0)
        return std::nullopt;

    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int numChildren = 0;

    if (XQueryTree (display, hostWindowId, &root, &parent, &children, &numChildren) == 0)
        return std::nullopt;

    std::optional<Size> result;
    XWindowAttributes attributes {};

    if (numChildren > 0 && XGetWindowAttributes (display, children[0], &attributes) != 0)
        result = Size { attributes.width, attributes.height };

    if (children != nullptr)
        XFree (children);

    return result;
}
