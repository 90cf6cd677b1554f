#include "app/frame/orvaboutwindow.h"

#include "app/frame/guistyle.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QPushButton>

namespace {

// One titled box holding a read-only text browser; links open in the
// system's browser only when they are web addresses.
void AddTextBox(QVBoxLayout *layout, const QString &title, int height, const QString &text)
{
    auto *box = new QGroupBox(title);
    box->setFixedWidth(520);
    auto *boxLayout = new QVBoxLayout(box);
    auto *browser = new _QTextBrowser;
    browser->setReadOnly(true);
    browser->setFixedHeight(height);
    browser->setHtml(text);
    boxLayout->addWidget(browser);
    layout->addWidget(box);
}

} // namespace

OrvAboutWindow::OrvAboutWindow(QWidget *parent, const QString &homepage) : OrvInfoDialog(parent)
{
    GUI::InitFrameResources();
    setWindowIcon(GUI::ThemeIcon(QStringLiteral("About")));
    setWindowTitle(tr("Über Acutix"));

    auto *layout = new QVBoxLayout;
    layout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_pMainLayout->addLayout(layout);

    QString notes = tr("ACUTIX About copyright text & links");
    notes.replace(QStringLiteral("CODE_HOMEPAGEURL"), homepage);
    QString version = QStringLiteral("<H4>%1 %2 -%3 %4%5 - ")
                          .arg(QCoreApplication::translate("Program", "VERSION_NAME ACUTIX"),
                               QCoreApplication::translate("Program", "ACUTIX VERSION_PRO"), QString(),
                               QStringLiteral("V1.19.02653"), QString());
    // Notes that close the heading begin on lines of their own: the dash
    // that would lead into them would dangle at the heading's end.
    if (notes.startsWith(QLatin1String("</H4>"), Qt::CaseInsensitive))
        version.chop(3);
    version += notes;
    AddTextBox(layout, tr("About Groupbox Version"), 80, version);
    AddTextBox(layout, tr("About Groupbox Credits"), 120, tr("About credits Liste"));
    AddTextBox(layout, tr("About Groupbox License"), 80, tr("About License Liste"));

    auto *buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    m_pConfirmButton = new QPushButton(tr("OK"));
    m_pConfirmButton->setFixedSize(106, 34);
    m_pConfirmButton->setToolTip(GUI::RichToolTip(tr("About verlassen")));
    buttons->addWidget(m_pConfirmButton, 0, Qt::AlignRight | Qt::AlignBottom);
    connect(m_pConfirmButton, &QPushButton::clicked, this, &OrvAboutWindow::confirmClicked);
}

void OrvAboutWindow::CloseControlled()
{
    reject();
}

void OrvAboutWindow::confirmClicked()
{
    close();
}

void OrvAboutWindow::done(int result)
{
    // No help panel: the main window's show-info action stays as it is.
    QDialog::done(result);
}

void OrvAboutWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
}
