// The network driver of a world: carries one world's connections. The engine creates,
// finds and destroys drivers by name for each world context; the drivers' own traffic
// comes with networking.
#pragma once

#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ClassFlags.h"

#include "Engine/EngineBaseTypes.h"

class UWorld;
class UNetConnection;
class UChannel;
class FInBunch;
struct FURL;

// Whether a world takes a new incoming connection.
enum class EConnectionAcceptance : uint8
{
    Refuse = 0,
    Accept = 1,
    Ignore = 2,
};

// What a net driver asks of the world it serves. The base answers as a world that takes no
// traffic: it refuses connections and channels and ignores control messages.
class FNetworkNotify
{
public:
    virtual ~FNetworkNotify() = default;
    virtual EConnectionAcceptance NotifyAcceptingConnection() { return EConnectionAcceptance::Refuse; }
    virtual void NotifyAcceptedConnection(UNetConnection* Connection) { (void)Connection; }
    virtual bool NotifyAcceptingChannel(UChannel* Channel) { (void)Channel; return false; }
    virtual void NotifyControlMessage(UNetConnection* Connection, uint8 MessageType, FInBunch& Bunch)
    {
        (void)Connection;
        (void)MessageType;
        (void)Bunch;
    }
};
// Remote calls of actors and their sub-objects.
class AActor;
class FFrame;
class UFunction;
struct FOutParamRecord;

class UNetDriver : public UObject
{
    VT_DECLARE_CLASS(UNetDriver, UObject, CLASS_Abstract | CLASS_Config | CLASS_Transient, 0, "/Script/Engine", "Engine")
public:
    explicit UNetDriver(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // The name under which the engine keeps this driver ("GameNetDriver", "PendingNetDriver").
    FName NetDriverName;

    // Whether the driver can run on this machine; the engine asks a class's default object
    // before it picks the fallback class.
    virtual bool IsAvailable() const { return true; }
    // Attaches the driver to a world, or detaches it with null.
    virtual void SetWorld(UWorld* InWorld) { World = InWorld; }
    UWorld* GetWorld() const override { return World; }
    // Closes every connection of the driver.
    virtual void Shutdown() {}
    // Releases what the driver holds below its connections and marks it for destruction.
    virtual void LowLevelDestroy() { MarkPendingKill(); }
    // Opens the driver for incoming connections on ListenURL, reporting to Notify. A driver
    // class that cannot listen answers false with a reason.
    virtual bool InitListen(FNetworkNotify* Notify, FURL& ListenURL, bool bReuseAddressAndPort, FString& Error)
    {
        (void)Notify;
        (void)ListenURL;
        (void)bReuseAddressAndPort;
        Error = TEXT("This net driver cannot listen");
        return false;
    }

    // How the driver's world runs on the network: a driver serves until the connection classes
    // tell a client driver apart.
    virtual ENetMode GetNetMode() const { return NM_ListenServer; }
    bool IsServer() const { return GetNetMode() != NM_Client; }

    // Bytes per second: the limit for internet clients and for every client.
    int32 MaxInternetClientRate = 10000;
    int32 MaxClientRate = 15000;
    // Seconds a server waits before it starts a server travel.
    float ServerTravelPause = 0.0f;
    // Sends a remote call of Function on Actor (or on SubObject of Actor, when not null) to
    // the connections that must run it. Nothing here; drivers with connections send it.
    virtual void ProcessRemoteFunction(AActor* Actor, UFunction* Function, void* Parameters,
                                       FOutParamRecord* OutParms, FFrame* Stack, UObject* SubObject)
    {
        (void)Actor;
        (void)Function;
        (void)Parameters;
        (void)OutParms;
        (void)Stack;
        (void)SubObject;
    }
    // Wakes a dormant actor on every connection, so that the next replication pass sends it
    // again. Body with actor replication (GameFramework/ActorReplication.cpp).
    virtual void FlushActorDormancy(AActor* Actor);

protected:
    UWorld* World = nullptr;
};
