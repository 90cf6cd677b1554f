#pragma once
// The processes a test starts (the program, the peer): owned by the test and
// killed at its end if still running, so that no instance outlives it.

#include <QtCore/QProcess>

#include <memory>
#include <vector>

class CChildProcesses
{
public:
    CChildProcesses() = default;
    CChildProcesses(const CChildProcesses &) = delete;
    CChildProcesses &operator=(const CChildProcesses &) = delete;
    ~CChildProcesses()
    {
        for (const std::unique_ptr<QProcess> &pProcess : m_processes) {
            if (pProcess->state() != QProcess::NotRunning) {
                pProcess->kill();
                pProcess->waitForFinished(5000);
            }
        }
    }

    // A new process, not started yet.
    QProcess *Add() { return m_processes.emplace_back(std::make_unique<QProcess>()).get(); }

private:
    std::vector<std::unique_ptr<QProcess>> m_processes;
};
