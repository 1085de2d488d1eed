#include "Lv2SearchPathGuard.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <dlfcn.h>
#include <fstream>
#include <sstream>

namespace
{
    std::string withoutTrailingSlashes (std::string path)
    {
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();

        return path;
    }
}

std::vector<std::string> Lv2SearchPathGuard::hiddenFolders()
{
    std::vector<std::string> folders { "/usr/lib/lv2", "/usr/local/lib/lv2", "/usr/lib64/lv2", "/usr/local/lib64/lv2" };

    if (const auto* home = std::getenv ("HOME"); home != nullptr && *home != '\0')
        folders.push_back (withoutTrailingSlashes (std::string (home) + "/.lv2"));

    if (const auto* path = std::getenv ("LV2_PATH"); path != nullptr)
    {
        std::istringstream entries (path);

        for (std::string entry; std::getline (entries, entry, ':');)
            if (! entry.empty())
                folders.push_back (withoutTrailingSlashes (entry));
    }

    return folders;
}

bool Lv2SearchPathGuard::isHidden (const char* folder)
{
    if (folder == nullptr)
        return false;

    const auto asked = withoutTrailingSlashes (folder);

    for (const auto& hidden : hiddenFolders())
        if (asked == hidden)
            return true;

    return false;
}

std::vector<std::string> Lv2SearchPathGuard::loadedBinaries (const std::string& fileName)
{
    std::vector<std::string> binaries;
    std::ifstream maps ("/proc/self/maps");

    for (std::string line; std::getline (maps, line);)
    {
        const auto start = line.find ('/');

        if (start == std::string::npos)
            continue;

        const auto path = line.substr (start);
        const auto slash = path.rfind ('/');

        if (path.compare (slash + 1, std::string::npos, fileName) == 0
            && std::find (binaries.begin(), binaries.end(), path) == binaries.end())
            binaries.push_back (path);
    }

    return binaries;
}

// lilv lists a search folder with opendir; in this program that call comes here first.
extern "C" DIR* opendir (const char* name)
{
    using Opendir = DIR* (*) (const char*);
    static const auto real = reinterpret_cast<Opendir> (dlsym (RTLD_NEXT, "opendir"));

    if (Lv2SearchPathGuard::isHidden (name))
    {
        errno = ENOENT;
        return nullptr;
    }

    return real (name);
}
