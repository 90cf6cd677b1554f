// The calculation page of the options dialog and its slots.
//
// The page holds the calculation values (quality and sample rate, smoothing,
// exposure curve, tone-mapping iterations, luminance weights). It is built
// with the other pages but never placed in the tab widget, and its groups are
// hidden: the controls are the holders of these values, set by the defaults
// and by the accessors, and read by the rest of the program. Its slots
// therefore run when code changes the controls; they draw the small preview
// pictures into the page's labels, hand the tone-mapping iterations to the
// engine and publish the luminance weights for the worker threads.

#include "app/options/orvoptionswindow.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/guistyle.h"
#include "app/frame/orvslider.h"
#include "engine/core/MP_calc_draw.h"
#include "engine/core/MP_calc_settingpics.h"
#include "engine/core/MP_calc_settings.h"
#include "model/serieshost.h"

#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

constexpr int iPAGE_WIDTH = 798;
constexpr int iSLIDER_WIDTH = 320;
constexpr int iLABEL_COLUMN_WIDTH = 160;
constexpr int iCOMBO_WIDTH = 150;
constexpr int iSWATCH_GREY = 46;

// The look of the picture labels while they show no picture: a dark grey
// swatch in an inset border of the theme's border colour.
void MakeSwatch(QLabel *label)
{
    label->setStyleSheet(GUI::ReplaceStyleSheetCodes(
        QStringLiteral("border-style: inset; border-width: 2px; border-color: #STYLE_BORDERCOLOR; "
                       "background: rgb(%1,%1,%1);")
            .arg(iSWATCH_GREY)));
    label->setAlignment(Qt::AlignCenter);
    label->setScaledContents(false);
}

QGroupBox *NewCalcGroup(QWidget *page, const QString &title)
{
    auto *group = new QGroupBox(title, page);
    group->setFixedWidth(iPAGE_WIDTH);
    page->layout()->addWidget(group);
    return group;
}

QHBoxLayout *NewRow()
{
    auto *row = new QHBoxLayout;
    row->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return row;
}

// A calculation-page slider: update while dragging, quantum 1, not centred.
OrvSlider *NewCalcSlider(const QString &name, const QString &low, const QString &high, const QString &unit, int min,
                         int max, int step, const QString &stops, int centre, const QString &toolTip)
{
    auto *slider = new OrvSlider(nullptr, name, low, high, unit, min, max, step, 1, true, stops, false);
    slider->setFixedWidth(iSLIDER_WIDTH);
    slider->SetCenterValueInt(centre);
    slider->setToolTip(OrvOptionsWindow::OptionsToolTip(toolTip));
    return slider;
}

// Shows an ARGB pixel buffer of width x height (row length width) in the
// label. The pixmap holds its own copy, so the buffer may go afterwards.
void ShowPicture(QLabel *label, const uint32_t *pixels, int width, int height)
{
    const QImage image(reinterpret_cast<const uchar *>(pixels), width, height, 4 * width, QImage::Format_ARGB32);
    label->setPixmap(QPixmap::fromImage(image.copy()));
}

// Keeps the calculation page, which has no parent, for as long as the
// dialog lives: as a child of the dialog it goes with the dialog's other
// children and takes the page along, unless the page went before.
class CCalcPageKeeper : public QObject
{
public:
    CCalcPageKeeper(QWidget *page, QObject *owner) : QObject(owner), m_pPage(page) {}
    ~CCalcPageKeeper() override { delete m_pPage.data(); }

private:
    QPointer<QWidget> m_pPage;
};

std::size_t PixelCount(int width, int height)
{
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

} // namespace

// ---------------------------------------------------------------------------
// The page

void OrvOptionsWindow::BuildCalcPage()
{
    // Parentless, as it is placed nowhere; it goes with the dialog all the
    // same.
    m_pCalcWidget = new QWidget(nullptr);
    m_pCalcWidget->setObjectName(QStringLiteral("properties_calc"));
    m_pCalcWidget->setFixedWidth(iPAGE_WIDTH);
    new CCalcPageKeeper(m_pCalcWidget, this);

    auto *pageLayout = new QVBoxLayout(m_pCalcWidget);
    pageLayout->setContentsMargins(1, 1, 1, 1);
    pageLayout->setSpacing(20);
    pageLayout->setSizeConstraint(QLayout::SetFixedSize);

    // --- "Qualität": quality, superquadric kernel and sample rate ---
    QGroupBox *qualityGroup = NewCalcGroup(m_pCalcWidget, tr("Qualität"));
    auto *qualityGroupLayout = new QHBoxLayout(qualityGroup);
    qualityGroupLayout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    qualityGroupLayout->setSizeConstraint(QLayout::SetFixedSize);
    auto *qualityColumn = new QVBoxLayout;
    qualityGroupLayout->addLayout(qualityColumn);
    qualityGroupLayout->addSpacing(131);

    qualityColumn->addWidget(new QLabel(tr("Warnung CalcOptions")), 0, Qt::AlignLeft);
    auto *gap = new QLabel(QStringLiteral(" "));
    gap->setFixedSize(10, 6);
    qualityColumn->addWidget(gap);

    auto *qualityRow = NewRow();
    qualityColumn->addLayout(qualityRow);
    auto *qualitySliders = new QVBoxLayout;
    m_pQualitySlider = NewCalcSlider(tr("Berechnungsqualität"), tr("minimal"), tr("maximal"), QStringLiteral("%"), 1,
                                     200, OrvSlider::iAUTOMATIC_STEP, QStringLiteral("stop:0 #3f3f3f, stop:1 #bfbfbf"),
                                     100, tr("m_pQualitySlider"));
    m_pSuperquadricSlider = NewCalcSlider(tr("Superquadrik"), tr("klein"), tr("groß"), QStringLiteral("%"), 1, 100,
                                          OrvSlider::iAUTOMATIC_STEP,
                                          QStringLiteral("stop:0 #3f3f3f, stop:1 #bfbfbf"), 50,
                                          tr("m_pSuperquadricSlider"));
    qualitySliders->addWidget(m_pQualitySlider);
    qualitySliders->addWidget(m_pSuperquadricSlider);
    qualityRow->addLayout(qualitySliders);
    qualityRow->addSpacing(10);
    m_pQualityLabel = new QLabel;
    m_pQualityLabel->setFixedSize(101, 101);
    MakeSwatch(m_pQualityLabel);
    m_pQualityLabel->setToolTip(OrvOptionsWindow::OptionsToolTip(tr("m_pQualityLabel")));
    qualityRow->addWidget(m_pQualityLabel);
    qualityRow->addSpacing(10);

    auto *sampleRateColumn = new QVBoxLayout;
    sampleRateColumn->setSpacing(13);
    auto *sampleRateLabel = new QLabel(tr("Abtastrate"));
    sampleRateLabel->setFixedSize(160, 18);
    sampleRateColumn->addWidget(sampleRateLabel, 0, Qt::AlignTop);
    const QString sampleRateTexts[6] = {tr("niedrig"), tr("normal"),  tr("hoch"),
                                        tr("ultra"),   tr("extrem"), tr("ultimativ")};
    for (int i = 0; i < 6; ++i) {
        QPushButton *button = new QPushButton(sampleRateTexts[i], this);
        button->setCheckable(true);
        button->setFixedSize(181, 18);
        button->setToolTip(OrvOptionsWindow::OptionsToolTip(tr("Tooltip Abtastrate low")));
        sampleRateColumn->addWidget(button, 0, Qt::AlignLeft);
        connect(button, &QPushButton::clicked, this, &OrvOptionsWindow::sampleRateClicked);
        m_pSampleRateButton[i] = button;
    }
    for (int i = 4; i < 6; ++i) {
        m_pSampleRateButton[i]->setFlat(true);
        m_pSampleRateButton[i]->setVisible(false);
    }
    qualityRow->addLayout(sampleRateColumn);

    connect(m_pQualitySlider, &OrvSlider::valueUpdated, this, &OrvOptionsWindow::qualityChanged);
    connect(m_pSuperquadricSlider, &OrvSlider::valueUpdated, this, &OrvOptionsWindow::qualityChanged);
    qualityGroup->setVisible(false);

    // --- "HDR Optionen": smoothing mode and exposure curve ---
    QGroupBox *hdrGroup = NewCalcGroup(m_pCalcWidget, tr("HDR Optionen"));
    auto *hdrLayout = new QVBoxLayout(hdrGroup);
    hdrLayout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto *blurRow = NewRow();
    m_pBlurModeLabel = new QLabel(tr("Glättungsmodus"));
    m_pBlurModeLabel->setFixedWidth(iLABEL_COLUMN_WIDTH);
    m_pBlurModeComboBox = new GUI::CComboBox;
    m_pBlurModeComboBox->setFixedWidth(iCOMBO_WIDTH);
    m_pBlurModeComboBox->addItem(tr("Linear"), 0);
    m_pBlurModeComboBox->addItem(tr("Bilinear"), 1);
    m_pBlurModeComboBox->addItem(tr("Trilinear"), 2);
    m_pBlurModeComboBox->addItem(tr("Quadlinear"), 3);
    m_pBlurModeComboBox->setToolTip(OrvOptionsWindow::OptionsToolTip(tr("m_pBlurModeComboBox")));
    blurRow->addWidget(m_pBlurModeLabel);
    blurRow->addWidget(m_pBlurModeComboBox);
    hdrLayout->addLayout(blurRow);
    connect(m_pBlurModeComboBox, &QComboBox::currentIndexChanged, this, &OrvOptionsWindow::anythingChanged);

    hdrLayout->addSpacing(5);
    auto *separator = new QWidget;
    separator->setFixedHeight(1);
    separator->setStyleSheet(GUI::ReplaceStyleSheetCodes(QStringLiteral("border: 1px solid #STYLE_BORDERCOLOR+3;")));
    hdrLayout->addWidget(separator);
    hdrLayout->addSpacing(5);

    auto *optimizeRow = NewRow();
    m_pOptimizeSlider = NewCalcSlider(tr("Belichtungskurve"), tr("dunkel"), tr("hell"), QStringLiteral("%"), -100, 100,
                                      OrvSlider::iAUTOMATIC_STEP, QStringLiteral("stop:0 #0f0f0f, stop:1 #efefef"), 0,
                                      tr("m_pOptimizeSlider"));
    optimizeRow->addWidget(m_pOptimizeSlider);
    optimizeRow->addSpacing(10);
    m_pOptimizeLabel = new QLabel;
    m_pOptimizeLabel->setFixedSize(101, 51);
    MakeSwatch(m_pOptimizeLabel);
    m_pOptimizeLabel->setToolTip(OrvOptionsWindow::OptionsToolTip(tr("m_pOptimizeLabel")));
    optimizeRow->addWidget(m_pOptimizeLabel);
    hdrLayout->addLayout(optimizeRow);
    connect(m_pOptimizeSlider, &OrvSlider::valueUpdated, this, &OrvOptionsWindow::optimizeChanged);
    hdrGroup->setVisible(false);

    // --- "Tonemapping Optionen": iterations ---
    QGroupBox *toneGroup = NewCalcGroup(m_pCalcWidget, tr("Tonemapping Optionen"));
    auto *toneLayout = new QVBoxLayout(toneGroup);
    toneLayout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pTM3dRSlider = NewCalcSlider(tr("Iterationen"), tr("keine"), tr("maximal"), QStringLiteral(" "), 0, 20, 1,
                                   QStringLiteral("stop:0 #1f1f1f, stop:1 #dfdfdf"), 0,
                                   tr("Tooltip Options m_pTM3dRSlider"));
    toneLayout->addWidget(m_pTM3dRSlider);
    connect(m_pTM3dRSlider, &OrvSlider::valueUpdated, this, &OrvOptionsWindow::TM3dChanged);
    toneGroup->setVisible(false);

    // --- "Luminanzkonvertierung": presets, weights and their preview ---
    QGroupBox *luminanceGroup = NewCalcGroup(m_pCalcWidget, tr("Luminanzkonvertierung"));
    auto *luminanceLayout = new QVBoxLayout(luminanceGroup);

    auto *presetRow = NewRow();
    m_pLuminancePresetsLabel = new QLabel(tr("Voreinstellungen"));
    m_pLuminancePresetsLabel->setFixedWidth(iLABEL_COLUMN_WIDTH);
    m_pLuminancePresetsComboBox = new GUI::CComboBox;
    m_pLuminancePresetsComboBox->setFixedWidth(iCOMBO_WIDTH);
    // The data are the engine's luminance types; -1 marks the user's own.
    m_pLuminancePresetsComboBox->addItem(tr("Benutzer"), -1);
    m_pLuminancePresetsComboBox->addItem(tr("Linear"), 1);
    m_pLuminancePresetsComboBox->addItem(tr("SDTV"), 3);
    m_pLuminancePresetsComboBox->addItem(tr("HDTV"), 2);
    m_pLuminancePresetsComboBox->setToolTip(OrvOptionsWindow::OptionsToolTip(tr("m_pLuminancePresetsComboBox")));
    presetRow->addWidget(m_pLuminancePresetsLabel);
    presetRow->addWidget(m_pLuminancePresetsComboBox);
    luminanceLayout->addLayout(presetRow);
    connect(m_pLuminancePresetsComboBox, &QComboBox::currentIndexChanged, this,
            &OrvOptionsWindow::luminancePresetSelected);

    auto *weightRow = NewRow();
    auto *weightSliders = new QVBoxLayout;
    m_pLuminanceRSlider = NewCalcSlider(tr("Rot"), tr(""), tr(""), QStringLiteral("%"), 0, 100,
                                        OrvSlider::iAUTOMATIC_STEP, QStringLiteral("stop:0 #080000, stop:1 #f80000"),
                                        50, tr("m_pLuminanceRSlider"));
    m_pLuminanceGSlider = NewCalcSlider(tr("Grün"), tr(""), tr(""), QStringLiteral("%"), 0, 100,
                                        OrvSlider::iAUTOMATIC_STEP, QStringLiteral("stop:0 #000800, stop:1 #00f800"),
                                        50, tr("m_pLuminanceGSlider"));
    m_pLuminanceBSlider = NewCalcSlider(tr("Blau"), tr(""), tr(""), QStringLiteral("%"), 0, 100,
                                        OrvSlider::iAUTOMATIC_STEP, QStringLiteral("stop:0 #000008, stop:1 #0000f8"),
                                        50, tr("m_pLuminanceBSlider"));
    for (OrvSlider *slider : {m_pLuminanceRSlider, m_pLuminanceGSlider, m_pLuminanceBSlider}) {
        weightSliders->addWidget(slider);
        connect(slider, &OrvSlider::valueUpdated, this, &OrvOptionsWindow::luminanceSliderUpdated);
    }
    weightRow->addLayout(weightSliders);
    weightRow->addSpacing(10);
    m_pLuminanceColorLabel = new QLabel;
    m_pLuminanceColorLabel->setFixedSize(101, 101);
    MakeSwatch(m_pLuminanceColorLabel);
    m_pLuminanceColorLabel->setToolTip(OrvOptionsWindow::OptionsToolTip(tr("m_pLuminanceColorLabel")));
    weightRow->addWidget(m_pLuminanceColorLabel);
    weightRow->addSpacing(10);
    m_pLuminanceArrowLabel = new QLabel;
    m_pLuminanceArrowLabel->setFixedSize(34, 101);
    m_pLuminanceArrowLabel->setAlignment(Qt::AlignCenter);
    m_pLuminanceArrowLabel->setPixmap(
        GUI::ThemeIcon(QStringLiteral("PfeilRechts")).pixmap(QSize(32, 16), QIcon::Normal, QIcon::Off));
    weightRow->addWidget(m_pLuminanceArrowLabel);
    weightRow->addSpacing(10);
    m_pLuminanceGrayLabel = new QLabel;
    m_pLuminanceGrayLabel->setFixedSize(m_pLuminanceColorLabel->size());
    MakeSwatch(m_pLuminanceGrayLabel);
    m_pLuminanceGrayLabel->setToolTip(OrvOptionsWindow::OptionsToolTip(tr("m_pLuminanceGrayLabel")));
    weightRow->addWidget(m_pLuminanceGrayLabel);
    luminanceLayout->addLayout(weightRow);
    luminanceGroup->setVisible(false);
}

// ---------------------------------------------------------------------------
// Slots

void OrvOptionsWindow::previewSizeClicked()
{
    if (sender() == m_pPreviewSize1to1Button)
        m_pPreviewSizeFastButton->setChecked(false);
    else if (sender() == m_pPreviewSizeFastButton)
        m_pPreviewSize1to1Button->setChecked(false);
    m_pPreviewSizeSpinBox->setEnabled(!m_pPreviewSize1to1Button->isChecked() &&
                                      !m_pPreviewSizeFastButton->isChecked());
    anythingChanged();
}

void OrvOptionsWindow::sampleRateClicked()
{
    const QObject *clicked = sender();
    for (QPushButton *button : m_pSampleRateButton)
        button->setChecked(button == clicked);

    QString warning;
    if (clicked == m_pSampleRateButton[4])
        warning = tr("Achtung: Abtastdichte Stufe 5");
    else if (clicked == m_pSampleRateButton[5])
        warning = tr("Achtung: Abtastdichte Stufe 6");
    if (!warning.isEmpty()) {
        OrvMessageBox box(this, QMessageBox::Warning, QString(), warning, QString(), tr("Ok"));
        box.exec();
    }
    anythingChanged();
}

void OrvOptionsWindow::qualityChanged()
{
    const float quality = m_pQualitySlider->GetValueF();
    const float superquadric = m_pSuperquadricSlider->GetValueF();
    const float scale = 0.55f * quality + 0.4f;
    const int labelWidth = m_pQualityLabel->width();
    const int labelHeight = m_pQualityLabel->height();
    // At least 5 pixels, at most the label; a label smaller than 5 gives its
    // own size.
    const int width = std::min(std::max(static_cast<int>(static_cast<float>(labelWidth) * scale), 5), labelWidth);
    const int height = std::min(std::max(static_cast<int>(static_cast<float>(labelHeight) * scale), 5), labelHeight);
    if (width > 0 && height > 0) {
        std::vector<uint32_t> picture(PixelCount(width, height));
        MP_UI_argb_paintSuperquadricKernel(picture.data(), width, height, width, (1.0f - superquadric) * 7.0f);
        ShowPicture(m_pQualityLabel, picture.data(), width, height);
    }
    anythingChanged();
}

void OrvOptionsWindow::optimizeChanged()
{
    const float fraction = m_pOptimizeSlider->GetValueF();
    const int width = m_pOptimizeLabel->width();
    const int height = m_pOptimizeLabel->height();
    if (width > 0 && height > 0) {
        std::vector<uint32_t> picture(PixelCount(width, height));
        MP_UI_argb_paintOptimizeLatitudeExponent(picture.data(), width, height, width,
                                                 (1.0f - fraction) * 3.75f + 0.25f);
        ShowPicture(m_pOptimizeLabel, picture.data(), width, height);
    }
    anythingChanged();
}

void OrvOptionsWindow::TM3dChanged()
{
    MP_UI_SetTM3dIterations(static_cast<int>(m_pTM3dRSlider->GetValueF() * 20.0f));
    anythingChanged();
}

void OrvOptionsWindow::luminancePresetSelected()
{
    const int index = m_pLuminancePresetsComboBox->currentIndex();
    if (index <= 0) // the user's own weights, or no item at all
        return;
    const int type = m_pLuminancePresetsComboBox->itemData(index).toInt();
    // The engine writes nothing for a type it does not know: the weights
    // then stay as they are.
    float red = m_pLuminanceRSlider->GetValueF();
    float green = m_pLuminanceGSlider->GetValueF();
    float blue = m_pLuminanceBSlider->GetValueF();
    MP_UI_GetLuminanzConvFromType(type, &red, &green, &blue);
    m_pLuminanceRSlider->SetValueF(red);
    m_pLuminanceGSlider->SetValueF(green);
    m_pLuminanceBSlider->SetValueF(blue);
    luminanceUpdated();
}

void OrvOptionsWindow::luminanceSliderUpdated()
{
    // A weight of its own: the preset box shows "Benutzer" (which selects
    // nothing).
    m_pLuminancePresetsComboBox->setCurrentIndex(0);

    // The moved weight stays; the other two share the rest in their present
    // proportion, or equally when both are (nearly) zero.
    OrvSlider *moved = m_pLuminanceRSlider;
    OrvSlider *first = m_pLuminanceGSlider;
    OrvSlider *second = m_pLuminanceBSlider;
    if (sender() == m_pLuminanceGSlider) {
        moved = m_pLuminanceGSlider;
        first = m_pLuminanceRSlider;
    } else if (sender() == m_pLuminanceBSlider) {
        moved = m_pLuminanceBSlider;
        first = m_pLuminanceRSlider;
        second = m_pLuminanceGSlider;
    }

    const float movedWeight = moved->GetValueF();
    const float firstWeight = first->GetValueF();
    const float secondWeight = second->GetValueF();
    const float others = firstWeight + secondWeight;
    const float firstShare = others > 0.01f ? firstWeight / others : 0.5f;
    const float secondShare = others > 0.01f ? secondWeight / others : 0.5f;
    first->SetValueF((1.0f - movedWeight) * firstShare);
    second->SetValueF((1.0f - movedWeight) * secondShare);
    // Whatever the slider steps cut off goes back to the moved weight.
    moved->SetValueF(1.0f - (first->GetValueF() + second->GetValueF()));

    luminanceUpdated();
}

void OrvOptionsWindow::luminanceUpdated()
{
    const float red = m_pLuminanceRSlider->GetValueF();
    const float green = m_pLuminanceGSlider->GetValueF();
    const float blue = m_pLuminanceBSlider->GetValueF();
    const int width = m_pLuminanceColorLabel->width();
    const int height = m_pLuminanceColorLabel->height();

    if (width > 0 && height > 0) {
        // The colour circle does not depend on the weights: drawn once.
        if (m_pColorCircleBuffer == nullptr) {
            m_pColorCircleBuffer = new uint32_t[PixelCount(width, height)];
            MP_UI_argb_paintColorCircle(m_pColorCircleBuffer, width, height, width);
            ShowPicture(m_pLuminanceColorLabel, m_pColorCircleBuffer, width, height);
        }
        std::vector<uint32_t> grey(PixelCount(width, height));
        MP_UI_argb_paintColorCircleGreyscale(grey.data(), width, height, width, red, green, blue);
        ShowPicture(m_pLuminanceGrayLabel, grey.data(), width, height);
    }

    // Image loading and batch runs read the weights on their own threads,
    // from the published settings.
    SSeriesSettings settings = SeriesSettings();
    settings.luminanceSlidersSet = true;
    settings.luminanceRed = red;
    settings.luminanceGreen = green;
    settings.luminanceBlue = blue;
    SetSeriesSettings(settings);

    anythingChanged();
}
