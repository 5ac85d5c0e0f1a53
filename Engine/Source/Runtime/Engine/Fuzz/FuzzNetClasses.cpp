/*
 * Implements the socketless fuzz helpers. StartNetFuzzer runs the shared start-up and sets the
 * channel classes before it makes the driver. Connections are rooted when made and unrooted when
 * released, so garbage collection can free a connection only after release.
 */
#include "FuzzNetClasses.h"

#include "EngineFuzzSupport.h"
#include "Engine/Channel.h"

#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"

VT_IMPLEMENT_CLASS(UFuzzNetDriver, UObject)
VT_IMPLEMENT_CLASS(UFuzzNetConnection, UObject)

UFuzzNetDriver* NewFuzzNetDriver()
{
    UFuzzNetDriver* Driver = NewObject<UFuzzNetDriver>(GetTransientPackageObject());
    // Rooted because the fuzzers keep the driver in a plain pointer for the whole run.
    Driver->AddToRoot();
    Driver->KeepAliveTime = 0.2f;
    return Driver;
}

UFuzzNetConnection* NewFuzzNetConnection(UNetDriver* Driver)
{
    UFuzzNetConnection* Connection = NewObject<UFuzzNetConnection>(GetTransientPackageObject());
    Connection->AddToRoot();
    Connection->InitWithoutSocket(Driver, USOCK_Ready, FURL(), 10000);
    return Connection;
}

void ReleaseFuzzNetConnection(UFuzzNetConnection* Connection)
{
    if (Connection != nullptr)
    {
        // Cleanup runs while the connection is still rooted, so collection cannot free it partway
        // through.
        Connection->Cleanup();
        Connection->RemoveFromRoot();
    }
}

UFuzzNetDriver* StartNetFuzzer(UClass* ControlChannelClass, UClass* ActorChannelClass)
{
    InitFuzzCommandLine();
    InstallAbortingErrorDevice();
    StartFuzzObjectSystem();
    UChannel::ChannelClasses[EChannelType::Control] = ControlChannelClass;
    UChannel::ChannelClasses[EChannelType::Actor] = ActorChannelClass;
    return NewFuzzNetDriver();
}
