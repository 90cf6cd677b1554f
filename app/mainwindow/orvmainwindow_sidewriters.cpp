// The writers beside the general image writer: one exposure with its weights
// as alpha, a finished float bitmap, the painter's masks and the depth map,
// a plain JPEG for the job runner, and printing the result.

#include "app/mainwindow/orvmainwindow.h"

#include "app/frame/orvdialogs.h"
#include "app/frame/orvprogresswindow.h"
#include "app/mainwindow/engineguard.h"
#include "app/mainwindow/imagewriter.h"
#include "app/operatordock/orvoperatordockwidget.h"
#include "app/mainwindow/orvpixmapcreator.h"
#include "app/options/orvoptionswindow.h"
#include "engine/core/MP_calc_display.h"
#include "engine/core/MP_calc_utils.h"
#include "model/exposureseries.h"
#include "model/imagefile/imagefile.h"

#include <FreeImage.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtGui/QAction>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iostream>

namespace {

using ImageWriter::CBitmap;

constexpr unsigned kSaveCategory = 4;

QString Translated(const char *text) { return QCoreApplication::translate("OrvMainWindow", text); }

QString FileErrorText(const QString &path)
{
    return Translated("Dateifehler:") + QLatin1Char(' ') + path + QLatin1Char(' ') +
           Translated("konnte nicht erstellt werden");
}

// A writer that does not take the path's ending writes nothing and says so.
QString UnsupportedEndingText(const QString &path, const QString &endings)
{
    return Translated("Das Dateiformat von %1 wird hier nicht unterstützt: erlaubt sind %2.").arg(path, endings);
}

// A bitmap of the writers' own pictures; the engine's allocation hook may
// refuse it as it refuses the engine's buffers, so that tests reach the
// writers' out-of-memory road.
CBitmap AllocateBitmap(FREE_IMAGE_TYPE type, int width, int height, int bitsPerPixel)
{
    if (MP_AllocationRefused(size_t(width) * size_t(height) * size_t(bitsPerPixel / 8)))
        return {};
    return CBitmap(FreeImage_AllocateT(type, width, height, bitsPerPixel));
}

// The weight sum as alpha: the automatic and manual weight of the pixel,
// held in 0..65535.
inline uint32_t WeightAlpha(const uint16_t *automatic, const int16_t *manual, size_t i)
{
    return uint32_t(std::clamp(int(automatic[i]) + int(manual[i]), 0, 65535));
}

struct SFloatFormat
{
    const char *ending;
    FREE_IMAGE_FORMAT format;
    int flags;
    const char *progressText;
};

// The float writer's endings, compared case-sensitively; ".tif32" is written
// LZW-compressed whatever the options say, as the batch's 32-bit results are
// large.
constexpr SFloatFormat kFloatFormats[] = {
    {".hdr", FIF_HDR, 0, QT_TRANSLATE_NOOP("OrvMainWindow", "wird als HDR .hdr gespeichert.")},
    {".exr", FIF_EXR, EXR_NONE, QT_TRANSLATE_NOOP("OrvMainWindow", "wird als OpenEXR .exr gespeichert.")},
    {".tif32", FIF_TIFF, TIFF_LZW, QT_TRANSLATE_NOOP("OrvMainWindow", "wird als 32-Bit .tif32 gespeichert.")},
    {".pfm", FIF_PFM, 0, QT_TRANSLATE_NOOP("OrvMainWindow", "wird als 32-Bit .pfm gespeichert.")},
};

OrvMainWindow::PrintDialogAnswer &PrintDialogAnswerSlot()
{
    static OrvMainWindow::PrintDialogAnswer answer;
    return answer;
}

// The file types of the mask, depth-map and stacking dialogs.
QString GreyPictureFilters()
{
    return QStringLiteral("TIF 8-Bit (*.tif);;Jpeg 8-Bit (*.jpg);;TIFF 16-Bit (*.tiff);;PNG 16-Bit (*.png)");
}

} // namespace

bool OrvMainWindow::ExportExposureFile(const QString &path, unsigned short *image, unsigned short *automaticWeights,
                                       short *manualWeights, int width, int height, int weightAlpha,
                                       const QString &masterPath)
{
    m_strLastSaveError.clear();
    RouteTiffMessages();
    MP_ClearBuffer();
    const bool eightBit = path.endsWith(QLatin1String(".tif"));
    const bool sixteenBit = path.endsWith(QLatin1String(".tiff"));
    if (!eightBit && !sixteenBit) {
        m_strLastSaveError = UnsupportedEndingText(path, QStringLiteral(".tif, .tiff"));
        OrvProgressThread::AddMessage(kSaveCategory, m_strLastSaveError, eMESSAGE_ERROR);
        return false;
    }
    if (!image || width < 1 || height < 1) {
        m_strLastSaveError = Translated("Kein Bild zum Speichern vorhanden.");
        OrvProgressThread::AddMessage(kSaveCategory, m_strLastSaveError, eMESSAGE_ERROR);
        return false;
    }
    // Weights are read only where both maps are there.
    const bool alpha = weightAlpha != 0 && automaticWeights && manualWeights;
    const int16_t *manual = manualWeights;

    const CBitmap master = ImageWriter::LoadMaster(masterPath);
    const CBitmap bitmap = eightBit ? AllocateBitmap(FIT_BITMAP, width, height, 32)
                                    : AllocateBitmap(FIT_RGBA16, width, height, 64);
    if (!bitmap) {
        m_strLastSaveError = Translated("Nicht genug Arbeitsspeicher zum Speichern verfügbar.");
        OrvProgressThread::AddMessage(kSaveCategory, m_strLastSaveError, eMESSAGE_ERROR);
        return false;
    }
    for (int k = 0; k < height; ++k) {
        const size_t row = size_t(height - 1 - k) * size_t(width);
        const uint16_t *src = image + row * 3;
        BYTE *line = FreeImage_GetScanLine(bitmap.get(), k);
        if (eightBit) {
            for (int x = 0; x < width; ++x, src += 3, line += 4) {
                line[FI_RGBA_RED] = BYTE(src[0] >> 8);
                line[FI_RGBA_GREEN] = BYTE(src[1] >> 8);
                line[FI_RGBA_BLUE] = BYTE(src[2] >> 8);
                line[FI_RGBA_ALPHA] = alpha ? BYTE(WeightAlpha(automaticWeights, manual, row + x) >> 8) : 255;
            }
        } else {
            auto *pixel = reinterpret_cast<FIRGBA16 *>(line);
            for (int x = 0; x < width; ++x, src += 3, ++pixel) {
                pixel->red = src[0];
                pixel->green = src[1];
                pixel->blue = src[2];
                pixel->alpha = alpha ? WORD(WeightAlpha(automaticWeights, manual, row + x)) : 65535;
            }
        }
    }
    if (master)
        ImageWriter::ApplyMasterMetadata(bitmap.get(), master.get(), masterPath, FIF_TIFF, width, height,
                                         m_pExposureSeries);
    // Layers for other programs: uncompressed, whatever the options say.
    if (!ImageWriter::WriteBitmapAtomically(bitmap.get(), FIF_TIFF, path, TIFF_NONE)) {
        m_strLastSaveError = FileErrorText(path);
        OrvProgressThread::AddMessage(kSaveCategory, m_strLastSaveError, eMESSAGE_ERROR);
        return false;
    }
    return true;
}

bool OrvMainWindow::SaveImageFileFromFiBitmap(const QString &path, int width, int height, FIBITMAP *bitmap,
                                              const ImageWriter::Commit &commit)
{
    // Called on the batch thread: the engine's scratch buffer belongs to
    // the GUI thread's operations and is left alone, and nothing of the
    // window is written.
    (void)width;
    (void)height;
    const SFloatFormat *format = nullptr;
    for (const SFloatFormat &candidate : kFloatFormats)
        if (path.endsWith(QLatin1String(candidate.ending), Qt::CaseSensitive))
            format = &candidate;
    if (!format) {
        OrvProgressThread::AddMessage(kSaveCategory,
                                      UnsupportedEndingText(path, QStringLiteral(".hdr, .exr, .tif32, .pfm")),
                                      eMESSAGE_ERROR);
        return false;
    }
    if (!bitmap) {
        OrvProgressThread::AddMessage(kSaveCategory, Translated("Nicht genug Arbeitsspeicher zum Speichern verfügbar."),
                                      eMESSAGE_ERROR, 1.0f);
        return false;
    }
    RouteTiffMessages();
    std::cout << "Saving " << path.toStdString() << std::endl;
    OrvProgressThread::AddMessage(kSaveCategory, path + QLatin1Char(' ') + Translated(format->progressText),
                                  eMESSAGE_NORMAL, 0.5f);
    // The bitmap stays the caller's.
    if (!ImageWriter::WriteBitmapAtomically(bitmap, format->format, ImageWriter::TargetPath(path), format->flags,
                                            nullptr, commit)) {
        OrvProgressThread::AddMessage(kSaveCategory, FileErrorText(path), eMESSAGE_ERROR);
        return false;
    }
    OrvProgressThread::AddMessage(kSaveCategory, Translated("Speichern erfolgreich"), eMESSAGE_NORMAL, 1.0f);
    return true;
}

bool OrvMainWindow::SaveJpgImageFileSimple(const QString &path, unsigned short *buffer, int quality, int width,
                                           int height)
{
    // Runs on a job thread beside other jobs: no scratch buffer, no window
    // state, only the message of a path it does not take.
    if (!path.endsWith(QLatin1String(".jpg"))) {
        OrvProgressThread::AddMessage(kSaveCategory, UnsupportedEndingText(path, QStringLiteral(".jpg")),
                                      eMESSAGE_ERROR);
        return false;
    }
    if (!buffer || width < 1 || height < 1)
        return false;
    const CBitmap bitmap = AllocateBitmap(FIT_BITMAP, width, height, 24);
    if (!bitmap)
        return false;
    for (int k = 0; k < height; ++k) {
        const uint16_t *src = buffer + size_t(height - 1 - k) * size_t(width) * 3;
        BYTE *line = FreeImage_GetScanLine(bitmap.get(), k);
        for (int x = 0; x < width; ++x, src += 3, line += 3) {
            line[FI_RGBA_RED] = BYTE(src[0] >> 8);
            line[FI_RGBA_GREEN] = BYTE(src[1] >> 8);
            line[FI_RGBA_BLUE] = BYTE(src[2] >> 8);
        }
    }
    return ImageWriter::WriteBitmapAtomically(bitmap.get(), FIF_JPEG, path, quality);
}

QString OrvMainWindow::askSideImagePath(const QString &title, const QString &proposedName, bool sourceFolderFirst,
                                        bool printStartFolder)
{
    QString resultsFolder;
    QString folder = resultDialogStartFolder(&resultsFolder);
    // After a plug-in hand-over the source picture's folder is where the
    // user works.
    if (sourceFolderFirst && !m_strSourcePath.isEmpty() && QFileInfo(m_strSourcePath).isDir())
        folder = m_strSourcePath;
    if (printStartFolder) {
        std::printf("%s\n", qPrintable(folder));
        std::fflush(stdout);
    }
    if (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    QString selectedFilter = QStringLiteral("TIFF 16-Bit (*.tiff)");
    QString chosen = QFileDialog::getSaveFileName(this, title, folder + QLatin1Char('/') + proposedName,
                                                  GreyPictureFilters(), &selectedFilter);
    if (chosen.isEmpty())
        return QString();
    // The ending typed decides the type; a name typed without one of them
    // gets the ending of the type chosen in the dialog.
    const QString endings[] = {QStringLiteral(".tif"), QStringLiteral(".jpg"), QStringLiteral(".tiff"),
                               QStringLiteral(".png")};
    if (std::none_of(std::begin(endings), std::end(endings), [&](const QString &e) { return chosen.endsWith(e); })) {
        static const QRegularExpression filterEnding(QStringLiteral("\\(\\*(\\.[a-z]+)\\)"));
        const QRegularExpressionMatch pattern = filterEnding.match(selectedFilter);
        if (pattern.hasMatch())
            chosen += pattern.captured(1);
    }
    if (resultsFolder.isEmpty())
        pathToFolderSettings(chosen, QStringLiteral("lastDialogPath"), true);
    return chosen;
}

void OrvMainWindow::saveGreyPicture(EGreyPicture kind, int width, int height, const unsigned short *values,
                                    int channels)
{
    const bool mask = kind == EGreyPicture::eMASK;
    QString base = m_pExposureSeries ? m_pExposureSeries->GetMergedFilename(30, false) : QString();
    if (base.isEmpty())
        base = tr("MyImage");
    const QString name = base + (mask ? QStringLiteral("_mask") : QStringLiteral("_depthmap"));
    const QString path = askSideImagePath(mask ? tr("Maske speichern") : tr("Tiefenkarte speichern"), name, mask);
    if (path.isEmpty())
        return;

    OrvProgressThread progress(1, 0);
    OrvProgressThread::OpenCategory(kSaveCategory, false);
    OrvProgressThread::AddMessage(kSaveCategory, mask ? tr("Maske wird gespeichert") : tr("Tiefenkarte wird gespeichert"),
                                  eMESSAGE_NORMAL);
    OrvProgressThread::SetTitle(mask ? ePROGRESS_TITLE_SAVE_MASK : ePROGRESS_TITLE_SAVE_DEPTH_MAP);
    OrvProgressThread::AddMessage(kSaveCategory, 0.0f);
    MP_Buffer16 picture = MP_Malloc16(size_t(width) * size_t(height) * 3);
    if (!picture) {
        OrvProgressThread::AddMessage(kSaveCategory, tr("Nicht genug RAM zum Speichern verfügbar."), eMESSAGE_NORMAL);
    } else {
        // A grey picture: the mask's value, or the depth map's second channel.
        const size_t count = size_t(width) * size_t(height);
        const int channel = channels == 3 ? 1 : 0;
        for (size_t i = 0; i < count; ++i) {
            const uint16_t g = values[i * size_t(channels) + size_t(channel)];
            picture.get()[i * 3] = g;
            picture.get()[i * 3 + 1] = g;
            picture.get()[i * 3 + 2] = g;
        }
        // No master: a grey picture carries no photo's metadata.
        SaveImageFile(path, picture.get(), 100, false, width, height, QString(), nullptr);
    }
    OrvProgressThread::AddMessage(kSaveCategory, 1.0f);
    progress.Quit();
}

void OrvMainWindow::SaveGrey16BufferToImage(int width, int height, unsigned short *grey)
{
    if (!grey || width < 1 || height < 1)
        return;
    saveGreyPicture(EGreyPicture::eMASK, width, height, grey, 1);
}

void OrvMainWindow::SaveDepthMap()
{
    const CExposureSeries *series = m_pExposureSeries;
    if (!series || !series->m_pDepthMap || series->m_iDepthMapWidth < 1 || series->m_iDepthMapHeight < 1)
        return;
    saveGreyPicture(EGreyPicture::eDEPTH_MAP, series->m_iDepthMapWidth, series->m_iDepthMapHeight,
                    series->m_pDepthMap, 3);
}

void OrvMainWindow::SetPrintDialogAnswer(PrintDialogAnswer answer) { PrintDialogAnswerSlot() = std::move(answer); }

void OrvMainWindow::printResultImage()
{
    QPrinter printer(QPrinter::ScreenResolution);
    int width = 0;
    int height = 0;
    GetActualResultBuffer(&width, &height);
    if (width > height)
        printer.setPageOrientation(QPageLayout::Landscape);
    // The printer keeps the screen resolution that its mode chose: the page
    // layout below (a 15-pixel inset, the picture fitted to the page) is
    // made for device pixels of ordinary size.

    bool accepted = false;
    {
        // Nothing may start an engine operation while the dialog runs its
        // event loop: the result buffer and the scratch buffer are used after
        // it.
        CEngineGuard::CScope engineBusy(*EngineGuard());
        if (PrintDialogAnswerSlot()) {
            accepted = PrintDialogAnswerSlot()(printer);
        } else {
            QPrintDialog dialog(&printer);
            accepted = dialog.exec() == QDialog::Accepted;
        }
    }
    if (!accepted)
        return;

    CEngineGuard::CScope engineBusy(*EngineGuard());
    const unsigned short *result = GetActualResultBuffer(&width, &height);
    auto *scratch = (width > 0 && height > 0)
                        ? static_cast<uint32_t *>(MP_UpdateBuffer(size_t(width) * size_t(height) * 4))
                        : nullptr;
    if (!scratch || !result) {
        OrvMessageBox box(this, QMessageBox::Warning, tr("Warnung"), tr("Nicht genug Arbeitsspeicher vorhanden."),
                          QString(), tr("Ok"));
        box.setStyleSheet(QStringLiteral("QPushButton{min-width:50px; min-height: 20px}"));
        box.exec();
        return;
    }
    MP_UI_ConvertRGB48toARGB8888(width, height, result, scratch);
    QImage image(reinterpret_cast<uchar *>(scratch), width, height, width * 4, QImage::Format_ARGB32);
    OrvPixmapCreator creator(&image);
    const QPixmap &pixmap = creator.m_Pixmap;

    QPainter painter;
    if (!painter.begin(&printer))
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QRect viewport = painter.viewport();
    QSize size = pixmap.size();
    size.scale(viewport.size(), Qt::KeepAspectRatio);
    painter.setViewport(QRect(QPoint(viewport.x() + 15, viewport.y() + 15),
                              QPoint(viewport.x() + size.width() - 16, viewport.y() + size.height() - 16)));
    painter.setWindow(pixmap.rect());
    painter.drawPixmap(0, 0, pixmap);
    painter.end();
}

void OrvMainWindow::connectSideWriters()
{
    // In no menu and without a key; enabled while a document is open.
    if (m_pPrintResultImageAct)
        connect(m_pPrintResultImageAct, &QAction::triggered, this, &OrvMainWindow::printResultImage);
    // The operator dock's depth-map save button reaches SaveDepthMap through
    // the dock's own signal.
}
