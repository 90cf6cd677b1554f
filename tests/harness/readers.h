#pragma once
// The readers the harness damages input for: each makes its seed inputs with
// the program's own writers and reads an input with the entry point the
// program calls.

#include "tests/harness/mutation.h"

#include <string>
#include <vector>

namespace harness
{
// One file of an input, by its path relative to the input's folder.
struct SFile
{
    std::string path;
    Bytes bytes;
};

// An input: one file for most readers, a project file with its data folder
// for the project reader. The reader is given its main file: the one at the
// top of the input's folder.
struct SInput
{
    std::string seed; // the name of the seed it was made from
    std::vector<SFile> files;
};

const SFile &MainFile(const SInput &input);
std::size_t MainFileIndex(const SInput &input);

struct SReader
{
    const char *name;
    const char *description;
    // Writes the seeds with the program's writers (in scratch, a folder of
    // the reader's own) and returns them. Runs in a process of its own.
    std::vector<SInput> (*makeSeeds)(const std::string &scratch);
    // How each file of an input is damaged (by its path).
    EMutation (*mutation)(const std::string &path);
    // Once per process, before the first seed or input.
    void (*prepare)();
    // Reads the input whose files lie in folder.
    void (*read)(const SInput &input, const std::string &folder);
};

// The readers of the platform layer's files (readers_platform.cpp).
SReader RegistryReader();
SReader PluginIniReader();

// The readers of the program, in the order a run takes them.
const std::vector<SReader> &Readers();
// One of them by name, or the harness's own check reader "selftest" (not in
// Readers()): it crashes, exits with a sanitizer's code, hangs or fills
// memory on chosen inputs, so that the supervisor can be checked.
const SReader *FindReader(const std::string &name);

// What the self-test reader does with an input.
enum class ESelfTestOutcome
{
    eNone,
    eCrash,     // a signal
    eExitCode,  // the exit code a sanitizer ends a process with
    eHang,
    eMemory,
};
ESelfTestOutcome SelfTestOutcome(const SInput &input);

// The input of one iteration: a seed chosen and damaged by the iteration's
// generator. extraValues as in Mutate.
SInput MakeInput(const SReader &reader, const std::vector<SInput> &seeds, std::uint64_t runSeed,
                 std::uint64_t iteration, const std::vector<std::string> &extraValues);

// Writes the files of an input below folder (emptied first); false on a
// write failure.
bool WriteInput(const SInput &input, const std::string &folder);
// Reads an input back: a single file, or a folder with all its files in name
// order (its name then stands for the seed name).
SInput ReadInput(const std::string &path);

// Writes the reader's seeds into folder, one subfolder each, with a list
// "seeds.txt"; LoadSeeds reads them back. False / empty on failure.
bool WriteSeeds(const SReader &reader, const std::string &folder);
std::vector<SInput> LoadSeeds(const std::string &folder);
} // namespace harness
