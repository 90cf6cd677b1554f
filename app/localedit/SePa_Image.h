/*
 * Declares a widget whose state falls into two groups: what the user sets, namely zoom factor,
 * centre, brush position and drag flags, and what CalcParam derives from it for the current
 * picture and widget size. The derived fields are for reading only; a change goes through
 * SetZoomParam, SetZoom or the slots, which recompute them and announce the result by signal.
 * Positions come in three kinds: widget pixels, picture pixels, and shares of the picture from 0
 * to 1.
 */
#pragma once
// The painting view of the selective painter: the painter's result with the
// selected mask laid over it, its own zoom and pan, the brush outline and
// picture at the mouse, and the mouse turned into strokes, picks and fills.
// Holding the right button shows the untouched source picture and pans.

#include "app/frame/GUI_BaseLabel.h"
#include "helper/helper_buffers.h"
#include "helper/helper_types.h"

#include <QtGui/QImage>
#include <QtGui/QRegion>

class CSelectivePainter;
class CShortcutHelper;
class QCursor;

class CSePa_Image : public GUI::iCBaseLabel
{
    Q_OBJECT
public:
    static constexpr float fZOOM_DELTA = 1.1f;
    static constexpr float fZOOM_FACTOR_MIN = 1.0f;
    // In widget pixels per picture pixel, like the 1:1 size below, while the zoom factor is
    // relative to the fitted picture.
    static constexpr float fZOOM_SIZE_MAX = 10.0f;
    static constexpr float fZOOM_SIZE_1TO1 = 1.0f;

    explicit CSePa_Image(CSelectivePainter *painter, QWidget *parent = nullptr);
    ~CSePa_Image() override;

    void Init();
    void Exit();
    void Reset();
    void Update(quint32 flags);
    void UpdateImage();
    void CreateShortcuts(CShortcutHelper *helper);

    QRect iPaintingRect() const;
    QPointF GetImagePosRel(const Helper::CPoint &p) const;
    Helper::CPoint GetImagePos(const Helper::CPoint &p) const;
    // The upper limit is open: 1.0 would be the pixel just past the last one.
    static bool IsOnImage(const QPointF &p) { return p.x() >= 0 && p.x() < 1 && p.y() >= 0 && p.y() < 1; }
    void SetBrushPosition(const Helper::CPoint &p);

    float GetZoomFactorMax() const;
    float SizeToZoomFactor(float size) const;
    bool Is1To1Zoom() const;
    float GetZoomStrengthRel() const;
    void SetZoomStrengthRel(float fraction);
    void SetZoomParam(const QPointF &centre, float factor);
    void SetZoom(const QPointF &centre, float size);

    void ClearPartialRepaint();
    void UpdatePartialRepaint();
    QRegion GetPartialRepaintRegion() const;
    void UpdateCursor();

    float ZoomFactor() const { return m_fZoomFactor; }
    QPointF ZoomCenter() const { return m_fPntCenterRel; }
    float Scale() const { return m_fScale; }
    const Helper::CRect &PaintingRect() const { return m_rectPainting; }
    const Helper::CRectF &ZoomAera() const { return m_fRectZoomAeraRel; }
    // A plain copy of this QImage still points into the view's buffer; use QImage::copy() to keep
    // the pixels beyond the next update.
    const QImage &DisplayImage() const { return m_image; }
    bool IsShowingSource() const { return m_bShowSource; }
    const Helper::CPoint &BrushPosition() const { return m_ptBrush; }

signals:
    void SigUpdate(quint32 flags);
    void SigSetZoomAera(Helper::CRectF rect);

public slots:
    void OnSetZoomCenter(QPointF rfPntCenterRel);
    void OnDoubleClick(QPointF rfPntImageRel);
    void OnWheel(int iDelta);
    void OnZoomIn() { OnWheel(1); }
    void OnZoomOut() { OnWheel(-1); }
    void OnZoom1To1();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void CalcParam();
    // The press and release work; their handlers catch what they throw.
    void Press(QMouseEvent *event);
    void Release();
    void DrawImage(QPainter &p);
    void DrawBrush(QPainter &p);
    void SetCursor(const QCursor &cursor);
    void StartDrag(const QPoint &pos);
    bool ViewVisible() const;

    // Used throughout without a null check and not deleted here.
    CSelectivePainter *m_pSelectivePainter;
    bool m_bDragging = false;
    bool m_bDragMoved = false;
    bool m_bShowSource = false;
    float m_fZoomFactor = 1.0f;
    float m_fScale = 1.0f;
    // In widget pixels; (-1, -1) means that the mouse gives no brush.
    Helper::CPoint m_ptBrush{-1, -1};
    Helper::CPoint m_ptDragStart{0, 0};
    QPointF m_fPntMouseRel{0, 0};
    // The share of the picture that lies at the widget's middle.
    QPointF m_fPntCenterRel{0.5, 0.5};
    double m_fFitRatioX = 1.0;
    double m_fFitRatioY = 1.0;
    Helper::CRect m_rectPainting;
    // The visible part in shares of the picture, sent with SigSetZoomAera.
    Helper::CRectF m_fRectZoomAeraRel;
    // The brush surroundings at the previous update, then at the current one.
    Helper::CRect m_rectRepaint[2];
    QImage m_image;
    Helper::CARGB32Buffer m_bufDisplay;
};
