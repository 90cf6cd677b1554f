#pragma once
// Usage counting for the windows whose libraries lie below the main window:
// they report a counter key and a number here, and the main window, which
// holds the usage counters, installs the function that counts them. Without
// it (no main window yet, or tests of a single window) a report is dropped.

#include <QtCore/QString>

namespace UsageCount
{
using Counter = void (*)(const QString &key, int amount);
// Installs counter (null removes it) and returns the one it replaces.
Counter Install(Counter counter);
// Hands the report to the installed counter; any thread.
void Count(const QString &key, int amount);
} // namespace UsageCount
