#include "Lv2SearchPathGuard.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>

namespace
{
    using Opendir = DIR* (*) (const char*);

    Opendir realOpendir()
    {
        static const auto real = reinterpret_cast<Opendir> (dlsym (RTLD_NEXT, "opendir"));
        return real;
    }

    std::string withoutTrailingSlashes (std::string path)
    {
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();

        return path;
    }

    /** Whether a bundle declares Marlune: its manifest names the plug-in's URI. */
    bool declaresMarlune (const std::filesystem::path& bundle)
    {
        std::ifstream manifest (bundle / "manifest.ttl");
        const std::string text { std::istreambuf_iterator<char> (manifest), std::istreambuf_iterator<char>() };
        return text.find (MARLUNE_LV2_URI) != std::string::npos;
    }

    /** Copies of the search folders that link to everything in them but a Marlune: the LV2 schema bundles there
        (the plug-in classes' names among them) and other plug-ins stay in sight. Removed when the program ends. */
    class Mirrors
    {
    public:
        ~Mirrors()
        {
            std::error_code ignored;

            for (const auto& [folder, mirror] : mirrors)
                std::filesystem::remove_all (mirror, ignored);
        }

        std::string of (const std::string& folder)
        {
            const std::lock_guard<std::mutex> lock (mutex);

            if (const auto found = mirrors.find (folder); found != mirrors.end())
                return found->second;

            std::string mirror = (std::filesystem::temp_directory_path() / "marlune-lv2-XXXXXX").string();

            if (mkdtemp (mirror.data()) == nullptr)
                return {};

            // Listed with the real opendir: the framework's own listing would come back here.
            if (auto* listing = realOpendir() (folder.c_str()))
            {
                std::error_code error;

                while (const auto* entry = readdir (listing))
                {
                    const std::string name = entry->d_name;
                    const auto path = std::filesystem::path (folder) / name;

                    if (name != "." && name != ".." && ! declaresMarlune (path))
                        std::filesystem::create_symlink (path, std::filesystem::path (mirror) / name, error);
                }

                closedir (listing);
            }

            mirrors.emplace (folder, mirror);
            return mirror;
        }

    private:
        std::mutex mutex;
        std::map<std::string, std::string> mirrors;
    };

    Mirrors& mirrors()
    {
        static Mirrors instance;
        return instance;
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

// lilv lists a search folder with opendir and then reads each entry by the folder's own name: in this program a
// search folder lists as its mirror, which holds every entry but a Marlune.
extern "C" DIR* opendir (const char* name)
{
    if (Lv2SearchPathGuard::isHidden (name))
    {
        const auto mirror = mirrors().of (withoutTrailingSlashes (name));

        if (mirror.empty())
        {
            errno = ENOENT;
            return nullptr;
        }

        return realOpendir() (mirror.c_str());
    }

    return realOpendir() (name);
}
