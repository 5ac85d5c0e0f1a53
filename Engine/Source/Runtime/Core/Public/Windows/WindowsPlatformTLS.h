// Thread identity and thread-local slots over the OS calls.
#pragma once

#include "GenericPlatform/GenericPlatformTLS.h"
#include "Win32Kernel.h"

struct FWindowsPlatformTLS : public FGenericPlatformTLS
{
    // The OS id of the calling thread.
    static FORCEINLINE uint32 GetCurrentThreadId()
    {
        return ::GetCurrentThreadId();
    }

    // A new slot, null on every thread; 0xFFFFFFFF when none is left.
    static FORCEINLINE uint32 AllocTlsSlot()
    {
        return ::TlsAlloc();
    }

    static FORCEINLINE void SetTlsValue(uint32 SlotIndex, void* Value)
    {
        ::TlsSetValue(SlotIndex, Value);
    }

    static FORCEINLINE void* GetTlsValue(uint32 SlotIndex)
    {
        return ::TlsGetValue(SlotIndex);
    }

    static FORCEINLINE void FreeTlsSlot(uint32 SlotIndex)
    {
        ::TlsFree(SlotIndex);
    }
};
