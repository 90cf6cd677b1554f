#pragma once
// Limits that keep a lying image file from costing memory or time: the
// fewest bytes a JPEG scan can code its blocks in, and the memory budget a
// picture must fit before it is decoded.
//
// A file's header may declare any size. A JPEG of a few hundred bytes that
// declares 26000 x 26000 pixels is decoded by libjpeg as gigabytes of grey
// padding; a picture that fits the series' pixel limit can still need more
// memory than the machine has.

#include "model/imagefile/imagefile.h"

#include <cstdint>
#include <vector>

struct FIBITMAP;

// What a JPEG frame header (SOFn) declares.
struct SJpegFrame
{
    struct SComponent
    {
        int id = 0;
        int h = 1; // horizontal sampling factor, 1..4
        int v = 1; // vertical sampling factor, 1..4
    };
    int marker = 0; // 0xC0 .. 0xCF
    int64_t width = 0;
    int64_t height = 0;
    std::vector<SComponent> components;
};

// What the header of a JPEG scan (SOS) declares.
struct SJpegScan
{
    std::vector<int> componentIds;
    int spectralStart = 0; // Ss: 0 for a scan that codes the DC coefficients
};

// The fewest bytes the coded data of the frame's first scan can take; 0 when
// no bound is known (arithmetic coding, lossless and hierarchical frames).
// Huffman codes are at least one bit long: a sequential scan codes every
// block with at least a DC code and an end-of-block code (or a last AC code),
// two bits; the first scan of a progressive frame codes the DC coefficients
// with at least one bit per block.
int64_t JpegMinimumScanBytes(const SJpegFrame &frame, const SJpegScan &scan);

// The bytes of the coefficient buffer libjpeg keeps for the whole frame
// while it decodes a picture coded in more than one scan (progressive, or
// sequential with a scan per component): 64 coefficients of two bytes per
// block of every component. 0 for a single interleaved scan, which is
// decoded row of blocks by row of blocks.
uint64_t JpegCoefficientBytes(const SJpegFrame &frame, const SJpegScan &firstScan);

// The bytes a picture costs while it is opened: the decoded bitmap (pitch
// bytes per row) and the 16-bit RGB working copy made from it.
uint64_t ImageDecodeBytes(int64_t width, int64_t height, int64_t pitch);

// The memory a picture may take while it is opened, in bytes: half of the
// machine's physical memory (or of the container's limit, when lower),
// unless set. 0 restores the machine's figure.
uint64_t ImageMemoryBudget();
void SetImageMemoryBudget(uint64_t bytes);

// eTooLarge when a bitmap of the header's size, type and depth plus its
// working copy exceed the budget; header is a header-only load. A bitmap of
// fewer than 24 bits per pixel (palette, grey, 16-bit colours) also counts
// the 24-bit copy its conversion into the working copy makes.
EImageFileCheck CheckImageMemoryBudget(FIBITMAP *header);

// The same for a picture known only by its size and the bits per pixel of
// the bitmap FreeImage will make, plus decoderBytes the format's decoder
// holds while it reads (its line and chunk buffers).
EImageFileCheck CheckImageMemoryBudget(int64_t width, int64_t height, int bitsPerPixel, uint64_t decoderBytes = 0);
