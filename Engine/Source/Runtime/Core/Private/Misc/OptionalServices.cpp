/*
 * Holds the process-wide derived data cache and target platform manager pointers in atomics.
 * Register stores a pointer, Find returns it or nullptr, and Get reports a fatal error at the
 * caller's File and Line when none is registered.
 */
#include "Misc/OptionalServices.h"

#include "Misc/FatalError.h"

#include <atomic>

namespace
{
    std::atomic<IDerivedDataCache*> GDerivedDataCache{nullptr};
    std::atomic<ITargetPlatformManager*> GTargetPlatformManager{nullptr};
}

IDerivedDataCache* FindDerivedDataCache()
{
    return GDerivedDataCache.load();
}

IDerivedDataCache* GetDerivedDataCache(const ANSICHAR* File, int32 Line)
{
    IDerivedDataCache* Service = GDerivedDataCache.load();
    if (Service == nullptr)
    {
        LowLevelFatalError(File, Line, TEXT("Derived Data Cache was requested, but not available."));
    }
    return Service;
}

ITargetPlatformManager* FindTargetPlatformManager()
{
    return GTargetPlatformManager.load();
}

ITargetPlatformManager* GetTargetPlatformManager(const ANSICHAR* File, int32 Line)
{
    ITargetPlatformManager* Service = GTargetPlatformManager.load();
    if (Service == nullptr)
    {
        LowLevelFatalError(File, Line, TEXT("Target platform manager was requested, but not available."));
    }
    return Service;
}

void RegisterDerivedDataCache(IDerivedDataCache* Service)
{
    // Registering nullptr clears the slot, after which Find returns nullptr and Get fails.
    GDerivedDataCache.store(Service);
}

void RegisterTargetPlatformManager(ITargetPlatformManager* Service)
{
    GTargetPlatformManager.store(Service);
}
