/*
 * Creates a uniquely named folder on construction and removes its whole tree on destruction, so
 * the paths it hands out are good only while the object lives.
 */
#pragma once
// A fresh folder below /tmp for one test, removed with everything in it.

#include <cstdlib>
#include <filesystem>
#include <string>

class ScratchFolder
{
public:
    ScratchFolder()
    {
        // A writable array, because mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/acutix-plugin-test-XXXXXX";
        const char *pcMade = ::mkdtemp(pattern);
        m_path = pcMade ? pcMade : "";
    }
    ~ScratchFolder()
    {
        if (!m_path.empty())
            std::filesystem::remove_all(m_path);
    }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    const std::filesystem::path &Root() const { return m_path; }
    std::string Path() const { return m_path.string(); }
    std::string File(const std::string &strName) const { return (m_path / strName).string(); }

private:
    std::filesystem::path m_path;
};
