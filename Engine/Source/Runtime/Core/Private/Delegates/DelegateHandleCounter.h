// The counter behind NewDelegateHandle.
#pragma once

#include "CoreTypes.h"

#include <atomic>

// Hands out NextHandle and advances it, skipping 0, in one compare-exchange so two
// threads never receive the same handle. The stored value is never 0.
class FDelegateHandleCounter
{
public:
    explicit constexpr FDelegateHandleCounter(uint64 FirstHandle = 1)
        : NextHandle(FirstHandle != 0 ? FirstHandle : 1)
    {
    }

    uint64 Next()
    {
        uint64 Handle = NextHandle.load(std::memory_order_relaxed);
        uint64 Following;
        do
        {
            Following = Handle + 1 != 0 ? Handle + 1 : 1;
        } while (!NextHandle.compare_exchange_weak(Handle, Following, std::memory_order_relaxed));
        return Handle;
    }

private:
    std::atomic<uint64> NextHandle;
};
