#pragma once
// Answers the dialogs of an export as they show, for the tools that run one
// without a user (the picture tool, the benchmarks): a file or folder dialog
// gets the path typed into its name field and is accepted, the crop window
// is accepted through its own button.

#include "app/crop/orvcropwindow.h"

#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <utility>

class CDialogAnswers
{
public:
    explicit CDialogAnswers(QString path, int intervalMs = 5) : m_strPath(std::move(path))
    {
        QObject::connect(&m_Timer, &QTimer::timeout, [this] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (!widget->isVisible())
                    continue;
                if (auto *dialog = qobject_cast<QFileDialog *>(widget)) {
                    dialog->selectFile(m_strPath);
                    if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                        name->setText(m_strPath);
                    static_cast<QDialog *>(dialog)->accept();
                } else if (auto *crop = qobject_cast<CCropWindow *>(widget)) {
                    if (auto *accept = crop->findChild<QPushButton *>(QStringLiteral("accept")))
                        accept->click();
                }
            }
        });
        m_Timer.start(intervalMs);
    }
    CDialogAnswers(const CDialogAnswers &) = delete;
    CDialogAnswers &operator=(const CDialogAnswers &) = delete;

private:
    QString m_strPath;
    QTimer m_Timer;
};
