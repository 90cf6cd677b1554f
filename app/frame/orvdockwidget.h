#pragma once

// The base of every dock of the main window. It fixes the docks' width and
// the sides they may sit on, wraps their contents in a vertical scroll area
// and gives each dock a help text for the main info dock.

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QVBoxLayout>

class QScrollArea;

// The dock that shows the help texts of the other docks and of the tool
// windows: the main info dock implements it. Besides the text it shows it
// keeps one text to give back: a tool window shown over the dock stores the
// current text there and shows it again when it closes.
class IInfoDock
{
public:
    // Keeps the text (HTML) and shows it.
    virtual void UpdateText(const QString &text) = 0;
    virtual const QString &GetText() const = 0;
    virtual void SetRestoreText(const QString &text) = 0;
    virtual const QString &GetRestoreText() const = 0;

protected:
    ~IInfoDock() = default;
};

// The main info dock; set by the main window when it builds that dock, null
// before and after (the dock clears it when it goes).
extern IInfoDock *g_pInfoDockWidget;

class OrvDockWidget : public QDockWidget
{
    Q_OBJECT

public:
    static constexpr int kDockWidth = 312;
    // The contents leave room for the vertical scroll bar.
    static constexpr int kContentsWidth = kDockWidth - 10;

    explicit OrvDockWidget(const QString &title, QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~OrvDockWidget() override;

    // Writes the dock's help text (HTML) into text.
    virtual void GetInfoText(QString &text) = 0;

    // The main window calls this whenever it switches its dock view: true for
    // the dock brought to the front, whose help text the main info dock then
    // shows, false for the one behind it, whose title bar shows the kept
    // title again.
    void SetHighlighted(bool highlighted);

protected:
    // The title given at construction; a derived dock may change it (an empty
    // one leaves the title bar without text).
    QString m_strTitle;
    // Carries the contents; owned by the scroll area.
    QWidget *m_pInnerWidget = nullptr;
    // The dock's widget.
    QScrollArea *m_pScrollArea = nullptr;
    // The inner widget's layout; derived docks add their contents here.
    QVBoxLayout *m_pContentLayout = nullptr;
    // Not placed anywhere; a derived dock may give it to a widget of its own,
    // which then owns it. The dock deletes it only while nobody has taken it;
    // the guard notices when the taker has deleted it first.
    QPointer<QVBoxLayout> m_pExtraLayout;
};
