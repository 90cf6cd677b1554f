/*
 * Holds the two about texts and shows one of them through the host's hook, or on standard error
 * when the host supplies no hook.
 */
#include "plugins/photoshop/common/About.h"

#include "plugins/photoshop/common/Error.h"

#include <cstdio>

namespace acutix::photoshop {
// The bytes C2 AE are the registered sign in UTF-8. The header's extern declaration gives these
// const pointers external linkage; without it they would be local to this file.
const char *const kExportAboutText = "Acutix professional Plugin (64-Bit) v1.61\n\n\n"
                                     "An Export plug-in module for Adobe Photoshop\xC2\xAE.\n\n"
                                     "Acutix professional, by the Acutix developers.\n";
const char *const kFilterAboutText = "Acutix professional Plugin (64-Bit) v1.11\n\n\n"
                                     "A Filter plug-in module for Adobe Photoshop\xC2\xAE.\n\n"
                                     "Acutix professional, by the Acutix developers.\n";

int16 ShowAboutDlg(const AboutRecord *pRecord, const char *pcText)
{
    Require(pRecord != nullptr && pcText != nullptr);
    const PlatformData *pPlatform = pRecord->platformData;
    // Missing platform data is reported as a result code, whereas a null record or text fails the
    // Require above.
    if (pPlatform == nullptr)
        return kResultParameterError;
    if (pPlatform->showText != nullptr)
        pPlatform->showText(pPlatform->hostWindow, "About...", pcText);
    else
        std::fputs(pcText, stderr);
    return kResultOk;
}
} // namespace acutix::photoshop
