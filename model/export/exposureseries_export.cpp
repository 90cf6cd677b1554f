/*
 * Derives a series of darker to brighter pictures from one 16-bit picture and writes them as
 * numbered files. FileNames turns the chosen path into the targets, which ExistingFiles can check
 * beforehand. Write then takes one exponent after another, builds its 65536-entry table, maps the
 * source through it and hands the result to the caller's writer under a staged name. The renaming
 * to the targets starts only after the last image was staged.
 */
#include "model/export/exposureseries_export.h"

#include "engine/core/stagedfile.h"
#include "model/fileentries.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <cmath>
#include <iostream>
#include <memory>
#include <new>

namespace ExposureSeriesExport
{
// An exponent above 1 darkens and one below 1 brightens. The factors are powers of two, so the
// middle image gets exactly 1: five images run 4, 2, 1, 0.5, 0.25.
const SCountChoice kCountChoices[kChoiceCount] = {
    {3, 4.0f, 0.25f, QT_TRANSLATE_NOOP("CExposureSeries", "Drei (-2, 0 EV, +2)")},
    {5, 4.0f, 0.5f, QT_TRANSLATE_NOOP("CExposureSeries", "Fünf (-2 .. 0 EV .. +2)")},
    {9, 16.0f, 0.5f, QT_TRANSLATE_NOOP("CExposureSeries", "Neun (-4 .. 0 EV .. +4)")},
};

std::vector<float> Exponents(const SCountChoice &choice)
{
    std::vector<float> exponents;
    float e = choice.firstExponent;
    for (int k = 0; k < choice.images; ++k, e *= choice.factor)
        exponents.push_back(e);
    return exponents;
}

QStringList FileNames(const QString &chosenPath, const QString &defaultEnding, int images)
{
    const QFileInfo info(chosenPath);
    const QString name = info.fileName();
    if (name.isEmpty() || images < 1)
        return {};
    const QString folder = chosenPath.left(chosenPath.size() - name.size());
    QString base = name;
    QString ending = defaultEnding.startsWith(QLatin1Char('.')) ? defaultEnding.mid(1) : defaultEnding;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot does not start an ending: ".bild" stays whole as the base and takes the
    // default ending, while "bild.tif" splits into "bild" and "tif".
    if (dot > 0 && dot + 1 < name.size()) {
        base = name.left(dot);
        ending = name.mid(dot + 1);
    } else if (dot > 0) {
        base = name.left(dot); // "bild." ends in its dot only
    }
    QStringList names;
    for (int k = 1; k <= images; ++k)
        names << QStringLiteral("%1%2_%3.%4").arg(folder, base).arg(k, 2, 10, QLatin1Char('0')).arg(ending);
    return names;
}

QStringList ExistingFiles(const QStringList &names)
{
    QStringList existing;
    for (const QString &name : names)
        if (FileEntries::Exists(name))
            existing << name;
    return existing;
}

void FillCurveTable(float exponent, std::vector<unsigned short> &table)
{
    constexpr float kNorm = 1.0f / 65535.0f;
    table.resize(65536);
    // The cast truncates. With exponent 4, entry 32768 becomes 4096; with 0.25 it becomes 55108.
    // The ends 0 and 65535 keep their values for every positive exponent.
    for (int i = 0; i < 65536; ++i)
        table[size_t(i)] = static_cast<unsigned short>(65535.0f * std::pow(float(i) * kNorm, exponent));
}

void ApplyCurve(const std::vector<unsigned short> &table, const unsigned short *source, unsigned short *target,
                size_t count)
{
    const unsigned short *t = table.data();
    for (size_t i = 0; i < count; ++i)
        target[i] = t[source[i]];
}

// "out/bild_01.tif" becomes "out/.bild_01.part.tif". Staying in the target's folder lets the later
// step be a plain rename.
QString StagedName(const QString &name)
{
    const QFileInfo info(name);
    const QString file = info.fileName();
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    const QString ending = dot >= 0 ? file.mid(dot) : QString();
    return name.left(name.size() - file.size()) + QLatin1Char('.') + file.left(dot >= 0 ? dot : file.size()) +
           QStringLiteral(".part") + ending;
}

EWriteResult Write(const unsigned short *source, int width, int height, const SCountChoice &choice,
                   const QStringList &names, const PictureWriter &writer, const std::function<void(int)> &progress,
                   QString *failedName)
{
    if (!source || width < 1 || height < 1 || names.size() != choice.images)
        return EWriteResult::eWriteFailed;
    // Widened before multiplying, since width * height * 3 can exceed the range of int for large
    // pictures.
    const size_t count = size_t(width) * size_t(height) * 3;
    // A series of identical pictures is no series: without its working copy
    // nothing is written.
    std::unique_ptr<unsigned short[]> copy(new (std::nothrow) unsigned short[count]);
    if (!copy)
        return EWriteResult::eNoMemory;

    QStringList staged;
    auto discard = [&staged] {
        for (const QString &s : std::as_const(staged))
            QFile::remove(s);
    };
    std::vector<unsigned short> table;
    const std::vector<float> exponents = Exponents(choice);
    for (int k = 0; k < choice.images; ++k) {
        FillCurveTable(exponents[size_t(k)], table);
        // Each image starts from the untouched source, so rounding does not add up along the
        // series. The one buffer is overwritten in the next round, so the writer must be done with
        // it when it returns.
        ApplyCurve(table, source, copy.get(), count);
        const QString stagedName = StagedName(names[k]);
        if (!writer(stagedName, copy.get())) {
            // The failed file is not in the staged list yet, so discard would miss what the writer
            // may have left of it.
            QFile::remove(stagedName);
            discard();
            if (failedName)
                *failedName = names[k];
            return EWriteResult::eWriteFailed;
        }
        staged << stagedName;
        std::cout << "Exportiere " << names[k].toStdString() << std::endl;
        if (progress)
            progress(k + 1);
    }
    copy.reset();

    for (int k = 0; k < staged.size(); ++k) {
        if (!StagedFile::Commit(staged[k], names[k])) {
            // The ones before are in place already; the rest stay as they were.
            for (int j = k; j < staged.size(); ++j)
                QFile::remove(staged[j]);
            if (failedName)
                *failedName = names[k];
            return EWriteResult::eWriteFailed;
        }
    }
    return EWriteResult::eWritten;
}
} // namespace ExposureSeriesExport
