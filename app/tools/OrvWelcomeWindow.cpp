#include "app/tools/OrvWelcomeWindow.h"

#include "app/frame/guistyle.h"
#include "engine/core/inifile.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <cstdio>

namespace {

constexpr const char *kSettingsFile = "welcome.ini";
constexpr const char *kShowAlwaysKey = "ShowAlways";

} // namespace

OrvWelcomeWindow::OrvWelcomeWindow(const QString &text, const QString &iniFolder, QWidget *parent)
    : OrvInfoDialog(parent)
{
    setWindowTitle(tr("Willkommen"));
    SetIniPath(iniFolder);

    auto *column = new QVBoxLayout;
    m_pMainLayout->addLayout(column);
    column->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    m_strText = text;
    m_pTextBrowser = new _QTextBrowser(this);
    column->addWidget(m_pTextBrowser);
    m_pTextBrowser->setReadOnly(true);
    m_pTextBrowser->setContextMenuPolicy(Qt::NoContextMenu);
    // Rich text when the text looks like markup, else plain text. Links open
    // in the system's browser, and only web links do.
    if (Qt::mightBeRichText(m_strText))
        m_pTextBrowser->setHtml(m_strText);
    else
        m_pTextBrowser->setPlainText(m_strText);
    m_pTextBrowser->setFixedSize(640, 670);

    auto *row = new QHBoxLayout;
    column->addLayout(row);

    m_pShowAlwaysCheckBox = new QCheckBox(tr("Fenster immer anzeigen"), this);
    m_pShowAlwaysCheckBox->setToolTip(GUI::RichToolTip(tr("tooltip Checkbox immer anzeigen")));
    row->addWidget(m_pShowAlwaysCheckBox);
    ShowAlwaysFromSettings();
    // Only the user's clicks write the file, not changes made here.
    connect(m_pShowAlwaysCheckBox, &QCheckBox::clicked, this, &OrvWelcomeWindow::showAlwaysClicked);

    m_pCloseButton = new QPushButton(tr("Schließen"), this);
    m_pCloseButton->setFixedSize(106, 34);
    m_pCloseButton->setToolTip(GUI::RichToolTip(tr("Welcome verlassen")));
    row->addWidget(m_pCloseButton, 0, Qt::AlignRight | Qt::AlignVCenter);
    connect(m_pCloseButton, &QPushButton::clicked, this, &OrvWelcomeWindow::confirmClicked);
}

OrvWelcomeWindow::~OrvWelcomeWindow() = default;

void OrvWelcomeWindow::SetIniPath(const QString &folder)
{
    m_strIniFolder = folder;
}

QString OrvWelcomeWindow::SettingsFile() const
{
    return m_strIniFolder + QLatin1String(kSettingsFile);
}

bool OrvWelcomeWindow::IsShowAlwaysChecked() const
{
    return m_pShowAlwaysCheckBox && m_pShowAlwaysCheckBox->isChecked();
}

void OrvWelcomeWindow::ShowAlwaysFromSettings()
{
    CIniFile settings;
    const QString file = SettingsFile();
    if (QFileInfo(file).isFile() && settings.Read(file) && settings.Contains(QLatin1String(kShowAlwaysKey))) {
        // A list (an unquoted value with commas) is a value, not empty.
        const QVariant stored = settings.Value(QLatin1String(kShowAlwaysKey));
        const bool showAlways = stored.typeId() == QMetaType::QStringList || stored.toBool();
        std::printf("WelcomeShowAlways %d\n", showAlways ? 1 : 0);
        std::fflush(stdout);
        m_pShowAlwaysCheckBox->setChecked(showAlways);
        return;
    }
    m_pShowAlwaysCheckBox->setChecked(true);
}

void OrvWelcomeWindow::ShowAlwaysToSettings()
{
    // A file that cannot be written is not reported: the box keeps its state
    // for this run and the next start reads the old value.
    CIniFile settings;
    const QString file = SettingsFile();
    (void)settings.Read(file);
    settings.SetValue(QLatin1String(kShowAlwaysKey), IsShowAlwaysChecked());
    (void)settings.Write(file);
}

void OrvWelcomeWindow::Reset()
{
    m_pShowAlwaysCheckBox->setChecked(true);
    ShowAlwaysToSettings();
}

void OrvWelcomeWindow::showAlwaysClicked()
{
    ShowAlwaysToSettings();
}

void OrvWelcomeWindow::confirmClicked()
{
    close();
}

void OrvWelcomeWindow::done(int result)
{
    QDialog::done(result);
}

void OrvWelcomeWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
}
