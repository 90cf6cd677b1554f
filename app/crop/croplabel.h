#pragma once
// The crop view: shows the picture the crop window renders for it, and over
// it the caption preview, the selection's outline, help lines, centre mark and
// handles. It forwards the mouse to the crop frame, moves the selection by
// keys, and asks the window through SigUpdate to render again.

#include "app/frame/GUI_BaseLabel.h"
#include "helper/helper_types.h"

#include <QtCore/QRect>

class CAspectRatio;
class CCropSelection;
class CCropWindow;
class CShortcutHelper;
struct SCropData;

class CCropLabel : public GUI::CBaseLabel
{
    Q_OBJECT

public:
    // Where and how large a caption is laid out in a rectangle.
    struct SCaptionLayout
    {
        bool m_bDrawn = false;   // false: nothing is painted
        float m_fPointSize = 0.0f;
        int m_iMargin = 0;
        QRect m_rcText;          // the rectangle the text is aligned in
        int m_iAlignment = 0;    // Qt alignment flags
    };
    // The caption of data in rc on a paint device of the given size.
    static SCaptionLayout CaptionLayout(const Helper::SRangedRect<int> &rc, const SCropData &data, int deviceWidth,
                                        int deviceHeight);

    explicit CCropLabel(CCropWindow *pCropWindow);
    ~CCropLabel() override;

    void Reset();
    void SetImageFrameRel(const Helper::SRangedRectRel &rel);
    void Update();

    Helper::SRangedRectRel GetSelectionRel() const;
    bool HasSelection() const;
    bool HasDefaultSelection() const;

    const SCropData *GetCropData() const;
    const CAspectRatio &AspectRatio() const;
    int HandleSize() const;
    int BorderSize() const { return 2 * HandleSize(); }
    bool IsMouseInRange(const QMouseEvent *) const { return true; }

    void CreateShortcuts(CShortcutHelper *pHelper);

    // Paints the caption of data into rc; bWithBox allows its dark box.
    void DrawText(QPainter &painter, const Helper::SRangedRect<int> &rc, const SCropData &data, bool bWithBox) const;

    CCropSelection *Selection() const { return m_pSelection; }
    const Helper::SRangedRect<int> &ImageFrame() const { return m_rcImageFrame; }

signals:
    void SigUpdate(quint32 uiFlags);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private slots:
    void OnMoveSelection(int iIdx);

private:
    bool HasPicture() const;

    CCropWindow *m_pCropWindow;
    CCropSelection *m_pSelection;
    Helper::SRangedRect<int> m_rcImageFrame;
};
