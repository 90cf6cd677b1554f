#pragma once
// The value widgets every window uses instead of the plain framework ones:
// widgets that paint themselves faded, the slider of the application and the
// check box. Their common rules:
//  - a neutral value (the value at which a setting has no effect) with a
//    switch, off by default; while it is on and the value differs from it the
//    widget shows the modified colour through a style text appended to its
//    base style text;
//  - value setters take a last flag, silent: the value is set with the
//    widget's signals blocked and no change signal follows. Each widget
//    remembers the last value it reported, also when set silently, and
//    reports only a value that differs from it;
//  - sliders act on the mouse wheel only while they have the keyboard focus,
//    so a wheel turn over an unfocused control scrolls its parent instead.

#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>

class QEvent;
class QFocusEvent;
class QKeyEvent;
class QMouseEvent;
class QPaintEvent;
class QShowEvent;
class QTimer;
class QWheelEvent;

namespace GUI {

// A framework widget that paints itself with a painter opacity it holds, so
// a caller can show a control faded. The derived widgets apply the opacity in
// their paintEvent.
template <class T>
class COpacityBase : public T
{
public:
    using T::T;
    ~COpacityBase() override = default;

    // Repaints at once, and only when the opacity really changes.
    void SetOpacity(float fOpacity)
    {
        if (fOpacity == m_fOpacity)
            return;
        m_fOpacity = fOpacity;
        this->repaint();
    }
    float GetOpacity() const { return m_fOpacity; }

protected:
    float m_fOpacity = 1.0f;
};

// The horizontal slider of the application. Left and Right step at once
// (Right from the minimum may be quantised onto the step grid); other keys
// count only once per input delay, so a held key does not run away with an
// expensive preview. A double click on the handle restores the reset value.
// The wheel moves it only while it has the focus, by the framework's scroll
// lines times the single step (the page step is 0, which must not stop it).
class COpacitySlider : public COpacityBase<QSlider>
{
    Q_OBJECT

public:
    // Sub-controls the hover look distinguishes (QStyle::SubControl values).
    enum EActiveSubControl : int
    {
        eSUBCONTROL_NONE = 0,
        eSUBCONTROL_HANDLE = 2,
    };

    static constexpr int iDEFAULT_INPUT_DELAY = 100;
    static constexpr int iMAX_INPUT_DELAY = 1000;

    COpacitySlider(int iMin, int iMax, QWidget *pParent = nullptr);
    ~COpacitySlider() override = default;

    void SetValue(int iValue, bool bSilent = false);
    int GetValue() const;

    void SetNeutralValue(int iValue);
    void SetResetValue(int iValue);
    void SetNeutralValueEnabled(bool bEnabled);
    bool HasNeutralValue() const;
    int GetNeutralValue() const { return m_iNeutralValue; }
    int GetResetValue() const { return m_iResetValue; }

    void SetQuantisationEnabled(bool bEnabled);
    bool IsQuantisationEnabled() const { return m_bQuantisationEnabled; }

    // Interval of the key-rate limit in milliseconds, clamped to 0..1000.
    void SetInputDelay(int iMilliseconds);
    int GetInputDelay() const;

    void SetModifiedColor(const QColor &color);
    QColor GetModifiedColor() const { return m_ModifiedColor; }

    // Paints the groove with a horizontal gradient over the stop list
    // ("stop:0 #3f3f3f, stop:1 #bfbfbf"); an empty list removes it.
    void SetStyleSheet(const QString &strStops);
    QString GetBaseStyleSheet() const { return m_strBaseStyleSheet; }

    bool IsOnHandle(const QPoint &position) const;
    void UpdateActiveSubconstrols(const QPoint &position);
    int GetActiveSubControl() const { return m_iActiveSubControl; }

    void UpdateStyleSheet();
    QString GetModifiedStyle() const;

    void EmitSigValueChanged(bool bSilent);
    void EmitSigSliderReleased(bool bSilent);

signals:
    void SigValueChanged();
    void SigSliderReleased();

public slots:
    void SingleStepMinus();
    void SingleStepPlus();
    void ValueChanged();
    void SliderReleased();

protected:
    bool event(QEvent *pEvent) override;
    void mousePressEvent(QMouseEvent *pEvent) override;
    void mouseReleaseEvent(QMouseEvent *pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *pEvent) override;
    void wheelEvent(QWheelEvent *pEvent) override;
    void keyPressEvent(QKeyEvent *pEvent) override;
    void focusInEvent(QFocusEvent *pEvent) override;
    void focusOutEvent(QFocusEvent *pEvent) override;
    void paintEvent(QPaintEvent *pEvent) override;
    void showEvent(QShowEvent *pEvent) override;

private:
    bool m_bQuantisationEnabled = false;
    bool m_bPressSuppressed = false;
    bool m_bNeutralValueEnabled = false;
    int m_iResetValue = 0;
    int m_iNeutralValue = 0;
    int m_iLastReportedValue = 0;
    QTimer *m_pInputDelayTimer = nullptr;
    int m_iActiveSubControl = eSUBCONTROL_NONE;
    QColor m_ModifiedColor = Qt::red;
    QString m_strBaseStyleSheet;
};

// A label that draws only its text, left-aligned and word-wrapped, with the
// painter opacity. Its style text waits until the label is shown.
class COpacityLabel : public COpacityBase<QLabel>
{
    Q_OBJECT

public:
    explicit COpacityLabel(const QString &strText = QString(), QWidget *pParent = nullptr);
    ~COpacityLabel() override = default;

    void SetStyleSheet(const QString &strStyleSheet);
    QString GetStoredStyleSheet() const { return m_strStyleSheet; }

protected:
    void paintEvent(QPaintEvent *pEvent) override;
    void showEvent(QShowEvent *pEvent) override;

private:
    QString m_strStyleSheet;
};

class COpacityPushButton : public COpacityBase<QPushButton>
{
    Q_OBJECT

public:
    explicit COpacityPushButton(QWidget *pParent = nullptr);
    ~COpacityPushButton() override = default;

protected:
    void paintEvent(QPaintEvent *pEvent) override;
};

class COpacityGroupBox : public COpacityBase<QGroupBox>
{
    Q_OBJECT

public:
    explicit COpacityGroupBox(QWidget *pParent = nullptr);
    ~COpacityGroupBox() override = default;

protected:
    void paintEvent(QPaintEvent *pEvent) override;
};

// A check box with a neutral state: while enabled and the box differs from
// it, the indicator shows the modified colour.
class CCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    explicit CCheckBox(QWidget *pParent = nullptr);
    ~CCheckBox() override = default;

    void SetValue(bool bValue, bool bSilent = false);
    bool GetValue() const;

    void SetNeutralValue(bool bValue);
    bool GetNeutralValue() const { return m_bNeutralValue; }
    void SetNeutralValueEnabled(bool bEnabled);
    bool HasNeutralValue() const;

    void SetModifiedColor(const QColor &color);
    QColor GetModifiedColor() const { return m_ModifiedColor; }

    // Restyles: the modified style while the box differs from its enabled
    // neutral state, no style otherwise.
    void Update();
    QString GetModifiedStyle() const;

    void EmitSigValueChanged(bool bSilent);

signals:
    void SigValueChanged();

public slots:
    void Toggled(bool bChecked);

private:
    bool m_bNeutralValueEnabled = false;
    bool m_bNeutralValue = false;
    bool m_bLastReportedValue = false;
    QColor m_ModifiedColor = Qt::red;
};

} // namespace GUI
