/*
 * Keeps at most one of several checkable buttons pressed and reports clicks by id. Buttons and ids
 * sit in two parallel lists, so an index found in one also serves the other. A click reaches
 * OnButtonClicked, which settles all states through UpdateButtonStates and then emits the signal.
 */
#include "app/frame/GUI_ButtonGroup.h"

#include "app/frame/GUI_PushButton.h"
#include "helper/helper_math.h"

namespace GUI {

CButtonGroup::CButtonGroup(QObject *pParent)
    : QObject(pParent)
{
}

void CButtonGroup::AddButton(CPushButton *pButton, int iId)
{
    if (!pButton || iId < 0 || m_Buttons.contains(pButton) || m_Ids.contains(iId))
        return;
    m_Buttons.append(pButton);
    m_Ids.append(iId);
    // Qt emits clicked for clicks but not for setChecked, so state changes made by the group do
    // not come back as clicks.
    connect(pButton, &QAbstractButton::clicked, this, &CButtonGroup::OnButtonClicked);
}

void CButtonGroup::UpdateButtonStates(int iIndex)
{
    for (CPushButton *pButton : std::as_const(m_Buttons))
        pButton->SetChecked(false, true);
    if (Helper::MathIsIndexValid(iIndex, GetButtonCount()))
        m_Buttons[iIndex]->SetChecked(true, true);
}

void CButtonGroup::ReleaseButtons(bool bSilent)
{
    UpdateButtonStates(-1);
    if (!bSilent)
        emit SigButtonPressed(-1);
}

void CButtonGroup::SetEnabled(bool bEnabled)
{
    for (CPushButton *pButton : std::as_const(m_Buttons))
        pButton->setEnabled(bEnabled);
}

CPushButton *CButtonGroup::GetButton(int iIndex) const
{
    return Helper::MathIsIndexValid(iIndex, GetButtonCount()) ? m_Buttons[iIndex] : nullptr;
}

int CButtonGroup::GetPressedId() const
{
    for (int i = 0; i < GetButtonCount(); ++i) {
        if (m_Buttons[i]->isChecked())
            return m_Ids[i];
    }
    return -1;
}

void CButtonGroup::OnButtonClicked()
{
    // The click has already toggled the button: checked now means it was
    // just pressed, unchecked that the click released the pressed one.
    auto *pButton = qobject_cast<CPushButton *>(sender());
    if (!pButton || m_Buttons.size() != m_Ids.size())
        return;
    const int iIndex = static_cast<int>(m_Buttons.indexOf(pButton));
    if (iIndex < 0)
        return;
    const bool bPressed = pButton->isChecked();
    // The states are settled before the signal, so a receiver calling GetPressedId sees the new
    // one. With ids 10 and 20, clicking the second button emits 20, and clicking it again -1.
    UpdateButtonStates(bPressed ? iIndex : -1);
    emit SigButtonPressed(bPressed ? m_Ids[iIndex] : -1);
}

} // namespace GUI
