// Thread-local slots. The first 64 live in a fixed per-thread table, so that a new thread never
// allocates for them; each slot carries a generation, bumped when the slot is freed, and a value
// stored under an older generation reads as null. Slots beyond those are pthread keys. Either
// way a freed and re-allocated slot reads null on every thread.
#include "Win32Kernel.h"

#include <atomic>
#include <pthread.h>

namespace
{
    constexpr DWORD TableSlots = 64;

    std::atomic<std::uint64_t> GTableSlotsInUse{0};
    std::atomic<std::uint32_t> GTableGenerations[TableSlots];

    struct FSlotValue
    {
        LPVOID Value;
        std::uint32_t Generation;
    };
    thread_local FSlotValue tTable[TableSlots];

    bool IsTableSlotInUse(DWORD Slot)
    {
        return (GTableSlotsInUse.load(std::memory_order_acquire) >> Slot) & 1;
    }
}

DWORD TlsAlloc()
{
    std::uint64_t InUse = GTableSlotsInUse.load(std::memory_order_relaxed);
    while (InUse != ~std::uint64_t(0))
    {
        const DWORD Slot = static_cast<DWORD>(__builtin_ctzll(~InUse));
        if (GTableSlotsInUse.compare_exchange_weak(InUse, InUse | (std::uint64_t(1) << Slot), std::memory_order_acq_rel))
        {
            return Slot;
        }
    }
    pthread_key_t Key;
    if (pthread_key_create(&Key, nullptr) != 0 || Key > TLS_OUT_OF_INDEXES - 1 - TableSlots)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return TLS_OUT_OF_INDEXES;
    }
    return TableSlots + static_cast<DWORD>(Key);
}

BOOL TlsFree(DWORD TlsIndex)
{
    if (TlsIndex < TableSlots)
    {
        // Values stored before now read as null once the generation moves on.
        const std::uint64_t Bit = std::uint64_t(1) << TlsIndex;
        if (IsTableSlotInUse(TlsIndex))
        {
            GTableGenerations[TlsIndex].fetch_add(1, std::memory_order_acq_rel);
            if (GTableSlotsInUse.fetch_and(~Bit, std::memory_order_acq_rel) & Bit)
            {
                return TRUE;
            }
        }
    }
    else if (TlsIndex != TLS_OUT_OF_INDEXES && pthread_key_delete(static_cast<pthread_key_t>(TlsIndex - TableSlots)) == 0)
    {
        return TRUE;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

LPVOID TlsGetValue(DWORD TlsIndex)
{
    // Success clears the last error, so that a null value can be told from a failure.
    SetLastError(ERROR_SUCCESS);
    if (TlsIndex < TableSlots)
    {
        const FSlotValue& Entry = tTable[TlsIndex];
        return Entry.Generation == GTableGenerations[TlsIndex].load(std::memory_order_acquire) ? Entry.Value : nullptr;
    }
    if (TlsIndex == TLS_OUT_OF_INDEXES)
    {
        return nullptr;
    }
    return pthread_getspecific(static_cast<pthread_key_t>(TlsIndex - TableSlots));
}

BOOL TlsSetValue(DWORD TlsIndex, LPVOID TlsValue)
{
    if (TlsIndex < TableSlots)
    {
        if (IsTableSlotInUse(TlsIndex))
        {
            tTable[TlsIndex] = FSlotValue{TlsValue, GTableGenerations[TlsIndex].load(std::memory_order_acquire)};
            return TRUE;
        }
    }
    else if (TlsIndex != TLS_OUT_OF_INDEXES && pthread_setspecific(static_cast<pthread_key_t>(TlsIndex - TableSlots), TlsValue) == 0)
    {
        return TRUE;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}
