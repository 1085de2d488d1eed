/*
 * Reads the size and the pixels of the first child of a host's window from the X server. Both
 * functions use the connection TestXDisplay gives and return nothing when there is no display, no
 * host window, no child or when a request reports failure.
 */
#include "PluginWindowProbe.h"

#include "support/TestXDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
    ::Window firstChild (Display* display, unsigned long hostWindowId)
    {
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned int numChildren = 0;

        if (XQueryTree (display, hostWindowId, &root, &parent, &children, &numChildren) == 0)
            return 0;

        // X lists children from the bottom of the stack to the top, so with several children this
        // is the lowest.
        const auto child = numChildren > 0 ? children[0] : 0;

        // Xlib allocates the list and the caller must free it; the ID has been copied out by now.
        if (children != nullptr)
            XFree (children);

        return child;
    }
}

std::optional<PluginWindowProbe::Pixels> PluginWindowProbe::childWindowPixels (unsigned long hostWindowId)
{
    auto* display = TestXDisplay::get();

    if (display == nullptr || hostWindowId == 0)
        return std::nullopt;

    // Waits until the server has handled everything sent on this connection before the window is
    // looked up.
    XSync (display, False);
    const auto child = firstChild (display, hostWindowId);
    XWindowAttributes attributes {};

    if (child == 0 || XGetWindowAttributes (display, child, &attributes) == 0)
        return std::nullopt;

    auto* image = XGetImage (display, child, 0, 0, (unsigned int) attributes.width, (unsigned int) attributes.height,
                             AllPlanes, ZPixmap);

    if (image == nullptr)
        return std::nullopt;

    Pixels pixels;
    pixels.size = { attributes.width, attributes.height };
    pixels.rgb.reserve ((size_t) (attributes.width * attributes.height));

    // Rows go on the outside because Pixels::at() looks up y * width + x. The mask drops whatever
    // lies above the 24 colour bits.
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x)
            pixels.rgb.push_back ((std::uint32_t) (XGetPixel (image, x, y) & 0xffffff));

    XDestroyImage (image);
    return pixels;
}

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

    // A failure leaves the result empty instead of returning, so the list is still freed below.
    if (numChildren > 0 && XGetWindowAttributes (display, children[0], &attributes) != 0)
        result = Size { attributes.width, attributes.height };

    if (children != nullptr)
        XFree (children);

    return result;
}
