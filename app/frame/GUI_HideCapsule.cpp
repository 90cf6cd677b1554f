/*
 * Gives the capsules for push buttons and sliders their own on-off switch: the base's SelectObject
 * asks IsObjectActive and calls ActivateObject only where the answer differs, so in each class the
 * two must read and set the same state.
 */
#include "app/frame/GUI_HideCapsule.h"

#include "app/frame/GUI_Slider.h"

namespace GUI {

// Instantiated here because the member templates need CSlider complete, which the capsule header
// only declares.
template class CHideCapsuleBase<QPushButton>;
template class CHideCapsuleBase<CSlider>;

CPushButtonHideCapsule::CPushButtonHideCapsule(QWidget *pParent)
    : CHideCapsuleBase<QPushButton>(pParent)
{
}

void CPushButtonHideCapsule::ActivateObject(int iIndex, bool bActive)
{
    // An index out of range changes nothing.
    if (Helper::MathIsIndexValid(iIndex, GetObjectCount()))
        m_Objects[iIndex]->setEnabled(bActive);
}

bool CPushButtonHideCapsule::IsObjectActive(int iIndex) const
{
    // The button's own switch: a disabled window around the capsule must not
    // make every button look switched off already.
    return Helper::MathIsIndexValid(iIndex, GetObjectCount()) && m_Objects[iIndex]->isEnabledTo(this);
}

CSliderHideCapsule::CSliderHideCapsule(QWidget *pParent)
    : CHideCapsuleBase<CSlider>(pParent)
{
}

void CSliderHideCapsule::ActivateObject(int iIndex, bool bActive)
{
    if (Helper::MathIsIndexValid(iIndex, GetObjectCount()))
        m_Objects[iIndex]->SetEnabled(bActive);
}

bool CSliderHideCapsule::IsObjectActive(int iIndex) const
{
    return Helper::MathIsIndexValid(iIndex, GetObjectCount()) && m_Objects[iIndex]->IsEnabled();
}

} // namespace GUI
