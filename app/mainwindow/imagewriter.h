#pragma once
// The steps of the image writer (orvmainwindow_save.cpp) that the side
// writers share: one way to name, stamp and write a FreeImage bitmap.

#include "model/cameradata.h"

#include <QtCore/QString>

#include <functional>
#include <memory>

struct FIBITMAP;
class CExposureSeries;

namespace ImageWriter
{
struct SBitmapDeleter
{
    void operator()(FIBITMAP *bitmap) const;
};
using CBitmap = std::unique_ptr<FIBITMAP, SBitmapDeleter>;

// The options window's file-format settings a write uses, copied from its
// controls (-1: the box has no choice; the writer's default).
struct SSaveOptions
{
    int tiffCompression = -1;  // none, PackBits, Deflate, LZW
    int pngCompression = -1;   // none, fastest, default, best
    bool pngInterlaced = false;
    float jpegQuality = 1.0f;  // the slider's fraction: quality 10 + 90 x fraction
    bool jpegOptimized = false;
    bool jpegProgressive = false;
};

// The file a path is written to: ".pn8" and ".tif32" (compared
// case-sensitively at the end) name the sample form only and become ".png" and
// ".tif"; nothing else in the path changes.
QString TargetPath(const QString &path);

// The master file's metadata and colour profile, without its pixels where the
// format allows (a RAW file's embedded preview); null without a readable
// image file.
CBitmap LoadMaster(const QString &masterPath);

// Stamps bitmap (width x height, to be written in format) with the master's
// metadata and colour profile, orientation and dimension tags that describe
// the picture written, the resolution of the series' master exposure (300 dpi
// without one) and the program tags.
void ApplyMasterMetadata(FIBITMAP *bitmap, FIBITMAP *master, const QString &masterPath, int format, int width,
                         int height, const CExposureSeries *series);

// Stamps bitmap (to be written in format) with the camera data of the photo
// it shows, in place of what the master file said: the master is read again
// from its file (a RAW file's embedded preview, a header), while the loaded
// exposure holds what the photo's own reading found. A JPEG gets it in its
// EXIF block, the form its writer stores.
void ApplyCameraData(FIBITMAP *bitmap, const SCameraData &camera, int format);

// How a completely written temporary file takes its place. Empty: it is
// renamed over target. A writer that must never replace a file (the batch)
// gives its own step, which moves staged to a name of its choosing and says
// whether it did; staged is removed when it says no.
using Commit = std::function<bool(const QString &staged, const QString &target)>;

// Asked once everything that needs no file is done, before anything is
// staged: a writer that runs beside others (the batch's) waits there for its
// turn, and false ends the save with no file and no reason. Empty: no wait.
using Turn = std::function<bool()>;

// Writes the bitmap to a temporary file beside target and renames it over
// target (or hands it to commit) only when it was written completely; an
// existing target stays as it was on any failure, and the temporary file is
// gone. Every write of the encoder, the sync and the rename are checked. The
// window's image-write fault hook is asked before the rename. A PNG gets the
// bitmap's EXIF tags in an eXIf chunk. On failure, reason (when given) says
// why, in words for the user (the system's text for a full disk). A JPEG is
// encoded before turn is asked (into memory), so that the encoders of
// writers side by side overlap; every other format after it.
bool WriteBitmapAtomically(FIBITMAP *bitmap, int format, const QString &target, int flags, QString *reason = nullptr,
                           const Commit &commit = {}, const Turn &turn = {});
} // namespace ImageWriter
