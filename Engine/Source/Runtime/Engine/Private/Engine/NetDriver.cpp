/*
 * Base network driver that owns the server connection, the client connection list, replication
 * layout caches and actor destruction records. PostInitProperties creates the GUID cache and field
 * table registry on non-default instances. InitBase resolves the connection class and notify
 * target. AttachToWorld binds DispatchIncoming, FlushOutgoing and AfterFlush to the world's tick
 * events, and DetachFromWorld removes them. Each frame, dispatch advances Time and reaps closed
 * client connections, while flush replicates, sends voice and ticks connections. Shutdown, then
 * FinishDestroy, tear connections down. Transport-specific methods end in a fatal error unless a
 * subclass overrides them.
 */
#include "Engine/NetDriver.h"

#include "Engine/Channel.h"
#include "Components/SceneComponent.h"
#include "Engine/ActorChannel.h"
#include "Engine/ChildConnection.h"
#include "Engine/Level.h"
#include "Engine/NetConnection.h"
#include "Engine/PackageMapClient.h"
#include "Engine/World.h"
#include "EngineConsoleVariables.h"
#include "GameFramework/Actor.h"
#include "Internationalization/Text.h"
#include "Misc/FatalError.h"
#include "Net/DataBunch.h"
#include "Net/NetControlMessage.h"
#include "Net/NetLog.h"
#include "Net/NetworkNotify.h"
#include "Net/RepLayout.h"
#include "UObject/Class.h"
#include "UObject/Function.h"
#include "UObject/ObjectCommands.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"

VT_DEFINE_LOG_CATEGORY(LogNet)

bool GIsClient = true;

// Properties marked CPF_Config are filled from configuration; connections, world, connection class
// and Time are registered with no flags.
VT_IMPLEMENT_CLASS(UNetDriver, UObject,
    VT_PROPERTY(NetConnectionClassName, CPF_Config)
    VT_PROPERTY(MaxDownloadSize, CPF_Config)
    VT_PROPERTY(bClampListenServerTickRate, CPF_Config)
    VT_PROPERTY(NetServerMaxTickRate, CPF_Config)
    VT_PROPERTY(MaxInternetClientRate, CPF_Config)
    VT_PROPERTY(MaxClientRate, CPF_Config)
    VT_PROPERTY(ServerTravelPause, CPF_Config)
    VT_PROPERTY(SpawnPrioritySeconds, CPF_Config)
    VT_PROPERTY(RelevantTimeout, CPF_Config)
    VT_PROPERTY(KeepAliveTime, CPF_Config)
    VT_PROPERTY(InitialConnectTimeout, CPF_Config)
    VT_PROPERTY(ConnectionTimeout, CPF_Config)
    VT_PROPERTY(ServerConnection, 0)
    VT_PROPERTY(ClientConnections, 0)
    VT_PROPERTY(World, 0)
    VT_PROPERTY(NetConnectionClass, 0)
    VT_PROPERTY(NetDriverName, CPF_Config)
    VT_PROPERTY(Time, 0))

VT_IMPLEMENT_CLASS(UNetworkSettings, UObject,
    VT_PROPERTY(bVerifyPeer, CPF_Config))

namespace
{
    // Shared body for the base methods that a transport subclass must override; calling one on the
    // base reports a fatal error naming the method.
    void PureVirtual(const TCHAR* Name)
    {
        VT_FATAL_ERROR(TEXT("Pure virtual not implemented (%s)"), Name);
    }
}

UNetDriver::UNetDriver(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
{
}

bool UNetDriver::IsAvailable() const
{
    PureVirtual(TEXT("UNetDriver::IsAvailable"));
    return false;
}

// The notify target is stored even when the connection class fails to resolve; the other arguments
// are ignored by the base.
bool UNetDriver::InitBase(bool, FNetworkNotify* InNotify, const FURL&, bool, FString&)
{
    const bool bResolved = ResolveConnectionClass();
    NotifyTarget = InNotify;
    return bResolved;
}

bool UNetDriver::InitConnect(FNetworkNotify*, const FURL&, FString&)
{
    PureVirtual(TEXT("UNetDriver::InitConnect"));
    return false;
}

bool UNetDriver::InitListen(FNetworkNotify*, FURL&, bool, FString&)
{
    PureVirtual(TEXT("UNetDriver::InitListen"));
    return false;
}

// Loads the named class only when no class is set yet, so an already assigned class wins. An empty
// name with no class yields false.
bool UNetDriver::ResolveConnectionClass()
{
    if (NetConnectionClass == nullptr && !NetConnectionClassName.IsEmpty())
    {
        NetConnectionClass =
            LoadClassOfBase(UNetConnection::StaticClass(), nullptr, *NetConnectionClassName, nullptr, 0, nullptr);
    }
    return NetConnectionClass != nullptr;
}

// Every client is sent the failure message and flushed before any is cleaned up, so each message
// goes out while all connections still exist.
void UNetDriver::Shutdown()
{
    if (ServerConnection != nullptr)
    {
        ServerConnection->Close();
        ServerConnection->FlushPacket();
    }
    const FString HostClosed =
        FText::CreateLocalizedText(TEXT("Host closed the connection."), TEXT("NetworkErrors"), TEXT("HostClosedConnection"))
            .ToString();
    for (int32 Index = 0; Index < ClientConnections.Num(); ++Index)
    {
        SendFailureControlMessage(ClientConnections[Index], HostClosed);
        ClientConnections[Index]->FlushPacket(true);
    }
    // Cleanup can shrink ClientConnections, so the loop walks backwards and re-checks the index
    // before each access.
    for (int32 Index = ClientConnections.Num() - 1; Index >= 0; --Index)
    {
        if (Index < ClientConnections.Num())
        {
            ClientConnections[Index]->Cleanup();
        }
    }
}

// Only nonzero handles are removed, so a repeated call is harmless. With no World set, nothing is
// cleared, including NotifyTarget.
void UNetDriver::DetachFromWorld()
{
    if (World != nullptr)
    {
        if (TickDispatchDelegateHandle != 0)
        {
            World->OnTickDispatch.RemoveByHandle(TickDispatchDelegateHandle);
        }
        if (TickFlushDelegateHandle != 0)
        {
            World->OnTickFlush.RemoveByHandle(TickFlushDelegateHandle);
        }
        if (PostTickFlushDelegateHandle != 0)
        {
            World->OnPostTickFlush.RemoveByHandle(PostTickFlushDelegateHandle);
        }
        TickDispatchDelegateHandle = TickFlushDelegateHandle = PostTickFlushDelegateHandle = 0;
        World = nullptr;
        NotifyTarget = nullptr;
    }
}

// Unbinds from any previous world first, so repeated calls never leave two sets of tick bindings.
// A null world leaves the driver detached.
void UNetDriver::AttachToWorld(UWorld* InWorld)
{
    // Only the tick bindings move; a subclass's detach also lets go of its transport.
    UNetDriver::DetachFromWorld();
    if (InWorld != nullptr)
    {
        World = InWorld;
        // The world is the notify target once it takes connections and channels.
        NotifyTarget = dynamic_cast<FNetworkNotify*>(InWorld);
        // Keeping each handle is what lets DetachFromWorld unbind exactly these three delegates.
        TickDispatchDelegateHandle = InWorld->OnTickDispatch.AddRaw(this, &UNetDriver::DispatchIncoming);
        TickFlushDelegateHandle = InWorld->OnTickFlush.AddRaw(this, &UNetDriver::FlushOutgoing);
        PostTickFlushDelegateHandle = InWorld->OnPostTickFlush.AddRaw(this, &UNetDriver::AfterFlush);
    }
}

// Unlike AttachToWorld, a non-null world is only stored here: no tick delegates are bound and
// NotifyTarget is left as it was.
void UNetDriver::SetWorld(UWorld* InWorld)
{
    if (InWorld == nullptr)
    {
        DetachFromWorld();
        World = nullptr;
    }
    else
    {
        World = InWorld;
    }
}

void UNetDriver::LowLevelDestroy()
{
    // Subclass resources are released before the object is marked for destruction.
    ReleaseLowLevel();
    MarkPendingKill();
}

FString UNetDriver::LowLevelGetNetworkNumber()
{
    PureVirtual(TEXT("UNetDriver::LowLevelGetNetworkNumber"));
    return FString();
}

// Empty in the base; LowLevelDestroy calls it as the hook for subclasses.
void UNetDriver::ReleaseLowLevel()
{
}

void UNetDriver::ProcessRemoteFunction(AActor*, UFunction*, void*, FOutParamRecord*, FFrame*, UObject*)
{
    PureVirtual(TEXT("UNetDriver::ProcessRemoteFunction"));
}

// Advances the driver clock on each dispatch tick. As a server it also cleans up client
// connections in state USOCK_Closed, walking backwards and re-checking the bound because Cleanup
// can shrink the array.
void UNetDriver::DispatchIncoming(float DeltaTime)
{
    Time += DeltaTime;
    DetectStandby();
    if (ServerConnection == nullptr)
    {
        for (int32 Index = ClientConnections.Num() - 1; Index >= 0; --Index)
        {
            if (Index < ClientConnections.Num() && ClientConnections[Index]->State == USOCK_Closed)
            {
                ClientConnections[Index]->Cleanup();
            }
        }
    }
}

void UNetDriver::FlushOutgoing(float DeltaSeconds)
{
    // Only the first client's InternalAck flag is checked, and replication needs at least one
    // client.
    if (IsServer() && ClientConnections.Num() > 0 && !ClientConnections[0]->InternalAck)
    {
        ReplicateActorsToClients(DeltaSeconds);
    }
    // A client sends voice to its server connection and ticks it; a server sends voice to its
    // clients instead.
    if (ServerConnection != nullptr)
    {
        SendLocalVoiceToServer();
        ServerConnection->Tick();
    }
    else
    {
        SendLocalVoiceToClients();
    }
    for (int32 Index = 0; Index < ClientConnections.Num(); ++Index)
    {
        ClientConnections[Index]->Tick();
    }
    // Dormancy debug boxes are drawn only while the console variable is positive.
    if (EngineConsoleVariables::CVarNetDormancyDraw.GetValueOnGameThread() > 0)
    {
        DrawDormancyDebugBoxes();
    }
}

void UNetDriver::AfterFlush()
{
    // The voice interface's per-frame processing comes with the online voice layer.
}

void UNetDriver::SendLocalVoiceToClients()
{
    // Local voice packets come from the online voice layer; without it there are none.
}

void UNetDriver::SendLocalVoiceToServer()
{
    // Local voice packets come from the online voice layer; without it there are none.
}

// Any driver without a server connection counts as a server, including one that has not connected
// yet.
bool UNetDriver::IsServer() const
{
    return ServerConnection == nullptr;
}

// For example, no server connection with GIsClient true gives NM_ListenServer, and with false
// gives NM_DedicatedServer. Any server connection gives NM_Client.
ENetMode UNetDriver::GetNetMode() const
{
    if (IsServer())
    {
        return GIsClient ? NM_ListenServer : NM_DedicatedServer;
    }
    return NM_Client;
}

void UNetDriver::PruneGuidCache()
{
    // The class default object never gets a cache, so this is a no-op there.
    if (NetGuidCache)
    {
        NetGuidCache->CleanReferences();
    }
}

// Drops the actor's property tracker on every side, then on a server clears it from each client
// connection. A connection with an open actor channel has that channel closed. Otherwise a
// destruction GUID is queued when bRecordDue holds or the connection holds the actor as dormant.
void UNetDriver::NotifyActorDestroyed(AActor* Actor, bool IsSeamlessTravel)
{
    PropertyTrackers.Remove(TWeakObjectPtr<UObject>(Actor));
    if (!IsServer())
    {
        return;
    }
    // For example, an actor with a stable name and ROLE_SimulatedProxy remote role, outside
    // seamless travel, is due. If any one condition fails, only dormancy can queue a record.
    const bool bRecordDue =
        Actor->IsFullNameStableForNetworking() && Actor->GetRemoteRole() != ROLE_None && !IsSeamlessTravel;
    FActorDestructionInfo* Record = nullptr;
    for (int32 Index = ClientConnections.Num() - 1; Index >= 0; --Index)
    {
        UNetConnection* Connection = ClientConnections[Index];
        if (Actor->bNetTemporary)
        {
            Connection->SentTemporaries.Remove(Actor);
        }
        if (UActorChannel** Channel = Connection->ActorChannelMap.Find(TWeakObjectPtr<AActor>(Actor)))
        {
            static_cast<UChannel*>(*Channel)->Close();
        }
        else if (bRecordDue || Connection->DormantSet.Contains(Actor) || Connection->RecentDormantSet.Contains(Actor))
        {
            // The record is created once, on first need, and its GUID is shared by every
            // connection that queues it. No record is made if no connection needs one.
            if (Record == nullptr)
            {
                Record = CreateDestructionRecord(Actor);
            }
            Connection->PendingDestroyGuids.Add(Record->NetGUID);
        }
        // Candidate and dormancy entries are removed for every connection, whether or not a
        // channel or record was involved.
        const int32 Candidate = Connection->OwnerOnlyCandidates.Find(Actor);
        if (Candidate != INDEX_NONE)
        {
            Connection->OwnerOnlyCandidates.RemoveAt(Candidate);
        }
        Connection->RecentDormantSet.Remove(Actor);
        Connection->DormantReplicators.Remove(TWeakObjectPtr<AActor>(Actor));
        Connection->DormantSet.Remove(Actor);
    }
}

// Finds or adds the record keyed by the actor's GUID, so a repeat for the same GUID overwrites one
// entry. Without a GUID cache, every actor uses a default FNetworkGUID key.
FActorDestructionInfo* UNetDriver::CreateDestructionRecord(AActor* Actor)
{
    const FNetworkGUID NetGUID = NetGuidCache ? NetGuidCache->AcquireGUID(Actor) : FNetworkGUID();
    FActorDestructionInfo* Record = DestroyedStartupActors.Find(NetGUID);
    if (Record == nullptr)
    {
        Record = &DestroyedStartupActors.Add(NetGUID, FActorDestructionInfo());
    }
    const USceneComponent* Root = Actor->GetRootComponent();
    // An actor without a root component records the origin.
    Record->DestroyedPosition = Root != nullptr ? Root->GetComponentLocation() : FVector(0.f, 0.f, 0.f);
    Record->NetGUID = NetGUID;
    Record->Level = TWeakObjectPtr<UObject>(Actor->GetOuter());
    Record->PathName = Actor->GetName();
    ULevel* Level = Actor->GetLevel();
    // Actors with no level, or in their owning world's persistent level, get an empty streaming
    // level name; the rest use their level's package name.
    const bool bPersistent = Level == nullptr || (Level->OwningWorld != nullptr && Level->OwningWorld->PersistentLevel == Level);
    Record->StreamingLevelName = bPersistent ? FName() : Level->GetOutermost()->GetFName();
    return Record;
}

// The child shares the parent's package map, state, host and net speed but gets a fresh URL
// otherwise. It joins the parent's Children, not this driver's ClientConnections.
UChildConnection* UNetDriver::CreateChildConnection(UNetConnection* Parent)
{
    UChildConnection* Child = NewObject<UChildConnection>(GetTransientPackageObject());
    Child->Driver = this;
    Child->URL = FURL();
    Child->URL.Host = Parent->URL.Host;
    Child->State = Parent->State;
    Child->PackageMap = Parent->PackageMap;
    Child->CurrentNetSpeed = Parent->CurrentNetSpeed;
    Child->Parent = Parent;
    Parent->Children.Add(Child);
    return Child;
}

ISocketSubsystem* UNetDriver::GetSocketSubsystem()
{
    PureVirtual(TEXT("UNetDriver::GetSocketSubsystem"));
    return nullptr;
}

void UNetDriver::ResetWorldState()
{
    // Property trackers and replication layouts are kept; only startup destruction records and
    // class field tables are reset.
    DestroyedStartupActors.Empty();
    if (ClassNetCaches)
    {
        ClassNetCaches->ClearTables();
    }
}

bool UNetDriver::IsNetResourceValid()
{
    PureVirtual(TEXT("UNetDriver::IsNetResourceValid"));
    return false;
}

void UNetDriver::PostInitProperties()
{
    Super::PostInitProperties();
    // The class default object gets no caches or role fields; every other instance gets its own
    // GUID cache and field table registry.
    if (!HasAnyFlags(RF_ClassDefaultObject))
    {
        // The actor class registers with the game framework; until it exists there are no
        // role properties to swap.
        if (UClass* ActorClass = static_cast<UClass*>(StaticFindObject(UClass::StaticClass(), nullptr,
                                                                       TEXT("/Script/Engine.Actor"), true)))
        {
            RoleProperty = FindField(ActorClass, TEXT("Role"));
            RemoteRoleProperty = FindField(ActorClass, TEXT("RemoteRole"));
        }
        NetGuidCache = MakeShared<FNetGUIDCache>(this);
        ClassNetCaches = MakeShared<FNetFieldTableRegistry>();
    }
    // Runs on every instance, overwriting whatever name the driver held after the base call.
    NetDriverName = FName(TEXT("GameNetDriver"));
}

void UNetDriver::FinishDestroy()
{
    if (!HasAnyFlags(RF_ClassDefaultObject))
    {
        if (ServerConnection != nullptr)
        {
            ServerConnection->Cleanup();
        }
        // Each pass removes the first entry, either through Cleanup or the explicit Remove, so the
        // loop always ends.
        while (ClientConnections.Num() > 0)
        {
            UNetConnection* Connection = ClientConnections[0];
            Connection->Cleanup();
            // Cleanup removes the connection; one already detached from this driver is dropped here.
            ClientConnections.Remove(Connection);
        }
        // Connections are cleaned up before the world bindings are dropped.
        DetachFromWorld();
        // Package maps that outlive the driver keep the cache, but not the driver.
        if (NetGuidCache)
        {
            NetGuidCache->Driver = nullptr;
        }
        NetGuidCache.Reset();
    }
    Super::FinishDestroy();
}

// Trackers are cached per object by weak pointer. A new tracker is initialized from the class
// layout, which is built first if the class has none yet.
TSharedPtr<FRepChangeTracker> UNetDriver::FindOrCreatePropertyTracker(UObject* Object)
{
    const TWeakObjectPtr<UObject> Key(Object);
    if (TSharedPtr<FRepChangeTracker>* Found = PropertyTrackers.Find(Key))
    {
        return *Found;
    }
    TSharedPtr<FRepChangeTracker> Tracker = MakeShared<FRepChangeTracker>();
    FindOrCreateClassLayout(Object->GetClass())->InitChangeTracker(*Tracker);
    PropertyTrackers.Add(Key, Tracker);
    return Tracker;
}

// Class and function layouts share the RepLayouts map keyed by weak pointer, so each class or
// function builds its layout only once.
TSharedPtr<FRepLayout> UNetDriver::FindOrCreateClassLayout(UClass* Class)
{
    const TWeakObjectPtr<UObject> Key(Class);
    if (TSharedPtr<FRepLayout>* Found = RepLayouts.Find(Key))
    {
        return *Found;
    }
    TSharedPtr<FRepLayout> Layout = MakeShared<FRepLayout>();
    Layout->BuildFromClass(Class);
    RepLayouts.Add(Key, Layout);
    return Layout;
}

// Same caching as the class layout, but the layout is built with BuildFromFunction.
TSharedPtr<FRepLayout> UNetDriver::FindOrCreateFunctionLayout(UFunction* Function)
{
    const TWeakObjectPtr<UObject> Key(Function);
    if (TSharedPtr<FRepLayout>* Found = RepLayouts.Find(Key))
    {
        return *Found;
    }
    TSharedPtr<FRepLayout> Layout = MakeShared<FRepLayout>();
    Layout->BuildFromFunction(Function);
    RepLayouts.Add(Key, Layout);
    return Layout;
}
