/*
 * Keeps one process-wide host pointer, swapped atomically, and one settings value that is copied
 * whole under a mutex.
 */
#include "model/serieshost.h"

#include <atomic>
#include <mutex>

namespace
{
// Not owned: replacing the host never deletes it.
std::atomic<ISeriesHost *> s_host{nullptr};
std::mutex s_mutex;
SSeriesSettings s_settings;
} // namespace

ISeriesHost *SeriesHost::Install(ISeriesHost *host) { return s_host.exchange(host); }

ISeriesHost *SeriesHost::Installed() { return s_host.load(); }

SSeriesSettings SeriesSettings()
{
    // The lock lasts until the returned copy is made, so no reader sees half-assigned fields.
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_settings;
}

void SetSeriesSettings(const SSeriesSettings &settings)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_settings = settings;
}
