/*
 * Shows the picture inside a border and lets the user move and shape the crop selection on it with
 * mouse and keys. Input goes to the selection object, which holds the crop state, and SigUpdate
 * then tells listeners how much to refresh. Crop data, aspect ratio and handle size are read from
 * the crop window on demand, so no copy here can go stale. SetImageFrameRel places the image frame
 * that both the selection and the caption depend on. Painting puts down the picture, then the
 * caption, then the selection.
 */
#include "app/crop/croplabel.h"

#include "app/crop/cropselection.h"
#include "app/crop/cropsettings.h"
#include "app/crop/orvcropwindow.h"
#include "app/frame/GUI_Drawing.h"
#include "app/frame/ShortcutHelper.h"
#include "helper/helper_math.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QShortcut>

#include <algorithm>

CCropLabel::CCropLabel(CCropWindow *pCropWindow) : GUI::CBaseLabel(pCropWindow), m_pCropWindow(pCropWindow)
{
    // Has to exist before Reset below, which passes straight on to it.
    m_pSelection = new CCropSelection(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Without tracking, Qt sends move events only while a button is held, and the selection could
    // not react to mere hovering.
    setMouseTracking(true);
    Reset();
}

CCropLabel::~CCropLabel()
{
    delete m_pSelection;
}

void CCropLabel::Reset()
{
    m_pSelection->Reset();
    m_rcImageFrame.Clr();
}

// rel is applied to the widget less its border: at 420 by 320 with a border of 10, the area runs
// from 10 to 410 and from 10 to 310. The result depends on the current widget size, so it has to
// be set again after a resize. The selection gets the same frame and must not differ from the one
// the caption uses.
void CCropLabel::SetImageFrameRel(const Helper::SRangedRectRel &rel)
{
    const int b = BorderSize();
    Helper::SRangedRect<int> area;
    area.SetRange(Helper::SRange<int>(b, width() - b), Helper::SRange<int>(b, height() - b));
    area.Set(b, b, width() - b, height() - b);
    m_rcImageFrame = Helper::CombineRects(area, rel);
    m_pSelection->SetFrame(m_rcImageFrame);
}

void CCropLabel::Update()
{
    m_pSelection->Update();
}

Helper::SRangedRectRel CCropLabel::GetSelectionRel() const
{
    return m_pSelection->GetRel();
}

bool CCropLabel::HasSelection() const
{
    return m_pSelection->HasSelection();
}

bool CCropLabel::HasDefaultSelection() const
{
    return m_pSelection->HasDefaultSelection();
}

// Must not be null while a picture is set, as paintEvent dereferences it.
const SCropData *CCropLabel::GetCropData() const
{
    return m_pCropWindow->GetCropData();
}

const CAspectRatio &CCropLabel::AspectRatio() const
{
    return m_pCropWindow->m_AspectRatio;
}

int CCropLabel::HandleSize() const
{
    return m_pCropWindow->m_iHandleSize;
}

// Guards the input handlers: without a valid pixmap they leave the selection alone and emit
// nothing.
bool CCropLabel::HasPicture() const
{
    const QPixmap pm = pixmap();
    return GUI::IsPixmapValid(pm);
}

// ---------------------------------------------------------------------------
// Painting

void CCropLabel::paintEvent(QPaintEvent *)
{
    const QPixmap pm = pixmap();
    if (!GUI::IsPixmapValid(pm))
        return;
    QPainter painter(this);
    // Source mode writes the pixmap's pixels as they are, alpha included, instead of blending them
    // with what lies below.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const int b = BorderSize();
    painter.drawPixmap(b, b, pm);
    // The caption is laid out in the selected part, not the whole image, so it moves and scales
    // with the selection. It comes before the selection's own painting, which therefore lies on
    // top.
    DrawText(painter, Helper::CombineRects(m_rcImageFrame, m_pSelection->GetRel()), *GetCropData(), true);
    m_pSelection->OnPaint(painter);
}

// Works out the caption's place and size without painting. Font size and margin follow the
// rectangle, so the caption keeps its proportions at any scale. An empty rectangle or an unknown
// font size returns the untouched layout, which DrawText takes as nothing to draw.
CCropLabel::SCaptionLayout CCropLabel::CaptionLayout(const Helper::SRangedRect<int> &rc, const SCropData &data,
                                                     int deviceWidth, int deviceHeight)
{
    SCaptionLayout layout;
    const int w = rc.Width();
    const int h = rc.Height();
    if (w <= 0 || h <= 0)
        return layout;
    float divisor = 0.0f;
    switch (data.m_iFontSize) {
    case 0:
        divisor = 40.0f;
        break;
    case 1:
        divisor = 30.0f;
        break;
    case 2:
        divisor = 20.0f;
        break;
    default:
        return layout;
    }
    layout.m_bDrawn = true;
    // The shorter side sets the size: a 400 by 300 rectangle with font size 1 gives 300 / 30 = 10
    // points. A larger divisor means smaller text.
    layout.m_fPointSize = std::max(static_cast<float>(std::min(w, h)) / divisor, 0.01f);
    // A twentieth of the height, 15 for a height of 300, which leaves 270 for the text. Integer
    // division gives 0 below a height of 20, hence the minimum of 1.
    layout.m_iMargin = std::max(h / 20, 1);
    layout.m_rcText = QRect(rc.Left(), rc.Top() + layout.m_iMargin, std::min(w, deviceWidth),
                            std::min(h - 2 * layout.m_iMargin, deviceHeight));
    layout.m_iAlignment = Qt::AlignHCenter | (data.m_bTextBottom ? Qt::AlignBottom : Qt::AlignTop);
    return layout;
}

void CCropLabel::DrawText(QPainter &painter, const Helper::SRangedRect<int> &rc, const SCropData &data,
                          bool bWithBox) const
{
    const QPaintDevice *device = painter.device();
    const SCaptionLayout layout =
        CaptionLayout(rc, data, device ? device->width() : 0, device ? device->height() : 0);
    if (!layout.m_bDrawn)
        return;
    // Font, pen, brush and composition mode all change below. The restore at the end keeps them
    // from reaching whatever the caller paints next, in paintEvent the selection.
    painter.save();
    QFont font(data.m_strFontName);
    font.setPointSizeF(layout.m_fPointSize);
    font.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(font);
    if (bWithBox && !data.m_strSubTitle.isEmpty() && data.m_bTextBackground) {
        const float pt = layout.m_fPointSize;
        // Measured with the font just set and the same rectangle and alignment as the text below,
        // so the box sits where the text will be.
        QRect box = painter.fontMetrics().boundingRect(layout.m_rcText, layout.m_iAlignment, data.m_strSubTitle);
        // The padding grows with the font: at 20 points it adds 7 on the left, 4 above, 5 on the
        // right and 3 below.
        box.adjust(-Helper::MathRound(0.35f * pt), -Helper::MathRound(0.2f * pt), Helper::MathRound(0.25f * pt),
                   Helper::MathRound(0.15f * pt));
        // Padding or long text can reach past the crop rectangle; the box is cut off at its edge.
        box = box.intersected(QRect(QPoint(rc.Left(), rc.Top()), QPoint(rc.Right(), rc.Bottom())));
        // The grey brush is half transparent and has to be blended. In Source mode it would
        // replace the picture instead of dimming it.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(64, 64, 64, 128));
        painter.drawRect(box);
    }
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setPen(QColor(255, 255, 255));
    painter.drawText(layout.m_rcText, layout.m_iAlignment, data.m_strSubTitle);
    painter.restore();
}

// ---------------------------------------------------------------------------
// Mouse and keys

void CCropLabel::mouseMoveEvent(QMouseEvent *e)
{
    if (HasPicture() && IsMouseInRange(e)) {
        m_pSelection->OnMouseMoveEvent(e);
        emit SigUpdate(CCropWindow::eUPDATE_PICTURE);
    }
    GUI::CBaseLabel::mouseMoveEvent(e);
}

void CCropLabel::mousePressEvent(QMouseEvent *e)
{
    if (HasPicture() && IsMouseInRange(e)) {
        m_pSelection->OnMousePressEvent(e);
        emit SigUpdate(CCropWindow::eUPDATE_ALL);
    }
    GUI::CBaseLabel::mousePressEvent(e);
}

void CCropLabel::mouseReleaseEvent(QMouseEvent *e)
{
    // Unlike move and press, this has no range check, so a drag let go outside the range still
    // reaches the selection and can end.
    if (HasPicture()) {
        m_pSelection->OnMouseReleaseEvent(e);
        emit SigUpdate(CCropWindow::eUPDATE_ALL);
    }
    GUI::CBaseLabel::mouseReleaseEvent(e);
}

void CCropLabel::mouseDoubleClickEvent(QMouseEvent *e)
{
    // Only a double click on the selection itself resets it. QWidget's default handler then calls
    // mousePressEvent, which is virtual, so the press handler above also runs for this event,
    // after the reset.
    if (HasPicture() && m_pSelection->IsHitting(e->position().toPoint())) {
        m_pSelection->Reset();
        emit SigUpdate(CCropWindow::eUPDATE_ALL);
    }
    QWidget::mouseDoubleClickEvent(e);
}

void CCropLabel::leaveEvent(QEvent *e)
{
    // No move events follow once the mouse has left, so the selection is told here and can drop
    // its hover state.
    if (HasPicture()) {
        m_pSelection->OnLeaveEvent(e);
        emit SigUpdate(CCropWindow::eUPDATE_ALL);
    }
    QWidget::leaveEvent(e);
}

// Creates up to twelve shortcuts, four directions for each of three modifiers. A missing helper
// means no shortcuts, and a single one that cannot be created is skipped without shifting the
// others' indexes.
void CCropLabel::CreateShortcuts(CShortcutHelper *pHelper)
{
    if (!pHelper)
        return;
    pHelper->SetCategory(QStringLiteral("CropWindow"));
    static const CShortcutHelper::EModifier s_Modifiers[3] = {CShortcutHelper::eMOD_NONE, CShortcutHelper::eMOD_SHIFT,
                                                             CShortcutHelper::eMOD_CTRL};
    static const char *const s_Names[4] = {"moveLeft", "moveRight", "moveUp", "moveDown"};
    for (int m = 0; m < 3; ++m) {
        for (int n = 0; n < 4; ++n) {
            QShortcut *shortcut = pHelper->CreateShortcut(this, QLatin1String(s_Names[n]), s_Modifiers[m]);
            if (!shortcut)
                continue;
            // One key press makes one step; holding the key does not repeat it.
            shortcut->setAutoRepeat(false);
            // Has to agree with the order of s_Offsets in OnMoveSelection: Ctrl is m = 2 and
            // moveUp is n = 2, so the index is 10, the offset (0, -10).
            const int index = 4 * m + n;
            connect(shortcut, &QShortcut::activated, this, [this, index]() { OnMoveSelection(index); });
        }
    }
}

void CCropLabel::OnMoveSelection(int iIdx)
{
    if (!HasPicture())
        return;
    // Each group of four is left, right, up, down: steps of 1 without a modifier, 5 with Shift and
    // 10 with Ctrl.
    static const QPoint s_Offsets[12] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1},   {-5, 0},  {5, 0},
                                         {0, -5}, {0, 5}, {-10, 0}, {10, 0}, {0, -10}, {0, 10}};
    // An index outside the table becomes a zero move, which is still passed on and still emits the
    // update.
    const QPoint d = (iIdx >= 0 && iIdx < 12) ? s_Offsets[iIdx] : QPoint(0, 0);
    m_pSelection->OnMoveSelection(d);
    emit SigUpdate(CCropWindow::eUPDATE_PICTURE);
}
