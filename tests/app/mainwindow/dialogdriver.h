#pragma once
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QWidget>

#include <functional>

// Acts on the file dialog or message box the window shows, once it is on the
// screen, as the user would.
template <typename Dialog>
class CDialogDriver
{
public:
    explicit CDialogDriver(std::function<void(Dialog &)> action) : m_Action(std::move(action))
    {
        QObject::connect(&m_Timer, &QTimer::timeout, [this]() {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<Dialog *>(widget);
                if (!dialog || !dialog->isVisible())
                    continue;
                m_Timer.stop();
                ++m_iShown;
                m_strTitle = dialog->windowTitle();
                if (auto *name = dialog->template findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                    m_strProposed = name->text();
                m_Action(*dialog);
                return;
            }
        });
        m_Timer.start(10);
    }
    int Shown() const { return m_iShown; }
    QString Title() const { return m_strTitle; }
    QString Proposed() const { return m_strProposed; }

private:
    std::function<void(Dialog &)> m_Action;
    QTimer m_Timer;
    int m_iShown = 0;
    QString m_strTitle;
    QString m_strProposed;
};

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
