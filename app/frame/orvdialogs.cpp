#include "app/frame/orvdialogs.h"

#include "app/frame/guistyle.h"
#include "helper/helper_utils.h"

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSpacerItem>

namespace {

constexpr Qt::WindowFlags kFixedDialogFlags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint;

} // namespace

OrvMessageBox::OrvMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                             const QString &yesText, const QString &noText)
    : QMessageBox(parent)
{
    setWindowFlags(kFixedDialogFlags);
    setIcon(icon);
    setWindowTitle(title);
    // Messages carry names from files (paths of a hand-over file, of a
    // project): shown as written, never as rich text, which would render
    // markup in them and load the images it names.
    setTextFormat(Qt::PlainText);
    setText(text);
    setStyleSheet(QStringLiteral("QPushButton{min-width:50px; min-height: 20px}"));
    if (!yesText.isEmpty())
        m_pYesButton = addButton(yesText, QMessageBox::YesRole);
    m_pNoButton = addButton(noText, QMessageBox::NoRole);
    setDefaultButton(m_pNoButton);
    // A box sized to a short text leaves its title bar too narrow for the
    // title, which the window manager then cuts ("Sav... ofile"): the box
    // keeps room for the whole title beside the bar's icon and buttons.
    if (auto *grid = qobject_cast<QGridLayout *>(layout()))
        grid->addItem(new QSpacerItem(TitleBarWidth(fontMetrics(), title), 0, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

int OrvMessageBox::TitleBarWidth(const QFontMetrics &metrics, const QString &title)
{
    // The bar's icon and its three buttons, and a margin on each side.
    constexpr int kBarControls = 140;
    return metrics.horizontalAdvance(title) + kBarControls;
}

bool OrvMessageBox::YesClicked() const
{
    return m_pYesButton && clickedButton() == m_pYesButton;
}

void OrvMessageBox::SetYesIsStandardButton()
{
    if (m_pYesButton)
        setDefaultButton(m_pYesButton);
}

OrvInputDialog::OrvInputDialog(QWidget *parent, const QString &title, const QString &label, const QString &text,
                               const QString &okText, const QString &cancelText)
    : QInputDialog(parent)
{
    setWindowFlags(kFixedDialogFlags);
    setInputMode(QInputDialog::TextInput);
    setWindowTitle(title);
    // The blanks widen the dialog, which sizes itself to its label.
    setLabelText(label + QString(50, QLatin1Char(' ')));
    setTextValue(text);
    setOkButtonText(okText);
    setCancelButtonText(cancelText);
}

_QTextBrowser::_QTextBrowser(QWidget *parent) : QTextBrowser(parent)
{
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &_QTextBrowser::OpenLink);
}

void _QTextBrowser::contextMenuEvent(QContextMenuEvent *)
{
}

void _QTextBrowser::OpenLink(const QUrl &url)
{
    if (url.isRelative() && url.path().isEmpty() && url.hasFragment()) {
        scrollToAnchor(url.fragment());
        return;
    }
    if (Helper::IsWebAddress(url))
        QDesktopServices::openUrl(url);
}

OrvInfoDialog::OrvInfoDialog(QWidget *parent)
    : QDialog(parent, kFixedDialogFlags | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint)
{
    setWindowModality(Qt::WindowModal);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    setWindowOpacity(1.0);

    m_pMainLayout = new QHBoxLayout(this);
    m_pMainLayout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The window always has its layout's size; the user cannot resize it.
    m_pMainLayout->setSizeConstraint(QLayout::SetFixedSize);
}

void OrvInfoDialog::CreateInfoArea()
{
    if (m_pSideLayout)
        return;

    auto *separator = new QWidget;
    separator->setFixedWidth(2);
    separator->setStyleSheet(QStringLiteral("border: 2px solid black;"));
    m_pMainLayout->addWidget(separator);

    m_pSideLayout = new QVBoxLayout;
    m_pSideLayout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pMainLayout->addLayout(m_pSideLayout);

    m_pHelpButton = new QPushButton;
    m_pHelpButton->setIcon(GUI::ThemeIcon(QStringLiteral("help")));
    m_pHelpButton->setFixedSize(34, 34);
    m_pHelpButton->setCheckable(true);
    m_pHelpButton->setToolTip(GUI::RichToolTip(tr("Informationen")));
    connect(m_pHelpButton, &QPushButton::clicked, this, &OrvInfoDialog::infoButtonClicked);
    m_pSideLayout->addWidget(m_pHelpButton);
    m_pHelpButton->hide();

    m_pHelpPanel = new _QTextBrowser;
    m_pHelpPanel->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    m_pHelpPanel->setFixedWidth(300);
    m_pSideLayout->addWidget(m_pHelpPanel);
    // Help starts hidden, as the button starts unchecked.
    m_pHelpPanel->hide();
}

void OrvInfoDialog::Resize(bool centre)
{
    adjustSize();
    if (centre) {
        // A second pass settles contents whose size hint changed with the
        // first one (wrapped labels, the help panel appearing).
        adjustSize();
    }
}

void OrvInfoDialog::infoButtonClicked()
{
    if (!m_pHelpButton || !m_pHelpPanel)
        return;
    const bool checked = m_pHelpButton->isChecked();
    m_pHelpPanel->setVisible(checked);
    emit showInfo(checked);
    Resize(false);
}

void OrvInfoDialog::showEvent(QShowEvent *event)
{
    if (m_pHelpButton && m_pHelpPanel)
        m_pHelpPanel->setVisible(m_pHelpButton->isChecked());
    Resize(true);
    QDialog::showEvent(event);
}

void OrvInfoDialog::done(int result)
{
    // The help button keeps its state for the next show.
    QDialog::done(result);
}
