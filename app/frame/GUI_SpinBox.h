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

#include <QtGui/QValidator>

class QShowEvent;

namespace GUI {

// Typed input of the value boxes. The framework's box refuses a key that
// takes the number beyond its range, so 250 typed into 0..100 ends as 25; a
// value box instead lets the number stand while it is typed and holds it to
// the nearest end of the range when editing ends (250 becomes 100).
namespace SpinBoxInput {

// The typed number without prefix, suffix and surrounding blanks.
template <class Box>
QString NumberText(const Box &box, const QString &text)
{
    QString number = text;
    if (!box.prefix().isEmpty() && number.startsWith(box.prefix()))
        number.remove(0, box.prefix().size());
    if (!box.suffix().isEmpty() && number.endsWith(box.suffix()))
        number.chop(box.suffix().size());
    return number.trimmed();
}

// The number the text holds, when it is one: an integer for QSpinBox, a
// decimal for QDoubleSpinBox, in the box's locale.
inline bool Parse(const QSpinBox &box, const QString &number, double &value)
{
    bool ok = false;
    value = box.locale().toInt(number, &ok);
    return ok;
}
inline bool Parse(const QDoubleSpinBox &box, const QString &number, double &value)
{
    bool ok = false;
    value = box.locale().toDouble(number, &ok);
    return ok;
}

// A number out of range is Intermediate rather than Invalid, so the key
// that made it is kept.
template <class Box>
QValidator::State Validate(const Box &box, const QString &text, QValidator::State framework)
{
    if (framework != QValidator::Invalid)
        return framework;
    const QString number = NumberText(box, text);
    // A sign alone starts a number below the range.
    if (number == box.locale().negativeSign() || number == QLatin1String("-"))
        return QValidator::Intermediate;
    double value = 0.0;
    if (Parse(box, number, value) && (value < box.minimum() || value > box.maximum()))
        return QValidator::Intermediate;
    return framework;
}

// The end of the range an out-of-range number is held to; false for a text
// that is no number or lies in the range.
template <class Box>
bool NearestInRange(const Box &box, const QString &text, decltype(box.minimum()) &nearest)
{
    double value = 0.0;
    if (!Parse(box, NumberText(box, text), value) || (value >= box.minimum() && value <= box.maximum()))
        return false;
    nearest = value < box.minimum() ? box.minimum() : box.maximum();
    return true;
}

} // namespace SpinBoxInput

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

    QValidator::State validate(QString &text, int &pos) const override;
    void fixup(QString &text) const override;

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

    QValidator::State validate(QString &text, int &pos) const override
    {
        return SpinBoxInput::Validate(static_cast<const T &>(*this), text, T::validate(text, pos));
    }
    void fixup(QString &text) const override
    {
        T::fixup(text);
        decltype(this->minimum()) nearest{};
        if (SpinBoxInput::NearestInRange(static_cast<const T &>(*this), text, nearest))
            text = this->prefix() + this->textFromValue(nearest) + this->suffix();
    }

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
