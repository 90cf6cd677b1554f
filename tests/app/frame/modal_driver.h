#pragma once
// Drives a modal dialog from inside its own event loop, as a user would: the
// action runs once the dialog's loop has started. A dialog the action leaves
// open is failed and rejected, so that a broken test ends instead of hanging.

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtWidgets/QDialog>

#include <utility>

template <typename Run, typename Action>
auto RunModal(QDialog &dialog, Run &&run, Action action)
{
    QTimer::singleShot(0, &dialog, [&dialog, action] {
        action();
        if (dialog.isVisible()) {
            ADD_FAILURE() << "the action left the dialog open";
            dialog.reject();
        }
    });
    return std::forward<Run>(run)();
}
