#pragma once
// What the three parts of the post-processing dock's operator stack share:
// the alignment of the page rows and the check state of a list row.
#include <QtCore/Qt>
#include <QtWidgets/QListWidgetItem>

namespace OperatorStack
{
inline constexpr Qt::Alignment kAlignLeft = Qt::AlignLeft | Qt::AlignVCenter;
inline constexpr Qt::Alignment kAlignRight = Qt::AlignRight | Qt::AlignVCenter;

inline bool RowChecked(const QListWidgetItem *item)
{
    return item && item->data(Qt::CheckStateRole).toInt() == Qt::Checked;
}
} // namespace OperatorStack
