#include "Engine/Level.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "GameFramework/WorldSettings.h"

FActorSpawnSettings::FActorSpawnSettings()
    : bSkipEncroachmentTest(0)
    , bRemoteOwned(0)
    , bMustSucceed(0)
    , bDeferConstruction(0)
    , bAllowDuringConstructionScript(0)
{
}

AActor* UWorld::SpawnActor(UClass*, const FVector*, const FRotator*, const FActorSpawnSettings&) { return nullptr; }
bool UWorld::DestroyActor(AActor*, bool, bool) { return false; }
bool UWorld::EncroachingBlockingGeometry(AActor*, const FVector&, const FRotator&, FVector*) { return false; }
bool UWorld::FindFreeSpotForActor(AActor*, FVector&, const FRotator&) { return true; }
