#pragma once
// The user's part when a progress window stops at an error: its continue
// button is pressed as soon as it shows, and the log it showed is kept (and
// handed to a report, for the drivers of the real program).

#include "app/frame/orvprogresswindow.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>

#include <functional>
#include <utility>

// Presses the continue button a progress window offers after an error (the
// user's part), and keeps what its log said.
class CContinuePresser
{
public:
    // report, when given, is told each stopped window's log before the press.
    explicit CContinuePresser(std::function<void(const QString &log)> report = {}) : m_Report(std::move(report))
    {
        QObject::connect(&m_Timer, &QTimer::timeout, [this]() {
            OrvProgressThread *progress = OrvProgressThread::s_pInstance.load();
            OrvProgressWindow *window = progress ? progress->Window() : nullptr;
            if (!window || !window->ContinueButton() || window->ContinueButton()->isHidden())
                return;
            const QString log = window->Log()->toPlainText();
            m_strLog += log;
            if (m_Report)
                m_Report(log);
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
    std::function<void(const QString &log)> m_Report;
    QTimer m_Timer;
    QString m_strLog;
};
