/*
 * Declares panels that share one painter window and take their enabled state from the page shown
 * by the central controls. Zoom information runs in a circle: the overview emits a wanted centre
 * or wheel step, and the visible area comes back through OnSetZoomAera(). The panels keep plain
 * pointers to their child widgets, which Qt deletes together with their parents.
 */
#pragma once
// The frame panels of the selective painter window: the panel base, the
// central controls (the painting view's area), the main controls with the
// overview, the 1:1 button and the zoom slider, and the page controls with
// the close button.

#include "app/frame/GUI_BaseLabel.h"
#include "app/frame/GUI_SectionFrame.h"
#include "helper/helper_types.h"

#include <QtWidgets/QStackedWidget>

class CSelectivePainter;
class CSePa_Image;
class CSePa_Selector;
class CShortcutHelper;
class QPushButton;
class QShortcut;

namespace GUI {
class CSlider;
}

// A panel of the window: enabled only while the window shows its image area.
template <class T>
class CSePa_ControlBase : public T
{
public:
    // The painter and the Qt parent are separate arguments, so a panel can sit inside another
    // widget and still reach the window.
    CSePa_ControlBase(CSelectivePainter *painter, QWidget *parent) : T(parent), m_pSelectivePainter(painter) {}
    // Takes a snapshot of the current page; a later page change has no effect on the panel until
    // the next call.
    void Update();

protected:
    CSelectivePainter *m_pSelectivePainter;
};

// Not derived from CSePa_ControlBase: its Update() would disable this panel, and the selector
// inside it, as soon as the selector opens.
class CSePa_CentralControls : public GUI::CSectionFrame
{
    Q_OBJECT
public:
    enum EArea
    {
        // The values are stack indexes and must match the order in which the constructor adds the
        // pages.
        eAREA_IMAGE = 0,
        eAREA_SELECTOR = 1,
    };

    explicit CSePa_CentralControls(CSelectivePainter *painter);

    void Init();
    void Exit();
    void Update(quint32 flags);
    void CreateShortcuts(CShortcutHelper *helper);
    bool IsImageActive() const { return m_pStack->currentIndex() == eAREA_IMAGE; }
    CSePa_Image *ImageView() const { return m_pImage; }
    CSePa_Selector *Selector() const { return m_pSelector; }
    QShortcut *EscapeShortcut() const { return m_pEscapeShortcut; }

signals:
    void SigStopPainting();
    void SigUpdate(quint32 flags);

public slots:
    void OnOpenSelector(int iSelectedTextureIdx);
    void OnCloseSelector();

private:
    void CreateImageArea();
    void CreateSelectorArea();
    void ShowArea(EArea area);

    CSelectivePainter *m_pSelectivePainter;
    QStackedWidget *m_pStack = nullptr;
    QWidget *m_pImageArea = nullptr;
    CSePa_Selector *m_pSelector = nullptr;
    CSePa_Image *m_pImage = nullptr;
    QShortcut *m_pEscapeShortcut = nullptr;
};

// Works with two coordinate systems: widget pixels for the drawn picture, and fractions of the
// picture for the zoom area and the emitted centre.
class CSePa_Radar : public GUI::iCBaseLabel
{
    Q_OBJECT
public:
    explicit CSePa_Radar(CSelectivePainter *painter, QWidget *parent);

    void Reset();
    void Init();
    void Exit();
    void Update(quint32 flags);
    void UpdateImage();
    // Must run before the mapping methods, which rely on the rectangle it stores; the paint and
    // mouse handlers call it first.
    void CalcParam();
    QPoint iMapToImageAera(const QPointF &rel) const;
    Helper::CRect iMapToImageAera(const Helper::CRectF &rel) const;
    QPointF GetImagePosRel(const QPoint &p) const;
    const Helper::CRectF &ZoomAera() const { return m_fRectZoomAeraRel; }
    const Helper::CRect &ImageRect() const { return m_rectImage; }

signals:
    // The centre is a fraction of the picture. It can lie outside 0 to 1 for a point beside the
    // picture, and is (-1, -1) when no picture is laid out, so a receiver has to cope with both.
    void SigSetZoomCenter(QPointF centre);
    void SigWheel(int delta);

public slots:
    // Stores the area without a repaint, so an Update() has to follow before it shows.
    void OnSetZoomAera(Helper::CRectF fRectZoomAeraRel) { m_fRectZoomAeraRel = fRectZoomAeraRel; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    CSelectivePainter *m_pSelectivePainter;
    bool m_bDragging = false;
    // Derived from the widget size and the pixmap by CalcParam(), and invalid while there is
    // nothing to draw.
    Helper::CRect m_rectImage;
    Helper::CRectF m_fRectZoomAeraRel{0, 0, 1, 1};
};

class CSePa_MainControls : public CSePa_ControlBase<GUI::CSectionFrame>
{
    Q_OBJECT
public:
    explicit CSePa_MainControls(CSelectivePainter *painter);

    void Init();
    void Exit();
    void Update(quint32 flags);
    CSePa_Radar *Radar() const { return m_pRadar; }
    QPushButton *Button1To1() const { return m_pButton1To1; }
    GUI::CSlider *ZoomSlider() const { return m_pZoomSlider; }

public slots:
    void OnZoom();

private:
    CSePa_Radar *m_pRadar = nullptr;
    QPushButton *m_pButton1To1 = nullptr;
    GUI::CSlider *m_pZoomSlider = nullptr;
};

class CSePa_PageControls : public CSePa_ControlBase<GUI::CSectionFrame>
{
    Q_OBJECT
public:
    explicit CSePa_PageControls(CSelectivePainter *painter);
    QPushButton *CloseButton() const { return m_pCloseButton; }

private:
    QPushButton *m_pCloseButton = nullptr;
};

// The tooltip form of the window's panels.
QString SePa_Tooltip(const QString &text);
