#include "AssertionCatcher.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#if JUCE_LINUX
 #include <dlfcn.h>
#endif

namespace
{
   #if JUCE_LINUX
    // A bare X server has no window manager, so some of the properties JUCE sets on its windows name atoms that do
    // not exist there. Xlib's default handler would end the whole run for that; the windows work regardless.
    int ignoreXErrors (void*, void*)
    {
        return 0;
    }

    void ignoreXErrorsOfBareServers()
    {
        using ErrorHandler = int (*) (void*, void*);
        using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

        if (auto* xlib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
            if (auto* setHandler = reinterpret_cast<SetErrorHandler> (dlsym (xlib, "XSetErrorHandler")))
                setHandler (ignoreXErrors);
    }
   #else
    void ignoreXErrorsOfBareServers() {}
   #endif
}

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // Only the real run needs the framework; listing the tests must work without it.
    const juce::ScopedJuceInitialiser_GUI juce;
    ignoreXErrorsOfBareServers();
    const AssertionCatcher catcher;
    return RUN_ALL_TESTS();
}
