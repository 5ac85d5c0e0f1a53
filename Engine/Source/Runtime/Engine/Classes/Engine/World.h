// The world: one running world with its persistent level and the levels added to it. So far
// it holds what ticking needs: its own tick list, its level array and its timer manager.
#pragma once

#include "Containers/Array.h"
#include "Delegates/MulticastDelegate.h"
#include "Engine/ActorSpawnSettings.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
// Actor components: the end-of-frame render updates.
#include "Async/TaskGraph.h"
#include "Containers/Set.h"
#include "UObject/WeakObjectPtrTemplates.h"
// Scene components.
#include "Engine/EngineBaseTypes.h"

class AActor;
class AWorldSettings;
class FTimerManager;
class ULevel;
struct FLevelTickList;
// Actor components.
class FSceneInterface;
class FPhysScene;
class UActorComponent;
// Scene components.
class APhysicsVolume;

// The kind of a world. Game and play-in-editor worlds are game worlds.
namespace EWorldKind
{
    enum Type : uint8
    {
        None = 0,
        Game = 1,
        Editor = 2,
        PlayInEditor = 3,
        Preview = 4,
        Inactive = 5,
    };
}

class UWorld : public UObject
{
    VT_DECLARE_CLASS(UWorld, UObject, 0, 0, "/Script/Engine", "Engine")
public:
    // Allocates the world's own tick list and makes its timer manager.
    explicit UWorld(const FObjectInitializer& ObjectInitializer);
    // Gives the tick list back and deletes the timer manager.
    virtual void FinishDestroy() override;

    // The level the world was created or loaded with.
    ULevel* PersistentLevel = nullptr;
    // The persistent level first, then every level added to the world.
    TArray<ULevel*> Levels;

    int32 GetNumLevels() const { return Levels.Num(); }
    ULevel* GetLevel(int32 Index) const { return Levels[Index]; }
    FTimerManager& GetTimerManager() const { return *Timers; }

    // The world's own tick list (the physics stages and other world-level functions).
    FLevelTickList* TickList = nullptr;
    FTimerManager* Timers = nullptr;

    // ---- spawning and destroying actors (LevelActor.cpp) ----

    // The level that new actors go to.
    ULevel* CurrentLevel = nullptr;
    // Actors that replicate.
    TArray<AActor*> ReplicatedActors;
    // Game time in seconds (dilated, without pauses).
    float GameTime = 0.0f;
    bool bActorsPrepared = false;
    bool bPlayStarted = false;
    bool bIsTearingDown = false;
    // Set while an actor's construction runs script classes' construction.
    bool bIsRunningConstructionScript = false;
    // Broadcast with every actor spawned.
    FMulticastDelegate<void(AActor*)> OnActorSpawned;

    // A new actor of Class, or null when the spawn is refused. Location and Rotation may be
    // null (the template root's relative placement, else zero).
    AActor* SpawnActor(UClass* Class, const FVector* Location, const FRotator* Rotation,
                       const FActorSpawnSettings& SpawnSettings = FActorSpawnSettings());
    template <class T>
    T* SpawnActor(const FActorSpawnSettings& SpawnSettings = FActorSpawnSettings())
    {
        return static_cast<T*>(SpawnActor(T::StaticClass(), nullptr, nullptr, SpawnSettings));
    }
    // True when the actor is destroyed or already was.
    bool DestroyActor(AActor* Actor, bool bNetForce = false, bool bShouldModifyLevel = true);
    // Whether blocking geometry overlaps the actor at TestLocation.
    bool EncroachingBlockingGeometry(AActor* TestActor, const FVector& TestLocation, const FRotator& TestRotation,
                                     FVector* ProposedAdjustment = nullptr);
    // Moves Location to a nearby free spot when it can; true when the result is free.
    bool FindFreeSpotForActor(AActor* TestActor, FVector& Location, const FRotator& Rotation);
    // Removes the actor from its level's array (the slot stays, null) and from ReplicatedActors.
    void DetachActor(AActor* Actor, bool bShouldModifyLevel);
    bool AreActorsPrepared() const;
    bool HasPlayStarted() const;
    float GetTimeSeconds() const { return GameTime; }
    AWorldSettings* GetWorldSettings() const;
    void ListReplicatedActor(AActor* Actor);
    void UnlistReplicatedActor(AActor* Actor);

    // ---- actor components: render and physics state, end-of-frame render updates
    // (bodies in Components/ComponentEndOfFrameUpdates.cpp)

    // The renderer's scene and the physics scene; null in a headless world, whose
    // components then make no render or physics state.
    FSceneInterface* RenderScene = nullptr;
    FPhysScene* PhysScene = nullptr;
    // True while SendEndOfFrameUpdates runs.
    bool bInEndOfFrameUpdate = false;
    // Components whose render updates may be applied off the game thread.
    TSet<TWeakObjectPtr<UActorComponent>> ComponentsNeedingEndOfFrameUpdate;
    // Components whose render updates are applied on the game thread.
    TSet<TWeakObjectPtr<UActorComponent>> ComponentsNeedingGameThreadEndOfFrameUpdate;
    // Queues a component whose render state, transform or dynamic data became dirty.
    void MarkComponentForEndOfFrameUpdate(UActorComponent* Component, bool bForceGameThread);
    // Applies the queued updates of every live, registered, non-template component. With
    // OutCompletionEvents, components not bound to the game thread are updated by worker
    // tasks whose completion events are appended; without it everything is done now.
    void SendEndOfFrameUpdates(FTaskEventArray* OutCompletionEvents = nullptr);

    // ---- scene components: what they read of the world (bodies in
    // Components/SceneComponentWorld.cpp)

    uint8 WorldKind = EWorldKind::None;
    bool IsGameWorld() const { return WorldKind == EWorldKind::Game || WorldKind == EWorldKind::PlayInEditor; }
    bool AppliesGameHiddenFlags() const;
    ENetMode GetNetMode() const;
    // The volume that applies where no other does, and the other physics volumes.
    APhysicsVolume* DefaultPhysicsVolume = nullptr;
    TArray<TWeakObjectPtr<APhysicsVolume>> PhysicsVolumeRefs;
    APhysicsVolume* GetDefaultPhysicsVolume() const { return DefaultPhysicsVolume; }
    int32 GetNonDefaultPhysicsVolumeCount() const { return PhysicsVolumeRefs.Num(); }
    // The world's navigation system; none is made yet.
    UObject* NavigationSystem = nullptr;
};
