#pragma once
// An exposure series derived from one result picture: 3, 5 or 9 copies,
// darker to brighter by power curves, written as numbered image files.
//
// The files of one series are written all or not at all: each is first
// written completely under a staged name beside its target, and only when
// every one of them exists are they renamed into place. A write that fails
// leaves the targets as they were and no staged file behind.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <vector>

namespace ExposureSeriesExport
{
// One count choice of the series: images, the exponent of the first (darkest)
// image and the factor from one image's exponent to the next one's.
struct SCountChoice
{
    int images;
    float firstExponent;
    float factor;
    const char *button; // source text, translation context "CExposureSeries"
};
constexpr int kChoiceCount = 3;
extern const SCountChoice kCountChoices[kChoiceCount];

// The exponents of the images, first file to last.
std::vector<float> Exponents(const SCountChoice &choice);

// The files of a series for the chosen path: "<base>_NN.<ending>", the
// number with at least two digits. The ending is taken from the chosen file
// name only (a dot in a folder name is not one); a name without an ending
// gets defaultEnding (with or without its dot). Empty when the path names
// no file.
QStringList FileNames(const QString &chosenPath, const QString &defaultEnding, int images);

// Those of names that exist already.
QStringList ExistingFiles(const QStringList &names);

// entry i = trunc(65535 * (i * (1/65535))^exponent), in single precision.
void FillCurveTable(float exponent, std::vector<unsigned short> &table);

// Every value of source through the table into target (count values).
void ApplyCurve(const std::vector<unsigned short> &table, const unsigned short *source, unsigned short *target,
                size_t count);

// Writes one picture (interleaved 16-bit RGB, the series' size) to a path
// whose ending names the format; true when the file is there, complete.
using PictureWriter = std::function<bool(const QString &path, const unsigned short *picture)>;

enum class EWriteResult
{
    eWritten,
    eNoMemory,   // the working copy could not be had: nothing written
    eWriteFailed // a file could not be written: nothing written
};

// Writes the series of choice from source (width x height) to names (one
// per image). progress(k) after image k of images was staged. On
// eWriteFailed, failedName holds the file that could not be written.
EWriteResult Write(const unsigned short *source, int width, int height, const SCountChoice &choice,
                   const QStringList &names, const PictureWriter &writer, const std::function<void(int)> &progress,
                   QString *failedName = nullptr);

// The staged name of a series file: beside it, hidden, with its ending kept
// so that the writer picks the same format.
QString StagedName(const QString &name);
} // namespace ExposureSeriesExport
