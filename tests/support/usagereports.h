#pragma once
// Records the usage reports of the windows below the main window in place of
// its counters, for the lifetime of the object.

#include "app/frame/usagecount.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

class CUsageReports
{
public:
    CUsageReports()
    {
        Reports().clear();
        m_Previous = UsageCount::Install(&Record);
    }
    ~CUsageReports() { UsageCount::Install(m_Previous); }
    CUsageReports(const CUsageReports &) = delete;
    CUsageReports &operator=(const CUsageReports &) = delete;

    // The reports since the last call, as "key=amount" in their order.
    QStringList Take() const
    {
        const QStringList taken = Reports();
        Reports().clear();
        return taken;
    }

private:
    static QStringList &Reports()
    {
        static QStringList reports;
        return reports;
    }
    static void Record(const QString &key, int amount) { Reports() << key + QLatin1Char('=') + QString::number(amount); }

    UsageCount::Counter m_Previous = nullptr;
};
