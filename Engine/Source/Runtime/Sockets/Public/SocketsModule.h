// The "Sockets" module: keeps the socket subsystems by name. At start-up it starts the
// Windows subsystem and makes it the default under "WINDOWS"; it does not shut down by
// itself at exit.
#pragma once

#include "CoreTypes.h"
#include "Containers/Map.h"
#include "Modules/ModuleInterface.h"
#include "UObject/NameTypes.h"

class ISocketSubsystem;

class FSocketsModule : public IModule
{
public:
    void OnStartup() override;
    void OnShutdown() override;
    bool CanReloadDynamically() override { return false; }
    bool CanShutDownAutomatically() override { return false; }
    bool IsGameCode() override { return false; }

    // Stops and forgets every subsystem.
    virtual void ShutdownSubsystems();
    // The subsystem of that name (None: the default one). An unknown name loads the module
    // "Sockets<Name>" (or the name itself when it begins with "Sockets") and asks again.
    virtual ISocketSubsystem* FindSubsystem(const FName& SubsystemName);
    // An existing entry of the name stays; MakeDefault makes the name the default.
    virtual void AddSubsystem(const FName& SubsystemName, ISocketSubsystem* Subsystem, bool bMakeDefault = false);
    virtual void RemoveSubsystem(const FName& SubsystemName);

    const FName& GetDefaultSubsystemName() const { return DefaultSubsystemName; }

private:
    FName DefaultSubsystemName;
    TMap<FName, ISocketSubsystem*> Subsystems;
};
