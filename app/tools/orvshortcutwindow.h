#pragma once
// The keyboard-shortcut overview: the shortcuts in force in this run, for a
// fixed catalogue of actions grouped by the window that owns them, as one
// page; handed to the system's web browser as "shortcuts.html" in the
// per-user folder. The page is built once from the shortcut table while the
// main window sets up its shortcuts; the window keeps no reference to the
// table.

#include "app/frame/orvdialogs.h"

#include <QtGui/QKeySequence>

class CShortcutHelper;
class QPushButton;
class QShowEvent;
class QTextBrowser;

class OrvShortcutWindow : public OrvInfoDialog
{
    Q_OBJECT

public:
    explicit OrvShortcutWindow(QWidget *parent = nullptr);
    ~OrvShortcutWindow() override;

    // Builds the page from the sequences the table recorded and shows it; a
    // null table empties the page and leaves the browser as it was.
    void CreateText(const CShortcutHelper *helper);
    // Appends the entry of one action: its title and the display forms of
    // its recorded sequences; nothing when it has none.
    void AddShortcutEntryToText(QString category, QString name, QString title, const CShortcutHelper *helper);
    // A sequence as the page shows it: modifiers joined to the key by a
    // blank, each modifier and key name translated once, HTML-escaped.
    static QString DisplayForm(const QKeySequence &sequence);

    // Ends a running exec() as a rejection; for the new-project reset.
    void CloseControlled();

    // The per-user folder (with its closing "/") the export writes into.
    QString m_strUserPath;

    QPushButton *m_pBrowserButton = nullptr;
    QPushButton *m_pCloseButton = nullptr;
    QTextBrowser *m_pTextBrowser = nullptr;
    QString m_strText;
    int m_iBrowserWidth = 0;
    int m_iBrowserHeight = 0;

public slots:
    void browserClicked();
    void confirmClicked();
    // The dialog's own ending: the window has no help panel to hand back.
    void done(int r) override;

protected:
    void showEvent(QShowEvent *event) override;
};
