/*
 * Carries one replicated actor and its sub-objects over a network connection, with a server path
 * that writes state and a client path that reads it. On the server, SetChannelActor binds the
 * actor, and ReplicateActor puts actor properties, sub-object blocks (through
 * AActor::WriteReplicatedSubobjects and SendSubobjectState) and deletion markers into one bunch
 * and sends it. On the client, ReceivedBunch either hands a bunch to ProcessBunch at once or holds
 * a copy while GUIDs are unresolved, older bunches wait, or another channel for the same actor
 * GUID is finishing; Tick drains the held copies through ProcessQueuedBunches. Replicators are
 * keyed by weak object pointer and move to and from the connection's DormantReplicators, so state
 * can outlive a dormant channel. The connection's ActorChannelMap, DormantSet, HeldActorBunchBytes
 * and KeepProcessingActorChannelBunchesMap are shared by every actor channel on it.
 */
#include "Engine/ActorChannel.h"

#include "Components/ActorComponent.h"
#include "Components/SceneComponent.h"
#include "DebugDrawing.h"
#include "Engine/ChildConnection.h"
#include "Engine/NetConnection.h"
#include "Engine/NetDriver.h"
#include "Engine/PackageMapClient.h"
#include "Engine/World.h"
#include "GenericPlatform/GenericPlatformMisc.h"
#include "GameFramework/Actor.h"
#include "HAL/ConsoleObjectRegistrant.h"
#include "HAL/IConsoleManager.h"
#include "Math/Box.h"
#include "Math/Color.h"
#include "Misc/LogRedirector.h"
#include "Misc/OutputDevice.h"
#include "Net/DataBunch.h"
#include "Net/DataReplication.h"
#include "Net/NetControlMessage.h"
#include "Net/NetLog.h"
#include "Net/RepLayout.h"
#include "UObject/Class.h"
#include "UObject/CoreNet.h"
#include "UObject/ReflectionTraits.h"

#include <algorithm>

// Registers UActorChannel under UObject with Actor as its listed reflected property.
VT_IMPLEMENT_CLASS(UActorChannel, UObject,
    VT_PROPERTY(Actor, 0))

namespace ActorChannelConsoleVariables
{
    // HoldBunch checks this bound against the connection-wide total, not per channel, and reads it
    // on each call. Example with the default of 1,048,576: 1,048,000 bytes already held plus a
    // 1,000-byte bunch gives 1,049,000, which is over, so the bunch is refused.
    TConsoleVariableRegistrant<int32> CVarMaxHeldActorBunchBytes(TEXT("net.MaxHeldActorBunchBytes"), 1024 * 1024,
        TEXT("Bytes a client's actor channels may hold, over one connection, in bunches waiting for their GUIDs to load; beyond it the client closes the connection."),
        EConsoleObjectFlags::None);
}

namespace
{
    // Yields null when there is no connection or its package map is not a UPackageMapClient;
    // callers then skip the package-map step.
    UPackageMapClient* PackageMapOf(UNetConnection* Connection)
    {
        return Connection != nullptr ? Cast<UPackageMapClient>(Connection->PackageMap) : nullptr;
    }

    FNetGUIDCache* GuidCacheOf(UNetConnection* Connection)
    {
        // Null when the connection or its driver is missing, so callers test the result before
        // use.
        return Connection != nullptr && Connection->Driver != nullptr ? Connection->Driver->NetGuidCache.Get() : nullptr;
    }

    bool IsServerConnection(const UNetConnection* Connection)
    {
        // True when the local driver is the server, which decides which side of the content-block
        // format is written or read.
        return Connection != nullptr && Connection->Driver != nullptr && Connection->Driver->IsServer();
    }

    // The object lives inside Outer (its outer chain reaches it).
    bool LiesInside(const UObject* Object, const UObject* Outer)
    {
        // The walk starts at Object's direct outer, so Object itself is not counted as lying
        // inside itself.
        for (const UObject* Step = Object->GetOuter(); Step != nullptr; Step = Step->GetOuter())
        {
            if (Step == Outer)
            {
                return true;
            }
        }
        return false;
    }

    void ListActorChannels(UWorld* World)
    {
        // On a client this is the server connection; on a server only the first client connection
        // is listed.
        UNetConnection* Connection = UActorChannel::ConnectionForConsole(World);
        if (Connection == nullptr)
        {
            return;
        }
        TMap<UClass*, int32> Counts;
        for (const TPair<TWeakObjectPtr<AActor>, UActorChannel*>& Pair : Connection->ActorChannelMap)
        {
            AActor* Actor = Pair.Key.Get();
            if (Actor == nullptr)
            {
                continue;
            }
            UClass* Class = Actor->GetClass();
            // Blueprint-generated classes fold into their nearest ancestor whose class is not
            // BlueprintGeneratedClass, so two blueprint subclasses of one native class count
            // together.
            while (Class != nullptr && Class->GetClass()->GetName() == TEXT("BlueprintGeneratedClass"))
            {
                Class = Class->GetSuperClass();
            }
            ++Counts.FindOrAdd(Class);
        }
        TArray<TPair<UClass*, int32>> Sorted;
        for (const TPair<UClass*, int32>& Pair : Counts)
        {
            Sorted.Add(Pair);
        }
        // Descending by count; the stable sort keeps the map's order among classes with equal
        // counts.
        std::stable_sort(Sorted.begin(), Sorted.end(),
            [](const TPair<UClass*, int32>& A, const TPair<UClass*, int32>& B) { return A.Value > B.Value; });
        // The report is built and left unwritten, as the command always did.
        (void)Sorted;
    }

    void ListNetGUIDs(UWorld* World)
    {
        UNetConnection* Connection = UActorChannel::ConnectionForConsole(World);
        // Nothing is dumped when the connection has no client package map.
        if (UPackageMapClient* PackageMap = PackageMapOf(Connection))
        {
            PackageMap->DumpGUIDTable(*GLogRedirector);
        }
    }

    void DeleteDormantActor(UWorld* World)
    {
        UNetConnection* Connection = UActorChannel::ConnectionForConsole(World);
        if (Connection == nullptr)
        {
            return;
        }
        AActor* Actor = nullptr;
        // Takes whatever actor the set yields first; with an empty set the command does nothing.
        for (AActor* Candidate : Connection->DormantSet)
        {
            Actor = Candidate;
            break;
        }
        if (Actor == nullptr)
        {
            return;
        }
        FBox Box;
        for (UActorComponent* Component : Actor->OwnedComponents)
        {
            if (const USceneComponent* Scene = Cast<USceneComponent>(Component))
            {
                // Each scene component grows the box by its bounds' two corners, e.g. origin
                // (0,0,0) with extent (1,2,3) adds (-1,-2,-3) and (1,2,3).
                Box += Scene->Bounds.Origin - Scene->Bounds.BoxExtent;
                Box += Scene->Bounds.Origin + Scene->Bounds.BoxExtent;
            }
        }
        // Drawn as a persistent red box lasting 30 seconds, before the actor is destroyed.
        DrawDebugBox(World, Box.GetCenter(), Box.GetExtent(), FColor(255, 0, 0), true, 30.f);
        Actor->Destroy(false, true);
    }

    // Each command registers when its static object is constructed, so no call is needed to make
    // them available.
    FAutoConsoleCommandWithWorld ListActorChannelsCommand(TEXT("net.ListActorChannels"), TEXT("Lists open actor channels"),
        FConsoleCommandWithWorldDelegate::CreateStatic(&ListActorChannels));
    FAutoConsoleCommandWithWorld ListNetGUIDsCommand(TEXT("net.ListNetGUIDs"), TEXT("Lists NetGUIDs for actors"),
        FConsoleCommandWithWorldDelegate::CreateStatic(&ListNetGUIDs));
    FAutoConsoleCommandWithWorld DeleteDormantActorCommand(TEXT("net.DeleteDormantActor"), TEXT("Lists open actor channels"),
        FConsoleCommandWithWorldDelegate::CreateStatic(&DeleteDormantActor));
}

UActorChannel::UActorChannel(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
    , bOpenAckSeen(0)
    , bReplicatingNow(0)
{
    // Subclasses (tests, tools) register themselves when they want the type.
    if (GetClass() == StaticClass())
    {
        // Only an exact UActorChannel fills the Actor slot of the channel-class table.
        ChannelClasses[EChannelType::Actor] = StaticClass();
    }
    // Every instance, subclasses included, reports the actor channel type.
    ChType = EChannelType::Actor;
}

UNetConnection* UActorChannel::ConnectionForConsole(UWorld* World)
{
    UNetDriver* Driver = World != nullptr ? World->NetDriver : nullptr;
    if (Driver == nullptr)
    {
        return nullptr;
    }
    if (Driver->ServerConnection != nullptr)
    {
        return Driver->ServerConnection;
    }
    // With neither a server connection nor any client connection the console commands get null and
    // do nothing.
    return Driver->ClientConnections.Num() > 0 ? Driver->ClientConnections[0] : nullptr;
}

void UActorChannel::Init(UNetConnection* InConnection, int32 InChIndex, bool bInOpenedLocally)
{
    Super::Init(InConnection, InChIndex, bInOpenedLocally);
    UNetDriver* Driver = InConnection != nullptr ? InConnection->Driver : nullptr;
    if (Driver != nullptr)
    {
        LastRelevantTime = Driver->Time;
        // Backdates the last update by SpawnPrioritySeconds: with Time 100 and 1 second it becomes
        // 99, so a new channel already shows that much time since its last update.
        LastUpdateTime = Driver->Time - double(Driver->SpawnPrioritySeconds);
    }
}

// ---- server ----

void UActorChannel::SetChannelActor(AActor* InActor)
{
    // The actor is stored even when there is no connection; only the registration below needs one.
    Actor = InActor;
    if (Connection == nullptr)
    {
        return;
    }
    // A reused index: the previous channel here may have left reliable sequences undelivered.
    // Empty reliable bunches take every one of them again, so the peer's sequence continues
    // without a gap (duplicates are dropped there). A full reliable window ends the catch-up.
    if (ChIndex >= 0 && Connection->PendingReliableSeq[ChIndex] > 0)
    {
        // Example: Pending 5 and LastSent 8 set OutReliableSeq to 4, the loop runs for 5, 6, 7 and
        // 8, and afterwards OutReliableSeq returns to 8 and Pending to 0.
        const int32 LastSent = Connection->OutReliableSeq[ChIndex];
        Connection->OutReliableSeq[ChIndex] = Connection->PendingReliableSeq[ChIndex] - 1;
        // Connection is checked on every pass and after the loop, so the catch-up stops if it has
        // become null during sending.
        while (Connection != nullptr && Connection->PendingReliableSeq[ChIndex] <= LastSent)
        {
            FOutgoingBunch Bunch(this, false);
            if (Bunch.HasError())
            {
                VT_LOG(LogNet, Warning,
                    TEXT("SetChannelActor: channel %d stops re-sending old reliable sequences at %d of %d: the reliable window is full"),
                    ChIndex, Connection->PendingReliableSeq[ChIndex], LastSent);
                break;
            }
            Bunch.bReliable = 1;
            SendBunch(&Bunch, false);
            if (Connection != nullptr)
            {
                ++Connection->PendingReliableSeq[ChIndex];
            }
        }
        if (Connection == nullptr)
        {
            return;
        }
        Connection->OutReliableSeq[ChIndex] = LastSent;
        Connection->PendingReliableSeq[ChIndex] = 0;
    }
    if (Actor != nullptr)
    {
        // Registers this channel as the actor's channel; ForgetActorChannelEntry later removes the
        // entry only while it still names this channel.
        Connection->ActorChannelMap.Add(TWeakObjectPtr<AActor>(Actor), this);
        OwnReplicator = FindOrAddReplicator(Actor).Get();
        // An actor with an open channel is taken out of both dormant sets, so it is no longer
        // treated as dormant on this connection.
        Connection->DormantSet.Remove(Actor);
        Connection->RecentDormantSet.Remove(Actor);
    }
}

void UActorChannel::SetChannelActorForDestroy(FActorDestructionInfo* DestructionInfo)
{
    // A closing channel, a missing connection or missing destruction info sends nothing.
    if (Closing || Connection == nullptr || DestructionInfo == nullptr)
    {
        return;
    }
    // Only a ready or connecting connection gets the destruction bunch.
    if (Connection->State != USOCK_Ready && Connection->State != USOCK_Connecting)
    {
        return;
    }
    FOutgoingBunch Bunch(this, true);
    if (Bunch.HasError())
    {
        return;
    }
    Bunch.bReliable = 1;
    if (Connection->PackageMap != nullptr)
    {
        // The destroyed actor is named by its level, NetGUID and path name from the destruction
        // info; without a package map the bunch is still sent reliable but without this reference.
        Connection->PackageMap->WriteObject(Bunch, DestructionInfo->Level.Get(), DestructionInfo->NetGUID,
                                            DestructionInfo->PathName);
    }
    SendBunch(&Bunch, false);
}

TSharedPtr<FObjectReplicator> UActorChannel::FindOrAddReplicator(UObject* Object)
{
    const TWeakObjectPtr<UObject> Key(Object);
    // A replicator already on this channel is returned as is, without StartReplicating being
    // called again.
    if (TSharedPtr<FObjectReplicator>* Found = Replicators.Find(Key))
    {
        return *Found;
    }
    TSharedPtr<FObjectReplicator> Replicator;
    // A replicator kept by the connection from an earlier dormant channel is reused, so its state
    // carries over.
    if (TSharedPtr<FObjectReplicator>* Kept = Connection->DormantReplicators.Find(Key))
    {
        Replicator = *Kept;
    }
    if (!Replicator)
    {
        Replicator = MakeShared<FObjectReplicator>();
        Replicator->BindObject(Object, Connection, true);
    }
    Replicators.Add(Key, Replicator);
    // The replicator now belongs to this channel, so the connection's kept copy is dropped whether
    // or not one was found.
    Connection->DormantReplicators.Remove(Key);
    Replicator->StartReplicating(this);
    return Replicator;
}

bool UActorChannel::IsNetOwner() const
{
    UNetConnection* Owning = Actor != nullptr ? Actor->GetNetConnection() : nullptr;
    if (Owning == nullptr)
    {
        return false;
    }
    if (Owning == Connection)
    {
        return true;
    }
    UChildConnection* Child = Owning->AsChildConnection();
    // A child connection counts as owner when its parent is this channel's connection.
    return Child != nullptr && Child->Parent == Connection;
}

bool UActorChannel::ReplicateActor()
{
    // bReplicatingNow refuses a nested call while a replication pass is under way.
    if (bReplicatingNow || Connection == nullptr || Actor == nullptr)
    {
        return false;
    }
    FOutgoingBunch Bunch(this, false);
    if (Bunch.HasError())
    {
        return false;
    }
    bReplicatingNow = 1;
    uint32 RepFlags = 0;

    // No open packet yet means this is the first send: initial properties go out, and a
    // net-temporary actor is sent once, unreliable, with the close flag set.
    if (OpenPacketId.First == -1)
    {
        RepFlags |= RepFlag_Initial;
        Bunch.bClose = Actor->bNetTemporary ? 1 : 0;
        Bunch.bReliable = Actor->bNetTemporary ? 0 : 1;
    }
    else if (!bOpenAckSeen && OpenAcked)
    {
        // On the first pass after the open is acked, every replicator is forced to send its
        // unreliable properties again.
        bOpenAckSeen = 1;
        for (const TPair<TWeakObjectPtr<UObject>, TSharedPtr<FObjectReplicator>>& Pair : Replicators)
        {
            Pair.Value->ForceRefreshUnreliableProperties();
        }
    }

    if (IsNetOwner())
    {
        RepFlags |= RepFlag_NetOwner;
    }

    bool bWroteSomethingImportant = false;
    // New-actor data goes only into the first bunch of a channel opened on this side.
    if ((RepFlags & RepFlag_Initial) != 0 && OpenedLocally)
    {
        if (UPackageMapClient* PackageMap = PackageMapOf(Connection))
        {
            PackageMap->SerializeNewActor(Bunch, this, Actor);
        }
        Actor->OnNewActorWritten(Bunch);
        bWroteSomethingImportant = true;
    }

    // An autonomous proxy seen by a connection that does not own it replicates as simulated.
    const ENetRole ActualRemoteRole = Actor->GetRemoteRole();
    // The role is switched just for this pass and restored after sending, so the actor's own state
    // is unchanged once the call returns.
    const bool bDowngraded = ActualRemoteRole == ROLE_AutonomousProxy && (RepFlags & RepFlag_NetOwner) == 0;
    if (bDowngraded)
    {
        Actor->SetAutonomousProxy(false);
    }
    if (Actor->GetRemoteRole() == ROLE_SimulatedProxy)
    {
        RepFlags |= RepFlag_SimulatedProxy;
    }
    if (Actor->ReplicatedMovement.bRepPhysics)
    {
        RepFlags |= RepFlag_RepPhysics;
    }

    if (OwnReplicator != nullptr && OwnReplicator->ReplicateProperties(Bunch, RepFlags))
    {
        bWroteSomethingImportant = true;
    }
    if (Actor->WriteReplicatedSubobjects(this, &Bunch, RepFlags))
    {
        bWroteSomethingImportant = true;
    }

    // Sub-objects gone on this side: the client deletes its copies.
    TArray<TWeakObjectPtr<UObject>> Gone;
    for (const TPair<TWeakObjectPtr<UObject>, TSharedPtr<FObjectReplicator>>& Pair : Replicators)
    {
        // A weak key whose object is gone marks a sub-object deleted on this side.
        if (Pair.Key.Get() == nullptr)
        {
            Gone.Add(Pair.Key);
        }
    }
    for (const TWeakObjectPtr<UObject>& Key : Gone)
    {
        TSharedPtr<FObjectReplicator> Replicator = Replicators.FindRef(Key);
        // Writes a deletion marker in the content-block header layout: a 0 actor bit, the object's
        // GUID, a 0 stably-named bit and a class value of 0, which the reader's invalid class GUID
        // check treats as a deletion.
        Bunch.AppendBit(0);
        uint32 GuidValue = Replicator ? Replicator->ObjectGUID.Value : 0;
        Bunch << GuidValue;
        Bunch.AppendBit(0);
        uint32 NoClass = 0;
        Bunch << NoClass;
        // A deletion makes the whole bunch reliable so the client cannot miss it.
        Bunch.bReliable = 1;
        bWroteSomethingImportant = true;
        if (Replicator)
        {
            if (Replicator.Get() == OwnReplicator)
            {
                // OwnReplicator points into the map, so it is cleared before its entry goes.
                OwnReplicator = nullptr;
            }
            Replicator->Release();
        }
        Replicators.Remove(Key);
    }

    bool bSent = false;
    if (bWroteSomethingImportant && !Bunch.HasError())
    {
        // Each replicator learns the packet range and reliability of the send, which lets
        // ReceivedNak match lost packets later.
        const FPacketIdRange PacketRange = SendBunch(&Bunch, true);
        for (const TPair<TWeakObjectPtr<UObject>, TSharedPtr<FObjectReplicator>>& Pair : Replicators)
        {
            Pair.Value->PostSendBunch(PacketRange.First, PacketRange.Last, Bunch.bReliable != 0);
        }
        if (Actor != nullptr && Actor->bNetTemporary && Connection != nullptr)
        {
            // AddUnique keeps one entry per net-temporary actor however often it is sent.
            Connection->SentTemporaries.AddUnique(Actor);
        }
        bSent = true;
    }
    if (Connection != nullptr && Connection->Driver != nullptr)
    {
        // The update time advances even when nothing was sent.
        LastUpdateTime = Connection->Driver->Time;
    }

    if (bDowngraded && Actor != nullptr)
    {
        // ActualRemoteRole is the autonomous role here, so replication is switched back on and the
        // autonomous role restored.
        Actor->SetReplicates(ActualRemoteRole != ROLE_None);
        if (ActualRemoteRole == ROLE_AutonomousProxy)
        {
            Actor->SetAutonomousProxy(true);
        }
    }
    bReplicatingNow = 0;
    return bSent;
}

bool UActorChannel::SendSubobjectState(UObject* Object, FOutgoingBunch* Bunch, uint32 RepFlags)
{
    if (Object == nullptr || Bunch == nullptr)
    {
        return false;
    }
    if (FNetGUIDCache* Cache = GuidCacheOf(Connection))
    {
        // A sub-object gets a GUID before its first block, so the header can refer to it.
        if (!Cache->SupportsObject(Object))
        {
            Cache->IssueGUID(Object);
        }
    }
    const bool bNew = !Replicators.Contains(TWeakObjectPtr<UObject>(Object));
    if (bNew)
    {
        // The first block for a sub-object goes reliable so the client learns of it.
        Bunch->bReliable = 1;
    }
    const bool bWrote = FindOrAddReplicator(Object)->ReplicateProperties(*Bunch, RepFlags);
    if (bNew && !bWrote)
    {
        // The client learns of the sub-object even when nothing of it changed.
        BeginObjectBlock(Object, *Bunch);
        // An empty block with just a header and footer is written, and true is returned so the
        // bunch is sent.
        EndObjectBlock(Object, *Bunch, nullptr);
        return true;
    }
    return bWrote;
}

void UActorChannel::BeginObjectBlock(UObject* Object, FOutgoingBunch& Bunch)
{
    const bool bIsActor = Object == Actor;
    // The actor bit is 1 for the channel's own actor, and then nothing else is written for the
    // header.
    Bunch.AppendBit(bIsActor ? 1 : 0);
    if (bIsActor)
    {
        return;
    }
    Bunch << Object;
    // Only the server writes the stably-named bit and, for objects without stable names, their
    // class, which the client needs to create them; the reader follows the same rule.
    if (IsServerConnection(Connection))
    {
        const bool bStablyNamed = Object->IsNameStableForNetworking();
        Bunch.AppendBit(bStablyNamed ? 1 : 0);
        if (!bStablyNamed)
        {
            UObject* ObjectClass = Object->GetClass();
            Bunch << ObjectClass;
        }
    }
}

void UActorChannel::EndObjectBlock(UObject* Object, FOutgoingBunch& Bunch, FClassNetFieldTable* Table)
{
    if (Table == nullptr && Connection != nullptr && Connection->Driver != nullptr && Connection->Driver->ClassNetCaches)
    {
        // The field table comes from the driver's class cache when the caller gave none.
        Table = Connection->Driver->ClassNetCaches->GetTable(Object->GetClass());
    }
    if (Table == nullptr)
    {
        // Without a table the bunch is put in error, so ReplicateActor will not send it.
        Bunch.SetError();
        return;
    }
    uint32 MaxIndex = uint32(Table->GetMaxIndex());
    // The value equals its own bound minus one: with MaxIndex 5 it is written as 5 within the
    // range 0 to 5.
    Bunch.SerializeInt(MaxIndex, MaxIndex + 1);
}

void UActorChannel::QueueRemoteCallFor(UObject* Target, UFunction* Function, FOutgoingBunch& Bunch)
{
    if (Target == nullptr || Function == nullptr || Connection == nullptr)
    {
        return;
    }
    // Creates the target's replicator if it had none, so a remote call can queue on a sub-object
    // not yet replicated.
    FindOrAddReplicator(Target)->QueueRemoteCall(Function, Bunch);
}

void UActorChannel::AppendExportBunches(TArray<FOutgoingBunch*>& OutExportBunches)
{
    Super::AppendExportBunches(OutExportBunches);
    // After the hand-off the list is empty, so CleanUp no longer deletes these bunches.
    OutExportBunches.Append(HeldExportBunches);
    HeldExportBunches.Empty();
}

void UActorChannel::PrependMustBeMappedGuids(FOutgoingBunch* Bunch)
{
    // Held GUIDs move into the package map's required list before the base class writes the bunch,
    // and are cleared even when there is no client package map.
    if (HeldMustBeMappedGuids.Num() > 0)
    {
        if (UPackageMapClient* PackageMap = PackageMapOf(Connection))
        {
            PackageMap->LoadRequiredGUIDs.Append(HeldMustBeMappedGuids);
        }
        HeldMustBeMappedGuids.Empty();
    }
    Super::PrependMustBeMappedGuids(Bunch);
}

// ---- closing and dormancy ----

void UActorChannel::ForgetActorChannelEntry()
{
    // A newer channel for the same actor may own the entry already (a detached dormant channel
    // finishing its held bunches): only this channel's own entry goes.
    if (Actor == nullptr || Connection == nullptr)
    {
        return;
    }
    const TWeakObjectPtr<AActor> Key(Actor);
    // A channel whose entry was replaced leaves the map untouched.
    UActorChannel** Entry = Connection->ActorChannelMap.Find(Key);
    if (Entry != nullptr && *Entry == this)
    {
        Connection->ActorChannelMap.Remove(Key);
    }
}

void UActorChannel::MarkClosing()
{
    // The map entry goes before the base class closing, so later lookups no longer find this
    // channel.
    ForgetActorChannelEntry();
    Super::MarkClosing();
}

void UActorChannel::Close()
{
    // The base class closes first; with no actor there is no dormancy or replicator work.
    Super::Close();
    if (Actor == nullptr)
    {
        return;
    }
    bool bKeepReplicators = false;
    if (Connection != nullptr)
    {
        if (Dormant)
        {
            Connection->DormantSet.Add(Actor);
            // Replicators are kept for a dormant actor only when dormancy validation is on;
            // otherwise they are released.
            bKeepReplicators = ObjectReplicatorConsoleVariables::CVarNetDormancyValidate.GetValueOnGameThread() > 0;
        }
        ForgetActorChannelEntry();
    }
    // Actor is cleared before the replicators are released or kept.
    Actor = nullptr;
    ReleaseReplicators(bKeepReplicators);
}

void UActorChannel::ReleaseReplicators(bool bKeep)
{
    for (const TPair<TWeakObjectPtr<UObject>, TSharedPtr<FObjectReplicator>>& Pair : Replicators)
    {
        if (bKeep && Connection != nullptr)
        {
            // Kept replicators go to the connection, where FindOrAddReplicator on a later channel
            // can take them up again.
            Connection->DormantReplicators.Add(Pair.Key, Pair.Value);
            Pair.Value->DetachFromChannel(this);
        }
        else
        {
            Pair.Value->Release();
        }
    }
    Replicators.Empty();
    // The map is emptied, so OwnReplicator would otherwise point at a replicator no longer held
    // here.
    OwnReplicator = nullptr;
}

bool UActorChannel::ReadyForDormancy()
{
    for (const TPair<TWeakObjectPtr<UObject>, TSharedPtr<FObjectReplicator>>& Pair : Replicators)
    {
        // Replicators whose object is gone do not block dormancy; with no replicators the channel
        // is ready at once.
        if (Pair.Key.Get() != nullptr && !Pair.Value->ReadyForDormancy())
        {
            return false;
        }
    }
    return true;
}

void UActorChannel::StartBecomingDormant()
{
    for (const TPair<TWeakObjectPtr<UObject>, TSharedPtr<FObjectReplicator>>& Pair : Replicators)
    {
        Pair.Value->StartBecomingDormant();
    }
    // BecomeDormant clears this flag.
    bDormancyPending = 1;
}

void UActorChannel::BecomeDormant()
{
    bDormancyPending = 0;
    Dormant = 1;
    // Dormant is set before Close, so Close adds the actor to the DormantSet.
    Close();
}

bool UActorChannel::IsAnotherChannelFinishing() const
{
    if (Connection == nullptr || !ActorNetGUID.IsValid())
    {
        return false;
    }
    UActorChannel* const* Finishing = Connection->KeepProcessingActorChannelBunchesMap.Find(ActorNetGUID);
    // True only when the finishing entry for this actor's GUID names a different, non-null
    // channel.
    return Finishing != nullptr && *Finishing != nullptr && *Finishing != this;
}

bool UActorChannel::CleanUp(bool bForDestroy)
{
    // On a client the channel decides the actor's fate here; on a server only the temporaries list
    // is touched.
    const bool bIsClient = Connection != nullptr && Connection->Driver != nullptr && !Connection->Driver->IsServer();
    if (bIsClient && Actor != nullptr)
    {
        if (Actor->bTearOff)
        {
            // A torn-off actor is kept locally, taking authority and stopping replication.
            Actor->Role = ROLE_Authority;
            Actor->SetReplicates(false);
        }
        else if (Dormant)
        {
            Connection->DormantSet.Add(Actor);
        }
        else if (!Actor->bNetTemporary && Actor->GetWorld() != nullptr && !GExitRequested.load())
        {
            for (const TWeakObjectPtr<UObject>& Weak : SpawnedSubObjects)
            {
                if (UObject* SubObject = Weak.Get())
                {
                    Actor->OnSubobjectDestroyFromReplication(SubObject);
                    // Sub-objects this channel created are destroyed before the actor.
                    SubObject->MarkPendingKill();
                }
            }
            SpawnedSubObjects.Empty();
            Actor->Destroy(true, true);
        }
    }

    // A dormant channel still holding bunches lives on, detached, until they are processed.
    if (bIsClient && Dormant && HeldBunches.Num() > 0 && ChIndex >= 0 && !bForDestroy && ActorNetGUID.IsValid() &&
        !Connection->KeepProcessingActorChannelBunchesMap.Contains(ActorNetGUID))
    {
        // Connection is put back after the base cleanup so the held bunches can still be processed
        // and their bytes taken off the connection total.
        UNetConnection* const KeptConnection = Connection;
        // The held bytes stay counted while the channel finishes them.
        UChannel::CleanUp(false);
        Connection = KeptConnection;
        Connection->KeepProcessingActorChannelBunchesMap.Add(ActorNetGUID, this);
        // ChIndex -1 marks the detached channel; ProcessQueuedBunches then skips the finishing
        // check, since the map entry is its own.
        ChIndex = -1;
        return false;
    }

    if (!bIsClient && Connection != nullptr && Actor != nullptr && !OpenAcked)
    {
        // A channel closed before its open was acked removes the actor from the connection's sent
        // temporaries.
        Connection->SentTemporaries.Remove(Actor);
    }

    if (Connection != nullptr && ActorNetGUID.IsValid())
    {
        UActorChannel** Finishing = Connection->KeepProcessingActorChannelBunchesMap.Find(ActorNetGUID);
        UActorChannel* Other = Finishing != nullptr ? *Finishing : nullptr;
        if (Other != nullptr && Other != this && !Other->IsPendingKill())
        {
            // The finishing channel has Dormant and Actor cleared before its cleanup, so it
            // neither adds the actor to the DormantSet nor destroys it.
            Other->Dormant = 0;
            Other->Actor = nullptr;
            Other->ConditionalCleanUp(true);
        }
        if (Finishing != nullptr && (Other == nullptr || Other == this || Other->IsPendingKill()))
        {
            // The map entry is removed when it is null, names this channel or names a pending-kill
            // channel.
            Connection->KeepProcessingActorChannelBunchesMap.Remove(ActorNetGUID);
        }
    }

    // Tear-down order: map entry, replicators, unresolved GUIDs, held exports, then held bunches,
    // whose bytes come off the connection total.
    MarkClosing();
    ReleaseReplicators(false);
    UnresolvedGuids.Empty();
    for (FOutgoingBunch* Export : HeldExportBunches)
    {
        delete Export;
    }
    HeldExportBunches.Empty();
    HeldMustBeMappedGuids.Empty();
    DropHeldBunches();

    if (ChIndex >= 0)
    {
        // Only a channel with an index goes through the base cleanup; a detached one just drops
        // its connection and reports done.
        return UChannel::CleanUp(bForDestroy);
    }
    Connection = nullptr;
    return true;
}

// ---- client ----

bool UActorChannel::HoldBunch(const FIncomingBunch& Bunch)
{
    const int64 Bytes = Bunch.GetNumBytes();
    const int64 Bound = ActorChannelConsoleVariables::CVarMaxHeldActorBunchBytes.GetValueOnGameThread();
    // A refused bunch is not copied and no counter changes.
    if (Connection->HeldActorBunchBytes + Bytes > Bound)
    {
        return false;
    }
    FIncomingBunch* Copy = new FIncomingBunch(Bunch);
    // The copy's Next is cleared so it carries no link to the bunch it was copied from.
    Copy->Next = nullptr;
    HeldBunches.Add(Copy);
    HeldBunchBytes += Bytes;
    // Channel and connection totals grow together; DropHeldBunches and ProcessQueuedBunches take
    // the channel total back off the connection.
    Connection->HeldActorBunchBytes += Bytes;
    return true;
}

void UActorChannel::DropHeldBunches()
{
    for (FIncomingBunch* Held : HeldBunches)
    {
        delete Held;
    }
    HeldBunches.Empty();
    if (Connection != nullptr)
    {
        // The channel's held bytes come off the connection total before the channel total is
        // zeroed.
        Connection->HeldActorBunchBytes -= HeldBunchBytes;
    }
    HeldBunchBytes = 0;
}

void UActorChannel::ReceivedBunch(FIncomingBunch& Bunch)
{
    if (bRejected || bActorTornOff || Connection == nullptr || Connection->Driver == nullptr)
    {
        return;
    }
    // A server processes at once and never holds; a client sending must-be-mapped GUIDs puts the
    // bunch in error.
    if (Connection->Driver->IsServer())
    {
        if (Bunch.bHasMustBeMappedGUIDs)
        {
            VT_LOG(LogNet, Warning, TEXT("UActorChannel::ReceivedBunch: %s sent must-be-mapped GUIDs to the server"),
                *Connection->Describe());
            Bunch.SetError();
            return;
        }
        ProcessBunch(Bunch);
        return;
    }

    if (Bunch.bHasMustBeMappedGUIDs)
    {
        uint16 NumGUIDs = 0;
        // The count is a uint16, so a bunch names at most 65535 GUIDs; only those the cache has
        // not resolved are kept.
        Bunch << NumGUIDs;
        FNetGUIDCache* Cache = GuidCacheOf(Connection);
        for (int32 Index = 0; Index < NumGUIDs && !Bunch.HasError(); ++Index)
        {
            FNetworkGUID NetGUID;
            Bunch << NetGUID.Value;
            if (!Bunch.HasError() && Cache != nullptr && !Cache->IsGUIDResolved(NetGUID))
            {
                UnresolvedGuids.Add(NetGUID);
            }
        }
        if (Bunch.HasError())
        {
            VT_LOG(LogNet, Warning, TEXT("UActorChannel::ReceivedBunch: truncated must-be-mapped GUID list on channel %d"),
                ChIndex);
            // A truncated list means the bunch is neither processed nor held.
            return;
        }
    }

    if (Actor == nullptr && Bunch.bOpen)
    {
        // The new-actor data starts with the actor's GUID; a copy reads it so the bunch keeps
        // its position.
        FIncomingBunch Peek(Bunch);
        // Reads from a copy, so the GUID is known for the finishing-channel check while
        // ProcessBunch still reads the bunch from its start.
        Peek << ActorNetGUID.Value;
    }

    // Once anything is held, later bunches are held too, so bunches are processed in arrival
    // order.
    if (UnresolvedGuids.Num() == 0 && HeldBunches.Num() == 0 && !IsAnotherChannelFinishing())
    {
        ProcessBunch(Bunch);
        return;
    }
    if (!HoldBunch(Bunch))
    {
        VT_LOG(LogNet, Warning,
            TEXT("UActorChannel::ReceivedBunch: %s: held actor bunches would pass net.MaxHeldActorBunchBytes (%d bytes); closing the connection"),
            *Connection->Describe(), ActorChannelConsoleVariables::CVarMaxHeldActorBunchBytes.GetValueOnGameThread());
        // The error state is left on the bunch; the closing the log reports is carried out by code
        // outside this method.
        Bunch.SetError();
    }
}

bool UActorChannel::ProcessQueuedBunches()
{
    if (FNetGUIDCache* Cache = GuidCacheOf(Connection))
    {
        TArray<FNetworkGUID> Resolved;
        for (const FNetworkGUID& NetGUID : UnresolvedGuids)
        {
            // A GUID counts as done when its object is found or it is marked broken, so a broken
            // GUID does not hold bunches forever.
            if (Cache->GetObjectFromNetGUID(NetGUID, true) != nullptr || Cache->IsGUIDMarkedBroken(NetGUID, true))
            {
                Resolved.Add(NetGUID);
            }
        }
        for (const FNetworkGUID& NetGUID : Resolved)
        {
            UnresolvedGuids.Remove(NetGUID);
        }
    }
    if (HeldBunches.Num() > 0 && UnresolvedGuids.Num() == 0 && (ChIndex == -1 || !IsAnotherChannelFinishing()))
    {
        // HeldBunches is emptied before processing, so each held bunch is processed once.
        TArray<FIncomingBunch*> Bunches = HeldBunches;
        HeldBunches.Empty();
        UNetConnection* const HeldOn = Connection;
        for (FIncomingBunch* Held : Bunches)
        {
            // Once the connection closes, the channel is rejected or the actor is torn off, the
            // remaining bunches are deleted without processing.
            if (Connection != nullptr && Connection->State != USOCK_Closed && !bRejected && !bActorTornOff)
            {
                ProcessBunch(*Held);
                if (Held->HasError() && Connection != nullptr && Connection->State != USOCK_Closed)
                {
                    VT_LOG(LogNet, Warning, TEXT("UActorChannel::ProcessQueuedBunches: a held bunch on %s is malformed; closing the connection"),
                        *Connection->Describe());
                    Connection->Close();
                }
            }
            delete Held;
        }
        if (HeldOn != nullptr)
        {
            // Bytes come off the connection the bunches were held on, even if Connection has
            // changed during processing.
            HeldOn->HeldActorBunchBytes -= HeldBunchBytes;
        }
        HeldBunchBytes = 0;
    }
    // True when nothing is held, including when nothing was ready yet to be processed.
    return HeldBunches.Num() == 0;
}

void UActorChannel::ProcessBunch(FIncomingBunch& Bunch)
{
    uint32 RepFlags = 0;
    bool bSpawnedNewActor = false;

    if (Actor == nullptr)
    {
        // Only a server makes actors known to its peer: a server never spawns from a client's
        // new-actor data.
        if (!Bunch.bOpen || IsServerConnection(Connection))
        {
            // Without an actor only an opening bunch on a client can spawn one; anything else is
            // ignored.
            return;
        }
        AActor* NewActor = nullptr;
        if (UPackageMapClient* PackageMap = PackageMapOf(Connection))
        {
            bSpawnedNewActor = PackageMap->SerializeNewActor(Bunch, this, NewActor);
        }
        if (Bunch.HasError())
        {
            VT_LOG(LogNet, Warning, TEXT("UActorChannel::ProcessBunch: malformed new-actor data on channel %d of %s"), ChIndex,
                *Connection->Describe());
            return;
        }
        if (NewActor == nullptr || NewActor->IsPendingKill())
        {
            bRejected = 1;
            // A failed or pending-kill spawn rejects the channel and reports the channel failure
            // to the peer.
            FNetControlMessage<EControlMessage::ActorChannelFailure>::Send(Connection, ChIndex);
            return;
        }
        SetChannelActor(NewActor);
        NewActor->OnChannelOpened(Bunch, Connection);
        RepFlags |= RepFlag_Initial;
    }

    if (IsNetOwner())
    {
        RepFlags |= RepFlag_NetOwner;
    }

    // Blocks are read until the bunch ends or the connection closes.
    while (!Bunch.AtEnd() && Connection != nullptr && Connection->State != USOCK_Closed)
    {
        bool bDeleted = false;
        UObject* Object = ReadContentBlockHeader(Bunch, bDeleted);
        if (Bunch.HasError())
        {
            VT_LOG(LogNet, Warning, TEXT("UActorChannel::ProcessBunch: refused content block header on channel %d of %s; closing the connection"),
                ChIndex, *Connection->Describe());
            Connection->Close();
            return;
        }
        if (bDeleted)
        {
            // A deletion block carries no properties, so reading goes on with the next block.
            continue;
        }
        if (Object == nullptr || Object->IsPendingKill())
        {
            if (Actor == nullptr || Actor->IsPendingKill())
            {
                bRejected = 1;
            }
            // An unresolved object stops reading this bunch, since its block cannot be skipped;
            // the channel is rejected only when the actor itself is gone.
            break;
        }
        bool bHasUnmapped = false;
        // Creates a replicator for a sub-object seen for the first time.
        if (!FindOrAddReplicator(Object)->ReceivedBunch(Bunch, RepFlags, bHasUnmapped))
        {
            VT_LOG(LogNet, Warning, TEXT("UActorChannel::ProcessBunch: the replicator of %s refused a content block; closing %s"),
                *Object->GetName(), *Connection->Describe());
            Connection->Close();
            return;
        }
        if (Actor == nullptr || Actor->IsPendingKill())
        {
            bRejected = 1;
            break;
        }
    }

    for (const TPair<TWeakObjectPtr<UObject>, TSharedPtr<FObjectReplicator>>& Pair : Replicators)
    {
        // Only replicators whose object still exists get the post-receive step.
        if (Pair.Key.Get() != nullptr)
        {
            Pair.Value->PostReceivedBunch();
        }
    }

    if (Actor != nullptr && bSpawnedNewActor)
    {
        // PostNetInit runs only for an actor this bunch spawned.
        Actor->PostNetInit();
    }

    if (Actor != nullptr && Actor->bTearOff && Connection != nullptr && Connection->Driver != nullptr &&
        Connection->Driver->GetNetMode() == NM_Client)
    {
        Actor->Role = ROLE_Authority;
        Actor->SetReplicates(false);
        bActorTornOff = 1;
        // The channel stops serving a torn-off actor: its map entry goes and Actor is cleared
        // after OnTornOff.
        ForgetActorChannelEntry();
        Actor->OnTornOff();
        Actor = nullptr;
    }
}

UObject* UActorChannel::ReadContentBlockHeader(FIncomingBunch& Bunch, bool& bOutDeleted)
{
    bOutDeleted = false;
    const bool bIsServer = IsServerConnection(Connection);

    uint8 ForActor = 0;
    Bunch.SerializeBits(&ForActor, 1);
    if (Bunch.HasError())
    {
        return nullptr;
    }
    if (ForActor != 0)
    {
        // A set bit means the block is for the channel's own actor, and no more header follows.
        return Actor;
    }

    UPackageMap* PackageMap = Connection->PackageMap;
    UObject* Object = nullptr;
    FNetworkGUID NetGUID;
    if (PackageMap == nullptr)
    {
        Bunch.SetError();
        return nullptr;
    }
    PackageMap->SerializeObject(Bunch, UObject::StaticClass(), Object, &NetGUID);
    // A header that ends the bunch is an error, since the block's payload must follow.
    if (Bunch.HasError() || Bunch.AtEnd())
    {
        Bunch.SetError();
        return nullptr;
    }

    if (Object != nullptr)
    {
        if (Cast<AActor>(Object) != nullptr)
        {
            // An actor named as a sub-object is refused on both sides.
            VT_LOG(LogNet, Warning, TEXT("ReadContentBlockHeader: %s names the actor %s as a sub-object"), *Connection->Describe(),
                *Object->GetName());
            Bunch.SetError();
            return nullptr;
        }
        const bool bInside = Actor != nullptr && LiesInside(Object, Actor);
        // A server accepts only existing objects whose outer chain reaches this channel's actor,
        // and reads nothing more of the header.
        if (bInside && bIsServer)
        {
            return Object;
        }
        if (!bInside && bIsServer)
        {
            Bunch.SetError();
            return nullptr;
        }
    }
    else if (bIsServer)
    {
        // A server never creates sub-objects, so an unknown reference is an error.
        Bunch.SetError();
        return nullptr;
    }

    uint8 StablyNamed = 0;
    Bunch.SerializeBits(&StablyNamed, 1);
    if (Bunch.HasError())
    {
        return nullptr;
    }
    if (StablyNamed != 0)
    {
        // A stably named object must already be resolved.
        if (Object == nullptr)
        {
            Bunch.SetError();
        }
        return Object;
    }

    UObject* ClassObject = nullptr;
    FNetworkGUID ClassGUID;
    PackageMap->SerializeObject(Bunch, UObject::StaticClass(), ClassObject, &ClassGUID);
    if (Bunch.HasError())
    {
        return nullptr;
    }
    if (!ClassGUID.IsValid())
    {
        // The server deleted the sub-object.
        if (Object != nullptr)
        {
            // Deletion marker: the object leaves SpawnedSubObjects, the actor is told, and the
            // object is marked pending kill.
            SpawnedSubObjects.Remove(TWeakObjectPtr<UObject>(Object));
            if (Actor != nullptr)
            {
                Actor->OnSubobjectDestroyFromReplication(Object);
            }
            Object->MarkPendingKill();
        }
        bOutDeleted = true;
        return nullptr;
    }
    UClass* SubObjClass = Cast<UClass>(ClassObject);
    if (SubObjClass == nullptr)
    {
        // A class that does not resolve is tolerated only when the object itself is already known.
        if (Object == nullptr)
        {
            Bunch.SetError();
        }
        return Object;
    }
    // The base object class and actor classes may not be created as sub-objects.
    if (SubObjClass == UObject::StaticClass() || SubObjClass->IsChildOf(AActor::StaticClass()))
    {
        Bunch.SetError();
        return nullptr;
    }
    if (Object != nullptr)
    {
        return Object;
    }
    if (Actor == nullptr || SubObjClass->HasAnyClassFlags(CLASS_Abstract))
    {
        Bunch.SetError();
        return nullptr;
    }
    UObject* Created = NewObject<UObject>(Actor, SubObjClass);
    Actor->OnSubobjectCreatedFromReplication(Created);
    if (FNetGUIDCache* Cache = GuidCacheOf(Connection))
    {
        // The new object is registered under the GUID read from the header, so later blocks
        // resolve it.
        Cache->RegisterNetGUID_Client(NetGUID, Created);
    }
    // CleanUp destroys the sub-objects listed here together with the actor.
    SpawnedSubObjects.AddUnique(TWeakObjectPtr<UObject>(Created));
    return Created;
}

void UActorChannel::ReceivedNak(int32 PacketId)
{
    Super::ReceivedNak(PacketId);
    for (const TPair<TWeakObjectPtr<UObject>, TSharedPtr<FObjectReplicator>>& Pair : Replicators)
    {
        // Each replicator gets the lost packet id after the base class has handled it.
        Pair.Value->ReceivedNak(PacketId);
    }
}

void UActorChannel::Tick()
{
    Super::Tick();
    // Held bunches are retried on every tick as GUIDs resolve.
    ProcessQueuedBunches();
}

FString UActorChannel::Describe()
{
    // A closing channel is described without its actor.
    if (!Closing && Actor != nullptr)
    {
        return FString::Printf(TEXT("Actor=%s (Role=%i RemoteRole=%i) "), *Actor->GetFullName(), int32(Actor->Role),
                               int32(Actor->GetRemoteRole())) + Super::Describe();
    }
    return FString(TEXT("Actor=None ")) + Super::Describe();
}

void UActorChannel::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    if (Ar.IsCountingMemory())
    {
        // Replicator memory is estimated as count times sizeof(FObjectReplicator), passed as both
        // arguments.
        Ar.CountBytes(SIZE_T(Replicators.Num()) * sizeof(FObjectReplicator), SIZE_T(Replicators.Num()) * sizeof(FObjectReplicator));
    }
}

// ---- the actor's side of replicating its sub-objects ----

bool AActor::WriteReplicatedSubobjects(UActorChannel* Channel, FOutgoingBunch* Bunch, uint32 RepFlags)
{
    bool bWroteSomething = false;
    // The components are held in a local array for the loop.
    const TArray<UActorComponent*> Components = GetReplicatedComponents();
    for (UActorComponent* Component : Components)
    {
        if (Component != nullptr && Component->GetIsReplicated() && !Component->IsPendingKill())
        {
            // Only replicated, live components are sent; the result is true if any of them wrote a
            // block.
            bWroteSomething |= Channel->SendSubobjectState(Component, Bunch, RepFlags);
        }
    }
    return bWroteSomething;
}
