/*
 * Holds the installed counter in an atomic pointer, so Install may replace it while other threads
 * call Count.
 */
#include "app/frame/usagecount.h"

#include <atomic>

namespace
{
std::atomic<UsageCount::Counter> s_Counter{nullptr};
} // namespace

UsageCount::Counter UsageCount::Install(Counter counter)
{
    return s_Counter.exchange(counter);
}

void UsageCount::Count(const QString &key, int amount)
{
    if (const Counter counter = s_Counter.load())
        counter(key, amount);
}
