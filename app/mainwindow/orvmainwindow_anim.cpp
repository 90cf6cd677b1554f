// The two animation exports: the before/after frames of the open document
// (model/export/animframes.h) written as JPEG files through the window's image
// writer, then assembled into a QuickTime movie (model/export/movwriter.h) or placed
// beside a web page (model/export/webanimpage.h).
//
// What the exports never do: write frames other than the ones rendered, leave
// a half-written movie or page behind, or open what failed. The movie's
// frames wait in a private temporary folder; the movie and the page are
// staged and renamed into place only when complete. A failure ends the
// export with a message that names what failed.

#include "app/mainwindow/orvmainwindow.h"

#include "app/crop/cropsettings.h"
#include "app/crop/orvcropwindow.h"
#include "app/frame/orvdialogs.h"
#include "app/frame/orvprogresswindow.h"
#include "app/mainwindow/engineguard.h"
#include "app/options/orvoptionswindow.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/stagedfile.h"
#include "model/export/animframes.h"
#include "model/export/animstaging.h"
#include "model/exposure.h"
#include "model/exposureseries.h"
#include "model/fileentries.h"
#include "model/export/movwriter.h"
#include "model/export/webanimpage.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QFileDialog>

#include <cstdio>
#include <memory>
#include <utility>

namespace
{
constexpr unsigned int kAnimCategory = 14;
constexpr float kLoopShare = 0.995f;
// Web exports started within one second, each in a folder of its own.
constexpr int kMaxWebFoldersPerSecond = 1000;

OrvMainWindow::AnimOpener &AnimOpenerSlot()
{
    static OrvMainWindow::AnimOpener opener;
    return opener;
}

void OpenWithDesktop(const QString &path)
{
    const QUrl url = QUrl::fromLocalFile(path);
    if (AnimOpenerSlot())
        AnimOpenerSlot()(url);
    else
        QDesktopServices::openUrl(url);
}

QString ProductName() { return QCoreApplication::translate("Program", "VERSION_NAME ACUTIX"); }

// A staged file is committed only when it holds exactly what was meant.
bool HoldsExactly(const QString &staged, const QByteArray &content)
{
    QFile file(staged);
    return file.open(QIODevice::ReadOnly) && file.readAll() == content;
}

void ReportProgress(int frame)
{
    OrvProgressThread::AddMessage(kAnimCategory, float(frame + 1) / float(CAnimFrames::kFrameCount) * kLoopShare);
}

// The frame loop's time: the engine marked busy, the progress window of the
// export (category 14) that ends at 1.0, and no wait for the continue button
// after a failed frame: the export's own message says what failed.
class CAnimProgress
{
public:
    CAnimProgress(CEngineGuard &guard, EProgressTitle title) : m_Busy(guard), m_Progress(1, 0)
    {
        OrvProgressThread::OpenCategory(kAnimCategory, false);
        OrvProgressThread::SetTitle(title);
    }
    ~CAnimProgress()
    {
        OrvProgressThread::AddMessage(kAnimCategory, 1.0f);
        m_Progress.Quit();
    }
    CAnimProgress(const CAnimProgress &) = delete;
    CAnimProgress &operator=(const CAnimProgress &) = delete;

private:
    CEngineGuard::CScope m_Busy;
    OrvProgressThread::CNoContinueScope m_NoWait;
    OrvProgressThread m_Progress;
};

// The files and folders one web export made, removed again when it fails.
class CWrittenFiles
{
public:
    void AddFile(const QString &path) { m_Files.append(path); }
    void AddFolder(const QString &path) { m_Folders.prepend(path); }
    void RemoveAll()
    {
        for (const QString &file : std::as_const(m_Files))
            QFile::remove(file);
        // Only folders this export made, and only when nothing else is in them.
        for (const QString &folder : std::as_const(m_Folders))
            QDir().rmdir(folder);
        m_Files.clear();
        m_Folders.clear();
    }

private:
    QStringList m_Files;
    QStringList m_Folders;
};

} // namespace

struct OrvMainWindow::SAnimPictures
{
    unsigned short *result = nullptr;
    unsigned short *source = nullptr;
    int width = 0;
    int height = 0;
    SAnimSeriesInfo series;
    QString masterPath;
};

void OrvMainWindow::SetAnimOpener(AnimOpener opener) { AnimOpenerSlot() = std::move(opener); }

QString OrvMainWindow::MoviePath(const QString &chosen)
{
    if (chosen.endsWith(QLatin1String(".mov"), Qt::CaseInsensitive))
        return chosen;
    return chosen + QStringLiteral(".mov");
}

void OrvMainWindow::showAnimMessage(const QString &text)
{
    OrvMessageBox box(this, QMessageBox::Warning, tr("Warnung"), text, QString(), tr("Ok"));
    box.exec();
}

bool OrvMainWindow::animPictures(SAnimPictures &pictures)
{
    MP_ClearBuffer();
    int resultWidth = 0;
    int resultHeight = 0;
    pictures.result = GetActualResultBuffer(&resultWidth, &resultHeight);
    pictures.source = GetActualHDRBuffer(&pictures.width, &pictures.height);
    if (!pictures.result || !pictures.source || pictures.width < 1 || pictures.height < 1 ||
        resultWidth != pictures.width || resultHeight != pictures.height) {
        showAnimMessage(tr("Für eine Animation wird ein geöffnetes Bild gebraucht, dessen Ergebnis so groß ist wie "
                           "das Ausgangsbild."));
        return false;
    }
    if (const CExposureSeries *series = m_pExposureSeries) {
        pictures.series.open = true;
        pictures.series.fullWidth = series->m_iWidth;
        pictures.series.fullHeight = series->m_iHeight;
        pictures.series.depthMapWidth = series->m_iDepthMapWidth;
        pictures.series.depthMapHeight = series->m_iDepthMapHeight;
        pictures.series.depthMap = series->m_pDepthMap;
        if (series->m_pMaster)
            pictures.masterPath = series->m_pMaster->m_sFilePath;
    }
    return true;
}

std::unique_ptr<CAnimFrames> OrvMainWindow::animFrames(SAnimPictures &pictures, const SAnimSettings &settings,
                                                      bool video)
{
    // Not while another engine operation runs: the frames use its buffers.
    if (EngineGuard()->IsBusy()) {
        showAnimMessage(tr("Die Animation kann erst exportiert werden, wenn die laufende Berechnung beendet ist."));
        return nullptr;
    }
    if (!animPictures(pictures))
        return nullptr;
    auto frames = std::make_unique<CAnimFrames>(pictures.source, pictures.result, pictures.width, pictures.height,
                                                settings, pictures.series);
    const QSize target = video ? CAnimFrames::VideoTargetSize(pictures.width, pictures.height, settings.targetWidth)
                               : CAnimFrames::WebTargetSize(pictures.width, pictures.height, settings.targetWidth);
    if (!frames->Allocate(target))
        return nullptr;
    return frames;
}

QString OrvMainWindow::animStartFolder() const
{
    // The remembered folder, the options' results folder over it, and the
    // home folder when neither names a folder.
    return dialogStartFolder(OrvOptionsWindow::PATH_RESULTS, QDir::homePath(), QString());
}

void OrvMainWindow::CalcVideoAnim(bool copyMetadata, int quality, int targetWidth, int focalSelector,
                                  int lightSelector, int rotationSelector, int stereoMode, QString author,
                                  QString title)
{
    SAnimPictures pictures;
    const SAnimSettings settings{copyMetadata,     quality,    targetWidth, focalSelector, lightSelector,
                                 rotationSelector, stereoMode, author,      title};
    const std::unique_ptr<CAnimFrames> frames = animFrames(pictures, settings, true);
    MP_Buffer16 canvas =
        frames ? MP_Malloc16(size_t(CAnimFrames::kCanvasWidth) * CAnimFrames::kCanvasHeight * 3) : nullptr;
    if (!canvas)
        return;

    const QString stem = CAnimFrames::NameStem(ProductName(), QStringLiteral("_"), CAnimFrames::Now());
    pausePresetPreviews();
    const QString chosen = QFileDialog::getSaveFileName(this, tr("Video speichern"),
                                                        animStartFolder() + QLatin1Char('/') + stem,
                                                        QStringLiteral("Quicktime (*.mov)"));
    resumePresetPreviews();
    if (chosen.isEmpty())
        return;
    HandleStatisticValue(QStringLiteral("m_iVideoCreated"), 1);

    SCropData caption;
    caption.m_bCropUsed = true;
    caption.m_bTextBackground = true;
    caption.m_iFontSize = 0;
    caption.m_strSubTitle = CWebAnimPage::Caption(title, author);

    const QString moviePath = MoviePath(chosen);
    QString failure;
    {
        const CAnimProgress progress(*EngineGuard(), ePROGRESS_TITLE_VIDEO);

        // The frames wait in a folder of their own inside the per-user
        // folder, which goes with everything in it.
        QDir().mkpath(m_strUserPath);
        // The folder notes its movie first, so that the start after a kill
        // can remove the folder and the movie's staging with it.
        QTemporaryDir frameFolder(m_strUserPath + QLatin1String(AnimStaging::kVideoFrameFolder));
        QList<QByteArray> jpegs;
        if (!frameFolder.isValid() || !AnimStaging::NoteMovie(frameFolder.path(), moviePath))
            failure = tr("Der Ordner für die Einzelbilder konnte nicht angelegt werden.");
        for (int i = 0; failure.isEmpty() && i < CAnimFrames::kFrameCount; ++i) {
            // A frame that repeats the one before is its JPEG again.
            if (frames->RepeatsPrevious(i) && !jpegs.isEmpty()) {
                jpegs.append(jpegs.last());
                ReportProgress(i);
                continue;
            }
            const uint16_t *frame = frames->Render(i, true);
            CAnimFrames::PlaceOnCanvas(frame, frames->Target().width(), frames->Target().height(), canvas.get());
            const QString framePath = frameFolder.filePath(CWebAnimPage::FrameName(i));
            QByteArray jpeg;
            if (SaveImageFile(framePath, canvas.get(), quality, false, CAnimFrames::kCanvasWidth,
                              CAnimFrames::kCanvasHeight, copyMetadata ? pictures.masterPath : QString(),
                              &caption)) {
                QFile file(framePath);
                if (file.open(QIODevice::ReadOnly))
                    jpeg = file.readAll();
            }
            if (jpeg.isEmpty())
                failure = tr("Das Einzelbild %1 konnte nicht geschrieben werden.").arg(CWebAnimPage::FrameName(i));
            else
                jpegs.append(jpeg);
            ReportProgress(i);
        }
        if (failure.isEmpty()) {
            const QByteArray movie = CMovWriter::Build(jpegs);
            const bool written =
                !movie.isEmpty() && StagedFile::Save(moviePath, movie, [&movie](const QString &staged) {
                    return HoldsExactly(staged, movie);
                });
            if (!written)
                failure = tr("Das Video konnte nicht gespeichert werden: %1").arg(QDir::toNativeSeparators(moviePath));
        }
        for (int i = 0; frameFolder.isValid() && i < CAnimFrames::kFrameCount; ++i) {
            const QString framePath = frameFolder.filePath(CWebAnimPage::FrameName(i));
            if (QFileInfo::exists(framePath)) {
                const bool removed = QFile::remove(framePath);
                std::printf("Removed: %d - %s\n", removed ? 1 : 0, qPrintable(framePath));
            }
        }
        std::fflush(stdout);
    }
    if (!failure.isEmpty()) {
        showAnimMessage(failure);
        return;
    }
    OpenWithDesktop(moviePath);
}

void OrvMainWindow::CalcWebAnim(bool copyMetadata, int quality, int targetWidth, int focalSelector,
                                int lightSelector, int rotationSelector, int stereoMode, QString author,
                                QString title)
{
    SAnimPictures pictures;
    const SAnimSettings settings{copyMetadata,     quality,    targetWidth, focalSelector, lightSelector,
                                 rotationSelector, stereoMode, author,      title};
    const std::unique_ptr<CAnimFrames> frames = animFrames(pictures, settings, false);
    if (!frames)
        return;

    pausePresetPreviews();
    const QString folder = QFileDialog::getExistingDirectory(this, tr("Speicherpfad auswählen"), animStartFolder(),
                                                             QFileDialog::ShowDirsOnly);
    SCropResult crop;
    crop.m_bCancelled = folder.isEmpty();
    if (!folder.isEmpty() && m_pCropWindow)
        crop = m_pCropWindow->Show();
    resumePresetPreviews();
    if (crop.m_bCancelled)
        return;
    HandleStatisticValue(QStringLiteral("m_iWebAnimCreated"), 1);
    const SCropData cropData = crop.m_CropData;
    const bool cropHandedOn = cropData.m_bCropUsed || !cropData.m_strSubTitle.isEmpty();

    const QDateTime moment = CAnimFrames::Now();
    const QString stem =
        folder + QLatin1Char('/') + CAnimFrames::NameStem(ProductName(), QStringLiteral("_html_"), moment);
    QString failure;
    QString pagePath;
    {
        const CAnimProgress progress(*EngineGuard(), ePROGRESS_TITLE_WEB_ANIMATION);

        // Each export makes a folder of its own: a second one in the same
        // second gets "_2" and so on, and never writes over, or when it
        // fails removes, the first one's frames.
        CWrittenFiles written;
        QString output = stem;
        for (int n = 2; !QDir().mkdir(output); ++n) {
            if (!FileEntries::Exists(output) || n > kMaxWebFoldersPerSecond) {
                failure = tr("Der Ordner %1 konnte nicht angelegt werden.").arg(QDir::toNativeSeparators(output));
                break;
            }
            output = stem + QLatin1Char('_') + QString::number(n);
        }
        const QString sequence = output + QLatin1Char('/') + QLatin1String(CWebAnimPage::kSequenceFolder);
        if (failure.isEmpty()) {
            written.AddFolder(output);
            if (QDir().mkdir(sequence))
                written.AddFolder(sequence);
            else
                failure = tr("Der Ordner %1 konnte nicht angelegt werden.").arg(QDir::toNativeSeparators(sequence));
        }
        pagePath = output + QLatin1Char('/') + QLatin1String(CWebAnimPage::kPageName);

        const bool cutMargin = targetWidth >= 1;
        for (int i = 0; failure.isEmpty() && i < CAnimFrames::kFrameCount; ++i) {
            const uint16_t *frame = frames->Render(i, cutMargin);
            const QString framePath = sequence + QLatin1Char('/') + CWebAnimPage::FrameName(i);
            SCropData frameCrop = cropData;
            if (SaveImageFile(framePath, const_cast<uint16_t *>(frame), quality, false, frames->Target().width(),
                              frames->Target().height(), copyMetadata ? pictures.masterPath : QString(),
                              cropHandedOn ? &frameCrop : nullptr))
                written.AddFile(framePath);
            else
                failure = tr("Das Einzelbild %1 konnte nicht geschrieben werden.").arg(CWebAnimPage::FrameName(i));
            ReportProgress(i);
        }

        if (failure.isEmpty()) {
            SWebAnimPageTexts texts;
            texts.pageTitle = QStringLiteral("%1 %2 - %3")
                                  .arg(ProductName(), QCoreApplication::translate("Program", "ACUTIX VERSION_PRO"),
                                       QStringLiteral("V1.19.02653"));
            texts.title = title;
            texts.author = author;
            texts.createdWith = tr("Erstellt mit");
            texts.homepage = m_strHomepageURL;
            texts.moment = moment;
            const QByteArray page = CWebAnimPage::Build(texts);
            const auto check = [&page](const QString &staged) { return HoldsExactly(staged, page); };
            if (!StagedFile::Save(pagePath, page, check))
                failure = tr("Die Seite %1 konnte nicht gespeichert werden.").arg(QDir::toNativeSeparators(pagePath));
        }
        if (!failure.isEmpty())
            written.RemoveAll();
    }
    if (!failure.isEmpty()) {
        showAnimMessage(failure);
        return;
    }
    OpenWithDesktop(pagePath);
}
