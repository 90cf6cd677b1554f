/*
 * Shows the counters' HTML page in a read-only browser of fixed size with an exit button below it.
 * Each show event asks the hook for the counters, fills the browser and only then goes on to
 * QDialog's own handling, so the window appears with current numbers.
 */
#include "app/tools/orvstatisticwindow.h"

#include "app/frame/guistyle.h"
#include "app/tools/orvstatistic.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QPushButton>

OrvStatisticWindow::OrvStatisticWindow(QWidget *parent) : OrvInfoDialog(parent)
{
    setWindowTitle(tr("Statistic Window Title"));

    auto *column = new QVBoxLayout;
    column->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_pMainLayout->addLayout(column);

    m_pTextBrowser = new _QTextBrowser(this);
    column->addWidget(m_pTextBrowser);
    m_pTextBrowser->setReadOnly(true);
    m_pTextBrowser->setFixedSize(600, 600);
    m_pTextBrowser->setContextMenuPolicy(Qt::NoContextMenu);

    auto *buttons = new QHBoxLayout;
    column->addLayout(buttons);
    m_pExitButton = new QPushButton(tr("Statistic Exit"), this);
    buttons->addWidget(m_pExitButton, 0, Qt::AlignRight | Qt::AlignVCenter);
    m_pExitButton->setFixedSize(106, 34);
    m_pExitButton->setToolTip(GUI::RichToolTip(tr("tooltip StatistikWindow verlassen")));
    connect(m_pExitButton, &QPushButton::clicked, this, &OrvStatisticWindow::exitClicked);
}

OrvStatisticWindow::~OrvStatisticWindow() = default;

void OrvStatisticWindow::showEvent(QShowEvent *event)
{
    // An unset hook and one that returns null are treated alike. The test of the hook itself is
    // needed because calling an empty std::function throws.
    if (OrvStatistic *statistic = m_fnStatistic ? m_fnStatistic() : nullptr)
        m_pTextBrowser->setHtml(statistic->CreateText());
    // The base's show handling needs the help panel this window does not
    // have.
    QDialog::showEvent(event);
}

void OrvStatisticWindow::exitClicked()
{
    close();
}

// Goes straight to QDialog, past OrvInfoDialog, just as showEvent does.
void OrvStatisticWindow::done(int r)
{
    QDialog::done(r);
}
