#pragma once
// The large preview of the RAW adjust window: the adjusted picture of the
// exposure selected in the strip, fitted into the view and zoomed (wheel,
// shortcuts, double click, the options' zoom slider) and panned by dragging.
// The right button shows the unadjusted source; in pick mode a click picks
// the colour of the shown picture for the white balance. It paints through a
// back buffer, so the previous picture stays while a new one is computed.

#include "app/raw/rawmodulelabel.h"

#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtGui/QColor>
#include <QtGui/QImage>

class CShortcutHelper;

class CRawModuleImage : public CRawModuleLabel
{
    Q_OBJECT

public:
    static constexpr float fBORDER_SIZE = 3.0f;
    static constexpr float fZOOM_DELTA = 1.1f;
    static constexpr float fZOOM_FACTOR_MIN = 1.0f;
    static constexpr float fZOOM_SIZE_MAX = 10.0f;
    static constexpr float fDOUBLE_CLICK_ZOOM_SIZE = 1.0f;

    explicit CRawModuleImage(QWidget *parent = nullptr);

    void Init();
    void Exit();
    void Update(bool bForce, unsigned int uiSourceIdx, const SRawModuleData &data);
    void CreateShortcuts(CShortcutHelper *helper);

    float GetZoomFactorMax() const;
    void SetZoomFactor(float fZoom);
    void Zoom(float fFactor);
    void SetZoom(const QPointF &point, float fMagnification);
    bool IsZoomEnabled() const;
    float GetZoomStrengthRel() const;
    void SetZoomStrengthRel(float fRel);
    static bool IsOnImage(const QPointF &p) { return p.x() >= 0 && p.x() < 1 && p.y() >= 0 && p.y() < 1; }
    QPointF GetImagePosRel(const QPoint &q) const;
    bool PickColor(QColor &color, const QPointF &p) const;
    // The picture geometry of the next paint (run at every paint).
    void CalcParam();
    // The spacing of the help grid's lines for the grid size 0..1.
    int GridSpacing(float fGridSize) const;

    int MouseMode() const { return m_iMouseMode; }
    bool IsMouseOnImage() const { return m_bMouseOnImage; }
    bool IsGridDrawn() const { return m_bGridDrawn; }
    float ZoomFactor() const { return m_fZoomFactor; }
    QPointF ZoomCenter() const { return m_ZoomCenter; }
    QPointF FitRatio() const { return m_FitRatio; }
    QRectF ImageRect() const { return m_ImageRect; }
    const QImage &BackBuffer() const { return m_BackBuffer; }

    static Helper::CGrowingBuffer<unsigned short> g_usImageBuffer;

signals:
    void SigSetColor(QColor color);
    void SigPipette(bool bState);

public slots:
    void OnWheel(int iDelta);
    void OnZoomIn() { OnWheel(1); }
    void OnZoomOut() { OnWheel(-1); }
    void OnPipette(bool bState);
    void OnResetZoom() { m_bResetZoom = true; }
    void OnAbort();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    Helper::CGrowingBuffer<unsigned short> *GetCalcBuffer() override { return &g_usImageBuffer; }
    void SpecialUpdate(const SRawModuleImageParam &image) override;

private:
    void DrawGrid(QPainter &painter);
    void UpdatePickCursor();

    int m_iMouseMode = 0;
    bool m_bMouseOnImage = false;
    bool m_bResetZoom = false;
    bool m_bGridDrawn = false;
    float m_fZoomFactor = 1.0f;
    QPointF m_ZoomCenter{0.5, 0.5};
    QPointF m_FitRatio{1.0, 1.0};
    QPointF m_PanAnchor{0.0, 0.0};
    QRectF m_ImageRect;
    QImage m_BackBuffer;
};
