// The level: the container of one map's actors, the persistent level of a world or a
// streamed-in one. Element 0 of Actors is the world settings actor. Destroyed slots stay null
// so that the indices of the other actors do not change.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Engine/AssetUserData.h"
#include "Engine/EngineBaseTypes.h"
#include "Engine/LevelStoredData.h"
#include "Lighting/BakedLightVolume.h"
#include "Math/Vector.h"
#include "RenderingThread.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
#include "UObject/WeakObjectPtrTemplates.h"

class AActor;
class ALevelScriptActor;
class ANavigationPoint;
class APlayerController;
class AWorldSettings;
class UWorld;
struct FLevelTickList;

// An actor waiting for the local player whose input it receives.
struct FPendingAutoReceiveInputActor
{
    TWeakObjectPtr<AActor> Actor;
    int32 PlayerIndex = 0;

    FPendingAutoReceiveInputActor() = default;
    FPendingAutoReceiveInputActor(AActor* InActor, int32 InPlayerIndex);
};

class ULevel : public UObject, public IInterface_AssetUserData
{
    VT_DECLARE_CLASS(ULevel, UObject, 0, 0, "/Script/Engine", "Engine")
public:
    // Allocates the level's tick list from the tick task manager.
    explicit ULevel(const FObjectInitializer& ObjectInitializer);
    // Gives the tick list back.
    virtual ~ULevel();

    // Begins RemoveFromSceneFence for the persistent level of a world with a scene.
    virtual void BeginDestroy() override;
    // True once RemoveFromSceneFence has passed.
    virtual bool IsReadyForFinishDestroy() override;

    // The URL the level was loaded with.
    FURL URL;
    // The level's actors; element 0 is the world settings actor.
    TArray<AActor*> Actors;
    // The world this level belongs to.
    UWorld* OwningWorld = nullptr;
    ALevelScriptActor* LevelScriptActor = nullptr;
    ANavigationPoint* NavListStart = nullptr;
    ANavigationPoint* NavListEnd = nullptr;
    float LightmapTotalSize = 0.0f;
    float ShadowmapTotalSize = 0.0f;
    TArray<FVector> StaticNavigableGeometry;

    // The level's tick list, owned by the tick task manager.
    FLevelTickList* TickTaskLevel = nullptr;
    // Bit 0 components registered, bit 2 texture-streaming data built, bit 15 the object
    // base's notification flag.
    uint32 LevelFlags = 0;
    // Begun in BeginDestroy, waited for by IsReadyForFinishDestroy.
    FRenderCommandFence RemoveFromSceneFence;
    // Index into Actors for incremental component registration.
    int32 NextActorToUpdate = 0;
    // Index of the first actor that takes part in the network; set by OrderActorsByNetRole.
    int32 FirstNetRelevantActor = 0;
    // Actors waiting for a player to receive input from.
    TArray<FPendingAutoReceiveInputActor> PendingAutoReceiveInputActors;

    // User data attached to the level, at most one entry per class.
    TArray<UAssetUserData*> AssetUserData;

    // Only visible levels are scanned for tick functions.
    bool bIsVisible = false;
    // Set by the world for the duration of each call that adds the level to it (makes it
    // visible); the replication pass leaves the level's actors alone meanwhile.
    bool bVisibilityRequestPending = false;
    bool bLocked = false;
    // Streamed levels: the contents have been placed by the streaming level's transform.
    bool bAlreadyMovedActors = false;
    // Streamed levels with level-of-detail variants render only when fully visible; a
    // variant level is visible on clients only.
    bool bRequireFullVisibilityToRender = false;
    bool bClientOnlyVisible = false;

    // The data replaces every entry that is the existing data of its class; nothing for null.
    virtual void AttachUserData(UAssetUserData* InUserData) override;
    virtual UAssetUserData* FindUserDataOfClass(UClass* InUserDataClass) override;
    // Removes only the first entry of that class.
    virtual void DropUserDataOfClass(UClass* InUserDataClass) override;

    // OwningWorld is set and this is its PersistentLevel.
    bool IsWorldsPersistentLevel() const;
    // Element 0 of Actors when it is a world settings actor, else null.
    AWorldSettings* FirstActorAsWorldSettings() const;
    ALevelScriptActor* ScriptActorOfLevel() const { return LevelScriptActor; }

    // Brings the level's actors to life: pre-initialisation, component initialisation with
    // the routing check, and begin play when the world has begun play.
    void InitializeLevelActors();
    // A loaded level joining network play: startup flags, role exchange or destruction on
    // clients.
    void PrepareActorsForNetwork();
    // Element 0 first, then actors without a remote role, then the others; lists the latter
    // with the world's network actors.
    void OrderActorsByNetRole();
    void QueueAutoReceiveInput(AActor* Actor, int32 PlayerIndex);
    // Hands PC the queued actors of its player index (its place among the world's player
    // controllers): pawns are possessed, other actors enable input for it.
    void DeliverQueuedInputActors(APlayerController* PC);

    // ---- placed pawns and their players (used by pawns and player controllers) ----
    // Set while InitializeLevelActors brings the level's placed actors to life.
    bool bRoutingActorInitialization = false;
    // Placed pawns waiting for the local player of their index to possess them.
    TArray<FPendingAutoReceiveInputActor> PendingAutoPossessPawns;

    // ---- the stored form (bodies in LevelSerialization.cpp) ----

    // The level's BSP model and the components that render and collide it.
    UObject* Model = nullptr;
    TArray<UObject*> ModelComponents;
    // Texture streaming data: static instances by texture, dynamic ones by component, and
    // the textures streamed in whole.
    TMap<UObject*, TArray<FStreamableTextureInstance>> StaticTextureInstances;
    TMap<TWeakObjectPtr<UObject>, TArray<FDynamicTextureInstance>> ComponentTextureInstances;
    TMap<UObject*, bool> ForcedStreamingTextures;
    FBakedLightVolume PrecomputedLightVolume;
    FVisibilityCellGrid VisibilityCells;
    FVolumeDistanceField VolumeDistanceField;

    // Reads or writes the level's data after its tagged properties. A level read from a
    // package is untrusted: a count its bytes cannot hold or a skipped block that leaves the
    // file fails the read with a log line and leaves the stored data empty.
    void Serialize(FArchive& Ar) override;
    // The owning world and the texture data that cannot be used.
    void PostLoad() override;
    // The actors, the owner of the actor array and every texture of the streaming data.
    static void AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector);
};
