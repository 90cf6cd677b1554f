#pragma once
// The exchange folders below the private per-user base: "acutiximport" of
// the export module, "acutixfilter" of the filter.

#include <string>

namespace acutix::photoshop::_sys {
// The folder, made when missing; with bClean an existing one loses its
// files (subfolders stay). False when the base cannot be had or the folder
// cannot be made.
bool GetExchangeFolder(const char *pcName, bool bClean, std::string &strFolder);
} // namespace acutix::photoshop::_sys
