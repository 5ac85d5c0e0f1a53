// The "OnlineSubsystem" module: the registry of online service factories and of the
// subsystem instances made from them, by service name.
#pragma once

#include "CoreTypes.h"
#include "Containers/Map.h"
#include "Modules/ModuleInterface.h"
#include "UObject/NameTypes.h"

class IOnlineFactory;
class IOnlineSubsystem;

class FOnlineSubsystemModule : public IModule
{
public:
    void OnShutdown() override;

    // The instance of the service (None: DefaultPlatformService), made through the service's
    // factory on first request; null without a factory or when it makes none.
    IOnlineSubsystem* GetOnlineSubsystem(const FName& SubsystemName = FName());
    // The factory stays owned by the caller; a later registration of the name replaces it.
    void RegisterPlatformService(const FName& ServiceName, IOnlineFactory* Factory);
    // Forgets the factory and deletes the instance made from it.
    void UnregisterPlatformService(const FName& ServiceName);

    // The service None stands for.
    FName DefaultPlatformService;

private:
    TMap<FName, IOnlineFactory*> Factories;
    TMap<FName, IOnlineSubsystem*> Instances;
};
