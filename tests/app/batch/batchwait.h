#pragma once
// Waiting for the batch window's work in its event loop, for the tests and
// for the kill trials' driver.

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>

#include <functional>

namespace batchfixtures {

// Processes events until the condition holds or the time is up.
inline bool WaitFor(const std::function<bool()> &condition, int milliseconds = 20000)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace batchfixtures
