#pragma once
// The variant browser: a modal, zoomable and pannable mosaic of variants of
// the current picture, one tile per variant with its name. The caller renders
// the variants, hands over one 8-bit RGB picture and one name per tile, runs
// the window and reads back the chosen tile.

#include "app/frame/orvdialogs.h"

#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtCore/QStringList>
#include <QtGui/QStaticText>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>

#include <array>

class CShortcutHelper;
class QPaintEvent;
class QShortcut;
class QTimer;

// The pure rules of the browser's view, apart from the window so that they
// are tested without timers.
namespace AlgorithmBrowser {

inline constexpr int kMaxTiles = 512;
inline constexpr float kInitialMaxZoom = 2.2f;

struct SGrid
{
    int cols;
    int rows;
};

// The count a frame works with: the caller's count clamped to 0..512.
int ClampedCount(int count);

// Columns and rows for n tiles (clamped to 0..512) of landscape or portrait
// pictures.
SGrid Grid(int count, bool portrait);

// The view size for a screen: the largest share 0.9, 0.85, ... 0.1 of the
// screen width whose half still fits the screen height.
QSize ViewSize(const QSize &screen);

// The frame interval (ms) a measured frame time snaps to: 16.66, 33.33, 50,
// 66.66 or 100.
float SnapFrameInterval(float measuredMs);

// Share of the zoom range one zoom shortcut moves: half up to 150 tiles, a
// quarter above.
float ZoomStepShare(int count);

// Zoom after a wheel turn of delta at frame interval t.
float WheelZoom(float zoom, int delta, float frameTime, float maxZoom);

// Zoom after a zoom shortcut; direction +1 in, -1 out.
float ShortcutZoom(float zoom, int direction, int count, float maxZoom);

// Centre coordinate after a drag of delta pixels over a view extent at the
// displayed zoom, kept within margin..1 - margin.
float Pan(float centre, int delta, int extent, float displayedZoom, float margin);

// Centre coordinate after a move shortcut by one of cells columns or rows;
// direction +1 or -1.
float Step(float centre, int direction, int cells, float margin);

} // namespace AlgorithmBrowser

// The browser's view: reports the mouse as drags, presses, clicks and wheel
// zooms; it never scrolls itself.
class algorithmviewQScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    explicit algorithmviewQScrollArea(QWidget *parent = nullptr);

    QPoint CurrentMousePosition() const { return m_CurrentPos; }

signals:
    void doubleClick();
    void wheelZoom(qint32 delta);
    void cursorDrag(qint32 dx, qint32 dy);
    void mousePressed(qint32 x, qint32 y);
    void mouseReferenceReleased(qint32 x, qint32 y);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QPoint m_CurrentPos;
    QPoint m_PreviousPos;
    QPoint m_DragStart;
    bool m_bLeftButton = false;
};

// Shows the mosaic scaled to its whole rectangle.
class algorithmviewQLabel : public QLabel
{
    Q_OBJECT

public:
    explicit algorithmviewQLabel(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

class OrvAlgorithmBrowser : public OrvInfoDialog
{
    Q_OBJECT

public:
    struct STile
    {
        const unsigned char *picture = nullptr; // 8-bit RGB, rows packed; not owned
        int width = 0;
        int height = 0;
        float grow = 0.05f; // grow-in scale, 0.05..1
    };

    // screen: the screen whose size the view takes; empty for the default
    // screen.
    explicit OrvAlgorithmBrowser(QWidget *parent = nullptr, const QSize &screen = QSize());

    // Stores tile index (0..511) for a non-null picture; otherwise nothing.
    void SetImageBufferPointer(unsigned char *picture, int index, int width, int height);
    // The window's keys under the category "OrvAlgorithmBrowser".
    void CreateShortcuts(CShortcutHelper *shortcuts);
    // Closes the window under program control: the result is -2.
    void CloseControlled();

    // Set by the caller before a run.
    int m_iNumImages = 0;
    QStringList m_NameList;
    // The preselected tile, framed while no tile is hovered; -1 none. Cleared
    // with the tiles after every run.
    int m_iMarkedIndex = -1;
    // The result: -1 closed without a choice, -2 closed under program
    // control, otherwise the chosen tile.
    int m_iSelectedIndex = -1;

    STile Tile(int index) const;
    // Where the tile was drawn in the last frame; empty when it was not.
    QRect TileRect(int index) const;
    int HoverIndex() const { return m_iHoverIndex; }
    QSize ViewSize() const { return QSize(m_iViewWidth, m_iViewHeight); }
    AlgorithmBrowser::SGrid Grid() const { return {m_iCols, m_iRows}; }
    float Zoom() const { return m_fZoom; }
    float DisplayedZoom() const { return m_fZoomDisplayed; }
    float MaxZoom() const { return m_fMaxZoom; }
    float CentreX() const { return m_fCentreX; }
    float CentreY() const { return m_fCentreY; }
    float FrameTime() const { return m_fFrameTime; }
    algorithmviewQScrollArea *ViewArea() const { return m_pViewArea; }
    algorithmviewQLabel *ViewLabel() const { return m_pViewLabel; }
    const std::array<QShortcut *, 9> &Shortcuts() const { return m_apShortcuts; }

public slots:
    void done(int result) override;
    void calcView();
    void doubleClick();
    void exitClicked();
    void wheelZoom(qint32 delta);
    void cursorDrag(qint32 dx, qint32 dy);
    void mousePressed(qint32 x, qint32 y);
    void mouseReferenceReleased(qint32 x, qint32 y);
    void shortcutZoomIn();
    void shortcutZoomOut();
    void shortcutMoveLeft();
    void shortcutMoveRight();
    void shortcutMoveUp();
    void shortcutMoveDown();
    void shortcutToStart();
    void shortcutToCenter();
    void shortcutSelect();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ClearTiles();

    std::array<STile, AlgorithmBrowser::kMaxTiles> m_aTiles{};
    std::array<QRect, AlgorithmBrowser::kMaxTiles> m_aTileRects{};
    // Each tile's name laid out once for its font size: laying out hundreds
    // of names again in every frame would cost most of the frame.
    struct SNameText
    {
        QString name;
        int pointSize = 0;
        QStaticText text;
    };
    std::array<SNameText, AlgorithmBrowser::kMaxTiles> m_aNameTexts{};
    int m_iHoverIndex = -1;
    int m_iViewWidth = 0;
    int m_iViewHeight = 0;
    int m_iCols = 1;
    int m_iRows = 1;
    float m_fZoom = 1.0f;
    float m_fCentreX = 0.5f;
    float m_fCentreY = 0.5f;
    float m_fZoomDisplayed = 1.0f;
    float m_fCentreXDisplayed = 0.5f;
    float m_fCentreYDisplayed = 0.5f;
    float m_fMaxZoom = AlgorithmBrowser::kInitialMaxZoom;
    float m_fMarginX = 0.1f;
    float m_fMarginY = 0.1f;
    float m_fFrameTime = 1.0f;
    QTimer *m_pRenderTimer = nullptr;
    std::array<QShortcut *, 9> m_apShortcuts{};
    algorithmviewQScrollArea *m_pViewArea = nullptr;
    algorithmviewQLabel *m_pViewLabel = nullptr;
};
