#pragma once

// The picture label of the main image view and the scroll area around it.
// They only paint and report; OrvImagePreview decides zoom and scrolling.

#include <QtCore/QPoint>
#include <QtCore/QString>
#include <QtGui/QImage>
#include <QtGui/QRgb>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>

#include <functional>

class QEnterEvent;
class QMouseEvent;
class QPaintEvent;
class QResizeEvent;
class QWheelEvent;
class _QScrollArea;

class _QPreviewLabel : public QLabel
{
    Q_OBJECT

public:
    static constexpr int iLOUPE_SIZE = 105;
    static constexpr int iLOUPE_CELLS = 7;

    explicit _QPreviewLabel(_QScrollArea *pScrollArea);
    ~_QPreviewLabel() override;

    // Sets the shown picture; also keeps a readable copy for pixel reads and
    // forgets the cached navigator picture.
    void SetPicture(const QPixmap &pixmap);

    // The picture pixel under a label position; false for a label narrower
    // than 1 pixel.
    bool PicturePixel(const QPoint &labelPos, QPoint &pixel) const;
    // Colour of a picture pixel; black outside the picture.
    QRgb PictureColor(const QPoint &pixel) const;

    // The 7 x 7 colours around a picture pixel (centre clamped so the block
    // stays inside), row by row; false for pictures below 7 x 7.
    bool LoupeColors(const QPoint &pixel, uint32_t *pColors, QPoint *pCenter = nullptr) const;

    // Navigator inset size for a view of aw x ah and a picture of pw x ph.
    static QSize InsetSize(int aw, int ah, int pw, int ph);
    // Overlay texts (also used by tests).
    static QString OverlayTitle(int iMode, float fProgress);
    static QString OverlaySubtitle(int iMode, float fProgress);
    static QString OverlayRemaining(float fProgress, float fMilliseconds);

    QLabel *Loupe() const { return m_pLoupe; }
    bool InsetShown() const { return m_bInsetShown; }

    // Whether a colour pick of the position picker is running (the main
    // window sets this; unset means never).
    static std::function<bool()> s_fnColorPickActive;

    bool m_bMouseInside = false;

signals:
    void moveSignal(QPoint pos, QRgb rgb);
    void leaveSignal();
    void wheelZoom(qint32 iDelta, QPoint iPos);

protected:
    void mouseMoveEvent(QMouseEvent *pEvent) override;
    void wheelEvent(QWheelEvent *pEvent) override;
    void enterEvent(QEnterEvent *pEvent) override;
    void leaveEvent(QEvent *pEvent) override;
    void paintEvent(QPaintEvent *pEvent) override;

private:
    bool ColorPickRunning() const;
    void UpdateLoupe(const QPoint &pixel, const QPoint &globalPos);
    void PaintInset(class QPainter &painter);
    void PaintOverlay(class QPainter &painter);

    _QScrollArea *m_pScrollArea = nullptr;
    QLabel *m_pLoupe = nullptr;
    bool m_bInsetShown = false;
    QImage m_Image;          // readable copy of the shown picture
    QPixmap m_InsetCache;    // navigator picture for m_InsetCacheSize
    QSize m_InsetCacheSize;
};

class _QScrollArea : public QScrollArea
{
    Q_OBJECT
    friend class _QPreviewLabel;

public:
    explicit _QScrollArea(QWidget *pParent);
    ~_QScrollArea() override = default;

    bool IsButtonHeld() const { return m_bButtonHeld; }
    bool IsLeftButton() const { return m_bLeftButton; }
    int DragDistanceSquared() const { return m_iDragDistance2; }

signals:
    void cursorDrag(qint32 iDeltaX, qint32 iDeltaY, quint32 uiScrollStartX, quint32 uiScrollStartY);
    void sizeUpdated();
    void doubleClick();
    void SigSwapImage(bool bOriginal);

protected:
    void mousePressEvent(QMouseEvent *pEvent) override;
    void mouseReleaseEvent(QMouseEvent *pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *pEvent) override;
    void mouseMoveEvent(QMouseEvent *pEvent) override;
    void resizeEvent(QResizeEvent *pEvent) override;

private:
    QPoint m_PressPos;
    int m_iScrollStartX = 0;
    int m_iScrollStartY = 0;
    bool m_bButtonHeld = false;
    int m_iDragDistance2 = 0;
    bool m_bLeftButton = false;
};

extern _QPreviewLabel *g_pPreviewImage;
