// Film types: the film looks of the film-type file, one of which the
// pipeline applies before or after the preset's operators, with an intensity
// and a graining; and the browser that shows the picture in every look.

#include "app/frame/guistyle.h"
#include "app/frame/GUI_ComboBox.h"
#include "helper/helper_utils.h"
#include "helper/options.h"
#include "app/frame/orvalgorithmbrowser.h"
#include "app/frame/orvslider.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "app/postprocessing/postprocessingdockhost.h"
#include "engine/core/MP_calc_settings.h"

#include <QtCore/QFile>
#include <QtCore/QMutexLocker>
#include <QtCore/QScopedValueRollback>
#include <QtCore/QXmlStreamReader>
#include <QtGui/QIcon>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <cstdio>
#include <vector>

namespace
{
using F = SFilmTypeRecord;

// Highest version still taken: an element with version 300 is listed, one with 301 is skipped.
constexpr int kMaxFilmVersion = 300;
// Far beyond any film-type file; a larger file is not read at all.
constexpr qint64 kMaxFilmFileBytes = 8 * 1024 * 1024;
// Graining used at start, and whenever no record or no slider can supply a value.
constexpr float kDefaultGraining = 0.2f;

// A function-local static is built on first use, so the path can be set at any time during
// startup. It is returned by reference because SetFilmTypeFile writes through it, and all docks
// share it.
QString &FilmTypeFileOverride()
{
    static QString path;
    return path;
}

// One taken element: a separator, or a named film type with its record.
struct SFilmEntry
{
    // When set, the record keeps its default state, since the reader fills it only for real looks.
    bool separator = false;
    QString name;
    SFilmTypeRecord record;
};

// Attribute i of kFilmTypeFields lands in values[i], so that table and the field enum must keep
// the same order. A missing attribute reaches FilmTypeFieldValue as an empty string.
SFilmTypeRecord ReadRecord(const QXmlStreamAttributes &attributes)
{
    SFilmTypeRecord record;
    for (int i = 0; i < F::eFieldCount; ++i)
        record.values[static_cast<size_t>(i)] =
            FilmTypeFieldValue(i, attributes.value(QLatin1String(kFilmTypeFields[i].attribute)));
    return record;
}

// The taken elements of the file in file order. A file that does not open
// gives nothing, silently; one that does not parse gives nothing and its
// error line.
std::vector<SFilmEntry> ReadFilmTypeFile(const QString &path)
{
    std::vector<SFilmEntry> entries;
    QFile file(path);
    // A file of exactly 8 MiB is still read; one byte more gives an empty list.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFilmFileBytes)
        return entries;
    QXmlStreamReader xml(&file);
    bool rootSeen = false;
    while (!xml.atEnd()) {
        // A parse error also ends the loop, because atEnd() then turns true; the error is looked
        // at only after the loop.
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (!rootSeen) {
            // The root's name is not checked, and it is no candidate itself.
            rootSeen = true;
            continue;
        }
        // Separators are rows of the list too: they count in its limit, or
        // a file of nothing but separators would fill the list without end.
        if (xml.name() != QLatin1String("operator") ||
            entries.size() >= static_cast<size_t>(OrvPostProcessingDockWidget::kMaxFilmTypes))
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        // A missing or unreadable version counts as 0 and therefore passes the version limit.
        bool versionOk = false;
        int version = attributes.value(QLatin1String("version")).toInt(&versionOk);
        if (!versionOk)
            version = 0;
        // Only the exact text "1" makes an element visible; "true" or a missing attribute skips
        // it.
        if (attributes.value(QLatin1String("visible")) != QLatin1String("1") || version > kMaxFilmVersion)
            continue;
        SFilmEntry entry;
        entry.name = attributes.value(QLatin1String("name")).toString();
        // The match is case-sensitive and works anywhere in the name, so a look called "Separator
        // Soft" would become a separator line as well.
        entry.separator = entry.name.contains(QLatin1String("Separator"));
        if (!entry.separator) {
            entry.record = ReadRecord(attributes);
        }
        entries.push_back(std::move(entry));
    }
    // Entries gathered before the error are dropped too, so a damaged file never yields a partial
    // list.
    if (xml.hasError()) {
        std::printf("ERROR in filmtypes.xml: %s at line %lld column %lld\n", qPrintable(xml.errorString()),
                    static_cast<long long>(xml.lineNumber()), static_cast<long long>(xml.columnNumber()));
        std::fflush(stdout);
        entries.clear();
        return entries;
    }
    std::printf("filmtypes: ");
    for (const SFilmEntry &entry : entries)
        std::printf("%s, ", qPrintable(entry.name));
    std::printf("\n");
    std::fflush(stdout);
    return entries;
}
} // namespace

// The file is read only while InitializeFilmtypes runs, so the path must be set before that to
// have an effect on the dock. An empty path brings back the default file.
void OrvPostProcessingDockWidget::SetFilmTypeFile(const QString &path)
{
    FilmTypeFileOverride() = path;
}

QString OrvPostProcessingDockWidget::FilmTypeFile()
{
    if (!FilmTypeFileOverride().isEmpty())
        return FilmTypeFileOverride();
    return Helper::InstallationFolder() + QStringLiteral("/settings/filmtypes_acutix.xml");
}

// Builds the whole group hidden. The content layout must exist already. Values are set before the
// signals are connected, so building starts no computation.
void OrvPostProcessingDockWidget::InitializeFilmtypes()
{
    // Callers mark the text with QT_TR_NOOP for extraction; the lookup itself happens here.
    const auto tooltip = [this](const char *textId) { return GUI::RichToolTip(tr(textId)); };

    m_pFilmTypGroupBox = new QGroupBox(tr("Filmtyp"), this);
    m_pFilmTypGroupBox->setMaximumWidth(285);
    m_pContentLayout->addWidget(m_pFilmTypGroupBox);
    auto *area = new QVBoxLayout(m_pFilmTypGroupBox);
    area->setContentsMargins(11, 5, 11, 11);

    m_pFilmTypResetButton = new QPushButton(this);
    m_pFilmTypResetButton->setFixedSize(17, 20);
    m_pFilmTypResetButton->setToolTip(tooltip(QT_TR_NOOP("Tooltip Filmtyp ResetButton")));
    m_pFilmTypResetButton->setIcon(GUI::ThemeIcon(QStringLiteral("FilmTypeToDefault")));
    m_pFilmTypResetButton->setEnabled(false);
    m_pFilmTypResetButton->setCheckable(false);
    connect(m_pFilmTypResetButton, &QPushButton::clicked, this,
            &OrvPostProcessingDockWidget::filmTypResetButtonClicked);

    m_pFilmTypBrowserButton = new QPushButton(this);
    m_pFilmTypBrowserButton->setFixedSize(32, 26);
    m_pFilmTypBrowserButton->setIcon(GUI::ThemeIcon(QStringLiteral("OrvBrowser")));
    m_pFilmTypBrowserButton->setToolTip(tooltip(QT_TR_NOOP("Tooltip FilmType Browser Button")));
    m_pFilmTypBrowserButton->setCheckable(false);
    m_pFilmTypBrowserButton->setFlat(false);
    connect(m_pFilmTypBrowserButton, &QPushButton::clicked, this,
            &OrvPostProcessingDockWidget::filmTypeTypBrowserButtonClicked);
    m_pFilmTypBrowserButton->hide();

    m_pFilmTypComboBox = new GUI::CComboBox(this);
    m_pFilmTypComboBox->setToolTip(tooltip(QT_TR_NOOP("Tooltip Filmtyp")));
    // Separators take a row in the combo box but no place in this table, so row and film type
    // differ. For the entries A, separator, B the rows are 0, 1, 2, while B carries item data 1
    // and its record is table[1].
    QVector<SFilmTypeRecord> table;
    for (const SFilmEntry &entry : ReadFilmTypeFile(FilmTypeFile())) {
        if (entry.separator) {
            m_pFilmTypComboBox->insertSeparator(m_pFilmTypComboBox->count());
            continue;
        }
        m_pFilmTypComboBox->addItem(QIcon(), entry.name, static_cast<int>(table.size()));
        table.append(entry.record);
    }
    {
        // The table is filled without the lock and then swapped in as a whole, so whoever reads
        // m_FilmTypes under this mutex never sees it half filled.
        QMutexLocker lock(&m_SnapshotMutex);
        m_FilmTypes = table;
    }
    m_pFilmTypComboBox->setMaxVisibleItems(30);
    m_pFilmTypComboBox->setFixedHeight(26);
    m_pFilmTypComboBox->setStyleSheet(QStringLiteral("font: 10px;"));
    // Connected only now, so that filling the list runs no handler.
    connect(m_pFilmTypComboBox, &QComboBox::currentIndexChanged, this,
            &OrvPostProcessingDockWidget::filmTypIndexChanged);

    auto *row = new QHBoxLayout;
    area->addLayout(row);

    // 0 means the look is applied before the preset's operators, 1 after them. SetFilmTypPrePost
    // writes the same two values back.
    const int order = MP_UI_GetFilmTypeAfterPPMode();
    m_pFilmTypPreButton = new QPushButton(this);
    m_pFilmTypPreButton->setFixedSize(17, 20);
    m_pFilmTypPreButton->setToolTip(tooltip(QT_TR_NOOP("Tooltip Filmtyp PreButton")));
    m_pFilmTypPreButton->setIcon(GUI::ThemeIcon(QStringLiteral("FilmTypPre")));
    m_pFilmTypPreButton->setCheckable(true);
    m_pFilmTypPreButton->setChecked(order == 0);
    connect(m_pFilmTypPreButton, &QPushButton::clicked, this, &OrvPostProcessingDockWidget::filmTypPreButtonClicked);

    m_pFilmTypPostButton = new QPushButton(this);
    m_pFilmTypPostButton->setFixedSize(17, 20);
    m_pFilmTypPostButton->setToolTip(tooltip(QT_TR_NOOP("Tooltip Filmtyp PostButton")));
    m_pFilmTypPostButton->setIcon(GUI::ThemeIcon(QStringLiteral("FilmTypPost")));
    m_pFilmTypPostButton->setCheckable(true);
    m_pFilmTypPostButton->setChecked(order == 1);
    connect(m_pFilmTypPostButton, &QPushButton::clicked, this,
            &OrvPostProcessingDockWidget::filmTypPostButtonClicked);
    m_pFilmTypPostButton->hide();

    // Adding the widgets to this row moves them from the dock to the group box, which owns the
    // layout. Hiding the box therefore hides them all.
    for (QWidget *widget : {static_cast<QWidget *>(m_pFilmTypBrowserButton),
                            static_cast<QWidget *>(m_pFilmTypResetButton), static_cast<QWidget *>(m_pFilmTypComboBox),
                            static_cast<QWidget *>(m_pFilmTypPreButton), static_cast<QWidget *>(m_pFilmTypPostButton)})
        row->addWidget(widget);

    m_pFilmTypIntensitySlider =
        new OrvSlider(this, tr("Intensität"), tr("schwach"), tr("stark"), QStringLiteral("%"), 0, 100, 10, 1, false,
                      QStringLiteral("stop:0 #1f1f1f, stop:1 #dfdfdf"), false);
    m_pFilmTypIntensitySlider->setToolTip(tooltip(QT_TR_NOOP("tooltip Filmtype Intensity Slider")));
    area->addWidget(m_pFilmTypIntensitySlider);
    // The centre is the slider's neutral position: 1.0, full intensity.
    m_pFilmTypIntensitySlider->SetCenterValueF(1.0f);
    m_pFilmTypIntensitySlider->SetToCenterValue();
    m_pFilmTypIntensitySlider->SetKeyInterval(400.0);
    m_pFilmTypIntensitySlider->hide();
    connect(m_pFilmTypIntensitySlider, &OrvSlider::valueUpdated, this,
            &OrvPostProcessingDockWidget::filmTypIntensitySliderChanged);

    m_pFilmTypGrainingSlider = new OrvSlider(
        this, tr("Körnung"), tr("gering"), tr("hoch"), QStringLiteral("%"), 0, 100, 10, 1, false,
        QStringLiteral("stop:0 #6f6f6f, stop:0.1 #8f8f8f, stop:0.2 #5f5f5f, stop:0.3 #9f9f9f, stop:0.4 #5f5f5f, "
                       "stop:0.5 #afafaf, stop:0.6 #4f4f4f, stop:0.7 #bfbfbf, stop:0.8 #3f3f3f, stop:0.9 #cfcfcf, "
                       "stop:1 #2f2f2f"),
        false);
    m_pFilmTypGrainingSlider->setToolTip(tooltip(QT_TR_NOOP("tooltip Filmtype Graining Slider")));
    area->addWidget(m_pFilmTypGrainingSlider);
    // Only a starting centre; handleFilmTypIndexChanged moves it to the graining of the chosen
    // look.
    m_pFilmTypGrainingSlider->SetCenterValueF(kDefaultGraining);
    m_pFilmTypGrainingSlider->SetToCenterValue();
    m_pFilmTypGrainingSlider->SetKeyInterval(400.0);
    m_pFilmTypGrainingSlider->hide();
    connect(m_pFilmTypGrainingSlider, &OrvSlider::valueUpdated, this,
            &OrvPostProcessingDockWidget::filmTypGrainingSliderChanged);

    m_pFilmTypGroupBox->hide();
}

// Returns the table index kept as item data, not the combo row. An empty list also gives 0, the
// index of the first look, which the rest of the code treats as no film look.
int OrvPostProcessingDockWidget::GetFilmType() const
{
    // A separator carries no data and counts as no film type.
    return m_pFilmTypComboBox ? m_pFilmTypComboBox->currentData().toInt() : 0;
}

// Before the slider exists the answer is its later starting value, so callers need no check of
// their own; graining works the same way.
float OrvPostProcessingDockWidget::GetFilmIntensityValue() const
{
    return m_pFilmTypIntensitySlider ? m_pFilmTypIntensitySlider->GetValueF() : 1.0f;
}

float OrvPostProcessingDockWidget::GetFilmGrainingValue() const
{
    return m_pFilmTypGrainingSlider ? m_pFilmTypGrainingSlider->GetValueF() : kDefaultGraining;
}

// Brings sliders, presets dock and pipeline in line with the current look, but computes nothing.
// That is why the browser can call it for each tile, while filmTypIndexChanged adds the recompute.
void OrvPostProcessingDockWidget::handleFilmTypIndexChanged()
{
    const int filmType = GetFilmType();
    if (m_pFilmTypResetButton)
        m_pFilmTypResetButton->setEnabled(filmType != 0);
    if (m_pFilmTypIntensitySlider)
        m_pFilmTypIntensitySlider->SetValueF(1.0f);
    if (m_pFilmTypGrainingSlider) {
        // Stays at 0.2 if the index lies outside the table, for example 0 with an empty table.
        float graining = kDefaultGraining;
        {
            // The lock ends with this block, before the slider is touched, so nothing set off by
            // the slider calls runs with the mutex held.
            QMutexLocker lock(&m_SnapshotMutex);
            if (filmType >= 0 && filmType < m_FilmTypes.size())
                graining = m_FilmTypes.at(filmType).values[F::eGrainStrength];
        }
        // Centre and value both go to the look's own graining, so a value set by hand is replaced
        // on each change of look.
        m_pFilmTypGrainingSlider->SetCenterValueF(graining);
        m_pFilmTypGrainingSlider->SetToCenterValue();
    }
    if (g_pOrvPresetsDockWidget)
        g_pOrvPresetsDockWidget->SetAllFilmTypes(filmType);
    if (m_pPostProcessing)
        m_pPostProcessing->SetFilmTyp(filmType);
}

void OrvPostProcessingDockWidget::filmTypIndexChanged()
{
    handleFilmTypIndexChanged();
    RecomputeWithPresetPreviews();
}

void OrvPostProcessingDockWidget::filmTypResetButtonClicked()
{
    // The index change emits the signal that leads to filmTypIndexChanged, so no recompute is
    // needed here. If row 0 is already current, nothing happens.
    if (m_pFilmTypComboBox)
        m_pFilmTypComboBox->setCurrentIndex(0);
}

void OrvPostProcessingDockWidget::filmTypPreButtonClicked()
{
    // The button has already toggled when clicked arrives. Pressing a checked button unchecks it
    // and checks the other, so one of the two is on after a click. setChecked emits no clicked, so
    // the two slots do not call each other.
    if (m_pFilmTypPreButton && m_pFilmTypPostButton)
        m_pFilmTypPostButton->setChecked(!m_pFilmTypPreButton->isChecked());
    SetFilmTypPrePost();
}

void OrvPostProcessingDockWidget::filmTypPostButtonClicked()
{
    if (m_pFilmTypPreButton && m_pFilmTypPostButton)
        m_pFilmTypPreButton->setChecked(!m_pFilmTypPostButton->isChecked());
    SetFilmTypPrePost();
}

void OrvPostProcessingDockWidget::SetFilmTypPrePost()
{
    // Stored even when no look is active, so that a look chosen later uses this order.
    MP_UI_SetFilmTypeAfterPPMode(m_pFilmTypPreButton && m_pFilmTypPreButton->isChecked() ? 0 : 1);
    // Without a film look the order changes nothing in the picture.
    if (GetFilmType() < 1)
        return;
    RecomputeWithPresetPreviews();
}

void OrvPostProcessingDockWidget::filmTypIntensitySliderChanged()
{
    RecomputeWithPresetPreviews();
}

void OrvPostProcessingDockWidget::filmTypGrainingSliderChanged()
{
    filmTypIntensitySliderChanged();
}

void OrvPostProcessingDockWidget::filmTypeTypBrowserButtonClicked()
{
    IPostProcessingDockHost *host = PostProcessingDockHost::Host();
    OrvAlgorithmBrowser *browser = host ? host->VariantBrowser() : nullptr;
    // The running flag stops a second click from starting another browser inside the first one.
    if (!m_pFilmTypComboBox || !browser || m_bVariantBrowserRunning)
        return;
    // The flag falls back on every way out, including the early return below.
    const QScopedValueRollback<bool> running(m_bVariantBrowserRunning, true);

    // The tiles are computed on the reduced buffers.
    const bool previewBuffers = COptions::getInstance()->m_bUsePreviewBuffers;
    StopPresetPreviews();
    // Switched on only if it was off; previewBuffers keeps the earlier state for the comparison at
    // the end.
    if (!previewBuffers)
        TogglePreviewModeButton();

    // Every tile shows its look at full intensity and the look's own
    // graining; a separator row is no look.
    GUI::CComboBox *combo = m_pFilmTypComboBox;
    // Taken before the loop, because each tile changes the selection.
    const int current = combo->currentIndex();
    const auto choose = [this, combo](int index) {
        combo->SetCurrentIndex(index, true);
        handleFilmTypIndexChanged();
    };
    // k and the result are combo rows, not film types, so separators are counted in them.
    const int chosen = RunVariantBrowser(
        *browser, combo->count(), current,
        [combo, &choose](int k) {
            // Separator rows have no text. A look with an empty name is passed over in the same
            // way.
            if (combo->itemText(k).isEmpty())
                return false;
            choose(k);
            return true;
        },
        [combo](int k) { return combo->itemText(k); }, true);
    // Closed under program control (a new project): the last look of the
    // loop and the preview mode stay as they are.
    if (chosen == -2)
        return;
    // The loop left another look selected, so without a choice the earlier row is selected again.
    // Both sliders go to that look's standard values.
    choose(chosen >= 0 ? chosen : current);
    // If preview mode was on before, the states match and the update runs directly. If it was off,
    // it is now on and gets toggled back; the update then runs only when the toggle returns false.
    if (COptions::getInstance()->m_bUsePreviewBuffers == previewBuffers || !TogglePreviewModeButton())
        UpdatePostProcessing(true, true);
    // Comes last, so that the previews are requested with the final look selected.
    if (OrvPresetsDockWidget *presets = VisiblePresetsDock())
        presets->CreateAllPreviews(true);
}
