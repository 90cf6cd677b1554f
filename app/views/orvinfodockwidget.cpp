#include "app/views/orvinfodockwidget.h"

#include "app/frame/orvdialogs.h"

#include <QtGui/QResizeEvent>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <algorithm>

namespace {

constexpr int kUnlimited = QWIDGETSIZE_MAX;

// The framework refuses negative sizes with a warning; a dock squeezed below
// its margins gives its contents no room instead.
QSize NonNegative(int width, int height)
{
    return QSize(std::max(width, 0), std::max(height, 0));
}

void CentreAndHide(QScrollBar *bar)
{
    bar->setValue(static_cast<int>(bar->maximum() * 0.5));
    bar->hide();
}

} // namespace

OrvInfoDockWidget::OrvInfoDockWidget(const QString &title, QWidget *parent, Qt::WindowFlags flags)
    : OrvDockWidget(title, parent, flags)
{
    setAllowedAreas(Qt::AllDockWidgetAreas);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);

    // The help panel's browser: read-only, no context menu, and of the links
    // only web addresses, which open in the desktop's browser.
    m_pTextBrowser = new _QTextBrowser(this);
    m_pTextBrowser->setReadOnly(true);
    m_pContentLayout->addWidget(m_pTextBrowser);
    // The dock's own layout keeps it at least as large as its contents want;
    // a free dock may shrink to nothing, so the contents ask for no room.
    m_pScrollArea->setMinimumSize(1, 1);

    // A fixed dock moved to another side, or floated, takes that place's size.
    connect(this, &QDockWidget::dockLocationChanged, this, [this] {
        if (m_bFixedSize)
            ApplyShowRules();
    });
    connect(this, &QDockWidget::topLevelChanged, this, [this] {
        if (m_bFixedSize)
            ApplyShowRules();
    });
}

OrvInfoDockWidget::~OrvInfoDockWidget()
{
    if (g_pInfoDockWidget == this)
        g_pInfoDockWidget = nullptr;
}

void OrvInfoDockWidget::UpdateText(const QString &text)
{
    m_strText = text;
    m_pTextBrowser->setHtml(text);
}

void OrvInfoDockWidget::EnableFixedSize(bool fixed)
{
    m_bFixedSize = fixed;
    if (fixed) {
        ApplyShowRules();
        return;
    }
    setMinimumSize(1, 1);
    setMaximumSize(kUnlimited, kUnlimited);
}

QSize OrvInfoDockWidget::sizeHint() const
{
    return QSize(1, 1);
}

void OrvInfoDockWidget::GetInfoText(QString &)
{
}

void OrvInfoDockWidget::CentreTitleScreenText()
{
    CentreAndHide(m_pTextBrowser->verticalScrollBar());
    CentreAndHide(m_pTextBrowser->horizontalScrollBar());
}

void OrvInfoDockWidget::ApplyShowRules()
{
    if (m_bIsTitleScreen)
        CentreTitleScreenText();
    if (!m_bFixedSize || !isVisible())
        return;

    if (isFloating()) {
        setMinimumSize(kFixedWidth, kFixedMinimumHeight);
        setMaximumSize(kUnlimited, kUnlimited);
        return;
    }
    const QMainWindow *window = qobject_cast<const QMainWindow *>(parentWidget());
    const Qt::DockWidgetArea area = window ? window->dockWidgetArea(this) : Qt::NoDockWidgetArea;
    if (area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea) {
        setMinimumWidth(1);
        setMaximumWidth(kUnlimited);
        setFixedHeight(kFixedHeightTopBottom);
    } else {
        setFixedWidth(kFixedWidth);
        setMinimumHeight(kFixedMinimumHeight);
        setMaximumHeight(kUnlimited);
    }
}

void OrvInfoDockWidget::showEvent(QShowEvent *event)
{
    ApplyShowRules();
    OrvDockWidget::showEvent(event);
}

void OrvInfoDockWidget::resizeEvent(QResizeEvent *event)
{
    const QSize size = event->size();
    if (m_bIsTitleScreen) {
        m_pInnerWidget->setFixedSize(NonNegative(size.width() - 10, size.height() - 10));
        m_pTextBrowser->setFixedSize(NonNegative(m_pInnerWidget->width(), m_pInnerWidget->height() + 2));
        CentreTitleScreenText();
    } else {
        m_pInnerWidget->setFixedSize(NonNegative(size.width() - 10, size.height() - 30));
        m_pTextBrowser->setFixedSize(NonNegative(m_pInnerWidget->width() - 10, m_pInnerWidget->height()));
    }
    OrvDockWidget::resizeEvent(event);
}

void OrvInfoDockWidget::closeEvent(QCloseEvent *event)
{
    emit closeClicked();
    OrvDockWidget::closeEvent(event);
}
