#pragma once
// A label that reports presses: the histogram dock's picture and the
// captions of the operator dock use it to ask for a larger view.

#include <QtWidgets/QLabel>

class _QLabel : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;

signals:
    // After the label's own handling of every press, of any button.
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
