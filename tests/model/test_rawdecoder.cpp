// Camera RAW files read in the decoder's own process: files whose directories
// declare what the decoder must not see are refused before it runs, a
// decoder that crashes, hangs or answers nonsense is a refusal and never the
// end of the program, the bitmap comes back whole, and each open decodes the
// file once.

#include "engine/core/MP_calc_statistics.h"
#include "model/exposure.h"
#include "model/imagefile/imagefile.h"
#include "model/imagefile/imagefile_progress.h"
#include "model/rawdecoder.h"
#include "tests/model/imagefixtures.h"
#include "tests/support/dngwriter.h"

#include <FreeImage.h>

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <cmath>
#include <cstdio>

namespace
{
// The program's text of a refused damaged file.
const QString kDamaged = QStringLiteral("Datei ist beschädigt oder unvollständig");

// Names another decoder program for the life of the object.
class CDecoderProgram
{
public:
    explicit CDecoderProgram(const QString &program, int timeoutMs = 0)
    {
        SetRawDecoderProgram(program);
        SetRawDecoderTimeoutMs(timeoutMs);
    }
    ~CDecoderProgram()
    {
        SetRawDecoderProgram(QString());
        SetRawDecoderTimeoutMs(0);
    }
};

// A shell script as the decoder program.
QString WriteScript(const CFixtureFolder &folder, const QString &name, const QByteArray &body)
{
    const QString path = folder.Path(name);
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly) || script.write("#!/bin/sh\n" + body + "\n") < 0)
        return {};
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// The engine's average luminance of a picture, as the loader measured a
// RAW file's preview.
float LuminanceOf(FIBITMAP *bitmap)
{
    const int width = static_cast<int>(FreeImage_GetWidth(bitmap));
    const int height = static_cast<int>(FreeImage_GetHeight(bitmap));
    std::vector<uint16_t> rgb(static_cast<size_t>(width) * height * 3);
    CExposure::own_FreeImage_ConvertToRGB16(bitmap, rgb.data(), false);
    return MP_UI_GetAverageLuminance(rgb.data(), static_cast<float>(width), static_cast<float>(height));
}

// The reproducers: two bytes of a written DNG changed, the preview's
// directory declaring Kodak's compression 65000.
SDngFile Reproducer(SDngFile::EPreview preview)
{
    SDngFile dng;
    dng.preview = preview;
    dng.previewCompression = 65000;
    return dng;
}

// How often the counting decoder unpacked and processed sensor data.
struct SDecodeCount
{
    int runs = 0;
    int unpacks = 0;
    int processes = 0;
    QList<QByteArray> tunables; // GLIBC_TUNABLES of every run
};

class CCountedDecodes
{
public:
    CCountedDecodes() : m_program(QStringLiteral(ACUTIX_COUNTING_RAW_DECODER))
    {
        m_strLog = m_folder.Path(QStringLiteral("decodes.log"));
        qputenv("ACUTIX_RAW_DECODE_LOG", QFile::encodeName(m_strLog));
    }
    ~CCountedDecodes() { qunsetenv("ACUTIX_RAW_DECODE_LOG"); }

    SDecodeCount Take()
    {
        SDecodeCount count;
        QFile log(m_strLog);
        if (log.open(QIODevice::ReadOnly))
            for (const QByteArray &line : log.readAll().split('\n')) {
                count.runs += line == "run";
                count.unpacks += line == "unpack";
                count.processes += line == "process";
                if (line.startsWith("tunables "))
                    count.tunables.append(line.mid(9));
            }
        QFile::remove(m_strLog);
        return count;
    }

private:
    CFixtureFolder m_folder;
    CDecoderProgram m_program;
    QString m_strLog;
};

TEST(RawDecoder, PreviewsInACompressionTheFormatDoesNotAllowAreRefused)
{
    struct SCase
    {
        SDngFile::EPreview preview;
        uint16_t compression;
        EImageFileCheck expected;
    };
    const SCase cases[] = {
        {SDngFile::EPreview::eJpeg, 65000, EImageFileCheck::eDamaged}, // Kodak's private format
        {SDngFile::EPreview::eRgb, 65000, EImageFileCheck::eDamaged},
        {SDngFile::EPreview::eRgb, 32773, EImageFileCheck::eDamaged}, // PackBits
        {SDngFile::EPreview::eJpeg, 34713, EImageFileCheck::eDamaged}, // Nikon's sensor format
        {SDngFile::EPreview::eRgb, 2, EImageFileCheck::eDamaged},     // CCITT
        {SDngFile::EPreview::eJpeg, 0, EImageFileCheck::eOk},         // as written: JPEG
        {SDngFile::EPreview::eRgb, 0, EImageFileCheck::eOk},          // as written: none
    };
    CFixtureFolder folder;
    for (const SCase &c : cases) {
        SDngFile dng;
        dng.preview = c.preview;
        dng.previewCompression = c.compression;
        const QString path = folder.Path(QStringLiteral("preview_%1_%2.dng").arg(int(c.preview)).arg(c.compression));
        ASSERT_TRUE(WriteDng(path, dng));
        EXPECT_EQ(CheckImageFile(path, FIF_RAW), c.expected) << path.toStdString();
        EImageFileCheck check = EImageFileCheck::eOk;
        BitmapPtr bitmap(LoadImageFile(path, nullptr, &check));
        EXPECT_EQ(bool(bitmap), c.expected == EImageFileCheck::eOk) << path.toStdString();
        EXPECT_EQ(check, c.expected) << path.toStdString();
    }
}

TEST(RawDecoder, TheReproducersAreRefusedAsDamagedAndTheProgramStays)
{
    CFixtureFolder folder;
    for (const SDngFile::EPreview preview : {SDngFile::EPreview::eJpeg, SDngFile::EPreview::eRgb}) {
        const QString path = folder.Path(QStringLiteral("reproducer_%1.dng").arg(int(preview)));
        const QByteArray bytes = MakeDng(Reproducer(preview));
        ASSERT_TRUE(WriteBytes(path, bytes));
        // Two bytes apart from a good file: the compression's value.
        SDngFile good;
        good.preview = preview;
        const QByteArray goodBytes = MakeDng(good);
        ASSERT_EQ(bytes.size(), goodBytes.size());
        int differing = 0;
        for (qsizetype i = 0; i < bytes.size(); ++i)
            differing += bytes[i] != goodBytes[i];
        EXPECT_EQ(differing, 2);
        float luminance = 0.0f;
        EImageFileCheck check = EImageFileCheck::eOk;
        EXPECT_EQ(LoadImageFile(path, &luminance, &check), nullptr);
        EXPECT_EQ(check, EImageFileCheck::eDamaged);
        EXPECT_EQ(ImageFileCheckMessage(check), kDamaged);
        // Every road to the decoder refuses it, the header read included.
        EXPECT_FALSE(PictureSizeInFile(path).isValid());
        EXPECT_EQ(LoadRawFileInDecoder(path, RAW_PREVIEW, {}, &check), nullptr);
        EXPECT_EQ(check, EImageFileCheck::eDamaged);
    }
    // Still here: a good file loads after them.
    const QString good = folder.Path(QStringLiteral("good.dng"));
    ASSERT_TRUE(WriteDng(good, SDngFile{}));
    BitmapPtr bitmap(LoadImageFile(good, nullptr));
    EXPECT_TRUE(bitmap);
}

TEST(RawDecoder, ADecoderThatCrashesHangsOrFailsIsARefusal)
{
    CFixtureFolder folder;
    const QString path = folder.Path(QStringLiteral("photo.dng"));
    ASSERT_TRUE(WriteDng(path, SDngFile{}));
    struct SCase
    {
        const char *name;
        QByteArray body;
        EImageFileCheck expected;
    };
    const SCase cases[] = {
        {"crash", "kill -SEGV $$", EImageFileCheck::eDamaged},
        {"abort", "kill -ABRT $$", EImageFileCheck::eDamaged},
        {"hang", "exec sleep 30", EImageFileCheck::eDamaged},
        // Claims success and leaves a result of nonsense.
        {"nonsense", "printf 'AXRAW01\\000\\377\\377\\377\\377' > \"$4\"", EImageFileCheck::eDamaged},
        // Claims success and leaves the result empty.
        {"empty", "exit 0", EImageFileCheck::eDamaged},
        {"refuses", "exit 3", EImageFileCheck::eDamaged},
    };
    for (const SCase &c : cases) {
        const QString script = WriteScript(folder, QString::fromLatin1(c.name), c.body);
        ASSERT_FALSE(script.isEmpty());
        const CDecoderProgram program(script, 500);
        EImageFileCheck check = EImageFileCheck::eOk;
        EXPECT_EQ(LoadImageFile(path, nullptr, &check), nullptr) << c.name;
        EXPECT_EQ(check, c.expected) << c.name;
    }
    // The real decoder reads the file again.
    BitmapPtr bitmap(LoadImageFile(path, nullptr));
    EXPECT_TRUE(bitmap);
}

TEST(RawDecoder, TheResultFileCarriesTheBitmapWholeAndACutOneIsRefused)
{
    CFixtureFolder folder;
    BitmapPtr source(FreeImage_AllocateT(FIT_RGB16, 7, 5, 48));
    ASSERT_TRUE(source);
    for (int y = 0; y < 5; ++y) {
        auto *row = reinterpret_cast<FIRGB16 *>(FreeImage_GetScanLine(source.get(), y));
        for (int x = 0; x < 7; ++x)
            row[x] = FIRGB16{WORD(1000 * x + y), WORD(40000 + y), WORD(7 * x)};
    }
    FITAG *tag = FreeImage_CreateTag();
    const char make[] = "Canon";
    ASSERT_TRUE(FreeImage_SetTagKey(tag, "Make") && FreeImage_SetTagID(tag, 0x010F) &&
                FreeImage_SetTagType(tag, FIDT_ASCII) && FreeImage_SetTagCount(tag, sizeof make) &&
                FreeImage_SetTagLength(tag, sizeof make) && FreeImage_SetTagValue(tag, make));
    FreeImage_SetMetadata(FIMD_EXIF_MAIN, source.get(), "Make", tag);
    FreeImage_DeleteTag(tag);
    const char profile[] = "a colour profile";
    FreeImage_CreateICCProfile(source.get(), const_cast<char *>(profile), sizeof profile);

    const QString path = folder.Path(QStringLiteral("result.tmp"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(WriteRawDecodeResult(file.handle(), source.get(), 0.25f));
    }

    float luminance = 0.0f;
    BitmapPtr back(ReadRawDecodeResult(path, &luminance));
    ASSERT_TRUE(back);
    EXPECT_EQ(luminance, 0.25f);
    EXPECT_EQ(FreeImage_GetImageType(back.get()), FIT_RGB16);
    ASSERT_EQ(FreeImage_GetWidth(back.get()), 7u);
    ASSERT_EQ(FreeImage_GetHeight(back.get()), 5u);
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(std::memcmp(FreeImage_GetScanLine(back.get(), y), FreeImage_GetScanLine(source.get(), y), 7 * 6), 0);
    FITAG *backMake = nullptr;
    ASSERT_TRUE(FreeImage_GetMetadata(FIMD_EXIF_MAIN, back.get(), "Make", &backMake));
    EXPECT_STREQ(static_cast<const char *>(FreeImage_GetTagValue(backMake)), "Canon");
    EXPECT_EQ(FreeImage_GetTagID(backMake), 0x010F);
    const FIICCPROFILE *icc = FreeImage_GetICCProfile(back.get());
    ASSERT_EQ(icc->size, sizeof profile);
    EXPECT_EQ(std::memcmp(icc->data, profile, sizeof profile), 0);

    // Into a bitmap made ahead: the very bitmap when it has the result's
    // layout, else one that has; either way the same picture and tags.
    struct SAhead
    {
        FREE_IMAGE_TYPE type;
        int width, height, bpp;
        bool tagged; // already carries a tag of its own
        bool used;   // filled as it is
    } const aheads[] = {{FIT_RGB16, 7, 5, 48, false, true},   {FIT_RGB16, 5, 7, 48, false, false},
                        {FIT_RGB16, 7, 6, 48, false, false},  {FIT_RGBA16, 7, 5, 64, false, false},
                        {FIT_BITMAP, 7, 5, 24, false, false}, {FIT_RGB16, 7, 5, 48, true, false}};
    for (const SAhead &a : aheads) {
        FIBITMAP *target = FreeImage_AllocateT(a.type, a.width, a.height, a.bpp);
        ASSERT_TRUE(target);
        if (a.tagged)
            FreeImage_SetMetadataKeyValue(FIMD_COMMENTS, target, "Comment", "left over");
        luminance = 0.0f;
        BitmapPtr into(ReadRawDecodeResult(path, &luminance, target));
        ASSERT_TRUE(into) << a.width << "x" << a.height;
        // (One that did not fit was freed: a new one may sit at its address.)
        if (a.used) {
            EXPECT_EQ(into.get(), target);
        }
        EXPECT_EQ(luminance, 0.25f);
        EXPECT_EQ(FreeImage_GetImageType(into.get()), FIT_RGB16);
        ASSERT_EQ(FreeImage_GetWidth(into.get()), 7u);
        ASSERT_EQ(FreeImage_GetHeight(into.get()), 5u);
        for (int y = 0; y < 5; ++y)
            EXPECT_EQ(std::memcmp(FreeImage_GetScanLine(into.get(), y), FreeImage_GetScanLine(source.get(), y), 7 * 6),
                      0);
        EXPECT_EQ(FreeImage_GetMetadataCount(FIMD_COMMENTS, into.get()), 0u);
        FITAG *intoMake = nullptr;
        ASSERT_TRUE(FreeImage_GetMetadata(FIMD_EXIF_MAIN, into.get(), "Make", &intoMake));
        EXPECT_STREQ(static_cast<const char *>(FreeImage_GetTagValue(intoMake)), "Canon");
        ASSERT_EQ(FreeImage_GetICCProfile(into.get())->size, sizeof profile);
    }

    // Cut anywhere (in the header, the pixels, the profile, the metadata).
    QFile whole(path);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    for (const qsizetype at : {qsizetype(0), qsizetype(20), qsizetype(70), bytes.size() / 2, bytes.size() - 30,
                               bytes.size() - 1}) {
        const QString cut = folder.Path(QStringLiteral("cut%1.tmp").arg(at));
        ASSERT_TRUE(WriteBytes(cut, bytes.left(at)));
        EXPECT_EQ(ReadRawDecodeResult(cut, nullptr), nullptr) << at;
        // A bitmap made ahead for it is freed with the refusal.
        EXPECT_EQ(ReadRawDecodeResult(cut, nullptr, FreeImage_AllocateT(FIT_RGB16, 7, 5, 48)), nullptr) << at;
    }
    // A size that overflows the pixel limit is refused before anything is
    // allocated: the width field lies after the magic and the type.
    QByteArray huge = bytes;
    for (int i = 12; i < 20; ++i)
        huge[i] = '\xFF';
    const QString hugePath = folder.Path(QStringLiteral("huge.tmp"));
    ASSERT_TRUE(WriteBytes(hugePath, huge));
    EXPECT_EQ(ReadRawDecodeResult(hugePath, nullptr), nullptr);
}

TEST(RawDecoder, AnOpenDecodesTheFileOnceWithOrWithoutAPreview)
{
    CFixtureFolder folder;
    const SDngFile::EPreview previews[] = {SDngFile::EPreview::eNone, SDngFile::EPreview::eJpeg,
                                           SDngFile::EPreview::eRgb};
    for (const SDngFile::EPreview preview : previews) {
        SDngFile dng;
        dng.preview = preview;
        dng.make = "Canon";
        dng.model = "EOS 5D";
        dng.iso = 400;
        const QString path = folder.Path(QStringLiteral("count_%1.dng").arg(int(preview)));
        ASSERT_TRUE(WriteDng(path, dng));
        CCountedDecodes decodes;

        // The document's open: the check, the decode with its preview's
        // luminance, then the metadata for the Exif view.
        float luminance = -1.0f;
        BitmapPtr bitmap(LoadImageFile(path, &luminance));
        ASSERT_TRUE(bitmap) << int(preview);
        CExposure exposure;
        ASSERT_TRUE(exposure.Load(path, bitmap.get()));
        exposure.LoadExif();
        // The camera's data comes from the file's own directories, whatever
        // its preview, without a decode of its own.
        EXPECT_EQ(exposure.m_sCameraMaker, QStringLiteral("Canon")) << int(preview);
        EXPECT_EQ(exposure.m_iISOSpeedRatings, 400) << int(preview);
        SDecodeCount count = decodes.Take();
        EXPECT_EQ(count.unpacks, 1) << int(preview);
        EXPECT_EQ(count.processes, 1) << int(preview);
        EXPECT_FALSE(std::isnan(luminance)) << int(preview);

        // The batch's preview read: the embedded preview, or a small decode.
        BitmapPtr shown(LoadFreeImageFile(FIF_RAW, path, RAW_PREVIEW, {}));
        ASSERT_TRUE(shown);
        count = decodes.Take();
        EXPECT_EQ(count.unpacks, preview == SDngFile::EPreview::eNone ? 1 : 0) << int(preview);
        EXPECT_EQ(count.processes, preview == SDngFile::EPreview::eNone ? 1 : 0) << int(preview);
    }
}

TEST(RawDecoder, AnOpenStartsTheDecoderForOneHeaderReadAndOneDecode)
{
    CFixtureFolder folder;
    SDngFile dng;
    dng.make = "Canon";
    dng.model = "EOS 5D";
    dng.iso = 400;
    const QString path = folder.Path(QStringLiteral("header.dng"));
    ASSERT_TRUE(WriteDng(path, dng));
    CCountedDecodes decodes;

    // The check before the decode, the decode, and the check and header
    // read of the metadata afterwards.
    float luminance = -1.0f;
    BitmapPtr bitmap(LoadImageFile(path, &luminance));
    ASSERT_TRUE(bitmap);
    CExposure exposure;
    ASSERT_TRUE(exposure.Load(path, bitmap.get()));
    exposure.LoadExif();
    EXPECT_EQ(exposure.m_sCameraMaker, QStringLiteral("Canon"));
    EXPECT_EQ(decodes.Take().runs, 2);

    // Once the file has changed, its header is read again, and what it says
    // now is what the reader gets.
    dng.make = "Nikon";
    dng.model = "D800";
    ASSERT_TRUE(WriteDng(path, dng));
    CExposure changed;
    ASSERT_TRUE(changed.Load(path, bitmap.get()));
    changed.LoadExif();
    EXPECT_EQ(changed.m_sCameraMaker, QStringLiteral("Nikon"));
    EXPECT_EQ(decodes.Take().runs, 1);

    // Another file of the same name in its place is another file.
    const QString other = folder.Path(QStringLiteral("other.dng"));
    dng.make = "Pentax";
    dng.model = "K-1";
    ASSERT_TRUE(WriteDng(other, dng));
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(other, path));
    BitmapPtr header(LoadFreeImageFile(FIF_RAW, path, FIF_LOAD_NOPIXELS, {}));
    ASSERT_TRUE(header);
    EXPECT_FALSE(FreeImage_HasPixels(header.get()));
    EXPECT_EQ(decodes.Take().runs, 1);
    // A header handed out twice is the caller's own copy each time.
    BitmapPtr again(LoadFreeImageFile(FIF_RAW, path, FIF_LOAD_NOPIXELS, {}));
    ASSERT_TRUE(again);
    EXPECT_NE(again.get(), header.get());
    EXPECT_EQ(FreeImage_GetWidth(again.get()), FreeImage_GetWidth(header.get()));
    EXPECT_EQ(decodes.Take().runs, 0);
}

TEST(RawDecoder, TheDecoderAsksForHugePagesAndKeepsTheProgramsTunables)
{
    CFixtureFolder folder;
    SDngFile dng;
    const QString path = folder.Path(QStringLiteral("tunables.dng"));
    ASSERT_TRUE(WriteDng(path, dng));
    const QByteArray before = qgetenv("GLIBC_TUNABLES");
    const bool had = qEnvironmentVariableIsSet("GLIBC_TUNABLES");
    struct SCase
    {
        const char *program; // null: not set
        QByteArray decoder;
    } const cases[] = {
        {nullptr, "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.tcache_count=7", "glibc.malloc.tcache_count=7:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.hugetlb=0", "glibc.malloc.hugetlb=0"},
    };
    for (const SCase &c : cases) {
        if (c.program)
            qputenv("GLIBC_TUNABLES", c.program);
        else
            qunsetenv("GLIBC_TUNABLES");
        CCountedDecodes decodes;
        BitmapPtr bitmap(LoadImageFile(path, nullptr));
        ASSERT_TRUE(bitmap);
        const SDecodeCount count = decodes.Take();
        ASSERT_FALSE(count.tunables.isEmpty());
        for (const QByteArray &tunables : count.tunables)
            EXPECT_EQ(tunables.toStdString(), c.decoder.toStdString()) << (c.program ? c.program : "unset");
    }
    if (had)
        qputenv("GLIBC_TUNABLES", before);
    else
        qunsetenv("GLIBC_TUNABLES");
}

TEST(RawDecoder, WithoutAPreviewTheLuminanceIsTheDecodersDisplayRendering)
{
    // Grey levels across the picture, so that the transfer curve matters.
    CFixtureFolder folder;
    SDngFile dng;
    dng.data = SDngFile::EData::eLinearRaw;
    dng.preview = SDngFile::EPreview::eNone;
    dng.width = 96;
    dng.height = 64;
    dng.pixel = [](int x, int y) -> std::array<uint16_t, 3> {
        const auto v = static_cast<uint16_t>(300 * x + 200 * y);
        return {v, v, v};
    };
    const QString path = folder.Path(QStringLiteral("nopreview.dng"));
    ASSERT_TRUE(WriteDng(path, dng));
    float luminance = -1.0f;
    BitmapPtr bitmap(LoadImageFile(path, &luminance));
    ASSERT_TRUE(bitmap);
    // What the library's own preview of the file (its 8-bit display decode)
    // measures; read here in the test's process on a file known to be good.
    BitmapPtr display(FreeImage_Load(FIF_RAW, QFile::encodeName(path).constData(), RAW_PREVIEW));
    ASSERT_TRUE(display);
    ASSERT_EQ(FreeImage_GetWidth(display.get()), 96u);
    EXPECT_NEAR(luminance, LuminanceOf(display.get()), 0.01f);
    // A linear mean would be far darker.
    EXPECT_GT(luminance, 0.3f);
}
} // namespace
