// Times the exposure-series engine on image files: the bitmap of one frame,
// the alignment of frames to a reference as the series runs it, and the
// 32-bit merge.
//
//   acutix-alignbench [-n RUNS] [-t THREADS] REFERENCE PICTURE...
//     -n RUNS     number of timed runs (default 3)
//     -t THREADS  1 aligns the pictures one after the other; more runs one
//                 job per picture side by side, as the series' jobs do, and
//                 is the task engine's thread count (default: all cores)
//
// Each picture is aligned at quality 1 as the series' passes align it:
// rotation, shift (repeated up to three times until it changes nothing), zoom,
// then the detail mesh (cell size 64, match share 0.9) and the micro-detail.
// The found regions and congruences are printed, so that a known transform of
// a picture can be checked against what the searches found.

#include "engine/core/MP_calc.h"
#include "engine/series/MP_calc_align.h"
#include "engine/series/MP_calc_alignmesh.h"
#include "engine/series/MP_calc_alignsettings.h"
#include "engine/series/MP_calc_merge.h"
#include "engine/series/MP_calc_mergef32.h"
#include "engine/series/MP_calc_mtb.h"
#include "tools/imagefile.h"

#include <FreeImage.h>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

int usage()
{
    std::fprintf(stderr, "usage: acutix-alignbench [-n RUNS] [-t THREADS] REFERENCE PICTURE...\n");
    return 2;
}

// What one picture's alignment found.
struct SJobResult
{
    int rotate = 0, zoom = 0, detail = 0, micro = 0;
    std::vector<int> shifts;
    int rotated[4] = {0, 0, 0, 0}; // valid region after the rotation
    int dx = 0, dy = 0;            // the shift found, summed over the repeats
    float before = 0.0f, after = 0.0f;
};

// The searches of one series job chain on one picture, in place.
SJobResult alignPicture(uint16_t *picture, const uint16_t *reference, int w, int h, const uint8_t *referenceBitmap)
{
    SJobResult r;
    float before = 0.0f, after = 0.0f, first = -1.0f;
    auto note = [&](int result) {
        if (first < 0.0f)
            first = before;
        if (result == 0)
            r.after = after;
        return result;
    };
    int l = 0, t = 0, rt = w, b = h;
    r.rotate = note(MP_UI_buildAlignmentRotate(1, nullptr, reference, picture, w, h, 0.0f, 0.0f, 0.9f, 1, &before,
                                               &after, &l, &t, &rt, &b, referenceBitmap));
    if (r.rotate == 0) {
        r.rotated[0] = l;
        r.rotated[1] = t;
        r.rotated[2] = rt;
        r.rotated[3] = b;
    }
    for (int i = 0; i < 3; ++i) {
        int sl = 0, st = 0, sr = w, sb = h;
        const int result = note(MP_UI_buildAlignmentScroll(nullptr, reference, picture, w, h, &before, 0.0f, 1.0f,
                                                           &after, &sl, &st, &sr, &sb, referenceBitmap));
        r.shifts.push_back(result);
        if (result != 0)
            break;
        // The region moves against the shift: left = -dx, top = -dy.
        r.dx -= sl;
        r.dy -= st;
    }
    r.zoom = note(MP_UI_buildAlignmentZoom(1, nullptr, reference, picture, w, h, 0.0f, 0.0f, 1, &before, &after, &l,
                                           &t, &rt, &b, referenceBitmap));
    r.detail = note(MP_UI_buildAlignmentDetail(nullptr, reference, picture, w, h, 1, 0.5f, 0.5f, 0.9f, 64, &before,
                                               &after, referenceBitmap));
    r.micro = note(MP_UI_buildAlignmentMicroDetail(nullptr, reference, picture, w, h, 1, &before, &after,
                                                   referenceBitmap));
    r.before = first;
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 3;
    int threads = std::max(1, QThread::idealThreadCount());
    int arg = 1;
    for (; arg < argc && argv[arg][0] == '-'; ++arg) {
        if (arg + 1 >= argc)
            return usage();
        if (std::strcmp(argv[arg], "-n") == 0)
            runs = std::max(1, std::atoi(argv[++arg]));
        else if (std::strcmp(argv[arg], "-t") == 0)
            threads = std::max(1, std::atoi(argv[++arg]));
        else
            return usage();
    }
    if (argc - arg < 2)
        return usage();

    std::vector<SToolPicture> pictures(static_cast<size_t>(argc - arg));
    for (size_t i = 0; i < pictures.size(); ++i)
        if (!LoadToolPicture(argv[arg + static_cast<int>(i)], pictures[i])) {
            std::fprintf(stderr, "cannot read %s\n", argv[arg + static_cast<int>(i)]);
            return 1;
        }
    const int w = pictures[0].width;
    const int h = pictures[0].height;
    for (const SToolPicture &p : pictures)
        if (p.width != w || p.height != h) {
            std::fprintf(stderr, "the pictures differ in size\n");
            return 1;
        }
    MP_UI_Init("", threads);
    MP_UI_SetAlignQualityValues(1);
    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::printf("%d x %d (%.1f MP), %zu pictures to align, %d thread%s, %d runs\n", w, h,
                static_cast<double>(pixels) / 1e6, pictures.size() - 1, threads, threads == 1 ? "" : "s", runs);

    // Bitmap of the reference: four-level bitmap and smoothing.
    std::vector<uint8_t> referenceBitmap(pixels);
    std::vector<uint8_t> scratch(pixels);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const Clock::time_point start = Clock::now();
        MP_convertToMTB(pictures[0].pixels.data(), referenceBitmap.data(), w, h, nullptr, nullptr, nullptr);
        MP_smoothMTB(2, w, h, referenceBitmap.data(), scratch.data());
        times.push_back(millisecondsSince(start));
    }
    std::printf("bitmap and smoothing of one frame: median %.1f ms\n", median(times));

    // Alignment of every other picture, one job per picture.
    times.clear();
    std::vector<SJobResult> results(pictures.size());
    for (int run = 0; run < runs; ++run) {
        std::vector<std::vector<uint16_t>> work;
        for (size_t i = 1; i < pictures.size(); ++i)
            work.push_back(pictures[i].pixels);
        const Clock::time_point start = Clock::now();
        auto job = [&](size_t i) {
            results[i + 1] = alignPicture(work[i].data(), pictures[0].pixels.data(), w, h, referenceBitmap.data());
        };
        if (threads == 1) {
            for (size_t i = 0; i < work.size(); ++i)
                job(i);
        } else {
            std::vector<std::thread> jobs;
            for (size_t i = 0; i < work.size(); ++i)
                jobs.emplace_back(job, i);
            for (std::thread &t : jobs)
                t.join();
        }
        times.push_back(millisecondsSince(start));
    }
    std::printf("alignment (rotation, shift, zoom, detail, micro-detail): median %.1f ms\n", median(times));
    for (size_t i = 1; i < pictures.size(); ++i) {
        const SJobResult &r = results[i];
        std::printf("  %s: rotation %d, shift", argv[arg + static_cast<int>(i)], r.rotate);
        for (int s : r.shifts)
            std::printf(" %d", s);
        std::printf(", zoom %d, detail %d, micro %d; rotated region %d %d %d %d, shift %d %d; congruence %.4f -> "
                    "%.4f\n",
                    r.zoom, r.detail, r.micro, r.rotated[0], r.rotated[1], r.rotated[2], r.rotated[3], r.dx, r.dy,
                    static_cast<double>(r.before), static_cast<double>(r.after));
    }

    // The 32-bit merge of the reference, as a single-picture series saves it.
    std::vector<uint16_t> automatic(pixels, 0);
    std::vector<int16_t> manual(pixels, 0);
    FIBITMAP *bitmap = FreeImage_AllocateT(FIT_RGBF, w, h);
    if (!bitmap) {
        std::fprintf(stderr, "cannot allocate the float bitmap\n");
        return 1;
    }
    MP_Pre_calcPixelMWtable(0.5f);
    MP_HDR_DATA data{};
    data.width = w;
    data.height = h;
    data.exposure[0] = pictures[0].pixels.data();
    data.aweight[0] = automatic.data();
    data.mweight[0] = manual.data();
    data.previewscalingfactor = 1.0f;
    data.fibitmap = bitmap;
    times.clear();
    int merged = 0;
    for (int run = 0; run < runs; ++run) {
        const Clock::time_point start = Clock::now();
        merged = MP_UI_calcHDRfusionIntegralf32toFiBitmap(&data, 0, h, -1);
        times.push_back(millisecondsSince(start));
    }
    FreeImage_Unload(bitmap);
    std::printf("32-bit merge: median %.1f ms, result %d\n", median(times), merged);
    return 0;
}
