#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What the X server shows in a desktop window, read back through a connection of our own, as a screenshot
    would: the pixels the window's last paints left there, not a fresh render. */
namespace WindowCapture
{
    /** The window's whole area; an empty image when the window has no peer or cannot be read. */
    juce::Image capture (juce::Component& window);
}
