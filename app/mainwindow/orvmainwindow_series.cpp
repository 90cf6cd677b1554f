// Creating an exposure series from the result image: the count question, the
// save dialog, the numbered files written all or not at all, the question
// before files that exist already are replaced, and the offer to open the
// written series in the external editor.

#include "app/mainwindow/orvmainwindow.h"

#include "app/frame/guistyle.h"
#include "helper/options.h"
#include "app/frame/orvdialogs.h"
#include "app/frame/orvprogresswindow.h"
#include "app/options/orvoptionswindow.h"
#include "app/frame/GUI_LineEdit.h"
#include "engine/core/MP_calc_settings.h"
#include "model/exposureseries.h"
#include "model/cameradata.h"
#include "model/export/exposureseries_export.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <algorithm>

namespace {

constexpr unsigned int kSeriesCategory = 18;
constexpr int kImageQuality = 100;
constexpr int kProposedNameLength = 30;
const char *const kDialogPathKey = "lastDialogPath";
// Both types list the TIFF files of either ending, so that the folder's
// photos show whichever type is chosen; the first ending is the one written.
const char *const kFilters[] = {"TIF 8-Bit (*.tif *.tiff)", "TIFF 16-Bit (*.tiff *.tif)"};
const char *const kPreselectedFilter = "TIFF 16-Bit (*.tiff *.tif)";

const char *const kCountBoxSheet =
    "QLabel { color: #STYLE_TEXTCOLOR; } QMessageBox { background-color: #STYLE_BACKGROUND; } QPushButton { "
    "min-width:160px; min-height: 20px;  background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 "
    "#STYLE_BACKGROUND+3, stop: 1 #STYLE_BACKGROUND+2); border: 1px solid qlineargradient(x1: 0, y1: 0, x2: 0, y2: "
    "1, stop: 0 #STYLE_BORDERCOLOR+1, stop: 1 #STYLE_BORDERCOLOR+3); border-radius: STYLE_BORDERRADIUS-1; color: "
    "#STYLE_TEXTCOLOR+1; } QPushButton:hover { background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: "
    "0 #STYLE_MAINCOLOR-2, stop: 1 #STYLE_MAINCOLOR-2); border-radius: STYLE_BORDERRADIUS-1; border: 1px solid "
    "#STYLE_MAINCOLOR+3; }";

QString SeriesText(const char *text) { return QCoreApplication::translate("CExposureSeries", text); }

// The ending a filter of the dialog writes, without its dot.
QString EndingOfSeriesFilter(const QString &filter)
{
    const qsizetype open = filter.indexOf(QStringLiteral("(*."));
    if (open < 0)
        return QStringLiteral("tiff");
    qsizetype close = filter.indexOf(QLatin1Char(' '), open);
    if (close < 0)
        close = filter.indexOf(QLatin1Char(')'), open);
    return close > open ? filter.mid(open + 3, close - open - 3) : QStringLiteral("tiff");
}

// The count box sits in the upper half of the screen, left of its centre;
// on a low screen that place lies above the top edge, so the box is moved
// back into the screen's work area once its size is known.
class CSeriesCountBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        const QScreen *screen = QGuiApplication::primaryScreen();
        if (!screen)
            return;
        const QRect screenRect = screen->geometry();
        const int cx = screenRect.left() + (screenRect.right() - screenRect.left() + 1) / 2;
        const int cy = screenRect.top() + (screenRect.bottom() - screenRect.top() + 1) / 2;
        const QRect available = screen->availableGeometry();
        const QSize frame = frameGeometry().size();
        // A box larger than the work area keeps its top-left corner inside.
        const int x = std::max(available.left(), std::min(cx - 50, available.right() + 1 - frame.width()));
        const int y = std::max(available.top(), std::min(cy - 428, available.bottom() + 1 - frame.height()));
        move(x, y);
    }
};

} // namespace

void OrvMainWindow::createExposureSeries() { createExposureSeries(QString()); }

int OrvMainWindow::askExposureSeriesCount()
{
    CSeriesCountBox box;
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(SeriesText(QT_TRANSLATE_NOOP("CExposureSeries", "Belichtungsreihe erzeugen")));
    box.setText(SeriesText(QT_TRANSLATE_NOOP("CExposureSeries", "Belichtungsreihe erzeugen")));
    const char *const question =
        QT_TRANSLATE_NOOP("CExposureSeries", "Wie viele Belichtungen soll die Belichtungsreihe beinhalten?");
    box.setInformativeText(SeriesText(question));
    QPushButton *buttons[ExposureSeriesExport::kChoiceCount] = {};
    for (int i = 0; i < ExposureSeriesExport::kChoiceCount; ++i)
        buttons[i] =
            box.addButton(SeriesText(ExposureSeriesExport::kCountChoices[i].button), QMessageBox::ActionRole);
    box.addButton(SeriesText(QT_TRANSLATE_NOOP("CExposureSeries", "Abbrechen")), QMessageBox::RejectRole);
    box.setStyleSheet(GUI::ReplaceStyleSheetCodes(QString::fromLatin1(kCountBoxSheet)));
    // Placed when shown; moved now already, so that the dialog does not centre itself.
    box.move(0, 0);
    box.exec();
    for (int i = 0; i < ExposureSeriesExport::kChoiceCount; ++i)
        if (box.clickedButton() == buttons[i])
            return i;
    return -1;
}

QString OrvMainWindow::askExposureSeriesPath()
{
    QString resultsFolder;
    const QString startFolder = resultDialogStartFolder(&resultsFolder);

    QString name = m_pExposureSeries ? m_pExposureSeries->GetMergedFilename(kProposedNameLength) : QString();
    if (name.isEmpty())
        name = tr("MyImage");

    QFileDialog dialog(this, tr("Belichtungsreihe exportieren"), startFolder,
                       QStringLiteral("%1;;%2").arg(QLatin1String(kFilters[0]), QLatin1String(kFilters[1])));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's own dialog, so that the name is read as typed. The chosen name is
    // never written itself, so the dialog does not ask about it; the files
    // that are written are asked about once, together.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.selectNameFilter(QLatin1String(kPreselectedFilter));
    dialog.selectFile(startFolder + QLatin1Char('/') + name);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QString chosen = dialog.selectedFiles().value(0);
    if (chosen.isEmpty() || QFileInfo(chosen).isDir())
        return {};
    if (resultsFolder.isEmpty())
        pathToFolderSettings(chosen, QLatin1String(kDialogPathKey), true);
    // A name without an ending of the dialog's types is written in the type
    // of the chosen filter ("bild", "my.photo" and "bild." alike); the
    // dialog does not add it.
    const QString suffix = QFileInfo(chosen).suffix();
    if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff"))
        return chosen;
    QString base = chosen;
    while (base.endsWith(QLatin1Char('.')))
        base.chop(1);
    return base + QLatin1Char('.') + EndingOfSeriesFilter(dialog.selectedNameFilter());
}

bool OrvMainWindow::askReplaceSeriesFiles(const QStringList &existing)
{
    QStringList shown;
    for (const QString &file : existing)
        shown << QDir::toNativeSeparators(file);
    const QString text =
        tr("Diese Dateien gibt es schon:\n%1\nSollen sie ersetzt werden?").arg(shown.join(QLatin1Char('\n')));
    OrvMessageBox box(this, QMessageBox::Question, tr("Belichtungsreihe exportieren"), text, tr("Ja"), tr("Nein"));
    box.setStyleSheet(QStringLiteral("QPushButton{min-width:50px; min-height: 20px}"));
    box.exec();
    return box.YesClicked();
}

void OrvMainWindow::createExposureSeries(QString path)
{
    int width = 0;
    int height = 0;
    if (!GetActualResultBuffer(&width, &height))
        return;

    const int choiceIndex = askExposureSeriesCount();
    if (choiceIndex < 0)
        return;
    const ExposureSeriesExport::SCountChoice &choice = ExposureSeriesExport::kCountChoices[choiceIndex];

    if (path.isEmpty()) {
        path = askExposureSeriesPath();
        if (path.isEmpty())
            return;
    }
    const QStringList names = ExposureSeriesExport::FileNames(
        path, EndingOfSeriesFilter(QLatin1String(kPreselectedFilter)), choice.images);
    if (names.isEmpty())
        return;
    const QStringList existing = ExposureSeriesExport::ExistingFiles(names);
    if (!existing.isEmpty() && !askReplaceSeriesFiles(existing))
        return;

    // The tiles wait while the series is written.
    pausePresetPreviews();
    bool switched = false;
    if (COptions::getInstance()->m_bUsePreviewBuffers && MP_UI_GetPreviewScalingFactor() < 1.0f) {
        saveResultTogglePreviewMode();
        switched = true;
        pausePresetPreviews();
    }

    auto result = ExposureSeriesExport::EWriteResult::eWriteFailed;
    {
        OrvProgressThread progress(1, 0);
        OrvProgressThread::OpenCategory(kSeriesCategory, true);
        OrvProgressThread::SetTitle(ePROGRESS_TITLE_CREATE_SERIES);
        OrvProgressThread::AddMessage(kSeriesCategory, tr("Belichtungsreihe wird erzeugt."), eMESSAGE_NORMAL, 0.0f);

        // Read after the switch above: the full-size result, in its own size.
        unsigned short *source = GetActualResultBuffer(&width, &height);
        // Every image of the series is the photo taken: each carries the
        // master's camera data and profile, as far as its type can.
        const CExposure *photo = m_pExposureSeries ? m_pExposureSeries->m_pMaster : nullptr;
        const QString masterPath = photo ? photo->m_sFilePath : QString();
        // Each image stands for its own exposure: the curve of exponent e
        // darkens or brightens the photo by log2(1/e) stops, as a shutter
        // open 1/e as long would have.
        const SCameraData camera = photo ? CameraDataOf(*photo) : SCameraData();
        const std::vector<float> exponents = ExposureSeriesExport::Exponents(choice);
        QString failed;
        result = ExposureSeriesExport::Write(
            source, width, height, choice, names,
            [&](const QString &file, const unsigned short *picture) {
                SCameraData own = camera;
                for (qsizetype k = 0; k < names.size() && size_t(k) < exponents.size(); ++k)
                    if (ExposureSeriesExport::StagedName(names[k]) == file && exponents[size_t(k)] > 0.0f)
                        own.exposureTime = camera.exposureTime / exponents[size_t(k)];
                return SaveImageFile(file, const_cast<unsigned short *>(picture), kImageQuality, false, width, height,
                                     masterPath, nullptr, &own);
            },
            [&choice](int k) { OrvProgressThread::AddMessage(kSeriesCategory, float(k) / float(choice.images)); },
            &failed);
        switch (result) {
        case ExposureSeriesExport::EWriteResult::eWritten:
            OrvProgressThread::AddMessage(kSeriesCategory, 1.0f);
            break;
        case ExposureSeriesExport::EWriteResult::eNoMemory:
            OrvProgressThread::AddMessage(kSeriesCategory,
                                          tr("Nicht genug Arbeitsspeicher für die Belichtungsreihe verfügbar."),
                                          eMESSAGE_ERROR, 1.0f);
            break;
        case ExposureSeriesExport::EWriteResult::eWriteFailed:
            OrvProgressThread::AddMessage(
                kSeriesCategory,
                tr("Die Belichtungsreihe wurde nicht gespeichert: %1 konnte nicht erstellt werden.")
                    .arg(QDir::toNativeSeparators(failed)),
                eMESSAGE_ERROR, 1.0f);
            break;
        }
        progress.Quit();
    }

    if (switched)
        saveResultTogglePreviewMode();
    resumePresetPreviews();

    // Only a series that is there is handed on.
    if (result != ExposureSeriesExport::EWriteResult::eWritten || !askOpenSeriesInEditor())
        return;
    HandleStatisticValue(QStringLiteral("m_iExposureSeriesExported"), 1);
    QStringList files;
    for (const QString &name : names)
        files << QDir::toNativeSeparators(name);
    startExternalProgram(QDir::toNativeSeparators(selectedExternalProgram()), files);
}

bool OrvMainWindow::askOpenSeriesInEditor()
{
    OrvMessageBox box(this, QMessageBox::Question, tr("Automatisch öffnen"),
                      tr("Soll die erzeugte Belichtungsreihe in Ihrem externen Editor geöffnet werden?"), tr("Ja"),
                      tr("Nein"));
    box.setStyleSheet(QStringLiteral("QPushButton{min-width:50px; min-height: 20px}"));
    box.exec();
    return box.YesClicked();
}
