#pragma once
// Deterministic damage: the inputs of one harness iteration are a function
// of the run's seed and the iteration number alone, so that any input found
// on a long run can be made again with --replay.

#include <cstdint>
#include <string>
#include <vector>

namespace harness
{
using Bytes = std::vector<std::uint8_t>;

// A small, fast generator (splitmix64): the same seed gives the same
// sequence on every machine and with every standard library.
class CRandom
{
public:
    explicit CRandom(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t Next();
    // 0 .. bound - 1; 0 for a bound of 0.
    std::uint64_t Below(std::uint64_t bound);
    // True with probability 1 / n.
    bool OneIn(std::uint64_t n) { return Below(n) == 0; }

private:
    std::uint64_t m_state;
};

// The sides the pictures of the seeds are written with (and each less one,
// as in a last row or column index): the binary mutations look for these
// numbers to find a file's size fields and make the picture lie about its
// size, in every format without knowing any.
inline constexpr std::uint32_t kSeedSides[] = {12, 16, 24, 32, 48, 64};

// The generator of one iteration of one reader's run.
CRandom IterationRandom(std::uint64_t runSeed, std::uint64_t iteration);

// How an input is damaged: byte by byte, or line by line as INI or XML text
// (with byte damage now and then).
enum class EMutation
{
    eBinary,
    eIni,
    eXml,
    // A TIFF-based camera RAW file: the values of its directory entries
    // (compression, photometric interpretation, sizes, strip offsets,
    // sub-directory links) in every directory it links to, with byte damage
    // now and then; an input is read unchanged now and then, so that the
    // seeds that once crashed a reader stay regression inputs.
    eRawDirectories,
};

// Applies one to a few mutations. Extra text values (e.g. the path of a
// named pipe in the scratch folder) join the interesting values of the text
// mutations.
void Mutate(Bytes &bytes, EMutation kind, CRandom &random, const std::vector<std::string> &extraValues);
} // namespace harness
