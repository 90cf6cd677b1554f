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

// The preview the document keeps of the photo: its centre 3:2 crop scaled
// into 1224 x 816, made once.
inline const SToolPicture &BenchPreview()
{
    static const SToolPicture picture = MakeToolPhoto(BenchPhoto(), 1224, 816);
    return picture;
}

// The picture of a benchmark's size argument with the preview scaling factor
// the operators run at: 0 the preview (its width over the photo's, 0.204 for
// the peers' 6000 x 4000 photo), 1 the photo itself at 1.
struct SBenchPicture
{
    const SToolPicture &picture;
    float scale;
};

inline SBenchPicture BenchPhotoOfSize(int size)
{
    if (size != 0)
        return SBenchPicture{BenchPhoto(), 1.0f};
    const SToolPicture &preview = BenchPreview();
    return SBenchPicture{preview, static_cast<float>(preview.width) / static_cast<float>(BenchPhoto().width)};
}

// The thread count and the megapixels of the picture per second.
inline void SetPictureCounters(benchmark::State &state, int threads, double pixels)
{
    state.counters["threads"] = threads;
    state.counters["MP/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
