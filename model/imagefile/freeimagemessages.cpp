#include "model/imagefile/freeimagemessages.h"

#include <atomic>
#include <cstring>

namespace
{
std::atomic<FreeImage_OutputMessageFunction> g_showMessage{nullptr};
thread_local CFreeImageMessages *t_pCollector = nullptr;

void DispatchMessage(FREE_IMAGE_FORMAT format, const char *message)
{
    if (t_pCollector)
        t_pCollector->Add(message);
    ShowFreeImageMessage(format, message);
}

void InstallDispatch()
{
    // FreeImage only stores the pointer; every thread stores the same one.
    FreeImage_SetOutputMessage(DispatchMessage);
}
} // namespace

void SetFreeImageMessageHandler(FreeImage_OutputMessageFunction handler)
{
    g_showMessage.store(handler);
    InstallDispatch();
}

void ShowFreeImageMessage(FREE_IMAGE_FORMAT format, const char *message)
{
    if (const FreeImage_OutputMessageFunction show = g_showMessage.load())
        show(format, message ? message : "");
}

bool IsHarmlessFreeImageMessage(const char *message)
{
    if (!message)
        return true;
    // libjpeg's warnings that do not cost a pixel: stray bytes before a
    // marker, unusual scan or colour parameters, an unknown JFIF revision, a
    // damaged colour profile (which is dropped). Its warnings about coded
    // data, a premature end above all, mean grey or garbled blocks.
    static const char *const kHarmless[] = {
        "Corrupt JPEG data: bad ICC marker",
        "Invalid SOS parameters for sequential JPEG",
        "Warning: unknown JFIF revision number",
        "Unknown Adobe color transform code",
        "Inconsistent progression sequence for component",
    };
    for (const char *harmless : kHarmless)
        if (std::strncmp(message, harmless, std::strlen(harmless)) == 0)
            return true;
    return std::strncmp(message, "Corrupt JPEG data: ", 19) == 0 &&
           std::strstr(message, " extraneous bytes before marker ") != nullptr;
}

CFreeImageMessages::CFreeImageMessages() : m_pOuter(t_pCollector)
{
    t_pCollector = this;
    InstallDispatch();
}

CFreeImageMessages::~CFreeImageMessages() { t_pCollector = m_pOuter; }

void CFreeImageMessages::Add(const char *message)
{
    m_vecMessages.emplace_back(message ? message : "");
    if (!IsHarmlessFreeImageMessage(message))
        m_bFailed = true;
}
