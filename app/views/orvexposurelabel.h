#pragma once
// A small clickable picture label with a selection frame: the thumbnails of
// the exposure dock, the preset tiles, the undo timeline and the batch rows.
// The label knows whether it is checked, draws a wide frame in the theme's
// selection colour when checked and a thin gradient frame when not, toggles
// on a click and reports clicks, double clicks and the pointer entering or
// leaving it. The picture itself is the owner's (a plain QLabel pixmap).

#include <QtWidgets/QLabel>

class QEnterEvent;
class QEvent;
class QMouseEvent;

class OrvExposureLabel : public QLabel
{
    Q_OBJECT

public:
    explicit OrvExposureLabel(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~OrvExposureLabel() override = default;

    void SetFixedSize(int width, int height);
    // Restyles (always) and sets the state; nothing when not selectable.
    void SetChecked(bool checked);
    // Restyles for the checked or unchecked look without changing the state.
    void UpdateStyle(bool checked);

    // The two style texts before the theme codes are replaced.
    static QString CheckedStyleText(int borderWidth);
    static QString UncheckedStyleText();

    // Owners set these directly after construction.
    bool m_bChecked = false;
    bool m_bSelectable = true;
    bool m_bKeepChecked = false;
    bool m_bClickLocked = false;
    int m_iBorderWidth = 2;

signals:
    void clicked();
    void doubleClicked();
    void entered();
    void left();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
};

// A narrow variant that reports clicks without toggling.
class OrvExposureLabelWeightColor : public OrvExposureLabel
{
    Q_OBJECT

public:
    explicit OrvExposureLabelWeightColor(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
