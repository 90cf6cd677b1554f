// acutix-harness: damaged and hostile input against the program's readers.
//
//   acutix-harness [READER...|all] [--minutes M | --iterations N] [--seed S]
//                  [--out DIR] [--jobs N] [--time-limit SECONDS]
//                  [--memory-mb MB] [--first N] [--keep N]
//   acutix-harness READER --replay N [--seed S] [--out DIR]
//   acutix-harness READER --input FILE-OR-FOLDER
//   acutix-harness --list
//   acutix-harness --self-test [--out DIR]
//
// A run prints one line per reader (inputs, crashes, hangs, inputs over the
// memory limit, peak memory, seconds), keeps each failing input with its
// log in the output folder and ends with 1 when anything was found.
//
// The image, metadata and project readers open pictures with a memory budget
// of 512 MiB instead of half the machine's memory, so that a worker above the
// memory limit (2 GB) shows a read that escapes the budget.

#include "tests/harness/readers.h"
#include "tests/harness/supervisor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Sanitizer settings of the harness unless ASAN_OPTIONS / UBSAN_OPTIONS say
// otherwise (the runtimes read them before main, and the workers are forked
// from this process): a report ends the worker with exit code 1, which the
// supervisor counts; leaks are not reported (a worker reads thousands of
// inputs); an allocation larger than any machine could give fails as it
// does without the sanitizer, instead of ending the worker.
extern "C" __attribute__((used, visibility("default"))) const char *__asan_default_options()
{
    return "detect_leaks=0:allocator_may_return_null=1:handle_abort=1:exitcode=1";
}

extern "C" __attribute__((used, visibility("default"))) const char *__ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

namespace
{
int Usage()
{
    std::fprintf(stderr,
                 "usage: acutix-harness [READER...|all] [--minutes M | --iterations N] [--seed S] [--out DIR]\n"
                 "                      [--jobs N] [--time-limit SECONDS] [--memory-mb MB] [--first N] [--keep N]\n"
                 "       acutix-harness READER --replay N [--seed S] [--out DIR]\n"
                 "       acutix-harness READER --input FILE-OR-FOLDER\n"
                 "       acutix-harness --list | --self-test [--out DIR]\n");
    return 2;
}

bool Number(const char *text, double &value)
{
    char *end = nullptr;
    value = std::strtod(text, &end);
    return end && *end == '\0' && value >= 0.0;
}

bool Number(const char *text, std::uint64_t &value)
{
    char *end = nullptr;
    value = std::strtoull(text, &end, 10);
    return end && *end == '\0' && text[0] != '-';
}
} // namespace

int main(int argc, char **argv)
{
    using namespace harness;
    SRunOptions options;
    std::vector<std::string> names;
    bool replay = false, selfTest = false;
    std::uint64_t replayIteration = 0;
    std::string input;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        std::uint64_t number = 0;
        if (arg == "--list") {
            for (const SReader &reader : Readers())
                std::printf("%-9s %s\n", reader.name, reader.description);
            return 0;
        } else if (arg == "--self-test") {
            selfTest = true;
        } else if (!value && arg.rfind("--", 0) == 0) {
            return Usage();
        } else if (arg == "--minutes") {
            if (!Number(value, options.minutes))
                return Usage();
            ++i;
        } else if (arg == "--iterations" || arg == "--seed" || arg == "--first" || arg == "--jobs" ||
                   arg == "--memory-mb" || arg == "--keep" || arg == "--replay") {
            if (!Number(value, number))
                return Usage();
            ++i;
            if (arg == "--iterations")
                options.iterations = number;
            else if (arg == "--seed")
                options.seed = number;
            else if (arg == "--first")
                options.first = number;
            else if (arg == "--jobs")
                options.jobs = static_cast<int>(std::max<std::uint64_t>(1, std::min<std::uint64_t>(number, 64)));
            else if (arg == "--memory-mb")
                options.memoryMb = std::max<std::uint64_t>(number, 64);
            else if (arg == "--keep")
                options.keep = static_cast<int>(std::max<std::uint64_t>(1, std::min<std::uint64_t>(number, 1000)));
            else {
                replay = true;
                replayIteration = number;
            }
        } else if (arg == "--time-limit") {
            if (!Number(value, options.timeLimit) || options.timeLimit <= 0.0)
                return Usage();
            ++i;
        } else if (arg == "--out") {
            options.out = value;
            ++i;
        } else if (arg == "--input") {
            input = value;
            ++i;
        } else if (arg.rfind("--", 0) == 0) {
            return Usage();
        } else if (arg == "all") {
            for (const SReader &reader : Readers())
                names.push_back(reader.name);
        } else {
            names.push_back(arg);
        }
    }
    if (selfTest)
        return RunSelfTest(options.out);

    std::vector<const SReader *> readers;
    for (const std::string &name : names) {
        const SReader *reader = FindReader(name);
        if (!reader) {
            std::fprintf(stderr, "acutix-harness: no reader \"%s\" (see --list)\n", name.c_str());
            return 2;
        }
        readers.push_back(reader);
    }
    if (readers.empty())
        return Usage();
    if (replay || !input.empty()) {
        if (readers.size() != 1)
            return Usage();
        return replay ? ReplayIteration(*readers.front(), options, replayIteration)
                      : ReadInputFile(*readers.front(), input);
    }
    if (options.minutes <= 0.0 && options.iterations == 0)
        options.iterations = 1000;

    std::vector<SSummary> summaries;
    for (const SReader *reader : readers) {
        summaries.push_back(RunReader(*reader, options));
        std::printf("%s\n", summaries.back().Line().c_str());
        std::fflush(stdout);
    }
    bool found = false;
    for (const SSummary &summary : summaries)
        found = found || summary.Findings() > 0 || summary.failed;
    if (found)
        std::printf("inputs and logs of the findings: %s\n", options.out.c_str());
    return found ? 1 : 0;
}
