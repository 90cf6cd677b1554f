/*
 * Drives the panels around the painting view and the way they pass user input to it. The central
 * panel switches a stack between the painting view and the texture selector, and the other panels
 * read the current page to decide whether they are enabled. The overview panel draws a reduced
 * source picture with the visible area marked on it, and turns mouse input into relative positions
 * and wheel steps that it only emits as signals. The main panel works in both directions: the
 * slider sets the view's zoom, and Update() copies the view's zoom back to the slider. The central
 * panel must exist before the main panel, whose constructor connects to the view.
 */
#include "app/localedit/SePa_Panels.h"

#include "app/frame/GUI_Drawing.h"
#include "app/frame/GUI_Slider.h"
#include "helper/helper_math.h"
#include "app/localedit/SePa_Image.h"
#include "app/localedit/SePa_Selector.h"
#include "app/localedit/SelectivePainter.h"
#include "engine/core/MP_calc_display.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QShortcut>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <vector>

QString SePa_Tooltip(const QString &text) { return QStringLiteral("<H3><p>") + text + QStringLiteral("</p></H3><p></p>"); }

template <class T>
void CSePa_ControlBase<T>::Update()
{
    // The this-> is required because setEnabled comes from the template parameter's class, where
    // an unqualified name would not be looked up.
    this->setEnabled(m_pSelectivePainter->CentralControls()->IsImageActive());
}

// The body of Update() is visible in this source file alone, so each base class in use has to be
// instantiated here. A panel on another base that calls Update() would compile but fail to link.
template class CSePa_ControlBase<GUI::CSectionFrame>;
template class CSePa_ControlBase<QScrollArea>;

// ---- central controls ------------------------------------------------------------

CSePa_CentralControls::CSePa_CentralControls(CSelectivePainter *painter)
    : GUI::CSectionFrame(painter), m_pSelectivePainter(painter)
{
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    auto *layout = new QVBoxLayout(this);
    // The stack has to exist before the two Create calls, since both add their page to it. Their
    // order matters too: the first page gets index 0 and the second index 1, the values that EArea
    // stands for.
    m_pStack = new QStackedWidget(this);
    layout->addWidget(m_pStack);
    CreateImageArea();
    CreateSelectorArea();
    m_pEscapeShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // With the window context the key works wherever the focus is in the active window, not just
    // inside this panel. It starts disabled and ShowArea() turns it on for the selector, so Escape
    // is not taken while the painting view is shown.
    m_pEscapeShortcut->setContext(Qt::WindowShortcut);
    m_pEscapeShortcut->setEnabled(false);
    connect(m_pEscapeShortcut, &QShortcut::activated, this, &CSePa_CentralControls::OnCloseSelector);
}

void CSePa_CentralControls::CreateImageArea()
{
    m_pImageArea = new QWidget();
    m_pImageArea->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    auto *area = new QVBoxLayout(m_pImageArea);
    area->setContentsMargins(0, 0, 0, 0);
    m_pImage = new CSePa_Image(m_pSelectivePainter, m_pImageArea);
    area->addWidget(m_pImage);
    // Adding the widget to the stack also gives it a parent, which is why it can be created
    // without one. The same holds for the selector.
    m_pStack->addWidget(m_pImageArea);
}

void CSePa_CentralControls::CreateSelectorArea()
{
    m_pSelector = new CSePa_Selector();
    m_pStack->addWidget(m_pSelector);
    connect(m_pSelector, &CSePa_Selector::SigClose, this, &CSePa_CentralControls::OnCloseSelector);
}

// Page switches go through here so that the Escape shortcut and the visible page stay in step. The
// enum value is used directly as the stack index.
void CSePa_CentralControls::ShowArea(EArea area)
{
    m_pEscapeShortcut->setEnabled(area == eAREA_SELECTOR);
    m_pStack->setCurrentIndex(area);
}

void CSePa_CentralControls::OnOpenSelector(int iSelectedTextureIdx)
{
    // The page changes before the signals go out, so a panel that is updated in response already
    // finds IsImageActive() false and disables itself.
    ShowArea(eAREA_SELECTOR);
    m_pSelector->Init(iSelectedTextureIdx);
    emit SigStopPainting();
    emit SigUpdate(ISelectivePainterWindow::eUPDATE_REPAINT);
}

void CSePa_CentralControls::OnCloseSelector()
{
    ShowArea(eAREA_IMAGE);
    emit SigUpdate(ISelectivePainterWindow::eUPDATE_REPAINT);
}

void CSePa_CentralControls::Init()
{
    // A selector left open from an earlier session is closed here, which also disables the Escape
    // shortcut again.
    ShowArea(eAREA_IMAGE);
    m_pImage->Init();
}

void CSePa_CentralControls::Exit() { m_pImage->Exit(); }

void CSePa_CentralControls::Update(quint32 flags) { m_pImage->Update(flags); }

void CSePa_CentralControls::CreateShortcuts(CShortcutHelper *helper)
{
    if (helper)
        m_pImage->CreateShortcuts(helper);
}

// ---- overview ----------------------------------------------------------------------

CSePa_Radar::CSePa_Radar(CSelectivePainter *painter, QWidget *parent)
    : GUI::iCBaseLabel(parent), m_pSelectivePainter(painter)
{
    // Tracking delivers move events without a pressed button as well, so mouseMoveEvent() has to
    // check m_bDragging before it moves the zoom centre.
    setMouseTracking(true);
    iSetBorderSize(3);
    Reset();
}

void CSePa_Radar::Reset()
{
    m_bDragging = false;
    m_rectImage = Helper::CRect();
    // In relative terms this is the whole picture, so the marked area covers everything until
    // OnSetZoomAera() delivers another one.
    m_fRectZoomAeraRel = Helper::CRectF(0, 0, 1, 1);
}

void CSePa_Radar::Init()
{
    // Only the old picture is dropped here. A new one appears with the next Update() whose flags
    // contain eUPDATE_RADAR.
    Exit();
    Reset();
}

void CSePa_Radar::Exit() { setPixmap(QPixmap()); }

void CSePa_Radar::Update(quint32 flags)
{
    if (flags & ISelectivePainterWindow::eUPDATE_RADAR)
        UpdateImage();
    // The repaint is requested even when the picture is unchanged, because OnSetZoomAera() only
    // stores the new area and does not repaint by itself.
    update();
}

void CSePa_Radar::UpdateImage()
{
    const Helper::SImageMetric source = m_pSelectivePainter->GetSourceImage();
    const QRect contents = iContentsRect();
    // Without a valid source the previous pixmap stays in place; Exit() is what clears it.
    if (!source.IsValid() || contents.isEmpty())
        return;
    const QSize size = Helper::MathAdjustAspect(contents.size(), QSize(source.m_Size));
    if (size.width() < 1 || size.height() < 1)
        return; // an update path never throws
    // Both buffers are packed without row padding: three 16-bit values per pixel here and one
    // 32-bit value in the next. Starting the product with size_t keeps the multiplication out of
    // int range limits.
    std::vector<uint16_t> rgb(size_t(size.width()) * size.height() * 3);
    std::vector<uint32_t> argb(size_t(size.width()) * size.height());
    MP_MT_zoomPreviewPicture(source.m_pBuffer, rgb.data(), float(size.width()), float(size.height()),
                             float(size.width()), float(source.m_Size.width), float(source.m_Size.height), 0.0f, 0.0f,
                             float(source.m_Size.width), float(source.m_Size.height));
    MP_UI_ConvertRGB48toARGB8888(size.width(), size.height(), rgb.data(), argb.data());
    const QImage image(reinterpret_cast<const uchar *>(argb.data()), size.width(), size.height(), 4 * size.width(),
                       QImage::Format_ARGB32);
    // The QImage only wraps the memory of argb, which is freed on return. The copy gives the
    // pixmap a source with its own pixels.
    setPixmap(QPixmap::fromImage(image.copy()));
}

void CSePa_Radar::CalcParam()
{
    // Clearing first means that an early return leaves an invalid rectangle. paintEvent() and
    // GetImagePosRel() test for that before they use it.
    m_rectImage = Helper::CRect();
    const QRect safe = iSafeContentsRect();
    const QRect pixmapRect = iPixmapRect();
    if (safe.isEmpty() || pixmapRect.isEmpty())
        return;
    const QSize size = Helper::MathAdjustAspect(safe.size(), pixmapRect.size());
    QRect r(safe.topLeft(), size);
    // Centres the picture by half of the space left over in each direction. A picture 148 pixels
    // high in a safe area of 168 leaves 20 and moves down by 10; the maximum with 0 prevents a
    // shift to the left or upwards.
    r.translate(Helper::MathRound(Helper::MathMax(safe.width() - size.width(), 0) * 0.5f),
                Helper::MathRound(Helper::MathMax(safe.height() - size.height(), 0) * 0.5f));
    m_rectImage = Helper::CRect(r);
}

// Converts a fraction of the picture into a widget pixel. With left 10 and right 210, a relative x
// of 0.25 gives 10 + 50 = 60. A rectangle less than 2 pixels wide or high yields the point (0, 0).
QPoint CSePa_Radar::iMapToImageAera(const QPointF &rel) const
{
    if (m_rectImage.Width() < 2 || m_rectImage.Height() < 2)
        return QPoint(0, 0);
    return QPoint(m_rectImage.left + Helper::MathRound(float((m_rectImage.right - m_rectImage.left) * rel.x())),
                  m_rectImage.top + Helper::MathRound(float((m_rectImage.bottom - m_rectImage.top) * rel.y())));
}

// Maps the two corners separately instead of scaling the size, so each edge is rounded once and
// areas that share a relative edge also share the pixel.
Helper::CRect CSePa_Radar::iMapToImageAera(const Helper::CRectF &rel) const
{
    const QPoint a = iMapToImageAera(QPointF(rel.x, rel.y));
    const QPoint b = iMapToImageAera(QPointF(rel.x + rel.width, rel.y + rel.height));
    return Helper::CRect(a.x(), a.y(), b.x(), b.y());
}

// Goes the opposite way, from a mouse position to a fraction of the picture, and returns (-1, -1)
// when there is no picture. With contents 201 wide and a picture 100 wide starting at 50, the
// middle of the contents gives lerp(-50, 150, 0.5) = 50, and 50 / 100 = 0.5. The result is not
// clamped: the left end of the same contents gives -0.5.
QPointF CSePa_Radar::GetImagePosRel(const QPoint &p) const
{
    const QRect contents = iContentsRect();
    if (!m_rectImage.IsValid() || contents.isEmpty())
        return QPointF(-1, -1);
    const QPointF r = iMousePosToRel(p);
    const int ox = Helper::MathLerp(-m_rectImage.left, -m_rectImage.left + contents.width() - 1, float(r.x()));
    const int oy = Helper::MathLerp(-m_rectImage.top, -m_rectImage.top + contents.height() - 1, float(r.y()));
    return QPointF(float(ox) / float(m_rectImage.Width()), float(oy) / float(m_rectImage.Height()));
}

void CSePa_Radar::mousePressEvent(QMouseEvent *event)
{
    m_bDragging = true;
    // The rectangle is computed afresh so that the position fits the present layout, not that of
    // the last paint. The zoom centre jumps on the press itself, before any movement.
    CalcParam();
    emit SigSetZoomCenter(GetImagePosRel(event->position().toPoint()));
    GUI::iCBaseLabel::mousePressEvent(event);
}

void CSePa_Radar::mouseMoveEvent(QMouseEvent *event)
{
    if (m_bDragging) {
        CalcParam();
        emit SigSetZoomCenter(GetImagePosRel(event->position().toPoint()));
    }
    GUI::iCBaseLabel::mouseMoveEvent(event);
}

void CSePa_Radar::mouseReleaseEvent(QMouseEvent *event)
{
    m_bDragging = false;
    GUI::iCBaseLabel::mouseReleaseEvent(event);
}

void CSePa_Radar::wheelEvent(QWheelEvent *event)
{
    // Passes on the raw vertical angle, which Qt gives in eighths of a degree, usually 120 for one
    // notch. Scaling it is left to the receiver.
    emit SigWheel(event->angleDelta().y());
    GUI::iCBaseLabel::wheelEvent(event);
}

void CSePa_Radar::paintEvent(QPaintEvent *)
{
    // The widget or its pixmap may have changed since the last paint, so the rectangle is derived
    // again each time.
    CalcParam();
    const QRect contents = iContentsRect();
    if (!m_rectImage.IsValid() || contents.isEmpty())
        return;
    QPainter p(this);
    // Source mode replaces the pixels below instead of blending with them.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.fillRect(contents, iBackgroundColor());
    if (!pixmap().isNull())
        p.drawPixmap(QRectF(QRect(m_rectImage)), pixmap(), QRectF(pixmap().rect()));
    p.setPen(QPen(QColor(255, 255, 255, 255), 1, Qt::SolidLine));
    const Helper::CRect r = iMapToImageAera(m_fRectZoomAeraRel);
    // At a strong zoom the visible area shrinks to a few pixels, where an outline would be hard to
    // see. An area of 4 by 4 pixels is therefore marked by a cross at its centre.
    if (r.IsGreaterOrEqual(Helper::CSize(5, 5)))
        p.drawRect(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)));
    else
        GUI::DrawCross(p, QPointF((r.left + r.right) / 2, (r.top + r.bottom) / 2), 6.0f);
}

// ---- main controls -----------------------------------------------------------------

CSePa_MainControls::CSePa_MainControls(CSelectivePainter *painter) : CSePa_ControlBase<GUI::CSectionFrame>(painter, painter)
{
    setFixedWidth(250);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    auto *layout = new QVBoxLayout(this);
    auto *first = new QHBoxLayout();
    m_pRadar = new CSePa_Radar(painter, this);
    m_pRadar->setFixedSize(224, 168);
    first->addWidget(m_pRadar, 4);
    auto *second = new QHBoxLayout();
    second->addSpacing(6);
    m_pButton1To1 = new QPushButton(this);
    m_pButton1To1->setFixedSize(30, 30);
    m_pButton1To1->setIcon(QIcon::fromTheme(QStringLiteral("SP_1zu1")));
    m_pButton1To1->setToolTip(SePa_Tooltip(tr("tooltip Selective Painter Window 1-Zu-1 Zoom")));
    second->addWidget(m_pButton1To1, 0, Qt::AlignLeft);
    m_pZoomSlider = new GUI::CSlider(this, tr("Zoom"), tr("-"), tr("+"));
    m_pZoomSlider->SetStyleSheet(QStringLiteral("stop:0 #3f3f3f, stop:1 #bfbfbf"));
    m_pZoomSlider->setFixedWidth(176);
    m_pZoomSlider->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    m_pZoomSlider->setToolTip(SePa_Tooltip(tr("tooltip Selective Painter Window Zoom")));
    m_pZoomSlider->SetResetValue(0);
    m_pZoomSlider->SetSmoothUpdate(true);
    second->addWidget(m_pZoomSlider, 0, Qt::AlignRight);
    second->addSpacing(2);
    layout->addLayout(first);
    layout->addLayout(second);
    // This reads the view through the painter, so the central controls must already be built. The
    // button acts when it is pressed, not when it is released.
    connect(m_pButton1To1, &QPushButton::pressed, painter->CentralControls()->ImageView(), &CSePa_Image::OnZoom1To1);
    connect(m_pZoomSlider, &GUI::CSlider::SigValueChanged, this, &CSePa_MainControls::OnZoom);
}

void CSePa_MainControls::Init()
{
    Exit();
    m_pRadar->Init();
}

void CSePa_MainControls::Exit() { m_pRadar->Exit(); }

void CSePa_MainControls::Update(quint32 flags)
{
    m_pRadar->Update(flags);
    CSePa_Image *view = m_pSelectivePainter->CentralControls()->ImageView();
    // The zoom can also change outside the slider, for example through the 1:1 button, so the
    // slider is set from the view at each update.
    m_pZoomSlider->SetValueFloat(view->GetZoomStrengthRel(), true);
    m_pButton1To1->setEnabled(!view->Is1To1Zoom());
    // The qualification is needed because Update(quint32) hides the base version. The call comes
    // last and disables the whole panel while the selector is open, whatever state the 1:1 button
    // was just given.
    CSePa_ControlBase::Update();
}

void CSePa_MainControls::OnZoom()
{
    m_pSelectivePainter->CentralControls()->ImageView()->SetZoomStrengthRel(m_pZoomSlider->GetValueFloat());
}

// ---- page controls -----------------------------------------------------------------

CSePa_PageControls::CSePa_PageControls(CSelectivePainter *painter) : CSePa_ControlBase<GUI::CSectionFrame>(painter, painter)
{
    // This panel adds no Update() of its own. The inherited one greys out the close button while
    // the selector is open, so the selector has to be left first.
    setFixedWidth(250);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 14, 12, 18);
    m_pCloseButton = new QPushButton(tr("Schließen"), this);
    m_pCloseButton->setFixedSize(230, 34);
    m_pCloseButton->setToolTip(SePa_Tooltip(tr("tooltip Selective Painter Window Close")));
    layout->addWidget(m_pCloseButton, 0, Qt::AlignHCenter);
    connect(m_pCloseButton, &QPushButton::clicked, painter, &CSelectivePainter::OnClose);
}
