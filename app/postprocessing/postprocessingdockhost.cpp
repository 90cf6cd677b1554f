/*
 * Keeps one host pointer that Register swaps and Host reads; it is not owned, and nothing locks
 * it.
 */
#include "app/postprocessing/postprocessingdockhost.h"

namespace
{
IPostProcessingDockHost *g_pHost = nullptr;
}

IPostProcessingDockHost *PostProcessingDockHost::Register(IPostProcessingDockHost *host)
{
    IPostProcessingDockHost *previous = g_pHost;
    g_pHost = host;
    return previous;
}

IPostProcessingDockHost *PostProcessingDockHost::Host()
{
    return g_pHost;
}
