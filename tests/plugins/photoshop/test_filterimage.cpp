// The filter's loops against a host in memory: the exchange file's bytes,
// the round trip into the host, and the ways a run stops.

#include "plugins/photoshop/common/FilterImage.h"
#include "plugins/photoshop/common/System.h"
#include "tests/plugins/photoshop/scratchfolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace {
using namespace acutix::photoshop;

// A 16-bit host image with its planes interleaved; hands out the requested
// planes of a region and takes the result into its output image.
struct SHost
{
    int32 iWidth = 0;
    int32 iHeight = 0;
    int16 planes = 3;
    std::vector<std::uint16_t> image;
    std::vector<std::uint16_t> output;
    // Backs record.inData after Advance returns, so it has to be a member; the next call
    // overwrites it.
    std::vector<std::uint16_t> chunk;
    int iCalls = 0;
    // Number of the Advance call from which abortProc reports a cancel; 0 never cancels.
    int iAbortAt = 0;
    // Bytes by which the reported output row is shorter than the real one, to provoke the size
    // check.
    int32 iOutRowBytesCut = 0;
    // The record points at this member and at the host itself, so a copied SHost would still refer
    // to the original. The helpers therefore take it by reference.
    BigDocumentRecord big{};
    FilterRecord record{};

    SHost(int32 iW, int32 iH, int16 uPlanes)
        : iWidth(iW)
        , iHeight(iH)
        , planes(uPlanes)
    {
        image.resize(static_cast<std::size_t>(iW * iH * uPlanes));
        // The modulus keeps the samples within 0 to 32768, the range of the host's 16-bit
        // pictures.
        for (std::size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<std::uint16_t>((i * 37) % 32769);
        output.assign(image.size(), 0);
        // Without this flag the rectangles would go to the 16-bit fields, and Advance would read
        // an empty inRect32.
        big.pluginUsing32BitCoordinates = 1;
        big.imageSize32 = {iH, iW};
        record.imageMode = kModeRGB16;
        record.depth = 16;
        record.planes = uPlanes;
        // The colour planes of a layer; transparency comes on top of them.
        record.inLayerPlanes = record.outLayerPlanes = std::min<int16>(uPlanes, 3);
        record.bigDocumentData = &big;
        record.hostContext = this;
        record.advanceState = [](void *pContext) -> int16 { return static_cast<SHost *>(pContext)->Advance(); };
        record.abortProc = [](void *pContext) {
            auto *pHost = static_cast<SHost *>(pContext);
            return pHost->iAbortAt != 0 && pHost->iCalls >= pHost->iAbortAt;
        };
    }

    // Serves one row per call: only rect.top selects the row and rect.bottom is ignored. Input is
    // a packed copy of the requested planes, while outData points straight into output.
    int16 Advance()
    {
        ++iCalls;
        const VRect &rect = big.inRect32;
        const int iCount = rect.right - rect.left;
        // inHiPlane is inclusive, so planes 0 to 2 make three.
        const int iPlanes = record.inHiPlane - record.inLoPlane + 1;
        chunk.clear();
        for (int x = rect.left; x < rect.right; ++x)
            for (int p = record.inLoPlane; p <= record.inHiPlane; ++p)
                chunk.push_back(image[static_cast<std::size_t>((rect.top * iWidth + x) * planes + p)]);
        // Taken only after the loop, because push_back may move the buffer.
        record.inData = chunk.data();
        record.inRowBytes = iCount * iPlanes * 2;
        record.outData = &output[static_cast<std::size_t>((rect.top * iWidth + rect.left) * planes)];
        record.outRowBytes = iCount * iPlanes * 2 - iOutRowBytesCut;
        return kResultOk;
    }
};

std::string Content(const std::string &strPath)
{
    std::ifstream file(strPath, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Returns the result of the export after closing the file, and checks that no converter is left in
// the globals. The checks are EXPECT ones since ASSERT needs a function returning void.
int16 Export(SHost &host, const std::string &strPath)
{
    _flt::SGlobals globals;
    globals.pRecord = &host.record;
    EXPECT_TRUE(_sys::OpenFile(globals.iExportFile, strPath, true, true));
    const int16 result = _flt::ExportImage(&globals);
    EXPECT_TRUE(_sys::CloseFile(globals.iExportFile));
    EXPECT_EQ(globals.pConverter, nullptr);
    return result;
}

int16 Import(SHost &host, const std::string &strPath)
{
    _flt::SGlobals globals;
    globals.pRecord = &host.record;
    EXPECT_TRUE(_sys::OpenFile(globals.iImportFile, strPath, false, false));
    const int16 result = _flt::ImportImage(&globals);
    EXPECT_TRUE(_sys::CloseFile(globals.iImportFile));
    return result;
}

TEST(FilterImageTest, ExportWritesTheColourPlanesInChunksOfOneRow)
{
    ScratchFolder folder;
    // One pixel more than a chunk of 1000 forces a second, one-pixel chunk in each row.
    SHost host(1001, 2, 4); // with transparency: the fourth plane stays out
    ASSERT_EQ(Export(host, folder.File("Unknown.ppm")), kResultOk);
    EXPECT_EQ(host.iCalls, 4); // 1000 and 1 pixels a row
    const std::string strFile = Content(folder.File("Unknown.ppm"));
    const std::string strHeader = "P6\n1001\n2\n65535\n";
    ASSERT_EQ(strFile.size(), strHeader.size() + 1001u * 2u * 6u);
    EXPECT_EQ(strFile.substr(0, strHeader.size()), strHeader);
    // The first pixel, the last of the first chunk, the lone pixel of the second chunk, and the
    // last of the image (2 * 1001 - 1).
    for (std::size_t pixel : {std::size_t{0}, std::size_t{999}, std::size_t{1000}, std::size_t{2001}})
        for (std::size_t c = 0; c < 3; ++c) {
            // The file holds three samples a pixel and the host four, hence pixel * 3 here and
            // pixel * 4 below. Samples are two bytes, high byte first.
            const std::size_t uAt = strHeader.size() + (pixel * 3 + c) * 2;
            const unsigned uStored =
                static_cast<unsigned char>(strFile[uAt]) << 8 | static_cast<unsigned char>(strFile[uAt + 1]);
            // Maps 32768 to 65535 and truncates: 16384 gives 32767.5 and is stored as 32767.
            const float f = std::min(static_cast<float>(host.image[pixel * 4 + c]) * (65535.0f / 32768.0f), 65535.0f);
            EXPECT_EQ(uStored, static_cast<unsigned>(f)) << pixel << ' ' << c;
        }
}

TEST(FilterImageTest, ProcessedFileComesBackWithinOneLevel)
{
    ScratchFolder folder;
    SHost host(37, 5, 3);
    ASSERT_EQ(Export(host, folder.File("Unknown.ppm")), kResultOk);
    // Export has already counted its own calls; after the reset the 5 stands for the import alone,
    // one chunk for each row of 37 pixels.
    host.iCalls = 0;
    ASSERT_EQ(Import(host, folder.File("Unknown.ppm")), kResultOk);
    EXPECT_EQ(host.iCalls, 5);
    // Truncation on both ways can cost one level: 2 is stored as 3, which maps back to about 1.5
    // and becomes 1. A higher value than the original is never accepted.
    for (std::size_t i = 0; i < host.image.size(); ++i)
        ASSERT_TRUE(host.output[i] == host.image[i] || host.output[i] + 1 == host.image[i]) << i;
}

TEST(FilterImageTest, RunsStopWithTheirCodes)
{
    ScratchFolder folder;
    SHost written(20, 3, 3);
    ASSERT_EQ(Export(written, folder.File("Unknown.ppm")), kResultOk);

    struct SRow
    {
        const char *pcName;
        int32 iWidth;
        int iAbortAt;
        int32 iOutRowBytesCut;
        int16 expected;
        int iCalls;
    };
    // The file is 20 pixels wide, so a host of 21 is refused before Advance runs. A cut of 2
    // leaves 118 of the 120 bytes a row needs, noticed after the first call. The cancel comes once
    // two calls are made.
    const SRow rows[] = {
        {"OtherWidthIsRefusedBeforeAnyPixel", 21, 0, 0, kResultReadError, 0},
        {"OutputRowsShorterThanTheChunk", 20, 0, 2, kResultParameterError, 1},
        {"CancelInTheHost", 20, 2, 0, kResultUserCanceled, 2},
    };
    for (const SRow &row : rows) {
        SCOPED_TRACE(row.pcName);
        // A fresh host for each row starts with zero calls and a zeroed output.
        SHost host(row.iWidth, 3, 3);
        host.iAbortAt = row.iAbortAt;
        host.iOutRowBytesCut = row.iOutRowBytesCut;
        EXPECT_EQ(Import(host, folder.File("Unknown.ppm")), row.expected);
        EXPECT_EQ(host.iCalls, row.iCalls);
        // Only this case proves that nothing was copied; the output of the others is not checked.
        if (row.iOutRowBytesCut != 0) {
            EXPECT_EQ(host.output, std::vector<std::uint16_t>(host.output.size(), 0));
        }
    }

    SHost unsupported(4, 4, 3);
    // Depth and planes stay those of a supported picture, so the mode alone causes the refusal.
    unsupported.record.imageMode = 9; // CMYK and others
    EXPECT_EQ(Export(unsupported, folder.File("other.ppm")), kResultParameterError);
}
} // namespace
