#pragma once
// One stencil slot of the stencil view and its two circles. The slot holds
// an SStencilData; its destination and source elements hit-test, drag and
// draw themselves through the queries of their view (IStencilView), which
// maps relative picture positions to view pixels. The painting lives in
// Stencil_Paint.cpp with the window; the rest uses no widget.

#include "app/localedit/stencildata.h"

#include <QtCore/QPoint>
#include <QtCore/QPointF>
#include <QtGui/QPen>

class QPainter;
class CStencil;

// What a stencil asks of the view that holds it.
class IStencilView
{
public:
    virtual ~IStencilView() = default;
    // A relative picture position in view pixels.
    virtual QPointF GetImagePos(const QPointF &posRel) const = 0;
    // A relative radius in view pixels.
    virtual float RadiusRelToRadius(float radiusRel) const = 0;
    virtual bool IsStencilEditEnabled() const = 0;
    virtual bool ShowSources() const = 0;
    // Whether any stencil of the view is selected.
    virtual bool IsSelected() const = 0;
    // The picture's size in pixels (0 without a picture).
    virtual int ImageWidth() const = 0;
    virtual int ImageHeight() const = 0;
};

// A position relative to the picture.
class CImagePosRel
{
public:
    CImagePosRel() = default;
    CImagePosRel &operator=(const QPointF &point)
    {
        m_dX = point.x();
        m_dY = point.y();
        return *this;
    }
    void Reset() { m_dX = m_dY = 0.0; }
    // 0 <= x < 1 and 0 <= y < 1 (false for NaN).
    bool IsHittingImage() const { return m_dX >= 0.0 && m_dX < 1.0 && m_dY >= 0.0 && m_dY < 1.0; }
    QPointF Point() const { return {m_dX, m_dY}; }

    double m_dX = 0.0;
    double m_dY = 0.0;
};

class CStencilElement
{
public:
    enum EType { eDESTINATION = 1, eSOURCE = 2 };
    static constexpr float fCROSS_SIZE = 6.0f;

    CStencilElement(CStencil *stencil, EType type) : m_pStencil(stencil), m_eType(type) {}

    void Reset();
    QPointF PosRel() const;
    QPointF Pos() const;
    float Radius() const;
    void SetPosRel(const QPointF &posRel);
    QPen Pen() const;
    void OnMousePress(const CImagePosRel &pos, bool actionButton);
    void OnMouseMove(const QPoint &point, const CImagePosRel &pos, bool actionButtonHeld);
    void OnPaint(QPainter &painter) const;

    EType Type() const { return m_eType; }
    bool m_bMouseOver = false;
    bool m_bSelected = false;

private:
    CStencil *m_pStencil;
    EType m_eType;
    double m_dGrabX = 0.0;
    double m_dGrabY = 0.0;
};

class CStencil
{
public:
    static constexpr quint32 RGB_IDLE = 0xA0A0A0;
    static constexpr quint32 RGB_MOUSE_OVER = 0xE0E064;
    static constexpr quint32 RGB_SELECTED = 0xFFFFFF;
    static constexpr quint32 RGB_NEW = 0xFFFFFF;

    explicit CStencil(IStencilView *view);
    ~CStencil();
    CStencil(const CStencil &) = delete;
    CStencil &operator=(const CStencil &) = delete;

    void Reset();
    void SetData(const SStencilData &data);
    const SStencilData &GetData() const { return m_Data; }
    // Reset, then the other's data and validity (not its selection or hover).
    void CopyData(const CStencil &other);
    bool IsValid() const { return m_bValid; }

    void ClrMouseOver();
    // 2 over the source, else 1 over the destination, else 0.
    int MouseOverElement() const;
    bool IsMouseOver() const;
    bool IsSelected() const;
    // Selects (or deselects) the destination, clears the source; false for
    // an invalid slot.
    bool Select(bool select);
    // Moves the destination by whole picture pixels.
    void Move(const QPoint &delta);
    void SetDstPosRel(const QPointF &posRel);
    // Also clears bFindBestMatch: the source is now placed by hand.
    void SetSrcPosRel(const QPointF &posRel);
    QPointF DstPos() const;
    QPointF SrcPos() const;
    float Radius() const;
    // Holds radius and positions to their ranges on the view's picture;
    // nothing while the view has no picture.
    void Update();
    // This stencil's source circle touches the other's destination circle.
    bool DetectCollision(const CStencil &other) const;
    QPen LinePen() const;
    void OnMousePress(const CImagePosRel &pos, bool actionButton);
    void OnMouseMove(const QPoint &point, const CImagePosRel &pos, bool actionButtonHeld);
    void OnPaint(QPainter &painter) const;

    IStencilView *View() const { return m_pLabel; }
    const CStencilElement &Element(int i) const { return *m_pElements[i]; }

private:
    IStencilView *m_pLabel;
    bool m_bValid = false;
    SStencilData m_Data;
    CStencilElement *m_pElements[2];
};
