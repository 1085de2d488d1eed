#pragma once

#if JUCE_LINUX || defined (__linux__)
 #include <dlfcn.h>
#endif

namespace BareXServer
{
   #if JUCE_LINUX || defined (__linux__)
    // A bare X server has no window manager, so some of the properties JUCE sets on its windows name atoms that do
    // not exist there. Xlib's default handler would end the whole process for that; the windows work regardless.
    inline int ignoreXError (void*, void*)
    {
        return 0;
    }

    inline void ignoreXErrors()
    {
        using ErrorHandler = int (*) (void*, void*);
        using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

        if (auto* xlib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
            if (auto* setHandler = reinterpret_cast<SetErrorHandler> (dlsym (xlib, "XSetErrorHandler")))
                setHandler (ignoreXError);
    }
   #else
    inline void ignoreXErrors() {}
   #endif
}
