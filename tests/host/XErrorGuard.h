#pragma once

/** Keeps Xlib's default error handler, which ends the process, out of the test run.

    The test host and the plug-in each carry their own copy of the framework, and each installs and later
    restores its own X error handler; a restore in the wrong order brings back Xlib's default, and a harmless
    BadAtom from the plug-in's window would then end the whole run. The guard installs a handler that ignores
    errors; call it again after anything that may have replaced it (opening or closing an editor). */
namespace XErrorGuard
{
    void ignoreErrors();
}
