/*
 * Builds the small panels and keeps them in step with the global raw module, which supplies the
 * controls, the value container and the image. User input leaves as signals: the selector emits a
 * group id, while the options store a flag or pass on the zoom and then emit update flags. State
 * comes back through the Update methods, which set the two option buttons with their signals
 * blocked. The selector relies on the container's availability lists when it is constructed and on
 * its active groups in EnableSelectors. The histogram is computed into a pixel buffer and shown as
 * a pixmap.
 */
#include "app/raw/rawmodulepanels.h"

#include "app/frame/GUI_Slider.h"
#include "app/frame/guistyle.h"
#include "app/raw/rawmodule.h"
#include "app/raw/rawmodulecontrols.h"
#include "app/raw/rawmoduleimage.h"
#include "app/raw/rawmodulevaluecontainer.h"
#include "engine/core/MP_calc_histogram.h"
#include "engine/core/MP_calc_settings.h"

#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace {

// The selector's buttons: group -1 is all groups.
struct SSelectorRow
{
    int group;
    const char *icon;
};

// Table order is display order, and the group number, not the number in the icon name, identifies
// the group: group 8 uses a Cat10 icon and group 9 a Cat09 one. The all-groups row must stay
// first, because the constructor aligns position 0 to the left and Init() checks the first button.
constexpr SSelectorRow kSelectorRows[] = {
    {-1, "Raw_Cat00_All"},         {0, "Raw_Cat01_WhiteBalance"}, {1, "Raw_Cat02_DeNoise"},
    {2, "Raw_Cat03_ColorBalance"}, {3, "Raw_Cat04_Luminance"},    {4, "Raw_Cat05_Detail"},
    {5, "Raw_Cat06_Color"},        {6, "Raw_Cat07_Palette"},      {7, "Raw_Cat08_Verzeichnung"},
    {8, "Raw_Cat10_FX"},           {9, "Raw_Cat09_General"},
};

// Works on its own copy and clamps at zero: a bottom margin of 9 reduced by 12 gives 0, not -3.
// Left and right stay as they are.
QMargins Reduced(QMargins margins, int top, int bottom)
{
    margins.setTop(std::max(margins.top() - top, 0));
    margins.setBottom(std::max(margins.bottom() - bottom, 0));
    return margins;
}

} // namespace

// --- selector ---

CRawModuleSelector::CRawModuleSelector(QWidget *parent) : GUI::CSectionFrame(parent)
{
    setFixedWidth(iPANEL_WIDTH);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(18);
    layout->setContentsMargins(12, 14, 12, 18);
    layout->addSpacing(6);
    m_pButtonGroup = new QButtonGroup(this);
    m_pButtonGroup->setExclusive(true);
    // idPressed follows real presses and not setChecked(), so selecting a button from code does
    // not reach OnSelection by itself.
    connect(m_pButtonGroup, &QButtonGroup::idPressed, this, &CRawModuleSelector::OnSelection);
    // Keeps the low 24 colour bits and forces the alpha byte to opaque: 0x00123456 becomes
    // 0xFF123456.
    const QColor changed = QColor::fromRgb(QRgb(0xFF000000u | (unsigned(MP_UI_GetSliderIsChangedColor()) & 0xFFFFFFu)));
    for (int position = 0; position < int(std::size(kSelectorRows)); ++position) {
        const SSelectorRow &row = kSelectorRows[position];
        // Availability comes from static lists that the value container fills while it is
        // constructed, so the container has to exist before this panel; otherwise just the
        // all-groups button would be created.
        if (row.group != -1 && !CRawModuleValueContainer::sIsGroupAvailable(row.group))
            continue;
        // Created without a parent; adding it to the layout below makes this panel its owner.
        auto *button = new CRawModuleGroupButton();
        button->setFixedSize(26, 26);
        button->setIcon(GUI::ThemeIcon(QString::fromLatin1(row.icon)));
        button->setCheckable(true);
        button->SetModifiedColor(changed);
        button->setToolTip(GUI::RichToolTip(
            row.group == -1 ? tr("tooltip Raw Adjust Window Category Selector All")
                            : tr("tooltip Raw Adjust Window Category Selector %1")
                                  .arg(CRawModuleValueContainer::sGetGroupName(row.group))));
        button->m_iGroup = row.group;
        m_Buttons.append(button);
        // The all-groups button takes the framework's automatic negative id.
        m_pButtonGroup->addButton(button, row.group);
        // The second row gets the stretch, so it takes up the free width and its right alignment
        // pushes it towards the other groups, leaving the all-groups button alone on the left.
        if (position == 0)
            layout->addWidget(button, 0, Qt::AlignLeft);
        else
            layout->addWidget(button, position == 1 ? 1 : 0, Qt::AlignRight);
    }
    layout->addSpacing(6);
}

void CRawModuleSelector::Init()
{
    if (!m_Buttons.isEmpty())
        m_Buttons.front()->setChecked(true);
    // Checking the button above emits no press, so the selection is announced by hand.
    OnSelection(-1);
    EnableSelectors();
}

void CRawModuleSelector::Update()
{
    const CRawModuleControls *controls = g_pRawModule ? g_pRawModule->Controls() : nullptr;
    // The range test keeps the all-groups button, group -1, from ever being marked as modified.
    // Without controls, no button is marked.
    for (CRawModuleGroupButton *button : m_Buttons)
        button->SetModified(button->m_iGroup >= 0 && button->m_iGroup <= 9 && controls &&
                            controls->IsGroupModified(button->m_iGroup));
}

void CRawModuleSelector::EnableSelectors()
{
    const CRawModuleValueContainer *container = g_pRawModule ? g_pRawModule->ValueContainer() : nullptr;
    for (CRawModuleGroupButton *button : m_Buttons) {
        // A group counts as active after SetValuesActive() has found a usable value in it, so that
        // has to run first for the open image. With no container, just the all-groups button stays
        // visible.
        const bool shown = button->m_iGroup == -1 || (container && container->IsGroupActive(button->m_iGroup));
        button->setVisible(shown);
        if (!shown) {
            std::printf("CRawModuleSelector::EnableSelectors() -> Disable selector: %d\n", button->m_iGroup);
            std::fflush(stdout);
        }
    }
}

// A press on the all-groups button arrives with its automatic id, which Qt starts at -2, while
// Init() passes -1. Receivers must therefore take every negative number as all groups.
void CRawModuleSelector::OnSelection(int iGroup)
{
    emit SigGroupSelected(iGroup);
}

// --- view options ---

CRawModuleOptions::CRawModuleOptions(QWidget *parent) : GUI::CSectionFrame(parent)
{
    setFixedWidth(CRawModuleSelector::iPANEL_WIDTH);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(Reduced(layout->contentsMargins(), 6, 12));
    layout->addSpacing(6);

    m_pPreviewModeButton = new QPushButton(this);
    m_pPreviewModeButton->setFixedSize(30, 30);
    m_pPreviewModeButton->setCheckable(true);
    m_pPreviewModeButton->setToolTip(GUI::RichToolTip(tr("tooltip Raw Adjust Window Preview Mode")));
    layout->addWidget(m_pPreviewModeButton, 0, Qt::AlignLeft | Qt::AlignVCenter);
    connect(m_pPreviewModeButton, &QPushButton::toggled, this, &CRawModuleOptions::OnPreviewModeEnable);

    m_pSmoothTransformButton = new QPushButton(this);
    m_pSmoothTransformButton->setIcon(GUI::ThemeIcon(QStringLiteral("RAWDisplayQuality")));
    m_pSmoothTransformButton->setFixedSize(30, 30);
    m_pSmoothTransformButton->setCheckable(true);
    m_pSmoothTransformButton->setToolTip(GUI::RichToolTip(tr("tooltip Raw Adjust Window Smooth Transform")));
    layout->addSpacing(4);
    layout->addWidget(m_pSmoothTransformButton, 0, Qt::AlignLeft | Qt::AlignVCenter);
    connect(m_pSmoothTransformButton, &QPushButton::toggled, this, &CRawModuleOptions::OnSmoothTransformEnable);

    layout->addSpacing(6);
    m_pZoomSlider = new GUI::CSlider(this, tr("Zoom"), QStringLiteral("-"), QStringLiteral("+"));
    m_pZoomSlider->SetStyleSheet(QStringLiteral("stop:0 #3f3f3f, stop:1 #bfbfbf"));
    m_pZoomSlider->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Maximum);
    m_pZoomSlider->SetResetValue(0);
    // Set before the connection below, so this starting value does not run OnZoom().
    m_pZoomSlider->SetValueFloat(0.5f, true);
    m_pZoomSlider->SetSmoothUpdate(true);
    m_pZoomSlider->setToolTip(GUI::RichToolTip(tr("tooltip Raw Adjust Window Zoom")));
    connect(m_pZoomSlider, &GUI::CSlider::SigValueChanged, this, &CRawModuleOptions::OnZoom);
    layout->addWidget(m_pZoomSlider);
    layout->addSpacing(6);
}

void CRawModuleOptions::Init()
{
    // Sets the flags alone; the buttons follow at the next UpdateControls().
    m_bPreviewMode = true;
    m_bSmoothTransform = true;
}

void CRawModuleOptions::Update()
{
    UpdateControls();
}

void CRawModuleOptions::UpdateControls()
{
    for (auto [button, flag] : {std::pair{m_pPreviewModeButton, m_bPreviewMode},
                                std::pair{m_pSmoothTransformButton, m_bSmoothTransform}}) {
        if (button->isChecked() != flag) {
            // Without the blocker, setChecked() would emit toggled and run the slot, which would
            // request another update, and for the preview button also a zoom reset, in the middle
            // of this one.
            const QSignalBlocker blocker(button);
            button->setChecked(flag);
        }
    }
    m_pPreviewModeButton->setIcon(
        GUI::ThemeIcon(m_bPreviewMode ? QStringLiteral("RAWPreviewMode") : QStringLiteral("RAWPreviewMode_off")));
    const CRawModuleImage *image = g_pRawModule ? g_pRawModule->Image() : nullptr;
    // With no image, the slider keeps its last value and enabled state.
    if (image) {
        m_pZoomSlider->SetValueFloat(image->GetZoomStrengthRel(), true);
        m_pZoomSlider->SetEnabled(image->IsZoomEnabled());
    }
}

void CRawModuleOptions::OnPreviewModeEnable(bool bState)
{
    // The flag is stored before the signals go out, so receivers that read it see the new mode,
    // and the zoom reset comes ahead of the image update.
    m_bPreviewMode = bState;
    emit SigResetZoom();
    emit SigUpdate(CRawModule::eUPDATE_IMAGE | CRawModule::eUPDATE_CONTROLS);
}

void CRawModuleOptions::OnSmoothTransformEnable(bool bState)
{
    m_bSmoothTransform = bState;
    // Unlike the preview mode, this asks for a controls update without a new image calculation.
    emit SigUpdate(CRawModule::eUPDATE_CONTROLS);
}

void CRawModuleOptions::OnZoom()
{
    if (CRawModuleImage *image = g_pRawModule ? g_pRawModule->Image() : nullptr)
        image->SetZoomStrengthRel(m_pZoomSlider->GetValueFloat());
    emit SigUpdate(CRawModule::eUPDATE_CONTROLS);
}

// --- histogram ---

CRawModuleHistogramm::CRawModuleHistogramm(const QSize &size, QWidget *parent) : QLabel(parent), m_Size(size) {}

bool CRawModuleHistogramm::MakeRoom()
{
    // Guards the casts below: the default size of -1 by -1 would turn into huge unsigned numbers.
    if (m_Size.width() < 1 || m_Size.height() <= 0)
        return false;
    // One 32-bit value per pixel, so 356 by 142 needs 50552 elements.
    m_Buffer.Create(unsigned(m_Size.width()) * unsigned(m_Size.height()));
    return !m_Buffer.IsEmpty();
}

void CRawModuleHistogramm::ShowBuffer()
{
    // The image merely wraps the buffer, with a row length of 4 bytes per pixel, 1424 for a width
    // of 356. The deep copy below detaches the pixmap from memory that the next calculation writes
    // into again.
    const QImage image(reinterpret_cast<const uchar *>(m_Buffer.Data()), m_Size.width(), m_Size.height(),
                       4 * m_Size.width(), QImage::Format_ARGB32);
    setPixmap(QPixmap::fromImage(image.copy()));
}

void CRawModuleHistogramm::Init()
{
    if (!MakeRoom())
        return;
    // Without source pixels and with a source size of zero, this gives the label a picture before
    // the first image arrives.
    MP_UI_calcHistogram(nullptr, m_Buffer.Data(), m_Size.width(), 0, 0, m_Size.width(), m_Size.height(), 0, 0, 0, 0,
                        0, 0);
    ShowBuffer();
}

void CRawModuleHistogramm::Update(const SRawModuleImageParam &image)
{
    if (m_Size.width() < 1 || m_Size.height() <= 0 || !image.IsValid())
        return;
    if (!MakeRoom())
        return;
    // A result other than zero leaves the previous pixmap on display.
    if (MP_UI_calcHistogram(image.m_pusBuffer, m_Buffer.Data(), m_Size.width(), image.m_Size.width(),
                            image.m_Size.height(), m_Size.width(), m_Size.height(), 1, 1, 1, 1, 0, 0) != 0)
        return;
    ShowBuffer();
}

// --- top controls ---

CRawModuleTopControls::CRawModuleTopControls(QWidget *parent) : GUI::CSectionFrame(parent)
{
    setFixedWidth(CRawModuleSelector::iPANEL_WIDTH);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(Reduced(layout->contentsMargins(), 0, 12));
    // The histogram is calculated at exactly the label's fixed size, so it is shown unscaled;
    // change both sizes together.
    m_pHistogramm = new CRawModuleHistogramm(QSize(356, 142), this);
    m_pHistogramm->setFixedSize(356, 142);
    layout->addWidget(m_pHistogramm, 0, Qt::AlignHCenter);
}

void CRawModuleTopControls::Init()
{
    m_pHistogramm->Init();
}

void CRawModuleTopControls::UpdateHistogramm(const SRawModuleImageParam &image)
{
    m_pHistogramm->Update(image);
}
