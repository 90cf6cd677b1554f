#pragma once
// The filter's run state and its two loops: the host's whole image written
// to the export file in chunks of one row's piece, and the processed file
// read back into the host the same way.

#include "plugins/photoshop/common/ConvertBuffer.h"
#include "plugins/photoshop/host/HostInterface.h"

#include <memory>

namespace acutix::photoshop::_flt {
constexpr std::size_t kPathSize = 260;

struct SGlobals
{
    int16 *pResult = nullptr;
    FilterRecord *pRecord = nullptr;
    int32 iPluginType = 1; // 1 the filter, 0 the export plug-in
    int32 iExportFile = -1;
    int32 iImportFile = -1;
    std::unique_ptr<IConvertBuffer> pConverter;
    char exportPath[kPathSize] = {};
    char importPath[kPathSize] = {};
    char dataPath[kPathSize] = {};
};

// The host's colour model and depth; EINPUT_NONE when unsupported.
EInputMode GetInputMode(const FilterRecord &record);

// Writes the header and every row to the open export file.
int16 ExportImage(SGlobals *pGlobals);
// Reads the open import file into the host: -19 when its header does not
// match the host's image; -50 when the host's output rows are too short for
// a chunk.
int16 ImportImage(SGlobals *pGlobals);
} // namespace acutix::photoshop::_flt
