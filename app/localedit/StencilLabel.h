#pragma once
// The stencil window's view and overview. The view owns the stencil list
// (CStencilList: the 200 slots and every operation on them) and hands its
// operations through; it adds the zoom and pan model with its mapping
// between view pixels and relative picture positions, the mouse handling
// and the painting of the repaired picture with its stencils. The overview
// shows the untouched picture with the view's visible rectangle and sets the
// view's zoom centre.

#include "app/frame/GUI_BaseLabel.h"
#include "app/localedit/Stencil.h"
#include "app/localedit/StencilList.h"
#include "app/localedit/StencilRawData.h"

#include <QtCore/QRectF>

class CStencilPainter;

class CStencilLabel : public GUI::CBaseLabel, public IStencilListView
{
    Q_OBJECT
public:
    static constexpr float fBORDER_SIZE = 3.0f;
    static constexpr float fZOOM_DELTA = 1.1f;
    static constexpr float fZOOM_MAX = 10.0f;
    static constexpr float fRADIUS_MIN = 6.0f;
    static constexpr unsigned kNone = CStencilList::kNone;
    static constexpr int kSlots = CStencilList::kSlots;

    explicit CStencilLabel(CStencilPainter *window);
    ~CStencilLabel() override;

    // --- the stencil list (indices outside 0..199 are ignored), see
    // CStencilList; the new stencil takes the window's template ---
    unsigned GetNumStencils() const { return m_Stencils.GetNumStencils(); }
    bool IsStencilValid(unsigned index) const { return m_Stencils.IsStencilValid(index); }
    const SStencilData &GetStencilData(unsigned index) const { return m_Stencils.GetStencilData(index); }
    void SetStencilData(unsigned index, const SStencilData &data) { m_Stencils.SetStencilData(index, data); }
    // Rebuilt at each call from the valid slots in index order. GUI thread.
    const SStencilRawData &GetStencilRawData() const { return m_Stencils.GetStencilRawData(); }
    void Clear();
    // The slot of the new stencil after ordering; 200 when the list is full.
    unsigned AddStencil(const QPointF &posRel);
    bool IsSelected() const override { return m_Stencils.IsSelected(); }
    unsigned SelectedIdx() const { return m_Stencils.SelectedIdx(); }
    bool IsMouseOver() const { return m_Stencils.IsMouseOver(); }
    unsigned MouseOverIdx() const { return m_Stencils.MouseOverIdx(); }
    void Deselect() { m_Stencils.Deselect(); }
    bool Select(unsigned index) { return m_Stencils.Select(index); }
    void SelectOther(unsigned index, bool forward) { m_Stencils.SelectOther(index, forward); }
    void DeleteSelected() { m_Stencils.DeleteSelected(); }
    void MoveSelected(const QPoint &delta) { m_Stencils.MoveSelected(delta); }
    bool UpdateStencilData(unsigned index, bool order) { return m_Stencils.UpdateStencilData(index, order); }
    void FindBestMatch(unsigned index) { m_Stencils.FindBestMatch(index); }
    void DetectCollisions(unsigned index) { m_Stencils.DetectCollisions(index); }
    void SortStencils() { m_Stencils.SortStencils(); }
    bool ShowSources() const override;
    const Helper::SImageMetric &SearchPicture() const override;
    void StencilsChanged() override;

    // --- geometry and zoom ---
    void Reset();
    void Update();
    void CalcParam();
    QPointF GetImagePos(const QPointF &posRel) const override;
    QPointF GetImagePosRel(const QPoint &point) const;
    float RadiusRelToRadius(float radiusRel) const override;
    bool IsStencilEditEnabled() const override;
    int ImageWidth() const override;
    int ImageHeight() const override;
    float GetZoomFactorMax() const;
    float CalcEnableZoomFactor() const;
    float GetZoomFactor() const { return m_fZoomFactor; }
    void SetZoomFactor(float factor);
    void Zoom(float factor);
    void SetInitialZoom();
    float GetZoomStrengthRel() const;
    void SetZoomStrengthRel(float strength);
    QRectF GetZoomRect() const;
    QPointF ZoomCenter() const { return m_ptZoomCenter; }
    QRectF CenterLimits() const { return m_rectCenterLimits; }
    QRectF ImageArea() const { return m_rectImageAera; }

signals:
    void SigUpdate();
    void SigSetNewStencil(bool on);
    void SigToggleBestMatch();
    void SigCreatePixmap();

public slots:
    void OnSetZoomCenter(const QPointF &centerRel);
    void OnWheel(int delta, const QPoint &point);
    void OnZoomIn();
    void OnZoomOut();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QSizeF FittedSize() const;
    void StoreMouse(const QPoint &point);
    void HoverStep(const QPoint &point, bool actionHeld);
    void DrawStencils(QPainter &painter) const;
    void DrawNewStencilCursor(QPainter &painter) const;

    CStencilPainter *m_pStencilPainter;
    float m_fZoomFactor = 1.0f;
    bool m_bPanning = false;
    bool m_bMouseInside = false;
    QPointF m_ptZoomCenter{0.5, 0.5};
    QSizeF m_sizeAspectTransform{1.0, 1.0};
    QPointF m_ptMousePosRel{0.0, 0.0};
    QPointF m_ptLastMousePosRel{0.0, 0.0};
    QRectF m_rectImage;
    QRectF m_rectImageAera;
    QRectF m_rectCenterLimits;
    CImagePosRel m_ImagePosRel;
    // The stencil the last press added, as its search left it: a release
    // without a drag would search it again with the same record.
    CStencil *m_pAddedByPress = nullptr;
    SStencilData m_AddedData;
    CStencilList m_Stencils;
};

class CStencilPainterRadarLabel : public GUI::CBaseLabel
{
    Q_OBJECT
public:
    static constexpr float fCROSS_SIZE = 6.0f;
    static constexpr float fBORDER = 3.0f;
    static constexpr float fZOOM_RECT_MIN_SIZE = 5.0f;

    explicit CStencilPainterRadarLabel(CStencilPainter *window);

    void Reset();
    void Update();
    void CalcParam();
    QPointF GetImagePosRel(const QPoint &point) const;
    QPointF MapToImageAera(const QPointF &posRel) const;
    QRectF MapToImageAera(const QRectF &rectRel) const;
    QRectF ImageArea() const { return m_rectImageAera; }

signals:
    void SigSetZoomCenter(const QPointF &centerRel);
    void SigWheel(int delta, const QPoint &point);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    CStencilPainter *m_pStencilPainter;
    bool m_bDragging = false;
    QRectF m_rectContents;
    QRectF m_rectImage;
    QRectF m_rectImageAera;
};
