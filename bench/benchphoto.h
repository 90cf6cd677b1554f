#pragma once
// The photo of the benchmarks in memory: the file named by ACUTIX_BENCH_PHOTO
// (the peers' 24 MP TIFF) when it loads, else a generated 6000 x 4000 test
// picture.

#include "tools/imagefile.h"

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
