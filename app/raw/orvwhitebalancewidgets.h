#pragma once
// The two small widgets of the white-balance picker of the RAW development
// dialog: the colour-temperature strip, which reports the temperature under
// the pointer, and the Kelvin box, which reports when it takes the focus.

#include <QtWidgets/QLabel>
#include <QtWidgets/QSpinBox>

using f32 = float;

class OrvWhiteBalanceLabel : public QLabel
{
    Q_OBJECT

public:
    static constexpr float fLOWEST_KELVIN = 1000.0f;
    static constexpr float fHIGHEST_KELVIN = 16500.0f;

    explicit OrvWhiteBalanceLabel(QWidget *parent);
    ~OrvWhiteBalanceLabel() override;

signals:
    // 1000 + 15500 x / width for the pointer at x; not clamped.
    void valueSelected(f32 fValue);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void Report(const QMouseEvent *event);
};

class OrvWhiteBalanceSpinBox : public QSpinBox
{
    Q_OBJECT

public:
    explicit OrvWhiteBalanceSpinBox(QWidget *parent);
    ~OrvWhiteBalanceSpinBox() override;

signals:
    void gotFocus();

protected:
    void focusInEvent(QFocusEvent *event) override;
};
