#pragma once
// The combo box of the application: it acts on the mouse wheel only while it
// has the keyboard focus, so scrolling a panel over it does not change its
// selection, and it never takes the focus by the wheel.

#include <QtWidgets/QComboBox>

class QWheelEvent;

namespace GUI {

class CComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit CComboBox(QWidget *pParent = nullptr);
    ~CComboBox() override = default;

    // With the silent flag the index is set with the combo box's signals
    // blocked; otherwise the framework's own change signals follow.
    void SetCurrentIndex(int iIndex, bool bSilent = false);

protected:
    void wheelEvent(QWheelEvent *pEvent) override;
};

} // namespace GUI
