// The picture tool's page of the web-animation panel, which the dock keeps
// hidden in every mode: the panel shown for its picture, then both exports
// started from it, their dialogs answered by the tool, into "webanim/" of
// the picture folder (the page, its frames and the movie stay there).

#include "tools/screenshots.h"

#include "app/crop/orvcropwindow.h"
#include "app/frame/GUI_LineEdit.h"
#include "app/mainwindow/orvmainwindow.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"

#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <cstdio>

namespace Screenshots {

namespace {

// Answers the export's dialogs as they show: the file or folder dialog with
// the path, the crop window with its accept button.
class CDialogAnswers
{
public:
    explicit CDialogAnswers(QString path) : m_strPath(std::move(path))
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
                    crop->findChild<QPushButton *>(QStringLiteral("accept"))->click();
                }
            }
        });
        m_Timer.start(20);
    }

private:
    QString m_strPath;
    QTimer m_Timer;
};

} // namespace

void TakeWebAnimationPictures(OrvMainWindow &window)
{
    OrvPostProcessingDockWidget *dock = window.m_pPostProcessingDockWidget;
    if (!dock || !dock->m_pWebAnimGroupBox)
        return;
    window.updateDockWidgets(OrvMainWindow::ePOSTPROCESSING_DOCK);
    dock->m_pWebAnimGroupBox->show();
    dock->m_pWebAnimTitleEdit->setText(QStringLiteral("Bergsee am Morgen"));
    dock->m_pWebAnimAuthorEdit->setText(QStringLiteral("Jana Müller"));
    Settle();
    Save(dock->m_pWebAnimGroupBox, "webanim_panel.png");

    const QString folder = g_strFolder + QStringLiteral("/webanim");
    QDir().mkpath(folder);
    OrvMainWindow::SetAnimOpener([](const QUrl &url) {
        std::printf("exported: %s\n", qPrintable(url.toLocalFile()));
        return true;
    });
    {
        const CDialogAnswers answers(folder);
        dock->m_pWebAnimSaveButton->click();
    }
    {
        const CDialogAnswers answers(folder + QStringLiteral("/animation.mov"));
        dock->webAnimVideoSaveButtonClicked();
    }
    OrvMainWindow::SetAnimOpener({});
    dock->m_pWebAnimGroupBox->hide();
    Settle();
}

} // namespace Screenshots
