// The header lines of the exchange image files: as the plug-ins write them,
// as other writers lay them out, and numbers that do not fit.

#include "plugins/photoshop/common/ExchangeHeader.h"
#include "plugins/photoshop/common/System.h"
#include "tests/plugins/photoshop/scratchfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {
using namespace acutix::photoshop;
namespace fs = std::filesystem;

// Every test works on one file in its own folder, rewritten for each row, so a row must not depend
// on what an earlier one left.
class ExchangeHeaderTest : public ::testing::Test
{
protected:
    std::string File() const { return m_folder.File("Unknown.ppm"); }
    std::string Content() const
    {
        std::ifstream file(File(), std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    int16 Read(const std::string &strText, SImageHeader &header) const
    {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is opened again for reading.
        std::ofstream(File(), std::ios::binary) << strText;
        int iFile = -1;
        EXPECT_TRUE(_sys::OpenFile(iFile, File(), false, false));
        const int16 result = ReadImageHeader(iFile, header);
        _sys::CloseFile(iFile);
        return result;
    }

    ScratchFolder m_folder;
};

TEST_F(ExchangeHeaderTest, WrittenAsFourLines)
{
    const struct
    {
        EInputMode mode;
        const char *pcExpected;
    } rows[] = {{EINPUT_RGB8, "P6\n3000\n2000\n255\n"},
                {EINPUT_GRAY16, "P6\n3000\n2000\n65535\n"},
                {EINPUT_GRAY32, "PF\n3000\n2000\n-1\n"}};
    for (const auto &row : rows) {
        int iFile = -1;
        ASSERT_TRUE(_sys::OpenFile(iFile, File(), true, true));
        // Called with height 2000 and width 3000, yet the width is the first number in the file.
        // The third row's text is shorter than the second's, so the comparison below also shows
        // that opening starts with an empty file.
        EXPECT_EQ(WriteImageHeader(iFile, MakeImageHeader(row.mode, 2000, 3000)), kResultOk);
        _sys::CloseFile(iFile);
        EXPECT_EQ(Content(), row.pcExpected);
    }

    int iFile = -1;
    ASSERT_TRUE(_sys::OpenFile(iFile, File(), true, true));
    // Thirty characters are the longest line accepted. The refused one leaves nothing behind: the
    // content checked below starts with the 30-character line, and the line feeds are added by
    // WriteHeaderLine.
    EXPECT_EQ(WriteHeaderLine(iFile, std::string(31, 'x').c_str()), kResultParameterError);
    EXPECT_EQ(WriteHeaderLine(iFile, std::string(30, 'x').c_str()), kResultOk);
    EXPECT_EQ(WriteHeaderLine(iFile, "-1.0000"), kResultOk);
    _sys::CloseFile(iFile);
    EXPECT_EQ(Content(), std::string(30, 'x') + "\n-1.0000\n");

    // A descriptor that cannot be written: the write error.
    ASSERT_TRUE(_sys::OpenFile(iFile, File(), false, false));
    EXPECT_EQ(WriteHeaderLine(iFile, "P6"), kResultWriteError);
    _sys::CloseFile(iFile);
}

TEST_F(ExchangeHeaderTest, ReadFromEitherLayout)
{
    struct SRow
    {
        const char *pcName;
        std::string strText;
        int16 expectedResult;
        const char *pcMagic;
        int iWidth, iHeight, iMax;
    };
    // A blank ends a token as well as a line feed does. The two error codes tell the stages apart:
    // a token that is complete but no usable number is a read error, while one whose end is not
    // found, after 40 digits or at the end of the file, is a parameter error. A negative size is
    // accepted and becomes 0.
    const SRow rows[] = {
        {"OwnLines", "P6\n7\n5\n65535\nxx", kResultOk, "P6", 7, 5, 65535},
        {"SizeOnOneLine", "P6\n7 5\n65535\n", kResultOk, "P6", 7, 5, 65535},
        {"ScaleWithDecimals", "PF\n7 5\n-1.000000\n", kResultOk, "PF", 7, 5, -1},
        {"NegativeSizeIsZero", "P6\n-7\n5\n65535\n", kResultOk, "P6", 0, 5, 65535},
        {"WidthTooLarge", "P6\n99999999999\n5\n65535\n", kResultReadError, "", 0, 0, 0},
        {"NoNumber", "P6\nwide\n5\n65535\n", kResultReadError, "", 0, 0, 0},
        {"TokenWithoutEnd", "P6\n" + std::string(40, '1') + "\n5\n65535\n", kResultParameterError, "", 0, 0, 0},
        {"FileEndsEarly", "P6\n7\n5", kResultParameterError, "", 0, 0, 0},
    };
    for (const SRow &row : rows) {
        SCOPED_TRACE(row.pcName);
        SImageHeader header;
        EXPECT_EQ(Read(row.strText, header), row.expectedResult);
        // After a failure only the code is checked; the header values in those rows are fillers
        // and say nothing about what the reader leaves in the header.
        if (row.expectedResult != kResultOk)
            continue;
        EXPECT_EQ(header.magic, row.pcMagic);
        EXPECT_EQ(header.width, row.iWidth);
        EXPECT_EQ(header.height, row.iHeight);
        EXPECT_EQ(header.maxValue, row.iMax);
    }
}
} // namespace
