#pragma once
// The user's part when a progress window stops at an error: its continue
// button is pressed as soon as it shows, and the log it showed is kept.

#include "app/frame/orvprogresswindow.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>

// Presses the continue button a progress window offers after an error (the
// user's part), and keeps what its log said.
class CContinuePresser
{
public:
    CContinuePresser()
    {
        QObject::connect(&m_Timer, &QTimer::timeout, [this]() {
            OrvProgressThread *progress = OrvProgressThread::s_pInstance.load();
            OrvProgressWindow *window = progress ? progress->Window() : nullptr;
            if (!window || !window->ContinueButton() || window->ContinueButton()->isHidden())
                return;
            m_strLog += window->Log()->toPlainText();
            window->ContinueButton()->click();
        });
        m_Timer.start(5);
        OrvProgressThread::SetContinuePollInterval(5);
    }
    ~CContinuePresser() { OrvProgressThread::SetContinuePollInterval(0); }
    CContinuePresser(const CContinuePresser &) = delete;
    CContinuePresser &operator=(const CContinuePresser &) = delete;
    QString Log() const { return m_strLog; }

private:
    QTimer m_Timer;
    QString m_strLog;
};
