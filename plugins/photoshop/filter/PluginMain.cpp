// The filter module's entry point: the host's selectors and the property
// table it lists the module by.

#include "plugins/photoshop/common/About.h"
#include "plugins/photoshop/common/Entry.h"
#include "plugins/photoshop/common/System.h"
#include "plugins/photoshop/filter/Filter.h"

namespace acutix::photoshop::_flt {
namespace {
int16 ShowAbout(const AboutRecord *pAbout)
{
    return ShowAboutDlg(pAbout, kFilterAboutText);
}

void MainProc(int16 selector, void *pBlock, intptr_t *pData, int16 *pResult)
{
    RunEntry<SGlobals, FilterRecord>(
        selector, pBlock, pData, pResult, ShowAbout,
        [selector](SGlobals *pGlobals) {
            switch (selector) {
            case kFilterSelectorPrepare:
                DispatchFilterPrepare(pGlobals);
                break;
            case kFilterSelectorStart:
                DispatchFilterStart(pGlobals);
                break;
            case kFilterSelectorContinue:
            case kFilterSelectorFinish:
                DispatchFilterFinish(pGlobals);
                break;
            default:
                break;
            }
        },
        [](SGlobals *pGlobals) {
            _sys::CloseFile(pGlobals->iExportFile);
            _sys::CloseFile(pGlobals->iImportFile);
            pGlobals->pConverter.reset();
            SetFilterFinished(pGlobals);
        });
    // The parameters handle too is locked by nobody after a call.
    auto *pRecord = static_cast<FilterRecord *>(pBlock);
    if (selector != kFilterSelectorAbout && pRecord != nullptr && pData != nullptr && pResult != nullptr &&
        pRecord->parameters != nullptr)
        UnlockGlobals(pRecord->handleProcs, reinterpret_cast<intptr_t>(pRecord->parameters));
}

// The property table.
constexpr unsigned char kKind[] = {'8', 'B', 'F', 'M'};
constexpr unsigned char kName[] = "\x16"
                                  "Acutix professional...";
constexpr unsigned char kCategory[] = "\x07"
                                      "Velmora";
// Version 4.0: 4 in the upper 16 bits.
constexpr unsigned char kVersion[] = {0x00, 0x00, 0x04, 0x00};
constexpr unsigned char kEntry[] = "PluginMain";
constexpr unsigned char kModes[] = {0x50, 0x00};
constexpr unsigned char kEnable[] =
    "in (PSHOP_ImageMode,GrayScaleMode,Gray16Mode,Gray32Mode,RGBMode,RGB48Mode,RGB96Mode)";
// The largest image, 2,000,000 rows by 2,000,000 columns (two 32-bit values).
constexpr unsigned char kMaxSize[] = {0x80, 0x84, 0x1E, 0x00, 0x80, 0x84, 0x1E, 0x00};
// Filter layers are supported.
constexpr unsigned char kLayers[] = {0x01, 0x00, 0x00, 0x00};
// Per case (flat image, floating selection, editable and protected
// transparency, each without and with a selection): input and output
// handling and two flag bytes.
constexpr unsigned char kCaseInfo[] = {
    0x04, 0x04, 0x06, 0x00, // flat image without selection
    0x04, 0x04, 0x0E, 0x00, // flat image with selection
    0x04, 0x04, 0x0E, 0x00, // floating selection
    0x04, 0x04, 0x06, 0x00, // editable transparency without selection
    0x04, 0x04, 0x0E, 0x00, // editable transparency with selection
    0x04, 0x04, 0x06, 0x00, // protected transparency without selection
    0x04, 0x04, 0x0E, 0x00, // protected transparency with selection
};

const PluginProperty kProperties[] = {
    {{'8', 'B', 'I', 'M'}, {'k', 'i', 'n', 'd'}, sizeof kKind, kKind},
    {{'8', 'B', 'I', 'M'}, {'n', 'a', 'm', 'e'}, sizeof kName - 1, kName},
    {{'8', 'B', 'I', 'M'}, {'c', 'a', 't', 'g'}, sizeof kCategory - 1, kCategory},
    {{'8', 'B', 'I', 'M'}, {'v', 'e', 'r', 's'}, sizeof kVersion, kVersion},
    {{'8', 'B', 'I', 'M'}, {'8', '6', '6', '4'}, sizeof kEntry, kEntry},
    {{'8', 'B', 'I', 'M'}, {'m', 'o', 'd', 'e'}, sizeof kModes, kModes},
    {{'8', 'B', 'I', 'M'}, {'e', 'n', 'b', 'l'}, sizeof kEnable - 1, kEnable},
    {{'8', 'B', 'I', 'M'}, {'m', 's', '3', '2'}, sizeof kMaxSize, kMaxSize},
    {{'8', 'B', 'I', 'M'}, {'f', 'l', 'l', 'y'}, sizeof kLayers, kLayers},
    {{'8', 'B', 'I', 'M'}, {'f', 'i', 'c', 'i'}, sizeof kCaseInfo, kCaseInfo},
};
} // namespace
} // namespace acutix::photoshop::_flt

extern "C" __attribute__((visibility("default"))) void PluginMain(acutix::photoshop::int16 selector, void *pRecord,
                                                                  intptr_t *pData, acutix::photoshop::int16 *pResult)
{
    acutix::photoshop::_flt::MainProc(selector, pRecord, pData, pResult);
}

extern "C" __attribute__((visibility("default"))) const acutix::photoshop::PluginProperty *
PluginProperties(acutix::photoshop::int32 *pCount)
{
    using acutix::photoshop::_flt::kProperties;
    if (pCount != nullptr)
        *pCount = static_cast<acutix::photoshop::int32>(sizeof kProperties / sizeof kProperties[0]);
    return kProperties;
}
