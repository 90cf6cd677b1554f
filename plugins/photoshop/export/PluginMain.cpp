// The export module's entry point: the host's selectors and the property
// table it lists the module by.

#include "plugins/photoshop/common/About.h"
#include "plugins/photoshop/common/Entry.h"
#include "plugins/photoshop/common/FilterHost.h"
#include "plugins/photoshop/common/Start.h"
#include "plugins/photoshop/common/System.h"
#include "plugins/photoshop/common/Text.h"
#include "plugins/photoshop/export/Export.h"

namespace acutix::photoshop::_exp {
namespace {
// A cap of 512 KiB (512 * 1024 = 524288), applied to the host's maxData in the prepare step.
constexpr int32 kMaxDataSize = 524288;

int16 CheckMode(const ExportRecord &record)
{
    if (GetInputMode(record) == EINPUT_NONE)
        return kResultWrongMode;
    return kResultOk;
}

// The coordinate test comes first, so a record that fails both tests yields -50 and not -30201.
// The run depends on the 32-bit fields: SetExportFinished, for one, empties only theRect32.
int16 CheckEnvironment(const ExportRecord &record)
{
    if (record.hostSupports32BitCoordinates != 1)
        return kResultParameterError;
    return CheckMode(record);
}

void CheckGlobals(const SGlobals *pGlobals)
{
    Require(pGlobals != nullptr && pGlobals->pRecord != nullptr);
}

// Clears the stored path before anything can fail, so a refused run leaves an empty string there.
// It also empties the exchange folder, so it must run before OpenExportFile creates the file in
// it.
int16 SetExportFile(SGlobals *pGlobals)
{
    _hlp::MiscFill(pGlobals->exportPath, kPathSize, '\0');
    std::string strFolder;
    std::string strName;
    if (!GetExportFolder(strFolder, true) || !GetExportFilename(pGlobals->pRecord, strName))
        return kResultParameterError;
    // The program takes the path as text, and a running program gets it
    // handed over one path a line.
    if (!_hlp::IsPlainText(strFolder))
        return kResultParameterError;
    // A path that does not fit is refused, never cut.
    const std::string strPath = _hlp::CreatePath(strFolder, strName);
    // The buffer holds 260 bytes including the terminating zero: a path of 259 bytes is taken, one
    // of 260 is refused.
    if (strPath.size() >= kPathSize)
        return kResultParameterError;
    _hlp::StrCopy(pGlobals->exportPath, kPathSize, strPath.c_str());
    return kResultOk;
}

// Tests its pointers itself and answers -50 where CheckGlobals would raise an error, so the
// cleanup in MainProc can call it without a check of its own.
int16 SetExportFinished(SGlobals *pGlobals)
{
    if (pGlobals == nullptr || pGlobals->pRecord == nullptr)
        return kResultParameterError;
    _hlp::SetRect(pGlobals->pRecord->theRect32, 0, 0, 0, 0);
    return kResultOk;
}

void DispatchExportPrepare(SGlobals *pGlobals)
{
    CheckGlobals(pGlobals);
    ExportRecord &record = *pGlobals->pRecord;
    // A failed check returns before the record is changed.
    if (!CheckStore(pGlobals->pResult, CheckEnvironment(record)))
        return;
    // This can only lower the host's figure: 1,000,000 becomes 524288, while 100,000 stays.
    record.maxData = _hlp::MathMin(record.maxData, kMaxDataSize);
    record.pluginUsing32BitCoordinates = 1;
}

void DispatchExportStart(SGlobals *pGlobals)
{
    CheckGlobals(pGlobals);
    int16 *pResult = pGlobals->pResult;
    if (CheckStore(pResult, SetExportFile(pGlobals)) && CheckStore(pResult, OpenExportFile(pGlobals))) {
        // The write and the close are separate statements, so the close runs after a failed write
        // too. The program is started only when both succeeded, with the file complete and closed.
        const bool bWritten = CheckStore(pResult, ExportImage(pGlobals));
        const bool bClosed = CheckStore(pResult, CloseExportFile(pGlobals));
        if (bWritten && bClosed)
            CheckStore(pResult, _sys::StartApplication(pGlobals->exportPath));
    }
    // Failed steps above lead here as well, so the host is left with an empty rectangle either
    // way.
    CheckStore(pResult, SetExportFinished(pGlobals));
}

// The start selector does the whole export in one call, so there is nothing to continue: the
// rectangle is emptied again and the call is answered with -50.
void DispatchExportContinue(SGlobals *pGlobals)
{
    CheckGlobals(pGlobals);
    SetExportFinished(pGlobals);
    CheckStore(pGlobals->pResult, kResultParameterError);
}

void DispatchExportFinish(SGlobals *pGlobals)
{
    CheckGlobals(pGlobals);
}

int16 ShowAbout(const AboutRecord *pAbout)
{
    return ShowAboutDlg(pAbout, kExportAboutText);
}

void MainProc(int16 selector, void *pBlock, intptr_t *pData, int16 *pResult)
{
    // RunEntry gets three callables: the about box, the dispatch by selector, and a cleanup for
    // the file, the converter and the rectangle. The dispatch captures the selector because it is
    // passed only the globals.
    RunEntry<SGlobals, ExportRecord>(
        selector, pBlock, pData, pResult, ShowAbout,
        [selector](SGlobals *pGlobals) {
            switch (selector) {
            case kExportSelectorStart:
                DispatchExportStart(pGlobals);
                break;
            case kExportSelectorContinue:
                DispatchExportContinue(pGlobals);
                break;
            case kExportSelectorFinish:
                DispatchExportFinish(pGlobals);
                break;
            case kExportSelectorPrepare:
                DispatchExportPrepare(pGlobals);
                break;
            // An unlisted selector does nothing here and stores no code.
            default:
                break;
            }
        },
        [](SGlobals *pGlobals) {
            _sys::CloseFile(pGlobals->iFile);
            DestroyBuffer(pGlobals->pConverter);
            SetExportFinished(pGlobals);
        });
}

// The property table.
constexpr unsigned char kKind[] = {'8', 'B', 'E', 'M'};
// The first byte is the length of the text, 0x16 for 22 characters, and must change with it. The
// literal is split because "A" and "c" are hex digits and would otherwise be read as part of the
// escape.
constexpr unsigned char kName[] = "\x16"
                                  "Acutix professional...";
// Version 4.0: 4 in the upper 16 bits.
constexpr unsigned char kVersion[] = {0x00, 0x00, 0x04, 0x00};
constexpr unsigned char kEntry[] = "PluginMain";
constexpr unsigned char kModes[] = {0x50, 0x00};
constexpr unsigned char kEnable[] =
    "in (PSHOP_ImageMode,GrayScaleMode,Gray16Mode,Gray32Mode,RGBMode,RGB48Mode,RGB96Mode)";

// The lengths treat the closing zero differently: kName and kEnable drop it (kName is 1 + 22 = 23
// bytes), kEntry keeps it (10 + 1 = 11).
const PluginProperty kProperties[] = {
    {{'8', 'B', 'I', 'M'}, {'k', 'i', 'n', 'd'}, sizeof kKind, kKind},
    {{'8', 'B', 'I', 'M'}, {'n', 'a', 'm', 'e'}, sizeof kName - 1, kName},
    {{'8', 'B', 'I', 'M'}, {'v', 'e', 'r', 's'}, sizeof kVersion, kVersion},
    {{'8', 'B', 'I', 'M'}, {'8', '6', '6', '4'}, sizeof kEntry, kEntry},
    {{'8', 'B', 'I', 'M'}, {'m', 'o', 'd', 'e'}, sizeof kModes, kModes},
    {{'8', 'B', 'I', 'M'}, {'e', 'n', 'b', 'l'}, sizeof kEnable - 1, kEnable},
};
} // namespace
} // namespace acutix::photoshop::_exp

extern "C" __attribute__((visibility("default"))) void PluginMain(acutix::photoshop::int16 selector, void *pRecord,
                                                                  intptr_t *pData, acutix::photoshop::int16 *pResult)
{
    acutix::photoshop::_exp::MainProc(selector, pRecord, pData, pResult);
}

extern "C" __attribute__((visibility("default"))) const acutix::photoshop::PluginProperty *
PluginProperties(acutix::photoshop::int32 *pCount)
{
    using acutix::photoshop::_exp::kProperties;
    // The count is optional; the table itself is static, so the caller has nothing to release.
    if (pCount != nullptr)
        *pCount = static_cast<acutix::photoshop::int32>(sizeof kProperties / sizeof kProperties[0]);
    return kProperties;
}
