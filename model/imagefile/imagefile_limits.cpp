#include "model/imagefile/imagefile_limits.h"

#include <FreeImage.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <limits>

namespace
{
std::atomic<uint64_t> s_budgetOverride{0};

// The limit of the control group the program runs in (a container), 0 when
// there is none.
uint64_t ControlGroupLimit()
{
    for (const char *path : {"/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory/memory.limit_in_bytes"}) {
        std::FILE *file = std::fopen(path, "r");
        if (!file)
            continue;
        unsigned long long limit = 0;
        const bool read = std::fscanf(file, "%llu", &limit) == 1; // "max" reads as no number
        std::fclose(file);
        if (read && limit > 0)
            return limit;
    }
    return 0;
}

// Half of the memory leaves room for the program's other buffers, the
// post-processing result and the system; 4 GiB when it cannot be read.
uint64_t MachineBudget()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return uint64_t(4) << 30;
    uint64_t total = static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
    if (const uint64_t limit = ControlGroupLimit(); limit > 0)
        total = std::min(total, limit);
    return total / 2;
}

int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }
} // namespace

int64_t JpegMinimumScanBytes(const SJpegFrame &frame, const SJpegScan &scan)
{
    int bitsPerBlock = 0;
    switch (frame.marker) {
    case 0xC0: // baseline
    case 0xC1: // extended sequential, Huffman
        bitsPerBlock = 2;
        break;
    case 0xC2: // progressive, Huffman: only a DC scan codes every block
        bitsPerBlock = scan.spectralStart == 0 ? 1 : 0;
        break;
    default:
        return 0;
    }
    if (bitsPerBlock == 0 || frame.width <= 0 || frame.height <= 0)
        return 0;
    int hMax = 1, vMax = 1;
    for (const SJpegFrame::SComponent &c : frame.components) {
        hMax = std::max(hMax, c.h);
        vMax = std::max(vMax, c.v);
    }
    // The blocks of each component the scan names, as a scan of that one
    // component would code them; an interleaved scan codes at least as many.
    int64_t blocks = 0;
    for (int id : scan.componentIds) {
        const auto c = std::find_if(frame.components.begin(), frame.components.end(),
                                    [id](const SJpegFrame::SComponent &k) { return k.id == id; });
        if (c == frame.components.end())
            continue;
        const int64_t columns = CeilDiv(CeilDiv(frame.width * c->h, hMax), 8);
        const int64_t rows = CeilDiv(CeilDiv(frame.height * c->v, vMax), 8);
        blocks += columns * rows;
    }
    return blocks * bitsPerBlock / 8;
}

uint64_t JpegCoefficientBytes(const SJpegFrame &frame, const SJpegScan &firstScan)
{
    const bool progressive = frame.marker == 0xC2 || frame.marker == 0xCA;
    const bool scanPerComponent = firstScan.componentIds.size() < frame.components.size();
    if ((!progressive && !scanPerComponent) || frame.width <= 0 || frame.height <= 0)
        return 0;
    int hMax = 1, vMax = 1;
    for (const SJpegFrame::SComponent &c : frame.components) {
        hMax = std::max(hMax, c.h);
        vMax = std::max(vMax, c.v);
    }
    // libjpeg pads every component to whole blocks of the largest sampling
    // (an MCU), so the buffer holds at least these blocks.
    uint64_t blocks = 0;
    for (const SJpegFrame::SComponent &c : frame.components) {
        const int64_t columns = CeilDiv(CeilDiv(frame.width * c.h, hMax), 8);
        const int64_t rows = CeilDiv(CeilDiv(frame.height * c.v, vMax), 8);
        blocks += static_cast<uint64_t>(columns * rows);
    }
    return blocks * 128;
}

uint64_t ImageDecodeBytes(int64_t width, int64_t height, int64_t pitch)
{
    if (width <= 0 || height <= 0 || pitch <= 0)
        return 0;
    const uint64_t w = static_cast<uint64_t>(width), h = static_cast<uint64_t>(height);
    const uint64_t p = static_cast<uint64_t>(pitch);
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    // Sizes come from the file: every product is checked.
    if (h > kMax / std::max(p, w * 6) || w > kMax / 6 / h)
        return kMax;
    const uint64_t bitmap = p * h;
    const uint64_t working = w * h * 6;
    return bitmap > kMax - working ? kMax : bitmap + working;
}

uint64_t ImageMemoryBudget()
{
    const uint64_t set = s_budgetOverride.load();
    return set ? set : MachineBudget();
}

void SetImageMemoryBudget(uint64_t bytes) { s_budgetOverride.store(bytes); }

namespace
{
constexpr uint64_t kMaxBytes = std::numeric_limits<uint64_t>::max();

uint64_t AddBytes(uint64_t a, uint64_t b) { return a > kMaxBytes - b ? kMaxBytes : a + b; }

// The bitmap, its working copy and, for a standard bitmap of fewer than 24
// bits per pixel, the 24-bit copy the conversion makes on the way.
uint64_t PictureBytes(int64_t width, int64_t height, int bits, bool widened)
{
    auto pitchOf = [width](int64_t b) { return (width * b + 31) / 32 * 4; };
    uint64_t bytes = ImageDecodeBytes(width, height, pitchOf(bits));
    if (widened) {
        const uint64_t pitch = static_cast<uint64_t>(pitchOf(24));
        const uint64_t h = static_cast<uint64_t>(height);
        bytes = AddBytes(bytes, h > kMaxBytes / pitch ? kMaxBytes : pitch * h);
    }
    return bytes;
}
} // namespace

EImageFileCheck CheckImageMemoryBudget(int64_t width, int64_t height, int bitsPerPixel, uint64_t decoderBytes)
{
    if (width <= 0 || height <= 0 || bitsPerPixel <= 0)
        return EImageFileCheck::eOk;
    const uint64_t bytes = AddBytes(PictureBytes(width, height, bitsPerPixel, bitsPerPixel < 24), decoderBytes);
    return bytes > ImageMemoryBudget() ? EImageFileCheck::eTooLarge : EImageFileCheck::eOk;
}

EImageFileCheck CheckImageMemoryBudget(FIBITMAP *header)
{
    if (!header)
        return EImageFileCheck::eOk;
    const int64_t width = FreeImage_GetWidth(header);
    const int64_t height = FreeImage_GetHeight(header);
    if (width <= 0 || height <= 0)
        return EImageFileCheck::eOk;
    // Only standard bitmaps are widened to 24 bits on their way into the
    // working copy; 16-bit and float types are converted directly.
    const int bits = static_cast<int>(FreeImage_GetBPP(header));
    const bool widened = FreeImage_GetImageType(header) == FIT_BITMAP && bits < 24;
    return PictureBytes(width, height, bits, widened) > ImageMemoryBudget() ? EImageFileCheck::eTooLarge
                                                                            : EImageFileCheck::eOk;
}
