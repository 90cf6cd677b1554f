#pragma once
// The about box: the module's text handed to the host's text hook.

#include "plugins/photoshop/host/HostInterface.h"

namespace acutix::photoshop {
extern const char *const kExportAboutText;
extern const char *const kFilterAboutText;

// 0 after showing the text (through the host's hook, or on the standard
// error stream when the host has none); -50 without platform data. EError
// on a null record.
int16 ShowAboutDlg(const AboutRecord *pRecord, const char *pcText);
} // namespace acutix::photoshop
