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
    // True from a controlled close on until the next Show, so that a
    // window's own reject handling can tell the program's close apart.
    bool IsControlledClose() const { return m_bControlledClose; }

private:
    bool m_bControlledClose = false;
};

} // namespace GUI
