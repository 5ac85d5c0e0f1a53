// Keeps the scene components of an actor movable while its user construction script runs,
// and gives them their own mobility back afterwards. One process-wide instance; game thread.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "UObject/WeakObjectPtrTemplates.h"

class AActor;
class UActorComponent;

class FConstructionMobilityGuard
{
public:
    static FConstructionMobilityGuard& Get();

    // Every owned component of the actor.
    void RecordActor(AActor* Actor);
    // Saves a scene component's mobility and makes it movable.
    void RecordComponent(AActor* Actor, UActorComponent* Component);
    // Writes the saved mobilities back and forgets the actor; a component whose attachment
    // parent is more mobile takes the parent's mobility. Components destroyed meanwhile are
    // skipped.
    void RestoreActor(AActor* Actor);
    // Actors recorded and not yet restored.
    int32 NumRecordedActors() const;

private:
    struct FEntry
    {
        TWeakObjectPtr<UActorComponent> Component;
        uint8 SavedMobility = 0;
    };
    TMap<AActor*, TArray<FEntry>> Records;
};
