#pragma once

#include <string>
#include <vector>

/** Keeps this test program's LV2 hosting to the bundle it was built to test.

    The framework's LV2 hosting lists the user's and the system's LV2 folders (~/.lv2, /usr/lib/lv2,
    /usr/local/lib/lv2 and their lib64 forms) whatever LV2_PATH says, and lilv keeps only one bundle per plug-in
    URI: an installed Marlune would hide the bundle under test, or stand in for it. So in this program a listing of
    those folders, and of every LV2_PATH entry, shows everything in them but a bundle that declares Marlune: the LV2
    schema bundles and other plug-ins stay in sight. The bundle under test is loaded by its own path and never
    listed. Other programs the tests start keep the real folders. */
namespace Lv2SearchPathGuard
{
    /** The folders this program lists without any Marlune in them. */
    std::vector<std::string> hiddenFolders();

    bool isHidden (const char* folder);

    /** The files mapped into this process whose name is `fileName`: which copy of a plug-in's binary it runs. */
    std::vector<std::string> loadedBinaries (const std::string& fileName);
}
