/*
 * Keeps a fixed set of named integer counters, stores them in an ini file and renders part of them
 * as an HTML page. One table fixes each counter's key and kind, and a position in that table is
 * also the counter's slot in m_aiCounters. A report by name is turned into that position and
 * applied as a sum or a maximum; HandleValue then writes the file at once, Count leaves that to a
 * later ToSettings. Public methods that touch the counters take m_Mutex, and the methods ending in
 * Locked expect it held already. The page is built from the counters in memory, not from the file.
 */
#include "app/tools/orvstatistic.h"

#include "engine/core/inifile.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>

namespace {

using EKind = OrvStatistic::EKind;

// The file order; the three maximum counters keep the largest report.
constexpr std::array<OrvStatistic::SCounterKey, OrvStatistic::kCounterCount> kCounterKeys = {{
    {"m_iProgramStarted", EKind::eSUM},
    {"m_iSCPImports", EKind::eSUM},
    {"m_iSCPImagesLoaded", EKind::eSUM},
    {"m_iImagesSaved", EKind::eSUM},
    {"m_iExposureSeriesLoaded", EKind::eSUM},
    {"m_iSingleImagesLoaded", EKind::eSUM},
    {"m_iLIFImports", EKind::eSUM},
    {"m_iLIFImagesLoaded", EKind::eSUM},
    {"m_iProjectsLoaded", EKind::eSUM},
    {"m_iProjectsSaved", EKind::eSUM},
    {"m_iUndoLoaded", EKind::eSUM},
    {"m_iUndoSaved", EKind::eSUM},
    {"m_iImagesExported", EKind::eSUM},
    {"m_iExposureSeriesExported", EKind::eSUM},
    {"m_iPanoramaViewerOpened", EKind::eSUM},
    {"m_iHDRPainterOpened", EKind::eSUM},
    {"m_iImageBrowserOpened", EKind::eSUM},
    {"m_iBatchProcessingOpened", EKind::eSUM},
    {"m_iDragDropLoadProject", EKind::eSUM},
    {"m_iDragDropLoadImage", EKind::eSUM},
    {"m_iDragDropLoadSeries", EKind::eSUM},
    {"m_iDragDropLoadFolder", EKind::eSUM},
    {"m_iImagesFromPlugin", EKind::eSUM},
    {"m_iBenchmarkOpened", EKind::eSUM},
    {"m_iHomepageOpened", EKind::eSUM},
    {"m_iHelpOpened", EKind::eSUM},
    {"m_iUpdatepageOpened", EKind::eSUM},
    {"m_iAboutOpened", EKind::eSUM},
    {"m_iOptionsOpened", EKind::eSUM},
    {"m_iWindowsResetted", EKind::eSUM},
    {"m_iHMirrorClicked", EKind::eSUM},
    {"m_iVMirrorClicked", EKind::eSUM},
    {"m_iRotateLeftClicked", EKind::eSUM},
    {"m_iRotateRightClicked", EKind::eSUM},
    {"m_iAlignScrollClicked", EKind::eSUM},
    {"m_iAlignRotateClicked", EKind::eSUM},
    {"m_iAlignZoomClicked", EKind::eSUM},
    {"m_iAlignDetailClicked", EKind::eSUM},
    {"m_iAlignMikroDetailClicked", EKind::eSUM},
    {"m_iPresetCombinerOpened", EKind::eSUM},
    {"m_iPresetCreated", EKind::eSUM},
    {"m_iPresetDeleted", EKind::eSUM},
    {"m_iPresetsImported", EKind::eSUM},
    {"m_iPresetsExported", EKind::eSUM},
    {"m_iExifViewed", EKind::eSUM},
    {"m_iBorderPixelViewed", EKind::eSUM},
    {"m_iLuminanceMapViewed", EKind::eSUM},
    {"m_iLargestImageLoaded", EKind::eMAXIMUM},
    {"m_iExposureSeriesImagesLoaded", EKind::eSUM},
    {"m_iSeriesHighestImageAmount", EKind::eMAXIMUM},
    {"m_iAnimModeUsed", EKind::eSUM},
    {"m_iHDRDynamicHighUsed", EKind::eSUM},
    {"m_iHDRDynamicOptimalUsed", EKind::eSUM},
    {"m_iHDRDynamicCompressedUsed", EKind::eSUM},
    {"m_iHighestPPCalcTime", EKind::eMAXIMUM},
    {"m_iPresetRenamed", EKind::eSUM},
    {"m_iPresetResorted", EKind::eSUM},
    {"m_iRawDevMotiv0", EKind::eSUM},
    {"m_iRawDevMotiv1", EKind::eSUM},
    {"m_iRawDevMotiv2", EKind::eSUM},
    {"m_iRawDevMotiv3", EKind::eSUM},
    {"m_iRawDevMotiv4", EKind::eSUM},
    {"m_iRawDevMotiv5", EKind::eSUM},
    {"m_iRawDevMotiv6", EKind::eSUM},
    {"m_iRawDevMotiv7", EKind::eSUM},
    {"m_iRawDevMotiv8", EKind::eSUM},
    {"m_iRawDevMotiv9", EKind::eSUM},
    {"m_iWebAnimCreated", EKind::eSUM},
    {"m_iVideoCreated", EKind::eSUM},
    {"m_iVrmlCreated", EKind::eSUM},
    {"m_iRawWindowOpened", EKind::eSUM},
    {"m_iStencilWindowOpened", EKind::eSUM},
    {"m_iSelectivePaintWindowOpened", EKind::eSUM},
    {"m_iHistoryBrowserOpened", EKind::eSUM},
    {"m_iOriginalImageCropOpened", EKind::eSUM},
}};

// The position of the counter whose key is exactly name; -1 for none.
int CounterIndex(const QString &name)
{
    // A plain scan with an exact, case-sensitive comparison. The result indexes both kCounterKeys
    // and m_aiCounters, so the two must keep the same order and length. Callers have to test for
    // -1 before they convert the result to size_t, where it would become a huge index.
    for (int i = 0; i < OrvStatistic::kCounterCount; ++i) {
        if (name == QLatin1String(kCounterKeys[size_t(i)].key))
            return i;
    }
    return -1;
}

} // namespace

const std::array<OrvStatistic::SCounterKey, OrvStatistic::kCounterCount> &OrvStatistic::CounterKeys()
{
    return kCounterKeys;
}

OrvStatistic::OrvStatistic(const QString &iniFolder)
{
    // SetIniPath locks the mutex itself and has released it again before the next line takes it.
    // Calling it under the lock below would deadlock, since a std::mutex is not recursive.
    SetIniPath(iniFolder);
    const std::lock_guard<std::mutex> lock(m_Mutex);
    // The counters start at zero, so without a readable file the write that follows stores zeros.
    // The path must be set before this call, because both steps build the file name from it.
    fromSettingsLocked();
    toSettingsLocked();
}

OrvStatistic::~OrvStatistic() = default;

// The counters are not reloaded here: the next write puts the values in memory into the file of
// the new folder, over the counters found there. Call FromSettings first if that file's values are
// to be taken over.
void OrvStatistic::SetIniPath(const QString &iniFolder)
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    m_strIniPath = iniFolder;
}

// Takes no lock, because fromSettingsLocked and toSettingsLocked call it with the mutex already
// held. A folder "data/" gives "data/statistic.ini", while "data" without the separator would give
// "datastatistic.ini".
QString OrvStatistic::FilePath() const
{
    // The folder's text is taken as it is: the main window passes it with
    // its closing separator.
    return m_strIniPath + FileName();
}

// Replaces the counters in memory by those in the file, so reports made through Count and not yet
// written are lost for every key the file holds.
void OrvStatistic::FromSettings()
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    fromSettingsLocked();
}

void OrvStatistic::ToSettings()
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    toSettingsLocked();
}

// The caller holds m_Mutex.
void OrvStatistic::fromSettingsLocked()
{
    CIniFile file;
    // Leaves before any counter is touched, so a missing or unreadable file cannot leave a
    // half-loaded set.
    if (!QFileInfo(FilePath()).isFile() || !file.Read(FilePath()))
        return;
    for (int i = 0; i < kCounterCount; ++i) {
        const QString key = QLatin1String(kCounterKeys[size_t(i)].key);
        // An absent key, for example a counter added to the table after the file was written,
        // keeps its value in memory instead of being reset.
        if (!file.Contains(key))
            continue;
        bool ok = false;
        const int value = file.Value(key).toString().toInt(&ok, 10);
        // Text that does not convert counts as 0: "12" gives 12, but "12abc" and "3000000000",
        // which is past the 32-bit range, both give 0. The next write then stores that 0 in the
        // file.
        m_aiCounters[size_t(i)] = ok ? value : 0;
    }
}

// The caller holds m_Mutex, which also keeps two threads from reading and rewriting the file at
// the same time.
void OrvStatistic::toSettingsLocked()
{
    // Keys this version does not know (left by another one) stay in the
    // file; the header is written afresh every time and never read.
    CIniFile file;
    // Read only to carry foreign keys over into the new file. The counters in it do not flow back
    // into m_aiCounters, and the loop below replaces them with the values in memory.
    if (QFileInfo(FilePath()).isFile())
        file.Read(FilePath());
    file.SetValue(QStringLiteral("Title"), QStringLiteral("This values are generated for support and debug purposes."));
    file.SetValue(QStringLiteral("VERSION_FAMILY"), QStringLiteral("Acutix"));
    file.SetValue(QStringLiteral("VERSION"), 300);
    // The title in CreateText spells out the same major, minor and build numbers in a literal of
    // its own, so a change of version has to touch both places.
    file.SetValue(QStringLiteral("VERSION_MAJOR"), 1);
    file.SetValue(QStringLiteral("VERSION_MINOR"), 19);
    file.SetValue(QStringLiteral("VERSION_BUILD"), 2653);
    for (int i = 0; i < kCounterCount; ++i)
        file.SetValue(QLatin1String(kCounterKeys[size_t(i)].key), m_aiCounters[size_t(i)]);
    // A failed write keeps the old file; the counters go on in memory and
    // the next report tries again. Counters are no work of the user's: they
    // are written without the durability step (sync and read-back), which
    // would cost the GUI thread its time on every edit.
    file.WriteUnsynced(FilePath());
}

// Counting and writing share one lock, so files are written in the order of the reports and an
// older state cannot overwrite a newer one. Each call costs a read and a write of the file; for a
// run of reports use Count and one ToSettings.
void OrvStatistic::HandleValue(const QString &name, int32_t value)
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    countLocked(name, value);
    toSettingsLocked();
}

// The report exists only in memory until the next ToSettings or HandleValue, either of which
// writes all counters and so includes it.
void OrvStatistic::Count(const QString &name, int32_t value)
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    countLocked(name, value);
}

// The caller holds m_Mutex. A name without a counter is ignored silently, so a misspelt key shows
// up only as a counter that does not move.
void OrvStatistic::countLocked(const QString &name, int32_t value)
{
    const int index = CounterIndex(name);
    if (index >= 0) {
        int32_t &counter = m_aiCounters[size_t(index)];
        // A sum at 2147483647 that gets 1 more becomes -2147483648. A maximum at 500 ignores a
        // report of 300 and takes one of 700; a fresh one starts at 0, so negative reports leave
        // it there.
        if (kCounterKeys[size_t(index)].kind == EKind::eSUM) {
            // Added in unsigned arithmetic, where the wrap past the largest
            // value is defined, and converted back to the signed counter.
            counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + static_cast<uint32_t>(value));
        } else if (value > counter) {
            counter = value;
        }
    }
}

// Returns a copy taken under the lock. The result 0 does not tell an unknown key from a counter
// that is still at zero.
int32_t OrvStatistic::Value(const QString &key) const
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    const int index = CounterIndex(key);
    return index >= 0 ? m_aiCounters[size_t(index)] : 0;
}

// --- The statistics page -------------------------------------------------------

namespace {

// Selects how CreateText formats the row's number; the stored counters themselves stay plain
// integers.
enum class ERow
{
    eCOUNT,     // the number as it is
    eMEGAPIXEL, // a pixel count in millions, two decimals in a six-wide field
    eSECONDS,   // milliseconds in seconds, two decimals
    eHEADING,
};

// One line of the statistics page. The label is kept untranslated, because the table is a
// compile-time constant and the translation is looked up when the page is built.
struct SPageRow
{
    ERow kind;
    const char *label; // source text in the context "Statistic"
    const char *key;   // the counter; null for a heading
    // Each row ends in one line break of its own, so 0 puts the next row directly below and 1
    // leaves one blank line between them.
    int emptyLines;    // extra line breaks after the row
};

// The rows in page order, which is independent of the file order; some counters, such as
// m_iSCPImports, have no row. Every key here must also stand in kCounterKeys, because CreateText
// uses the position it finds without a check. QT_TRANSLATE_NOOP only marks a label for the
// translation tools and yields the source text unchanged.
constexpr SPageRow kPageRows[] = {
    {ERow::eCOUNT, QT_TRANSLATE_NOOP("Statistic", "Programmstarts"), "m_iProgramStarted", 1},
    {ERow::eHEADING, QT_TRANSLATE_NOOP("Statistic", "Laden & Speichern"), nullptr, 1},
    {ERow::eCOUNT, QT_TRANSLATE_NOOP("Statistic", "Einzelbilder eingeladen"), "m_iSingleImagesLoaded", 0},
    {ERow::eCOUNT, QT_TRANSLATE_NOOP("Statistic", "Ergebnisbilder gespeichert"), "m_iImagesSaved", 1},
    {ERow::eCOUNT, QT_TRANSLATE_NOOP("Statistic", "Bestehende Projekte eingeladen"), "m_iProjectsLoaded", 0},
    {ERow::eCOUNT, QT_TRANSLATE_NOOP("Statistic", "Neue Projekte angelegt"), "m_iProjectsSaved", 1},
    {ERow::eMEGAPIXEL, QT_TRANSLATE_NOOP("Statistic", "Größte geladene Bilddatei (in Megapixel)"),
     "m_iLargestImageLoaded", 1},
    {ERow::eCOUNT, QT_TRANSLATE_NOOP("Statistic", "An Externe Programme übertragene Bilddateien"), "m_iImagesExported",
     0},
    {ERow::eCOUNT, QT_TRANSLATE_NOOP("Statistic", "Vom Plugin importierte Bilddateien"), "m_iImagesFromPlugin", 1},
    {ERow::eCOUNT, QT_TRANSLATE_NOOP("Statistic", "Gesicherte Wiederherstellungspunkte"), "m_iUndoSaved", 0},
    {ERow::eCOUNT, QT_TRANSLATE_NOOP("Statistic", "Geladene Wiederherstellungspunkte"), "m_iUndoLoaded", 1},
    {ERow::eCOUNT, QT_TRANSLATE_NOOP("Statistic", "Einzelbilder per Drag & Drop geladen"), "m_iDragDropLoadImage", 0},
    {ERow::eCOUNT, QT_TRANSLATE_NOOP("Statistic", "Projekte per Drag & Drop geladen"), "m_iDragDropLoadProject", 0},
    {ERow::eCOUNT, QT_TRANSLATE_NOOP("Statistic", "Ordner per Drag & Drop geladen"), "m_iDragDropLoadFolder", 2},
    {ERow::eHEADING, QT_TRANSLATE_NOOP("Statistic", "Post-Processing & Voreinstellungen"), nullptr, 1},
    {ERow::eSECONDS, QT_TRANSLATE_NOOP("Statistic", "Aufwendigste Berechnung (in Sekunden)"), "m_iHighestPPCalcTime",
     1},
    {ERow::eCOUNT, QT_TRANSLATE_NOOP("Statistic", "Voreinstellungen erzeugt"), "m_iPresetCreated", 0},
    {ERow::eCOUNT, QT_TRANSLATE_NOOP("Statistic", "Voreinstellungen gelöscht"), "m_iPresetDeleted", 0},
    {ERow::eCOUNT, QT_TRANSLATE_NOOP("Statistic", "Voreinstellungen umbenannt"), "m_iPresetRenamed", 3},
    {ERow::eHEADING, QT_TRANSLATE_NOOP("Statistic", "Modulnutzung"), nullptr, 1},
    {ERow::eCOUNT, QT_TRANSLATE_NOOP("Statistic", "Bilddaten-Browser geöffnet"), "m_iImageBrowserOpened", 0},
    {ERow::eCOUNT, QT_TRANSLATE_NOOP("Statistic", "Stapelverarbeitung geöffnet"), "m_iBatchProcessingOpened", 0},
    {ERow::eCOUNT, QT_TRANSLATE_NOOP("Statistic", "EXIF-Informationen geöffnet"), "m_iExifViewed", 0},
    {ERow::eCOUNT, QT_TRANSLATE_NOOP("Statistic", "RAW-Entwicklung geöffnet"), "m_iRawWindowOpened", 0},
    {ERow::eCOUNT, QT_TRANSLATE_NOOP("Statistic", "Kratzer & Sensorfehlerkorrektur geöffnet"),
     "m_iStencilWindowOpened", 0},
    {ERow::eCOUNT, QT_TRANSLATE_NOOP("Statistic", "lokale Anpassungen geöffnet"), "m_iSelectivePaintWindowOpened", 0},
    {ERow::eCOUNT, QT_TRANSLATE_NOOP("Statistic", "Verlaufs-Browser geöffnet"), "m_iHistoryBrowserOpened", 1},
    {ERow::eCOUNT, QT_TRANSLATE_NOOP("Statistic", "Grenzpixelanzeige angesehen"), "m_iBorderPixelViewed", 1},
    {ERow::eCOUNT, QT_TRANSLATE_NOOP("Statistic", "Einstellungen geöffnet"), "m_iOptionsOpened", 0},
    {ERow::eCOUNT, QT_TRANSLATE_NOOP("Statistic", "Benchmark geöffnet"), "m_iBenchmarkOpened", 0},
    {ERow::eCOUNT, QT_TRANSLATE_NOOP("Statistic", "Hilfe geöffnet"), "m_iHelpOpened", 0},
    {ERow::eCOUNT, QT_TRANSLATE_NOOP("Statistic", "Homepage aufgerufen"), "m_iHomepageOpened", 0},
    {ERow::eCOUNT, QT_TRANSLATE_NOOP("Statistic", "Updatepage aufgerufen"), "m_iUpdatepageOpened", 0},
    {ERow::eCOUNT, QT_TRANSLATE_NOOP("Statistic", "About Fenster angezeigt"), "m_iAboutOpened", 1},
    {ERow::eCOUNT, QT_TRANSLATE_NOOP("Statistic", "Fenster zurückgesetzt"), "m_iWindowsResetted", 2},
    {ERow::eHEADING, QT_TRANSLATE_NOOP("Statistic", "Zusatzfunktionen"), nullptr, 1},
    {ERow::eCOUNT, QT_TRANSLATE_NOOP("Statistic", "Eingangsbilddaten zugeschnitten"), "m_iOriginalImageCropOpened", 1},
    {ERow::eCOUNT, QT_TRANSLATE_NOOP("Statistic", "Belichtungsreihe horizontal gespiegelt"), "m_iHMirrorClicked", 0},
    {ERow::eCOUNT, QT_TRANSLATE_NOOP("Statistic", "Belichtungsreihe vertikal gespiegelt"), "m_iVMirrorClicked", 0},
    {ERow::eCOUNT, QT_TRANSLATE_NOOP("Statistic", "Belichtungsreihe nach links rotiert"), "m_iRotateLeftClicked", 0},
    {ERow::eCOUNT, QT_TRANSLATE_NOOP("Statistic", "Belichtungsreihe nach rechts rotiert"), "m_iRotateRightClicked",
     0},
};

// The context must match the one in the QT_TRANSLATE_NOOP marks, or the lookup misses. Without a
// translation Qt returns the source text, here the German label, which it decodes as UTF-8; the
// umlauts depend on this file being saved in that encoding.
QString StatisticText(const char *source)
{
    return QCoreApplication::translate("Statistic", source);
}

} // namespace

// Holds the lock for the whole build, so all rows show the same moment even while another thread
// reports. The lock ends with the call, but the caller goes on reading m_strText through the
// reference, which is why a second call must not run meanwhile.
const QString &OrvStatistic::CreateText()
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    m_strText.clear();
    m_strText += QStringLiteral("<center>");
    m_strText += QStringLiteral("<font size=\"5\">");
    // These two source texts are looked up in the context "Program", not "Statistic"; without a
    // translation they appear on the page as they stand.
    m_strText += QCoreApplication::translate("Program", "VERSION_NAME ACUTIX") + QStringLiteral(" ") +
                 QCoreApplication::translate("Program", "ACUTIX VERSION_PRO") + QStringLiteral(" - V1.19.02653 - ") +
                 StatisticText(QT_TRANSLATE_NOOP("Statistic", "Statistik")) + QStringLiteral("<br/><br/>");
    m_strText += QStringLiteral("</font>");
    m_strText += QStringLiteral("<font size=\"4\">");
    for (const SPageRow &row : kPageRows) {
        // Labels are taken as they are: a translation may carry markup.
        const QString label = StatisticText(row.label);
        // A heading has no key and must not reach the lookup; its 0 is not shown. For the other
        // rows the position is used unchecked, so an unknown key would read far outside the array.
        const int32_t value = row.key ? m_aiCounters[size_t(CounterIndex(QLatin1String(row.key)))] : 0;
        switch (row.kind) {
        case ERow::eCOUNT:
            // arg() works on the literal alone, before the label is joined to it, so a "%1" inside
            // a translated label stays plain text. The two formatted cases below keep the label
            // out of the format string for the same reason.
            m_strText += label + QStringLiteral(": %1").arg(value) + QStringLiteral("<br/>");
            break;
        case ERow::eMEGAPIXEL:
            // Divided in single precision: 305,000 pixels show 0.31.
            m_strText += label + QString::asprintf(": %6.2f", double(static_cast<float>(value) / 1000000.0f)) +
                         QStringLiteral("<br/>");
            break;
        case ERow::eSECONDS:
            // A counter of 2340 milliseconds shows as 2.34.
            m_strText += label + QString::asprintf(": %.2f", double(static_cast<float>(value) / 1000.0f)) +
                         QStringLiteral("<br/>");
            break;
        case ERow::eHEADING:
            m_strText += QStringLiteral("<b>") + label + QStringLiteral("</b><br/>");
            break;
        }
        // With emptyLines at 2, the row is followed by three breaks in all, which makes two blank
        // lines.
        for (int i = 0; i < row.emptyLines; ++i)
            m_strText += QStringLiteral("<br/>");
    }
    m_strText += QStringLiteral("</font>");
    m_strText += QStringLiteral("</center>");
    return m_strText;
}
