#include "tests/harness/supervisor.h"

#include "tests/harness/readers.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace harness
{
namespace
{
using Clock = std::chrono::steady_clock;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

constexpr std::uint64_t kNone = ~std::uint64_t(0);
// Iterations a worker is given at a time: enough that starting a worker
// (the engine's tables) costs little, few enough that the jobs end together.
constexpr std::uint64_t kChunk = 500;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The resident size of a process in bytes, 0 when it is gone.
std::uint64_t ResidentBytes(pid_t pid)
{
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    std::uint64_t size = 0, resident = 0;
    if (!(statm >> size >> resident))
        return 0;
    return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// Where a report points into the sanitizer's runtime or the C library (an
// interceptor, memcpy, abort), not at the code that went wrong.
bool RuntimeFrame(const std::string &where)
{
    static const char *const kRuntime[] = {"__interceptor_", "libsanitizer", "__asan", "__ubsan", "__sanitizer",
                                           "/sysdeps/",      "nptl/",        "libc.so", "raise",  "abort"};
    return std::any_of(std::begin(kRuntime), std::end(kRuntime),
                       [&](const char *part) { return where.find(part) != std::string::npos; });
}

// The kind of fault a sanitizer sums its report up with, and the first frame
// of the report's stack outside the runtime (a memcpy out of bounds is told
// apart by its caller, a stack overflow by the recursion, not by where the
// stack ran out); or what ended the process. Inputs with the same signature
// are one finding.
std::string Signature(const std::string &log, int status)
{
    std::ifstream in(log);
    std::string line, summary, frame;
    while (std::getline(in, line)) {
        if (line.rfind("SUMMARY: ", 0) == 0) {
            summary = line;
            break;
        }
        // "    #1 0x7f12 in function file:line" or "    #1 0x7f12 (module+0x1234)".
        const std::size_t hash = line.find_first_not_of(' ');
        if (!frame.empty() || hash == std::string::npos || line.compare(hash, 1, "#") != 0)
            continue;
        const std::size_t address = line.find(" 0x", hash);
        const std::size_t after = address == std::string::npos ? std::string::npos : line.find(' ', address + 1);
        const std::size_t start = after == std::string::npos ? after : line.find_first_not_of(' ', after);
        if (start == std::string::npos)
            continue;
        std::string where = line.substr(start);
        if (where.rfind("in ", 0) == 0)
            where.erase(0, 3);
        if (!RuntimeFrame(where))
            frame = where;
    }
    if (!summary.empty()) {
        // "SUMMARY: AddressSanitizer: kind location": the location goes when
        // it lies in the runtime.
        std::istringstream words(summary);
        std::string sanitizer, tool, kind;
        words >> sanitizer >> tool >> kind;
        if (RuntimeFrame(summary))
            summary = sanitizer + " " + tool + " " + kind;
        return frame.empty() ? summary : summary + " <- " + frame;
    }
    if (WIFSIGNALED(status))
        return std::string("signal ") + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    if (WIFEXITED(status))
        return "exit code " + std::to_string(WEXITSTATUS(status));
    return "unknown end";
}

// --- the worker ---------------------------------------------------------------------

struct SWorkerSetup
{
    const SReader *reader;
    std::string seeds;   // the seed folder
    std::string folder;  // the worker's own folder: its input and log
    std::uint64_t runSeed;
    std::uint64_t from, to;
    std::uint64_t memoryMb;
    std::vector<std::string> extraValues;
};

std::string InputFolder(const std::string &workerFolder) { return workerFolder + "/input"; }
std::string LogFile(const std::string &workerFolder) { return workerFolder + "/log.txt"; }
// The name of the seed the current input was made from.
std::string SeedFile(const std::string &workerFolder) { return workerFolder + "/seed.txt"; }
// The thread stacks of a hung worker, taken before it is killed.
std::string StacksFile(const std::string &workerFolder) { return workerFolder + "/stacks.txt"; }

// Writes the stacks of every thread of the process into file, with the
// debugger when one is installed; a hang has no report of its own, and
// where it waits is what tells its cause. The debugger is given a time of
// its own, so that a stuck attach cannot hold up the run.
void SaveThreadStacks(pid_t pid, const std::string &file)
{
    std::error_code error;
    fs::remove(file, error);
    if (!fs::exists("/usr/bin/gdb", error))
        return;
    const std::string command = "timeout 60 /usr/bin/gdb -p " + std::to_string(pid) +
                                " -batch -nx -ex 'thread apply all bt' > '" + file + "' 2>&1 < /dev/null";
    if (std::system(command.c_str()) != 0)
        std::ofstream(file, std::ios::app) << "(the debugger did not end cleanly)\n";
}

void WriteAll(int fd, const void *data, std::size_t size)
{
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            _exit(3);
        p += n;
        size -= static_cast<std::size_t>(n);
    }
}

// The worker's life: announce each iteration on the pipe before reading its
// input, so that the supervisor knows which input a crash or hang belongs to.
[[noreturn]] void RunWorker(const SWorkerSetup &setup, int pipe)
{
    // A worker never outlives its supervisor (stopped by hand, or crashed).
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) {
        dup2(devNull, STDIN_FILENO);
        close(devNull);
    }
    const int log = open(LogFile(setup.folder).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    if (log >= 0) {
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
        close(log);
    }
    if (!kAddressSanitizer) {
        // Without the sanitizer the worker gets an address space a little
        // above the memory limit: an allocation beyond it fails as on a
        // machine without the memory. (The sanitizer reserves terabytes of
        // address space; there only the resident size is watched.)
        const rlim_t limit = static_cast<rlim_t>(std::max<std::uint64_t>(setup.memoryMb * 2, 4096)) << 20;
        const rlimit space{limit, limit};
        setrlimit(RLIMIT_AS, &space);
    }
    setup.reader->prepare();
    const std::vector<SInput> seeds = LoadSeeds(setup.seeds);
    if (seeds.empty()) {
        std::fprintf(stderr, "harness: no seeds in %s\n", setup.seeds.c_str());
        _exit(4);
    }
    const std::string input = InputFolder(setup.folder);
    for (std::uint64_t iteration = setup.from; iteration < setup.to; ++iteration) {
        // Each input's log starts empty: a crash's log is its report.
        std::fflush(stdout);
        std::fflush(stderr);
        [[maybe_unused]] const int truncated = ftruncate(STDERR_FILENO, 0);
        WriteAll(pipe, &iteration, sizeof iteration);
        const SInput made = MakeInput(*setup.reader, seeds, setup.runSeed, iteration, setup.extraValues);
        if (!WriteInput(made, input))
            _exit(5);
        std::ofstream(SeedFile(setup.folder), std::ios::trunc) << made.seed;
        setup.reader->read(made, input);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    // No destructors of the application's statics: the next worker starts
    // clean anyway.
    _exit(0);
}

// --- the supervisor -------------------------------------------------------------------

struct SWorker
{
    pid_t pid = -1;
    int pipe = -1;
    std::string folder;
    std::uint64_t from = 0, to = 0;
    std::uint64_t current = kNone;
    Clock::time_point since;
    enum { eRunning, eHang, eMemory, eStopped } end = eRunning;
    std::string pending; // bytes of a partly read record
};

struct SKept
{
    std::string path;
    std::uint64_t size;
};

class CRun
{
public:
    CRun(const SReader &reader, const SRunOptions &options) : m_reader(reader), m_options(options) {}

    SSummary Run();

private:
    bool Prepare();
    bool Start(SWorker &worker, std::uint64_t from, std::uint64_t to);
    bool NextRange(std::uint64_t &from, std::uint64_t &to);
    void Read(SWorker &worker);
    void Ended(SWorker &worker, int status, const rusage &usage);
    void Keep(const SWorker &worker, const char *kind, std::string signature);
    void Watch(Clock::time_point now);

    const SReader &m_reader;
    const SRunOptions &m_options;
    SSummary m_summary;
    std::string m_scratch;
    std::string m_seeds;
    std::string m_out;
    std::vector<std::string> m_extraValues;
    std::vector<SWorker> m_workers;
    std::uint64_t m_next = 0;
    std::uint64_t m_end = 0;
    Clock::time_point m_start;
    Clock::time_point m_deadline;
    bool m_timed = false;
    bool m_stopping = false;
    int m_failedStarts = 0;
    std::map<std::string, std::vector<SKept>> m_kept;
    std::map<std::string, std::uint64_t> m_counts;
    std::uint64_t m_lastReport = 0;
};

bool CRun::Prepare()
{
    std::error_code error;
    fs::create_directories(m_options.out, error);
    m_out = fs::absolute(m_options.out).string();
    char pattern[] = "/tmp/acutix-harness-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::fprintf(stderr, "harness: no scratch folder: %s\n", std::strerror(errno));
        return false;
    }
    m_scratch = pattern;
    m_seeds = m_scratch + "/seeds";
    // A named pipe among the paths a text input may name: a reader that
    // opens it without checking blocks there.
    const std::string fifo = m_scratch + "/pipe";
    if (mkfifo(fifo.c_str(), 0600) == 0)
        m_extraValues.push_back(fifo);
    m_extraValues.push_back(m_scratch);

    // The seeds are written in a process of their own: the writers start
    // the engine's threads, and the supervisor must stay single-threaded to
    // fork its workers.
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0)
        _exit(WriteSeeds(m_reader, m_seeds) ? 0 : 1);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "harness: %s: writing the seeds failed\n", m_reader.name);
        return false;
    }
    return true;
}

bool CRun::NextRange(std::uint64_t &from, std::uint64_t &to)
{
    if (m_stopping || m_next >= m_end)
        return false;
    std::uint64_t chunk = kChunk;
    if (!m_timed)
        chunk = std::clamp<std::uint64_t>((m_end - m_next) / std::uint64_t(m_options.jobs), 1, kChunk);
    from = m_next;
    to = std::min(m_end, m_next + chunk);
    m_next = to;
    return true;
}

bool CRun::Start(SWorker &worker, std::uint64_t from, std::uint64_t to)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        close(fds[0]);
        for (const SWorker &other : m_workers)
            if (other.pipe >= 0)
                close(other.pipe);
        SWorkerSetup setup{&m_reader, m_seeds, worker.folder, m_options.seed, from, to, m_options.memoryMb,
                           m_extraValues};
        RunWorker(setup, fds[1]);
    }
    close(fds[1]);
    worker.pid = pid;
    worker.pipe = fds[0];
    worker.from = from;
    worker.to = to;
    worker.current = kNone;
    worker.since = Clock::now();
    worker.end = SWorker::eRunning;
    worker.pending.clear();
    return true;
}

void CRun::Read(SWorker &worker)
{
    char buffer[4096];
    const ssize_t n = read(worker.pipe, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
        return;
    if (n <= 0) {
        // The worker has ended (or died): collect it.
        close(worker.pipe);
        worker.pipe = -1;
        int status = 0;
        rusage usage{};
        while (wait4(worker.pid, &status, 0, &usage) < 0 && errno == EINTR) {
        }
        Ended(worker, status, usage);
        return;
    }
    worker.pending.append(buffer, static_cast<std::size_t>(n));
    while (worker.pending.size() >= sizeof(std::uint64_t)) {
        std::uint64_t iteration = 0;
        std::memcpy(&iteration, worker.pending.data(), sizeof iteration);
        worker.pending.erase(0, sizeof iteration);
        if (worker.current != kNone)
            ++m_summary.inputs;
        worker.current = iteration;
        worker.since = Clock::now();
    }
}

void CRun::Keep(const SWorker &worker, const char *kind, std::string signature)
{
    std::string seed;
    std::getline(std::ifstream(SeedFile(worker.folder)), seed);
    // A hang or a memory hog has no report to tell its cause: the format it
    // was made from does.
    if (std::strcmp(kind, "crash") != 0)
        signature += " (" + seed + ")";
    const std::uint64_t count = ++m_counts[signature];
    if (count == 1) {
        std::ofstream(m_out + "/findings.txt", std::ios::app)
            << m_reader.name << " iteration " << worker.current << " seed " << m_options.seed << ": " << kind << ": "
            << signature << "\n";
        if (!m_options.quiet)
            std::printf("%s: %s at iteration %llu: %s\n", m_reader.name, kind,
                        static_cast<unsigned long long>(worker.current), signature.c_str());
    }
    SInput input = ReadInput(InputFolder(worker.folder));
    if (input.files.empty())
        return;
    input.seed = seed;
    std::uint64_t size = 0;
    for (const SFile &file : input.files)
        size += file.bytes.size();
    // A few inputs per finding, the smallest ones seen.
    std::vector<SKept> &kept = m_kept[signature];
    auto largest = std::max_element(kept.begin(), kept.end(),
                                    [](const SKept &a, const SKept &b) { return a.size < b.size; });
    if (int(kept.size()) >= m_options.keep) {
        if (largest == kept.end() || largest->size <= size)
            return;
        std::error_code error;
        fs::remove_all(largest->path, error);
        fs::remove(largest->path + ".log", error);
        kept.erase(largest);
    }
    // The name carries what replays it: reader, iteration and seed (run with
    // the same --seed), and the seed file the input was made from.
    const std::string name = std::string(m_reader.name) + "-" + kind + "-" + std::to_string(worker.current) + "-" +
                             MainFile(input).path;
    std::string path = m_out + "/" + name;
    std::error_code error;
    if (input.files.size() == 1) {
        fs::copy_file(InputFolder(worker.folder) + "/" + input.files.front().path, path,
                      fs::copy_options::overwrite_existing, error);
    } else {
        // A folder named after the seed, which tells the reader how the
        // input was made (e.g. the project's compression).
        path = m_out + "/" + std::string(m_reader.name) + "-" + kind + "-" + std::to_string(worker.current) + "-" +
               input.seed;
        fs::remove_all(path, error);
        fs::copy(InputFolder(worker.folder), path, fs::copy_options::recursive, error);
    }
    fs::copy_file(LogFile(worker.folder), path + ".log", fs::copy_options::overwrite_existing, error);
    if (std::strcmp(kind, "hang") == 0 && fs::exists(StacksFile(worker.folder), error))
        fs::copy_file(StacksFile(worker.folder), path + ".stacks", fs::copy_options::overwrite_existing, error);
    kept.push_back({path, size});
}

void CRun::Ended(SWorker &worker, int status, const rusage &usage)
{
    m_summary.peakMb = std::max(m_summary.peakMb, static_cast<double>(usage.ru_maxrss) / 1024.0);
    worker.pid = -1;
    std::uint64_t restart = kNone;
    if (worker.end == SWorker::eStopped) {
        // Ended by the run's time: its input was not read to the end.
    } else if (worker.end == SWorker::eHang) {
        ++m_summary.inputs;
        ++m_summary.hangs;
        Keep(worker, "hang", "longer than " + std::to_string(int(m_options.timeLimit)) + " s");
        restart = worker.current + 1;
    } else if (worker.end == SWorker::eMemory) {
        ++m_summary.inputs;
        ++m_summary.overMemory;
        Keep(worker, "memory", "more than " + std::to_string(m_options.memoryMb) + " MB resident");
        restart = worker.current + 1;
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        if (worker.current != kNone)
            ++m_summary.inputs;
        m_failedStarts = 0;
    } else if (worker.current == kNone) {
        // Died before its first input: the reader cannot start at all.
        ++m_failedStarts;
        std::fprintf(stderr, "harness: %s: a worker ended before its first input (%s); see %s\n", m_reader.name,
                     Signature(LogFile(worker.folder), status).c_str(), LogFile(worker.folder).c_str());
        restart = worker.from;
    } else {
        ++m_summary.inputs;
        ++m_summary.crashes;
        Keep(worker, "crash", Signature(LogFile(worker.folder), status));
        restart = worker.current + 1;
    }

    if (m_failedStarts > 3) {
        m_summary.failed = true;
        m_stopping = true;
        return;
    }
    std::uint64_t from = 0, to = 0;
    if (restart != kNone && restart < worker.to && !m_stopping) {
        from = restart;
        to = worker.to;
    } else if (!NextRange(from, to)) {
        return;
    }
    if (!Start(worker, from, to)) {
        m_summary.failed = true;
        m_stopping = true;
    }
}

void CRun::Watch(Clock::time_point now)
{
    if (m_timed && now >= m_deadline && !m_stopping) {
        m_stopping = true;
        for (SWorker &worker : m_workers) {
            if (worker.pid > 0 && worker.end == SWorker::eRunning) {
                worker.end = SWorker::eStopped;
                kill(worker.pid, SIGKILL);
            }
        }
    }
    for (SWorker &worker : m_workers) {
        if (worker.pid <= 0 || worker.end != SWorker::eRunning)
            continue;
        const std::uint64_t resident = ResidentBytes(worker.pid);
        m_summary.peakMb = std::max(m_summary.peakMb, static_cast<double>(resident) / (1024.0 * 1024.0));
        if (worker.current != kNone && resident > (m_options.memoryMb << 20)) {
            worker.end = SWorker::eMemory;
            kill(worker.pid, SIGKILL);
        } else if (worker.current != kNone && Seconds(now - worker.since) > m_options.timeLimit) {
            worker.end = SWorker::eHang;
            SaveThreadStacks(worker.pid, StacksFile(worker.folder));
            kill(worker.pid, SIGKILL);
        }
    }
    if (!m_options.quiet && m_summary.inputs >= m_lastReport + 20000) {
        m_lastReport = m_summary.inputs;
        std::printf("%s: %llu inputs, %llu findings, %.0f s\n", m_reader.name,
                    static_cast<unsigned long long>(m_summary.inputs),
                    static_cast<unsigned long long>(m_summary.Findings()), Seconds(now - m_start));
        std::fflush(stdout);
    }
}

SSummary CRun::Run()
{
    m_summary.reader = m_reader.name;
    m_start = Clock::now();
    if (!Prepare()) {
        m_summary.failed = true;
        return m_summary;
    }
    m_timed = m_options.minutes > 0.0;
    m_next = m_options.first;
    m_end = m_timed ? kNone : m_options.first + m_options.iterations;
    m_deadline = m_start + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(m_options.minutes * 60.0));

    m_workers.resize(static_cast<std::size_t>(std::max(1, m_options.jobs)));
    for (std::size_t i = 0; i < m_workers.size(); ++i) {
        m_workers[i].folder = m_scratch + "/worker" + std::to_string(i);
        fs::create_directories(m_workers[i].folder);
        std::uint64_t from = 0, to = 0;
        if (NextRange(from, to) && !Start(m_workers[i], from, to))
            m_summary.failed = true;
    }

    for (;;) {
        std::vector<pollfd> fds;
        std::vector<SWorker *> owners;
        for (SWorker &worker : m_workers) {
            if (worker.pipe >= 0) {
                fds.push_back({worker.pipe, POLLIN, 0});
                owners.push_back(&worker);
            }
        }
        if (fds.empty())
            break;
        const int ready = poll(fds.data(), fds.size(), 50);
        if (ready > 0) {
            for (std::size_t i = 0; i < fds.size(); ++i)
                if (fds[i].revents & (POLLIN | POLLHUP | POLLERR))
                    Read(*owners[i]);
        }
        Watch(Clock::now());
    }

    m_summary.kinds = static_cast<int>(m_counts.size());
    m_summary.seconds = Seconds(Clock::now() - m_start);
    std::error_code error;
    fs::remove_all(m_scratch, error);
    return m_summary;
}

// Writes the seeds of a reader into a fresh folder in this process.
std::string WriteSeedsHere(const SReader &reader)
{
    char pattern[] = "/tmp/acutix-harness-XXXXXX";
    if (!mkdtemp(pattern))
        return {};
    const std::string seeds = std::string(pattern) + "/seeds";
    return WriteSeeds(reader, seeds) ? std::string(pattern) : std::string();
}
} // namespace

std::string SSummary::Line() const
{
    char text[256];
    std::snprintf(text, sizeof text,
                  "%-9s %9llu inputs, %llu crashes, %llu hangs, %llu over memory (%d distinct), peak %.0f MB, %.0f s%s",
                  (reader + ":").c_str(), static_cast<unsigned long long>(inputs),
                  static_cast<unsigned long long>(crashes), static_cast<unsigned long long>(hangs),
                  static_cast<unsigned long long>(overMemory), kinds, peakMb, seconds,
                  failed ? "  (run incomplete)" : "");
    return text;
}

SSummary RunReader(const SReader &reader, const SRunOptions &options)
{
    CRun run(reader, options);
    return run.Run();
}

int ReplayIteration(const SReader &reader, const SRunOptions &options, std::uint64_t iteration)
{
    const std::string scratch = WriteSeedsHere(reader);
    if (scratch.empty()) {
        std::fprintf(stderr, "harness: writing the seeds failed\n");
        return 2;
    }
    const std::vector<std::string> extra = {scratch + "/pipe", scratch};
    mkfifo(extra.front().c_str(), 0600);
    const SInput input = MakeInput(reader, LoadSeeds(scratch + "/seeds"), options.seed, iteration, extra);
    std::error_code error;
    fs::create_directories(options.out, error);
    const std::string folder =
        options.out + "/" + reader.name + "-replay-" + std::to_string(iteration) + "-" + input.seed;
    WriteInput(input, folder);
    std::printf("%s: iteration %llu (seed %llu) from %s, written to %s\n", reader.name,
                static_cast<unsigned long long>(iteration), static_cast<unsigned long long>(options.seed),
                input.seed.c_str(), folder.c_str());
    std::fflush(stdout);
    reader.read(input, folder);
    std::printf("%s: read without a fault\n", reader.name);
    fs::remove_all(scratch, error);
    return 0;
}

int ReadInputFile(const SReader &reader, const std::string &path)
{
    const SInput input = ReadInput(path);
    if (input.files.empty()) {
        std::fprintf(stderr, "harness: nothing to read in %s\n", path.c_str());
        return 2;
    }
    reader.prepare();
    // Read where it lies: a kept project folder holds its side files.
    const bool single = fs::is_regular_file(path);
    const std::string folder = single ? fs::absolute(path).parent_path().string() : fs::absolute(path).string();
    reader.read(input, folder);
    std::printf("%s: %s read without a fault\n", reader.name, path.c_str());
    return 0;
}

int RunSelfTest(const std::string &out)
{
    const SReader *reader = FindReader("selftest");
    SRunOptions options;
    options.iterations = 200;
    options.out = out;
    options.jobs = 2;
    // A memory hog must pass the memory limit before the time limit even on
    // a busy machine, or it is counted as a hang.
    options.timeLimit = 3.0;
    options.memoryMb = 256;
    options.keep = 1000;
    options.quiet = true;
    std::error_code error;
    fs::remove_all(out, error);

    // What the run must find, from the inputs themselves. The run's seed is
    // the first that gives every outcome, with few hangs (each costs the
    // time limit), so that a change of the mutations keeps the check whole.
    const std::string scratch = WriteSeedsHere(*reader);
    const std::vector<SInput> seeds = LoadSeeds(scratch + "/seeds");
    fs::remove_all(scratch, error);
    std::uint64_t expected[5] = {};
    for (options.seed = 1; options.seed < 1000; ++options.seed) {
        std::fill(std::begin(expected), std::end(expected), 0);
        for (std::uint64_t i = 0; i < options.iterations; ++i) {
            // The self-test reader's inputs are damaged byte by byte: the
            // extra text values (paths in the run's scratch folder) play no
            // part.
            ++expected[static_cast<int>(SelfTestOutcome(MakeInput(*reader, seeds, options.seed, i, {})))];
        }
        if (std::all_of(std::begin(expected) + 1, std::end(expected), [](std::uint64_t n) { return n > 0; }) &&
            expected[int(ESelfTestOutcome::eHang)] <= 2 && expected[int(ESelfTestOutcome::eMemory)] <= 2)
            break;
    }

    const SSummary summary = RunReader(*reader, options);
    std::printf("%s\n", summary.Line().c_str());
    int failures = 0;
    auto check = [&](bool ok, const char *what) {
        if (!ok) {
            std::printf("self-test: %s\n", what);
            ++failures;
        }
    };
    const std::uint64_t crashes = expected[int(ESelfTestOutcome::eCrash)] + expected[int(ESelfTestOutcome::eExitCode)];
    check(expected[int(ESelfTestOutcome::eCrash)] > 0 && expected[int(ESelfTestOutcome::eExitCode)] > 0 &&
              expected[int(ESelfTestOutcome::eHang)] > 0 && expected[int(ESelfTestOutcome::eMemory)] > 0,
          "the inputs do not cover every outcome");
    check(!summary.failed, "the run did not complete");
    check(summary.inputs == options.iterations, "not every input was counted");
    check(summary.crashes == crashes, "crashes and exit codes miscounted");
    check(summary.hangs == expected[int(ESelfTestOutcome::eHang)], "hangs miscounted");
    check(summary.overMemory == expected[int(ESelfTestOutcome::eMemory)], "memory hogs miscounted");
    check(summary.peakMb > 256.0, "the peak memory misses the hog");

    // Every finding kept, and a kept crash crashes again when read alone.
    std::uint64_t kept = 0;
    std::string crashInput;
    for (const auto &entry : fs::directory_iterator(out)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("selftest-", 0) == 0 && entry.path().extension() != ".log" &&
            entry.path().extension() != ".stacks") {
            ++kept;
            if (name.rfind("selftest-crash-", 0) == 0)
                crashInput = entry.path().string();
        }
    }
    check(kept == summary.Findings(), "not every finding was kept");
    // A kept hang comes with where its threads waited.
    if (fs::exists("/usr/bin/gdb", error)) {
        bool stacks = false;
        for (const auto &entry : fs::directory_iterator(out)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("selftest-hang-", 0) == 0 && entry.path().extension() == ".stacks") {
                std::ifstream in(entry.path());
                const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                stacks = stacks || text.find("Thread") != std::string::npos;
            }
        }
        check(stacks, "a kept hang has no thread stacks");
    }
    // The kept bytes are the ones that failed, not a neighbour's.
    check(!crashInput.empty() && SelfTestOutcome(ReadInput(crashInput)) != ESelfTestOutcome::eNone,
          "a kept crash reads as harmless");
    std::printf("self-test: %s\n", failures == 0 ? "passed" : "FAILED");
    return failures == 0 ? 0 : 1;
}
} // namespace harness
