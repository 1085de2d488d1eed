/*
 * Copies a window's pixels from the X server into a JUCE image, using the tests' own display
 * connection. The native handle from the window's peer identifies the window on that connection,
 * and the peer's bounds give the size.
 */
#include "WindowCapture.h"

#include "support/TestXDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

juce::Image WindowCapture::capture (juce::Component& window)
{
    auto* peer = window.getPeer();
    auto* display = TestXDisplay::get();

    if (peer == nullptr || display == nullptr)
        return {};

    const auto id = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    const auto bounds = peer->getBounds();
    XSync (display, False);

    auto* pixels = XGetImage (display, id, 0, 0, (unsigned int) bounds.getWidth(), (unsigned int) bounds.getHeight(),
                              AllPlanes, ZPixmap);

    if (pixels == nullptr)
        return {};

    juce::Image result (juce::Image::RGB, bounds.getWidth(), bounds.getHeight(), false);

    for (int y = 0; y < bounds.getHeight(); ++y)
    {
        for (int x = 0; x < bounds.getWidth(); ++x)
        {
            const auto pixel = XGetPixel (pixels, x, y);
            // The shifts fit 8-bit channels with red on top: pixel 0x336699 gives red 0x33, green
            // 0x66 and blue 0x99.
            result.setPixelAt (x, y, juce::Colour ((juce::uint8) ((pixel & pixels->red_mask) >> 16),
                                                   (juce::uint8) ((pixel & pixels->green_mask) >> 8),
                                                   (juce::uint8) (pixel & pixels->blue_mask)));
        }
    }

    // The caller owns what XGetImage returns; the early returns above happen before there is an
    // image to free.
    XDestroyImage (pixels);
    return result;
}
