// A connection to a server that is still being made; it becomes the world's own once the
// server's map has loaded. The engine's travel tick drives it: Tick until the server's welcome
// (bConnected) or a failure (ConnectionError), then the map load and SendJoin.
//
// The handshake: Hello goes out when the driver starts connecting; the server answers with
// Challenge, answered by Login and Netspeed; its Welcome names the map and game; Join follows
// the map load. Upgrade and Failure end the attempt.
#pragma once

#include "Containers/String.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ClassFlags.h"

#include "Engine/EngineBaseTypes.h"
#include "Net/NetworkNotify.h"

class FArchive;
class UNetDriver;

class UPendingNetGame : public UObject, public FNetworkNotify
{
    VT_DECLARE_CLASS(UPendingNetGame, UObject, CLASS_Transient | CLASS_Config, 0, "/Script/Engine", "Engine")
public:
    explicit UPendingNetGame(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // The driver created under the name "PendingNetDriver"; null before creation, after a
    // failed one and once the world has taken it over.
    UNetDriver* NetDriver = nullptr;
    // Set only when a replay carries itself into a map load.
    UNetDriver* DemoNetDriver = nullptr;
    // The server being joined; the welcome rewrites its map, redirect URL and options.
    FURL URL;
    // The server's welcome has been processed.
    bool bConnected = false;
    // Join has been sent.
    bool bJoinSent = false;
    // Empty while all is well; the user-facing failure text once the attempt is over.
    FString ConnectionError;

    // Advances the connection: receives, sends and flushes the driver.
    virtual void Tick(float DeltaSeconds);
    virtual UNetDriver* GetNetDriver() { return NetDriver; }
    // Sends Join; needs a live driver with a server connection.
    virtual void SendJoin();

    // Forgets any driver and takes the URL.
    void Initialize(const FURL& InURL);
    // Creates the pending driver through the engine and starts connecting; on failure
    // NetDriver stays null and ConnectionError says why.
    void InitNetDriver();

    // ---- what the net driver asks while the connection is pending ----
    EConnectionAcceptance NotifyAcceptingConnection() override;
    void NotifyAcceptedConnection(UNetConnection* Connection) override;
    bool NotifyAcceptingChannel(UChannel* Channel) override;
    void NotifyControlMessage(UNetConnection* Connection, uint8 MessageType, FIncomingBunch& Bunch) override;

    void Serialize(FArchive& Ar) override;
    void FinishDestroy() override;

private:
    // The server's message of MessageType could not be read from its bunch: one log line, and
    // the attempt fails unless it already has.
    void FailUnreadableMessage(UNetConnection* Connection, uint8 MessageType);
};

// Carries a replay's driver into a map load; never ticked, never sends.
class UDemoPendingNetGame : public UPendingNetGame
{
    VT_DECLARE_CLASS(UDemoPendingNetGame, UPendingNetGame, CLASS_Transient | CLASS_Config, 0, "/Script/Engine", "Engine")
public:
    explicit UDemoPendingNetGame(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
};
