#pragma once
// The record of the stand-in program a plug-in starts
// (tests/plugins/photoshop/standin_program.cpp): its arguments, one a line.
// The stand-in renames its record into place once it is complete, so a
// record that exists is read whole.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace TestStandin {

// The lines of the record at path, once it exists; empty when it did not
// appear within the wait (the program runs on its own, and tells the test
// nothing when it has written).
inline std::vector<std::string> RecordedArguments(const std::filesystem::path &path, int iWaitMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(iWaitMs);
    while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<std::string> lines;
    std::ifstream record(path);
    for (std::string strLine; std::getline(record, strLine);)
        lines.push_back(strLine);
    return lines;
}

} // namespace TestStandin
