#pragma once

// The panel the docks and the RAW module build their control groups from: a
// group box with a clickable header (arrow and bold title) that hides or shows
// a list of widgets, and whose arrow marks modified settings.
//
// A control is usually added both to the body and to the hide list; a widget
// that is only in the body stays visible when the panel closes.

#include <QtCore/QMargins>
#include <QtCore/QPointer>
#include <QtCore/QVarLengthArray>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLayout>
#include <QtWidgets/QWidget>

class QLabel;
class QMouseEvent;
class QVBoxLayout;

class OrvCollapsibleHeader : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

class OrvCollapsible : public QGroupBox
{
    Q_OBJECT

public:
    // The flags are not used.
    explicit OrvCollapsible(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    bool IsOpened() const { return m_bOpened; }
    bool IsModified() const { return m_bModified; }
    void SetHeader(const QString &header);
    void AddWidget(QWidget *widget, bool addToBody, bool addToHideList);
    void AddWidgetToHideList(QWidget *widget);
    // Appends the layout to the body. A registered layout loses its margins
    // while the panel is closed and gets back those it had when registered.
    void InsertLayout(QLayout *layout, bool registerLayout);
    // Opens or closes the panel and then emits collapse, also when the state
    // stays the same; does nothing while collapsing is disabled.
    void Collapse(bool open);
    // Marks the arrow as modified (the "_Changed" form of the theme icon).
    void SetModified(bool modified);
    // A panel that cannot collapse stays open, has no arrow and a title that
    // does not react to the mouse; enabled again, it returns to the state it
    // had when collapsing was disabled.
    void EnableCollapse(bool enable);

    // The header's parts, for derived panels and the windows that style them.
    OrvCollapsibleHeader *Header() const { return m_pHeader; }
    QLabel *TitleLabel() const { return m_pTitleLabel; }
    QLabel *ArrowLabel() const { return m_pArrowLabel; }
    QVBoxLayout *BodyLayout() const { return m_pBodyLayout; }

signals:
    void collapse();

public slots:
    void collapseClicked();

private:
    void UpdateArrow();

    // Panels hold a few dozen controls; the lists stay inside the panel until
    // one outgrows this.
    static constexpr int kListReserve = 256;

    QVBoxLayout *m_pBodyLayout = nullptr;
    OrvCollapsibleHeader *m_pHeader = nullptr;
    QLabel *m_pTitleLabel = nullptr;
    QLabel *m_pArrowLabel = nullptr;
    bool m_bOpened = true;
    bool m_bModified = false;
    bool m_bCollapseEnabled = true;
    // The opened state while collapsing is disabled, restored when enabled.
    bool m_bKeptOpened = true;
    // Not owned. Guarded, because a control may be deleted before its panel.
    QVarLengthArray<QPointer<QWidget>, kListReserve> m_HideList;
    QVarLengthArray<QPointer<QLayout>, kListReserve> m_RegisteredLayouts;
    // One entry per registered layout: its margins when it was registered.
    QVarLengthArray<QMargins, kListReserve> m_LayoutMargins;
};
