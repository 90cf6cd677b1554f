/*
 * Declares the editor of the crop rectangle and its grips. The selection creates and deletes its
 * handles, and each handle points back to it for sizes and for the centre's hit test. Handles
 * remember hover and drag state; the selection reads that state and moves its own edges. The order
 * is Reset, SetFrame and, after each change, Update before painting, because the handles are
 * painted at the positions Update stored.
 */
#pragma once
// The crop frame behind the crop view: the picture's place in the view (the
// frame), the crop rectangle the user edits (the selection) and the nine
// handles that drag it. All coordinates are pixels of the crop view.

#include "helper/helper_types.h"

#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QVector>

class QEvent;
class QMouseEvent;
class QPainter;
class CCropLabel;
class CCropSelection;
struct SCropData;

// One grip of the selection: enabled by Update, hit while the pointer hovers over it, and active
// from a press on a hit handle until the release or leave.
class CCropHandle
{
public:
    // The edges a handle moves, as bits; a corner carries two.
    enum EAlignment : unsigned int { eLEFT = 1, eTOP = 2, eRIGHT = 4, eBOTTOM = 8, eCENTER = 16 };

    explicit CCropHandle(CCropSelection *pSelection);

    void Reset();
    void SetEnable(bool bEnable) { m_bEnabled = bEnable; }
    bool IsEnabled() const { return m_bEnabled; }
    bool IsHit() const { return m_bHit; }
    void SetAlignment(unsigned int uiAlignment) { m_uiAlignment = uiAlignment; }
    unsigned int GetAlignment() const { return m_uiAlignment; }
    void SetPos(const QPoint &pos) { m_Pos = pos; }
    QPoint GetPos() const { return m_Pos; }
    QPoint GetOffset() const { return m_Offset; }
    // A handle that Update disables in the middle of a drag no longer counts as active, though its
    // flag stays set.
    bool IsActive() const { return m_bEnabled && m_bActive; }
    bool IsHitting(const QPoint &p) const;
    int HitDistance() const;

    void OnMousePressEvent(const QMouseEvent *e);
    void OnMouseMoveEvent(const QMouseEvent *e);
    void OnMouseReleaseEvent(const QMouseEvent *e);
    void OnLeaveEvent(const QEvent *e);

    void OnPaint(QPainter &painter) const;
    void DrawCorner(QPainter &painter, int sx, int sy) const;
    void DrawSide(QPainter &painter, bool bHorizontal) const;

private:
    CCropSelection *m_pSelection;
    bool m_bEnabled = false;
    bool m_bHit = false;
    bool m_bActive = false;
    unsigned int m_uiAlignment = 0;
    QPoint m_Pos;
    // Pointer position minus m_Pos at the moment of the press; zero outside a drag.
    QPoint m_Offset;
};

class CCropSelection
{
public:
    static constexpr int iHANDLE_COUNT = 9;
    // What GetActiveHandle answers while no handle is active.
    static constexpr unsigned int uiNO_HANDLE = ~0u;
    // Half the band around ratio 1, from 0.95 to 1.05, in which the spiral keeps its direction.
    static constexpr float fSPIRAL_FLIP_MARGIN = 0.05f;
    static constexpr float fSPIRAL_SEGMENT_MIN = 5.0f;

    explicit CCropSelection(CCropLabel *pLabel);
    ~CCropSelection();
    // The handles are owned raw pointers that refer back to this object, so a copy would delete
    // them twice.
    CCropSelection(const CCropSelection &) = delete;
    CCropSelection &operator=(const CCropSelection &) = delete;

    void Reset();
    void SetFrame(const Helper::SRangedRect<int> &rc);
    Helper::SRangedRect<int> GetDefaultSelection(const Helper::SRangedRect<int> &frame) const;
    void Update();

    bool KeepAspect() const;
    bool HasSelection() const;
    bool HasDefaultSelection() const;
    bool IsHitting(const QPoint &p) const;
    Helper::SRangedRectRel GetRel() const;
    unsigned int GetActiveHandle() const;
    bool IsHandleActive() const { return GetActiveHandle() < unsigned(iHANDLE_COUNT); }

    int HandleSize() const;
    int HandleSizeLarge() const { return 3 * HandleSize(); }
    // Room on one edge for two corner arms, a side bar twice as long as an arm, and 4 pixels of
    // gap. With a handle size of 4 the arms are 12 long and the minimum is 52.
    int SizeMin() const { return 4 * HandleSizeLarge() + 4; }

    void OnMousePressEvent(const QMouseEvent *e);
    void OnMouseMoveEvent(const QMouseEvent *e);
    void OnMouseReleaseEvent(const QMouseEvent *e);
    void OnLeaveEvent(const QEvent *e);
    void OnMoveSelection(const QPoint &d);
    bool AdjustAspectOnEdge(CCropHandle::EAlignment eEdge, QRect &rc) const;

    // Drawing, inside the crop view's paint event.
    void OnPaint(QPainter &painter);
    void DrawHelper(QPainter &painter);
    void DrawCenter(QPainter &painter, const SCropData &data) const;
    void DrawHelpLines(QPainter &painter, const SCropData &data) const;
    void DrawHelpSpiral(QPainter &painter, const SCropData &data);
    void DrawSpiralSegment(int iDir, QPainter &painter, const QRect &rc, const SCropData &data, unsigned int uiDepth);
    void DrawSpiralArc(QPainter &painter, const QRect &rc, int iQuadrant) const;
    void DrawSegmentFrame(QPainter &painter, const QRect &rc);
    QRect GetHorizontalPortion(const QRect &rc, float fShare, bool bFirst) const;
    QRect GetVerticalPortion(const QRect &rc, float fShare, bool bFirst) const;

    // Read by the crop window and by tests.
    const Helper::SRangedRect<int> &Frame() const { return m_rcFrame; }
    const Helper::SRangedRect<int> &Selection() const { return m_rcSelection; }
    const Helper::SRangedRect<int> &DefaultSelection() const { return m_rcDefault; }
    const CCropHandle &Handle(int i) const { return *m_pHandles[i]; }
    const CCropLabel *Label() const { return m_pLabel; }
    int SpiralStart() const { return m_iSpiralStart; }

    bool m_bCropPossible = false;
    float m_fRatioMin = 1.0f;
    float m_fRatioMax = 1.0f;

private:
    const SCropData &CropData() const;

    CCropLabel *m_pLabel;
    // Empty until SetFrame; the mouse methods, Update and OnPaint do nothing while it is.
    Helper::SRangedRect<int> m_rcFrame;
    Helper::SRangedRect<int> m_rcDefault;
    Helper::SRangedRect<int> m_rcSelection;
    CCropHandle *m_pHandles[iHANDLE_COUNT];
    // Direction of the first spiral cut: 0 upright, 1 level, -1 not yet chosen.
    int m_iSpiralStart = -1;
    // Columns, and below them rows, that already carry a frame line in the current spiral.
    QVector<int> m_vecLinesX;
    QVector<int> m_vecLinesY;
};
