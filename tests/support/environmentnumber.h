#pragma once
// A number a long test run takes from the environment (its rounds, its
// seed), or the short run's own when the variable is unset or no number.

#include <QtCore/QtGlobal>
#include <QtCore/QString>

inline unsigned EnvironmentNumber(const char *name, unsigned fallback)
{
    bool ok = false;
    const unsigned value = qEnvironmentVariable(name).toUInt(&ok);
    return ok ? value : fallback;
}
