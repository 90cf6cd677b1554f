// The camera data a saved result carries: every source format (JPEG, TIFF,
// PNG, DNG with and without an EXIF directory) opened as the document and
// saved in every format that can hold it, read back as the program reads a
// photo; and what a DNG whose camera stands in its first directory shows.

#include "app/mainwindow/orvmainwindow.h"
#include "app/views/orvexifdockwidget.h"
#include "model/exposure.h"
#include "model/exposureseries.h"
#include "model/imagefile/tiffdirectory.h"
#include "tests/model/imagefixtures.h"
#include "tests/support/dngwriter.h"
#include "tests/support/temporaryhome.h"
#include "tests/support/tiffwriter.h"

#include <FreeImage.h>
#include <zlib.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTextBrowser>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace cameradatatest {

using TiffWriter::CTiffDirectory;

constexpr int kWidth = 600;
constexpr int kHeight = 520;

const char kMaker[] = "Leica Camera AG";
const char kModel[] = "LEICA M11";
const char kTaken[] = "2024:05:06 07:08:09";
constexpr int kIso = 400;
constexpr float kSeconds = 0.4f; // written as 2/5

// A little-endian TIFF structure naming the camera (main directory: maker,
// model; EXIF directory: exposure time, ISO, capture time); with a picture
// of kWidth x kHeight grey pixels it is a whole TIFF file.
QByteArray CameraTiff(bool withPicture)
{
    CTiffDirectory main;
    CTiffDirectory exif;
    const QByteArray pixels = withPicture ? QByteArray(kWidth * kHeight * 3, char(0x70)) : QByteArray();
    if (withPicture) {
        main.Long(256, {kWidth});
        main.Long(257, {kHeight});
        main.Short(258, {8, 8, 8});
        main.Short(259, {1});
        main.Short(262, {2});
        main.Long(273, {0});
        main.Short(277, {3});
        main.Long(278, {kHeight});
        main.Long(279, {uint32_t(pixels.size())});
    }
    main.Text(271, kMaker);
    main.Text(272, kModel);
    main.Long(34665, {0});
    exif.Rationals(33434, {2}, 5);
    exif.Short(34855, {kIso});
    exif.Text(36867, kTaken);
    const uint32_t exifAt = 8 + uint32_t(main.Size());
    main.SetLong(34665, exifAt);
    main.SetLong(273, exifAt + uint32_t(exif.Size()));
    QByteArray bytes("II*\0", 4);
    TiffWriter::Put32(bytes, 8);
    return bytes + main.Serialise(8) + exif.Serialise(exifAt) + pixels;
}

QByteArray Chunk(const char *type, const QByteArray &data)
{
    QByteArray length(4, '\0');
    qToBigEndian(uint32_t(data.size()), length.data());
    const QByteArray body = QByteArray(type, 4) + data;
    QByteArray crc(4, '\0');
    qToBigEndian(uint32_t(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))),
                 crc.data());
    return length + body + crc;
}

// The sources, each naming the camera its own way.
bool WriteSource(const QString &path, const char *kind)
{
    const QString name = QString::fromLatin1(kind);
    if (name == QLatin1String("jpeg")) {
        FIBITMAP *bitmap = MakeMarkedBitmap(kWidth, kHeight);
        const bool ok = bitmap && AttachExifBlock(bitmap, QByteArray("Exif\0\0", 6) + CameraTiff(false)) &&
                        FreeImage_Save(FIF_JPEG, bitmap, QFile::encodeName(path).constData(), JPEG_QUALITYGOOD);
        FreeImage_Unload(bitmap);
        return ok;
    }
    if (name == QLatin1String("tiff"))
        return WriteBytes(path, CameraTiff(true));
    if (name == QLatin1String("png")) {
        // A PNG keeps EXIF in an eXIf chunk before its picture data.
        if (!WritePicture(path, FIF_PNG, FIT_BITMAP, kWidth, kHeight))
            return false;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        QByteArray png = file.readAll();
        file.close();
        png.insert(33, Chunk("eXIf", CameraTiff(false)));
        return WriteBytes(path, png);
    }
    SDngFile dng;
    dng.make = kMaker;
    dng.model = kModel;
    dng.dateTime = kTaken;
    dng.preview = SDngFile::EPreview::eRgb; // no EXIF of its own
    if (name == QLatin1String("dng")) {
        dng.iso = kIso;
        dng.dateTimeOriginal = kTaken;
        dng.exposureTime = {2, 5};
    }
    return WriteDng(path, dng);
}

struct SExpected
{
    bool taken;    // DateTimeOriginal
    bool iso;
    bool exposure;
};

struct SSource
{
    const char *kind;
    const char *file;
    SExpected expected;
};

const SSource kSources[] = {
    {"jpeg", "photo.jpg", {true, true, true}},
    {"tiff", "photo.tif", {true, true, true}},
    {"png", "photo.png", {true, true, true}},
    {"dng", "photo.dng", {true, true, true}},
    // The camera in the first directory only: no capture time, ISO or
    // exposure time to carry.
    {"dng-ifd0", "bare.dng", {false, false, false}},
};

// The formats that hold camera data (".pn8" and ".tif32" are written as .png
// and .tif).
struct SOutput
{
    const char *name;
    const char *written;
};
const SOutput kOutputs[] = {
    {"r.jpg", "r.jpg"}, {"r.tif", "r.tif"}, {"r.tiff", "r.tiff"},
    {"r.png", "r.png"}, {"r.pn8", "r.png"}, {"r.tif32", "r.tif"},
};

// What the program reads of a file, as it reads a photo it opens.
void ExpectCamera(const QString &path, const SExpected &expected)
{
    CExposure read;
    read.SetFilePath(path);
    read.GetExif();
    EXPECT_EQ(read.m_sCameraMaker, QLatin1String(kMaker));
    EXPECT_EQ(read.m_sCameraModel, QLatin1String(kModel));
    EXPECT_EQ(read.m_sDateTimeOriginal, expected.taken ? QLatin1String(kTaken) : QLatin1String(""));
    EXPECT_EQ(read.m_iISOSpeedRatings, expected.iso ? kIso : -1);
    if (expected.exposure)
        EXPECT_FLOAT_EQ(read.m_fExposureTime, kSeconds);
    else
        EXPECT_EQ(read.m_fExposureTime, 0.0f);
}

class CameraDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Home.isValid());
        ASSERT_TRUE(m_Dir.isValid());
        OrvMainWindow::SetSaveProjectQuestion([] { return 0; });
        m_pWindow = std::make_unique<OrvMainWindow>(0, QString(), QStringLiteral("Linux (x64 Client)"));
    }
    void TearDown() override
    {
        m_pWindow.reset();
        OrvMainWindow::SetSaveProjectQuestion({});
    }

    QString Path(const char *name) const { return m_Dir.filePath(QString::fromLatin1(name)); }

    // Opens the file as the document, the way a file handed back opens.
    void Open(const QString &path)
    {
        OrvMainWindow::VecSExp none;
        m_pWindow->TakeBackBatchResult(none, {path});
        ASSERT_NE(m_pWindow->m_pExposureSeries, nullptr);
        ASSERT_NE(m_pWindow->m_pExposureSeries->m_pMaster, nullptr);
    }

    CTemporaryHome m_Home;
    QTemporaryDir m_Dir;
    std::unique_ptr<OrvMainWindow> m_pWindow;
};

TEST_F(CameraDataTest, TheResultCarriesThePhotosCameraInEveryFormatThatHoldsIt)
{
    for (const SSource &source : kSources) {
        SCOPED_TRACE(source.kind);
        const QString photo = Path(source.file);
        ASSERT_TRUE(WriteSource(photo, source.kind));
        ASSERT_NO_FATAL_FAILURE(Open(photo));
        {
            SCOPED_TRACE("the photo as opened");
            ExpectCamera(photo, source.expected);
        }
        int width = 0, height = 0;
        unsigned short *result = m_pWindow->GetActualResultBuffer(&width, &height);
        ASSERT_NE(result, nullptr);
        const QString master = m_pWindow->m_pExposureSeries->m_pMaster->m_sFilePath;
        for (const SOutput &output : kOutputs) {
            SCOPED_TRACE(output.name);
            ASSERT_TRUE(m_pWindow->SaveImageFile(Path(output.name), result, 100, false, width, height, master,
                                                 nullptr));
            ExpectCamera(Path(output.written), source.expected);
            QFile::remove(Path(output.written));
        }
    }
}

// A PNG result keeps its EXIF where other programs look for it: an eXIf
// chunk before the picture data.
TEST_F(CameraDataTest, APngResultHoldsAnExifChunkBeforeItsPicture)
{
    const QString photo = Path("photo.jpg");
    ASSERT_TRUE(WriteSource(photo, "jpeg"));
    ASSERT_NO_FATAL_FAILURE(Open(photo));
    int width = 0, height = 0;
    unsigned short *result = m_pWindow->GetActualResultBuffer(&width, &height);
    const QString out = Path("r.png");
    ASSERT_TRUE(m_pWindow->SaveImageFile(out, result, 100, false, width, height, photo, nullptr));
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray png = file.readAll();
    const qsizetype exif = png.indexOf("eXIf");
    ASSERT_GT(exif, 0);
    EXPECT_LT(exif, png.indexOf("IDAT"));
    const uint32_t length = qFromBigEndian<uint32_t>(png.constData() + exif - 4);
    const QByteArray tiff = png.mid(exif + 4, length);
    const CTiffStructure structure = CTiffStructure::OfBytes(tiff.constData(), uint64_t(tiff.size()));
    ASSERT_TRUE(structure.IsValid());
    const auto main = structure.ReadDirectory(structure.FirstDirectory());
    ASSERT_TRUE(main.has_value());
    const CTiffStructure::SEntry *maker = main->Find(0x010F);
    ASSERT_NE(maker, nullptr);
    EXPECT_EQ(structure.ReadValue(*maker).value_or(QByteArray()), QByteArray(kMaker, sizeof kMaker));
    // The crc is right: FreeImage reads the file back.
    FIBITMAP *back = FreeImage_Load(FIF_PNG, QFile::encodeName(out).constData(), 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(FreeImage_GetWidth(back), unsigned(width));
    FreeImage_Unload(back);
}

// A DNG whose camera stands in its first directory: the EXIF view has it,
// and its RAW profile is named after it.
TEST_F(CameraDataTest, ADngsOwnDirectoryNamesItsCameraAndProfile)
{
    for (const char *kind : {"dng", "dng-ifd0"}) {
        SCOPED_TRACE(kind);
        const QString photo = Path(kind == std::string("dng") ? "photo.dng" : "bare.dng");
        ASSERT_TRUE(WriteSource(photo, kind));
        ASSERT_NO_FATAL_FAILURE(Open(photo));
        CExposure *master = m_pWindow->m_pExposureSeries->m_pMaster;
        // The window's EXIF dock shows the camera, not "no metadata".
        OrvExifDockwidget *dock = m_pWindow->m_pExifDock;
        ASSERT_NE(dock, nullptr);
        dock->UpdateExif(master);
        EXPECT_TRUE(dock->m_pNoMetadataLabel->isHidden());
        QTextBrowser *main = dock->m_apBrowser[0];
        EXPECT_TRUE(main->toPlainText().contains(QLatin1String(kModel))) << main->toPlainText().toStdString();
        EXPECT_EQ(m_pWindow->m_pExposureSeries->GetProfileName(true),
                  kind == std::string("dng") ? QStringLiteral("Leica M11 - ISO 400") : QStringLiteral("Leica M11"));
    }
}

} // namespace cameradatatest
