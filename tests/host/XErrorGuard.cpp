/*
 * Installs a process-wide Xlib error handler that discards the errors reported.
 */
#include "XErrorGuard.h"

#include <X11/Xlib.h>

namespace
{
    int ignoreError (Display*, XErrorEvent*)
    {
        return 0;
    }
}

void XErrorGuard::ignoreErrors()
{
    XSetErrorHandler (ignoreError);
}
