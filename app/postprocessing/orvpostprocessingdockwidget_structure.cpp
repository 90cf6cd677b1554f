// The structure assistant "Struktur-Assistent": one of ten structure types
// (or none), a value for each of its up to four image classes and a
// smoothing value. Its state, the structure data, goes to the preset of
// every tile, which keeps it; no stage of the pipeline reads it. The panel
// is built hidden, so code changes it: project loading and the batch window.

#include "app/frame/guistyle.h"
#include "app/frame/orvslider.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/postprocessing/orvpresetsdockwidget.h"

#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace
{
// Sizes the table's slider and colour arrays and every slider loop below. HandOverStructureData
// names the elements 0 to 3 one by one, so a different count also changes its call and the
// parameters of setStructureSliderValues.
constexpr int kStructureSliders = 4;

struct SStructureSlider
{
    // Source text for the translation, not yet translated. setStructureType passes it to tr(), so
    // the context given in the table must be this widget's class name or the lookup finds nothing.
    const char *name;
    const char *end; // the groove's end colour, "#rrggbb"
};

// One row per structure type. The building code takes the icon and tooltip from it,
// setStructureType the rest.
struct SStructureType
{
    const char *icon; // null for the "none" button
    const char *tooltip;
    SStructureSlider sliders[kStructureSliders];
    // 0xRRGGBB values that setStructureType copies to m_iStructureColors, from where they go to
    // the presets. They are separate from the groove colours: the first class of type 1 has
    // 0x1fdf1f here and the paler #7fdf7f on its slider.
    int colours[kStructureSliders];
    // Counts from the first slider. Types 8 to 10 show three; the fourth stays hidden, yet its
    // value is still stored and handed over with the others.
    int shownSliders;
};

// The row index is the type number, and the same number indexes m_pStructureTypButtons and
// m_fStructureValues and goes to the presets. Reordering rows therefore changes what a stored type
// number means. A new row also needs a button in InitializeStructureDetection, because
// setStructureType uses every button slot without a null check.
const SStructureType kStructureTypeTable[OrvPostProcessingDockWidget::kStructureTypes] = {
    {nullptr,
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "tooltip Struktur Typ keiner"),
     {{QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "leer"), nullptr}, {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "leer"), nullptr}, {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "leer"), nullptr}, {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "leer"), nullptr}},
     {0xffffff, 0xffffff, 0xffffff, 0xffffff},
     0},
    {"StrukturTyp_01_Wiese",
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "tooltip Struktur Typ Landschaft"),
     {{QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "organisch"), "#7fdf7f"},
      {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "blauer Himmel"), "#7f7fdf"},
      {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Wolken/Nebel"), "#dfdfdf"},
      {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "andere"), "#df7fdf"}},
     {0x1fdf1f, 0x1f1fdf, 0xdfdfdf, 0xdf1fdf},
     4},
    {"StrukturTyp_02_Altstadt",
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "tooltip Struktur Typ Altstadt"),
     {{QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Himmel"), "#7f7fdf"},
      {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Holz/Steine"), "#dfaf7f"},
      {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Beton/Wolken"), "#dfdfdf"},
      {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "andere"), "#df7fdf"}},
     {0x1f1fdf, 0xdfaf1f, 0xdfdfdf, 0xdf1fdf},
     4},
    {"StrukturTyp_03_Strand",
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "tooltip Struktur Typ Strand"),
     {{QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Sand"), "#dfbf7f"},
      {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Wasser/Himmel"), "#7f7fdf"},
      {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Wolken/Gischt"), "#dfdfdf"},
      {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "andere"), "#df7fdf"}},
     {0xdfbf1f, 0x1f1fdf, 0xdfdfdf, 0xdf1fdf},
     4},
    {"StrukturTyp_04_Blume",
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "tooltip Struktur Typ Blumen"),
     {{QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Himmel"), "#7f7fdf"},
      {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Blüten"), "#df7f7f"},
      {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "organisch"), "#7fdf7f"},
      {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "andere"), "#df7fdf"}},
     {0x1f1fdf, 0xdf1f1f, 0x1fdf1f, 0xdf1fdf},
     4},
    {"StrukturTyp_05_Wald",
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "tooltip Struktur Typ Wald"),
     {{QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "grünes Laub"), "#7fdf7f"},
      {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Herbstlaub"), "#df9f7f"},
      {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Himmel/Wolken"), "#7f7fdf"},
      {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "andere"), "#df7fdf"}},
     {0x1fdf1f, 0xdf5f1f, 0x1f1fdf, 0xdf1fdf},
     4},
    {"StrukturTyp_06_Wuste",
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "tooltip Struktur Typ Wüste"),
     {{QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Sand/Steine"), "#dfaf7f"},
      {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "organisch"), "#7fdf7f"},
      {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Himmel/Wolken"), "#7f7fdf"},
      {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "andere"), "#df7fdf"}},
     {0xdf8f1f, 0x1fdf1f, 0x1f1fdf, 0xdf1fdf},
     4},
    {"StrukturTyp_07_Schneeberg",
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "tooltip Struktur Typ Schneeberge"),
     {{QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Schnee/Wolken"), "#dfdfdf"},
      {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "blauer Himmel"), "#7f7fdf"},
      {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "organisch"), "#7fdf7f"},
      {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "andere"), "#df7fdf"}},
     {0xdfdfdf, 0x1f1fdf, 0x1fdf1f, 0xdf1fdf},
     4},
    {"StrukturTyp_08_Sharpness",
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "tooltip Struktur Typ Schärfe"),
     {{QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "hohe Schärfe"), "#df7f7f"},
      {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "mittlere Schärfe"), "#7fdf7f"},
      {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "geringe Schärfe"), "#7f7fdf"},
      {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "leer"), "#dfdfdf"}},
     {0xdf1f1f, 0x1fdf1f, 0x1f1fdf, 0x0f0f0f},
     3},
    {"StrukturTyp_09_Luminanz",
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "tooltip Struktur Typ Helligkeit"),
     {{QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Lichter"), "#dfdf7f"},
      {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Mitteltöne"), "#bfbfbf"},
      {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Schatten"), "#7f7fdf"},
      {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "leer"), "#dfdfdf"}},
     {0xdfdf7f, 0xbfbfbf, 0x1f1f7f, 0x0f0f0f},
     3},
    {"StrukturTyp_10_Saturation",
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "tooltip Struktur Typ Farbe"),
     {{QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "kräftige Farbe"), "#df7f7f"},
      {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "normale Farbe"), "#afaf5f"},
      {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "gringe Farbe"), "#afafaf"},
      {QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "leer"), "#dfdfdf"}},
     {0xdf1f1f, 0xdfdf7f, 0xafafaf, 0x0f0f0f},
     3},
};

// Holds a style code in place of the border colour, so it has to pass through
// GUI::ReplaceStyleSheetCodes before it is a valid style sheet.
constexpr const char *kSeparatorStyle = "border: 1px solid #STYLE_BORDERCOLOR+1;";
// Dark and bright stops alternate at growing distances, from 0.05 at the left end to 0.18 at the
// right, so the stripes get wider as the smoothing value rises.
constexpr const char *kSmoothingGroove =
    "stop:0 #3f3f3f, stop:0.05 #bfbfbf, stop:0.11 #3f3f3f, stop:0.18 #bfbfbf, stop:0.26 #3f3f3f, "
    "stop:0.35 #bfbfbf, stop:0.45 #3f3f3f, stop:0.56 #bfbfbf, stop:0.68 #3f3f3f, stop:0.82 #bfbfbf, "
    "stop:1 #3f3f3f";
// Held keys would start a recomputation of every preset at each step.
constexpr double kKeyIntervalMs = 400.0;
} // namespace

// ---- building ---------------------------------------------------------------

void OrvPostProcessingDockWidget::InitializeStructureDetection()
{
    // Translates at run time. Callers wrap their literals in QT_TR_NOOP or QT_TRANSLATE_NOOP so
    // that Qt's extraction tool still finds the texts, which it can't do through a variable.
    const auto tooltip = [this](const char *textId) { return GUI::RichToolTip(tr(textId)); };

    auto *area = new QVBoxLayout;
    m_pStructureGroupBox = new QGroupBox(tr("Struktur-Assistent"), this);
    m_pStructureGroupBox->setMaximumWidth(285);
    m_pContentLayout->addWidget(m_pStructureGroupBox);
    m_pStructureGroupBox->setToolTip(tooltip(QT_TR_NOOP("tooltip Struktur-Assistent")));
    m_pStructureGroupBox->setLayout(area);

    const auto newButton = [&](const char *icon, const char *tip, int width, int height) {
        auto *button = new QPushButton(this);
        if (icon)
            button->setIcon(GUI::ThemeIcon(QString::fromLatin1(icon)));
        button->setToolTip(tooltip(tip));
        button->setFixedSize(width, height);
        return button;
    };
    // Files the button under its type number, whatever its place in the row. The two loops below
    // must together cover types 1 to 10, since later code expects every slot to be filled.
    const auto addTypeButton = [&](QHBoxLayout *row, int type) {
        const SStructureType &entry = kStructureTypeTable[type];
        QPushButton *button = newButton(entry.icon, entry.tooltip, 32, 22);
        // No button group makes the type buttons exclusive. Qt just toggles the clicked one, and
        // setStructureType clears the others.
        button->setCheckable(true);
        button->setChecked(false);
        // The signal is clicked, not toggled: setChecked doesn't emit it, so setStructureType can
        // change the checks without running the handler again.
        connect(button, &QPushButton::clicked, this, &OrvPostProcessingDockWidget::structureTypButtonClicked);
        row->addWidget(button);
        m_pStructureTypButtons[size_t(type)] = button;
    };

    auto *firstRow = new QHBoxLayout;
    firstRow->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    firstRow->setSpacing(21);
    area->addLayout(firstRow);
    QPushButton *none = newButton(nullptr, kStructureTypeTable[0].tooltip, 20, 22);
    none->setText(tr("-"));
    none->setCheckable(true);
    // Matches the starting state of the panel: type 0, with the sliders hidden and the three extra
    // buttons disabled.
    none->setChecked(true);
    connect(none, &QPushButton::clicked, this, &OrvPostProcessingDockWidget::structureTypButtonClicked);
    firstRow->addWidget(none);
    m_pStructureTypButtons[0] = none;
    for (int type = 1; type <= 5; ++type)
        addTypeButton(firstRow, type);
    m_pStructureShowButton = newButton("StructureShowDetection", QT_TR_NOOP("tooltip Struktur anzeigen"), 20, 22);
    m_pStructureShowButton->setCheckable(true);
    m_pStructureShowButton->setChecked(false);
    m_pStructureShowButton->setEnabled(false);
    // Shares the handler of the type buttons, which recognises this button by sender() and then
    // leaves the type and the slider values as they are.
    connect(m_pStructureShowButton, &QPushButton::clicked, this,
            &OrvPostProcessingDockWidget::structureTypButtonClicked);
    firstRow->addWidget(m_pStructureShowButton);

    auto *secondRow = new QHBoxLayout;
    secondRow->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    secondRow->setSpacing(21);
    area->addLayout(secondRow);
    m_pStructureToZeroButton = newButton("StrukturSetValue", QT_TR_NOOP("tooltip Struktur Typ Zero"), 20, 18);
    m_pStructureToZeroButton->setEnabled(false);
    connect(m_pStructureToZeroButton, &QPushButton::clicked, this,
            &OrvPostProcessingDockWidget::structureTypToZeroButtonClicked);
    secondRow->addWidget(m_pStructureToZeroButton);
    for (int type = 6; type <= 10; ++type)
        addTypeButton(secondRow, type);
    m_pStructureToFullButton = newButton("StrukturSetValue", QT_TR_NOOP("tooltip Struktur Typ Full"), 20, 18);
    m_pStructureToFullButton->setEnabled(false);
    connect(m_pStructureToFullButton, &QPushButton::clicked, this,
            &OrvPostProcessingDockWidget::structureTypToFullButtonClicked);
    secondRow->addWidget(m_pStructureToFullButton);

    const auto newSeparator = [&]() {
        auto *line = new QWidget(this);
        line->setFixedHeight(2);
        // Separators and sliders start hidden because type 0 is the initial choice;
        // setStructureType shows them once a type from 1 to 10 is set.
        line->hide();
        line->setStyleSheet(GUI::ReplaceStyleSheetCodes(QString::fromLatin1(kSeparatorStyle)));
        area->addWidget(line);
        return line;
    };
    const auto newSlider = [&](const QString &name, const char *groove, const char *tip) {
        // The range is 0 to 100 percent, while the code here reads and writes the value as a
        // fraction through GetValueF and SetValueF, so 0.25 stands for 25%.
        auto *slider = new OrvSlider(this, name, tr("0%"), tr("100%"), QStringLiteral("%"), 0, 100, 10, 1, false,
                                     QString::fromLatin1(groove), false);
        slider->setToolTip(tooltip(tip));
        slider->hide();
        slider->SetKeyInterval(kKeyIntervalMs);
        area->addWidget(slider);
        // The class sliders and the smoothing slider share this handler. It reads all values
        // afresh, so it needn't know which slider moved.
        connect(slider, &OrvSlider::valueUpdated, this, &OrvPostProcessingDockWidget::structureSliderChanged);
        return slider;
    };

    m_pStructureSeparator1 = newSeparator();
    // The loop variable is a reference to the pointer, so the assignment fills the member array
    // itself. The blank name and grey groove are placeholders until setStructureType sets those of
    // a type.
    for (OrvSlider *&slider : m_pStructureSliders) {
        slider = newSlider(QStringLiteral(" "), "stop:0 #3f3f3f, stop:1 #bfbfbf", QT_TR_NOOP("tooltip Struktur Slider"));
        slider->SetValueF(1.0f);
    }
    m_pStructureSeparator2 = newSeparator();
    m_pStructureSmoothingSlider =
        newSlider(tr("Glättung"), kSmoothingGroove, QT_TR_NOOP("tooltip Struktur Glättung Slider"));
    m_pStructureSmoothingSlider->SetValueF(0.25f);
    // The centre value is where a double click returns the slider, here the same 25% it starts
    // with.
    m_pStructureSmoothingSlider->SetCenterValueF(0.25f);

    m_pStructureGroupBox->hide();
}

// ---- the type ---------------------------------------------------------------------

void OrvPostProcessingDockWidget::setStructureType(int type)
{
    // Shows a type in the panel: checks its button and sets up the sliders and colours. It neither
    // moves slider values nor hands anything to the presets; a caller that wants that does it
    // separately. Before the panel is built there is nothing to set, so the call does nothing.
    if (!m_pStructureGroupBox)
        return;
    // All checks are cleared first because the buttons don't exclude each other, and after a click
    // both the old and the new one can be checked.
    for (QPushButton *button : m_pStructureTypButtons)
        button->setChecked(false);
    if (type < 0 || type >= kStructureTypes)
        return;

    const SStructureType &entry = kStructureTypeTable[type];
    const bool chosen = type > 0;
    // With no type there is no detection to show. HandOverStructureData reads this check after the
    // type is set, so choosing "none" also passes on that the display is off.
    if (!chosen)
        m_pStructureShowButton->setChecked(false);
    for (QPushButton *button : {m_pStructureShowButton, m_pStructureToZeroButton, m_pStructureToFullButton})
        button->setEnabled(chosen);
    m_pStructureTypButtons[size_t(type)]->setChecked(true);
    // The casts give the list one element type; without them the compiler can't deduce it from
    // mixed pointer types.
    for (QWidget *widget : {static_cast<QWidget *>(m_pStructureSeparator1), static_cast<QWidget *>(m_pStructureSeparator2),
                            static_cast<QWidget *>(m_pStructureSmoothingSlider)})
        widget->setVisible(chosen);
    for (int k = 0; k < kStructureSliders; ++k) {
        OrvSlider *slider = m_pStructureSliders[size_t(k)];
        // For type 8, with three shown sliders, k = 0, 1 and 2 are visible and k = 3 is hidden.
        // Type 0 has a count of 0 and hides all four.
        slider->setVisible(k < entry.shownSliders);
        slider->SetName(tr(entry.sliders[k].name));
        // Type 0 gives an empty stop list, which keeps the last gradient.
        slider->SetStyleSheet(entry.sliders[k].end
                                  ? QStringLiteral("stop:0 #3f3f3f, stop:1 ") + QLatin1String(entry.sliders[k].end)
                                  : QString());
        // HandOverStructureData sends these members, so a type change has to come before the
        // hand-over, or the presets would get the new type with the previous colours.
        m_iStructureColors[size_t(k)] = entry.colours[k];
    }
}

// The checked buttons are the only record of the current type; there is no separate member. With
// no button checked, or before the buttons exist, the result is 0.
int OrvPostProcessingDockWidget::getStructureType() const
{
    // Counts down, so the highest checked type wins while two are checked. In the click handler
    // that may be the old or the new one: going from 2 to 5 gives 5, and going from 5 to 2 also
    // gives 5.
    for (int type = kStructureTypes - 1; type > 0; --type)
        if (m_pStructureTypButtons[size_t(type)] && m_pStructureTypButtons[size_t(type)]->isChecked())
            return type;
    return 0;
}

// Sets the sliders from code, as fractions from 0 to 1. It doesn't write m_fStructureValues, start
// a recomputation or inform the presets.
void OrvPostProcessingDockWidget::setStructureSliderValues(float smoothing, float value1, float value2, float value3,
                                                           float value4)
{
    // The smoothing slider is the last one built, so if it exists the four class sliders do too,
    // and they need no check of their own.
    if (!m_pStructureSmoothingSlider)
        return;
    // SetValueF reports nothing, so no handler runs.
    m_pStructureSmoothingSlider->SetValueF(smoothing);
    const float values[kStructureSliders] = {value1, value2, value3, value4};
    for (int k = 0; k < kStructureSliders; ++k)
        m_pStructureSliders[size_t(k)]->SetValueF(values[k]);
}

// ---- the handlers -------------------------------------------------------------------

void OrvPostProcessingDockWidget::HandOverStructureData(int type, bool previews)
{
    // Passes the whole state to the presets before anything is recomputed, so that the
    // recomputation and the new previews start from the current values. The sliders are read here,
    // so callers must have set them already.
    if (g_pOrvPresetsDockWidget) {
        g_pOrvPresetsDockWidget->SetAllStructureData(
            type, m_pStructureSmoothingSlider->GetValueF(), m_pStructureSliders[0]->GetValueF(),
            m_pStructureSliders[1]->GetValueF(), m_pStructureSliders[2]->GetValueF(),
            m_pStructureSliders[3]->GetValueF(), m_pStructureShowButton->isChecked(), m_iStructureColors[0],
            m_iStructureColors[1], m_iStructureColors[2], m_iStructureColors[3]);
        // Running previews are stopped before UpdatePostProcessing is called and created again
        // after it, since they were started with the old data.
        if (previews)
            g_pOrvPresetsDockWidget->StopAllPreviews();
    }
    // Runs even when there is no presets panel; just the hand-over and the preview steps depend on
    // it.
    UpdatePostProcessing(true, true);
    if (previews && g_pOrvPresetsDockWidget)
        g_pOrvPresetsDockWidget->CreateAllPreviews(true);
}

// Handles a click on a type button or on the show button. For a type button it saves the slider
// values under the old type, loads those of the new one and makes that type current; in both cases
// it ends by handing the state over.
void OrvPostProcessingDockWidget::structureTypButtonClicked()
{
    QObject *clicked = sender();
    const int now = getStructureType();
    int clickedType = -1;
    int before = -1;
    // Qt has already toggled the clicked button, so any other checked button must be the previous
    // type. Going from 2 to 5 finds clickedType = 5 and before = 2.
    for (int type = 0; type < kStructureTypes; ++type) {
        QPushButton *button = m_pStructureTypButtons[size_t(type)];
        if (button == clicked)
            clickedType = type;
        else if (button->isChecked())
            before = type;
    }
    // Clicking the checked button again has just unchecked it, so no other one is found. With type
    // 3, now is 0 and before becomes 0, which keeps the index below valid; setStructureType(3)
    // then checks the button again.
    if (before < 0)
        before = now;

    int type = now;
    if (clicked != m_pStructureShowButton) {
        // Each type keeps the values its classes last had.
        for (int k = 0; k < kStructureSliders; ++k)
            m_fStructureValues[before][k] = m_pStructureSliders[size_t(k)]->GetValueF();
        if (clickedType >= 0)
            type = clickedType;
        // Must follow the saving loop, which would otherwise store the new type's values under the
        // old one. SetValueF reports nothing, so structureSliderChanged doesn't run on a
        // half-loaded set.
        for (int k = 0; k < kStructureSliders; ++k)
            m_pStructureSliders[size_t(k)]->SetValueF(m_fStructureValues[type][k]);
        setStructureType(type);
    }
    // While the detection is shown the preset previews are left alone.
    HandOverStructureData(type, !m_pStructureShowButton->isChecked());
}

// Runs for each reported slider change. It stores all four class values under the current type, so
// that the type gets them back when it is chosen again; the smoothing value is not kept per type.
void OrvPostProcessingDockWidget::structureSliderChanged()
{
    const int type = getStructureType();
    for (int k = 0; k < kStructureSliders; ++k)
        m_fStructureValues[type][k] = m_pStructureSliders[size_t(k)]->GetValueF();
    HandOverStructureData(type, true);
}

// Sets the four class values to 100% and leaves the smoothing alone. The hidden fourth slider of
// types 8 to 10 counts too: with 1, 1, 1 and 0.5 the values aren't full yet, and the click still
// has an effect.
void OrvPostProcessingDockWidget::structureTypToFullButtonClicked()
{
    bool full = true;
    for (const OrvSlider *slider : m_pStructureSliders)
        full = full && slider->GetValueF() >= 1.0f;
    // Nothing would change, so the costly recomputation and the new previews are skipped.
    if (full)
        return;
    // Silently: the recover values take the new values at the next change.
    for (OrvSlider *slider : m_pStructureSliders)
        slider->SetValueF(1.0f);
    HandOverStructureData(getStructureType(), true);
}

// The counterpart for 0%, with the same early return when all four class values are already zero.
// Again the smoothing value stays.
void OrvPostProcessingDockWidget::structureTypToZeroButtonClicked()
{
    bool zero = true;
    for (const OrvSlider *slider : m_pStructureSliders)
        zero = zero && slider->GetValueF() == 0.0f;
    if (zero)
        return;
    for (OrvSlider *slider : m_pStructureSliders)
        slider->SetValueF(0.0f);
    HandOverStructureData(getStructureType(), true);
}
