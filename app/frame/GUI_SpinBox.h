#pragma once
// Spin boxes of the application. They act on the mouse wheel only while they
// have the keyboard focus: they take wheel focus while focused and give it
// back when they lose it, so a wheel turn over an unfocused box scrolls its
// parent and never grabs the focus by itself. Values change when editing
// ends, not with every key.

#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QFocusEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QSpinBox>

class QShowEvent;

namespace GUI {

// The value box beside a slider: no arrow buttons, a reset value and a
// neutral value with the modified marking of the other value widgets, and
// silent setters (the last flag: set with signals blocked, nothing emitted).
class CSpinBoxExt : public QSpinBox
{
    Q_OBJECT

public:
    // The arrow buttons take no room.
    static constexpr const char *pcBASE_STYLE_SHEET =
        "QSpinBox::up-button { width: 0px; height: 0px; } QSpinBox::down-button { width: 0px; height: 0px; }";

    CSpinBoxExt(QWidget *pParent, int iMin, int iMax);
    ~CSpinBoxExt() override = default;

    void SetValue(int iValue, bool bSilent = false);
    int GetValue() const;

    // Sets the reset value unless the box already holds it.
    void Reset(bool bSilent = false);
    bool HasResetValue() const;
    void SetResetValue(int iValue);
    int GetResetValue() const { return m_iResetValue; }

    void SetNeutralValue(int iValue);
    int GetNeutralValue() const { return m_iNeutralValue; }
    void SetNeutralValueEnabled(bool bEnabled);
    bool HasNeutralValue() const;

    void SetModifiedColor(const QColor &color);
    QColor GetModifiedColor() const { return m_ModifiedColor; }

    // Replaces the base style text; applied at the next restyle.
    void SetStyleSheet(const QString &strStyleSheet);
    QString GetBaseStyleSheet() const { return m_strBaseStyleSheet; }

    void UpdateStyleSheet();
    QString GetModifiedStyle() const;

    void EmitSigValueChanged(bool bSilent);

signals:
    void SigValueChanged();

public slots:
    void ValueChanged();

protected:
    void wheelEvent(QWheelEvent *pEvent) override;
    void focusInEvent(QFocusEvent *pEvent) override;
    void focusOutEvent(QFocusEvent *pEvent) override;
    void showEvent(QShowEvent *pEvent) override;

private:
    int m_iResetValue = 0;
    int m_iNeutralValue = 0;
    int m_iLastReportedValue = 0;
    bool m_bNeutralValueEnabled = false;
    QColor m_ModifiedColor = Qt::red;
    QString m_strBaseStyleSheet;
};

// A framework spin box (QSpinBox or QDoubleSpinBox) with the application's
// focus and wheel rules; range, buttons and value are left to its user.
template <class T>
class CSpinBoxBase : public T
{
public:
    explicit CSpinBoxBase(QWidget *pParent = nullptr)
        : T(pParent)
    {
        this->setContextMenuPolicy(Qt::NoContextMenu);
        this->setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
        this->setKeyboardTracking(false);
        this->setFocusPolicy(Qt::StrongFocus);
    }
    ~CSpinBoxBase() override = default;

protected:
    void wheelEvent(QWheelEvent *pEvent) override
    {
        if (this->hasFocus())
            T::wheelEvent(pEvent);
        else
            pEvent->ignore();
    }
    void focusInEvent(QFocusEvent *pEvent) override
    {
        this->setFocusPolicy(Qt::WheelFocus);
        T::focusInEvent(pEvent);
    }
    void focusOutEvent(QFocusEvent *pEvent) override
    {
        this->setFocusPolicy(Qt::StrongFocus);
        T::focusOutEvent(pEvent);
    }
};

class CSpinBox : public CSpinBoxBase<QSpinBox>
{
    Q_OBJECT

public:
    explicit CSpinBox(QWidget *pParent = nullptr);
    ~CSpinBox() override = default;
};

class CDoubleSpinBox : public CSpinBoxBase<QDoubleSpinBox>
{
    Q_OBJECT

public:
    explicit CDoubleSpinBox(QWidget *pParent = nullptr);
    ~CDoubleSpinBox() override = default;
};

} // namespace GUI
