#pragma once
// The filter module's run: the exchange folder and its three files, the
// hand-over file, and the steps of the start selector (image out, program
// started and waited for, processed image back in).

#include "plugins/photoshop/common/FilterImage.h"
#include "plugins/photoshop/host/HostInterface.h"

#include <string>

namespace acutix::photoshop::_flt {
// True when the code is 0; otherwise the code goes to the host's result
// unless an earlier one is there.
bool CheckStore(SGlobals *pGlobals, int16 code);
// EError without globals or record.
void CheckGlobals(const SGlobals *pGlobals);
// -50 without the 32-bit big-document record, -30201 for an unsupported
// mode, else 0.
int16 CheckEnvironment(const FilterRecord &record);
int16 CheckMode(const FilterRecord &record);
// Empties the three rectangles: the host is asked for nothing more.
int16 SetFilterFinished(SGlobals *pGlobals);

// "acutixfilter" in the private base, made when missing, emptied with
// bClean.
bool GetExportFolder(std::string &strFolder, bool bClean);
// "Unknown.ppm" or "Unknown.pfm", and the processed "Unknown_Processed.…";
// false (and empty) for a depth without an exchange format.
bool GetExportFilename(const FilterRecord &record, std::string &strName);
bool GetImportFilename(const FilterRecord &record, std::string &strName);
// The paths in the globals (the folder emptied first); -50 on any failure,
// a path that does not fit included.
int16 SetExportFile(SGlobals *pGlobals);
int16 SetImportFile(SGlobals *pGlobals);
// 0, or -23 when the file cannot be opened; the close: 0 or -50.
int16 OpenExportFile(SGlobals *pGlobals);
int16 CloseExportFile(SGlobals *pGlobals);
int16 OpenImportFile(SGlobals *pGlobals);
int16 CloseImportFile(SGlobals *pGlobals);

// "Data.lif" beside the exchange image: the 13 lines that tell the program
// what to load and where to write the result. 0; -50 when the folder, a
// name or the file cannot be had, or the folder is not plain XML text
// (valid UTF-8 without control characters); -20 when the write or the
// close fails. The file's path goes into the globals.
int16 WriteDataFile(SGlobals *pGlobals);

void DispatchFilterPrepare(SGlobals *pGlobals);
void DispatchFilterStart(SGlobals *pGlobals);
void DispatchFilterFinish(SGlobals *pGlobals);
} // namespace acutix::photoshop::_flt
