#pragma once

// Free functions of the Helper namespace that are not math: folder copying,
// bounded formatting, sleeping, checkerboards, pixel conversion and the
// per-user application-data folder. None of them holds state.

#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdarg>

class QColor;
class QIODevice;
class QImage;

#if defined(__GNUC__)
#define ACUTIX_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define ACUTIX_PRINTF_FORMAT(fmt, args)
#endif

class QUrl;

namespace Helper {

// Values for a name or setting that is unknown or empty; chosen so that they
// never collide with a name the user gives.
inline constexpr const char* pcUNKNOWN = "___UNKNOWN___";
inline constexpr const char* pcEMPTY = "___EMPTY___";

// Copies a file, or a folder with everything below it, to target. Existing
// files are kept unless overwrite is set; an overwritten file is replaced only
// once its new contents are complete, so a failed copy leaves the old one.
// Symbolic links inside a copied folder are neither followed nor copied, and
// nothing is written through a link inside the target folder. Only regular
// files and folders are copied: a named pipe, socket or device inside a
// folder is passed over and its path appended to skipped (when given); as
// the source itself it fails the copy. Returns true when everything else was
// copied or left in place.
bool CopyPath(const QString& source, const QString& target, bool overwrite, QStringList* skipped = nullptr);

// Formats like vsnprintf: writes at most size bytes including the
// terminating zero and cuts longer texts. Returns the length of the whole
// formatted text, which is larger than what was written when it was cut.
int StrPrintF(char* buffer, unsigned int size, const char* format, ...) ACUTIX_PRINTF_FORMAT(3, 4);
int StrPrintFV(char* buffer, unsigned int size, const char* format, va_list args) ACUTIX_PRINTF_FORMAT(3, 0);

class CSleep
{
public:
    static void msleep(unsigned long ms);
};

// Fills the picture with the first colour and draws cells of the second
// colour on every (row + column) odd cell: n cells along the longer side,
// but never smaller than 16 pixels. False when nothing was drawn.
bool DrawCheckerboard(QImage& picture, int n, const QColor& first, const QColor& second);

// 32-bit framework RGB pixels (rows without gaps) to interleaved 16-bit RGB
// samples; alpha is dropped and 255 becomes 65535.
void ConvertRGB888toRGB48(const QSize& size, unsigned short* target, const unsigned int* source);

// The user's application-data folder (XDG_DATA_HOME, or ".local/share" in
// the home folder). Not created when missing; empty when there is no home.
QString GetAppDataPath();

// The per-user folder "Acutix Pro" in the home folder, with its closing
// separator. Not created here: whoever first writes into it does.
QString UserFolder();

// The installation folder: the folder above the program's own folder, which
// holds "settings", "translations" and "images" beside "bin".
QString InstallationFolder();

namespace CopyPathSeam {
// Writes the contents of the source file into the open temporary file that
// will replace the target. Tests swap it to simulate a failing disk.
using FileWriter = bool (*)(const QString& source, QIODevice& target);
// Installs writer (nullptr restores the default) and returns the previous one.
FileWriter SetFileWriter(FileWriter writer);
} // namespace CopyPathSeam

// True for an http or https address with a host: the only addresses the
// program hands to the desktop's browser when they come from a file.
bool IsWebAddress(const QUrl &url);

} // namespace Helper

#undef ACUTIX_PRINTF_FORMAT
