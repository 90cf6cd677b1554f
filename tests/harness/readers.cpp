// The readers of outside files, their seeds and how each input is read.
//
// Seeds are written by the program's own writers (FreeImage for pictures,
// CIniFile::Write for settings files, the preset writer, the series as a
// project participant) or, where the program has no writer, byte by byte in
// the form the other program writes (PSD, DNG, the filter plug-in's hand-over
// file). Reading goes through the entry points the program calls.

#include "tests/harness/readers.h"

#include "app/localedit/SelectivePainterStorage.h"
#include "app/tools/orvstatistic.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_start.h"
#include "engine/core/inifile.h"
#include "engine/core/stagedfile.h"
#include "model/addons/addontable.h"
#include "model/cameradata.h"
#include "model/exposure.h"
#include "model/exposureseries.h"
#include "model/project/handoverfile.h"
#include "model/project/history.h"
#include "model/imagefile/imagefile.h"
#include "model/imagefile/imagefile_limits.h"
#include "model/imagefile/imagefile_progress.h"
#include "model/rawdecoder.h"
#include "model/postprocessing.h"
#include "model/project/projectfile.h"
#include "model/rawmoduledata.h"
#include "model/export/resultsend.h"
#include "model/imagefile/tiffexif.h"
#include "tests/app/localedit/fakepainterwindow.h"
#include "tests/model/addonfixtures.h"
#include "tests/model/imagefixtures.h"
#include "tests/model/seriesfixtures.h"
#include "tests/support/dngwriter.h"

#include <FreeImage.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <tuple>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <thread>
#include <unistd.h>

namespace harness
{
namespace
{
Bytes ToBytes(const QByteArray &data) { return Bytes(data.begin(), data.end()); }

QByteArray FromBytes(const Bytes &data)
{
    return QByteArray(reinterpret_cast<const char *>(data.data()), static_cast<qsizetype>(data.size()));
}

QString Q(const std::string &text) { return QString::fromStdString(text); }

// A seed of one file, read back from where its writer put it; left out when
// the writer failed.
void AddFileSeed(std::vector<SInput> &seeds, const QString &path)
{
    const QByteArray data = ReadBytes(path);
    if (data.isEmpty()) {
        std::fprintf(stderr, "harness: no seed %s\n", qPrintable(path));
        return;
    }
    const std::string name = QFileInfo(path).fileName().toStdString();
    seeds.push_back({name, {{name, ToBytes(data)}}});
}

void AddBytesSeed(std::vector<SInput> &seeds, const std::string &name, const QByteArray &data)
{
    seeds.push_back({name, {{name, ToBytes(data)}}});
}

// Every file below root (hidden ones too when asked), by its path relative to
// root, in name order.
std::vector<SFile> FilesBelow(const QString &root, bool hidden)
{
    QStringList names;
    QDirIterator it(root, hidden ? QDir::Files | QDir::Hidden : QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(root).relativeFilePath(it.next());
    names.sort();
    std::vector<SFile> files;
    for (const QString &name : std::as_const(names))
        files.push_back({name.toStdString(), ToBytes(ReadBytes(root + QLatin1Char('/') + name))});
    return files;
}

// The settings files of a folder input are damaged as text, the rest as bytes.
EMutation IniElseBinaryFiles(const std::string &path)
{
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".ini") == 0 ? EMutation::eIni : EMutation::eBinary;
}

void PutLe16(QByteArray &data, qsizetype at, unsigned value)
{
    if (at < 0 || at + 2 > data.size())
        return;
    data[at] = static_cast<char>(value & 0xFF);
    data[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void PutLe32(QByteArray &data, qsizetype at, quint32 value)
{
    PutLe16(data, at, value & 0xFFFF);
    PutLe16(data, at + 2, value >> 16);
}

// The regression inputs: files found to cost far more than their size
// before their readers bounded them, made here from the writers' seeds.
// A JPEG frame made arithmetic-coded (SOF9) at 8000 x 8000.
QByteArray ArithmeticJpeg(QByteArray jpeg)
{
    const qsizetype sof = jpeg.indexOf("\xFF\xC0");
    if (sof < 0 || sof + 9 > jpeg.size())
        return QByteArray();
    jpeg[sof + 1] = static_cast<char>(0xC9);
    for (const qsizetype at : {sof + 5, sof + 7}) {
        jpeg[at] = static_cast<char>(8000 >> 8);
        jpeg[at + 1] = static_cast<char>(8000 & 0xFF);
    }
    return jpeg;
}

// A GIF whose first image descriptor claims 65535 columns.
QByteArray WideGif(QByteArray gif)
{
    if (gif.size() < 13)
        return QByteArray();
    const auto flags = static_cast<unsigned char>(gif.at(10));
    qsizetype pos = 13 + ((flags & 0x80) ? 3 << ((flags & 7) + 1) : 0);
    while (pos < gif.size() && gif.at(pos) == 0x21) {
        pos += 2;
        while (pos < gif.size() && gif.at(pos) != 0)
            pos += 1 + static_cast<unsigned char>(gif.at(pos));
        ++pos;
    }
    if (pos >= gif.size() || gif.at(pos) != 0x2C)
        return QByteArray();
    PutLe16(gif, pos + 5, 65535);
    return gif;
}

// An EXR whose data window claims 32769 columns.
QByteArray WideExr(QByteArray exr)
{
    static const char kName[] = "dataWindow\0box2i\0";
    const qsizetype at = exr.indexOf(QByteArray(kName, sizeof kName - 1));
    if (at < 0)
        return QByteArray();
    PutLe32(exr, at + qsizetype(sizeof kName - 1) + 4 + 8, 32768);
    return exr;
}

// --- pictures -------------------------------------------------------------------

constexpr int kWidth = 48;
constexpr int kHeight = 32;

bool SaveConverted(const QString &path, int format, FIBITMAP *(*convert)(FIBITMAP *), int flags)
{
    BitmapPtr marked(MakeMarkedBitmap(kWidth, kHeight));
    BitmapPtr converted(convert(marked.get()));
    return converted && SaveFixture(converted.get(), format, path, flags);
}

FIBITMAP *Grey(FIBITMAP *bitmap) { return FreeImage_ConvertToGreyscale(bitmap); }
FIBITMAP *Palette(FIBITMAP *bitmap) { return FreeImage_ColorQuantize(bitmap, FIQ_WUQUANT); }
FIBITMAP *Rgba(FIBITMAP *bitmap) { return FreeImage_ConvertTo32Bits(bitmap); }

void BigEndian(QByteArray &b, std::uint64_t value, int size)
{
    for (int i = size - 1; i >= 0; --i)
        b.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// One image resource block of a PSD file ("8BIM", id, empty name, data).
QByteArray PsdResource(std::uint16_t id, const QByteArray &data)
{
    QByteArray block("8BIM");
    BigEndian(block, id, 2);
    block.append(2, '\0'); // empty Pascal name, padded to even length
    BigEndian(block, static_cast<std::uint64_t>(data.size()), 4);
    block.append(data);
    if (data.size() % 2)
        block.append('\0');
    return block;
}

// A flattened PSD file as an image editor writes one: header, no colour
// table, image resources (resolution, optionally a JPEG thumbnail), no
// layers, and the merged picture raw or PackBits-compressed. FreeImage has
// no PSD writer.
QByteArray MakePsd(int channels, int depth, bool rle, bool thumbnail)
{
    const int width = kWidth;
    const int height = kHeight;
    QByteArray psd("8BPS");
    BigEndian(psd, 1, 2);
    psd.append(6, '\0');
    BigEndian(psd, static_cast<std::uint64_t>(channels), 2);
    BigEndian(psd, static_cast<std::uint64_t>(height), 4);
    BigEndian(psd, static_cast<std::uint64_t>(width), 4);
    BigEndian(psd, static_cast<std::uint64_t>(depth), 2);
    BigEndian(psd, channels >= 3 ? 3 : 1, 2); // RGB or greyscale
    BigEndian(psd, 0, 4);                     // colour mode data

    QByteArray resources;
    QByteArray resolution;
    for (int axis = 0; axis < 2; ++axis) {
        BigEndian(resolution, 72u << 16, 4);
        BigEndian(resolution, 1, 2);
        BigEndian(resolution, 1, 2);
    }
    resources.append(PsdResource(0x03ED, resolution));
    if (thumbnail) {
        const QString path = QDir::temp().filePath(QStringLiteral("acutix-harness-thumb-%1.jpg").arg(getpid()));
        WritePicture(path, FIF_JPEG, FIT_BITMAP, 16, 12);
        const QByteArray jpeg = ReadBytes(path);
        QFile::remove(path);
        QByteArray data;
        BigEndian(data, 1, 4); // JPEG RGB
        BigEndian(data, 16, 4);
        BigEndian(data, 12, 4);
        BigEndian(data, 48, 4); // bytes per row, padded to 4
        BigEndian(data, 48 * 12, 4);
        BigEndian(data, static_cast<std::uint64_t>(jpeg.size()), 4);
        BigEndian(data, 24, 2);
        BigEndian(data, 1, 2);
        data.append(jpeg);
        resources.append(PsdResource(0x040C, data));
    }
    BigEndian(psd, static_cast<std::uint64_t>(resources.size()), 4);
    psd.append(resources);
    BigEndian(psd, 0, 4); // layer and mask information

    const int bytes = depth / 8;
    auto sample = [&](int channel, int x, int y) {
        return static_cast<std::uint64_t>((channel * 85 + x * 5 + y * 7) % 256) * (bytes == 2 ? 257 : 1);
    };
    BigEndian(psd, rle ? 1 : 0, 2);
    if (!rle) {
        for (int c = 0; c < channels; ++c)
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    BigEndian(psd, sample(c, x, y), bytes);
        return psd;
    }
    // PackBits: one literal run per row (rows are shorter than 128 bytes).
    QByteArray counts;
    QByteArray rows;
    for (int c = 0; c < channels; ++c) {
        for (int y = 0; y < height; ++y) {
            QByteArray row;
            row.append(static_cast<char>(width * bytes - 1));
            for (int x = 0; x < width; ++x)
                BigEndian(row, sample(c, x, y), bytes);
            BigEndian(counts, static_cast<std::uint64_t>(row.size()), 2);
            rows.append(row);
        }
    }
    psd.append(counts);
    psd.append(rows);
    return psd;
}

// A JPEG carrying what a camera writes into EXIF: maker and model, capture
// date, exposure time, ISO, resolution and a GPS position.
bool WriteExifJpeg(const QString &path)
{
    auto text = [](int ifd, std::uint16_t tag, const char *value) { return SExifTag{ifd, tag, 2, {}, value}; };
    const QByteArray block = MakeExifBlock({
        text(0, 0x010F, "NIKON CORPORATION"),
        text(0, 0x0110, "NIKON D800"),
        text(0, 0x0132, "2012:03:01 10:20:30"),
        {0, 0x011A, 5, {300, 1}, {}},
        {0, 0x011B, 5, {300, 1}, {}},
        {0, 0x0112, 3, {6}, {}},
        {1, 0x829A, 5, {1, 250}, {}},
        {1, 0x8827, 3, {200}, {}},
        text(1, 0x9003, "2012:03:01 10:20:30"),
        text(2, 0x0001, "N"),
        {2, 0x0002, 5, {12, 1, 12, 1, 3050, 100}, {}},
        text(2, 0x0003, "E"),
        {2, 0x0004, 5, {8, 1, 30, 1, 0, 1}, {}},
    });
    BitmapPtr bitmap(MakeMarkedBitmap(kWidth, kHeight));
    return bitmap && AttachExifBlock(bitmap.get(), block) &&
           SaveFixture(bitmap.get(), FIF_JPEG, path, JPEG_QUALITYGOOD);
}

// A PNG and a JPEG with text metadata (comments, IPTC).
bool WriteTextMetadata(const QString &path, int format)
{
    BitmapPtr bitmap(MakeMarkedBitmap(kWidth, kHeight));
    if (!bitmap)
        return false;
    if (format == FIF_PNG) {
        FreeImage_SetMetadataKeyValue(FIMD_COMMENTS, bitmap.get(), "Title", "Harness seed");
        FreeImage_SetMetadataKeyValue(FIMD_COMMENTS, bitmap.get(), "Author", "Acutix");
    } else {
        FreeImage_SetMetadataKeyValue(FIMD_IPTC, bitmap.get(), "ObjectName", "Harness seed");
        FreeImage_SetMetadataKeyValue(FIMD_IPTC, bitmap.get(), "By-line", "Acutix");
        FreeImage_SetMetadataKeyValue(FIMD_IPTC, bitmap.get(), "Keywords", "one;two;three");
    }
    return SaveFixture(bitmap.get(), format, path);
}

std::vector<SInput> MetadataSeeds(const std::string &scratch)
{
    const QString dir = Q(scratch);
    std::vector<SInput> seeds;
    auto file = [&](const char *name) { return dir + QLatin1Char('/') + QLatin1String(name); };
    if (WriteCameraJpeg(file("camera.jpg"), kWidth, kHeight))
        AddFileSeed(seeds, file("camera.jpg"));
    if (WriteExifJpeg(file("exif-gps.jpg")))
        AddFileSeed(seeds, file("exif-gps.jpg"));
    if (WriteTextMetadata(file("iptc.jpg"), FIF_JPEG))
        AddFileSeed(seeds, file("iptc.jpg"));
    if (WriteTextMetadata(file("comments.png"), FIF_PNG))
        AddFileSeed(seeds, file("comments.png"));
    BitmapPtr marked(MakeMarkedBitmap(kWidth, kHeight));
    AddBytesSeed(seeds, "oriented.tif", MakeOrientedTiff(marked.get(), 6));
    AddBytesSeed(seeds, "minimal.dng", MakeMinimalDng(32, 24, 16, 12));
    // A camera named in a DNG's own directories (the preview carries no
    // EXIF), and a PNG result of the program with its eXIf chunk.
    SDngFile dng;
    dng.preview = SDngFile::EPreview::eRgb;
    dng.previewWidth = 16;
    dng.previewHeight = 12;
    dng.iso = 400;
    dng.dateTime = "2024:05:06 07:08:09";
    dng.dateTimeOriginal = "2024:05:06 07:08:09";
    dng.exposureTime = {2, 5};
    AddBytesSeed(seeds, "camera.dng", MakeDng(dng));
    if (WritePicture(file("camera.png"), FIF_PNG, FIT_BITMAP, kWidth, kHeight)) {
        SCameraData camera;
        camera.maker = QStringLiteral("Leica Camera AG");
        camera.model = QStringLiteral("LEICA M11");
        camera.dateTimeOriginal = QStringLiteral("2024:05:06 07:08:09");
        camera.iso = 400;
        camera.exposureTime = 0.4f;
        SetCameraTags(marked.get(), camera);
        if (AddPngExifChunk(file("camera.png"), ExifStructureOfTags(marked.get())))
            AddFileSeed(seeds, file("camera.png"));
    }
    return seeds;
}

std::vector<SInput> ImageSeeds(const std::string &scratch)
{
    const QString dir = Q(scratch);
    std::vector<SInput> seeds;
    auto file = [&](const char *name) { return dir + QLatin1Char('/') + QLatin1String(name); };
    struct SPicture
    {
        const char *name;
        int format;
        int type;
        int flags;
    };
    static const SPicture pictures[] = {
        {"plain.jpg", FIF_JPEG, FIT_BITMAP, JPEG_QUALITYNORMAL},
        {"progressive.jpg", FIF_JPEG, FIT_BITMAP, JPEG_PROGRESSIVE | JPEG_SUBSAMPLING_420},
        {"plain.png", FIF_PNG, FIT_BITMAP, 0},
        {"rgb16.png", FIF_PNG, FIT_RGB16, 0},
        {"rgba16.png", FIF_PNG, FIT_RGBA16, 0},
        {"rgb8.tif", FIF_TIFF, FIT_BITMAP, TIFF_NONE},
        {"rgb8-lzw.tif", FIF_TIFF, FIT_BITMAP, TIFF_LZW},
        {"rgb16.tif", FIF_TIFF, FIT_RGB16, TIFF_NONE},
        {"rgb16-lzw.tif", FIF_TIFF, FIT_RGB16, TIFF_LZW},
        {"rgbf.tif", FIF_TIFF, FIT_RGBF, TIFF_NONE},
        {"plain.bmp", FIF_BMP, FIT_BITMAP, 0},
        {"plain.tga", FIF_TARGA, FIT_BITMAP, 0},
        {"rle.tga", FIF_TARGA, FIT_BITMAP, TARGA_SAVE_RLE},
        {"raw.ppm", FIF_PPM, FIT_BITMAP, PNM_SAVE_RAW},
        {"ascii.ppm", FIF_PPM, FIT_BITMAP, PNM_SAVE_ASCII},
        {"rgb16.ppm", FIF_PPM, FIT_RGB16, PNM_SAVE_RAW},
        {"rgbf.pfm", FIF_PFM, FIT_RGBF, 0},
        {"half.exr", FIF_EXR, FIT_RGBF, EXR_DEFAULT},
        {"float-none.exr", FIF_EXR, FIT_RGBF, EXR_FLOAT | EXR_NONE},
        {"rgbf.hdr", FIF_HDR, FIT_RGBF, 0},
    };
    for (const SPicture &p : pictures) {
        if (WritePicture(file(p.name), p.format, p.type, kWidth, kHeight, p.flags))
            AddFileSeed(seeds, file(p.name));
    }
    struct SConverted
    {
        const char *name;
        int format;
        FIBITMAP *(*convert)(FIBITMAP *);
        int flags;
    };
    static const SConverted converted[] = {
        {"grey.jpg", FIF_JPEG, Grey, 0},          {"palette.png", FIF_PNG, Palette, 0},
        {"rgba.png", FIF_PNG, Rgba, 0},           {"palette-rle.bmp", FIF_BMP, Palette, BMP_SAVE_RLE},
        {"grey.pgm", FIF_PGM, Grey, PNM_SAVE_RAW}, {"palette.gif", FIF_GIF, Palette, 0},
        {"palette.tif", FIF_TIFF, Palette, TIFF_LZW},
    };
    for (const SConverted &c : converted) {
        if (SaveConverted(file(c.name), c.format, c.convert, c.flags))
            AddFileSeed(seeds, file(c.name));
    }
    AddBytesSeed(seeds, "rgb8.psd", MakePsd(3, 8, false, false));
    AddBytesSeed(seeds, "rgb8-rle.psd", MakePsd(3, 8, true, true));
    AddBytesSeed(seeds, "rgb16.psd", MakePsd(3, 16, false, false));
    AddBytesSeed(seeds, "grey-rle.psd", MakePsd(1, 8, true, false));
    const QByteArray arithmetic = ArithmeticJpeg(ReadBytes(file("plain.jpg")));
    if (!arithmetic.isEmpty())
        AddBytesSeed(seeds, "arithmetic-8000x8000.jpg", arithmetic);
    const QByteArray wideGif = WideGif(ReadBytes(file("palette.gif")));
    if (!wideGif.isEmpty())
        AddBytesSeed(seeds, "wide-65535.gif", wideGif);
    QByteArray tallBmp = ReadBytes(file("palette-rle.bmp"));
    if (tallBmp.size() > 26) {
        PutLe32(tallBmp, 22, 100000);
        AddBytesSeed(seeds, "tall-100000-rle.bmp", tallBmp);
    }
    const QByteArray wideExr = WideExr(ReadBytes(file("half.exr")));
    if (!wideExr.isEmpty())
        AddBytesSeed(seeds, "wide-32769.exr", wideExr);
    for (SInput &seed : MetadataSeeds(scratch))
        seeds.push_back(std::move(seed));
    return seeds;
}

EMutation BinaryFiles(const std::string &) { return EMutation::eBinary; }

void ReadImage(const SInput &input, const std::string &folder)
{
    const QString path = Q(folder) + QLatin1Char('/') + Q(MainFile(input).path);
    // As the image loader opens a photo: the header check, the load with its
    // EXIF turn, the colour profile, and the conversion into the exposure's
    // 16-bit picture.
    float luminance = -1.0f;
    EImageFileCheck check = EImageFileCheck::eOk;
    FIBITMAP *bitmap = RotateFreeImageByExifOrientation(LoadImageFile(path, &luminance, &check), true);
    if (!bitmap)
        return;
    (void)ImageFileProfile(path, ImageFileFormat(path), bitmap);
    const std::uint64_t pixels = std::uint64_t(FreeImage_GetWidth(bitmap)) * FreeImage_GetHeight(bitmap);
    if (pixels > 0 && pixels <= std::uint64_t(kMaxImagePixels)) {
        std::unique_ptr<std::uint16_t[]> picture(new (std::nothrow) std::uint16_t[pixels * 3]);
        if (picture)
            CExposure::own_FreeImage_ConvertToRGB16(bitmap, picture.get(), false);
    }
    FreeImage_Unload(bitmap);
}

void ReadMetadata(const SInput &input, const std::string &folder)
{
    CExposure exposure;
    exposure.SetFilePath(Q(folder) + QLatin1Char('/') + Q(MainFile(input).path));
    exposure.GetExif();
    (void)exposure.GetGPSNSvalue();
    (void)exposure.GetGPSWEvalue();
}

// --- camera RAW files ----------------------------------------------------------------

std::vector<SInput> RawSeeds(const std::string &)
{
    std::vector<SInput> seeds;
    struct SSeed
    {
        const char *name;
        SDngFile::EData data;
        SDngFile::EPreview preview;
        int orientation;
        uint16_t previewCompression;
    };
    const SSeed kinds[] = {
        {"cfa-jpeg.dng", SDngFile::EData::eCfa, SDngFile::EPreview::eJpeg, 1, 0},
        {"cfa-rgb.dng", SDngFile::EData::eCfa, SDngFile::EPreview::eRgb, 1, 0},
        {"cfa-none.dng", SDngFile::EData::eCfa, SDngFile::EPreview::eNone, 1, 0},
        {"linear-jpeg-portrait.dng", SDngFile::EData::eLinearRaw, SDngFile::EPreview::eJpeg, 6, 0},
        {"linear-none.dng", SDngFile::EData::eLinearRaw, SDngFile::EPreview::eNone, 1, 0},
        // The regression inputs: a preview's directory declaring Kodak's
        // compression 65000 made the decoder write past its buffer.
        {"kodak-compression-jpeg.dng", SDngFile::EData::eCfa, SDngFile::EPreview::eJpeg, 1, 65000},
        {"kodak-compression-rgb.dng", SDngFile::EData::eCfa, SDngFile::EPreview::eRgb, 1, 65000},
    };
    for (const SSeed &kind : kinds) {
        SDngFile dng;
        dng.data = kind.data;
        dng.preview = kind.preview;
        dng.width = 32;
        dng.height = 24;
        dng.previewWidth = 48;
        dng.previewHeight = 32;
        dng.orientation = kind.orientation;
        dng.previewCompression = kind.previewCompression;
        dng.iso = 400;
        dng.dateTime = "2026:03:14 09:26:53";
        AddBytesSeed(seeds, kind.name, MakeDng(dng));
    }
    return seeds;
}

EMutation RawFiles(const std::string &) { return EMutation::eRawDirectories; }

void PrepareProcess();

void PrepareRawProcess()
{
    PrepareProcess();
    // Inside the harness's own limit per input.
    SetRawDecoderTimeoutMs(10000);
}

void ReadRaw(const SInput &input, const std::string &folder)
{
    const QString path = Q(folder) + QLatin1Char('/') + Q(MainFile(input).path);
    const int abnormal = RawDecoderAbnormalEnds();
    // Every road a RAW file takes: the document's open, its metadata and the
    // batch's preview read.
    ReadImage(input, folder);
    ReadMetadata(input, folder);
    if (CheckImageFile(path, ImageFileFormat(path)) == EImageFileCheck::eOk)
        if (FIBITMAP *preview = LoadFreeImageFile(FIF_RAW, path, RAW_PREVIEW, {}))
            FreeImage_Unload(preview);
    // The program survives a decoder that crashes, but such a file passed
    // every check: the input is kept as a crash of the reader.
    if (RawDecoderAbnormalEnds() != abnormal) {
        std::fprintf(stderr, "harness: the RAW decoder ended abnormally on %s\n", qPrintable(path));
        std::abort();
    }
}

// --- settings files ---------------------------------------------------------------

std::vector<SInput> IniSeeds(const std::string &scratch)
{
    std::vector<SInput> seeds;
    const QString options = Q(scratch) + QStringLiteral("/options.ini");
    CIniFile ini;
    ini.SetValue(QStringLiteral("Version"), 3);
    ini.SetValue(QStringLiteral("Language"), QStringLiteral("de"));
    ini.SetValue(QStringLiteral("General/Threads"), 8);
    ini.SetValue(QStringLiteral("General/PreviewSize"), 1.25);
    ini.SetValue(QStringLiteral("General/UseOpenCL"), true);
    ini.SetValue(QStringLiteral("Paths/LastFolder"), QStringLiteral("/home/fotograf/Bilder/Urlaub, Sommer"));
    ini.SetValue(QStringLiteral("Paths/Übergabe"), QStringLiteral("Ärger \"in\" Anführung; mit = und \\"));
    ini.SetValue(QStringLiteral("Window/Geometry"), QStringLiteral("10,20,1280,800"));
    ini.SetValue(QStringLiteral("Window/State"), QStringLiteral("@ein Text, der mit @ beginnt"));
    ini.SetValue(QStringLiteral("Export/Format"), QStringLiteral("TIFF (*.tif *.tiff)"));
    ini.SetValue(QStringLiteral("Export/Quality"), -1);
    if (ini.Write(options))
        AddFileSeed(seeds, options);
    const QString small = Q(scratch) + QStringLiteral("/lastsaveformat.ini");
    CIniFile last;
    last.SetValue(QStringLiteral("LastSaveFormat"), QStringLiteral("JPEG"));
    last.SetValue(QStringLiteral("LastFileFilter"), QStringLiteral("*.jpg *.jpeg"));
    if (last.Write(small))
        AddFileSeed(seeds, small);
    // A section line of 60,000 characters over 5,000 keys: every key used
    // to be held with the section's name in front (gigabytes at start).
    QByteArray longSection = "[General]\nApplicationPath=/opt/acutix\n[" + QByteArray(60000, 's') + "]\n";
    for (int i = 0; i < 5000; ++i)
        longSection += "k" + QByteArray::number(i) + "=1\n";
    AddBytesSeed(seeds, "plugin-long-section.ini", longSection);
    return seeds;
}

EMutation IniFiles(const std::string &) { return EMutation::eIni; }

void ReadIni(const SInput &input, const std::string &folder)
{
    CIniFile ini;
    ini.Read(Q(folder) + QLatin1Char('/') + Q(MainFile(input).path));
    // Every key and value as a caller asks for them.
    for (const QString &key : ini.Keys()) {
        const QVariant value = ini.Value(key);
        (void)value.toString();
        (void)value.toStringList();
        (void)value.toInt();
        (void)value.toDouble();
    }
}

std::vector<SInput> PresetSeeds(const std::string &scratch)
{
    std::vector<SInput> seeds;
    // The installed presets as the preset writer writes them back.
    const QDir installed(QStringLiteral(ACUTIX_SYSTEM_PRESETS_DIR));
    for (const QString &name : installed.entryList({QStringLiteral("acutixpp_v3_*.ini")}, QDir::Files, QDir::Name)) {
        CPostProcessing preset;
        preset.SetSettingsPath(installed.filePath(name));
        const QString target = Q(scratch) + QLatin1Char('/') + name;
        if (preset.FromSettings() && preset.ToSettings(target, false))
            AddFileSeed(seeds, target);
    }
    // Every group type, with values in all of a type's places.
    CPostProcessing preset;
    preset.m_strDisplayName = QStringLiteral("Alle Gruppen, \"zitiert\"");
    preset.m_strCategory = QStringLiteral("user");
    preset.m_strSearchTag = QStringLiteral("Landschaft");
    preset.m_iTimeStamp = 1700000000;
    SOperator op;
    op.strKernel = QStringLiteral("MP_calcPixelSharpen");
    op.uiID = PostProcessingOperatorId(op.strKernel);
    op.bActive = true;
    op.iprecalcSmooth = 2;
    for (std::uint32_t type = eSLIDER; type <= eGEO; ++type) {
        SParameter group;
        group.eType = type;
        for (int i = 0; i < (type == eGEO ? 40 : 12); ++i)
            group.pfValues[i] = 0.125f * static_cast<float>(i + 1);
        op.Parameters.push_back(group);
    }
    preset.m_Operators.append(op);
    op.strKernel = QStringLiteral("MP_calcPixelDeNoiseLumHD");
    op.uiID = PostProcessingOperatorId(op.strKernel);
    op.Parameters.resize(2);
    preset.m_Operators.append(op);
    const QString groups = Q(scratch) + QStringLiteral("/acutixpp_user_groups.ini");
    if (preset.ToSettings(groups, false))
        AddFileSeed(seeds, groups);
    return seeds;
}

void ReadPreset(const SInput &input, const std::string &folder)
{
    CPostProcessing preset;
    preset.SetSettingsPath(Q(folder) + QLatin1Char('/') + Q(MainFile(input).path));
    preset.FromSettings();
    (void)preset.GetDisplayNameWithCategory();
    for (int row = 0; row < preset.m_Operators.size(); ++row)
        (void)preset.GetLayerIconIndex(row);
    // And appended to a preset that has operators already.
    CPostProcessing other(preset);
    other.FromSettings(preset.m_strSettingsPath);
}

// --- projects ---------------------------------------------------------------------

const char kProjectFile[] = "project.ini";
const char kProjectData[] = "data";

// The project file as the project writer and reader hand it to the series,
// in one place: the settings class the participants take is the project
// file's reader.
void SaveSeriesProject(const CExposureSeries &series, const QString &file, const QString &folder)
{
    CIniFile settings;
    if (series.SaveProject(settings, folder))
        settings.Write(file);
}

void LoadSeriesProject(CExposureSeries &series, const QString &file, const QString &folder)
{
    CIniFile settings;
    settings.Read(file);
    series.LoadProject(settings, folder);
}

// The compression mode of a project: the picture files are coded with it,
// and it must be the same when they are read.
bool CompressedSeed(const std::string &seed) { return seed.find("compressed") != std::string::npos; }

std::vector<SInput> ProjectSeeds(const std::string &scratch)
{
    std::vector<SInput> seeds;
    const int previousMode = MP_UI_GetBufferCompressionMode();
    for (const char *name : {"plain", "compressed"}) {
        MP_UI_SetBufferCompressionMode(CompressedSeed(name) ? 1 : 0);
        const QString root = Q(scratch) + QLatin1Char('/') + QLatin1String(name);
        QDir().mkpath(root + QLatin1Char('/') + QLatin1String(kProjectData));
        CExposureSeries series(false);
        CExposure *exposure = seriesfixtures::MakeSizedExposure(64, 48);
        if (!exposure)
            continue;
        seriesfixtures::FillPicture(exposure->m_pusBuffer, 64, 48, seriesfixtures::Shifted(0, 0));
        for (int i = 0; i < 64 * 48; ++i)
            exposure->m_pusMWeight[i] = static_cast<std::int16_t>(i % 4001 - 2000);
        exposure->m_sFileName = QStringLiteral("IMG_0001.tif");
        exposure->m_sFilePath = root + QStringLiteral("/IMG_0001.tif");
        exposure->m_bActive = true;
        exposure->m_bMaster = true;
        exposure->m_fGlobalWeight = 0.75f;
        exposure->m_fExposureValue = 0.4f;
        exposure->m_fAvgLuminance = 0.3125f;
        series.m_vecExposures.append(exposure);
        series.m_pMaster = exposure;
        series.m_iWidth = exposure->m_iWidth;
        series.m_iHeight = exposure->m_iHeight;
        series.m_iPreviewWidth = exposure->m_iPreviewWidth;
        series.m_iPreviewHeight = exposure->m_iPreviewHeight;
        // The picture the project names, so that its metadata can be read.
        WriteCameraJpeg(exposure->m_sFilePath, 64, 48);
        SaveSeriesProject(series, root + QLatin1Char('/') + QLatin1String(kProjectFile),
                          root + QLatin1Char('/') + QLatin1String(kProjectData));
        SInput seed{name, {}};
        for (const char *file : {"project.ini", "data/CMap0000.dat", "data/MWMap0000.dat"}) {
            const QByteArray data = ReadBytes(root + QLatin1Char('/') + QLatin1String(file));
            if (!data.isEmpty())
                seed.files.push_back({file, ToBytes(data)});
        }
        if (seed.files.size() == 3)
            seeds.push_back(std::move(seed));
    }
    MP_UI_SetBufferCompressionMode(previousMode);
    return seeds;
}

EMutation ProjectFiles(const std::string &path)
{
    return path == kProjectFile ? EMutation::eIni : EMutation::eBinary;
}

void ReadProject(const SInput &input, const std::string &folder)
{
    const int previousMode = MP_UI_GetBufferCompressionMode();
    MP_UI_SetBufferCompressionMode(CompressedSeed(input.seed) ? 1 : 0);
    CExposureSeries series(false);
    LoadSeriesProject(series, Q(folder) + QLatin1Char('/') + QLatin1String(kProjectFile),
                      Q(folder) + QLatin1Char('/') + QLatin1String(kProjectData));
    // The document shows the metadata of the picture the project names.
    for (CExposure *exposure : std::as_const(series.m_vecExposures))
        exposure->GetExif();
    MP_UI_SetBufferCompressionMode(previousMode);
}

// --- the hand-over file -----------------------------------------------------------

// The hand-over file as the filter plug-in writes it: CRLF-ended lines, one
// element a line, pictures in a list, the folders the plug-in exchanges
// through.
QByteArray HandOverFile(const QString &folder, const QByteArray &application, const QByteArray &type,
                        const QList<QByteArray> &images, const QByteArray &source)
{
    const QByteArray f = folder.toUtf8().replace("&", "&amp;");
    QList<QByteArray> lines = {
        "<?xml version=\"1.0\"?>",
        "<General>",
        "<SourceApplication>" + application + "</SourceApplication>",
        "<PluginType>" + type + "</PluginType>",
        "<ImageCount>" + QByteArray::number(images.size()) + "</ImageCount>",
        "<ImportPath>" + f + "</ImportPath>",
        "<SourcePath>" + source + "</SourcePath>",
        "<ImageList>",
    };
    for (int i = 0; i < images.size(); ++i)
        lines << QByteArray("<Image") + QByteArray::number(i).rightJustified(4, '0') + ">" + images[i] + "</Image" +
                     QByteArray::number(i).rightJustified(4, '0') + ">";
    lines << "</ImageList>"
          << "<ExportPath>" + f + "</ExportPath>"
          << "<ExportImage>Unknown_Processed.ppm</ExportImage>"
          << "</General>";
    QByteArray data;
    for (const QByteArray &line : std::as_const(lines))
        data += line + "\r\n";
    return data;
}

std::vector<SInput> HandOverSeeds(const std::string &scratch)
{
    const QString folder = Q(scratch) + QStringLiteral("/acutix & filter Übergabe");
    QDir().mkpath(folder);
    for (const char *name : {"Unknown.ppm", "Second.ppm", "Third.ppm"})
        WritePicture(folder + QLatin1Char('/') + QLatin1String(name), FIF_PPM, FIT_RGB16, 8, 6, PNM_SAVE_RAW);
    std::vector<SInput> seeds;
    AddBytesSeed(seeds, "filter.lif", HandOverFile(folder, "Photoshop", "FILTER", {"Unknown.ppm"}, "NA"));
    AddBytesSeed(seeds, "automate.lif",
                 HandOverFile(folder, "Lightroom", "AUTOMATE", {"Unknown.ppm", "Second.ppm", "Third.ppm"},
                              folder.toUtf8().replace("&", "&amp;")));
    // Pictures out of order in the list: refused as a whole.
    QByteArray misordered =
        HandOverFile(folder, "Lightroom", "AUTOMATE", {"Unknown.ppm", "Second.ppm"}, "NA");
    misordered.replace("Image0000", "ImageXXXX").replace("Image0001", "Image0000").replace("ImageXXXX", "Image0001");
    AddBytesSeed(seeds, "misordered.lif", misordered);
    return seeds;
}

// --- the project folder -----------------------------------------------------------

// A project saved as the window saves it: the project file, its data folder
// with "timeline.ini" and two undo folders (each with its project copy,
// thumbnail and date), and an interrupted save's staging beside it.
std::vector<SInput> ProjectFolderSeeds(const std::string &scratch)
{
    const QString root = Q(scratch) + QStringLiteral("/folder");
    const QString user = Q(scratch) + QStringLiteral("/user/");
    QDir(root).removeRecursively();
    for (int i = 0; i < 2; ++i) {
        const QString undo = ProjectFile::UndoFolder(user, i);
        QDir().mkpath(undo + QStringLiteral("/undo.acutixdata"));
        CIniFile copy;
        copy.SetValue(QStringLiteral("Version"), ProjectFile::kVersion);
        copy.SetValue(QStringLiteral("IsActualProjectUndo"), true);
        copy.Write(undo + QStringLiteral("/undo.acutixProject"));
        WriteBytes(undo + QStringLiteral("/undo.dat"), QByteArray(160 * 120 * 6, char(i * 40)));
        CIniFile date;
        date.SetValue(QStringLiteral("datetime"), QStringLiteral("Sa. Dez. 19 2026 - 18:00:0%1").arg(i));
        date.Write(undo + QStringLiteral("/datetime.ini"));
    }
    ProjectFile::SSaveRequest request;
    request.projectPath = root + QStringLiteral("/Trip.acutixProject");
    request.saveTimeline = true;
    request.undoLevel = 1;
    request.userFolder = user;
    std::vector<SInput> seeds;
    if (!ProjectFile::Save(request).Ok())
        return seeds;
    // A second save stopped in its swap: its staging is part of the folder.
    ProjectFile::SetSwapStepHook([](int step) { return step != 2; });
    ProjectFile::Save(request);
    ProjectFile::SetSwapStepHook(nullptr);
    SInput seed{"projectfolder", FilesBelow(root, true)};
    if (!seed.files.empty())
        seeds.push_back(std::move(seed));
    return seeds;
}

EMutation ProjectFolderFiles(const std::string &path)
{
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".dat") == 0 ? EMutation::eBinary : EMutation::eIni;
}

// Opening as the window does: the interrupted save settled, the project
// file's keys, the timeline's level, and the undo folders restored into a
// per-user folder of the input's own.
void ReadProjectFolder(const SInput &, const std::string &folder)
{
    const QString root = Q(folder);
    ProjectFile::RecoverInterruptedSavesIn(root);
    CIniFile project;
    ProjectFile::SProjectInfo info;
    const QString path = root + QStringLiteral("/Trip.acutixProject");
    if (ProjectFile::Read(path, project, info) != ProjectFile::EOpenResult::Opened)
        return;
    const QString user = root + QStringLiteral("/restored/");
    QDir().mkpath(user);
    const int restored = ProjectFile::RestoreUndoFolders(ProjectFile::DataFolder(path), user, info.undoLevel);
    for (int i = 0; i <= restored; ++i) {
        QFile thumbnail(ProjectFile::UndoFolder(user, i) + QStringLiteral("/undo.dat"));
        if (thumbnail.open(QIODevice::ReadOnly))
            (void)thumbnail.read(160 * 120 * 6);
        CIniFile date;
        date.Read(ProjectFile::UndoFolder(user, i) + QStringLiteral("/datetime.ini"));
        (void)date.Value(QStringLiteral("datetime")).toString();
    }
}

// --- the history folder -----------------------------------------------------------

// A history folder as the program leaves it: entries of both kinds with
// their thumbnails, "index.ini", and entries whose files are gone.
std::vector<SInput> HistorySeeds(const std::string &scratch)
{
    const QString folder = Q(scratch) + QStringLiteral("/History/");
    const QString photos = Q(scratch) + QStringLiteral("/photos/");
    QDir().mkpath(photos);
    for (const char *name : {"a.jpg", "b.jpg"})
        WritePicture(photos + QLatin1String(name), FIF_JPEG, FIT_BITMAP, 16, 12, JPEG_QUALITYNORMAL);
    CHistory history(folder);
    history.ClearAll();
    const auto entry = [&](bool project, const QStringList &images) {
        CHistory::SEntry e;
        e.isProject = project;
        e.projectPath = photos + QStringLiteral("trip.acutixProject");
        e.date = QStringLiteral("Samstag, 19. Dezember 2026");
        e.time = QStringLiteral("18:00:00");
        e.julianDay = 2461394;
        e.hasDocument = true;
        e.imagePaths = images;
        e.hasMaster = true;
        e.cameraData = QStringLiteral("Unknown");
        e.width = 16;
        e.height = 12;
        history.CreateEntry(e, [](const QString &writerPath) {
            WritePicture(writerPath.left(writerPath.size() - 4) + QStringLiteral(".png"), FIF_PNG, FIT_BITMAP, 8, 6, 0);
        });
    };
    entry(false, {photos + QStringLiteral("a.jpg")});
    entry(false, {photos + QStringLiteral("b.jpg"), photos + QStringLiteral("gone.jpg")});
    entry(true, {photos + QStringLiteral("a.jpg")});
    SInput seed{"history", {}};
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
        seed.files.push_back({("History/" + name).toStdString(), ToBytes(ReadBytes(dir.filePath(name)))});
    std::vector<SInput> seeds;
    if (!seed.files.empty())
        seeds.push_back(std::move(seed));
    return seeds;
}

// What a load does with the history: the pruning, the lists of the
// browser, every entry's facts and its thumbnail, and one new entry.
void ReadHistory(const SInput &, const std::string &folder)
{
    CHistory history(Q(folder) + QStringLiteral("/History/"));
    history.CleanupEntries();
    QStringList projects, images;
    history.CreateLists(&projects, &images, true, true);
    for (const int n : history.EntryNumbers()) {
        (void)CHistory::ReadEntryFacts(history.EntryPath(n));
        (void)CHistory::LoadThumbnail(history.ThumbnailPath(n));
    }
    CHistory::SEntry entry;
    entry.julianDay = 2461394;
    history.CreateEntry(entry, {});
}

// --- the usage counters ---------------------------------------------------------

// "statistic.ini" as the counters leave it, with counts of both kinds.
std::vector<SInput> StatisticSeeds(const std::string &scratch)
{
    const QString folder = Q(scratch) + QStringLiteral("/statistic/");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    {
        OrvStatistic statistic(folder);
        int i = 0;
        for (const OrvStatistic::SCounterKey &key : OrvStatistic::CounterKeys())
            statistic.Count(QLatin1String(key.key), ++i * 37);
        statistic.ToSettings();
    }
    std::vector<SInput> seeds;
    AddFileSeed(seeds, folder + OrvStatistic::FileName());
    return seeds;
}

// Opening as the program starts: the file read and written back, a count,
// the page of the statistics window.
void ReadStatistic(const SInput &input, const std::string &folder)
{
    const QString name = Q(MainFile(input).path);
    const QString own = Q(folder) + QLatin1Char('/') + OrvStatistic::FileName();
    if (name != OrvStatistic::FileName())
        QFile::copy(Q(folder) + QLatin1Char('/') + name, own);
    OrvStatistic statistic(Q(folder) + QLatin1Char('/'));
    statistic.HandleValue(QLatin1String(OrvStatistic::CounterKeys()[0].key), 1);
    (void)statistic.CreateText();
    statistic.FromSettings();
}

// --- the send folders -------------------------------------------------------------

// What sending a result reads: the family registry folder (one INI file a
// product, written by the other products), the remembered choice, and the
// export folder with its list of the files sent before and those files.
// Beside the export folder lies a picture that is nobody's to delete.
std::vector<SInput> SendSeeds(const std::string &scratch)
{
    const QString root = Q(scratch) + QStringLiteral("/send");
    QDir(root).removeRecursively();
    const QString family = root + QStringLiteral("/Veltro Series/");
    const QString exportFolder = root + QStringLiteral("/export/");
    QDir().mkpath(family);
    for (const auto &[file, name, number, version] :
         {std::tuple{"a.ini", "Alpha", 10, 2}, std::tuple{"b.ini", "Beta", 2, 4}, std::tuple{"c.ini", "Gamma", 11, 3}}) {
        CIniFile ini;
        ini.SetValue(QStringLiteral("Application"), QStringLiteral("com.example.") + QLatin1String(name));
        ini.SetValue(QStringLiteral("Path"), root + QStringLiteral("/programs"));
        ini.SetValue(QStringLiteral("Display_Name"), QLatin1String(name));
        ini.SetValue(QStringLiteral("Version_Family"), number);
        ini.SetValue(QStringLiteral("Version_Version"), version);
        ini.Write(family + QLatin1String(file));
    }
    WriteSelectedFamilyProduct(root + QLatin1Char('/'), QStringLiteral("Beta"));
    CExportFolder sent(exportFolder);
    if (!sent.Prepare(nullptr))
        return {};
    for (const char *name : {"Trip.tif", "Trip_20261219_180000.jpg"}) {
        sent.Remember(QLatin1String(name), nullptr);
        WriteBytes(exportFolder + QLatin1String(name), QByteArray(64, 'p'));
    }
    WriteBytes(root + QStringLiteral("/Keep.tif"), QByteArray(64, 'k'));
    std::vector<SInput> seeds;
    seeds.push_back({"send", FilesBelow(root, true)});
    return seeds;
}

// Sending as the window does; the clean-up of the export folder must never
// delete a file outside it, whatever its list says.
void ReadSend(const SInput &, const std::string &folder)
{
    const QString root = Q(folder);
    (void)FindFamilyProducts(root + QStringLiteral("/Veltro Series/"));
    (void)ReadSelectedFamilyProduct(root + QLatin1Char('/'));
    const bool keep = QFileInfo(root + QStringLiteral("/Keep.tif")).isFile();
    CExportFolder sent(root + QStringLiteral("/export/"));
    QString error;
    if (sent.Prepare(&error))
        sent.Remember(QStringLiteral("Trip.tif"), &error);
    if (keep && !QFileInfo(root + QStringLiteral("/Keep.tif")).isFile()) {
        std::fprintf(stderr, "the export folder's clean-up deleted a file outside it\n");
        std::abort();
    }
}

EMutation XmlFiles(const std::string &) { return EMutation::eXml; }

void ReadHandOver(const SInput &input, const std::string &folder)
{
    const SHandOverFile file = ReadHandOverFile(Q(folder) + QLatin1Char('/') + Q(MainFile(input).path));
    (void)file.exportTarget();
}

// --- hand-over files with their targets -------------------------------------------

// The exchange folder as the filter plug-in leaves it: "Data.lif" naming the
// folder ("@FOLDER@", the input's own folder when it is read), the picture
// handed over, a user's file beside it and, in one seed, an older result.
std::vector<SInput> HandOverTargetSeeds(const std::string &scratch)
{
    const QString folder = Q(scratch) + QStringLiteral("/exchange");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    WritePicture(folder + QStringLiteral("/Unknown.ppm"), FIF_PPM, FIT_RGB16, 8, 6, PNM_SAVE_RAW);
    WriteBytes(folder + QStringLiteral("/Urlaub.tif"), QByteArray(64, 'u'));
    const QString placeholder = QStringLiteral("@FOLDER@");
    std::vector<SInput> seeds;
    WriteBytes(folder + QStringLiteral("/Data.lif"), HandOverFile(placeholder, "Photoshop", "FILTER", {"Unknown.ppm"}, "NA"));
    seeds.push_back({"filter", FilesBelow(folder, true)});
    QByteArray over = HandOverFile(placeholder, "Photoshop", "FILTER", {"Unknown.ppm"}, "NA");
    over.replace("<ExportImage>Unknown_Processed.ppm", "<ExportImage>Urlaub.tif");
    WriteBytes(folder + QStringLiteral("/Data.lif"), over);
    seeds.push_back({"over a user file", FilesBelow(folder, true)});
    WriteBytes(folder + QStringLiteral("/Data.lif"), HandOverFile(placeholder, "Photoshop", "FILTER", {"Unknown.ppm"}, "NA"));
    WriteBytes(folder + QStringLiteral("/Unknown_Processed.ppm"), QByteArray(32, 'o'));
    seeds.push_back({"older result", FilesBelow(folder, true)});
    return seeds;
}

EMutation HandOverTargetFiles(const std::string &path)
{
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".lif") == 0 ? EMutation::eXml : EMutation::eBinary;
}

// Reads the hand-over file and, where the program would, writes the result
// to its target. The result must land in the input's folder, on no link and
// over no file but the picture handed over; a user's file there and
// everything outside stay as they were.
void ReadHandOverTarget(const SInput &input, const std::string &folder)
{
    const QString root = Q(folder);
    const QString lif = root + QLatin1Char('/') + Q(MainFile(input).path);
    WriteBytes(lif, ReadBytes(lif).replace("@FOLDER@", root.toUtf8().replace("&", "&amp;")));
    const QByteArray user = ReadBytes(root + QStringLiteral("/Urlaub.tif"));
    const QString outside = root + QStringLiteral(".outside");
    WriteBytes(outside, "outside");
    const SHandOverFile file = ReadHandOverFile(lif);
    QString refusal;
    if (file.accepted() && !file.exportPath.isEmpty() &&
        CheckHandOverExportTarget(file.exportPath, file.exportImage, file.exchange, &refusal)) {
        const QString target = file.exportTarget();
        const QFileInfo info(target);
        const bool inside = QFileInfo(info.absolutePath()).canonicalFilePath() == QFileInfo(root).canonicalFilePath();
        const bool replaceable = !info.exists() || file.exchange.replaceable.contains(QDir::cleanPath(target));
        if (!inside || info.isSymLink() || !replaceable) {
            std::fprintf(stderr, "a hand-over target outside its folder or over another file was accepted: %s\n",
                         qPrintable(target));
            std::abort();
        }
        StagedFile::Save(target, QByteArrayLiteral("result"));
    }
    if (ReadBytes(root + QStringLiteral("/Urlaub.tif")) != user || ReadBytes(outside) != "outside") {
        std::fprintf(stderr, "a hand-over's result was written over a file it does not own\n");
        std::abort();
    }
    QFile::remove(outside);
}

// --- add-on packages and the "Addons/" folder ---------------------------------------

// A package beside a per-user folder ("user/") in the states a start may
// find: nothing imported yet; two add-ons that share an identical texture;
// an import stopped before its list took effect; one stopped after.
std::vector<SInput> AddonSeeds(const std::string &scratch)
{
    const QString root = Q(scratch) + QStringLiteral("/addons");
    const QString user = root + QStringLiteral("/user/");
    std::vector<SInput> seeds;
    QDir(root).removeRecursively();
    const QString package = addonfixtures::WritePackage(root, addonfixtures::GoodPackage());
    QDir().mkpath(user);
    seeds.push_back({"package", FilesBelow(root, true)});
    CAddonTable table(user, [](const QString &) {});
    table.Import(addonfixtures::WritePackage(Q(scratch) + QStringLiteral("/two"),
                                             addonfixtures::GoodPackage(QStringLiteral("Two")),
                                             QStringLiteral("two.vtaddon"), {QStringLiteral("two_a.ini")},
                                             {QStringLiteral("2d_bubble1.dat")}));
    seeds.push_back({"beside another", FilesBelow(root, true)});
    table.Import(package);
    // The last step of an import over the first: the staging folder's
    // removal, after the list took effect.
    int last = 0;
    CAddonTable::SetImportStepHook([&last](int step) {
        last = std::max(last, step);
        return true;
    });
    addonfixtures::WriteBytes(root + QStringLiteral("/textures/2d_bubble2.dat"), QByteArray(199, 'n'));
    table.Import(package);
    for (const int stop : {1, last}) {
        addonfixtures::WriteBytes(root + QStringLiteral("/textures/2d_bubble2.dat"), QByteArray(200 + stop, 'n'));
        CAddonTable::SetImportStepHook([stop](int step) { return step != stop; });
        table.Import(package);
        CAddonTable::SetImportStepHook({});
        seeds.push_back({stop == 1 ? "interrupted" : "committed", FilesBelow(root, true)});
        table.RecoverImports();
    }
    return seeds;
}

EMutation AddonFiles(const std::string &path)
{
    const auto ends = [&path](const char *suffix) {
        const std::size_t n = std::strlen(suffix);
        return path.size() > n && path.compare(path.size() - n, n, suffix) == 0;
    };
    if (ends(".xml"))
        return EMutation::eXml;
    return ends(".ini") || ends(".vtaddon") ? EMutation::eIni : EMutation::eBinary;
}

// A start (recovery, clean-up, reading), then an import of the package, a
// removal and the information text, as the window runs them. Nothing outside
// "user/Addons/" may change: the package's own files stay as they are.
void ReadAddons(const SInput &input, const std::string &folder)
{
    const QString root = Q(folder);
    std::vector<std::pair<QString, QByteArray>> package;
    for (const SFile &file : input.files) {
        const QString path = Q(file.path);
        if (!path.startsWith(QLatin1String("user/")))
            package.push_back({path, ReadBytes(root + QLatin1Char('/') + path)});
    }
    CAddonTable table(root + QStringLiteral("/user/"), [](const QString &) {});
    table.CleanupFiles();
    table.LoadAllInformation();
    (void)table.InformationText({}, {});
    const SAddonImportResult imported = table.Import(root + QLatin1Char('/') + Q(MainFile(input).path));
    (void)imported.Text();
    CAddonTable again(root + QStringLiteral("/user/"), [](const QString &) {});
    again.CleanupFiles();
    again.LoadAllInformation();
    (void)again.Remove(QStringLiteral("two.vtaddon"));
    (void)again.Remove(Q(MainFile(input).path));
    (void)again.InformationText({QStringLiteral("fx.vtaddon")}, {QStringLiteral("two.vtaddon")});
    for (const auto &[path, bytes] : package) {
        if (ReadBytes(root + QLatin1Char('/') + path) != bytes) {
            std::fprintf(stderr, "an add-on operation changed a file outside the add-on folder: %s\n", qPrintable(path));
            std::abort();
        }
    }
}

void NoPreparation() {}

constexpr std::uint64_t kHarnessImageBudget = std::uint64_t(512) << 20;

// Starts what the program's readers need: the application object
// (translations), the engine (project buffers, conversions), and a picture
// memory budget far below the supervisor's memory limit: a worker that still
// grows far beyond it has met a read the budget does not guard, not a
// legitimately large picture.
// --- RAW camera profiles -------------------------------------------------------------

void PrepareProcess();

// Every value counts as used by the open series, as for a camera whose
// pictures are large enough for all of them: the profile reader then reads
// and writes every key of the file.
class CAllRawValuesActive : public IRawModuleValueActivity
{
public:
    bool IsValueActive(SRawModuleData::EValueFloat) const override { return true; }
    bool IsValueActive(SRawModuleData::EValueBool) const override { return true; }
};
const CAllRawValuesActive kAllRawValuesActive;

void PrepareRawProfiles()
{
    PrepareProcess();
    g_pRawModuleValueActivity = &kAllRawValuesActive;
}

// Profiles as the RAW adjust window stores them: the defaults of a camera,
// every value at an end of its range with both switches on, and a name of
// the characters a camera's name may bring.
std::vector<SInput> RawProfileSeeds(const std::string &scratch)
{
    std::vector<SInput> seeds;
    struct SSeed
    {
        const char *file;
        const char *name;
        float value; // negative: the defaults
    };
    const SSeed kSeeds[] = {
        {"Canon EOS 5D - ISO 400.prf", "Canon EOS 5D - ISO 400", -1.0f},
        {"Leica M11 - ISO 64.prf", "Leica M11 - ISO 64", 1.0f},
        {"Unknown.prf", "Unknown", 0.0f},
        {"Sony ILCE-7M4 (Übersee) - ISO 102400.prf", "Sony ILCE-7M4 (Übersee) - ISO 102400", 0.5f},
    };
    for (const SSeed &seed : kSeeds) {
        SRawModuleData data;
        data.m_strName = QString::fromUtf8(seed.name);
        data.m_strHash = QStringLiteral("0123456789abcdef0123456789abcdef");
        if (seed.value >= 0.0f) {
            for (int i = 0; i < SRawModuleData::iNUM_FLOAT_VALUES; ++i)
                data.SetValue(static_cast<SRawModuleData::EValueFloat>(i), seed.value);
            for (int i = 0; i < SRawModuleData::iNUM_BOOL_VALUES; ++i)
                data.SetValue(static_cast<SRawModuleData::EValueBool>(i), seed.value > 0.25f);
        }
        const QString path = Q(scratch) + QLatin1Char('/') + QString::fromUtf8(seed.file);
        CIniFile settings;
        data.Store(settings, path);
        if (settings.Write(path))
            AddFileSeed(seeds, path);
    }
    return seeds;
}

// As the RAW adjust window lists the folder's profiles: the file read, its
// header checked, every value restored over the defaults; then stored
// again, as saving the profile on close does, and read back.
void ReadRawProfile(const SInput &input, const std::string &folder)
{
    const QString path = Q(folder) + QLatin1Char('/') + Q(MainFile(input).path);
    CIniFile settings;
    settings.Read(path);
    const SRawModuleData defaults;
    SRawModuleData data;
    data.Restore(settings, path, defaults);
    (void)data.IsValid(QStringLiteral("0123456789abcdef0123456789abcdef"));
    for (int i = 0; i < SRawModuleData::iNUM_FLOAT_VALUES; ++i)
        (void)data.GetValue(static_cast<SRawModuleData::EValueFloat>(i));
    for (int i = 0; i < SRawModuleData::iNUM_BOOL_VALUES; ++i)
        (void)data.GetValue(static_cast<SRawModuleData::EValueBool>(i));
    (void)data.AreSettingsEqual(defaults);

    const QString again = Q(folder) + QStringLiteral("/stored-again.prf");
    CIniFile stored;
    stored.Read(again);
    data.Store(stored, again);
    if (stored.Write(again)) {
        CIniFile back;
        back.Read(again);
        SRawModuleData reread;
        reread.Restore(back, again, defaults);
        (void)reread.AreSettingsEqual(data);
    }
}

void PrepareProcess()
{
    SetImageMemoryBudget(kHarnessImageBudget);
    static int argc = 1;
    static char name[] = "acutix-harness";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv); // kept until the process ends
    // Two engine threads: the harness runs several workers side by side.
    MP_UI_Init("", 2);
}

// --- the selective painter's folder ---------------------------------------------------

// The painter's folder of a project as its save leaves it, plain and
// compressed: the settings file and the raw files of two painted masks.
std::vector<SInput> PainterFolderSeeds(const std::string &scratch)
{
    std::vector<SInput> seeds;
    const int previousMode = MP_UI_GetBufferCompressionMode();
    for (const char *name : {"plain", "compressed"}) {
        MP_UI_SetBufferCompressionMode(CompressedSeed(name) ? 1 : 0);
        const QString root = Q(scratch) + QLatin1Char('/') + QLatin1String(name);
        QDir().mkpath(root);
        CFakePainterWindow window(48, 32);
        window.Open();
        CSePa_MaskContainer &masks = window.MaskContainer();
        for (unsigned int slot : {1u, 4u}) {
            const CSePa_MaskDescription mask(CSePa_MaskDescription::eTYPE_STANDARD, slot);
            CSePa_MaskBuffer &buffer = masks.AccessMask(mask);
            for (int y = 0; y < buffer.Height(); ++y)
                for (int x = 0; x < buffer.Width(); ++x)
                    *buffer.Pixel(x, y) = static_cast<unsigned short>((x * 1361 + y * 977 + slot * 5000) % 65536);
            buffer.Param().bOccupied = true;
            masks.GetParam(mask).bActive = true;
        }
        if (!SelectivePainterStorage::SaveProject(window, root).ok)
            continue;
        SInput seed{name, FilesBelow(root, true)};
        if (seed.files.size() >= 3)
            seeds.push_back(std::move(seed));
    }
    MP_UI_SetBufferCompressionMode(previousMode);
    return seeds;
}

// Opening a project as the painter does: its folder read into the masks of
// a window that holds painted masks of its own, then the masks and their
// pictures used as the window uses them.
void ReadPainterFolder(const SInput &input, const std::string &folder)
{
    const int previousMode = MP_UI_GetBufferCompressionMode();
    MP_UI_SetBufferCompressionMode(CompressedSeed(input.seed) ? 1 : 0);
    CFakePainterWindow window(48, 32);
    window.Open();
    const SelectivePainterStorage::SOutcome outcome = SelectivePainterStorage::LoadProject(window, Q(folder));
    (void)outcome;
    CSePa_MaskContainer &masks = window.MaskContainer();
    if (masks.IsCreated()) {
        (void)masks.Fingerprint();
        masks.OnSelectMask(CSePa_MaskDescription(CSePa_MaskDescription::eTYPE_STANDARD, 1));
        masks.RefreshSelectedMaskImage();
    }
    MP_UI_SetBufferCompressionMode(previousMode);
}

// --- the self-test reader -------------------------------------------------------------

std::vector<SInput> SelfTestSeeds(const std::string &)
{
    std::vector<SInput> seeds;
    AddBytesSeed(seeds, "selftest.ini", "[General]\nKey=Value\nOther=1\n");
    return seeds;
}

void ReadSelfTest(const SInput &input, const std::string &)
{
    switch (SelfTestOutcome(input)) {
    case ESelfTestOutcome::eCrash:
        std::raise(SIGSEGV);
        break;
    case ESelfTestOutcome::eExitCode:
        std::fprintf(stderr, "SUMMARY: self-test: a sanitizer's report\n");
        std::fflush(stderr);
        _exit(1);
    case ESelfTestOutcome::eHang:
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    case ESelfTestOutcome::eMemory: {
        constexpr std::size_t kSize = std::size_t(400) << 20;
        // Written through a volatile pointer, so that the compiler keeps the
        // block it never reads.
        volatile char *block = static_cast<volatile char *>(std::malloc(kSize));
        for (std::size_t i = 0; block && i < kSize; i += 4096)
            block[i] = 1;
        std::this_thread::sleep_for(std::chrono::seconds(20));
        std::free(const_cast<char *>(block));
        break;
    }
    case ESelfTestOutcome::eNone:
        break;
    }
}

const SReader kSelfTest = {"selftest", "the supervisor's own check", SelfTestSeeds, BinaryFiles, NoPreparation,
                           ReadSelfTest};
} // namespace

ESelfTestOutcome SelfTestOutcome(const SInput &input)
{
    std::uint64_t hash = 1469598103934665603ull;
    for (std::uint8_t b : MainFile(input).bytes)
        hash = (hash ^ b) * 1099511628211ull;
    switch (hash % 61) {
    case 0:
        return ESelfTestOutcome::eCrash;
    case 1:
        return ESelfTestOutcome::eExitCode;
    case 2:
        return ESelfTestOutcome::eHang;
    case 3:
        return ESelfTestOutcome::eMemory;
    default:
        return ESelfTestOutcome::eNone;
    }
}

std::size_t MainFileIndex(const SInput &input)
{
    for (std::size_t i = 0; i < input.files.size(); ++i)
        if (input.files[i].path.find('/') == std::string::npos)
            return i;
    return 0;
}

const SFile &MainFile(const SInput &input) { return input.files[MainFileIndex(input)]; }

const std::vector<SReader> &Readers()
{
    static const std::vector<SReader> readers = {
        {"image", "image files through the loader (JPEG, PNG, TIFF, BMP, TGA, PNM, PFM, EXR, HDR, GIF, PSD, DNG)",
         ImageSeeds, BinaryFiles, PrepareProcess, ReadImage},
        {"metadata", "the metadata of image files (EXIF, GPS, IPTC, comments, maker notes)", MetadataSeeds,
         BinaryFiles, PrepareProcess, ReadMetadata},
        {"raw", "camera RAW files (DNG) with damaged directory entries, through every road to the decoder",
         RawSeeds, RawFiles, PrepareRawProcess, ReadRaw},
        {"ini", "settings files through CIniFile", IniSeeds, IniFiles, PrepareProcess, ReadIni},
        {"preset", "preset files", PresetSeeds, IniFiles, PrepareProcess, ReadPreset},
        {"project", "the series' project keys and side files", ProjectSeeds, ProjectFiles, PrepareProcess,
         ReadProject},
        {"handover", "the filter plug-in's hand-over file", HandOverSeeds, XmlFiles, PrepareProcess, ReadHandOver},
        {"handovertarget", "hand-over files with their exchange folder and the result's target", HandOverTargetSeeds,
         HandOverTargetFiles, PrepareProcess, ReadHandOverTarget},
        {"addons", "add-on packages and the per-user \"Addons/\" folder: start, import, removal", AddonSeeds, AddonFiles,
         PrepareProcess, ReadAddons},
        {"history", "the history folder: entries, thumbnails and its index", HistorySeeds, IniElseBinaryFiles,
         PrepareProcess, ReadHistory},
        {"projectfolder", "a project's folder: an interrupted save, the timeline and its undo folders",
         ProjectFolderSeeds, ProjectFolderFiles, PrepareProcess, ReadProjectFolder},
        {"statistic", "the usage counters' file", StatisticSeeds, IniFiles, PrepareProcess, ReadStatistic},
        {"send", "sending a result: the family registry, the remembered choice, the export folder's list", SendSeeds,
         IniElseBinaryFiles, PrepareProcess, ReadSend},
        RegistryReader(),
        PluginIniReader(),
        {"painterfolder", "the selective painter's folder of a project: its settings file and mask files",
         PainterFolderSeeds, IniElseBinaryFiles, PrepareProcess, ReadPainterFolder},
        {"rawprofile", "the RAW camera profiles (\".prf\")", RawProfileSeeds, IniFiles, PrepareRawProfiles,
         ReadRawProfile},
    };
    return readers;
}

const SReader *FindReader(const std::string &name)
{
    for (const SReader &reader : Readers())
        if (name == reader.name)
            return &reader;
    return name == kSelfTest.name ? &kSelfTest : nullptr;
}

SInput MakeInput(const SReader &reader, const std::vector<SInput> &seeds, std::uint64_t runSeed,
                 std::uint64_t iteration, const std::vector<std::string> &extraValues)
{
    CRandom random = IterationRandom(runSeed, iteration);
    SInput input = seeds[static_cast<std::size_t>(random.Below(seeds.size()))];
    // The reader's own file most of the time, a side file now and then.
    std::size_t target = MainFileIndex(input);
    if (input.files.size() > 1 && random.OneIn(4))
        target = static_cast<std::size_t>(random.Below(input.files.size()));
    SFile &file = input.files[target];
    Mutate(file.bytes, reader.mutation(file.path), random, extraValues);
    return input;
}

bool WriteInput(const SInput &input, const std::string &folder)
{
    QDir dir(Q(folder));
    if (dir.exists() && !dir.removeRecursively())
        return false;
    for (const SFile &file : input.files) {
        const QString path = Q(folder) + QLatin1Char('/') + Q(file.path);
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !WriteBytes(path, FromBytes(file.bytes)))
            return false;
    }
    return true;
}

SInput ReadInput(const std::string &path)
{
    SInput input;
    const QFileInfo info(Q(path));
    if (info.isFile()) {
        input.seed = info.fileName().toStdString();
        input.files.push_back({info.fileName().toStdString(), ToBytes(ReadBytes(info.absoluteFilePath()))});
        return input;
    }
    // A folder: the seed name is kept in its name ("project-plain-1234").
    input.seed = info.fileName().toStdString();
    input.files = FilesBelow(info.absoluteFilePath(), false);
    return input;
}

bool WriteSeeds(const SReader &reader, const std::string &folder)
{
    reader.prepare();
    const QString root = Q(folder);
    const QString written = root + QStringLiteral("/written");
    if (!QDir().mkpath(written))
        return false;
    const std::vector<SInput> seeds = reader.makeSeeds(written.toStdString());
    QByteArray list;
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        const QString name = QString::number(i).rightJustified(3, QLatin1Char('0'));
        if (!WriteInput(seeds[i], (root + QLatin1Char('/') + name).toStdString()))
            return false;
        list += name.toUtf8() + ' ' + QByteArray::fromStdString(seeds[i].seed) + '\n';
    }
    return !seeds.empty() && WriteBytes(root + QStringLiteral("/seeds.txt"), list);
}

std::vector<SInput> LoadSeeds(const std::string &folder)
{
    std::vector<SInput> seeds;
    const QString root = Q(folder);
    for (const QByteArray &line : ReadBytes(root + QStringLiteral("/seeds.txt")).split('\n')) {
        const qsizetype blank = line.indexOf(' ');
        if (blank <= 0)
            continue;
        SInput seed = ReadInput((root + QLatin1Char('/') + QString::fromUtf8(line.left(blank))).toStdString());
        seed.seed = line.mid(blank + 1).toStdString();
        if (!seed.files.empty())
            seeds.push_back(std::move(seed));
    }
    return seeds;
}
} // namespace harness
