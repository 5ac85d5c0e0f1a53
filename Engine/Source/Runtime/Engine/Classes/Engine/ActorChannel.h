// The channel of one replicated actor on one connection (channel type 2). So far it carries
// what other channels and remote calls reach: the actor, the re-entry guard of its
// replication, and the framing of content blocks (which object a block is for, and its end
// marker), and the object replicators that queued multicast calls wait in. Opening, the
// actor's replicated content and the client side come with actor replication; until then the class is not registered for its channel type,
// so no peer can open one and no remote call finds a channel to create.
#pragma once

#include "Engine/Channel.h"
#include "Containers/Map.h"
#include "Templates/SharedPointer.h"
#include "UObject/WeakObjectPtrTemplates.h"

class AActor;
class FClassNetFieldTable;
class FObjectReplicator;
class UFunction;

class UActorChannel : public UChannel
{
    VT_DECLARE_CLASS(UActorChannel, UChannel, CLASS_Transient | CLASS_Config, 0, "/Script/Engine", "Engine")
public:
    explicit UActorChannel(const FObjectInitializer& ObjectInitializer);

    // The channel's actor; null before it is known.
    AActor* Actor = nullptr;
    // ReplicateActor is running (guards against re-entry).
    uint32 bReplicatingNow : 1;

    // Makes InActor the channel's actor: listed in the connection's actor channels, no longer
    // dormant there.
    void SetChannelActor(AActor* InActor);
    // Writes the actor's changed state; true when a bunch was sent. Nothing is written until
    // object replicators exist.
    bool ReplicateActor();
    // Content block header: one bit set for the channel's actor; else the object's reference
    // and, from a server, whether it is stably named (else its class's reference).
    void BeginObjectBlock(UObject* Object, FOutgoingBunch& Bunch);
    // The end marker of Object's block: its class's net field count, bounded by that count + 1.
    // Table is looked up when null.
    void EndObjectBlock(UObject* Object, FOutgoingBunch& Bunch, FClassNetFieldTable* Table);
    // Queues an unreliable multicast call for the actor's next replication, with the target's
    // replicator (made and bound on first use).
    void QueueRemoteCallFor(UObject* Target, UFunction* Function, FOutgoingBunch& Bunch);
    // The replicator of Object on this channel, made, bound and attached when missing.
    FObjectReplicator& FindOrCreateReplicator(UObject* Object);

    // The replicators of the objects this channel replicates.
    TMap<TWeakObjectPtr<UObject>, TSharedPtr<FObjectReplicator>> ReplicationMap;
};
