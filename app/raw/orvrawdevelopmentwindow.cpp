// The RAW development options dialog: its groups, controls, texts, items,
// ranges, layout and connections. What the controls do is in
// orvrawdevelopmentwindow_state.cpp.

#include "app/raw/orvrawdevelopmentwindow.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/guistyle.h"
#include "app/frame/orvslider.h"
#include "engine/core/MP_calc_temperature.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

OrvRAWDevelopmentWindow *g_pRAWDevelopment = nullptr;

namespace
{
constexpr int kGroupWidth = 320;

// The item lists, translated in the dialog's context.
const char *const kScaleMethods[] = {
    QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "1st order BSpline"),
    QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "bilinear"),
    QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "cubic bspline"),
    QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "cubic"),
    QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "O-Spline"),
    QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "sinc filter"),
};
const char *const kColourSpaces[] = {
    QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Colorspace sRGB"),
    QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Colorspace Adobe RGB"),
    QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Colorspace ProPhoto RGB"),
    QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Colorspace Apple RGB"),
    QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Colorspace Best RGB"),
    QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Colorspace Wide Gamut RGB"),
    QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Colorspace Colormatch RGB"),
    QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Colorspace NTSC RGB"),
    QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Colorspace PAL/SECAM RGB"),
    QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Colorspace Beta RGB"),
    QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Colorspace Bruce RGB"),
    QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Colorspace CIE RGB"),
    QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Colorspace Don RGB 4"),
    QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Colorspace ECI RGB"),
    QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Colorspace Ekta Space PS5"),
    QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Colorspace SMPTE-C RGB"),
};
const char *const kArtefactInterpolations[] = {
    QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Interpolation keine"),
    QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Interpolation linear"),
    QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Interpolation quadratisch"),
    QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Interpolation kubisch"),
    QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Interpolation S-Kurve"),
    QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Interpolation S-Kurve quadratisch"),
    QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Interpolation S-Kurve kubisch"),
};
const char *const kDeGhostMethods[] = {
    QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Landschaft/Himmel"),
    QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Straßen/Gebäude"),
    QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Menschen/Tiere"),
    QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Sportwagen/Feuer"),
};

struct SLightSource
{
    const char *text;
    int kelvin;
};
const SLightSource kLightSources[] = {
    {QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "automatisch"), -1},
    {QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Kerzenschein"), 1500},
    {QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Glühbirne 60 Watt"), 2680},
    {QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Glühbirne 100 Watt"), 2800},
    {QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Glühbirne 200 Watt"), 3000},
    {QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Halogenlampe"), 3200},
    {QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Leuchtstofflampe"), 4000},
    {QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Morgen-/Abendsonne"), 5000},
    {QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Vor-/Nachmittagssonne"), 5500},
    {QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Mittagssonne"), 5700},
    {QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "bedeckter Himmel"), 7000},
    {QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Nebel"), 8000},
    {QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Blauer Himmel (Schatten)"), 9000},
    {QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "nördliches Himmelslicht"), 15000},
};

struct SImageType
{
    const char *icon;
    const char *tooltip;
};
const SImageType kImageTypes[] = {
    {"ImageType_01_Landschaft", QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Tooltip ImageType Landschaft")},
    {"ImageType_02_Architektur", QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Tooltip ImageType Architektur")},
    {"ImageType_03_Nachtaufnahme", QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Tooltip ImageType Nachtaufnahme")},
    {"ImageType_04_Portrait", QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Tooltip ImageType Portrait")},
    {"ImageType_05_Gewoelbe", QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Tooltip ImageType alteGewölbe")},
    {"ImageType_06_Innenraum", QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Tooltip ImageType Innenaufnahmen")},
    {"ImageType_07_Botanik", QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Tooltip ImageType Botanik")},
    {"ImageType_08_Gewaesser", QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Tooltip ImageType Gewaesser")},
    {"ImageType_09_Makroaufnahme", QT_TRANSLATE_NOOP("OrvRAWDevelopmentWindow", "Tooltip ImageType Makroaufnahme")},
};

template <size_t N>
void AddItems(QComboBox *combo, const char *const (&items)[N])
{
    for (const char *item : items)
        combo->addItem(QCoreApplication::translate("OrvRAWDevelopmentWindow", item));
}

QGroupBox *MakeGroup(QWidget *parent, const QString &title, const QString &tooltip, bool checkable)
{
    auto *group = new QGroupBox(title, parent);
    group->setFixedWidth(kGroupWidth);
    group->setToolTip(GUI::RichToolTip(tooltip));
    group->setCheckable(checkable);
    if (checkable)
        group->setChecked(true);
    return group;
}

// The loading code and the tests find each control by its member's name
// too.
template <typename T>
T *Named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}
#define NAMED(member, expression) member = Named(expression, #member)

OrvSlider *MakeSlider(QWidget *parent, const QString &name, const QString &low, const QString &high,
                      const QString &unit, int min, int max, const QString &stops)
{
    return new OrvSlider(parent, name, low, high, unit, min, max, OrvSlider::iAUTOMATIC_STEP, 1, false, stops, false);
}

QCheckBox *MakeCheckBox(QWidget *parent, const QString &text, const QString &tooltip)
{
    auto *box = new QCheckBox(text, parent);
    box->setToolTip(GUI::RichToolTip(tooltip));
    return box;
}

QPushButton *MakeQualityButton(QWidget *parent, const QString &text, const QString &tooltip, bool checked)
{
    auto *button = new QPushButton(text, parent);
    button->setCheckable(true);
    button->setChecked(checked);
    button->setFixedHeight(22);
    button->setToolTip(GUI::RichToolTip(tooltip));
    return button;
}

QWidget *MakeSpacer(QWidget *parent)
{
    auto *spacer = new QWidget(parent);
    spacer->setFixedSize(5, 5);
    spacer->setStyleSheet(QStringLiteral(".QWidget { background-color: transparent; }"));
    return spacer;
}
} // namespace

OrvRAWDevelopmentWindow::OrvRAWDevelopmentWindow(QWidget *parent) : OrvInfoDialog(parent)
{
    m_fWhiteBalanceTemperature = -1.0f;
    m_bPublishing = false;
    setWindowIcon(GUI::ThemeIcon(QStringLiteral("rawdevelopment")));
    setWindowTitle(tr("RAW-Entwicklung acutix"));
    m_pMainLayout->setSizeConstraint(QLayout::SetFixedSize);

    auto *content = new QVBoxLayout;
    m_pMainLayout->addLayout(content);
    auto *imageTypeRow = new QHBoxLayout;
    imageTypeRow->setAlignment(Qt::AlignLeft);
    content->addLayout(imageTypeRow);
    auto *columns = new QHBoxLayout;
    content->addLayout(columns);
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);

    BuildImageTypeGroup(imageTypeRow);
    BuildScaleGroup(left);
    BuildColourSpaceGroup(left);
    BuildWhiteBalanceGroup(left);
    BuildRawOptionsGroup(left);
    BuildDenoiseGroup(right);
    BuildOptimizeGroup(right);
    BuildAlignmentGroup(right);
    BuildDeGhostGroup(right);
    columns->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    BuildBottomRow(content);

    Connect();
    defaultClicked();
    adjustSize();
    g_pRAWDevelopment = this;
    m_pConfirmButton->setFocus(Qt::OtherFocusReason);
    CreateInfoArea();
    FromSettings(QLatin1String(pcSETTINGS_NAME));
    // From here on every change reaches the loading code.
    ConnectPublishing();
    m_bPublishing = true;
    Publish();
}

OrvRAWDevelopmentWindow::~OrvRAWDevelopmentWindow()
{
    if (g_pRAWDevelopment == this)
        g_pRAWDevelopment = nullptr;
}

void OrvRAWDevelopmentWindow::BuildImageTypeGroup(QBoxLayout *row)
{
    NAMED(m_pImageTypeGroupBox, MakeGroup(this, tr("ImageType"), tr("Tooltip Groupbox ImageType"), false));
    auto *layout = new QHBoxLayout(m_pImageTypeGroupBox);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPushButton **members[] = {&m_pTyp1Button, &m_pTyp2Button, &m_pTyp3Button, &m_pTyp4Button, &m_pTyp5Button,
                               &m_pTyp6Button, &m_pTyp7Button, &m_pTyp8Button, &m_pTyp9Button};
    for (size_t i = 0; i < std::size(members); ++i) {
        auto *button = new QPushButton(m_pImageTypeGroupBox);
        button->setObjectName(QStringLiteral("m_pTyp%1Button").arg(i + 1));
        button->setCheckable(true);
        button->setChecked(false);
        button->setFixedSize(50, 34);
        button->setIcon(GUI::ThemeIcon(QLatin1String(kImageTypes[i].icon)));
        button->setToolTip(GUI::RichToolTip(tr(kImageTypes[i].tooltip)));
        layout->addWidget(button);
        *members[i] = button;
    }
    row->addWidget(m_pImageTypeGroupBox, 0, Qt::AlignLeft | Qt::AlignBottom);
    m_pImageTypeGroupBox->setVisible(false);
}

void OrvRAWDevelopmentWindow::BuildScaleGroup(QBoxLayout *column)
{
    NAMED(m_pScaleGroupBox, MakeGroup(this, tr("Skalierung"), tr("RAW Skalierung Groupbox"), false));
    auto *layout = new QHBoxLayout(m_pScaleGroupBox);
    NAMED(m_pScaleSpinBox, new QDoubleSpinBox(m_pScaleGroupBox));
    m_pScaleSpinBox->setFixedSize(80, 24);
    m_pScaleSpinBox->setDecimals(0);
    m_pScaleSpinBox->setAccelerated(true);
    m_pScaleSpinBox->setContextMenuPolicy(Qt::NoContextMenu);
    m_pScaleSpinBox->setPrefix(QStringLiteral(" "));
    m_pScaleSpinBox->setSuffix(QStringLiteral(" %"));
    m_pScaleSpinBox->setRange(10.0, 400.0);
    m_pScaleSpinBox->setSingleStep(10.0);
    m_pScaleSpinBox->setToolTip(GUI::RichToolTip(tr("RAW Skalierung Spinbox")));
    layout->addWidget(m_pScaleSpinBox, 0, Qt::AlignLeft);
    NAMED(m_pScaleComboBox, new GUI::CComboBox(m_pScaleGroupBox));
    m_pScaleComboBox->setFixedSize(195, 24);
    m_pScaleComboBox->setMaxVisibleItems(6);
    m_pScaleComboBox->setToolTip(GUI::RichToolTip(tr("RAW Skalierung Methode")));
    AddItems(m_pScaleComboBox, kScaleMethods);
    m_pScaleComboBox->setCurrentIndex(0);
    layout->addWidget(m_pScaleComboBox, 0, Qt::AlignRight);
    column->addWidget(m_pScaleGroupBox);
    m_pScaleGroupBox->setVisible(false);
}

void OrvRAWDevelopmentWindow::BuildColourSpaceGroup(QBoxLayout *column)
{
    NAMED(m_pColorspaceGroupBox, MakeGroup(this, tr("Farbraum"), tr("RAW Farbraum Groupbox"), true));
    auto *layout = new QVBoxLayout(m_pColorspaceGroupBox);
    layout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    NAMED(m_pColorspaceComboBox, new GUI::CComboBox(m_pColorspaceGroupBox));
    m_pColorspaceComboBox->setFixedWidth(300);
    m_pColorspaceComboBox->setMaxVisibleItems(24);
    m_pColorspaceComboBox->setToolTip(GUI::RichToolTip(tr("RAW Farbraum")));
    AddItems(m_pColorspaceComboBox, kColourSpaces);
    m_pColorspaceComboBox->setCurrentIndex(0);
    layout->addWidget(m_pColorspaceComboBox);
    column->addWidget(m_pColorspaceGroupBox);
}

void OrvRAWDevelopmentWindow::BuildWhiteBalanceGroup(QBoxLayout *column)
{
    NAMED(m_pWhiteBalanceGroupBox, MakeGroup(this, tr("Weißabgleich"), tr("RAW WhiteBalance Groupbox"), true));
    auto *layout = new QVBoxLayout(m_pWhiteBalanceGroupBox);
    layout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    NAMED(m_pWhiteBalanceListWidget, new QListWidget(m_pWhiteBalanceGroupBox));
    m_pWhiteBalanceListWidget->setFixedHeight(250);
    m_pWhiteBalanceListWidget->setToolTip(GUI::RichToolTip(tr("RAW WhiteBalance Listbox")));
    for (const SLightSource &source : kLightSources)
        m_pWhiteBalanceListWidget->addItem(createListWidgetItem(tr(source.text), source.kelvin));
    // The row of a temperature chosen by hand on the strip or in the box.
    m_pWhiteBalanceListWidget->addItem(createListWidgetItem(QStringLiteral("###invisible###"), 0));
    m_pWhiteBalanceListWidget->item(m_pWhiteBalanceListWidget->count() - 1)->setHidden(true);
    TintLightSources();
    layout->addWidget(m_pWhiteBalanceListWidget);

    auto *picker = new QWidget(m_pWhiteBalanceGroupBox);
    picker->setStyleSheet(QStringLiteral("background-color: transparent;"));
    picker->setFixedHeight(75);
    auto *grid = new QGridLayout(picker);
    NAMED(m_pWhiteBalanceMinLabel, new QLabel(QStringLiteral("%1K").arg(1000), picker));
    m_pWhiteBalanceMinLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(m_pWhiteBalanceMinLabel, 0, 0, Qt::AlignLeft | Qt::AlignBottom);
    NAMED(m_pWhiteBalanceCaptionLabel, new QLabel(tr("Farbtemperatur"), picker));
    m_pWhiteBalanceCaptionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pWhiteBalanceCaptionLabel->setMinimumWidth(100);
    grid->addWidget(m_pWhiteBalanceCaptionLabel, 0, 1, Qt::AlignRight | Qt::AlignVCenter);
    NAMED(m_pWhiteBalanceSpinBox, new OrvWhiteBalanceSpinBox(picker));
    m_pWhiteBalanceSpinBox->setFixedWidth(45);
    m_pWhiteBalanceSpinBox->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_pWhiteBalanceSpinBox->setContextMenuPolicy(Qt::NoContextMenu);
    m_pWhiteBalanceSpinBox->setRange(1000, 16500);
    m_pWhiteBalanceSpinBox->setToolTip(GUI::RichToolTip(tr("RAW WhiteBalance Temperatur Slider")));
    grid->addWidget(m_pWhiteBalanceSpinBox, 0, 2, Qt::AlignLeft | Qt::AlignBottom);
    NAMED(m_pWhiteBalanceMaxLabel, new QLabel(QStringLiteral("%1K").arg(16500), picker));
    m_pWhiteBalanceMaxLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(m_pWhiteBalanceMaxLabel, 0, 3, Qt::AlignRight | Qt::AlignBottom);
    NAMED(m_pWhiteBalanceColorLabel, new OrvWhiteBalanceLabel(picker));
    m_pWhiteBalanceColorLabel->setScaledContents(true);
    m_pWhiteBalanceColorLabel->setFixedSize(kGroupWidth - 50, 30);
    m_pWhiteBalanceColorLabel->setStyleSheet(
        QStringLiteral("QLabel { border-style: solid; border-width: 2px; border-color: black; }"));
    grid->addWidget(m_pWhiteBalanceColorLabel, 1, 0, 1, 4, Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(picker);
    column->addWidget(m_pWhiteBalanceGroupBox);
}

void OrvRAWDevelopmentWindow::TintLightSources()
{
    // Every row but "automatisch" in the colour of its light, faintly; the
    // hidden row of 0 K as well.
    for (int row = 1; row < m_pWhiteBalanceListWidget->count(); ++row) {
        QListWidgetItem *item = m_pWhiteBalanceListWidget->item(row);
        const float kelvin = item->data(Qt::UserRole).toFloat();
        float r = 0.0f, g = 0.0f, b = 0.0f;
        MP_UI_GetRGBFromTemperatur(&r, &g, &b, kelvin);
        item->setBackground(QColor(static_cast<int>(255.0f * r), static_cast<int>(255.0f * g),
                                   static_cast<int>(255.0f * b), 64));
    }
}

void OrvRAWDevelopmentWindow::BuildRawOptionsGroup(QBoxLayout *column)
{
    NAMED(m_pRAWOptionsGroupBox, MakeGroup(this, tr("RAW-Optionen"), tr("RAW Optionen Groupbox"), false));
    auto *layout = new QVBoxLayout(m_pRAWOptionsGroupBox);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    NAMED(m_pRAWOptimizeCheckBox,
          MakeCheckBox(m_pRAWOptionsGroupBox, tr("automatische Optimieren"), tr("tooltip RAW auto-Optimize ")));
    layout->addWidget(m_pRAWOptimizeCheckBox);
    NAMED(m_pOrientationCheckBox, MakeCheckBox(m_pRAWOptionsGroupBox, tr("automatische Drehung"),
                                               tr("RAW Exif Orientation Automatic Rotate")));
    layout->addWidget(m_pOrientationCheckBox);
    column->addWidget(m_pRAWOptionsGroupBox);
    m_pRAWOptionsGroupBox->setVisible(false);
}

void OrvRAWDevelopmentWindow::BuildDenoiseGroup(QBoxLayout *column)
{
    NAMED(m_pDenoiseGroupBox, MakeGroup(this, tr("Entrauschen"), tr("RAW DeNoise Groupbox"), true));
    auto *layout = new QVBoxLayout(m_pDenoiseGroupBox);
    layout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto *quality = new QHBoxLayout;
    layout->addLayout(quality);
    NAMED(m_pDenoiseQualityButton1, MakeQualityButton(m_pDenoiseGroupBox, tr("Qualität normal"),
                                                      tr("Tooltip DeNoise Quality normal"), true));
    NAMED(m_pDenoiseQualityButton2, MakeQualityButton(m_pDenoiseGroupBox, tr("Qualität hoch"),
                                                      tr("Tooltip DeNoise Quality hoch"), false));
    NAMED(m_pDenoiseQualityButton3, MakeQualityButton(m_pDenoiseGroupBox, tr("Qualität ultra"),
                                                      tr("Tooltip DeNoise Quality ultra"), false));
    for (QPushButton *button : {m_pDenoiseQualityButton1, m_pDenoiseQualityButton2, m_pDenoiseQualityButton3})
        quality->addWidget(button);
    NAMED(m_pDenoiseSlider, MakeSlider(m_pDenoiseGroupBox, tr("Schärfe"), tr("scharf"), tr("weich"),
                                       QStringLiteral("%"), 1, 100, QStringLiteral(" ")));
    m_pDenoiseSlider->setToolTip(GUI::RichToolTip(tr("RAW DeNoise Slider Schärfe")));
    m_pDenoiseSlider->SetCenterValueInt(25);
    layout->addWidget(m_pDenoiseSlider);
    NAMED(m_pDenoiseDarkCheckBox, MakeCheckBox(m_pDenoiseGroupBox, tr("dunkle Bilder stärker entrauschen"),
                                               tr("RAW DeNoise dunklere Bilder")));
    layout->addWidget(m_pDenoiseDarkCheckBox);
    NAMED(m_pDenoiseHotPixelCheckBox,
          MakeCheckBox(m_pDenoiseGroupBox, tr("Hotpixel korrigieren"), tr("RAW DeNoise HotPixel")));
    layout->addWidget(m_pDenoiseHotPixelCheckBox);
    column->addWidget(m_pDenoiseGroupBox);
    m_pDenoiseGroupBox->setVisible(false);
}

void OrvRAWDevelopmentWindow::BuildOptimizeGroup(QBoxLayout *column)
{
    NAMED(m_pOptimizeGroupBox, MakeGroup(this, tr("Optimierung der Belichtung"), tr("RAW Optimize Groupbox"), true));
    auto *layout = new QVBoxLayout(m_pOptimizeGroupBox);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    NAMED(m_pOptimizeExposureCheckBox, MakeCheckBox(m_pOptimizeGroupBox, tr("Belichtung optimieren"),
                                                    tr("RAW Optimize Belichtung optimieren")));
    NAMED(m_pOptimizeDarkGreyCheckBox, MakeCheckBox(m_pOptimizeGroupBox, tr("dunkle Bereiche farblich optimieren"),
                                                    tr("RAW Optimize Darkgrey")));
    NAMED(m_pOptimizeLightsCheckBox,
          MakeCheckBox(m_pOptimizeGroupBox, tr("Details in Lichtern extrahieren"), tr("RAW Optimize Lights")));
    NAMED(m_pOptimizeUseSensorDataCheckBox, MakeCheckBox(m_pOptimizeGroupBox, tr("original Sensordaten verwenden (RAW)"),
                                                         tr("RAW Optimize SensorData")));
    for (QCheckBox *box : {m_pOptimizeExposureCheckBox, m_pOptimizeDarkGreyCheckBox, m_pOptimizeLightsCheckBox,
                           m_pOptimizeUseSensorDataCheckBox})
        layout->addWidget(box);
    column->addWidget(m_pOptimizeGroupBox);
    m_pOptimizeGroupBox->setVisible(false);
}

void OrvRAWDevelopmentWindow::BuildAlignmentGroup(QBoxLayout *column)
{
    NAMED(m_pAlignmentGroupBox, MakeGroup(this, tr("Ausrichtung"), tr("RAW Alignment Groupbox"), true));
    QGroupBox *group = m_pAlignmentGroupBox;
    auto *layout = new QVBoxLayout(group);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *quality = new QHBoxLayout;
    layout->addLayout(quality);
    NAMED(m_pAlignmentQualityButton1,
          MakeQualityButton(group, tr("Qualität schnell"), tr("Tooltip Align Quality low"), false));
    NAMED(m_pAlignmentQualityButton2,
          MakeQualityButton(group, tr("Qualität normal"), tr("Tooltip Align Quality normal"), true));
    NAMED(m_pAlignmentQualityButton3,
          MakeQualityButton(group, tr("Qualität hoch"), tr("Tooltip Align Quality high"), false));
    NAMED(m_pAlignmentQualityButton4,
          MakeQualityButton(group, tr("Qualität ultra"), tr("Tooltip Align Quality Ultra"), false));
    for (QPushButton *button : {m_pAlignmentQualityButton1, m_pAlignmentQualityButton2, m_pAlignmentQualityButton3,
                                m_pAlignmentQualityButton4})
        quality->addWidget(button);
    NAMED(m_pAlignmentAutoCropCheckBox, MakeCheckBox(group, tr("automatischer Beschnitt ausgerichteter Bilder"),
                                                     tr("RAW automatischer Beschnitt")));
    layout->addWidget(m_pAlignmentAutoCropCheckBox);
    NAMED(m_pAlignmentReduceArtifactsComboBox, new GUI::CComboBox(group));
    m_pAlignmentReduceArtifactsComboBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_pAlignmentReduceArtifactsComboBox->setToolTip(
        GUI::RichToolTip(tr("RAW tooltip Ausrichtungsartefakte reduzieren")));
    AddItems(m_pAlignmentReduceArtifactsComboBox, kArtefactInterpolations);
    m_pAlignmentReduceArtifactsComboBox->setCurrentIndex(0);
    layout->addWidget(m_pAlignmentReduceArtifactsComboBox);
    layout->addWidget(MakeSpacer(group));
    NAMED(m_pAlignmentDisplacementCheckBox,
          MakeCheckBox(group, tr("Verschiebung korrigieren"), tr("RAW Align Verschiebung")));
    NAMED(m_pAlignmentRotateCheckBox, MakeCheckBox(group, tr("Kamerarotation korrigieren"), tr("RAW Align Rotate")));
    NAMED(m_pAlignmentZoomCheckBox, MakeCheckBox(group, tr("Kamerazoom korrigieren"), tr("RAW Align Zoom")));
    NAMED(m_pAlignmentDetailCheckBox,
          MakeCheckBox(group, tr("Bewegung/ Scherung/ Drehung korrigieren"), tr("RAW Align Ghosting/Details")));
    NAMED(m_pAlignmentMicroDetailsCheckBox,
          MakeCheckBox(group, tr("Mikrodetails korrigieren"), tr("RAW Align Mikrodetails")));
    for (QCheckBox *box : {m_pAlignmentDisplacementCheckBox, m_pAlignmentRotateCheckBox, m_pAlignmentZoomCheckBox,
                           m_pAlignmentDetailCheckBox, m_pAlignmentMicroDetailsCheckBox})
        layout->addWidget(box);
    NAMED(m_pAlignmentAccuracySlider, MakeSlider(group, tr("Genauigkeit"), tr("gering"), tr("hoch"),
                                                 QStringLiteral("%"), 1, 100, QStringLiteral(" ")));
    m_pAlignmentAccuracySlider->setToolTip(GUI::RichToolTip(tr("RAW Align Genauigkeit Slider")));
    m_pAlignmentAccuracySlider->SetCenterValueF(0.5f);
    layout->addWidget(m_pAlignmentAccuracySlider);
    NAMED(m_pAlignmentSearchRadiusSlider, MakeSlider(group, tr("Suchradius"), tr("gering"), tr("hoch"),
                                                     QStringLiteral("px"), 0, 100, QStringLiteral(" ")));
    m_pAlignmentSearchRadiusSlider->setToolTip(GUI::RichToolTip(tr("RAW Align Suchradius Slider")));
    m_pAlignmentSearchRadiusSlider->SetCenterValueF(0.5f);
    layout->addWidget(m_pAlignmentSearchRadiusSlider);
    layout->addWidget(MakeSpacer(group));
    NAMED(m_pAlignmentAlignGeneticCheckBox,
          MakeCheckBox(group, tr("genetischen Algorithmus verwenden"), tr("RAW genetischer Algorithmus")));
    layout->addWidget(m_pAlignmentAlignGeneticCheckBox);
    column->addWidget(group);
    group->setVisible(false);
}

void OrvRAWDevelopmentWindow::BuildDeGhostGroup(QBoxLayout *column)
{
    NAMED(m_pDeGhostGroupBox, MakeGroup(this, tr("Geisterbildkorrektur"), tr("RAW DeGhost Groupbox"), true));
    QGroupBox *group = m_pDeGhostGroupBox;
    auto *layout = new QVBoxLayout(group);
    layout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto *row = new QHBoxLayout;
    layout->addLayout(row);
    NAMED(m_pDeGhostLocalCheckBox, MakeCheckBox(group, tr("use local MTB"), tr("tooltip use local MTB")));
    row->addWidget(m_pDeGhostLocalCheckBox);
    NAMED(m_pDeGhostLocalComboBox, new GUI::CComboBox(group));
    m_pDeGhostLocalComboBox->setFixedSize(130, 24);
    m_pDeGhostLocalComboBox->setMaxVisibleItems(4);
    m_pDeGhostLocalComboBox->setToolTip(GUI::RichToolTip(tr("LocalMTB Method")));
    AddItems(m_pDeGhostLocalComboBox, kDeGhostMethods);
    m_pDeGhostLocalComboBox->setCurrentIndex(2);
    row->addWidget(m_pDeGhostLocalComboBox, 0, Qt::AlignRight);
    NAMED(m_pDeGhostBlendSlider,
          MakeSlider(group, tr("Intensität"), tr("schwach"), tr("stark"), QStringLiteral("%"), 0, 200, QString()));
    m_pDeGhostBlendSlider->setToolTip(GUI::RichToolTip(tr("RAW DeGhost Slider Intensität")));
    m_pDeGhostBlendSlider->SetCenterValueF(0.5f);
    layout->addWidget(m_pDeGhostBlendSlider);
    NAMED(m_pDeGhostSlider, MakeSlider(group, tr("Schärfe"), tr("weich"), tr("scharf"), QStringLiteral("%"), 1, 100,
                                       QStringLiteral(" ")));
    m_pDeGhostSlider->setToolTip(GUI::RichToolTip(tr("RAW DeGhost Slider Schärfe")));
    m_pDeGhostSlider->SetCenterValueF(0.5f);
    layout->addWidget(m_pDeGhostSlider);
    NAMED(m_pDeGhostPanoramaCheckBox,
          MakeCheckBox(group, tr("panorama checkbox"), tr("tooltip panorama checkbox")));
    layout->addWidget(m_pDeGhostPanoramaCheckBox);
    column->addWidget(group);
    group->setVisible(false);
}

void OrvRAWDevelopmentWindow::BuildBottomRow(QBoxLayout *content)
{
    auto *row = new QHBoxLayout;
    content->addLayout(row);
    NAMED(m_pDefaultButton, new QPushButton(this));
    m_pDefaultButton->setFixedSize(34, 34);
    m_pDefaultButton->setIcon(GUI::ThemeIcon(QStringLiteral("SetDefault")));
    m_pDefaultButton->setToolTip(GUI::RichToolTip(tr("RAW auf Standardwerte zurücksetzen")));
    row->addWidget(m_pDefaultButton, 0, Qt::AlignLeft | Qt::AlignBottom);
    NAMED(m_pShowAgainCheckBox, MakeCheckBox(this, tr("Fenster immer anzeigen"), tr("Tooltip Fenster immer anzeigen")));
    row->addWidget(m_pShowAgainCheckBox, 0, Qt::AlignHCenter | Qt::AlignBottom | Qt::AlignVCenter);
    NAMED(m_pConfirmButton, new QPushButton(this));
    m_pConfirmButton->setFixedSize(34, 34);
    m_pConfirmButton->setIcon(GUI::ThemeIcon(QStringLiteral("Continue")));
    m_pConfirmButton->setToolTip(GUI::RichToolTip(tr("RAW Bestätigen")));
    row->addWidget(m_pConfirmButton, 0, Qt::AlignRight | Qt::AlignBottom);
}

void OrvRAWDevelopmentWindow::Connect()
{
    for (QPushButton *button : ImageTypeButtons())
        connect(button, &QPushButton::clicked, this, &OrvRAWDevelopmentWindow::imageTypeClicked);
    for (QPushButton *button : {m_pDenoiseQualityButton1, m_pDenoiseQualityButton2, m_pDenoiseQualityButton3})
        connect(button, &QPushButton::clicked, this, &OrvRAWDevelopmentWindow::denoiseQualityClicked);
    for (QPushButton *button : {m_pAlignmentQualityButton1, m_pAlignmentQualityButton2, m_pAlignmentQualityButton3,
                                m_pAlignmentQualityButton4})
        connect(button, &QPushButton::clicked, this, &OrvRAWDevelopmentWindow::alignQualityClicked);
    for (QCheckBox *box : {m_pAlignmentDisplacementCheckBox, m_pAlignmentRotateCheckBox, m_pAlignmentZoomCheckBox,
                           m_pAlignmentDetailCheckBox, m_pAlignmentMicroDetailsCheckBox})
        connect(box, &QCheckBox::toggled, this, &OrvRAWDevelopmentWindow::alignmentAlgorithmSelected);
    connect(m_pDeGhostGroupBox, &QGroupBox::clicked, this, &OrvRAWDevelopmentWindow::deGhostLocalClicked);
    connect(m_pDeGhostLocalCheckBox, &QCheckBox::clicked, this, &OrvRAWDevelopmentWindow::deGhostLocalClicked);
    connect(m_pDefaultButton, &QPushButton::clicked, this, &OrvRAWDevelopmentWindow::defaultClicked);
    connect(m_pConfirmButton, &QPushButton::clicked, this, &OrvRAWDevelopmentWindow::confirmClicked);
    connect(m_pWhiteBalanceListWidget, &QListWidget::currentRowChanged, this,
            qOverload<int>(&OrvRAWDevelopmentWindow::whiteBalanceSelected));
    connect(m_pWhiteBalanceSpinBox, &QSpinBox::editingFinished, this,
            &OrvRAWDevelopmentWindow::whiteBalanceSpinboxUpdated);
    connect(m_pWhiteBalanceColorLabel, &OrvWhiteBalanceLabel::valueSelected, this,
            qOverload<f32>(&OrvRAWDevelopmentWindow::whiteBalanceSelected));
    connect(m_pWhiteBalanceSpinBox, &OrvWhiteBalanceSpinBox::gotFocus, this,
            &OrvRAWDevelopmentWindow::whiteBalanceSpinboxChanged);
    connect(m_pWhiteBalanceSpinBox, &QSpinBox::valueChanged, this,
            &OrvRAWDevelopmentWindow::whiteBalanceSpinboxChanged);
}

void OrvRAWDevelopmentWindow::ConnectPublishing()
{
    // Connected after the controls' own reactions (Connect), which
    // therefore run first: what is published is the state they leave.
    auto publish = [this] { Publish(); };
    for (QCheckBox *box : findChildren<QCheckBox *>())
        connect(box, &QCheckBox::toggled, this, publish);
    for (QGroupBox *group : findChildren<QGroupBox *>())
        connect(group, &QGroupBox::toggled, this, publish);
    for (QPushButton *button : findChildren<QPushButton *>())
        if (button->isCheckable())
            connect(button, &QPushButton::toggled, this, publish);
    for (QComboBox *combo : findChildren<QComboBox *>())
        connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this, publish);
    for (OrvSlider *slider : findChildren<OrvSlider *>())
        connect(slider, &OrvSlider::valueUpdated, this, publish);
    connect(m_pScaleSpinBox, &QDoubleSpinBox::valueChanged, this, publish);
    connect(m_pWhiteBalanceListWidget, &QListWidget::currentRowChanged, this, publish);
    connect(m_pWhiteBalanceSpinBox, &QSpinBox::editingFinished, this, publish);
    connect(m_pWhiteBalanceColorLabel, &OrvWhiteBalanceLabel::valueSelected, this, publish);
}

std::array<QPushButton *, 9> OrvRAWDevelopmentWindow::ImageTypeButtons() const
{
    return {m_pTyp1Button, m_pTyp2Button, m_pTyp3Button, m_pTyp4Button, m_pTyp5Button,
            m_pTyp6Button, m_pTyp7Button, m_pTyp8Button, m_pTyp9Button};
}

std::array<QGroupBox *, 6> OrvRAWDevelopmentWindow::OptionGroups() const
{
    return {m_pColorspaceGroupBox, m_pWhiteBalanceGroupBox, m_pDenoiseGroupBox,
            m_pOptimizeGroupBox,   m_pAlignmentGroupBox,    m_pDeGhostGroupBox};
}

std::array<bool *, 6> OrvRAWDevelopmentWindow::OptionGroupStates()
{
    return {&m_bColorspaceGroupBoxState, &m_bWhiteBalanceGroupBoxState, &m_bDenoiseGroupBoxState,
            &m_bOptimizeGroupBoxState,   &m_bAlignmentGroupBoxState,    &m_bDeGhostGroupBoxState};
}
