// Saving the result image: the save dialog with the remembered format and
// folder, the optional full-size recomputation of a preview-mode result, and
// the write itself under a progress window.
//
// Everything the save switches off for its duration (the preset-tile
// previews, the preview mode) is switched back on before it returns, also
// when the user cancels.

#include "app/mainwindow/orvmainwindow.h"

#include "helper/options.h"
#include "app/frame/orvdialogs.h"
#include "app/frame/orvprogresswindow.h"
#include "app/mainwindow/orvmainwindow_savecrop.h"
#include "app/crop/orvcropwindow.h"
#include "app/options/orvoptionswindow.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "app/views/orvimagepreview.h"
#include "app/frame/GUI_LineEdit.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/inifile.h"
#include "model/exposure.h"
#include "model/exposureseries.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>
#include <QtCore/QStandardPaths>
#include <QtGui/QAction>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QPushButton>

#include <utility>

namespace {

constexpr unsigned int kSaveCategory = 4;
constexpr int kImageQuality = 100;
constexpr int kProposedNameLength = 30;

const char *const kFormatSettingsFile = "lastsaveformat.ini";
const char *const kFormatKey = "lastSavedFormat";
const char *const kDialogPathKey = "lastDialogPath";

// The format codes in code order: the ending that sets a code and the
// dialog filter the code preselects. No ending is the end of another one
// (".tiff" does not end with ".tif"), so at most one row matches a path.
struct SResultFormat
{
    const char *ending;
    const char *filter;
};
constexpr SResultFormat kResultFormats[] = {
    {".tif", "TIF 8-Bit (*.tif)"},
    {".jpg", "Jpeg 8-Bit (*.jpg)"},
    {".tiff", "TIFF 16-Bit (*.tiff)"},
    {".hdr", "Radiance RGBE (*.hdr)"},
    {".exr", "Open EXR (*.exr)"},
    {".tif32", "TIFF 32-Bit (*.tif32 *.tif)"},
    {".pfm", "Portable Floatmap 32-Bit (*.pfm)"},
    {".png", "PNG 16-Bit (*.png)"},
    {".jp2", "Jpeg 16-Bit (*.jp2)"},
    {".ppm", "PPM 16-Bit (*.ppm)"},
};
constexpr unsigned int kFormatCount = sizeof kResultFormats / sizeof kResultFormats[0];
// A first save offers JPEG.
constexpr unsigned int kFirstSaveFormat = 1;

OrvMainWindow::ResultSaveDialog &ResultSaveDialogSlot()
{
    static OrvMainWindow::ResultSaveDialog dialog;
    return dialog;
}

OrvMainWindow::SaveResultQuestion &SaveResultQuestionSlot()
{
    static OrvMainWindow::SaveResultQuestion question;
    return question;
}

QString FilterOfFormat(unsigned int code)
{
    return code < kFormatCount ? QString::fromLatin1(kResultFormats[code].filter) : QString();
}

// The ending the filter writes, empty for a filter of no format.
QString EndingOfFilter(const QString &filter)
{
    for (const SResultFormat &format : kResultFormats)
        if (filter == QLatin1String(format.filter))
            return QString::fromLatin1(format.ending);
    return {};
}

// The sample depth of a type in the list: 8, 16, or 32 for the float types.
int DepthOfEnding(const QString &ending)
{
    if (ending == QLatin1String(".tif") || ending == QLatin1String(".jpg"))
        return 8;
    if (ending == QLatin1String(".tiff") || ending == QLatin1String(".png") || ending == QLatin1String(".jp2") ||
        ending == QLatin1String(".ppm"))
        return 16;
    return ending.isEmpty() ? 0 : 32;
}

// A name's ending of a type the program writes, in the letters the writer
// knows it by (".jpeg" is its ".jpg"); empty for any other name.
QString TypedEnding(const QString &name)
{
    for (const SResultFormat &format : kResultFormats) {
        const QLatin1String known(format.ending);
        if (name.size() > known.size() && name.endsWith(known, Qt::CaseInsensitive))
            return known;
    }
    if (name.size() > 5 && name.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive))
        return QStringLiteral(".jpeg");
    return {};
}

// The save dialog of the result: Qt's own, so that the name is completed
// before the dialog asks whether an existing file is to be replaced.
class CResultSaveDialog : public QFileDialog
{
public:
    // originals: the files of the open series, which a result must not
    // replace on a plain Enter.
    CResultSaveDialog(QWidget *parent, const QString &title, const QString &folder, const QString &filters,
                      QStringList originals)
        : QFileDialog(parent, title, folder, filters)
        , m_Originals(std::move(originals))
    {
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
        setOption(QFileDialog::DontUseNativeDialog);
        // The name shown follows the type the user picks.
        connect(this, &QFileDialog::filterSelected, this, [this](const QString &filter) {
            const QString shown = selectedFiles().value(0);
            if (!shown.isEmpty() && !QFileInfo(shown).isDir())
                selectFile(QFileInfo(OrvMainWindow::ResultPathWithEnding(shown, filter)).fileName());
        });
    }

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (!files.isEmpty()) {
            const QString completed = OrvMainWindow::TypedResultPath(files.first(), selectedNameFilter());
            if (completed != files.first()) {
                // selectFile leaves the name field as it is while the field
                // has the focus, which it has when the user typed the name.
                if (QWidget *focused = focusWidget())
                    focused->clearFocus();
                selectFile(completed);
            }
            if (IsOriginal(completed)) {
                // Qt's own question would only name the file; this one says
                // that it is the photo the result comes from, and No is the
                // answer Enter gives.
                OrvMessageBox question(this, QMessageBox::Warning, windowTitle(),
                                       OrvMainWindow::tr("\"%1\" ist das Originalfoto dieses Dokuments.\n"
                                                         "Soll das Original durch das Ergebnis ersetzt werden?")
                                           .arg(QFileInfo(completed).fileName()),
                                       OrvMainWindow::tr("Ja"), OrvMainWindow::tr("Nein"));
                question.exec();
                if (!question.YesClicked())
                    return;
                const bool confirmed = testOption(QFileDialog::DontConfirmOverwrite);
                setOption(QFileDialog::DontConfirmOverwrite, true);
                QFileDialog::accept();
                setOption(QFileDialog::DontConfirmOverwrite, confirmed);
                return;
            }
        }
        QFileDialog::accept();
    }

private:
    bool IsOriginal(const QString &path) const
    {
        const QString chosen = QFileInfo(path).canonicalFilePath();
        if (chosen.isEmpty())
            return false;
        for (const QString &original : m_Originals)
            if (QFileInfo(original).canonicalFilePath() == chosen)
                return true;
        return false;
    }

    QStringList m_Originals;
};

} // namespace

void OrvMainWindow::SetResultSaveDialog(ResultSaveDialog dialog) { ResultSaveDialogSlot() = std::move(dialog); }

void OrvMainWindow::SetSaveResultQuestion(SaveResultQuestion question)
{
    SaveResultQuestionSlot() = std::move(question);
}

void OrvMainWindow::saveResultImage() { saveResultImage(QString(), false); }

void OrvMainWindow::saveResultImage(QString path) { saveResultImage(std::move(path), false); }

bool OrvMainWindow::saveResultImage(QString path, bool bForSending)
{
    // The tiles wait while the result is saved and are rendered anew at the end.
    pausePresetPreviews();
    const auto resumePreviews = qScopeGuard([this] { resumePresetPreviews(); });

    const QString formatFile = m_strUserPath + QLatin1String(kFormatSettingsFile);

    // No crop and no caption unless the crop window hands them over.
    SCropData crop;
    bool cropHandedOn = false;

    if (path.isEmpty()) {
        if (saveResultPostProcessingDockShown() && m_pCropWindow) {
            const SCropResult framed = m_pCropWindow->Show();
            if (framed.m_bCancelled)
                return false;
            crop = framed.m_CropData;
            cropHandedOn = crop.m_bCropUsed || !crop.m_strSubTitle.isEmpty();
        }
        unsigned int formatCode = kFirstSaveFormat;
        if (QFileInfo(formatFile).isFile()) {
            CIniFile settings;
            settings.Read(formatFile);
            formatCode = settings.Value(QLatin1String(kFormatKey), 0u).toUInt();
        }
        path = saveResultAskForPath(formatCode, bForSending);
        if (path.isEmpty())
            return false;
    }

    if (!bForSending) {
        for (unsigned int code = 0; code < kFormatCount; ++code) {
            if (path.endsWith(QLatin1String(kResultFormats[code].ending), Qt::CaseSensitive)) {
                // The file also holds the remembered folder, which stays.
                CIniFile settings;
                settings.Read(formatFile);
                settings.SetValue(QLatin1String(kFormatKey), code);
                settings.Write(formatFile);
            }
        }
    }

    // Whether a point of interest shown in the dock is to be left out of the
    // saved image.
    const OrvPostProcessingDockWidget *dock = m_pPostProcessingDockWidget;
    const bool removePointOfInterest = saveResultPostProcessingDockShown() && dock && dock->m_pPOIButton &&
                                       dock->m_pPOIButton->isChecked() && dock->m_pPOIOnSaveButton &&
                                       dock->m_pPOIOnSaveButton->isChecked();
    bool removePointOfInterestNow = removePointOfInterest;

    bool recomputed = false;
    if (COptions::getInstance()->m_bUsePreviewBuffers && MP_UI_GetPreviewScalingFactor() < 1.0f &&
        saveResultAskRecompute(bForSending)) {
        if (removePointOfInterest && saveResultPostProcessingDockShown()) {
            m_pPostProcessingDockWidget->PreparePOIforSaveImage(false);
        }
        saveResultTogglePreviewMode();
        recomputed = true;
        // The full-size recomputation above already left the point out.
        removePointOfInterestNow = false;
    }

    // A recomputation may have started tiles again.
    pausePresetPreviews();

    if (removePointOfInterestNow && saveResultPostProcessingDockShown()) {
        m_pPostProcessingDockWidget->PreparePOIforSaveImage(true);
    }

    // Read after the switch above: the buffer is the one just computed, in
    // its own size.
    int width = 0;
    int height = 0;
    unsigned short *buffer = GetActualResultBuffer(&width, &height);
    const bool hdrResult = IsHDRView();
    const QString masterPath =
        m_pExposureSeries && m_pExposureSeries->m_pMaster ? m_pExposureSeries->m_pMaster->m_sFilePath : QString();

    HandleStatisticValue(QStringLiteral("m_iImagesSaved"), 1);

    bool written = false;
    {
        OrvProgressThread progress(1, 0);
        OrvProgressThread::OpenCategory(kSaveCategory, false);
        OrvProgressThread::AddMessage(kSaveCategory, tr("Speichern wird vorbereitet."), eMESSAGE_NORMAL);
        OrvProgressThread::SetTitle(ePROGRESS_TITLE_SAVE_IMAGE);
        // The writer reports its own failures in the progress window.
        written = SaveImageFile(path, buffer, kImageQuality, hdrResult, width, height, masterPath,
                      cropHandedOn ? &crop : nullptr);
        progress.Quit();
    }

    if (recomputed)
        saveResultTogglePreviewMode();
    if (removePointOfInterest && saveResultPostProcessingDockShown()) {
        m_pPostProcessingDockWidget->RecoverPOIforSaveImage(true);
    }
    return written;
}

bool OrvMainWindow::saveResultPostProcessingDockShown() const
{
    return m_pPostProcessingDockWidget && m_pPostProcessingDockWidget->isVisible();
}

QString OrvMainWindow::ResultPathWithEnding(const QString &path, const QString &filter)
{
    const QString ending = EndingOfFilter(filter);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    if (ending.isEmpty() || name.isEmpty() || name.endsWith(ending, Qt::CaseSensitive))
        return path;
    // An ending of another type (or this one in other letters) gives way to
    // the chosen type's; any other name keeps all it has.
    const QString typed = TypedEnding(name);
    return path.left(slash + 1) + name.left(name.size() - typed.size()) + ending;
}

QString OrvMainWindow::TypedResultPath(const QString &path, const QString &filter)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    const QString typed = TypedEnding(name);
    if (typed.isEmpty())
        return ResultPathWithEnding(path, filter);
    // The user named the type: the ending stays, in the writer's letters.
    const QString ending = typed == QLatin1String(".jpeg") ? QStringLiteral(".jpg") : typed;
    return path.left(slash + 1) + name.left(name.size() - typed.size()) + ending;
}

QString OrvMainWindow::ResultWriterPath(const QString &path, const QString &filter)
{
    // .png and .tif are written at more than one depth: the depth of the
    // type chosen in the list, as near as the ending allows (a PNG holds no
    // floats). Every other ending has one type.
    const int depth = DepthOfEnding(EndingOfFilter(filter));
    const auto replaced = [&path](qsizetype cut, const char *ending) {
        return path.left(path.size() - cut) + QLatin1String(ending);
    };
    if (path.endsWith(QLatin1String(".png"), Qt::CaseSensitive) && depth == 8)
        return replaced(4, ".pn8");
    if (path.endsWith(QLatin1String(".tif"), Qt::CaseSensitive) && depth == 16)
        return replaced(4, ".tif16");
    if (path.endsWith(QLatin1String(".tif"), Qt::CaseSensitive) && depth == 32)
        return replaced(4, ".tif32");
    return path;
}

QString OrvMainWindow::resultDialogStartFolder(QString *resultsFolder) const
{
    // The options' results folder, when set, always wins and is never
    // replaced by the remembered one. A folder that is gone is passed over,
    // so that the dialog never falls back on the program's working folder.
    *resultsFolder = m_pOptionsWindow && m_pOptionsWindow->m_pPathLineEdit[OrvOptionsWindow::PATH_RESULTS]
                         ? m_pOptionsWindow->m_pPathLineEdit[OrvOptionsWindow::PATH_RESULTS]->text()
                         : QString();
    QString startFolder = pathfromFolderSettings(QLatin1String(kDialogPathKey));
    if (!startFolder.isEmpty() && !QFileInfo(startFolder).isDir())
        startFolder.clear();
    if (!resultsFolder->isEmpty() && QFileInfo(*resultsFolder).isDir())
        startFolder = *resultsFolder;
    if (startFolder.isEmpty())
        startFolder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!QFileInfo(startFolder).isDir())
        startFolder = QDir::homePath();
    return startFolder;
}

QString OrvMainWindow::saveResultAskForPath(unsigned int formatCode, bool bForSending)
{
    QString resultsFolder;
    const QString startFolder = resultDialogStartFolder(&resultsFolder);

    // A code whose filter is not in the list leaves the dialog on its first
    // filter; the proposed name carries the ending of the filter shown.
    QString selectedFilter = FilterOfFormat(formatCode);
    const QStringList filters = m_strImageSaveFilter.split(QStringLiteral(";;"));
    const QString shownFilter = filters.contains(selectedFilter) ? selectedFilter : filters.value(0);

    QString name = m_pExposureSeries ? m_pExposureSeries->GetMergedFilename(kProposedNameLength) : QString();
    if (name.isEmpty())
        name = tr("MyImage");
    const QString proposedPath = startFolder + QLatin1Char('/') + name + EndingOfFilter(shownFilter);
    const QString title = tr("Ergebnisbild speichern");

    QString chosen;
    if (ResultSaveDialogSlot()) {
        chosen = ResultSaveDialogSlot()(this, title, proposedPath, m_strImageSaveFilter, selectedFilter);
    } else {
        QStringList originals;
        if (m_pExposureSeries)
            for (const CExposure *exposure : m_pExposureSeries->m_vecExposures)
                if (exposure)
                    originals << exposure->m_sFilePath;
        CResultSaveDialog dialog(this, title, startFolder, m_strImageSaveFilter, originals);
        dialog.selectNameFilter(shownFilter);
        dialog.selectFile(proposedPath);
        if (dialog.exec() == QDialog::Accepted) {
            // The file the dialog named, written in the type its ending and
            // the chosen type give.
            chosen = dialog.selectedFiles().value(0);
            if (!chosen.isEmpty())
                chosen = ResultWriterPath(chosen, dialog.selectedNameFilter());
        }
    }

    if (!chosen.isEmpty() && resultsFolder.isEmpty() && !bForSending)
        pathToFolderSettings(chosen, QLatin1String(kDialogPathKey), true);
    return chosen;
}

bool OrvMainWindow::saveResultAskRecompute(bool bForSending)
{
    const QString text =
        bForSending ? tr("Preview-Modus! Neu berechnen für SendTo?") : tr("Preview-Modus! Neu berechnen?");
    if (SaveResultQuestionSlot())
        return SaveResultQuestionSlot()(text);
    OrvMessageBox box(this, QMessageBox::Question, tr("Warnung"), text, tr("Ja"), tr("Nein"));
    box.setStyleSheet(QStringLiteral("QPushButton{min-width:50px; min-height: 20px}"));
    box.SetYesIsStandardButton();
    box.exec();
    return box.YesClicked();
}

void OrvMainWindow::saveResultTogglePreviewMode()
{
    // Through the preview's button when it shows the other mode, so that it
    // keeps showing the mode; its toggle reaches previewModeToggled.
    const bool wanted = !COptions::getInstance()->m_bUsePreviewBuffers;
    QPushButton *button = m_pImagePreview ? m_pImagePreview->m_pPreviewModeButton : nullptr;
    if (button && button->isCheckable() && button->isChecked() != wanted) {
        button->setChecked(wanted);
        return;
    }
    previewModeToggled(wanted);
}
