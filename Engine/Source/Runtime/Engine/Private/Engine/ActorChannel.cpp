#include "Engine/ActorChannel.h"

#include "Engine/NetConnection.h"
#include "Engine/NetDriver.h"
#include "GameFramework/Actor.h"
#include "Net/DataBunch.h"
#include "Net/DataReplication.h"
#include "UObject/Class.h"
#include "UObject/CoreNet.h"
#include "UObject/ReflectionTraits.h"

VT_IMPLEMENT_CLASS(UActorChannel, UObject,
    VT_PROPERTY(Actor, 0))

UActorChannel::UActorChannel(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    bReplicatingNow = 0;
    ChType = EChannelType::Actor;
}

void UActorChannel::SetChannelActor(AActor* InActor)
{
    Actor = InActor;
    if (Connection == nullptr)
    {
        return;
    }
    // A reused index: the previous channel here may have left reliable sequences undelivered.
    // Empty reliable bunches take every one of them again, so the peer's sequence continues
    // without a gap (duplicates are dropped there).
    if (ChIndex >= 0 && Connection->PendingReliableSeq[ChIndex] > 0)
    {
        const int32 LastSent = Connection->OutReliableSeq[ChIndex];
        Connection->OutReliableSeq[ChIndex] = Connection->PendingReliableSeq[ChIndex] - 1;
        while (Connection != nullptr && Connection->PendingReliableSeq[ChIndex] <= LastSent)
        {
            FOutgoingBunch Bunch(this, false);
            if (Bunch.HasError())
            {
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
        Connection->ActorChannelMap.Add(TWeakObjectPtr<AActor>(Actor), this);
        Connection->DormantSet.Remove(Actor);
        Connection->RecentDormantSet.Remove(Actor);
    }
}

bool UActorChannel::ReplicateActor()
{
    return false;
}

void UActorChannel::BeginObjectBlock(UObject* Object, FOutgoingBunch& Bunch)
{
    const bool bIsActor = Object == Actor;
    Bunch.AppendBit(bIsActor ? 1 : 0);
    if (bIsActor)
    {
        return;
    }
    Bunch << Object;
    if (Connection != nullptr && Connection->Driver != nullptr && Connection->Driver->IsServer())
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
        Table = Connection->Driver->ClassNetCaches->GetTable(Object->GetClass());
    }
    if (Table == nullptr)
    {
        Bunch.SetError();
        return;
    }
    uint32 MaxIndex = uint32(Table->GetMaxIndex());
    Bunch.SerializeInt(MaxIndex, MaxIndex + 1);
}

void UActorChannel::QueueRemoteCallFor(UObject* Target, UFunction* Function, FOutgoingBunch& Bunch)
{
    if (Target == nullptr || Function == nullptr)
    {
        return;
    }
    FindOrCreateReplicator(Target).QueueRemoteCall(Function, Bunch);
}

FObjectReplicator& UActorChannel::FindOrCreateReplicator(UObject* Object)
{
    const TWeakObjectPtr<UObject> Key(Object);
    if (TSharedPtr<FObjectReplicator>* Found = ReplicationMap.Find(Key))
    {
        return **Found;
    }
    TSharedPtr<FObjectReplicator> Replicator = MakeShared<FObjectReplicator>();
    Replicator->BindObject(Object, Connection, true);
    Replicator->StartReplicating(this);
    ReplicationMap.Add(Key, Replicator);
    return *Replicator;
}
