#pragma once
// The export module's run: its globals, the exchange file's name and folder,
// and the writing loop that pulls the host's whole image in row chunks
// through a converter into a 16-bit PPM or a float PFM.

#include "plugins/photoshop/common/ExportConvertBuffer.h"
#include "plugins/photoshop/common/ImageHeader.h"
#include "plugins/photoshop/host/HostInterface.h"

#include <memory>
#include <string>

namespace acutix::photoshop::_exp {
constexpr std::size_t kPathSize = 260;

struct SGlobals
{
    int16 *pResult = nullptr;
    ExportRecord *pRecord = nullptr;
    int32 iFile = -1;
    std::unique_ptr<IConvertBuffer> pConverter;
    char exportPath[kPathSize] = {};
};

enum EExportMode : int
{
    EEXPORT_NONE = 0,
    EEXPORT_PPM = 1,
    EEXPORT_PFM = 2,
};

EInputMode GetInputMode(const ExportRecord &record);
// PPM for 8 and 16 bits, PFM for 32 bits.
EExportMode GetExportMode(const ExportRecord &record);

// "acutiximport" in the private base, made when missing, emptied with
// bClean.
bool GetExportFolder(std::string &strFolder, bool bClean);
// The document's name without folder and extension, every illegal byte an
// "_", with ".ppm" or ".pfm"; false (and empty) when nothing is left.
// EError on a null record.
bool GetExportFilename(const ExportRecord *pRecord, std::string &strName);

// The converter for the host's mode, or null.
std::unique_ptr<IConvertBuffer> CreateBuffer(const ExportRecord &record);
void DestroyBuffer(std::unique_ptr<IConvertBuffer> &pConverter);

// Creates or empties the export file: 0 or -23.
int16 OpenExportFile(SGlobals *pGlobals);
// The header and every row; 0 or the first failure (-50, -20, -128, or the
// host's own code of a data request).
int16 ExportImage(SGlobals *pGlobals);
// 0, or -50 when the close fails.
int16 CloseExportFile(SGlobals *pGlobals);
} // namespace acutix::photoshop::_exp
