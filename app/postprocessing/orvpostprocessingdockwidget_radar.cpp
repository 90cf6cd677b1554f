// The magnifier: before and after at 1:1 pixels of the working picture
// around the mouse over the main preview, in one of two layouts, until the
// lock key holds it in place.

#include "app/frame/guistyle.h"
#include "app/frame/orvcollapsible.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/postprocessing/postprocessingdockhost.h"
#include "app/postprocessing/orvpositionpicker.h"
#include "app/views/orvimagepreview.h"
#include "app/views/orvpreviewlabel.h"
#include "engine/core/MP_calc_settingpics.h"

#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <vector>

namespace
{
// The ARGB picture of the label's size, shown on the label.
void ShowRadarPicture(QLabel *label, const std::vector<uint32_t> &buffer)
{
    const QImage image(reinterpret_cast<const uchar *>(buffer.data()), OrvPostProcessingDockWidget::kRadarWidth,
                       OrvPostProcessingDockWidget::kRadarHeight,
                       OrvPostProcessingDockWidget::kRadarWidth * int(sizeof(uint32_t)), QImage::Format_ARGB32);
    // fromImage copies the pixels, so the buffer may go when this returns.
    label->setPixmap(QPixmap::fromImage(image));
}
} // namespace

void OrvPostProcessingDockWidget::InitializeRadarLabel()
{
    m_pContentLayout->addSpacing(-14);
    m_pRadarCollapsible = new OrvCollapsible(this);
    m_pRadarCollapsible->setObjectName(QStringLiteral("PostProcessingDock/Radar"));
    m_pContentLayout->addWidget(m_pRadarCollapsible);
    m_pRadarCollapsible->SetHeader(tr("Lupe"));
    m_pRadarCollapsible->setMaximumWidth(285);
    m_pRadarCollapsible->setStyleSheet(QStringLiteral("padding-top: 0px;"));
    UpdateRadarTooltip(QString());

    m_pRadarLabel = new _QRadarLabel;
    m_pRadarLabel->setObjectName(QStringLiteral("radar_label"));
    m_pRadarCollapsible->AddWidget(m_pRadarLabel, true, true);
    m_pRadarLabel->setFixedSize(kRadarWidth, kRadarHeight);
    connect(m_pRadarLabel, &_QRadarLabel::clicked, this, &OrvPostProcessingDockWidget::RadarLabelClicked);

    ResetRadarLabel();
}

void OrvPostProcessingDockWidget::SetRadarPosition(float x, float y)
{
    m_fRadarActualX = x;
    m_fRadarActualY = y;
}

void OrvPostProcessingDockWidget::ResetRadarLabel()
{
    SetRadarPosition(0.5f, 0.5f);
    m_bRadarLocked = false;
    m_iRadarMode = 0;
    m_fRadarLastX = 0.5f;
    m_fRadarLastY = 0.5f;
}

void OrvPostProcessingDockWidget::ClearRadarLabel()
{
    if (!m_pRadarLabel)
        return;
    std::vector<uint32_t> buffer(size_t(kRadarWidth) * kRadarHeight);
    MP_UI_argb_clearRadarCompare(buffer.data(), kRadarWidth, kRadarHeight, kRadarWidth);
    ShowRadarPicture(m_pRadarLabel, buffer);
}

void OrvPostProcessingDockWidget::UpdateRadarLabel(float x, float y)
{
    // x and y are relative to the picture already: the engine's image-size
    // factor belongs to pixel coordinates only, applied here it would pin
    // the magnifier to the edge right of or below the middle of a reduced
    // image.
    if (!m_bRadarLocked && x >= 0.0f && y > 0.0f)
        SetRadarPosition(std::clamp(x, 0.0f, 1.0f), std::clamp(y, 0.0f, 1.0f));
    m_fRadarLastX = x;
    m_fRadarLastY = y;

    IPostProcessingDockHost *host = PostProcessingDockHost::Host();
    if (!m_pRadarLabel || !host)
        return;
    int width = 0;
    int height = 0;
    const unsigned short *before = host->GetActualHDRBuffer(&width, &height);
    const unsigned short *after = host->GetActualPPBuffer(&width, &height);
    if (!before || !after || width < 1 || height < 1)
        return;

    std::vector<uint32_t> buffer(size_t(kRadarWidth) * kRadarHeight);
    MP_UI_argb_paintRadarCompare(buffer.data(), kRadarWidth, kRadarHeight, kRadarWidth, width, height,
                                 m_fRadarActualX, m_fRadarActualY, before, after, m_iRadarMode, m_bRadarLocked);
    ShowRadarPicture(m_pRadarLabel, buffer);
}

void OrvPostProcessingDockWidget::RadarLabelClicked()
{
    m_iRadarMode = 1 - m_iRadarMode;
    UpdateRadarLabel(-1.0f, -1.0f);
}

void OrvPostProcessingDockWidget::OnRadarLock()
{
    const _QPreviewLabel *preview = g_pOrvImagePreview ? g_pOrvImagePreview->PreviewLabel() : nullptr;
    if (!isVisible() || !preview || !preview->m_bMouseInside)
        return;
    m_bRadarLocked = !m_bRadarLocked;
    UpdateRadarLabel(m_fRadarLastX, m_fRadarLastY);
}

void OrvPostProcessingDockWidget::UpdateRadarTooltip(const QString &text)
{
    if (!m_pRadarCollapsible)
        return;
    // The key's place is marked in the translated text only.
    QString tip = tr("tooltip Radar groupBox");
    if (tip.contains(QLatin1String("%1")))
        tip = tip.arg(text, 0, QLatin1Char(' '));
    m_pRadarCollapsible->setToolTip(GUI::RichToolTip(tip));
}
