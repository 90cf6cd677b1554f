#pragma once
// The modal dialog base of the application's editor windows. Its result tells
// apart the user accepting or rejecting the window from the program closing it
// (the main window does so when it starts a new, empty document), so that a
// window closed by the program does not apply or discard anything on its own.

#include <QtWidgets/QDialog>

namespace GUI {

class CDialog : public QDialog
{
    Q_OBJECT

public:
    // Results of Show().
    enum EResult {
        eACCEPTED = 0,
        eREJECTED = 1,
        eCONTROLLED_CLOSED = 2, // closed by CloseControlled, or ended with any other code
    };

    explicit CDialog(QWidget *parent = nullptr);

    // Runs the dialog modally and returns an EResult.
    int Show();

    // Closes a visible dialog as rejected and marks the close as the
    // program's; a hidden dialog is left alone.
    void CloseControlled();

protected:
    // True from CloseControlled until the next Show: a reject override can
    // tell the program's close from the user's.
    bool IsClosingControlled() const { return m_bControlledClose; }

private:
    bool m_bControlledClose = false;
};

} // namespace GUI
