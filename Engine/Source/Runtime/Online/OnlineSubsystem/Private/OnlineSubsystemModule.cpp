/*
 * Keeps two maps keyed by service name: the registered factories, which it never deletes, and the
 * subsystem instances made from them, which it owns and deletes on unregister or shutdown.
 * IOnlineSubsystem::Get finds this module among the loaded ones and calls GetOnlineSubsystem. That
 * call maps None to DefaultPlatformService, returns a cached instance if there is one, and
 * otherwise asks the factory, caching only a non-null result.
 */
#include "OnlineSubsystemModule.h"

#include "Containers/Array.h"
#include "Modules/ModuleManager.h"
#include "OnlineSubsystem.h"

VT_IMPLEMENT_MODULE(FOnlineSubsystemModule, OnlineSubsystem)

IOnlineSubsystem* IOnlineSubsystem::Get(const FName& SubsystemName)
{
    static const FName OnlineSubsystemModuleName(TEXT("OnlineSubsystem"));
    IModule* Module = FModuleManager::Get().GetLoadedModuleInterface(OnlineSubsystemModuleName);
    if (Module == nullptr)
    {
        return nullptr;
    }
    // The static_cast relies on the module registered under this name being an
    // FOnlineSubsystemModule.
    return static_cast<FOnlineSubsystemModule*>(Module)->GetOnlineSubsystem(SubsystemName);
}

void FOnlineSubsystemModule::OnShutdown()
{
    for (const auto& Pair : Instances)
    {
        // Only the instances are deleted here; the factories stay owned by whoever registered them
        // and are just forgotten.
        delete Pair.Value;
    }
    Instances.Empty();
    Factories.Empty();
}

IOnlineSubsystem* FOnlineSubsystemModule::GetOnlineSubsystem(const FName& SubsystemName)
{
    const FName ServiceName = SubsystemName.IsNone() ? DefaultPlatformService : SubsystemName;
    if (ServiceName.IsNone())
    {
        return nullptr;
    }
    // The cache is checked before the factory, so repeated requests for a name return the same
    // pointer.
    if (IOnlineSubsystem* const* Found = Instances.Find(ServiceName))
    {
        return *Found;
    }
    IOnlineFactory* Factory = Factories.FindRef(ServiceName);
    if (Factory == nullptr)
    {
        return nullptr;
    }
    IOnlineSubsystem* Subsystem = Factory->CreateSubsystem(ServiceName);
    // A null result is not cached, so the next request for this name asks the factory again.
    if (Subsystem != nullptr)
    {
        Instances.Add(ServiceName, Subsystem);
    }
    return Subsystem;
}

void FOnlineSubsystemModule::RegisterPlatformService(const FName& ServiceName, IOnlineFactory* Factory)
{
    // Add replaces an earlier factory of the same name, but an instance already made by the old
    // factory stays cached.
    Factories.Add(ServiceName, Factory);
}

void FOnlineSubsystemModule::UnregisterPlatformService(const FName& ServiceName)
{
    Factories.Remove(ServiceName);
    if (IOnlineSubsystem* const* Found = Instances.Find(ServiceName))
    {
        // The instance is deleted before Remove, because Found points into map storage that Remove
        // may invalidate.
        delete *Found;
        Instances.Remove(ServiceName);
    }
}
