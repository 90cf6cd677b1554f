#pragma once
// What the value widgets share: the middle of a range, where their neutral
// and reset values start; the report of a value only when it differs from
// the one reported last; and the style text of the modified marking, set
// only when it changed, since every new style sheet re-polishes the widget.

#include <QtCore/QString>
#include <QtWidgets/QWidget>

namespace GUI::ValueMarking {

// (min + max) / 2 with the integer division of the range's users, computed
// wide so that ranges near the int limits do not overflow.
inline int MiddleOfRange(int iMin, int iMax)
{
    return static_cast<int>((static_cast<long long>(iMin) + iMax) / 2);
}

// True when current differs from the last reported value, which then becomes
// current. The caller reports after this, so a receiver that sets the value
// again is compared with current and not with an older value.
template <class V>
bool TakeNewValue(V &last, const V &current)
{
    if (current == last)
        return false;
    last = current;
    return true;
}

// The base style text, followed directly by the modified style while the
// value is marked; set on the widget only when it differs from its own.
inline void ApplyStyleSheet(QWidget &widget, const QString &strBase, bool bMarked, const QString &strModified)
{
    const QString strStyleSheet = bMarked ? strBase + strModified : strBase;
    if (strStyleSheet != widget.styleSheet())
        widget.setStyleSheet(strStyleSheet);
}

} // namespace GUI::ValueMarking
