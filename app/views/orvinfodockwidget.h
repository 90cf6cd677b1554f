#pragma once
// The read-only HTML dock of help and information texts. The main window
// builds two: the main info dock, in which every dock shows its help text
// when it comes to the front, and the title screen shown while no document
// is open (no title bar, always the middle of its text, no scroll bars).
//
// With a fixed size the dock keeps the width of the side docks on the left
// and the right, a fixed height at the top and the bottom, and a least size
// when floating; without it the dock takes any size.
//
// The texts are the program's own. A link in them opens in the desktop's
// browser only when it is a web address (http or https); every other link
// is ignored.

#include "app/frame/orvdockwidget.h"

#include <QtCore/QString>

class QTextBrowser;

class OrvInfoDockWidget : public OrvDockWidget, public IInfoDock
{
    Q_OBJECT

public:
    // The widths of a fixed dock on the sides and when floating, its least
    // height there and its height at the top or the bottom.
    static constexpr int kFixedWidth = 312;
    static constexpr int kFixedMinimumHeight = 200;
    static constexpr int kFixedHeightTopBottom = 193;

    explicit OrvInfoDockWidget(const QString &title, QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~OrvInfoDockWidget() override;

    void UpdateText(const QString &text) override;
    const QString &GetText() const override { return m_strText; }
    void SetRestoreText(const QString &text) override { m_strRestoreText = text; }
    const QString &GetRestoreText() const override { return m_strRestoreText; }

    void SetIsTitleScreen(bool isTitleScreen) { m_bIsTitleScreen = isTitleScreen; }
    bool IsTitleScreen() const { return m_bIsTitleScreen; }
    // true applies the size rules at once; false frees the size (1 x 1 up to
    // any size).
    void EnableFixedSize(bool fixed);
    bool IsFixedSize() const { return m_bFixedSize; }

    QTextBrowser *GetTextBrowser() const { return m_pTextBrowser; }

    QSize sizeHint() const override;
    // The info dock has no help text of its own.
    void GetInfoText(QString &text) override;

signals:
    void closeClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The size rules of a fixed dock for where it sits, and for a title
    // screen the centred text without scroll bars.
    void ApplyShowRules();
    void CentreTitleScreenText();

    QTextBrowser *m_pTextBrowser = nullptr;
    QString m_strText;
    QString m_strRestoreText;
    bool m_bFixedSize = false;
    bool m_bIsTitleScreen = false;
};
