/*
 * Runs the window's presets one after another through the main window's calculation and collects
 * the results, either as a folder of JPEGs with an HTML page or as pictures for the modal
 * algorithm browser. Both runs select a tile with LabelClicked and then fetch the finished picture
 * from the buffers reached through Host(). They share the global preview flag and the MP_UI
 * progress state, so each notes the flag and the selected tile before it starts. Previews must be
 * stopped before a run. The page text is built separately from an SGalleryPage that the gallery
 * run fills.
 */
#include "app/postprocessing/orvpresetsdockwidget.h"

#include "helper/options.h"
#include "app/frame/orvalgorithmbrowser.h"
#include "app/options/orvoptionswindow.h"
#include "app/postprocessing/orvpresetgroupbox.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/stagedfile.h"
#include "model/exposure.h"
#include "model/exposureseries.h"
#include "model/postprocessing.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDate>
#include <QtCore/QDir>
#include <QtCore/QTime>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QFileDialog>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{
// File names of the gallery are built from preset names and category
// captions; well below the 255 bytes a file name may have, even when every
// character takes three bytes in UTF-8.
constexpr int kMaxGalleryNameLength = 80;
constexpr int kPicturesPerRow = 4;
constexpr int kManyPresets = 100;
constexpr int kJpegQuality = 100;

// The text is looked up in the translation context "Program" rather than in this class's own;
// without a translation the source text comes back unchanged.
QString ProgramText(const char *text)
{
    return QCoreApplication::translate("Program", text);
}

// A relative address of the page: every character that is not plain in an
// address is percent-encoded; "/" separates the folders.
QString Href(const QString &relative)
{
    // Latin-1 is enough here, as percent-encoding leaves plain ASCII.
    return QString::fromLatin1(QUrl::toPercentEncoding(relative, "/"));
}

float Elapsed(double start)
{
    return static_cast<float>(MP_UI_CalcTimeDifference(start));
}

// The picture handed to the browser: the high byte of each 16-bit channel.
std::unique_ptr<unsigned char[]> EightBitPicture(const unsigned short *buffer, int width, int height)
{
    // Three values per pixel. The product is formed in size_t, since 30000 x 30000 x 3 is
    // 2,700,000,000 and would overflow a 32-bit int.
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    // A failed allocation gives a null pointer instead of an exception, so one picture that finds
    // no memory does not end the whole run.
    std::unique_ptr<unsigned char[]> picture(new (std::nothrow) unsigned char[count]);
    if (picture)
        for (size_t i = 0; i < count; ++i)
            picture[i] = static_cast<unsigned char>(buffer[i] >> 8);
    return picture;
}
} // namespace

// The host offers just a toggle, so the flag is compared first: an unconditional call would switch
// away from the wanted mode whenever it is already set.
void OrvPresetsDockWidget::RestorePreviewMode(bool wanted)
{
    const bool now = COptions::getInstance()->m_bUsePreviewBuffers;
    if (now != wanted && Host().togglePreviewMode)
        Host().togglePreviewMode();
}

// Turns a free text into one file or folder name: "a/b" becomes "a_b", ".." becomes "__" and an
// empty text "_". Different texts can end up the same, as "a/b" and "a:b" do; the pictures stay
// apart through the number the caller puts in front. The limit counts UTF-16 units: 80 x 3 bytes
// plus "001_" and ".jpg" makes 248 bytes.
QString OrvPresetsDockWidget::GalleryFileName(const QString &name)
{
    QString safe;
    safe.reserve(qMin<qsizetype>(name.size(), kMaxGalleryNameLength));
    for (const QChar c : name) {
        if (safe.size() >= kMaxGalleryNameLength)
            break;
        // Control characters, the path separators and the characters Windows does not accept in
        // file names.
        const bool reserved = c.unicode() < 0x20 || c.unicode() == 0x7f ||
                              QStringLiteral("/\\:*?\"<>|").contains(c);
        safe += reserved ? QLatin1Char('_') : c;
    }
    // No half of a character pair at the cut.
    if (!safe.isEmpty() && safe.back().isHighSurrogate())
        safe.chop(1);
    // "." and ".." name folders, and a leading dot hides the file.
    for (qsizetype i = 0; i < safe.size() && safe.at(i) == QLatin1Char('.'); ++i)
        safe[i] = QLatin1Char('_');
    return safe.isEmpty() ? QStringLiteral("_") : safe;
}

// Builds the page purely from the values in page and touches no file. Names, captions and
// translated texts pass through toHtmlEscaped, because preset names are free text and could
// otherwise break the markup. The charset given in the head obliges the caller to store the text
// as UTF-8.
QString OrvPresetsDockWidget::GalleryPageText(const SGalleryPage &page)
{
    const QString title = page.title.toHtmlEscaped();
    const QString heading = title + QStringLiteral(" - ") + tr("Gallery").toHtmlEscaped();
    QString text;
    const auto line = [&text](const QString &content) { text += content + QLatin1Char('\n'); };

    line(QStringLiteral("<!DOCTYPE html>"));
    line(QStringLiteral("    <html>"));
    line(QStringLiteral("    <font face=\"Arial\">"));
    line(QStringLiteral("    <head>"));
    line(QStringLiteral("        <meta charset=\"utf-8\">"));
    line(QStringLiteral("        <title>") + heading + QStringLiteral("</title>"));
    line(QStringLiteral("    </head>"));
    line(QString());
    line(QStringLiteral("    <h1 align=\"center\">") + heading + QStringLiteral(" '") + page.category.toHtmlEscaped() +
         QStringLiteral("'") + QStringLiteral("</h1>"));
    line(QStringLiteral("    <hr>"));
    line(QString());
    // A model of a single character counts as missing. The camera line appears when either value
    // is there, and the dash only between two.
    const bool model = page.cameraModel.size() > 1;
    const bool iso = page.iso > 0;
    if (model || iso) {
        QString camera = QStringLiteral("    <p align=\"center\">") + tr("Kamera").toHtmlEscaped() + QStringLiteral(": ");
        if (model)
            camera += page.cameraModel.toHtmlEscaped();
        if (model && iso)
            camera += QStringLiteral(" - ");
        if (iso)
            camera += tr("ISO").toHtmlEscaped() + QLatin1Char(' ') + QString::number(page.iso);
        line(camera + QStringLiteral("</p>"));
        line(QString());
    }
    line(QStringLiteral("    <body bgcolor=\"#bebebe\">"));
    for (int k = 0; k < page.pictures.size(); ++k) {
        const QString &name = page.pictures.at(k);
        // Each row is a table of its own. With five pictures, k = 0 opens the first and k = 3
        // closes it; k = 4 opens the second and, being the last picture, closes it as well.
        if (k % kPicturesPerRow == 0) {
            if (k != 0)
                line(QString());
            line(QStringLiteral("        <table border=\"2\" bordercolor=\"#2e2e2e\" cellspacing=\"4\" align=\"center\">"));
            line(QStringLiteral("            <tr>"));
        }
        // The address needs no HTML escaping: quotes, ampersands and angle brackets are already
        // percent-encoded.
        const QString href = Href(page.pictureFolder + name);
        // Cuts off the four characters of the number prefix and the four of ".jpg": "001_Sky.jpg"
        // has 11 characters, so 3 are taken from position 4, giving "Sky". The names built in
        // galleryButtonClicked must keep this form.
        const QString caption = name.mid(4, name.size() - 8);
        line(QStringLiteral("                <td align=\"center\"><a href=\"") + href + QStringLiteral("\"><img border=\"0\" src=\"") +
             href + QStringLiteral("\" alt=\"") + name.toHtmlEscaped() + QStringLiteral("\" width=\"400\"></a>"));
        line(QString(20, QLatin1Char(' ')) + QStringLiteral("<br/> <a href=\"") + href + QStringLiteral("\">") +
             caption.toHtmlEscaped() + QStringLiteral("</a>"));
        line(QStringLiteral("                </td>"));
        if (k % kPicturesPerRow == kPicturesPerRow - 1 || k == page.pictures.size() - 1) {
            line(QStringLiteral("            </tr>"));
            line(QStringLiteral("        </table>"));
        }
    }
    line(QStringLiteral("    </body>"));
    line(QString());
    line(QStringLiteral("    <hr>"));
    const QUrl site(page.makerWebSite);
    // Other schemes, and an address that does not parse, leave the link target empty; the title
    // and version are still shown.
    const bool web = site.isValid() && (site.scheme() == QLatin1String("https") || site.scheme() == QLatin1String("http"));
    // Even an encoded address may contain "&" between query parts, so it is escaped for the
    // attribute too.
    const QString siteHref = web ? QString::fromLatin1(site.toEncoded()).toHtmlEscaped() : QString();
    line(QStringLiteral("    <p align=\"center\">") + tr("created with").toHtmlEscaped() + QStringLiteral(" <a href=\"") +
         siteHref + QStringLiteral("\">") + title + QLatin1Char(' ') + page.version.toHtmlEscaped() +
         QStringLiteral("</a> - ") + page.date.toHtmlEscaped() + QStringLiteral("</p>"));
    line(QString());
    line(QStringLiteral("</font>"));
    line(QStringLiteral("</html>"));
    return text;
}

// ---------------------------------------------------------------------------
// Gallery

void OrvPresetsDockWidget::galleryButtonClicked()
{
    const SHost &host = Host();
    // Noted before the question below can change the mode, so that both cancelling and finishing
    // lead back to it.
    const bool previewAtStart = COptions::getInstance()->m_bUsePreviewBuffers;
    // The flag is read again after the question: the message box runs its own event loop, and if
    // the mode had changed meanwhile, the toggle would switch it off again.
    if (OrvOptionsWindow::SafetyPromptsWanted() && !COptions::getInstance()->m_bUsePreviewBuffers &&
        Ask(tr("Vorschaumodus?"), tr("Soll die Gallerie in der Vorschaugröße erzeugt werden?")) &&
        !COptions::getInstance()->m_bUsePreviewBuffers && host.togglePreviewMode)
        host.togglePreviewMode();

    const QString remembered = host.lastDialogPath ? host.lastDialogPath() : QString();
    const QString folder =
        QFileDialog::getExistingDirectory(this, tr("Speicherpfad auswählen"), remembered, QFileDialog::ShowDirsOnly);
    // Up to here only the preview mode can have changed, so that is all a cancelled dialog has to
    // undo.
    if (folder.isEmpty()) {
        RestorePreviewMode(previewAtStart);
        return;
    }

    // Date and time at the end keep repeated galleries apart: 5 March 2024, 14:07:09 gives
    // "20240305_140709".
    const QDate today = QDate::currentDate();
    const QString galleryFolder =
        folder + QLatin1Char('/') +
        GalleryFileName(ProgramText("VERSION_NAME ACUTIX") + QStringLiteral(" Gallery ") +
                        QString::asprintf("%04d%02d%02d", today.year(), today.month(), today.day()) +
                        QLatin1Char('_') + QTime::currentTime().toString().remove(QLatin1Char(':')));
    StopAllPreviews();
    MP_UI_SetShowPreviewGenerationMode(2);
    // Clears a key press from before the run; it would otherwise bring up the abort question after
    // the first preset.
    MP_UI_SetKeyPressedMode(0);

    // Must be read before the loop, which moves the highlight from tile to tile.
    const int selected = SelectedTileIndex();
    // The tiles shown now are the gallery's: selecting a tile makes the
    // window lay out its docks anew, which may hide this one.
    QVector<OrvPresetGroupBox *> shown;
    for (OrvPresetGroupBox *tile : std::as_const(m_PresetGroupBoxes))
        if (tile->isVisible())
            shown << tile;
    const int visible = shown.size();

    const QString caption = GetActiveCategoryName();
    const QString category = caption.size() < 2 ? QStringLiteral("gallery") : caption;
    const QString categoryFile = GalleryFileName(category);
    // Relative to the gallery folder and ending in "/", so the same text serves for the folder on
    // disk and for the addresses in the page.
    const QString pictureFolderName = QStringLiteral("images/") + categoryFile + QLatin1Char('/');
    const QString pictureFolder = galleryFolder + QLatin1Char('/') + pictureFolderName;
    // Creates the gallery folder along the way, which the page written at the end needs as well.
    QDir().mkpath(pictureFolder);

    SGalleryPage page;
    // Stores one picture and enters it in the page; the order of the calls is the order on the
    // page. The getter fills in width and height along with the buffer.
    const auto writePicture = [&](const QString &name, bool master) {
        int width = 0;
        int height = 0;
        const auto &getter = master ? host.masterBuffer : host.resultBuffer;
        unsigned short *buffer = getter ? getter(&width, &height) : nullptr;
        // Without a picture there is nothing to show on the page either.
        if (!buffer || width <= 0 || height <= 0)
            return;
        page.pictures << name;
        if (host.saveJpeg)
            host.saveJpeg(pictureFolder + name, buffer, width, height);
    };
    // The unprocessed picture takes number 000, so the presets start at 001.
    writePicture(QStringLiteral("000_") + GalleryFileName(tr("Originalbild")) + QStringLiteral(".jpg"), true);

    MP_UI_SetPreviewGenerationProgressTime(0.0f);
    const double start = MP_UI_GetActualTime();
    double paused = 0.0;
    int done = 0;
    for (OrvPresetGroupBox *tile : std::as_const(shown)) {
        // Counts the finished presets: with four tiles the bar shows 0, 0.25, 0.5 and 0.75. The
        // loop does not run for an empty list, so there is no division by zero.
        MP_UI_SetPreviewGenerationProgress(static_cast<float>(done) / static_cast<float>(visible));
        ++done;
        // The result buffer is read right after this call, so the preset's calculation has to be
        // complete when it returns.
        LabelClicked(tile);
        ScrollToActivePreset();
        const QString name = tile->m_pPostProcessing ? tile->m_pPostProcessing->GetDisplayNameWithCategory() : QString();
        writePicture(QString::asprintf("%03d_", done) + GalleryFileName(name) + QStringLiteral(".jpg"), false);
        // Escape reaches the application's input filter only here.
        QCoreApplication::processEvents();
        // Time spent in the abort question is taken off, or it would distort the progress time.
        MP_UI_SetPreviewGenerationProgressTime(static_cast<float>(MP_UI_CalcTimeDifference(start) - paused));
        // On "yes" the loop ends with the progress display already off, and the page is still
        // written with the pictures made so far. On "no" the key state is reset, since the
        // question would otherwise return after the next preset.
        if (MP_UI_GetKeyPressedMode() != 0) {
            const double pauseStart = MP_UI_GetActualTime();
            MP_UI_SetShowPreviewGenerationMode(0);
            if (Ask(tr("Berechnung abbrechen?"), tr("Soll die Berechnung der Galerie wirklich abgebrochen werden?")))
                break;
            MP_UI_SetKeyPressedMode(0);
            MP_UI_SetShowPreviewGenerationMode(2);
            paused += Elapsed(pauseStart);
        }
    }

    MP_UI_SetShowPreviewGenerationMode(0);
    // The index is checked again because events were handled during the run and the tile list may
    // have become shorter.
    if (selected >= 0 && selected < m_PresetGroupBoxes.size()) {
        LabelClicked(m_PresetGroupBoxes.at(selected));
        ScrollToActivePreset();
    }
    // The mode is restored first, so that the previews stopped at the start are requested anew
    // under the user's own setting.
    RestorePreviewMode(previewAtStart);
    CreateAllPreviews(true);

    page.title = ProgramText("VERSION_NAME ACUTIX") + QLatin1Char(' ') + ProgramText("ACUTIX VERSION_PRO");
    page.category = category;
    page.pictureFolder = pictureFolderName;
    if (g_pExposureSeries && g_pExposureSeries->m_pMaster) {
        page.cameraModel = g_pExposureSeries->m_pMaster->m_sCameraModel;
        page.iso = g_pExposureSeries->m_pMaster->m_iISOSpeedRatings;
    }
    page.date = QDate::currentDate().toString();
    page.makerWebSite = host.makerWebSite ? host.makerWebSite() : QString();
    page.version = QStringLiteral("V1.19.02653");
    // The page lies next to the "images" folder, which is what its relative addresses count from.
    const QString pagePath = galleryFolder + QLatin1Char('/') + categoryFile + QStringLiteral(".html");
    StagedFile::Save(pagePath, GalleryPageText(page).toUtf8());
    QDesktopServices::openUrl(QUrl::fromLocalFile(pagePath));
}

// ---------------------------------------------------------------------------
// Preset browser

void OrvPresetsDockWidget::presetBrowserButtonClicked()
{
    // Positions in m_PresetGroupBoxes, not in the browser: entry k is the tile behind browser
    // picture k. Visible tiles beyond kMaxTiles are left out.
    QVector<int> tiles;
    for (int k = 0; k < m_PresetGroupBoxes.size() && tiles.size() < AlgorithmBrowser::kMaxTiles; ++k)
        if (m_PresetGroupBoxes.at(k)->isVisible())
            tiles << k;
    const int n = tiles.size();
    if (n == 0) {
        Inform(QMessageBox::Information, tr("Leere Auswahl"), tr("Aktuell sind keine Voreinstellungen ausgewählt"));
        return;
    }
    // Exactly 100 presets still start without a question; 101 ask first.
    if (OrvOptionsWindow::SafetyPromptsWanted() && n > kManyPresets &&
        !Ask(tr("Viele Bilder zur Berechnung"),
             tr("Aktuell sind sehr viele Voreinstellungen für den Browser aktiv. Wollen Sie diese wirklich berechnen lassen?")))
        return;
    const SHost &host = Host();
    OrvAlgorithmBrowser *browser = host.algorithmBrowser ? host.algorithmBrowser() : nullptr;
    if (!browser)
        return;

    // Read only after the early returns above, which therefore have nothing to restore.
    const bool previewAtStart = COptions::getInstance()->m_bUsePreviewBuffers;
    StopAllPreviews();
    // Unlike the gallery, the browser switches to preview mode without asking.
    if (!COptions::getInstance()->m_bUsePreviewBuffers && host.togglePreviewMode)
        host.togglePreviewMode();
    const int selected = SelectedTileIndex();

    MP_UI_SetShowPreviewGenerationMode(1);
    MP_UI_SetPreviewGenerationProgressTime(0.0f);
    const double start = MP_UI_GetActualTime();
    QStringList captions;
    // Owns the picture memory. The browser receives plain pointers into it, so the vector must
    // outlive exec() below.
    std::vector<std::unique_ptr<unsigned char[]>> pictures(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        OrvPresetGroupBox *tile = m_PresetGroupBoxes.at(tiles.at(k));
        LabelClicked(tile);
        ScrollToActivePreset();
        MP_UI_SetPreviewGenerationProgress(static_cast<float>(k + 1) / static_cast<float>(n));
        MP_UI_SetPreviewGenerationProgressTime(Elapsed(start));
        int width = 0;
        int height = 0;
        const unsigned short *buffer = host.resultBuffer ? host.resultBuffer(&width, &height) : nullptr;
        // A missing result leaves the tile empty, as a failed allocation does.
        if (buffer && width > 0 && height > 0) {
            pictures[static_cast<size_t>(k)] = EightBitPicture(buffer, width, height);
            browser->SetImageBufferPointer(pictures[static_cast<size_t>(k)].get(), k, width, height);
        }
        captions << (tile->m_pPostProcessing ? tile->m_pPostProcessing->GetDisplayNameWithCategory() : QString());
        // Marks the tile that was selected before the run; if it is not among the tiles shown, no
        // picture is marked here.
        if (tiles.at(k) == selected)
            browser->m_iMarkedIndex = k;
    }
    MP_UI_SetShowPreviewGenerationMode(0);
    StopAllPreviews();
    std::printf("Create Images: %d ms\n", static_cast<int>(Elapsed(start)));
    std::fflush(stdout);

    browser->m_iNumImages = n;
    browser->m_NameList = captions;
    browser->exec();
    pictures.clear();

    // Counts browser pictures, not tiles: with tiles 2, 5 and 9 on show, a choice of 1 leads to
    // tile 5.
    const int chosen = browser->m_iSelectedIndex;
    if (chosen == -2)
        return;
    // Without a choice the tile selected before the run comes back; when
    // there was none, nothing is selected.
    const int index = chosen >= 0 && chosen < n ? tiles.at(chosen) : selected;
    if (index >= 0 && index < m_PresetGroupBoxes.size()) {
        LabelClicked(m_PresetGroupBoxes.at(index));
        ScrollToActivePreset();
    }
    RestorePreviewMode(previewAtStart);
    // Selecting a tile lays out the docks anew and may have hidden this one; previews are then not
    // started.
    if (isVisible())
        CreateAllPreviews(true);
}
