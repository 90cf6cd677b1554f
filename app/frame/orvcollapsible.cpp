/*
 * Folds a group box open and shut through its header. A mouse press on the header travels as a
 * clicked signal to collapseClicked, which asks Collapse for the opposite state. Collapse does the
 * work: it shows or hides the listed widgets, adjusts the registered layouts' margins, the arrow
 * and the body's bottom margin, and then emits collapse. EnableCollapse goes through it too, so
 * the flag that blocks Collapse has to be on during those calls.
 */
#include "app/frame/orvcollapsible.h"

#include "app/frame/guistyle.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace {

// Body margins: left, top and right stay; a closed panel keeps only a thin
// strip below its header.
constexpr int kBodyMarginSide = 11;
constexpr int kBodyMarginTop = 2;
constexpr int kBodyMarginBottomOpened = 11;
constexpr int kBodyMarginBottomClosed = 2;
constexpr int kBodySpacing = 3;

// The 16-pixel picture is centred in the 22-pixel label, which leaves 3 pixels free on each side.
constexpr int kArrowLabelSize = 22;
constexpr int kArrowIconSize = 16;
constexpr int kTitleWidth = 200;

constexpr char kTitleStyle[] = "QLabel { font-size: 11px; font-weight: bold; }";
// Only a title that can be clicked reacts to the mouse.
constexpr char kTitleHoverStyle[] = "QLabel:hover { color: #STYLE_TEXTCOLOR-4; }";

QString TitleStyleSheet(bool collapsible)
{
    QString style = QLatin1String(kTitleStyle);
    if (collapsible)
        style += QLatin1Char(' ') + QLatin1String(kTitleHoverStyle);
    return GUI::ReplaceStyleSheetCodes(style);
}

// The arrow points up while the panel is open; a closed panel with modified settings gets
// "CollapsableArrowDown_Changed".
QString ArrowIconName(bool opened, bool modified)
{
    QString name = opened ? QStringLiteral("CollapsableArrowUp") : QStringLiteral("CollapsableArrowDown");
    if (modified)
        name += QLatin1String("_Changed");
    return name;
}

} // namespace

void OrvCollapsibleHeader::mousePressEvent(QMouseEvent *event)
{
    // The base handler ignores the event, so the press also travels on to the parent widget. The
    // signal comes on the press, not the release, and for whichever mouse button was used.
    QWidget::mousePressEvent(event);
    emit clicked();
}

OrvCollapsible::OrvCollapsible(QWidget *parent, Qt::WindowFlags /*flags*/)
    : QGroupBox(parent)
{
    m_pBodyLayout = new QVBoxLayout(this);
    m_pBodyLayout->setAlignment(Qt::AlignTop);
    m_pBodyLayout->setSpacing(kBodySpacing);
    m_pBodyLayout->setContentsMargins(kBodyMarginSide, kBodyMarginTop, kBodyMarginSide, kBodyMarginBottomOpened);

    m_pHeader = new OrvCollapsibleHeader(this);
    auto *headerLayout = new QHBoxLayout(m_pHeader);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(0);
    headerLayout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pBodyLayout->addWidget(m_pHeader);
    connect(m_pHeader, &OrvCollapsibleHeader::clicked, this, &OrvCollapsible::collapseClicked);

    m_pArrowLabel = new QLabel(this);
    m_pArrowLabel->setFixedSize(kArrowLabelSize, kArrowLabelSize);
    m_pArrowLabel->setAlignment(Qt::AlignCenter);
    headerLayout->addWidget(m_pArrowLabel);
    // Needs the arrow label to exist already; the panel starts opened and unmodified, so this sets
    // the plain up arrow.
    UpdateArrow();

    m_pTitleLabel = new QLabel(this);
    m_pTitleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pTitleLabel->setFixedWidth(kTitleWidth);
    m_pTitleLabel->setStyleSheet(TitleStyleSheet(true));
    headerLayout->addWidget(m_pTitleLabel);
}

void OrvCollapsible::SetHeader(const QString &header)
{
    m_pTitleLabel->setText(header);
}

void OrvCollapsible::AddWidget(QWidget *widget, bool addToBody, bool addToHideList)
{
    // A widget that goes only to the hide list is not placed here, so the caller must lay it out.
    // Adding to the list of a closed panel does not hide the widget until the next Collapse.
    if (addToBody)
        m_pBodyLayout->addWidget(widget);
    if (addToHideList)
        m_HideList.append(widget);
}

void OrvCollapsible::AddWidgetToHideList(QWidget *widget)
{
    m_HideList.append(widget);
}

void OrvCollapsible::InsertLayout(QLayout *layout, bool registerLayout)
{
    m_pBodyLayout->addLayout(layout);
    if (registerLayout) {
        m_RegisteredLayouts.append(layout);
        // Appended together with the layout, so that the same index finds both in Collapse.
        // Margins changed after this point are overwritten at the next Collapse.
        m_LayoutMargins.append(layout->contentsMargins());
    }
}

void OrvCollapsible::Collapse(bool open)
{
    if (!m_bCollapseEnabled)
        return;

    for (const QPointer<QWidget> &widget : m_HideList) {
        // Entries of deleted widgets have become null and are skipped. Opening shows every
        // remaining one, even a widget that other code had hidden for its own reasons.
        if (widget)
            widget->setVisible(open);
    }
    for (qsizetype i = 0; i < m_RegisteredLayouts.size(); ++i) {
        if (QLayout *layout = m_RegisteredLayouts[i])
            layout->setContentsMargins(open ? m_LayoutMargins[i] : QMargins());
    }
    // Must be set before UpdateArrow, which reads it to choose the picture.
    m_bOpened = open;
    UpdateArrow();
    m_pBodyLayout->setContentsMargins(kBodyMarginSide, kBodyMarginTop, kBodyMarginSide,
                                      open ? kBodyMarginBottomOpened : kBodyMarginBottomClosed);
    emit collapse();
}

void OrvCollapsible::collapseClicked()
{
    if (m_bCollapseEnabled)
        Collapse(!m_bOpened);
}

void OrvCollapsible::SetModified(bool modified)
{
    if (modified == m_bModified)
        return;
    m_bModified = modified;
    UpdateArrow();
}

void OrvCollapsible::EnableCollapse(bool enable)
{
    if (enable == m_bCollapseEnabled)
        return;

    // Collapse returns early while the flag is off, so it is set before the call here and cleared
    // after the call below. For a closed panel, disabling keeps false in m_bKeptOpened and opens
    // the panel; enabling again calls Collapse(false) and closes it. Both directions emit
    // collapse.
    if (enable) {
        m_bCollapseEnabled = true;
        Collapse(m_bKeptOpened);
    } else {
        m_bKeptOpened = m_bOpened;
        Collapse(true);
        m_bCollapseEnabled = false;
    }
    m_pArrowLabel->setVisible(enable);
    m_pTitleLabel->setStyleSheet(TitleStyleSheet(enable));
}

void OrvCollapsible::UpdateArrow()
{
    m_pArrowLabel->setPixmap(GUI::ThemeIcon(ArrowIconName(m_bOpened, m_bModified)).pixmap(kArrowIconSize, kArrowIconSize));
}
