#include "Internationalization/IcuInitializer.h"

#include "HAL/Memory.h"
#include "Logging/LogMacros.h"

#include <atomic>
#include <mutex>

#include <unicode/uclean.h>
#include <unicode/utypes.h>

VT_DEFINE_LOG_CATEGORY_STATIC(LogICU, Log, VeryVerbose)

namespace
{
    void* U_CALLCONV IcuAllocate(const void*, size_t Size)
    {
        return FMemory::Malloc(Size);
    }

    void* U_CALLCONV IcuReallocate(const void*, void* Original, size_t Size)
    {
        return FMemory::Realloc(Original, Size);
    }

    void U_CALLCONV IcuFree(const void*, void* Original)
    {
        FMemory::Free(Original);
    }

    std::once_flag GIcuInitOnce;
    std::atomic<bool> GIcuInitialized{false};
}

bool FIcuInitializer::EnsureInitialized()
{
    std::call_once(GIcuInitOnce, []
    {
        UErrorCode Status = U_ZERO_ERROR;
        u_setMemoryFunctions(nullptr, &IcuAllocate, &IcuReallocate, &IcuFree, &Status);
        if (U_FAILURE(Status))
        {
            VT_LOG(LogICU, Error, TEXT("ICU refused the engine memory functions (status %d)"), int32(Status));
            return;
        }
        u_init(&Status);
        if (U_FAILURE(Status))
        {
            VT_LOG(LogICU, Error, TEXT("ICU could not load its data (status %d)"), int32(Status));
            return;
        }
        GIcuInitialized.store(true, std::memory_order_release);
    });
    return GIcuInitialized.load(std::memory_order_acquire);
}

bool FIcuInitializer::IsInitialized()
{
    return GIcuInitialized.load(std::memory_order_acquire);
}

namespace
{
    // ICU must use the engine's memory functions from its very first allocation, whatever
    // code reaches ICU first (a block allocated by the C heap and freed into the engine
    // allocator is fatal), so they are installed while the program starts.
    const bool GIcuReadyAtStartUp = FIcuInitializer::EnsureInitialized();
}
