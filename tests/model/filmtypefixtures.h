#pragma once
// The shipped film-type file as the post-processing dock reads it: the
// "operator" elements it takes, in file order, and their film-type records.
// Shared by the tests of the file itself and of the pipeline's film-type
// stage.

#include "model/postprocessing.h"

#include <QtCore/QSize>
#include <QtCore/QString>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace filmtypes
{
constexpr int kMaxFilmTypes = 512;
constexpr int kMaxVersion = 300;

// One "operator" element of the file, its attributes as text.
struct SElement
{
    qint64 line = 0;
    std::map<std::string, QString> attributes;

    QString Name() const;
    bool IsSeparator() const { return Name().contains(QStringLiteral("Separator")); }
    // The film-type record as the dock fills it: every field read as a
    // number with a "." decimal point; missing or unreadable gives the
    // field's neutral value.
    SFilmTypeRecord Record() const;
};

// The elements the dock takes into its list, in file order, and the outcome
// of parsing.
struct SFilmFile
{
    QString rootName;
    QString error;
    std::vector<SElement> taken;
    int skipped = 0;
};

SFilmFile ReadFilmFile(const QString &path);

// The file installed beside the program, read once.
const SFilmFile &ShippedFile();

// The shipped film types (separators left out), film type k at index k.
std::vector<const SElement *> FilmTypes();

// Runs the film-type stage's steps of one record at intensity s and graining
// g one after the other on the w x h picture b through the OpenCL manager, in
// the stage's order; the kernel left out is not run. b previews a picture of
// the size full (b's own size when empty), which sets the operators' preview
// scale. Returns the kernels run, in order.
std::vector<std::string> FilmStepsByHand(const SFilmTypeRecord &film, float s, float g, uint16_t *b, int w, int h,
                                         const char *leftOut = nullptr, const QSize &full = QSize());
} // namespace filmtypes
