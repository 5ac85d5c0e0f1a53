// The online subsystem: one instance per online service, found by service name through the
// "OnlineSubsystem" module. Every interface getter answers an empty pointer when the
// service does not offer that interface.
#pragma once

#include "CoreTypes.h"
#include "Templates/SharedPointer.h"
#include "UObject/NameTypes.h"

class FOutputDevice;
class IOnlineSession;
class UWorld;

typedef TSharedPtr<IOnlineSession, ESPMode::ThreadSafe> IOnlineSessionPtr;

class IOnlineSubsystem
{
public:
    virtual ~IOnlineSubsystem() = default;

    // The subsystem of that service name, the default one for None; null when the
    // "OnlineSubsystem" module is not loaded or has no such subsystem.
    static IOnlineSubsystem* Get(const FName& SubsystemName = FName());

    virtual IOnlineSessionPtr GetSessionInterface() const = 0;
    // The subsystem's own console commands; true when it handled Cmd.
    virtual bool Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) = 0;
};

// Makes the subsystem instance of a service; registered with the module under the service name.
class IOnlineFactory
{
public:
    virtual ~IOnlineFactory() = default;
    // Null when the service cannot run here.
    virtual IOnlineSubsystem* CreateSubsystem(FName InstanceName) = 0;
};
