#pragma once
// Hide capsules keep several controls in one place of a layout and show one of
// them at a time, the shown one usable and the others switched off; with none
// selected an empty page of the first control's size keeps the layout's
// place.
//
// The controls are the pages of the stacked widget (page 0 is the empty
// placeholder, control k page k + 1) and so are owned by the capsule; a window
// keeps using them through GetObject.

#include "helper/helper_math.h"

#include <QtCore/QVector>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>

#include <iostream>

namespace GUI {

class CSlider;

template <class T>
class CHideCapsuleBase : public QStackedWidget
{
public:
    explicit CHideCapsuleBase(QWidget *pParent = nullptr)
        : QStackedWidget(pParent)
    {
    }
    ~CHideCapsuleBase() override = default;

    // Adds the object as a page and returns its index; an object already
    // held keeps its index, a null object gives -1. The first object decides
    // the size of the capsule and of its empty page.
    int AddObject(T *pObject);
    // Null, after a line on standard output, for an index out of range.
    T *GetObject(int iIndex) const;
    int GetObjectCount() const { return static_cast<int>(m_Objects.size()); }
    // Object index becomes the only active and the shown one; any other
    // index (-1 by convention) switches every object off and shows the
    // empty page.
    void SelectObject(int iIndex);

    // Make object index usable or not; the index must be valid.
    virtual void ActivateObject(int iIndex, bool bActive) = 0;
    virtual bool IsObjectActive(int iIndex) const = 0;

protected:
    QVector<T *> m_Objects;
};

template <class T>
int CHideCapsuleBase<T>::AddObject(T *pObject)
{
    if (!pObject)
        return -1;
    const int iKnown = static_cast<int>(m_Objects.indexOf(pObject));
    if (iKnown >= 0)
        return iKnown;

    const QSizePolicy sizePolicy = pObject->sizePolicy();
    const QSize minimumSize = pObject->minimumSize();
    const QSize maximumSize = pObject->maximumSize();
    if (count() == 0) {
        setSizePolicy(sizePolicy);
        setMinimumSize(minimumSize);
        setMaximumSize(maximumSize);
        auto *pPlaceholder = new QWidget(this);
        pPlaceholder->setSizePolicy(sizePolicy);
        pPlaceholder->setMinimumSize(minimumSize);
        pPlaceholder->setMaximumSize(maximumSize);
        pPlaceholder->setVisible(true);
        addWidget(pPlaceholder);
    }

    m_Objects.append(pObject);
    // Undo an earlier explicit hide, so the stack can show the page when it
    // is selected; reparented first, so a parentless object never flashes up
    // as a window of its own.
    pObject->setParent(this);
    pObject->setVisible(true);
    addWidget(pObject);
    return GetObjectCount() - 1;
}

template <class T>
T *CHideCapsuleBase<T>::GetObject(int iIndex) const
{
    if (!Helper::MathIsIndexValid(iIndex, GetObjectCount())) {
        std::cout << "GUI::CHideCapsuleBase::GetObject() -> Index out of range!" << std::endl;
        return nullptr;
    }
    return m_Objects[iIndex];
}

template <class T>
void CHideCapsuleBase<T>::SelectObject(int iIndex)
{
    for (int i = 0; i < GetObjectCount(); ++i) {
        const bool bActive = i == iIndex;
        if (IsObjectActive(i) != bActive)
            ActivateObject(i, bActive);
    }
    const int iPage = Helper::MathIsIndexValid(iIndex, GetObjectCount()) ? iIndex + 1 : 0;
    if (iPage != currentIndex() && iPage < count())
        setCurrentIndex(iPage);
}

// Switches the buttons on and off.
class CPushButtonHideCapsule : public CHideCapsuleBase<QPushButton>
{
public:
    explicit CPushButtonHideCapsule(QWidget *pParent = nullptr);
    ~CPushButtonHideCapsule() override = default;

    void ActivateObject(int iIndex, bool bActive) override;
    bool IsObjectActive(int iIndex) const override;
};

// Switches the sliders and their value boxes on and off.
class CSliderHideCapsule : public CHideCapsuleBase<CSlider>
{
public:
    explicit CSliderHideCapsule(QWidget *pParent = nullptr);
    ~CSliderHideCapsule() override = default;

    void ActivateObject(int iIndex, bool bActive) override;
    bool IsObjectActive(int iIndex) const override;
};

extern template class CHideCapsuleBase<QPushButton>;
extern template class CHideCapsuleBase<CSlider>;

} // namespace GUI
