#pragma once
// Answers the real dialogs that a slot runs modally: a timer looks for the
// dialog among the visible top-level widgets and fills or closes it.

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>

#include <functional>
#include <utility>
#include <vector>

namespace dialogdriver
{
// Runs answer on each visible top-level widget of type T that appears.
template <typename T> class TopLevelDriver
{
public:
    explicit TopLevelDriver(std::function<void(T *)> answer) : m_Answer(std::move(answer))
    {
        QObject::connect(&m_Timer, &QTimer::timeout, [this] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *found = qobject_cast<T *>(widget); found && found->isVisible()) {
                    ++m_iSeen;
                    m_Answer(found);
                    return;
                }
            }
        });
        m_Timer.start(10);
    }
    int Seen() const { return m_iSeen; }

private:
    std::function<void(T *)> m_Answer;
    QTimer m_Timer;
    int m_iSeen = 0;
};

// What a file dialog showed.
struct SDialogSeen
{
    QString title;
    QString folder;
    QString proposedName;
    QString filter;
};

// Types the answer into each file dialog and accepts it; an empty answer
// cancels the dialog.
class FileDialogDriver
{
public:
    explicit FileDialogDriver(std::function<QString(const SDialogSeen &)> answer)
        : m_Driver([this, answer = std::move(answer)](QFileDialog *dialog) {
              auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
              const SDialogSeen seen{dialog->windowTitle(), dialog->directory().absolutePath(),
                                     name ? name->text() : QString(), dialog->selectedNameFilter()};
              m_Seen.push_back(seen);
              const QString typed = answer(seen);
              if (typed.isEmpty() || !name) {
                  dialog->reject();
                  return;
              }
              name->setText(typed);
              static_cast<QDialog *>(dialog)->accept();
          })
    {
    }
    const std::vector<SDialogSeen> &Seen() const { return m_Seen; }

private:
    std::vector<SDialogSeen> m_Seen;
    TopLevelDriver<QFileDialog> m_Driver;
};
} // namespace dialogdriver
