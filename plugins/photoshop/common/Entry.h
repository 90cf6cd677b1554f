#pragma once
// What both modules' entry procedures share: the globals record in a handle
// of the host, the first-error-wins result, and the guard that keeps every
// exception inside the module.

#include "plugins/photoshop/common/Error.h"
#include "plugins/photoshop/host/HostInterface.h"

#include <cstdint>
#include <new>

namespace acutix::photoshop
{
// The globals record of type T in the handle the host keeps in the data
// word: a new handle (initialised by T's constructor and stored in the data
// word) when the word is 0, else the existing one, locked either way. Null
// when the host gives no memory. EError for null arguments.
template <typename T>
T* AllocateGlobals(const HandleProcs* pProcs, intptr_t* pData)
{
    Require(pProcs != nullptr && pData != nullptr && pProcs->newHandle != nullptr && pProcs->lockHandle != nullptr);
    if (*pData != 0)
    {
        const Handle handle = reinterpret_cast<Handle>(*pData);
        if (pProcs->getSize != nullptr && pProcs->getSize(handle) < static_cast<int32>(sizeof(T)))
            return nullptr;
        return static_cast<T*>(pProcs->lockHandle(handle, true));
    }
    const Handle handle = pProcs->newHandle(static_cast<int32>(sizeof(T)));
    if (handle == nullptr)
        return nullptr;
    void* pMemory = pProcs->lockHandle(handle, true);
    if (pMemory == nullptr)
    {
        if (pProcs->disposeHandle != nullptr)
            pProcs->disposeHandle(handle);
        return nullptr;
    }
    T* pGlobals = new (pMemory) T();
    *pData = reinterpret_cast<intptr_t>(handle);
    return pGlobals;
}

// Unlocks the globals handle in the data word, when there is one.
inline void UnlockGlobals(const HandleProcs* pProcs, intptr_t data)
{
    if (data != 0 && pProcs != nullptr && pProcs->unlockHandle != nullptr)
        pProcs->unlockHandle(reinterpret_cast<Handle>(data));
}

// True for 0; otherwise the code goes into the host's result unless an
// earlier code is there already (the first failure of a call wins).
inline bool CheckStore(int16* pResult, int16 code)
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
void RunGuarded(int16* pResult, TBody body, TCleanUp cleanUp)
{
    int16 failure = kResultOk;
    try
    {
        body();
        return;
    }
    catch (EError error)
    {
        failure = static_cast<int16>(error);
    }
    catch (const std::bad_alloc&)
    {
        failure = kResultMemoryError;
    }
    catch (...)
    {
        failure = kResultParameterError;
    }
    try
    {
        cleanUp();
    }
    catch (...)
    {
    }
    *pResult = failure;
}
} // namespace acutix::photoshop
