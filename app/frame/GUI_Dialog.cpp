#include "app/frame/GUI_Dialog.h"

#include <cstdio>

namespace GUI {

namespace {

const char *ResultName(int result)
{
    switch (result) {
    case CDialog::eACCEPTED:
        return "eACCEPTED";
    case CDialog::eREJECTED:
        return "eREJECTED";
    default:
        return "eCONTROLLED_CLOSED";
    }
}

} // namespace

CDialog::CDialog(QWidget *parent) : QDialog(parent)
{
}

int CDialog::Show()
{
    m_bControlledClose = false;
    const int code = exec();

    int result = eCONTROLLED_CLOSED;
    if (!m_bControlledClose) {
        if (code == QDialog::Rejected)
            result = eREJECTED;
        else if (code == QDialog::Accepted)
            result = eACCEPTED;
    }
    std::printf("GUI::CDialog::Show() -> Return value: %s\n", ResultName(result));
    return result;
}

void CDialog::CloseControlled()
{
    if (!isVisible())
        return;
    m_bControlledClose = true;
    // Through the virtual slot, so that a window with its own reject handling
    // runs it here as well.
    reject();
    std::printf("GUI::CDialog::CloseControlled() -> Window closed.\n");
}

} // namespace GUI
