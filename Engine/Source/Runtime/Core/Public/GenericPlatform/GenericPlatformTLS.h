// Platform-neutral part of the thread-local storage services.
#pragma once

#include "CoreTypes.h"

struct FGenericPlatformTLS
{
    // A slot index as returned by AllocTlsSlot; 0xFFFFFFFF marks a failed allocation.
    static FORCEINLINE bool IsValidTlsSlot(uint32 SlotIndex)
    {
        return SlotIndex != 0xFFFFFFFFu;
    }
};
