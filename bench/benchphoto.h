#pragma once
// What the benchmarks over a picture share: the photo in memory (the file
// named by ACUTIX_BENCH_PHOTO, the peers' 24 MP TIFF, when it loads, else a
// generated 6000 x 4000 test picture) and the counters they report.

#include "tools/imagefile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

inline void LoadBenchPhoto(SToolPicture &picture)
{
    const char *photo = std::getenv("ACUTIX_BENCH_PHOTO");
    if (!photo || !LoadToolPicture(photo, picture))
        picture = MakeToolTestPicture(6000, 4000);
}

// The photo loaded once for the whole benchmark program.
inline const SToolPicture &BenchPhoto()
{
    static SToolPicture picture;
    if (picture.pixels.empty())
        LoadBenchPhoto(picture);
    return picture;
}

// The thread count and the megapixels of the picture per second.
inline void SetPictureCounters(benchmark::State &state, int threads, double pixels)
{
    state.counters["threads"] = threads;
    state.counters["MP/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
