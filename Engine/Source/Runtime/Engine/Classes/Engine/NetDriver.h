// The network driver of a world: owns the connections of one network game (on a server the
// client connections, on a client the one to the server), receives at the start of every
// world tick and flushes at its end, and keeps the caches its connections share. The engine
// creates, finds and destroys drivers by name for each world context; the socket work is the
// IP driver's, which derives from this one.
#pragma once

#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "Engine/EngineBaseTypes.h"
#include "HAL/MemoryBase.h"
#include "Math/Vector.h"
#include "Templates/SharedPointer.h"
#include "UObject/ClassFlags.h"
#include "UObject/CoreNet.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
#include "UObject/WeakObjectPtrTemplates.h"

class AActor;
class FFrame;
class FNetFieldTableRegistry;
class FNetGUIDCache;
class FNetworkNotify;
class FOutputDevice;
class FRepLayout;
class FSocket;
class ISocketSubsystem;
class UActorChannel;
class UChildConnection;
class UNetConnection;
class UProperty;
class UScriptStruct;
class UWorld;
struct FNetViewer;
struct FReplicationPassFrame;
struct FOutParamRecord;
struct FRepChangeTracker;

// Network GUIDs as map keys.
inline uint32 GetTypeHash(const FNetworkGUID& Guid)
{
    return Guid.Value;
}

// What standby detection reports.
enum EStandbyType : uint8
{
    STDBY_Rx = 0,
    STDBY_Tx = 1,
    STDBY_BadPing = 2,
};

// What a server remembers of a destroyed startup actor, to tell clients that join later.
struct FActorDestructionInfo
{
    TWeakObjectPtr<UObject> Level;
    FVector DestroyedPosition = FVector(0.f, 0.f, 0.f);
    FNetworkGUID NetGUID;
    FString PathName;
    // The package of a streaming level; none for the persistent level.
    FName StreamingLevelName;
};

// One entry of a connection's priority list in the replication pass: an actor to replicate,
// or (Actor null) the destruction of a startup actor to announce.
struct FPrioritizedActor
{
    // Larger is sent first; fixed point, 65536 is priority 1.0.
    int32 Priority = 0;
    AActor* Actor = nullptr;
    UActorChannel* Channel = nullptr;
    FActorDestructionInfo* DestructionRecord = nullptr;

    FPrioritizedActor() = default;
    // The largest priority of the actor over the viewers.
    FPrioritizedActor(UNetConnection* InConnection, UActorChannel* InChannel, AActor* InActor, const FNetViewer* Viewers,
                      int32 NumViewers, bool bLowBandwidth);
    // The largest priority of the destruction over the viewers, weighted by where it happened.
    FPrioritizedActor(UNetConnection* InConnection, FActorDestructionInfo* InDestructionRecord, const FNetViewer* Viewers,
                      int32 NumViewers);
};

class UNetDriver : public UObject, public FExec
{
    VT_DECLARE_CLASS(UNetDriver, UObject, CLASS_Abstract | CLASS_Config | CLASS_Transient, 0, "/Script/Engine", "Engine")
public:
    explicit UNetDriver(const FObjectInitializer& ObjectInitializer);

    // Config: path of the connection class to load.
    FString NetConnectionClassName;
    int32 MaxDownloadSize = 0;
    bool bClampListenServerTickRate = false;
    int32 NetServerMaxTickRate = 0;
    int32 MaxInternetClientRate = 10000;
    // Upper bound (bytes per second) of the net speed a client may ask for.
    int32 MaxClientRate = 15000;
    float ServerTravelPause = 0.f;
    // Age given to an actor without a channel when its priority is computed.
    float SpawnPrioritySeconds = 0.f;
    // Seconds an actor channel stays open after its actor stopped being relevant.
    float RelevantTimeout = 0.f;
    // Seconds of silence after which a connection sends an empty packet.
    float KeepAliveTime = 0.f;
    // Time-out while connecting, and afterwards unless the controller asks for the short one.
    float InitialConnectTimeout = 0.f;
    float ConnectionTimeout = 0.f;

    // The connection to the server; null on a server.
    UNetConnection* ServerConnection = nullptr;
    // A server's client connections, in order of acceptance.
    TArray<UNetConnection*> ClientConnections;
    UWorld* World = nullptr;
    UClass* NetConnectionClass = nullptr;
    // The actor properties "Role" and "RemoteRole".
    UProperty* RoleProperty = nullptr;
    UProperty* RemoteRoleProperty = nullptr;
    // Which actors this driver replicates (an actor's NetDriverName must match); also the name
    // under which the engine keeps the driver.
    FName NetDriverName;
    // Seconds of network time, advanced by DispatchIncoming.
    float Time = 0.f;

    // The network GUIDs of this game, shared by every connection's package map.
    TSharedPtr<FNetGUIDCache> NetGuidCache;
    // Network field indices of every class, shared by the connections.
    TSharedPtr<FNetFieldTableRegistry> ClassNetCaches;
    // Accepts connections and channels and receives control messages (the world).
    FNetworkNotify* NotifyTarget = nullptr;

    // Traffic counters; the packet layer adds to them and nothing resets them.
    uint32 BytesIn = 0;
    uint32 BytesOut = 0;
    uint32 GuidBytesOut = 0;
    uint32 GuidBytesIn = 0;
    uint32 PacketsIn = 0;
    uint32 PacketsOut = 0;
    uint32 BunchesIn = 0;
    uint32 BunchesOut = 0;
    uint32 PacketsLostIn = 0;
    uint32 PacketsLostOut = 0;
    uint32 PacketsOutOfOrderIn = 0;
    uint32 SpareCounter = 0;

    // Standby detection of a server; all zero (off) until set.
    bool StandbyCheckEnabled = false;
    bool StandbyTriggered = false;
    float StandbyRxTime = 0.f;
    float StandbyTxTime = 0.f;
    int32 StandbyBadPing = 0;
    float StandbyRxPercent = 0.f;
    float StandbyTxPercent = 0.f;
    float StandbyBadPingPercent = 0.f;
    float StandbyJoinWait = 0.f;

    // Incremented at the start of every replication pass.
    int32 ReplicationFrame = 0;
    // Destroyed startup actors by network GUID.
    TMap<FNetworkGUID, FActorDestructionInfo> DestroyedStartupActors;
    // Changed-property trackers and replication layouts shared by the connections.
    TMap<TWeakObjectPtr<UObject>, TSharedPtr<FRepChangeTracker>> PropertyTrackers;
    TMap<TWeakObjectPtr<UObject>, TSharedPtr<FRepLayout>> RepLayouts;
    // Incremented once for every connection the replication pass serves.
    int32 ConnectionTag = 0;
    // Set by "net.DumpRelevantActors": the next replication pass collects the actors it
    // prioritized, found relevant, sent and found not relevant, then logs a summary of each
    // list and clears the flag.
    bool RelevancyDumpPending = false;
    TArray<TWeakObjectPtr<AActor>> DumpPrioritized;
    TArray<TWeakObjectPtr<AActor>> DumpRelevant;
    TArray<TWeakObjectPtr<AActor>> DumpSent;
    TArray<TWeakObjectPtr<AActor>> DumpNonRelevant;

    // ---- virtual operations, in their fixed order ----

    // Whether the driver can run on this machine; the engine asks a class's default object
    // before it picks the fallback class.
    virtual bool IsAvailable() const;
    // Resolves the connection class and stores the notify target; false without a class.
    virtual bool InitBase(bool bInitAsClient, FNetworkNotify* InNotify, const FURL& URL, bool bReuseAddressAndPort,
                          FString& Error);
    virtual bool InitConnect(FNetworkNotify* InNotify, const FURL& ConnectURL, FString& Error);
    virtual bool InitListen(FNetworkNotify* InNotify, FURL& ListenURL, bool bReuseAddressAndPort, FString& Error);
    // Loads NetConnectionClass from NetConnectionClassName; whether it is set.
    virtual bool ResolveConnectionClass();
    // Closes every connection.
    virtual void Shutdown();
    // Unbinds from the world's tick events.
    virtual void DetachFromWorld();
    virtual FString LowLevelGetNetworkNumber();
    // Releases what the driver holds below its connections; nothing here.
    virtual void ReleaseLowLevel();
    // The server replication pass: chooses the connections served this frame, lists the
    // candidate actors once, then per served connection prioritizes them and replicates until
    // the connection is saturated. Returns the number of actor replications started. Body in
    // NetDriverReplication.cpp.
    virtual int32 ReplicateActorsToClients(float DeltaSeconds);
    // Wakes a dormant actor on every connection, so that the next replication pass sends it
    // again. Body with actor replication (GameFramework/ActorReplication.cpp).
    virtual void FlushActorDormancy(AActor* Actor);
    // Decides which connections a remote call of Function on Actor (or on SubObject of Actor)
    // goes to and sends it to each.
    virtual void ProcessRemoteFunction(AActor* Actor, UFunction* Function, void* Parameters, FOutParamRecord* OutParms,
                                       FFrame* Stack, UObject* SubObject);
    // Start of the frame: advances Time, runs standby detection, cleans up closed clients.
    virtual void DispatchIncoming(float DeltaTime);
    // End of the frame: replicates (server) and ticks every connection.
    virtual void FlushOutgoing(float DeltaSeconds);
    virtual void AfterFlush();
    virtual void SendLocalVoiceToClients();
    virtual void SendLocalVoiceToServer();
    // Actor is being destroyed: its channels close and, on a server, clients that knew a
    // startup or dormant actor are told of the destruction.
    virtual void NotifyActorDestroyed(AActor* Actor, bool IsSeamlessTravel = false);
    // A child connection for an extra local player, riding on Parent.
    virtual UChildConnection* CreateChildConnection(UNetConnection* Parent);
    virtual bool IsServer() const;
    virtual void PruneGuidCache();
    virtual ISocketSubsystem* GetSocketSubsystem();
    virtual void ResetWorldState();
    // Whether LowLevelSend may be called.
    virtual bool IsNetResourceValid();

    void PostInitProperties() override;
    void FinishDestroy() override;
    UWorld* GetWorld() const override { return World; }
    // The driver's own console commands: none (false). The "NET" command routes text here.
    bool Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) override;

    // Detaches from the current world, then binds DispatchIncoming, FlushOutgoing and
    // AfterFlush to InWorld's tick events (nothing more for null).
    void AttachToWorld(UWorld* InWorld);
    // The engine's detach before shut-down: null detaches as DetachFromWorld; a world is only
    // recorded (the world binds its own driver through AttachToWorld).
    void SetWorld(UWorld* InWorld);
    // Releases what the driver holds below its connections and marks it for destruction.
    virtual void LowLevelDestroy();
    ENetMode GetNetMode() const;

    // The changed-property tracker shared by every connection for Object, made from its
    // class's layout on first request.
    TSharedPtr<FRepChangeTracker> FindOrCreatePropertyTracker(UObject* Object);
    TSharedPtr<FRepLayout> FindOrCreateClassLayout(UClass* Class);
    TSharedPtr<FRepLayout> FindOrCreateFunctionLayout(UFunction* Function);
    // The destruction record of Actor under its GUID, filled from the actor now.
    FActorDestructionInfo* CreateDestructionRecord(AActor* Actor);

    // Adds an accepted client connection and queues, for that client, the destruction of every
    // startup actor (static GUID) destroyed before it joined. Bodies of this block in
    // NetDriverSupplements.cpp.
    void RegisterClientConnection(UNetConnection* Connection);
    // The replication layout of Struct shared by the connections, made on first request.
    TSharedPtr<FRepLayout> FindOrCreateStructLayout(UScriptStruct* Struct);

    // Writes one remote call of Function on Actor (on SubObject of Actor when given) into the
    // actor's channel of Connection; ProcessRemoteFunction calls it once per target connection.
    // Calls that cannot go are dropped; a full reliable buffer closes the connection.
    // Body in NetDriverRemoteFunction.cpp.
    void SendRemoteFunction(AActor* Actor, UObject* SubObject, UNetConnection* Connection, UFunction* Function,
                            void* Parameters, FOutParamRecord* OutParms, FFrame* Stack, bool bIsServer);

    // A peer driver connects equals rather than a server and its clients.
    bool bIsPeer = false;
    // "<NetDriverName> <object name>", with "(PEER)" right after the name of a peer driver; the
    // driver's log lines start with it. Body in NetDriverSupplements.cpp.
    FString DescribeDriver() const;

private:
    // The replication pass's service of one connection: its priority list, replication up to
    // saturation, and the leftovers marked for the next pass. Body in NetDriverReplication.cpp.
    int32 ServeConnection(UNetConnection* Connection, const FReplicationPassFrame& Frame);
    // Logs the four relevancy dump lists and empties them. Body in NetDriverReplication.cpp.
    void SummarizeRelevancyDump();

    // Server: reports to the world's network manager, once, when too many clients stopped
    // receiving, sending or answering in time. Body in NetDriverStandby.cpp.
    void DetectStandby();
    // Draws a box around each actor near the local view that is dormant or has a channel on the
    // watched connection. Body in NetDriverDormancyDraw.cpp.
    void DrawDormancyDebugBoxes();

    // Handles of the three tick-event bindings; 0 while unbound.
    uint64 TickDispatchDelegateHandle = 0;
    uint64 TickFlushDelegateHandle = 0;
    uint64 PostTickFlushDelegateHandle = 0;
};

// Network settings of the engine ini.
class UNetworkSettings : public UObject
{
    VT_DECLARE_CLASS(UNetworkSettings, UObject, CLASS_Config, 0, "/Script/Engine", "Engine")
public:
    explicit UNetworkSettings(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    bool bVerifyPeer = false;
};

// Whether the process also runs a client (a listen server's answer to GetNetMode).
extern bool GIsClient;
