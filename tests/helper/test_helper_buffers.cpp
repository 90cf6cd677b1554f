/*
 * Tests two layers: in-memory pixel buffers that reuse their array until a larger one is needed,
 * and the saving and loading of sets of such buffers as files. The memory tests mostly read the
 * allocation log on standard output, since pointers and capacities alone don't show when an array
 * was freed or made. The file tests share a fixture that gives each test its own temporary folder,
 * a small painted image and mask, and restores the process-wide settings and the fault hook
 * afterwards. Their common pattern is to save a set, make something go wrong, then compare folder
 * and buffers with what was there before. The recurring rule is that a set is written or read
 * whole or not at all.
 */
#include "helper/helper_buffers.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/stagedfile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

using Helper::CARGB32Buffer;
using Helper::CExceptionInvalidParameter;
using Helper::CExceptionIOFailure;
using Helper::CGrowingBuffer;
using Helper::CImageBufferIOBase;
using Helper::CMono16Buffer;
using Helper::CRGB48Buffer;
using Helper::CSize;
using Helper::EBufferFileStep;

namespace {

// ---------------------------------------------------------------------------
// Growing and image buffers

bool allZero(const unsigned short *data, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
        if (data[i] != 0)
            return false;
    return true;
}

TEST(HelperBuffersGrowing, GrowsOnlyWhenLargerAndLogsEachAllocation)
{
    // The array and the capacity are counted in elements, not bytes, and so are the numbers in the
    // log lines. The log is compared as a whole, so an extra allocation fails the test even if the
    // resulting buffer looks right.
    CGrowingBuffer<unsigned short> buffer;
    EXPECT_TRUE(buffer.IsEmpty());

    ::testing::internal::CaptureStdout();
    buffer.Create(100);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "CGrowingBuffer::Create-> 100\n");
    ASSERT_NE(buffer.Data(), nullptr);
    EXPECT_EQ(buffer.Capacity(), 100u);
    EXPECT_TRUE(allZero(buffer.Data(), 100));

    // A marker in the middle of the array. Together with the unchanged pointer it shows that the
    // two smaller or equal requests below neither move the array nor clear it.
    buffer.Data()[42] = 4711;
    unsigned short *const array = buffer.Data();
    ::testing::internal::CaptureStdout();
    buffer.Create(50);
    buffer.Create(100);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(buffer.Data(), array);
    EXPECT_EQ(buffer.Capacity(), 100u);
    EXPECT_EQ(buffer.Data()[42], 4711);

    ::testing::internal::CaptureStdout();
    // Growing frees the old array before it allocates the new one, as the order of the two log
    // lines shows. The contents are therefore not carried over: the marker 4711 at index 42 has
    // become zero like the rest, and callers must repaint after a growth.
    buffer.Create(200);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "CGrowingBuffer::Destroy-> 100\nCGrowingBuffer::Create-> 200\n");
    EXPECT_EQ(buffer.Capacity(), 200u);
    EXPECT_TRUE(allZero(buffer.Data(), 200));

    ::testing::internal::CaptureStdout();
    buffer.Destroy();
    // The second call finds nothing to free and must print nothing, so the expected log holds one
    // line for two calls.
    buffer.Destroy();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "CGrowingBuffer::Destroy-> 200\n");
    EXPECT_EQ(buffer.Data(), nullptr);
    EXPECT_EQ(buffer.Capacity(), 0u);
    EXPECT_TRUE(buffer.IsEmpty());
}

TEST(HelperBuffersGrowing, DestructionReleasesWithTheSameLine)
{
    ::testing::internal::CaptureStdout();
    {
        // This buffer never allocates, so its destructor must stay silent. Only the 7 elements of
        // the other one appear in the log.
        CGrowingBuffer<unsigned int> empty;
        CGrowingBuffer<unsigned int> held;
        held.Create(7);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "CGrowingBuffer::Create-> 7\nCGrowingBuffer::Destroy-> 7\n");
}

TEST(HelperBuffersGrowing, RefusedAllocationThrowsAndLeavesTheBufferEmpty)
{
    CRGB48Buffer buffer;
    buffer.Create(CSize(4, 4));
    // The hook is process-wide and refuses every size while it is set. EXPECT_THROW does not leave
    // the test when it fails, so the reset two lines below is reached either way and later
    // allocations work again.
    MP_SetAllocationRefusal([](size_t) { return true; });
    EXPECT_THROW(buffer.Create(CSize(40, 40)), std::bad_alloc);
    MP_SetAllocationRefusal(nullptr);
    // The 4 x 4 array is gone too, because growth releases the old array before it asks for the
    // new one. The size has to drop to 0 x 0 with it, or it would describe pixels that no longer
    // exist.
    EXPECT_TRUE(buffer.IsEmpty());
    EXPECT_EQ(buffer.Capacity(), 0u);
    EXPECT_EQ(buffer.Size(), CSize(0, 0));
}

// Capacity and pixel addressing of one image buffer type.
template <typename Buffer>
void expectLayout(int width, int height)
{
    // Checks that rows follow each other without padding and that the channels of a pixel are
    // adjacent. For 3 x 2 pixels of 3 channels the capacity is 18, the last pixel starts at (1 * 3
    // + 2) * 3 = 15, and 15 + 3 is the end of the array.
    Buffer buffer;
    buffer.Create(CSize(width, height));
    const int n = Buffer::Channels;
    EXPECT_EQ(buffer.Capacity(), static_cast<unsigned int>(width * height * n));
    EXPECT_EQ(buffer.Size(), CSize(width, height));
    EXPECT_EQ(buffer.Width(), width);
    EXPECT_EQ(buffer.Height(), height);
    EXPECT_EQ(buffer.Pixel(0, 0), buffer.Data());
    EXPECT_EQ(buffer.Pixel(width - 1, height - 1) + n, buffer.Data() + buffer.Capacity());
    // One row and one pixel further on, counted in elements. With a width of 1, as in the 1 x 9
    // case, x = 1 is already the start of the next row, but the offset of 2 pixels still lies
    // inside the array.
    EXPECT_EQ(buffer.Pixel(1, 1) - buffer.Pixel(0, 0), (width + 1) * n);

    buffer.Destroy();
    EXPECT_EQ(buffer.Size(), CSize(0, 0));
    EXPECT_TRUE(buffer.IsEmpty());
}

TEST(HelperBuffersImage, CapacityAndPixelLayout)
{
    CRGB48Buffer rgb;
    ::testing::internal::CaptureStdout();
    // 3 * 2 pixels * 3 channels make 18 elements; in bytes it would be 36.
    rgb.Create(CSize(3, 2));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "CGrowingBuffer::Create-> 18\n");
    EXPECT_EQ(rgb.Capacity(), 18u);
    EXPECT_EQ(CRGB48Buffer::BytesPerPixel, 6);
    EXPECT_EQ(CMono16Buffer::BytesPerPixel, 2);
    EXPECT_EQ(CARGB32Buffer::BytesPerPixel, 4);

    expectLayout<CRGB48Buffer>(3, 2);
    expectLayout<CMono16Buffer>(5, 4);
    expectLayout<CARGB32Buffer>(1, 9);
}

TEST(HelperBuffersImage, SmallerSizeKeepsTheArrayAndTakesTheSize)
{
    CMono16Buffer buffer;
    buffer.Create(CSize(10, 10));
    unsigned short *const array = buffer.Data();
    // 15 pixels now lie in an array of 100. Capacity() may therefore exceed the pixel count, and
    // code that needs the extent of the picture has to take it from Size().
    buffer.Create(CSize(5, 3));
    EXPECT_EQ(buffer.Data(), array);
    EXPECT_EQ(buffer.Capacity(), 100u);
    EXPECT_EQ(buffer.Size(), CSize(5, 3));
}

TEST(HelperBuffersImage, ImpossibleSizesThrowAndLeaveTheBuffer)
{
    struct SCase
    {
        int width;
        int height;
        bool oneChannelToo; // also impossible for a buffer of one element per pixel
    };
    // Sides below 1, and element counts beyond 32 bits (65536 x 65536 is
    // exactly 2^32; 40000 x 40000 x 3 wraps to a small number in 32 bits).
    const SCase cases[] = {{0, 5, true},         {5, 0, true},          {-1, 3, true},
                           {3, -7, true},        {65536, 65536, true},  {40000, 40000, false}};
    for (const SCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // The buffer gets a valid array first, so that the checks below can tell a refused size
        // from a refused allocation. An impossible size is rejected before the old array is
        // touched, so pointer, size and the 2 * 2 * 3 = 12 elements all stay.
        CRGB48Buffer rgb;
        rgb.Create(CSize(2, 2));
        unsigned short *const array = rgb.Data();
        EXPECT_THROW(rgb.Create(CSize(c.width, c.height)), CExceptionInvalidParameter);
        EXPECT_EQ(rgb.Data(), array);
        EXPECT_EQ(rgb.Size(), CSize(2, 2));
        EXPECT_EQ(rgb.Capacity(), 12u);

        // 40000 x 40000 is 1.6 thousand million elements, which fits in 32 bits with one channel;
        // only the factor 3 takes it past the limit. With one channel the size is valid, and
        // Create would really try to allocate it.
        if (!c.oneChannelToo)
            continue;
        CARGB32Buffer argb;
        EXPECT_THROW(argb.Create(CSize(c.width, c.height)), CExceptionInvalidParameter);
        EXPECT_TRUE(argb.IsEmpty());
    }
}

TEST(HelperBuffersImage, ExceptionTexts)
{
    EXPECT_STREQ(CExceptionIOFailure().what(), "System error: Failure during IO process detected.");
    EXPECT_STREQ(CExceptionInvalidParameter().what(), "System error: Invalid parameter detected.");
}

TEST(HelperBuffersCheckerboard, GreyCellsStartingWithTheDarkOne)
{
    CRGB48Buffer buffer;
    buffer.Create(CSize(100, 50));
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(buffer.SetCheckerboard());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "CRGB48Buffer::SetCheckerboard()\n");

    // Multiplying by 257 puts the 8-bit grey into both bytes of the 16-bit value, so 0x58 becomes
    // 0x5858 and 0xA8 becomes 0xA8A8.
    const unsigned short dark = 0x58 * 257;
    const unsigned short light = 0xA8 * 257;
    // 100 / 24 is below the 16-pixel minimum, so cells are 16 pixels.
    struct SCase
    {
        int x;
        int y;
        unsigned short value;
    };
    // A cell is dark when x / 16 + y / 16 is even. For 99, 49 that is 6 + 3 = 9, so light; for 96,
    // 0 it is 6, so dark. The points at x = 96 and beyond lie in the last column of cells, which
    // the width of 100 cuts to 4 pixels.
    const SCase cases[] = {{0, 0, dark},  {15, 15, dark}, {16, 0, light}, {0, 16, light},
                           {16, 16, dark}, {99, 49, light}, {96, 0, dark},  {96, 48, light}};
    for (const SCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        const unsigned short *pixel = buffer.Pixel(c.x, c.y);
        EXPECT_EQ(pixel[0], c.value);
        EXPECT_EQ(pixel[1], c.value);
        EXPECT_EQ(pixel[2], c.value);
    }
}

TEST(HelperBuffersCheckerboard, EmptyBufferIsLeftAlone)
{
    CRGB48Buffer buffer;
    ::testing::internal::CaptureStdout();
    // The call is logged even when there is nothing to paint; only the return value tells the two
    // cases apart.
    EXPECT_FALSE(buffer.SetCheckerboard());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "CRGB48Buffer::SetCheckerboard()\n");
    EXPECT_TRUE(buffer.IsEmpty());
}

// ---------------------------------------------------------------------------
// Buffer files

// Exposes the lists so that a test can make them unequal.
class CTestBufferIO : public CImageBufferIOBase
{
public:
    void DropLastWidth() { m_Widths.removeLast(); }
};

// Names of the files whose save step the fault hook refuses.
EBufferFileStep s_failStep = EBufferFileStep::eWRITE;
QString s_failPath;

// Both the step and the full path must match, so one file of a set can be made to fail while the
// others go through. The two variables have to be set before the hook is installed. The paths are
// compared as text, so the expected one must be built with Path(), as the list of buffers does.
bool failNamedFile(EBufferFileStep step, const QString &path)
{
    return step == s_failStep && path == s_failPath;
}

// Holds the set that the file tests save and the settings that they change. The image has 7 * 5 *
// 3 = 105 elements, or 210 bytes; the mask has 35 elements, or 70 bytes. Many expected sizes below
// rest on these numbers, so a change of the dimensions has to be carried through to them.
class BufferFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_compression = MP_UI_GetBufferCompressionMode();
        m_level = MP_UI_GetCompressionLevel();
        m_multithreading = MP_UI_GetUseMultithreadingMode();
        m_previousFault = Helper::SetBufferFileFault(nullptr);

        m_image.Create(CSize(7, 5));
        m_mask.Create(CSize(7, 5));
        Paint(1);
    }

    // GoogleTest calls this even after an ASSERT has ended the test body early. A mode or hook
    // left behind by a failed test therefore does not reach the next one.
    void TearDown() override
    {
        MP_UI_SetBufferCompressionMode(m_compression);
        MP_UI_SetCompressionLevel(m_level);
        MP_UI_SetUseMultithreadingMode(m_multithreading);
        Helper::SetBufferFileFault(m_previousFault);
    }

    // A set whose content depends on seed, with some repetition for zlib.
    void Paint(int seed)
    {
        // The largest value is 10 * 5000 + seed, which stays within 16 bits for the small seeds
        // used here. Two different seeds differ in every element, so a set that mixes old and new
        // files cannot pass a comparison.
        for (unsigned int i = 0; i < m_image.Capacity(); ++i)
            m_image.Data()[i] = static_cast<unsigned short>((i % 11) * 5000 + seed);
        // i / 7 is the row, so each row of the mask has one value, from seed * 3 up to 36000 +
        // seed * 3.
        for (unsigned int i = 0; i < m_mask.Capacity(); ++i)
            m_mask.Data()[i] = static_cast<unsigned short>((i / 7) * 9000 + seed * 3);
    }

    QString Path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    // The list of the image, an empty buffer that is skipped, and the mask.
    void List(CImageBufferIOBase &io, CRGB48Buffer &image, CMono16Buffer &mask) const
    {
        // Clearing first lets one list object be filled again for other buffers. The raw array
        // pointers are taken here, so the buffers must already have their size: a later Create
        // that grows them would leave the list pointing at freed memory.
        io.ClrIOBuffer();
        io.AddIOBuffer(Path("image.raw"), reinterpret_cast<unsigned char *>(image.Data()), image.Width(),
                       image.Height(), CRGB48Buffer::BytesPerPixel);
        // No array and both sides zero mark a buffer that is not in use. It must not produce a
        // file, which is why the tests expect only image.raw and mask.raw in the folder.
        io.AddIOBuffer(Path("empty.raw"), nullptr, 0, 0, CMono16Buffer::BytesPerPixel);
        io.AddIOBuffer(Path("mask.raw"), reinterpret_cast<unsigned char *>(mask.Data()), mask.Width(), mask.Height(),
                       CMono16Buffer::BytesPerPixel);
    }

    // Writes with the modes and the fault hook in force at the time of the call. Exceptions pass
    // through, so tests can wrap this call in EXPECT_THROW.
    void Save()
    {
        CImageBufferIOBase io;
        List(io, m_image, m_mask);
        io.tSaveIOBuffer();
    }

    // Hidden files are included so that temporary files left behind by a save would show up as
    // well. Sorting by name makes the result comparable with a fixed list.
    QStringList Files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    static bool Same(const unsigned short *a, const unsigned short *b, unsigned int n)
    {
        return std::memcmp(a, b, n * sizeof(unsigned short)) == 0;
    }

    QTemporaryDir m_dir;
    CRGB48Buffer m_image;
    CMono16Buffer m_mask;

private:
    int m_compression = 0;
    int m_level = 0;
    int m_multithreading = 0;
    Helper::BufferFileFault m_previousFault = nullptr;
};

TEST_F(BufferFiles, RoundTripInEveryMode)
{
    struct SCase
    {
        int compression;
        int level;
        int multithreading;
    };
    // Level 0 makes zlib store the data without shrinking it, which is still a compressed file
    // with prefix and stream. Each round writes over the files of the round before, so changes
    // from raw to compressed and back are covered too.
    const SCase cases[] = {{0, 1, 1}, {1, 1, 1}, {1, 5, 1}, {1, 0, 0}, {0, 1, 0}};
    for (const SCase &c : cases) {
        SCOPED_TRACE("compression " + std::to_string(c.compression) + " level " + std::to_string(c.level) +
                     " threads " + std::to_string(c.multithreading));
        MP_UI_SetBufferCompressionMode(c.compression);
        MP_UI_SetCompressionLevel(c.level);
        MP_UI_SetUseMultithreadingMode(c.multithreading);
        Paint(c.level + c.compression);
        Save();
        EXPECT_EQ(Files(), QStringList({"image.raw", "mask.raw"}));

        QFile image(Path("image.raw"));
        ASSERT_TRUE(image.open(QIODevice::ReadOnly));
        const QByteArray bytes = image.readAll();
        if (c.compression == 0) {
            ASSERT_EQ(bytes.size(), 7 * 5 * 6);
            EXPECT_EQ(std::memcmp(bytes.constData(), m_image.Data(), 7 * 5 * 6), 0);
        } else {
            // Length prefix, most significant byte first: 210 bytes.
            ASSERT_GT(bytes.size(), 4);
            EXPECT_EQ(bytes.left(4), QByteArray::fromHex("000000d2"));
        }

        // New buffers start out as zeros, so equal contents below can only have come from the
        // files.
        CRGB48Buffer image2;
        CMono16Buffer mask2;
        image2.Create(m_image.Size());
        mask2.Create(m_mask.Size());
        CImageBufferIOBase io;
        List(io, image2, mask2);
        io.tLoadIOBuffer();
        EXPECT_TRUE(Same(image2.Data(), m_image.Data(), m_image.Capacity()));
        EXPECT_TRUE(Same(mask2.Data(), m_mask.Data(), m_mask.Capacity()));
    }
}

// A low-memory scope (the recovery save's) makes single buffer files raw
// with the compression on, and ReadBufferFile recognises them; sets keep the
// mode's form, which their reader expects, deflated on the calling thread:
// also a buffer of several input pieces and an incompressible one give the
// stream qUncompress takes.
TEST_F(BufferFiles, LowMemoryScopeWritesSingleFilesRawAndSetsInTheModesForm)
{
    MP_UI_SetBufferCompressionMode(1);
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(m_image.Data());
    const qint64 length = 7 * 5 * 6;
    CMono16Buffer large;
    large.Create(CSize(1024, 1536)); // 3 MiB
    std::uint32_t state = 7;
    for (unsigned int i = 0; i < large.Capacity(); ++i) {
        state = state * 1664525u + 1013904223u;
        // The first half consists of runs of 4096 equal values, from 0 to 191, and shrinks well.
        // The second half takes the upper 16 bits of a number generator whose state wraps at 32
        // bits, and does not shrink.
        large.Data()[i] = static_cast<unsigned short>(i < large.Capacity() / 2 ? i / 4096 : state >> 16);
    }
    const QString largePath = Path("large.raw");
    const auto listLarge = [&](CImageBufferIOBase &io, CMono16Buffer &buffer) {
        io.ClrIOBuffer();
        io.AddIOBuffer(largePath, reinterpret_cast<unsigned char *>(buffer.Data()), buffer.Width(), buffer.Height(),
                       CMono16Buffer::BytesPerPixel);
    };
    {
        // The scope acts for as long as this object lives, which is to the end of the block. It
        // needs a name: a temporary would be destroyed at the end of the statement and the writes
        // below would run outside the scope.
        const Helper::CLowMemoryWritesScope lowMemory;
        ASSERT_TRUE(Helper::WriteBufferFile(Path("single.raw"), bytes, length));
        Save();
        CImageBufferIOBase io;
        listLarge(io, large);
        io.tSaveIOBuffer();
    }
    // The same bytes as single.raw, written after the scope has ended. That this file comes out
    // compressed shows that the scope alone made the other one raw, and that its effect ends with
    // it.
    ASSERT_TRUE(Helper::WriteBufferFile(Path("after.raw"), bytes, length));

    QFile single(Path("single.raw"));
    ASSERT_TRUE(single.open(QIODevice::ReadOnly));
    const QByteArray content = single.readAll();
    ASSERT_EQ(content.size(), length);
    EXPECT_EQ(std::memcmp(content.constData(), bytes, std::size_t(length)), 0);
    std::vector<unsigned char> back(std::size_t(length), 0);
    // Starts as eNONE, so the expected eRAW must have been set by the reader.
    Helper::EBufferFileForm form = Helper::EBufferFileForm::eNONE;
    ASSERT_TRUE(Helper::ReadBufferFile(Path("single.raw"), back.data(), length, &form));
    EXPECT_EQ(form, Helper::EBufferFileForm::eRAW);
    EXPECT_EQ(std::memcmp(back.data(), bytes, std::size_t(length)), 0);

    // The sets inside the scope and the single file after it are compressed.
    for (const auto &[name, size] : {std::pair{"image.raw", length}, {"mask.raw", qint64(7 * 5 * 2)},
                                     {"after.raw", length}}) {
        SCOPED_TRACE(name);
        // The size passed is the length of the decoded buffer, not that of the file: 210 bytes for
        // the image and the single file, 70 for the mask.
        EXPECT_EQ(Helper::ProbeBufferFile(Path(name), size), Helper::EBufferFileForm::eCOMPRESSED);
    }
    QFile largeFile(largePath);
    ASSERT_TRUE(largeFile.open(QIODevice::ReadOnly));
    // Qt's own decoder serves as an independent check that the stream is well formed. The reader
    // of the sets follows further down.
    const QByteArray inflated = qUncompress(largeFile.readAll());
    ASSERT_EQ(inflated.size(), qsizetype(large.Capacity() * 2));
    EXPECT_EQ(std::memcmp(inflated.constData(), large.Data(), std::size_t(inflated.size())), 0);

    CRGB48Buffer image2;
    CMono16Buffer mask2;
    CMono16Buffer large2;
    image2.Create(m_image.Size());
    mask2.Create(m_mask.Size());
    large2.Create(large.Size());
    CImageBufferIOBase io;
    List(io, image2, mask2);
    io.tLoadIOBuffer();
    EXPECT_TRUE(Same(image2.Data(), m_image.Data(), m_image.Capacity()));
    EXPECT_TRUE(Same(mask2.Data(), m_mask.Data(), m_mask.Capacity()));
    listLarge(io, large2);
    io.tLoadIOBuffer();
    EXPECT_TRUE(Same(large2.Data(), large.Data(), large.Capacity()));
}

TEST_F(BufferFiles, FailedSaveKeepsThePreviousSet)
{
    struct SCase
    {
        EBufferFileStep step;
        const char *file;
        bool previousSet;
    };
    // The mask follows the image, so a failure at the mask's commit must take
    // the image's new file back out.
    const SCase cases[] = {{EBufferFileStep::eWRITE, "mask.raw", true},
                           {EBufferFileStep::eWRITE, "image.raw", true},
                           {EBufferFileStep::eCOMMIT, "mask.raw", true},
                           {EBufferFileStep::eCOMMIT, "image.raw", true},
                           {EBufferFileStep::eCOMMIT, "mask.raw", false},
                           {EBufferFileStep::eWRITE, "mask.raw", false}};
    for (const SCase &c : cases) {
        SCOPED_TRACE(std::string(c.step == EBufferFileStep::eWRITE ? "write " : "commit ") + c.file +
                     (c.previousSet ? " over a set" : " into an empty folder"));
        // Every case starts from an empty folder, so that files of the case before cannot pass for
        // the previous set or for leftovers.
        for (const QString &name : Files())
            QFile::remove(Path(name.toLatin1().constData()));
        MP_UI_SetBufferCompressionMode(1);
        Paint(1);
        if (c.previousSet)
            Save();

        // A second, different set fails half-way.
        Paint(2);
        s_failStep = c.step;
        s_failPath = Path(c.file);
        Helper::SetBufferFileFault(failNamedFile);
        EXPECT_THROW(Save(), CExceptionIOFailure);
        // The hook has to go before the next round, whose first Save must succeed. It is removed
        // ahead of the branch below because that branch leaves the round early.
        Helper::SetBufferFileFault(nullptr);

        if (!c.previousSet) {
            // Neither a finished file nor a temporary one may remain. In the commit case the image
            // was already in place when the mask failed, and has to be removed again.
            EXPECT_TRUE(Files().isEmpty()) << Files().join(", ").toStdString();
            continue;
        }
        EXPECT_EQ(Files(), QStringList({"image.raw", "mask.raw"}));
        // The buffers still hold the second set, which failed. Painting with seed 1 again restores
        // the expected contents of the set on disk.
        Paint(1);
        CRGB48Buffer image2;
        CMono16Buffer mask2;
        image2.Create(m_image.Size());
        mask2.Create(m_mask.Size());
        CImageBufferIOBase io;
        List(io, image2, mask2);
        io.tLoadIOBuffer();
        EXPECT_TRUE(Same(image2.Data(), m_image.Data(), m_image.Capacity()));
        EXPECT_TRUE(Same(mask2.Data(), m_mask.Data(), m_mask.Capacity()));
    }
}

TEST_F(BufferFiles, ADiskThatFillsKeepsThePreviousSet)
{
    // Raw files: the image takes 210 bytes, the mask 70, the set 280.
    MP_UI_SetBufferCompressionMode(0);
    // With 0 bytes nothing fits, with 1 the image breaks off after its first byte, with 210 the
    // image fits and the mask gets nothing, and with 279 the mask lacks its last byte.
    const qint64 cases[] = {0, 1, 210, 279};
    for (const int multithreading : {0, 1}) {
        MP_UI_SetUseMultithreadingMode(multithreading);
        for (const qint64 bytesFree : cases) {
            SCOPED_TRACE("threads " + std::to_string(multithreading) + ", bytes free " + std::to_string(bytesFree));
            Paint(1);
            Save();
            Paint(2);
            {
                // The limit holds while this object lives. The block ends it before the folder is
                // read and before the next round saves its first set.
                const auto full = CStagedFileFault::DiskFull(bytesFree);
                EXPECT_THROW(Save(), CExceptionIOFailure);
            }
            EXPECT_EQ(Files(), QStringList({"image.raw", "mask.raw"}));
            Paint(1);
            CRGB48Buffer image2;
            CMono16Buffer mask2;
            image2.Create(m_image.Size());
            mask2.Create(m_mask.Size());
            CImageBufferIOBase io;
            List(io, image2, mask2);
            io.tLoadIOBuffer();
            EXPECT_TRUE(Same(image2.Data(), m_image.Data(), m_image.Capacity()));
            EXPECT_TRUE(Same(mask2.Data(), m_mask.Data(), m_mask.Capacity()));
        }
    }

    // Exactly enough room for the set; a single file one byte short.
    Paint(3);
    {
        const auto full = CStagedFileFault::DiskFull(280);
        EXPECT_NO_THROW(Save());
        // The set takes all of its 280 bytes and no more, so the save needs no room beyond the
        // files themselves.
        EXPECT_EQ(full.BytesFree(), 0);
    }
    // The compression is still off, so the file takes its full 100 bytes. Compressed, 100 equal
    // characters would fit into the 99 bytes below and the write would not fail.
    const QByteArray single(100, 'x');
    const QString path = Path("single.raw");
    ASSERT_TRUE(Helper::WriteBufferFile(path, reinterpret_cast<const unsigned char *>(single.constData()), 100));
    {
        const auto full = CStagedFileFault::DiskFull(99);
        const QByteArray other(100, 'y');
        // A single file reports failure through the return value, whereas a set throws. The old
        // contents must survive in both cases.
        EXPECT_FALSE(Helper::WriteBufferFile(path, reinterpret_cast<const unsigned char *>(other.constData()), 100));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), single);
    EXPECT_EQ(Files(), QStringList({"image.raw", "mask.raw", "single.raw"}));
}

TEST_F(BufferFiles, DamagedFilesThrowAndLeaveEveryBuffer)
{
    struct SCase
    {
        const char *what;
        int savedCompressed;
        int loadCompressed;
        void (*damage)(const QString &mask);
    };
    // Only the mask is damaged, and it comes after the image in the list. The loader has thus met
    // a good file before the bad one, which is what the check for a half-loaded set needs. The raw
    // cases are one byte off the mask's 70 in either direction.
    const SCase cases[] = {
        {"missing file", 1, 1, [](const QString &mask) { QFile::remove(mask); }},
        {"short raw file", 0, 0, [](const QString &mask) { QFile(mask).resize(69); }},
        {"long raw file", 0, 0, [](const QString &mask) { QFile(mask).resize(71); }},
        {"short compressed file", 1, 1, [](const QString &mask) { QFile(mask).resize(QFile(mask).size() - 2); }},
        {"corrupt stream", 1, 1,
         [](const QString &mask) {
             QFile file(mask);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             QByteArray bytes = file.readAll();
             // Skips the 4 bytes of the length prefix and the 2 bytes of the zlib header, so the
             // damage lies in the deflated data and its checksum. XOR with a value other than zero
             // changes every byte it is applied to.
             for (qsizetype i = 6; i < bytes.size(); ++i)
                 bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
             file.seek(0);
             file.write(bytes);
         }},
        {"length prefix differs", 1, 1,
         [](const QString &mask) {
             QFile file(mask);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             // ReadWrite does not truncate, so this replaces just the first four bytes. The file
             // then declares 0x45 = 69 bytes, while the stream behind it still gives 70.
             file.write(QByteArray::fromHex("00000045"));
         }},
        {"bytes after the stream", 1, 1,
         [](const QString &mask) {
             QFile file(mask);
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write(QByteArray(2, '\0'));
         }},
        {"stream longer than its declared length", 1, 1,
         [](const QString &mask) {
             QFile file(mask);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             // The prefix declares 0x46 = 70, the length the loader expects, but the stream gives
             // 71 bytes. mid(4) drops the prefix that qCompress writes itself, so only the stream
             // follows the false one.
             file.write(QByteArray::fromHex("00000046") + qCompress(QByteArray(71, 'm')).mid(4));
         }},
        {"stream shorter than its declared length", 1, 1,
         [](const QString &mask) {
             QFile file(mask);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             file.write(QByteArray::fromHex("00000046") + qCompress(QByteArray(69, 'm')).mid(4));
         }},
        {"saved compressed, read raw", 1, 0, [](const QString &) {}},
        {"saved raw, read compressed", 0, 1, [](const QString &) {}},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.what);
        MP_UI_SetBufferCompressionMode(c.savedCompressed);
        Save();
        // The new save has replaced what the case before damaged. Checking it here ties the
        // failure further down to the damage of this case. In the two cases without damage the
        // file remains good, and only the mode of the reader differs.
        EXPECT_TRUE(Helper::VerifyBufferFile(Path("mask.raw"), 7 * 5 * 2));
        c.damage(Path("mask.raw"));
        MP_UI_SetBufferCompressionMode(c.loadCompressed);
        // The check before a load finds every damage the load would find;
        // it reads either form, as the single-file reader does.
        if (c.savedCompressed == c.loadCompressed) {
            EXPECT_FALSE(Helper::VerifyBufferFile(Path("mask.raw"), 7 * 5 * 2));
        }

        CRGB48Buffer image2;
        CMono16Buffer mask2;
        image2.Create(m_image.Size());
        mask2.Create(m_mask.Size());
        // Paint never produces 0xBEEF for seed 1, so the counts below show whether even one
        // element was overwritten: 105 for the image, 35 for the mask.
        std::fill(image2.Data(), image2.Data() + image2.Capacity(), 0xBEEF);
        std::fill(mask2.Data(), mask2.Data() + mask2.Capacity(), 0xBEEF);
        CImageBufferIOBase io;
        List(io, image2, mask2);
        EXPECT_THROW(io.tLoadIOBuffer(), CExceptionIOFailure);
        // The good image file is not copied in either: the set loads whole or
        // not at all.
        EXPECT_EQ(std::count(image2.Data(), image2.Data() + image2.Capacity(), 0xBEEF), 7 * 5 * 3);
        EXPECT_EQ(std::count(mask2.Data(), mask2.Data() + mask2.Capacity(), 0xBEEF), 7 * 5);
    }
}

// A zlib stream of the given number of mebibytes of zeros, about a kibibyte
// for each, made without ever holding them: after a full flush deflate packs
// every mebibyte into the same bytes, so one such piece is repeated.
QByteArray zeroStream(int mebibytes)
{
    const QByteArray zeros(1 << 20, '\0');
    z_stream stream{};
    EXPECT_EQ(deflateInit(&stream, Z_BEST_COMPRESSION), Z_OK);
    // Passes one block of input through the shared stream and returns what came out. The output is
    // sized from compressBound with some bytes to spare, so that one call to deflate is enough;
    // the check on avail_in confirms that all input was taken.
    const auto deflated = [&](const QByteArray &input, int flush) {
        QByteArray output(static_cast<qsizetype>(compressBound(static_cast<uLong>(input.size()))) + 64, '\0');
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.constData()));
        stream.avail_in = static_cast<uInt>(input.size());
        stream.next_out = reinterpret_cast<Bytef *>(output.data());
        stream.avail_out = static_cast<uInt>(output.size());
        deflate(&stream, flush);
        EXPECT_EQ(stream.avail_in, 0u);
        output.resize(output.size() - stream.avail_out);
        return output;
    };
    // The first block carries the zlib header and can only stand at the front, so the piece to
    // repeat is the second one. A full flush makes deflate forget earlier data, so a piece refers
    // to nothing before it and can follow any other. The third call checks that the output really
    // repeats.
    QByteArray result = deflated(zeros, Z_FULL_FLUSH); // with the stream's header
    const QByteArray piece = deflated(zeros, Z_FULL_FLUSH);
    EXPECT_EQ(deflated(zeros, Z_FULL_FLUSH), piece);
    const QByteArray end = deflated(QByteArray(), Z_FINISH).chopped(4); // last block; its checksum covers 3 MiB
    deflateEnd(&stream);

    uLong checksum = adler32(1, reinterpret_cast<const Bytef *>(zeros.constData()), static_cast<uInt>(zeros.size()));
    const uLong pieceChecksum = checksum;
    // The result already holds one mebibyte, so the loop adds mebibytes - 1 pieces: for 4 it is
    // the first block and three copies. adler32_combine extends the checksum by a piece without
    // going through its zeros again. The argument must be at least 1.
    for (int i = 1; i < mebibytes; ++i) {
        result += piece;
        checksum = adler32_combine(checksum, pieceChecksum, zeros.size());
    }
    result += end;
    // The zlib format ends with the Adler-32 checksum, most significant byte first. It replaces
    // the four bytes cut off above.
    for (int shift = 24; shift >= 0; shift -= 8)
        result += static_cast<char>((checksum >> shift) & 0xFF);
    return result;
}

// Bytes a zlib stream inflates to, counted without keeping them; -1 when it
// is not a complete stream.
qint64 inflatedSize(const QByteArray &packed)
{
    z_stream stream{};
    EXPECT_EQ(inflateInit(&stream), Z_OK);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
    stream.avail_in = static_cast<uInt>(packed.size());
    QByteArray scratch(1 << 20, '\0');
    int result = Z_OK;
    // Every round overwrites the scratch buffer, so memory stays at 1 MiB whatever the stream
    // holds. The loop also ends on a truncated stream: once the input is used up, inflate can make
    // no progress and returns Z_BUF_ERROR, which gives -1.
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(scratch.data());
        stream.avail_out = static_cast<uInt>(scratch.size());
        result = inflate(&stream, Z_NO_FLUSH);
    }
    const qint64 total = result == Z_STREAM_END ? static_cast<qint64>(stream.total_out) : -1;
    inflateEnd(&stream);
    return total;
}

// A high-water mark of the whole process, which never falls; Linux gives it in KiB. A difference
// of two readings shows only growth beyond the earlier peak, so a test must not use much memory
// before its first reading, or it would hide what it wants to measure.
long peakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST_F(BufferFiles, OversizedStreamIsRefusedWithoutBeingInflated)
{
    // A mask of 256 KiB whose file, no larger than what deflate may make of
    // 256 KiB and declaring exactly that length, holds 240 MiB of zeros.
    CMono16Buffer mask;
    mask.Create(CSize(512, 256));
    const qint64 length = 512 * 256 * 2;
    ASSERT_EQ(inflatedSize(zeroStream(4)), qint64(4) << 20); // the way the stream is made holds
    const QByteArray stream = zeroStream(240);
    // 0x00040000 is 262144, the length of the mask in bytes, so the prefix alone gives no reason
    // to refuse the file. The size check below keeps the file under 262144 + 262 bytes, so its
    // size gives none either.
    const QByteArray file = QByteArray::fromHex("00040000") + stream;
    ASSERT_LT(file.size(), length + length / 1000);
    {
        // The block closes the file, which writes out buffered data before the load opens it.
        QFile out(Path("bomb.raw"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(file), file.size());
    }

    std::fill(mask.Data(), mask.Data() + mask.Capacity(), 0xBEEF);
    MP_UI_SetBufferCompressionMode(1);
    CImageBufferIOBase io;
    io.AddIOBuffer(Path("bomb.raw"), reinterpret_cast<unsigned char *>(mask.Data()), 512, 256,
                   CMono16Buffer::BytesPerPixel);
    const long peakBefore = peakResidentKiB();
    EXPECT_THROW(io.tLoadIOBuffer(), CExceptionIOFailure);
    // Inflating the stream whole would need its 240 MiB; the load needs a
    // copy of the file and room for the buffer's 256 KiB.
    EXPECT_LT(peakResidentKiB() - peakBefore, 64 * 1024);
    EXPECT_EQ(std::count(mask.Data(), mask.Data() + mask.Capacity(), 0xBEEF), 512 * 256);
}

TEST_F(BufferFiles, BadListsThrowBeforeAnyFileIsWritten)
{
    // This one byte is the data of every entry. An entry of 1 x 1 x 1 is fully covered by it, but
    // 65536 x 65536 x 6 is not, so the lists must be rejected before any buffer is read.
    unsigned char byte = 0;
    struct SCase
    {
        const char *what;
        bool invalidParameter;
        void (*fill)(CTestBufferIO &io, const QString &dir, unsigned char *buffer);
    };
    const SCase cases[] = {
        {"empty list", false, [](CTestBufferIO &, const QString &, unsigned char *) {}},
        {"names for two, widths for one", false,
         [](CTestBufferIO &io, const QString &dir, unsigned char *buffer) {
             io.AddIOBuffer(dir + "/a.raw", buffer, 1, 1, 1);
             io.AddIOBuffer(dir + "/b.raw", buffer, 1, 1, 1);
             io.DropLastWidth();
         }},
        {"one file named twice", false,
         [](CTestBufferIO &io, const QString &dir, unsigned char *buffer) {
             io.AddIOBuffer(dir + "/a.raw", buffer, 1, 1, 1);
             // The same file under another spelling. Comparing the names as plain text would miss
             // it, and the second buffer would overwrite the first.
             io.AddIOBuffer(dir + "/./a.raw", buffer, 1, 1, 1);
         }},
        {"no file name", false,
         [](CTestBufferIO &io, const QString &, unsigned char *buffer) { io.AddIOBuffer("", buffer, 1, 1, 1); }},
        {"zero width", true,
         [](CTestBufferIO &io, const QString &dir, unsigned char *buffer) {
             // A valid entry comes first, so the checks must cover the whole list before anything
             // is written; otherwise a.raw would remain in the folder.
             io.AddIOBuffer(dir + "/a.raw", buffer, 1, 1, 1);
             io.AddIOBuffer(dir + "/b.raw", buffer, 0, 1, 1);
         }},
        {"negative bytes per pixel", true,
         [](CTestBufferIO &io, const QString &dir, unsigned char *buffer) {
             io.AddIOBuffer(dir + "/a.raw", buffer, 1, 1, -6);
         }},
        // 65536 x 65536 x 6 bytes cannot be described by a 32-bit length.
        {"beyond the compressed form", true,
         [](CTestBufferIO &io, const QString &dir, unsigned char *buffer) {
             io.AddIOBuffer(dir + "/a.raw", buffer, 1, 1, 1);
             io.AddIOBuffer(dir + "/b.raw", buffer, 65536, 65536, 6);
         }},
    };
    MP_UI_SetBufferCompressionMode(1);
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.what);
        CTestBufferIO io;
        c.fill(io, m_dir.path(), &byte);
        // Impossible dimensions raise the parameter exception, and faults in the list itself raise
        // the IO one. Saving and loading have to agree on this, and the load must leave the byte
        // at 0.
        if (c.invalidParameter) {
            EXPECT_THROW(io.tSaveIOBuffer(), CExceptionInvalidParameter);
            EXPECT_THROW(io.tLoadIOBuffer(), CExceptionInvalidParameter);
        } else {
            EXPECT_THROW(io.tSaveIOBuffer(), CExceptionIOFailure);
            EXPECT_THROW(io.tLoadIOBuffer(), CExceptionIOFailure);
        }
        EXPECT_TRUE(Files().isEmpty());
        EXPECT_EQ(byte, 0);
    }
}

TEST_F(BufferFiles, ListOfEmptyBuffersWritesNothing)
{
    CImageBufferIOBase io;
    io.AddIOBuffer(Path("a.raw"), nullptr, 0, 0, 6);
    io.AddIOBuffer(Path("b.raw"), nullptr, 0, 0, 2);
    // Skipped buffers still count as entries, so this is not the empty list that is refused. The
    // load does not miss their files either. Only after clearing does the save throw.
    EXPECT_EQ(io.IOBufferCount(), 2);
    io.tSaveIOBuffer();
    io.tLoadIOBuffer();
    EXPECT_TRUE(Files().isEmpty());
    io.ClrIOBuffer();
    EXPECT_EQ(io.IOBufferCount(), 0);
    EXPECT_THROW(io.tSaveIOBuffer(), CExceptionIOFailure);
}

TEST_F(BufferFiles, MissingFolderFailsTheSave)
{
    CImageBufferIOBase io;
    io.AddIOBuffer(Path("image.raw"), reinterpret_cast<unsigned char *>(m_image.Data()), 7, 5, 6);
    // The image is listed first and could be written by itself. The folder of the mask does not
    // exist, so the save must fail without leaving image.raw behind.
    io.AddIOBuffer(Path("missing/mask.raw"), reinterpret_cast<unsigned char *>(m_mask.Data()), 7, 5, 2);
    EXPECT_THROW(io.tSaveIOBuffer(), CExceptionIOFailure);
    EXPECT_TRUE(Files().isEmpty());
}

// A buffer of several pieces is deflated side by side into one zlib stream:
// zlib's own inflate reads it back (as it reads qCompress's), for every level,
// for one thread and many, and for data that deflate cannot shrink.
TEST_F(BufferFiles, LargeBufferDeflatedInPiecesIsOneZlibStream)
{
    // The fixture does not keep the ideal thread count, so the test stores it here and puts it
    // back at its end.
    const int threads = MP_UI_GetIdealThreadCount();
    MP_UI_SetBufferCompressionMode(1);
    MP_UI_SetUseMultithreadingMode(1);
    // The extra 12345 bytes make the length odd, so no even piece size divides it and the last
    // piece is a shorter one.
    const qint64 length = (qint64(9) << 20) + 12345;
    QByteArray data(length, Qt::Uninitialized);
    unsigned int state = 12345;
    for (qint64 i = 0; i < length; ++i) {
        // The generator wraps at 32 bits. Its top byte is used because the low bits of such a
        // generator repeat after short periods. The first half has runs of three equal bytes in a
        // pattern that repeats every 753 bytes.
        state = state * 1103515245u + 12345u;
        // The second half does not shrink: stored blocks, the worst case.
        data[i] = i < length / 2 ? char((i / 3) % 251) : char(state >> 24);
    }
    const struct
    {
        int level, threads;
    } cases[] = {{1, 4}, {5, 4}, {0, 4}, {1, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " threads " + std::to_string(c.threads));
        MP_UI_SetCompressionLevel(c.level);
        MP_UI_SetIdealThreadCount(c.threads);
        const QString path = Path("large.raw");
        ASSERT_TRUE(Helper::WriteBufferFile(path, reinterpret_cast<const unsigned char *>(data.constData()), length));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        EXPECT_EQ(qUncompress(stored), data);
        QByteArray back(length, '\0');
        ASSERT_TRUE(Helper::ReadBufferFile(path, reinterpret_cast<unsigned char *>(back.data()), length));
        EXPECT_EQ(back, data);
        // Inflated piece by piece without keeping it, the stream gives
        // exactly the buffer and nothing more.
        EXPECT_TRUE(Helper::VerifyBufferFile(path, length));
        // The same file is checked against lengths one byte off in either direction. Without these
        // two checks, a verification that ignored the expected length would pass.
        EXPECT_FALSE(Helper::VerifyBufferFile(path, length + 1));
        EXPECT_FALSE(Helper::VerifyBufferFile(path, length - 1));
    }
    MP_UI_SetIdealThreadCount(threads);
}

} // namespace
