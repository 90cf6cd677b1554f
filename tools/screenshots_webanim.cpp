// The picture tool's page of the web-animation panel, which the dock keeps
// hidden in every mode: the panel shown for its picture, then both exports
// started from it, their dialogs answered by the tool, into "webanim/" of
// the picture folder (the page, its frames and the movie stay there).

#include "tools/screenshots.h"

#include "tools/dialoganswers.h"

#include "app/frame/GUI_LineEdit.h"
#include "app/mainwindow/orvmainwindow.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"

#include <QtCore/QDir>
#include <QtCore/QUrl>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QPushButton>

#include <cstdio>

namespace Screenshots {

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
        const CDialogAnswers answers(folder, 20);
        dock->m_pWebAnimSaveButton->click();
    }
    {
        const CDialogAnswers answers(folder + QStringLiteral("/animation.mov"), 20);
        dock->webAnimVideoSaveButtonClicked();
    }
    OrvMainWindow::SetAnimOpener({});
    dock->m_pWebAnimGroupBox->hide();
    Settle();
}

} // namespace Screenshots
