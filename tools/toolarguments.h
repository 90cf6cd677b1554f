#pragma once
// What every tool of the project does with its command line. An argument
// that starts with "-" and that the tool does not know asks for its usage:
// "--help" is never taken for an output folder or a file name. And a tool
// writes into an output folder only while that folder is missing, empty or
// holds nothing but files of the kind the tool writes there itself: a folder
// named by mistake (a home folder, a photo folder) is left alone.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <system_error>

namespace toolargs
{

// The first argument from argv[1] on that starts with "-" and is none of
// known; nullptr when there is none.
inline const char *UnknownOption(int argc, char **argv, std::initializer_list<std::string_view> known = {})
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument.size() < 1 || argument.front() != '-')
            continue;
        bool isKnown = false;
        for (const std::string_view option : known)
            isKnown = isKnown || argument == option;
        if (!isKnown)
            return argv[i];
    }
    return nullptr;
}

// Prints the usage for an unknown option and returns true: the tool then
// ends with exit code 2.
inline bool RefuseUnknownOption(int argc, char **argv, const char *usage,
                                std::initializer_list<std::string_view> known = {})
{
    const char *option = UnknownOption(argc, argv, known);
    if (!option)
        return false;
    std::fprintf(stderr, "%s: unknown option %s\n%s", argv[0], option, usage);
    return true;
}

// True when the folder does not exist, or is a folder every entry of which
// own(name) accepts. Otherwise false, with a line on standard error naming
// the first other entry (or that the path is no folder).
inline bool FolderHoldsOnlyOwnFiles(const std::string &folder, const std::function<bool(const std::string &)> &own)
{
    std::error_code error;
    const std::filesystem::path path(folder);
    const auto status = std::filesystem::symlink_status(path, error);
    if (error || status.type() == std::filesystem::file_type::not_found)
        return true;
    if (status.type() != std::filesystem::file_type::directory) {
        std::fprintf(stderr, "%s is no folder; nothing written\n", folder.c_str());
        return false;
    }
    for (const auto &entry : std::filesystem::directory_iterator(path, error)) {
        const std::string name = entry.path().filename().string();
        if (!own(name)) {
            std::fprintf(stderr, "%s holds other files (%s); nothing written. Name a new or empty folder.\n",
                         folder.c_str(), name.c_str());
            return false;
        }
    }
    if (error) {
        std::fprintf(stderr, "%s cannot be read; nothing written\n", folder.c_str());
        return false;
    }
    return true;
}

inline bool EndsWith(const std::string &name, std::string_view ending)
{
    return name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0;
}

} // namespace toolargs
