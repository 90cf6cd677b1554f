#pragma once
// The statistics window: the usage counters' page, read-only, in a modal
// tool window. The page is built afresh at every show from the counters of
// that moment, which the window asks for through its hook; it keeps no
// reference of its own.

#include "app/frame/orvdialogs.h"

#include <functional>

class OrvStatistic;
class QPushButton;
class QShowEvent;

class OrvStatisticWindow : public OrvInfoDialog
{
    Q_OBJECT

public:
    explicit OrvStatisticWindow(QWidget *parent = nullptr);
    ~OrvStatisticWindow() override;

    // The counters to show (the main window's); a show without them leaves
    // the page as it was.
    std::function<OrvStatistic *()> m_fnStatistic;

    _QTextBrowser *m_pTextBrowser = nullptr;
    QPushButton *m_pExitButton = nullptr;

public slots:
    void exitClicked();
    // The dialog's own ending: the window has no help panel to hand back.
    void done(int r) override;

protected:
    void showEvent(QShowEvent *event) override;
};
