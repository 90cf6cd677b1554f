#pragma once
// Progress reports of the image model.
//
// The model has no windows: it reports to whatever is installed here. The
// frame's progress thread installs itself while it is registered, so the
// reports reach the progress window; tests install a recorder. Without a
// reporter every report is dropped. Reports may come from any thread; the
// installed reporter must accept that.

#include <QtCore/QString>

class IModelProgress
{
public:
    virtual ~IModelProgress() = default;
    virtual void OpenCategory(unsigned int category, bool lock) = 0;
    // A text message of type 0 normal, 1 warning or 2 error.
    virtual void AddMessage(unsigned int category, const QString &text, unsigned int type) = 0;
    // The category's progress, 0 to 1.
    virtual void AddProgress(unsigned int category, float progress) = 0;
    virtual void SetTitle(const QString &title) = 0;
};

namespace ModelProgress
{
// Installs reporter (null removes it) and returns the one installed before.
IModelProgress *Install(IModelProgress *reporter);
IModelProgress *Installed();

void OpenCategory(unsigned int category, bool lock);
void AddMessage(unsigned int category, const QString &text, unsigned int type);
void AddProgress(unsigned int category, float progress);
void SetTitle(const QString &title);

// Message types.
constexpr unsigned int kNormal = 0;
constexpr unsigned int kWarning = 1;
constexpr unsigned int kError = 2;
} // namespace ModelProgress
