#pragma once

// Lets the window's keys act while a number field of the dock has the focus.
// A focused line edit claims a key's shortcut for its own editing bindings
// (on X11 Ctrl+E moves to the end of the line and Ctrl+U deletes it), so
// Ctrl+E, Ctrl+U and their like would never reach the window's actions while
// a slider's value is being typed. The filter gives a key to the window when
// one of the window's enabled actions or shortcuts is bound to it; the
// field's clipboard, undo and select-all keys stay the field's.
#include <QtCore/QObject>
#include <QtCore/QPointer>

class QKeyEvent;
class QWidget;

class CWindowShortcutFilter : public QObject
{
    Q_OBJECT

public:
    // Watches the number fields inside area (the filter's parent).
    explicit CWindowShortcutFilter(QWidget *area);
    ~CWindowShortcutFilter() override;

    // True when an enabled action or shortcut of window is bound to the key.
    static bool IsWindowKey(const QWidget *window, const QKeyEvent *key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_pArea;
};
