// Flushing an actor's network dormancy: each client connection that held the actor dormant
// gets fresh replicators for the actor and its replicated components, bound to their current
// values, so the channel that reopens sends only what changes after the flush.
#include "Engine/NetDriver.h"

#include "Components/ActorComponent.h"
#include "EngineConsoleVariables.h"
#include "Engine/ActorChannel.h"
#include "Engine/NetConnection.h"
#include "GameFramework/Actor.h"
#include "Net/DataReplication.h"

namespace
{
    void FlushDormantObject(UNetConnection* Connection, UObject* Object)
    {
        const TWeakObjectPtr<UObject> Key(Object);
        if (TSharedPtr<FObjectReplicator>* Kept = Connection->DormantReplicators.Find(Key))
        {
            if (ObjectReplicatorConsoleVariables::CVarNetDormancyValidate.GetValueOnGameThread() == 1 && *Kept)
            {
                // Only reported through the replicator; nothing acts on the result.
                (*Kept)->ValidateAgainstState(Object);
            }
            Connection->DormantReplicators.Remove(Key);
        }
        TSharedPtr<FObjectReplicator> Fresh = MakeShared<FObjectReplicator>();
        Fresh->BindObject(Object, Connection, false);
        Connection->DormantReplicators.Add(Key, Fresh);
    }
}

void UNetDriver::FlushActorDormancy(AActor* Actor)
{
    if (Actor == nullptr || EngineConsoleVariables::CVarNetDormancyEnable.GetValueOnGameThread() == 0)
    {
        return;
    }
    for (UNetConnection* Connection : ClientConnections)
    {
        if (Connection == nullptr)
        {
            continue;
        }
        if (Connection->DormantSet.Remove(Actor) > 0)
        {
            FlushDormantObject(Connection, Actor);
            for (UActorComponent* Component : Actor->GetReplicatedComponents())
            {
                if (Component != nullptr && Component->GetIsReplicated())
                {
                    FlushDormantObject(Connection, Component);
                }
            }
            Connection->RecentDormantSet.Add(Actor);
        }
        if (UActorChannel** Channel = Connection->ActorChannelMap.Find(TWeakObjectPtr<AActor>(Actor)))
        {
            if (*Channel != nullptr)
            {
                (*Channel)->Dormant = 0;
                (*Channel)->bDormancyPending = 0;
            }
        }
    }
}
