// The channel of one replicated actor on one connection (channel type 2).
//
// The server opens it when the actor is first sent: the opening bunch carries what the client
// needs to find or spawn the actor, then one content block per object (the actor, its
// replicated components and other sub-objects), each filled by that object's replicator. A
// client finds or spawns the actor from the opening bunch, creates and deletes sub-objects as
// the server says, and holds bunches back while GUIDs they must map are still loading. When
// the channel closes the client destroys its copy unless the actor went dormant or was torn
// off.
//
// Payload of a bunch: [must-be-mapped GUIDs (count, GUIDs)] [new-actor data, opening bunch
// only] content block*, each block:
//   1 bit "for the actor"; else the sub-object's reference and, from a server, 1 bit "stably
//   named" or else its class's reference; then the object's payload up to its end marker.
// A deleted sub-object is a block of bit 0, its GUID, bit 0 and a class GUID of 0.
//
// What a peer can make a client hold is bounded: the bunches a connection's actor channels
// hold while GUIDs load count against "net.MaxHeldActorBunchBytes"; beyond it the client
// closes its connection.
#pragma once

#include "Engine/Channel.h"
#include "Containers/Map.h"
#include "Containers/Set.h"
#include "HAL/ConsoleObjectRegistrant.h"
#include "Templates/SharedPointer.h"
#include "UObject/CoreNet.h"
#include "UObject/WeakObjectPtrTemplates.h"

class AActor;
class FClassNetFieldTable;
class FIncomingBunch;
class FObjectReplicator;
class FOutgoingBunch;
class UFunction;
class UWorld;
struct FActorDestructionInfo;

namespace ActorChannelConsoleVariables
{
    // "net.MaxHeldActorBunchBytes": bytes a client's actor channels may hold over one
    // connection while GUIDs load.
    extern TConsoleVariableRegistrant<int32> CVarMaxHeldActorBunchBytes;
}

class UActorChannel : public UChannel
{
    VT_DECLARE_CLASS(UActorChannel, UChannel, CLASS_Transient | CLASS_Config, 0, "/Script/Engine", "Engine")
public:
    explicit UActorChannel(const FObjectInitializer& ObjectInitializer);

    // The channel's actor; null before it is known, after Close and after a tear-off.
    AActor* Actor = nullptr;
    // The actor's GUID; on a client read from the opening bunch before the actor exists.
    FNetworkGUID ActorNetGUID;
    // Driver time until which the actor counts as recently relevant (kept by the
    // replication pass), and of the last ReplicateActor.
    double LastRelevantTime = 0.0;
    double LastUpdateTime = 0.0;
    // The first replication after the acknowledged open refreshed the unreliable properties.
    uint32 bOpenAckSeen : 1;
    // ReplicateActor is running (guards against re-entry).
    uint32 bReplicatingNow : 1;
    // The actor's own replicator (also held in Replicators).
    FObjectReplicator* OwnReplicator = nullptr;
    // One replicator per object replicated on this channel.
    TMap<TWeakObjectPtr<UObject>, TSharedPtr<FObjectReplicator>> Replicators;
    // Client: bunches held back until their GUIDs resolve, in arrival order (owned).
    TArray<FIncomingBunch*> HeldBunches;
    // Client: must-be-mapped GUIDs not yet loaded.
    TSet<FNetworkGUID> UnresolvedGuids;
    // Client: sub-objects this channel created.
    TArray<TWeakObjectPtr<UObject>> SpawnedSubObjects;
    // Must-be-mapped GUIDs and export bunches (owned) collected with queued remote calls,
    // sent with the next bunch.
    TArray<FNetworkGUID> HeldMustBeMappedGuids;
    TArray<FOutgoingBunch*> HeldExportBunches;
    // Payload bytes of HeldBunches, counted into the connection's HeldActorBunchBytes.
    int64 HeldBunchBytes = 0;

    // ---- virtual operations of the channel ----

    void Init(UNetConnection* InConnection, int32 InChIndex, bool bInOpenedLocally) override;
    void MarkClosing() override;
    // The base close; a dormant close keeps the actor in the connection's DormantSet (and
    // its replicators, detached, while "net.DormancyValidate" is above 0).
    void Close() override;
    FString Describe() override;
    void ReceivedBunch(FIncomingBunch& Bunch) override;
    void ReceivedNak(int32 PacketId) override;
    void Tick() override;
    void AppendExportBunches(TArray<FOutgoingBunch*>& OutExportBunches) override;
    void PrependMustBeMappedGuids(FOutgoingBunch* Bunch) override;
    bool ReadyForDormancy() override;
    void StartBecomingDormant() override;
    void BecomeDormant() override;
    // False while a dormant client channel lives on, detached, to finish its held bunches.
    bool CleanUp(bool bForDestroy) override;
    // Memory counting adds the replicators.
    void Serialize(FArchive& Ar) override;

    // ---- server ----

    // Makes InActor the channel's actor: a reused index first takes again every reliable
    // sequence its previous channel may have left undelivered; then the actor is listed in
    // the connection's actor channels and no longer dormant there.
    void SetChannelActor(AActor* InActor);
    // The channel only tells the client to destroy a startup actor: one reliable bunch that
    // opens and closes it, naming the actor.
    void SetChannelActorForDestroy(FActorDestructionInfo* DestructionInfo);
    // Writes the actor's changed state; true when a bunch was sent.
    bool ReplicateActor();
    // One replicated sub-object's state, announced by an empty block when it is new and has
    // nothing to send; true when anything was written.
    bool SendSubobjectState(UObject* Object, FOutgoingBunch* Bunch, uint32 RepFlags);
    // Content block header: one bit set for the channel's actor; else the object's reference
    // and, from a server, whether it is stably named (else its class's reference).
    void BeginObjectBlock(UObject* Object, FOutgoingBunch& Bunch);
    // The end marker of Object's block: its class's net field count, bounded by that count + 1.
    // Table is looked up when null.
    void EndObjectBlock(UObject* Object, FOutgoingBunch& Bunch, FClassNetFieldTable* Table);
    // Queues an unreliable multicast call for the actor's next replication, with the target's
    // replicator (made and bound on first use).
    void QueueRemoteCallFor(UObject* Target, UFunction* Function, FOutgoingBunch& Bunch);
    // The replicator of Object on this channel: the one kept for it while dormant, or a new
    // one bound with default state; attached to this channel.
    TSharedPtr<FObjectReplicator> FindOrAddReplicator(UObject* Object);

    // ---- client ----

    // Processes the held bunches once every GUID they need resolved or broke; true when
    // nothing is held any more.
    bool ProcessQueuedBunches();

    // The connection to list for the console commands: the world's driver's server
    // connection, else its first client connection; null without one.
    static UNetConnection* ConnectionForConsole(UWorld* World);

private:
    void ProcessBunch(FIncomingBunch& Bunch);
    // The object a content block is for; null with bOutDeleted for a deleted sub-object, or
    // null with the bunch in error when the header is refused.
    UObject* ReadContentBlockHeader(FIncomingBunch& Bunch, bool& bOutDeleted);
    // Detaches the replicators into the connection's DormantReplicators (bKeep) or releases
    // them.
    void ReleaseReplicators(bool bKeep);
    // Holds a copy of Bunch; false when the connection's held bytes would pass the bound.
    bool HoldBunch(const FIncomingBunch& Bunch);
    // Deletes every held bunch and gives their bytes back to the connection.
    void DropHeldBunches();
    // The bNetOwner bit for the actor on this connection.
    bool IsNetOwner() const;
    // Removes the actor's entry from the connection's ActorChannelMap when it names this channel.
    void ForgetActorChannelEntry();
    // Another channel for ActorNetGUID is still finishing its held bunches.
    bool IsAnotherChannelFinishing() const;
};
