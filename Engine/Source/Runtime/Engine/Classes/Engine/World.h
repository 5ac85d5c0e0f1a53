// The world: one running world with its persistent level and the levels added to it. So far
// it holds what ticking needs: its own tick list, its level array and its timer manager.
#pragma once

#include "Containers/Array.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
// Actor components: the end-of-frame render updates.
#include "Async/TaskGraph.h"
#include "Containers/Set.h"
#include "UObject/WeakObjectPtrTemplates.h"

class FTimerManager;
class ULevel;
struct FLevelTickList;
// Actor components.
class FSceneInterface;
class FPhysScene;
class UActorComponent;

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
};
