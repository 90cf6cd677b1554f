/*
 * Forwards each report to one process-wide reporter, held in an atomic pointer and not owned here.
 * A call loads the pointer once, so its null test and its use see the same reporter even if
 * Install swaps it meanwhile; a replaced reporter must outlive calls already under way.
 */
#include "model/modelprogress.h"

#include <atomic>

namespace
{
std::atomic<IModelProgress *> s_reporter{nullptr};
}

namespace ModelProgress
{
IModelProgress *Install(IModelProgress *reporter) { return s_reporter.exchange(reporter); }

IModelProgress *Installed() { return s_reporter.load(); }

void OpenCategory(unsigned int category, bool lock)
{
    if (IModelProgress *r = s_reporter.load())
        r->OpenCategory(category, lock);
}

void AddMessage(unsigned int category, const QString &text, unsigned int type)
{
    if (IModelProgress *r = s_reporter.load())
        r->AddMessage(category, text, type);
}

void AddProgress(unsigned int category, float progress)
{
    if (IModelProgress *r = s_reporter.load())
        r->AddProgress(category, progress);
}

void SetTitle(const QString &title)
{
    if (IModelProgress *r = s_reporter.load())
        r->SetTitle(title);
}
} // namespace ModelProgress
