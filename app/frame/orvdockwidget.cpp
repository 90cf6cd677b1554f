#include "app/frame/orvdockwidget.h"

#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

IInfoDock *g_pInfoDockWidget = nullptr;

OrvDockWidget::OrvDockWidget(const QString &title, QWidget *parent, Qt::WindowFlags flags)
    : QDockWidget(title, parent, flags)
    , m_strTitle(title)
{
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    // The docks are part of the window's fixed arrangement: they can be moved
    // and floated, but not closed.
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    setFixedWidth(kDockWidth);

    m_pInnerWidget = new QWidget;
    m_pInnerWidget->setFixedWidth(kContentsWidth);
    m_pScrollArea = new QScrollArea;
    // The scroll area gives the contents the viewport's height, or more when
    // they need it; their width stays fixed, so only the vertical scroll bar
    // ever appears.
    m_pScrollArea->setWidgetResizable(true);
    m_pScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pScrollArea->horizontalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    m_pScrollArea->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);

    m_pContentLayout = new QVBoxLayout(m_pInnerWidget);
    m_pScrollArea->setWidget(m_pInnerWidget);
    setWidget(m_pScrollArea);

    m_pExtraLayout = new QVBoxLayout;
    m_pExtraLayout->setSpacing(6);

    SetHighlighted(false);
}

OrvDockWidget::~OrvDockWidget()
{
    // A layout that was handed to a widget goes with that widget.
    if (m_pExtraLayout && !m_pExtraLayout->parent())
        delete m_pExtraLayout;
}

void OrvDockWidget::SetHighlighted(bool highlighted)
{
    if (!highlighted) {
        setWindowTitle(m_strTitle);
        return;
    }
    QString text;
    GetInfoText(text);
    if (g_pInfoDockWidget)
        g_pInfoDockWidget->UpdateText(text);
}
