#pragma once
// The welcome window: a text (HTML or plain) in a read-only browser, with the
// box "Fenster immer anzeigen" and a close button. The box's state is kept
// under "ShowAlways" in "welcome.ini" of the folder the window is given: read
// once when the window is built, written at once when the user clicks the box
// or the window layout is reset. The file may hold other keys of the main
// window ("Hash"); they are left as they are.
//
// The main window owns the one instance and reads the box when a downloaded
// welcome page arrives, to decide whether that page is handled.

#include "app/frame/orvdialogs.h"

#include <QtCore/QString>

class QCheckBox;
class QPushButton;
class QShowEvent;

class OrvWelcomeWindow : public OrvInfoDialog
{
    Q_OBJECT

public:
    // iniFolder ends with a path separator: "welcome.ini" is appended to it.
    OrvWelcomeWindow(const QString &text, const QString &iniFolder, QWidget *parent = nullptr);
    ~OrvWelcomeWindow() override;

    // Replaces the folder of "welcome.ini"; the box is not read again.
    void SetIniPath(const QString &folder);
    // The box from the file: checked when the file or the key is missing
    // (nothing is written then); a stored value reads as false only when it
    // is empty, "0" or "false" in any letter case.
    void ShowAlwaysFromSettings();
    // The box's state under "ShowAlways", the file's other keys kept.
    void ShowAlwaysToSettings();
    // Checks the box and writes it.
    void Reset();

    bool IsShowAlwaysChecked() const;
    QString SettingsFile() const;

    QCheckBox *m_pShowAlwaysCheckBox = nullptr;
    QPushButton *m_pCloseButton = nullptr;
    _QTextBrowser *m_pTextBrowser = nullptr;

public slots:
    void showAlwaysClicked();
    void confirmClicked();
    // Only the dialog's own handling: the window has no help panel.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString m_strText;
    QString m_strIniFolder;
};
