// The registry of project participants.

#include "model/project/project.h"

#include <algorithm>

IProject *IProject::s_ppPtr[IProject::kSlots] = {};
bool IProject::s_bSaving = false;
bool IProject::s_bLoading = false;

namespace
{
// Sets a flag for the time of one walk over the slots; cleared again even
// when a participant throws.
class CFlagScope
{
public:
    explicit CFlagScope(bool &flag) : m_flag(flag) { m_flag = true; }
    ~CFlagScope() { m_flag = false; }
    CFlagScope(const CFlagScope &) = delete;
    CFlagScope &operator=(const CFlagScope &) = delete;

private:
    bool &m_flag;
};
} // namespace

IProject::IProject(bool participate)
{
    if (!participate)
        return;
    IProject **free = std::find(std::begin(s_ppPtr), std::end(s_ppPtr), nullptr);
    // With every slot taken the participant simply takes no part.
    if (free != std::end(s_ppPtr))
        *free = this;
}

IProject::~IProject()
{
    IProject **slot = std::find(std::begin(s_ppPtr), std::end(s_ppPtr), this);
    if (slot != std::end(s_ppPtr))
        *slot = nullptr;
}

bool IProject::Save(CIniFile &project, const QString &folder)
{
    CFlagScope saving(s_bSaving);
    for (int i = 0; i < kSlots; ++i) {
        if (IProject *participant = s_ppPtr[i]; participant && !participant->SaveProject(project, folder))
            return false;
    }
    return true;
}

void IProject::Load(const CIniFile &project, const QString &folder)
{
    CFlagScope loading(s_bLoading);
    // Each slot is read when its turn comes, so a participant that leaves
    // during the walk is not called.
    for (int i = 0; i < kSlots; ++i) {
        if (IProject *participant = s_ppPtr[i])
            participant->LoadProject(project, folder);
    }
}
