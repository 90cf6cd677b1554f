#pragma once
// Region shapes: one shape confines an operator's effect to part of the
// picture. Its values (SGeometryData) travel as an 8-float record through the
// operator's position picker to the engine; in the region-shape view a shape
// is a CGeometry with its pixel geometry, interaction state, hit tests and
// eight size handles (CSizeControl with CSizeHandle), and draws its overlay.

#include "helper/helper_types.h"

#include <QtCore/QObject>
#include <QtCore/QPoint>
#include <QtGui/QColor>


#include <array>

class CGeometry;
class CGeometryLabel;
class QPainter;
class OrvPositionPicker;
class QMouseEvent;
class QEvent;

// One shape's values. Every value is a fraction held in 0..1.
struct SGeometryData
{
    enum EType : unsigned int { eFREE = 0, ePOSITIVE = 1, eNEGATIVE = 2 };
    static constexpr unsigned int kRecordSize = 8;
    using Record = std::array<float, kRecordSize>;

    SGeometryData() { Reset(); }
    void Reset();

    // The picker's and the engine's record: the type as a float, then the
    // seven values in this struct's order.
    Record ToRecord() const;
    // Takes a stored record. The type float is rounded half away from zero:
    // 1 is positive, 2 negative, anything else a free slot. A value that is
    // not a finite number reads as its reset value 0, others are clamped.
    void FromRecord(const Record &record);
    static unsigned int TypeFromRecord(float type);

    unsigned int m_uiType = eFREE;
    Helper::SRangedValueRel m_fRadiusX;
    Helper::SRangedValueRel m_fRadiusY;
    Helper::SRangedValueRel m_fSharpness;
    Helper::SRangedValueRel m_fExponent; // 0 diamond, 0.5 ellipse, 1 nearly a rectangle
    Helper::SRangedValueRel m_fIntensity;
    Helper::SRangedValueRel m_fCenterX;
    Helper::SRangedValueRel m_fCenterY;
};

// Distance of two points as the shapes measure it: the square root of the
// integer sum of squares, truncated.
int GeometryPointDistance(const QPoint &a, const QPoint &b);

class CSizeControl;

// One of the eight size handles of a shape.
class CSizeHandle
{
public:
    // Alignment bits.
    enum : unsigned int { eLEFT = 1, eTOP = 2, eRIGHT = 4, eBOTTOM = 8 };
    static constexpr int kCornerMinDistance = 10;    // centre to box edge inside the picture
    static constexpr int kCornerMinDistanceEdge = 22; // the same where the box is clipped at the picture
    static constexpr int kSideMinRadius = 42;         // a side handle needs a larger half side
    static constexpr int kMinRadius = 11;             // handle dragging never makes a radius smaller

    CSizeHandle(CSizeControl *pControl, unsigned int uiAlignment);

    void Reset();
    void Update();
    void OnLeaveEvent();
    void OnMousePressEvent(const QMouseEvent *e);
    void OnMouseMoveEvent(const QMouseEvent *e);
    void OnMouseReleaseEvent(const QMouseEvent *e);
    void Draw(QPainter &painter) const;

    // Alignment and position of a visible handle; 0 and (0, 0) when hidden.
    unsigned int GetAlignment() const { return m_bVisible ? m_uiAlignment : 0u; }
    QPoint GetPos() const { return m_bVisible ? m_Pos : QPoint(0, 0); }
    bool IsVisible() const { return m_bVisible; }
    bool IsMouseOver() const { return m_bVisible && m_bMouseOver; }
    bool IsActive() const { return m_bVisible && m_bActive; }
    int GetHitDistance() const;
    bool IsHitting(const QPoint &p) const;

private:
    void DrawCorner(QPainter &painter) const;
    void DrawSide(QPainter &painter) const;

    CSizeControl *m_pControl;
    unsigned int m_uiAlignment;
    bool m_bVisible = false;
    bool m_bMouseOver = false;
    bool m_bActive = false;
    QPoint m_Pos;
    QPoint m_PressOffset;
};

// The eight handles of one shape: the corners top-left, top-right,
// bottom-right, bottom-left, then the sides left, top, right, bottom. Every
// operation goes to the handles in this order.
class CSizeControl
{
public:
    static constexpr unsigned int kHandles = 8;
    static constexpr std::array<unsigned int, kHandles> kAlignments = {3, 6, 12, 9, 1, 2, 4, 8};

    explicit CSizeControl(CGeometry *pGeometry);
    CSizeControl(const CSizeControl &) = delete;
    CSizeControl &operator=(const CSizeControl &) = delete;

    void Reset();
    void Update();
    void OnLeaveEvent();
    void OnMousePressEvent(const QMouseEvent *e);
    void OnMouseMoveEvent(const QMouseEvent *e);
    void OnMouseReleaseEvent(const QMouseEvent *e);
    void Draw(QPainter &painter) const;
    bool IsActive() const;
    bool IsMouseOver() const;

    // The smallest distance between a visible handle of this alignment and
    // the centre or another visible handle that shares its row or column;
    // INT_MAX when none does.
    int GetMinHandleDistance(unsigned int uiAlignment) const;
    static int DetermineMinDistane(int m, unsigned int a, unsigned int b, const QPoint &p, const QPoint &q);

    CGeometry *Geometry() const { return m_pGeometry; }
    const CSizeHandle &Handle(unsigned int i) const { return m_Handles[i]; }

private:
    CGeometry *m_pGeometry;
    std::array<CSizeHandle, kHandles> m_Handles;
};

class CGeometry : public QObject
{
    Q_OBJECT

public:
    enum EState : unsigned int { eIDLE = 0, eHOVERED = 1, eSELECTED = 2, eDRAGGING = 3, eRESIZING = 4 };
    static constexpr int kCenterHitDistance = 30;
    // Values of a new shape.
    static constexpr float kDefaultRadius = 0.25f;
    static constexpr float kDefaultSharpness = 0.5f;
    static constexpr float kDefaultExponent = 0.5f;
    static constexpr float kDefaultIntensity = 1.0f;
    static constexpr float kDefaultCenter = 0.5f;

    CGeometry(CGeometryLabel *pView, unsigned int uiIndex);
    ~CGeometry() override;

    void Reset();
    void SetDefaults(bool bPositive);
    void SetDefaultPosition();

    const SGeometryData &GetData() const { return m_Data; }
    void SetData(const SGeometryData &data);
    void CopyData(const CGeometry &other);
    // The record at this shape's index in the picker; shapes not in use too.
    void GetData(OrvPositionPicker *pPicker) const;
    // Reset, then the picker's record at this shape's index.
    void SetData(const OrvPositionPicker *pPicker);
    // The record at floats 8 * index of a 256-float array, for the engine's
    // picture: in display mode all, or while hovered or selected.
    void GetData(float *pValues) const;

    void Select(bool bSelect);
    void Select();
    void Deselect();
    void Drag(bool bDrag, const QPoint &p);
    void Resizing(bool bResizing);

    QPoint GetCenter() const;
    QPoint GetRadius() const;
    Helper::SRangedRect<int> GetDimension() const;
    void SetPos(const QPoint &p);
    void SetRadius(const QPoint &r);

    bool IsHittingCenter(const QPoint &p) const;
    bool IsHittingDimension(const QPoint &p) const;
    bool IsHitting(const QPoint &p) const;
    int GetMinHandleDistance(unsigned int uiAlignment) const { return m_pSizeControl->GetMinHandleDistance(uiAlignment); }

    void OnMousePressEvent(const QMouseEvent *e, bool bForce);
    void OnMouseMoveEvent(const QMouseEvent *e);
    void OnMouseReleaseEvent(const QMouseEvent *e);
    void OnLeaveEvent(const QEvent *e);
    void Update();
    void OnPaint(QPainter &painter) const;

    unsigned int Index() const { return m_uiIndex; }
    unsigned int State() const { return m_uiState; }
    QPoint DragOffset() const { return m_DragOffset; }
    bool IsInUse() const { return m_Data.m_uiType != SGeometryData::eFREE; }
    bool IsSelected() const { return m_uiState >= eSELECTED && m_uiState <= eRESIZING; }
    bool IsCenterHitEnabled() const { return m_uiState == eIDLE || m_uiState == eHOVERED; }
    const CSizeControl &SizeControl() const { return *m_pSizeControl; }
    CGeometryLabel *View() const { return m_pView; }

    // Colours of the overlay.
    QColor GetColor() const;
    QColor GetLineColor() const;
    // Rim and fill of the centre mark at cycle time t (ms, 0..2000).
    void CenterColors(float t, QColor *pRim, QColor *pFill) const;

signals:
    void SigUpdateGeometry();
    void SigSelectionChanged();

private:
    void MoveHandling(const QMouseEvent *e);
    void DrawBoundery(QPainter &painter) const;
    void DrawDimension(QPainter &painter) const;
    void DrawCenter(QPainter &painter) const;
    void DrawSizeControls(QPainter &painter) const;

    unsigned int m_uiIndex;
    CGeometryLabel *m_pView;
    unsigned int m_uiState = eIDLE;
    QPoint m_DragOffset;
    CSizeControl *m_pSizeControl;
    SGeometryData m_Data;
};
