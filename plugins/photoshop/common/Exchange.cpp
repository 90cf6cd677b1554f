/*
 * Finds or makes a named folder below the temporary base, emptying an existing one on request, and
 * hands back its path only on success.
 */
#include "plugins/photoshop/common/Exchange.h"

#include "plugins/photoshop/common/System.h"
#include "plugins/photoshop/common/Text.h"

namespace acutix::photoshop::_sys {
bool GetExchangeFolder(const char *pcName, bool bClean, std::string &strFolder)
{
    // Cleared first, so each failure return leaves the caller an empty path.
    strFolder.clear();
    std::string strTemp;
    if (!GetTempFolder(strTemp))
        return false;
    const std::string strPath = _hlp::CreatePath(strTemp, pcName);
    if (PathExists(strPath)) {
        if (bClean)
            CleanFolder(strPath);
    } else if (!CreateFolder(strPath))
        return false;
    strFolder = strPath;
    return true;
}
} // namespace acutix::photoshop::_sys
