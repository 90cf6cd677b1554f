#pragma once
// The dialogs the whole application shares: the question box with a yes and a
// no button, the one-line text input, and the base of the tool windows, which
// can carry a help panel beside their contents.

#include <QtGui/QFontMetrics>
#include <QtWidgets/QDialog>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QTextBrowser>

class QContextMenuEvent;
class QHBoxLayout;
class QPushButton;
class QShowEvent;
class QVBoxLayout;

// A question (yes text and no text) or a plain message (empty yes text, the no
// text acknowledges). The no button is the default, so Enter never answers yes
// unless the asker chooses so. Run it with exec, then ask YesClicked.
class OrvMessageBox : public QMessageBox
{
    Q_OBJECT

public:
    OrvMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                  const QString &yesText, const QString &noText);

    bool YesClicked() const;
    // Makes Enter answer yes; for questions whose usual answer is yes.
    void SetYesIsStandardButton();

    // The width a box keeps for its title bar: the title in the box's font
    // and the bar's icon and buttons.
    static int TitleBarWidth(const QFontMetrics &metrics, const QString &title);

private:
    QPushButton *m_pYesButton = nullptr; // null for a plain message
    QPushButton *m_pNoButton = nullptr;
};

// One line of text, such as the name of a preset. Run it with exec and read
// textValue when it was accepted.
class OrvInputDialog : public QInputDialog
{
    Q_OBJECT

public:
    OrvInputDialog(QWidget *parent, const QString &title, const QString &label, const QString &text,
                   const QString &okText, const QString &cancelText);
};

// The text browser of the help panel. It shows no context menu, and of the
// links in its text it follows only those within the text and web pages,
// which open in the system's browser: the text is HTML handed over from
// elsewhere and must not launch local files or other handlers.
class _QTextBrowser : public QTextBrowser
{
    Q_OBJECT

public:
    explicit _QTextBrowser(QWidget *parent = nullptr);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void OpenLink(const QUrl &url);
};

// Base of the tool windows: fixed-size and window-modal, created once and
// shown many times. The derived window adds its contents to the main layout;
// a window with help calls CreateInfoArea, which appends the help panel at the
// right. Between shows the help button keeps whether the panel is shown.
class OrvInfoDialog : public QDialog
{
    Q_OBJECT

public:
    explicit OrvInfoDialog(QWidget *parent = nullptr);

    // Appends the separator, the (hidden) help button and the help panel to
    // the main layout; once only.
    void CreateInfoArea();
    // Takes the size of the contents at once, as the user cannot resize the
    // window.
    void Resize(bool centre);

public slots:
    void infoButtonClicked();
    void done(int result) override;

signals:
    void showInfo(bool checked);

protected:
    void showEvent(QShowEvent *event) override;

    QHBoxLayout *m_pMainLayout = nullptr;
    QVBoxLayout *m_pSideLayout = nullptr;  // null until CreateInfoArea
    QPushButton *m_pHelpButton = nullptr;  // null until CreateInfoArea
    _QTextBrowser *m_pHelpPanel = nullptr; // null until CreateInfoArea
};
