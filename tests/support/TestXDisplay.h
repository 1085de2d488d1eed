#pragma once

#include <X11/Xlib.h>

#include <memory>

/** The tests' own connection to the X server, beside the framework's: opened on first use, closed at exit. */
namespace TestXDisplay
{
    struct Closer
    {
        void operator() (Display* display) const { XCloseDisplay (display); }
    };

    inline Display* get()
    {
        static const std::unique_ptr<Display, Closer> display (XOpenDisplay (nullptr));
        return display.get();
    }
}
