/*
 * Carries one filter run from the host's image to an outside program and back. The start step
 * fixes both image paths in the globals, writes the image and the hand-over file, waits for the
 * program, and reads the processed image if there is one. The globals carry the paths and file
 * numbers between the steps, and each step returns a code that CheckStore passes to the host's
 * result. The order matters: setting a path empties the exchange folder, so both paths must be set
 * before any file is created there.
 */
#include "plugins/photoshop/filter/Filter.h"

#include "plugins/photoshop/common/Entry.h"
#include "plugins/photoshop/common/Exchange.h"
#include "plugins/photoshop/common/FilterHost.h"
#include "plugins/photoshop/common/Start.h"
#include "plugins/photoshop/common/System.h"
#include "plugins/photoshop/common/Text.h"
#include "plugins/photoshop/filter/XmlFileWriter.h"

namespace acutix::photoshop::_flt {
namespace {
// Chooses the format by depth: 8 and 16 bits give PPM, 32 bits PFM, for gray and RGB alike. Null
// marks an unsupported mode, which the two name functions turn into false.
const char *ExtensionOf(const FilterRecord &record)
{
    switch (GetInputMode(record)) {
    case EINPUT_RGB8:
    case EINPUT_RGB16:
    case EINPUT_GRAY8:
    case EINPUT_GRAY16:
        return ".ppm";
    case EINPUT_RGB32:
    case EINPUT_GRAY32:
        return ".pfm";
    default:
        return nullptr;
    }
}

// The folder and the name joined into a path of the globals; -50 when a
// part is missing or the path does not fit (never cut).
int16 StorePath(char (&path)[kPathSize], bool bNamed, const std::string &strName)
{
    // Cleared first, so that after a failure the path is empty and OpenFile refuses it.
    _hlp::MiscFill(path, kPathSize, '\0');
    std::string strFolder;
    // Without a name the folder is not touched, because bNamed is tested before the call that
    // empties it.
    if (!bNamed || !GetExportFolder(strFolder, true))
        return kResultParameterError;
    const std::string strPath = _hlp::CreatePath(strFolder, strName);
    // With 260 bytes in the buffer, 259 characters and the terminating zero are the most that fit.
    if (strPath.size() >= kPathSize)
        return kResultParameterError;
    _hlp::StrCopy(path, kPathSize, strPath.c_str());
    return kResultOk;
}

// Closes whatever the number still refers to before it is reused, and stores the new number only
// after a successful open. An empty path counts as an open error (-23).
int16 OpenFile(int32 &iFile, const char *pcPath, bool bWrite)
{
    _sys::CloseFile(iFile);
    int iOpened = -1;
    if (pcPath[0] == '\0' || !_sys::OpenFile(iOpened, pcPath, bWrite, bWrite))
        return kResultOpenError;
    iFile = iOpened;
    return kResultOk;
}

int16 CloseFile(int32 &iFile)
{
    return _sys::CloseFile(iFile) ? kResultOk : kResultParameterError;
}

const char *PluginTypeText(int32 iType)
{
    return iType == 0 ? "EXPORT" : (iType == 1 ? "FILTER" : "UNKNOWN");
}
} // namespace

// The call must be qualified: inside this namespace the plain name finds this function and hides
// the common one, which takes the result pointer.
bool CheckStore(SGlobals *pGlobals, int16 code)
{
    return acutix::photoshop::CheckStore(pGlobals->pResult, code);
}

void CheckGlobals(const SGlobals *pGlobals)
{
    Require(pGlobals != nullptr && pGlobals->pRecord != nullptr);
}

int16 CheckMode(const FilterRecord &record)
{
    if (GetInputMode(record) == EINPUT_NONE)
        return kResultWrongMode;
    return kResultOk;
}

// The pointer is tested first because DispatchFilterPrepare writes through it once this check has
// passed.
int16 CheckEnvironment(const FilterRecord &record)
{
    if (record.bigDocumentData == nullptr)
        return kResultParameterError;
    return CheckMode(record);
}

// Returns -50 for missing globals or record instead of raising an error, so the module's cleanup
// can call it unchecked.
int16 SetFilterFinished(SGlobals *pGlobals)
{
    if (pGlobals == nullptr || pGlobals->pRecord == nullptr)
        return kResultParameterError;
    const VRect empty{0, 0, 0, 0};
    SetInRect(pGlobals->pRecord, empty);
    SetOutRect(pGlobals->pRecord, empty);
    SetMaskRect(pGlobals->pRecord, empty);
    return kResultOk;
}

bool GetExportFolder(std::string &strFolder, bool bClean)
{
    return _sys::GetExchangeFolder("acutixfilter", bClean, strFolder);
}

bool GetExportFilename(const FilterRecord &record, std::string &strName)
{
    strName.clear();
    const char *pcExtension = ExtensionOf(record);
    if (pcExtension == nullptr)
        return false;
    strName = GetImageName(&record) + pcExtension;
    return true;
}

// SetImportFile and WriteDataFile both take the name from here, so the file the program is told to
// write is the one opened afterwards.
bool GetImportFilename(const FilterRecord &record, std::string &strName)
{
    strName.clear();
    const char *pcExtension = ExtensionOf(record);
    if (pcExtension == nullptr)
        return false;
    strName = GetImageName(&record) + "_Processed" + pcExtension;
    return true;
}

int16 SetExportFile(SGlobals *pGlobals)
{
    CheckGlobals(pGlobals);
    std::string strName;
    const bool bNamed = GetExportFilename(*pGlobals->pRecord, strName);
    return StorePath(pGlobals->exportPath, bNamed, strName);
}

int16 SetImportFile(SGlobals *pGlobals)
{
    CheckGlobals(pGlobals);
    std::string strName;
    const bool bNamed = GetImportFilename(*pGlobals->pRecord, strName);
    return StorePath(pGlobals->importPath, bNamed, strName);
}

int16 OpenExportFile(SGlobals *pGlobals)
{
    Require(pGlobals != nullptr);
    return OpenFile(pGlobals->iExportFile, pGlobals->exportPath, true);
}

int16 CloseExportFile(SGlobals *pGlobals)
{
    Require(pGlobals != nullptr);
    return CloseFile(pGlobals->iExportFile);
}

int16 OpenImportFile(SGlobals *pGlobals)
{
    Require(pGlobals != nullptr);
    return OpenFile(pGlobals->iImportFile, pGlobals->importPath, false);
}

int16 CloseImportFile(SGlobals *pGlobals)
{
    Require(pGlobals != nullptr);
    return CloseFile(pGlobals->iImportFile);
}

void DispatchFilterPrepare(SGlobals *pGlobals)
{
    CheckGlobals(pGlobals);
    FilterRecord &record = *pGlobals->pRecord;
    if (!CheckStore(pGlobals, CheckEnvironment(record)))
        return;
    record.bufferSpace = 0;
    record.bigDocumentData->pluginUsing32BitCoordinates = 1;
}

void DispatchFilterFinish(SGlobals *pGlobals)
{
    CheckGlobals(pGlobals);
    CheckStore(pGlobals, SetFilterFinished(pGlobals));
}

void DispatchFilterStart(SGlobals *pGlobals)
{
    CheckGlobals(pGlobals);
    // Each step runs only while every one before it succeeded; the
    // rectangles are emptied in any case.
    [&] {
        // Both paths come before the open because each of the two calls empties the folder; the
        // other way round, the new export file would be removed. It also clears out a processed
        // image from an earlier run.
        if (!CheckStore(pGlobals, SetExportFile(pGlobals)) || !CheckStore(pGlobals, SetImportFile(pGlobals)) ||
            !CheckStore(pGlobals, OpenExportFile(pGlobals)))
            return;
        bool bWritten = CheckStore(pGlobals, ExportImage(pGlobals));
        if (bWritten)
            bWritten = CheckStore(pGlobals, WriteDataFile(pGlobals));
        // The close stands first in the condition so that it runs even when a write failed. It
        // also comes before the program starts, so the program finds the image complete.
        if (!CheckStore(pGlobals, CloseExportFile(pGlobals)) || !bWritten)
            return;
        // The program is given the path of the hand-over file, not of the image; it learns the
        // image names from there.
        if (!CheckStore(pGlobals,
                        _sys::StartApplicationAndWait(pGlobals->pRecord->platformData, pGlobals->dataPath, true)))
            return;
        // The program ended without a processed image: nothing changes.
        if (OpenImportFile(pGlobals) != kResultOk)
            return;
        CheckStore(pGlobals, ImportImage(pGlobals));
        // Runs whether or not the import succeeded, so the file is not left open.
        CheckStore(pGlobals, CloseImportFile(pGlobals));
    }();
    CheckStore(pGlobals, SetFilterFinished(pGlobals));
}

int16 WriteDataFile(SGlobals *pGlobals)
{
    CheckGlobals(pGlobals);
    const FilterRecord &record = *pGlobals->pRecord;
    _hlp::MiscFill(pGlobals->dataPath, kPathSize, '\0');
    std::string strFolder;
    std::string strImage;
    std::string strProcessed;
    // The folder must not be emptied here, since the exported image is already in it.
    if (!GetExportFolder(strFolder, false) || !GetExportFilename(record, strImage) ||
        !GetImportFilename(record, strProcessed))
        return kResultParameterError;
    // The program's XML reader takes the folder only as plain text.
    strFolder = _hlp::RemoveSeparator(strFolder);
    if (!_hlp::IsPlainText(strFolder))
        return kResultParameterError;
    const std::string strPath = _hlp::CreatePath(strFolder, "Data.lif");
    if (strPath.size() >= kPathSize)
        return kResultParameterError;

    CXmlFileWriter writer;
    if (!writer.Open(strPath))
        return kResultParameterError;
    // Stored only once the file is open, so dataPath stays empty after each earlier failure.
    _hlp::StrCopy(pGlobals->dataPath, kPathSize, strPath.c_str());
    // The writer collects these elements in memory, and each BeginGroup needs its matching
    // EndGroup by hand. The names are from the program's view: it loads Image0000 from ImportPath
    // and saves ExportImage to ExportPath, which are the same folder here. ImageCount must match
    // the entries in ImageList.
    writer.BeginGroup("General", true);
    writer.WriteValue("SourceApplication", std::string("Photoshop"));
    writer.WriteValue("PluginType", std::string(PluginTypeText(pGlobals->iPluginType)));
    writer.WriteValue("ImageCount", std::uint32_t{1});
    writer.WriteValue("ImportPath", strFolder);
    writer.WriteValue("SourcePath", std::string("NA"));
    writer.BeginGroup("ImageList", true);
    writer.WriteValue("Image0000", strImage);
    writer.EndGroup("ImageList");
    writer.WriteValue("ExportPath", strFolder);
    writer.WriteValue("ExportImage", strProcessed);
    writer.EndGroup("General");
    // A short file would leave the program with nothing to load.
    const bool bWritten = writer.Flush();
    // Closed even after a failed flush; either failure gives -20.
    const bool bClosed = writer.Close();
    return bWritten && bClosed ? kResultOk : kResultWriteError;
}
} // namespace acutix::photoshop::_flt
