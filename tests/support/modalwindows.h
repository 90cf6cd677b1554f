#pragma once
// Acts on the windows a widget test provokes (a dialog, a message box, a
// file dialog, a modal window of the program's own), as a user would, when
// each is shown. An event filter on the application sees every window's
// show event; the action is posted to the window, so it runs once the
// window's own event loop has started and closing the window ends that
// loop. Nothing looks for windows on a clock.

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QWidget>

#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace TestModal {

// The text of a file dialog's file-name field (the name it proposes before
// anything is typed); empty for a dialog without one.
inline QString FileNameField(const QFileDialog &dialog)
{
    const auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    return name ? name->text() : QString();
}

// Types the path into the dialog's file-name field, as a user would, and
// accepts the dialog. QFileDialog::selectFile alone does not do: it leaves
// the field as it is once the field has the focus, which the dialog gives it
// shortly after it is shown, so on a busy machine the proposed name would be
// taken instead.
inline void TypeFileNameAndAccept(QFileDialog &dialog, const QString &path)
{
    dialog.selectFile(path);
    if (auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        name->setText(path);
    static_cast<QDialog &>(dialog).accept();
}

// Which of the windows shown a driver acts on.
enum EWindows
{
    eEvery,
    eFirst, // only the first
};

// Hands each window of type Window that is shown while it lives to the
// action, which closes it (clicks a button, rejects it, types an answer)
// and may note what the window showed.
template <typename Window>
class CShownWindows : public QObject
{
public:
    using Action = std::function<void(Window &)>;

    explicit CShownWindows(Action action, EWindows windows = eEvery)
        : m_Action(std::move(action)), m_eWindows(windows)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~CShownWindows() override { QCoreApplication::instance()->removeEventFilter(this); }
    CShownWindows(const CShownWindows &) = delete;
    CShownWindows &operator=(const CShownWindows &) = delete;

    // The windows handed to the action so far.
    int Shown() const { return m_iShown; }
    // The title of the last of them, and for a file dialog the name its
    // file-name field proposed.
    QString Title() const { return m_strTitle; }
    QString Proposed() const { return m_strProposed; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType() || Done())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        auto *window = dynamic_cast<Window *>(widget);
        if (!window || !widget->isWindow())
            return false;
        // Posted to the driver: a driver that has gone by then drops it.
        QMetaObject::invokeMethod(
            this,
            [this, shown = QPointer<QWidget>(widget), window] {
                if (!shown || !shown->isVisible() || Done())
                    return;
                ++m_iShown;
                m_strTitle = shown->windowTitle();
                if constexpr (std::is_base_of_v<QFileDialog, Window>)
                    m_strProposed = FileNameField(*window);
                m_Action(*window);
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    bool Done() const { return m_eWindows == eFirst && m_iShown > 0; }

    Action m_Action;
    EWindows m_eWindows;
    int m_iShown = 0;
    QString m_strTitle;
    QString m_strProposed;
};

// What a file dialog showed.
struct SDialogSeen
{
    QString title;
    QString folder;
    QString proposedName;
    QString filter;
};

// Types the answer into each file dialog shown and accepts it; an empty
// answer cancels the dialog.
class CFileDialogAnswers
{
public:
    explicit CFileDialogAnswers(std::function<QString(const SDialogSeen &)> answer)
        : m_Dialogs([this, answer = std::move(answer)](QFileDialog &dialog) {
              auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
              const SDialogSeen seen{dialog.windowTitle(), dialog.directory().absolutePath(), FileNameField(dialog),
                                     dialog.selectedNameFilter()};
              m_Seen.push_back(seen);
              const QString typed = answer(seen);
              if (typed.isEmpty() || !name) {
                  dialog.reject();
                  return;
              }
              name->setText(typed);
              static_cast<QDialog &>(dialog).accept();
          })
    {
    }
    const std::vector<SDialogSeen> &Seen() const { return m_Seen; }

private:
    std::vector<SDialogSeen> m_Seen;
    CShownWindows<QFileDialog> m_Dialogs;
};

} // namespace TestModal
