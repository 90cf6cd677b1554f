#pragma once
// The supervisor of a harness run: forks worker processes that read the
// inputs of a range of iterations each, watches them for crashes (a signal
// or a sanitizer's exit code), hangs (an input that takes longer than the
// time limit) and memory (a resident size above the limit), keeps the input
// of each finding in the output folder and starts the next worker after the
// iteration that failed.

#include <cstdint>
#include <string>
#include <vector>

namespace harness
{
struct SReader;

struct SRunOptions
{
    double minutes = 0.0;          // run time per reader; 0: run a number of iterations
    std::uint64_t iterations = 0;  // with minutes 0
    std::uint64_t first = 0;       // the first iteration number
    std::uint64_t seed = 1;
    std::string out = "harness-out";
    int jobs = 1;
    double timeLimit = 10.0;       // seconds per input
    std::uint64_t memoryMb = 2048; // resident size per worker
    int keep = 3;                  // inputs kept per distinct finding
    bool quiet = false;            // no progress lines
};

struct SSummary
{
    std::string reader;
    std::uint64_t inputs = 0;
    std::uint64_t crashes = 0;
    std::uint64_t hangs = 0;
    std::uint64_t overMemory = 0;
    int kinds = 0;                 // distinct findings (sanitizer summary lines, signals)
    double peakMb = 0.0;           // largest resident size of a worker
    double seconds = 0.0;
    bool failed = false;           // the run itself could not be made (no seeds, no folder)

    std::uint64_t Findings() const { return crashes + hangs + overMemory; }
    std::string Line() const;
};

// Runs one reader as the options say.
SSummary RunReader(const SReader &reader, const SRunOptions &options);

// Reads one input in this process, so that a crash shows its report here:
// the input of an iteration (made from freshly written seeds), or a file or
// folder kept by a run. The iteration's input is also written to out.
int ReplayIteration(const SReader &reader, const SRunOptions &options, std::uint64_t iteration);
int ReadInputFile(const SReader &reader, const std::string &path);

// Runs the self-test reader through the supervisor and checks that every
// crash, exit code, hang and memory hog it makes is counted and kept, and
// that a kept input fails again when read alone. 0 when all holds.
int RunSelfTest(const std::string &out);
} // namespace harness
