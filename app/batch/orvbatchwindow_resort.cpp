// The rename-only mode: the mask controls and the copy pass that re-sorts
// the checked rows' files into the target folder instead of processing them.

#include "app/batch/orvbatchwindow.h"

#include "app/batch/orvbatchexposurewidget.h"
#include "app/batch/orvbatchoutput.h"
#include "app/batch/orvbatchresort.h"
#include "app/frame/GUI_LineEdit.h"
#include "app/frame/orvprogresswindow.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSignalBlocker>
#include <QtWidgets/QCheckBox>

namespace {

// Whether folder lies inside (or is) root, both existing.
bool Inside(const QString &folder, const QString &root)
{
    // canonicalFilePath follows links and gives an empty string for a path that does not exist, so
    // a missing folder or root counts as not inside. The slash added to the root keeps a mere name
    // prefix from matching: /out/ab is not inside /out/a.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return !canonicalRoot.isEmpty() && !canonical.isEmpty() &&
           (canonical == canonicalRoot || canonical.startsWith(canonicalRoot + QLatin1Char('/')));
}

} // namespace

void OrvBatchWindow::resortOnlyClicked()
{
    if (m_pResortOnlyCheckBox->isChecked()) {
        // The box only informs. It has the one button and its result is not read, so the mode
        // stays on once it closes.
        OrvMessageBox box(this, QMessageBox::Warning, tr("Warnung"), tr("Batch Dateisortierung wurde aktiviert."),
                          tr("Ok"), QString());
        box.exec();
    }
    SetResortOptionsVisible();
}

void OrvBatchWindow::resortMaskLineEditTextChanged()
{
    const QString text = m_pResortMaskLineEdit->text();
    const QString clean = BatchResort::CleanMask(text);
    if (clean == text)
        return;
    // setText would emit textChanged and bring control back here, so the signals are held while
    // the cleaned text goes in. It also moves the cursor to the end, hence the position saved
    // before and put back after. QLineEdit limits that position to the shorter text.
    const QSignalBlocker blocker(m_pResortMaskLineEdit);
    const int cursor = m_pResortMaskLineEdit->cursorPosition();
    m_pResortMaskLineEdit->setText(clean);
    m_pResortMaskLineEdit->setCursorPosition(cursor);
}

void OrvBatchWindow::resortMaskResetButtonClicked()
{
    m_pResortMaskLineEdit->setText(QString());
}

void OrvBatchWindow::resortMaskDefaultButtonClicked()
{
    m_pResortMaskLineEdit->setText(QString::fromLatin1(BatchResort::kDefaultMask));
}

// Runs on the GUI thread in place of a process thread. checked and titles are indexed like
// m_apBatchExposures, one entry for each slot, empty slots included. startBatchProcess has already
// dropped the rows' series, so the files come from the paths it had the rows remember. The saved
// and failed lists filled here are what batchProcessFinished reports.
void OrvBatchWindow::runResortPass(const QVector<bool> &checked, const QStringList &titles)
{
    const BatchResort::SMask mask = BatchResort::ParseMask(m_pResortMaskLineEdit->text());
    const QString target = QDir::cleanPath(m_pTargetLineEdit->text());
    const bool subfolders = m_pSubfolderPerSeriesCheckBox->isChecked();
    const bool deleteOriginals = m_pDeleteOriginalsCheckBox->isChecked();
    const int rows = int(m_apBatchExposures.size());
    auto failed = [this](const QString &from, const QString &to, const QString &reason) {
        const QString entry = QFileInfo(from).fileName() + QStringLiteral(" -> ") + to + QStringLiteral(": ") + reason;
        m_listFailedFiles << entry;
        OrvProgressThread::AddMessage(BatchOutput::kProgressCategory, tr("Kopieren fehlgeschlagen") + QLatin1Char(' ') + entry, 2);
    };
    // From the last row to the first, while the number given to FileName is rows - d: with three
    // rows, d = 2 is named 1 and d = 0 is named 3. An unchecked row still uses up its number, so
    // the names can have gaps.
    for (int d = rows - 1; d >= 0; --d) {
        OrvBatchExposureWidget *row = m_apBatchExposures[d];
        if (row && checked.value(d)) {
            QString dir = target;
            bool usable = true;
            if (subfolders) {
                dir += QLatin1Char('/') + BatchResort::FolderSafeTitle(titles.value(d));
                // The result of mkdir is not needed, since it is also false for a folder that
                // exists already. Inside decides instead: it refuses a folder that could not be
                // made and one that resolves to a place outside the target. Rows with the same
                // title share one folder.
                QDir().mkdir(dir);
                usable = Inside(dir, target);
            }
            const QVector<SExposure> files = row->FilePaths();
            for (int j = 0; j < files.size(); ++j) {
                const QString from = files.at(j).m_strPath;
                const QString name = QFileInfo(from).fileName();
                // The extension keeps its dot and its case: IMG_1.CR2 has its last dot at 5 and
                // yields .CR2. A name without a dot gets nothing appended.
                const int dot = name.lastIndexOf(QLatin1Char('.'));
                const QString extension = dot >= 0 ? name.mid(dot) : QString();
                const QString to = dir + QLatin1Char('/') + BatchResort::FileName(mask, rows - d, j + 1) + extension;
                // Must stay ahead of the NameTaken check, or a file that already has its final
                // name would be reported as a clash with itself.
                if (QFileInfo(to).absoluteFilePath() == QFileInfo(from).absoluteFilePath())
                    continue; // already named so: neither copied nor deleted
                if (!usable) {
                    failed(from, to, tr("Zielordner nicht verfügbar"));
                    continue;
                }
                // Existing files are not replaced. QFile::copy would refuse as well, but this
                // check gives the user a plain reason.
                if (BatchOutput::NameTaken(to)) {
                    failed(from, to, tr("Datei existiert bereits"));
                    continue;
                }
                QFile source(from);
                if (!source.copy(to)) {
                    failed(from, to, source.errorString());
                    continue;
                }
                m_listSavedFiles << to;
                // The original goes only once its copy is complete.
                if (deleteOriginals && QFileInfo(to).size() == QFileInfo(from).size())
                    QFile::remove(from);
            }
        }
        // Unchecked rows are emptied and disabled too, not just the copied ones. The paths are
        // remembered before the series goes, in the order startBatchProcess uses.
        if (row) {
            row->RememberFilePaths();
            row->DeleteExposureSeries();
        }
        disableBatchExposure(quint32(d));
        // With four rows the bar shows 0.25 after d = 3 and 1.0 after d = 0.
        OrvProgressThread::AddMessage(BatchOutput::kProgressCategory, 1.0f - float(d) / float(qMax(rows, 1)));
    }
    OrvProgressThread::AddMessage(BatchOutput::kProgressCategory, 1.0f);
    // No thread reports an end in this mode, so the closing step is called directly. It deletes
    // the rows, so nothing after it may use them.
    batchProcessFinished();
}
