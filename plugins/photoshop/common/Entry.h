#pragma once
// What both modules' entry procedures share: the globals record in a handle
// of the host, the first-error-wins result, and the guard that keeps every
// exception inside the module.

#include "plugins/photoshop/common/Error.h"
#include "plugins/photoshop/host/HostInterface.h"

#include <cstdint>
#include <new>

namespace acutix::photoshop {
// The globals record of type T in the handle the host keeps in the data
// word: a new handle (initialised by T's constructor and stored in the data
// word) when the word is 0, else the existing one, locked either way. Null
// when the host gives no memory. EError for null arguments.
template <typename T>
T *AllocateGlobals(const HandleProcs *pProcs, intptr_t *pData)
{
    Require(pProcs != nullptr && pData != nullptr && pProcs->newHandle != nullptr && pProcs->lockHandle != nullptr);
    if (*pData != 0) {
        const Handle handle = reinterpret_cast<Handle>(*pData);
        if (pProcs->getSize != nullptr && pProcs->getSize(handle) < static_cast<int32>(sizeof(T)))
            return nullptr;
        return static_cast<T *>(pProcs->lockHandle(handle, true));
    }
    const Handle handle = pProcs->newHandle(static_cast<int32>(sizeof(T)));
    if (handle == nullptr)
        return nullptr;
    void *pMemory = pProcs->lockHandle(handle, true);
    if (pMemory == nullptr) {
        if (pProcs->disposeHandle != nullptr)
            pProcs->disposeHandle(handle);
        return nullptr;
    }
    T *pGlobals = new (pMemory) T();
    *pData = reinterpret_cast<intptr_t>(handle);
    return pGlobals;
}

// Unlocks the globals handle in the data word, when there is one.
inline void UnlockGlobals(const HandleProcs *pProcs, intptr_t data)
{
    if (data != 0 && pProcs != nullptr && pProcs->unlockHandle != nullptr)
        pProcs->unlockHandle(reinterpret_cast<Handle>(data));
}

// True for 0; otherwise the code goes into the host's result unless an
// earlier code is there already (the first failure of a call wins).
inline bool CheckStore(int16 *pResult, int16 code)
{
    Require(pResult != nullptr);
    if (code == kResultOk)
        return true;
    if (*pResult == kResultOk)
        *pResult = code;
    return false;
}

// Runs the body and keeps every exception from reaching the host: after the
// clean-up the result is the value of an EError, -108 for memory that could
// not be had, -50 for anything else. An exception of the clean-up itself is
// dropped.
template <typename TBody, typename TCleanUp>
void RunGuarded(int16 *pResult, TBody body, TCleanUp cleanUp)
{
    int16 failure = kResultOk;
    try {
        body();
        return;
    } catch (EError error) {
        failure = static_cast<int16>(error);
    } catch (const std::bad_alloc &) {
        failure = kResultMemoryError;
    } catch (...) {
        failure = kResultParameterError;
    }
    try {
        cleanUp();
    } catch (...) {
    }
    *pResult = failure;
}

// The host's basic suite, kept by each module for the host's suite access.
inline void *g_pBasicSuite = nullptr;

// One call of a module's entry point with its globals record TGlobals (with
// the members pResult and pRecord) and its host record TRecord. Nothing
// happens without a record, data word or result. The about selector (0)
// shows the text. Any other selector gets the globals (-108 when the host
// gives no memory), sets the host's result to 0 and runs the dispatch;
// whatever it throws ends in the clean-up and its code (RunGuarded). The
// globals handle is unlocked after every call that locked it.
template <typename TGlobals, typename TRecord, typename TDispatch, typename TCleanUp>
void RunEntry(int16 selector, void *pBlock, intptr_t *pData, int16 *pResult, int16 (*pShowAbout)(const AboutRecord *),
              TDispatch dispatch, TCleanUp cleanUp)
{
    if (pBlock == nullptr || pData == nullptr || pResult == nullptr)
        return;
    if (selector == 0) {
        auto *pAbout = static_cast<AboutRecord *>(pBlock);
        g_pBasicSuite = pAbout->sSPBasic;
        RunGuarded(
            pResult, [&] { *pResult = pShowAbout(pAbout); }, [] {});
        return;
    }

    auto *pRecord = static_cast<TRecord *>(pBlock);
    g_pBasicSuite = pRecord->sSPBasic;
    TGlobals *pGlobals = nullptr;
    RunGuarded(
        pResult,
        [&] {
            pGlobals = AllocateGlobals<TGlobals>(pRecord->handleProcs, pData);
            if (pGlobals == nullptr) {
                *pResult = kResultMemoryError;
                return;
            }
            pGlobals->pResult = pResult;
            pGlobals->pRecord = pRecord;
            *pResult = kResultOk;
            dispatch(pGlobals);
        },
        [&] {
            if (pGlobals != nullptr)
                cleanUp(pGlobals);
        });
    if (pGlobals != nullptr)
        UnlockGlobals(pRecord->handleProcs, *pData);
}
} // namespace acutix::photoshop
