/*
 * Keeps the one process-wide settings value, copied in and out whole under a mutex, so readers
 * never get a half-written mix.
 */
#include "model/rawloadsettings.h"

#include <mutex>

namespace
{
std::mutex s_mutex;
SRawLoadSettings s_settings;
} // namespace

SRawLoadSettings RawLoadSettings()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_settings;
}

void SetRawLoadSettings(const SRawLoadSettings &settings)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_settings = settings;
}
