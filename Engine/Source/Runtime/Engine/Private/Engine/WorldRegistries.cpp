// The world's registries (controllers, pawns, physics volumes, cameras, replicated actors,
// levels), its material parameter collection instances and its small queries.
#include "Camera/CameraActor.h"
#include "Engine/Engine.h"
#include "Engine/GameViewportClient.h"
#include "Engine/Level.h"
#include "Engine/LocalPlayer.h"
#include "Engine/NetDriver.h"
#include "Engine/World.h"
#include "Engine/WorldContext.h"
#include "EngineGlobals.h"
#include "GameFramework/Controller.h"
#include "GameFramework/DefaultPhysicsVolume.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PhysicsVolume.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/WorldSettings.h"
#include "Materials/MaterialParameterCollection.h"
#include "Misc/FatalError.h"
#include "UObject/Class.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/Package.h"
#include "UObject/UObjectHash.h"

namespace
{
// Checks the whole list on each call, so adding the same object again leaves only the one entry
// already there.
template <class T>
void AddUniqueWeak(TArray<TWeakObjectPtr<T>>& List, T* Object)
{
    const TWeakObjectPtr<T> Entry(Object);
    for (const TWeakObjectPtr<T>& Existing : List)
    {
        if (Existing == Entry)
        {
            return;
        }
    }
    List.Add(Entry);
}

// Removes every entry that refers to Object; the number removed.
template <class T>
int32 RemoveWeak(TArray<TWeakObjectPtr<T>>& List, T* Object)
{
    const TWeakObjectPtr<T> Entry(Object);
    // RemoveAll drops every matching entry, including repeats added through a plain Add such as
    // ListPhysicsVolume's.
    return List.RemoveAll([&Entry](const TWeakObjectPtr<T>& Existing) { return Existing == Entry; });
}

// Returns the engine world context whose world is World. Gives null when there is no engine or
// when no context matches.
const FWorldContext* ContextOf(const UWorld* World)
{
    if (GEngine == nullptr)
    {
        return nullptr;
    }
    for (const FWorldContext* Context : GEngine->GetWorldContexts())
    {
        if (Context != nullptr && Context->World() == World)
        {
            return Context;
        }
    }
    return nullptr;
}
}

// Each controller is listed once in ControllerRefs, and a player controller is also listed once in
// PlayerControllerRefs, so every listed player controller appears in both lists.
void UWorld::ListController(AController* Controller)
{
    if (Controller == nullptr)
    {
        return;
    }
    AddUniqueWeak(ControllerRefs, Controller);
    if (APlayerController* PlayerController = Cast<APlayerController>(Controller))
    {
        AddUniqueWeak(PlayerControllerRefs, PlayerController);
    }
}

void UWorld::UnlistController(AController* Controller)
{
    if (Controller == nullptr)
    {
        return;
    }
    // PlayerControllerRefs is cleaned only when the controller was found in ControllerRefs. This
    // mirrors ListController, which fills both lists together.
    if (RemoveWeak(ControllerRefs, Controller) > 0)
    {
        if (APlayerController* PlayerController = Cast<APlayerController>(Controller))
        {
            RemoveWeak(PlayerControllerRefs, PlayerController);
        }
    }
}

void UWorld::ListPawn(APawn* Pawn)
{
    if (Pawn != nullptr)
    {
        AddUniqueWeak(PawnRefs, Pawn);
    }
}

void UWorld::UnlistPawn(APawn* Pawn)
{
    if (Pawn == nullptr)
    {
        return;
    }
    // The controller is told while the pawn is still in PawnRefs, because the removal comes after
    // this call.
    if (Pawn->Controller != nullptr)
    {
        Pawn->Controller->OnPawnUnlisted(Pawn);
    }
    RemoveWeak(PawnRefs, Pawn);
}

void UWorld::ListPhysicsVolume(APhysicsVolume* Volume)
{
    // Default physics volumes are never listed. A plain Add lets the same volume appear twice, and
    // UnlistPhysicsVolume removes all such copies at once.
    if (Volume != nullptr && !Volume->IsA(ADefaultPhysicsVolume::StaticClass()))
    {
        PhysicsVolumeRefs.Add(TWeakObjectPtr<APhysicsVolume>(Volume));
    }
}

void UWorld::UnlistPhysicsVolume(APhysicsVolume* Volume)
{
    if (Volume != nullptr)
    {
        RemoveWeak(PhysicsVolumeRefs, Volume);
    }
}

void UWorld::ListAutoCamera(ACameraActor* Camera)
{
    if (Camera != nullptr)
    {
        AddUniqueWeak(AutoCameraRefs, Camera);
    }
}

void UWorld::ListReplicatedActor(AActor* Actor)
{
    // Only live actors whose level is already in Levels are accepted. An actor of a level that
    // AppendLevel has not yet added is ignored, and AddUnique keeps each actor once.
    if (Actor == nullptr || Actor->IsPendingKill() || !Levels.Contains(Actor->GetLevel()))
    {
        return;
    }
    ReplicatedActors.AddUnique(Actor);
}

void UWorld::UnlistReplicatedActor(AActor* Actor)
{
    const int32 Index = ReplicatedActors.Find(Actor);
    if (Index != INDEX_NONE)
    {
        // RemoveAtSwap moves the last actor into the freed slot, so the list's order is not kept.
        // The false keeps the allocation from shrinking.
        ReplicatedActors.RemoveAtSwap(Index, 1, false);
    }
}

bool UWorld::AppendLevel(ULevel* Level)
{
    if (Level == nullptr)
    {
        return false;
    }
    // OnLevelsChanged fires even when the level was already listed and AddUnique changed nothing.
    // Any non-null level returns true.
    Levels.AddUnique(Level);
    OnLevelsChanged.Broadcast();
    return true;
}

void UWorld::DetachActor(AActor* Actor, bool bShouldModifyLevel)
{
    if (Actor == nullptr)
    {
        return;
    }
    ULevel* Level = Actor->GetLevel();
    const int32 Index = Level != nullptr ? Level->Actors.Find(Actor) : INDEX_NONE;
    if (Index != INDEX_NONE)
    {
        // Level->Modify is recorded only when the caller asks for it and a transaction buffer
        // exists.
        if (bShouldModifyLevel && GTransactionBuffer != nullptr)
        {
            Level->Modify();
        }
        // The slot stays so that the other actors keep their indices.
        Level->Actors[Index] = nullptr;
    }
    UnlistReplicatedActor(Actor);
    // The actor leaves ReplicatedActors whether or not it was found. A missing actor is fatal only
    // when it is transactional; any other missing actor passes silently.
    if (Index == INDEX_NONE && Actor->HasAnyFlags(RF_Transactional))
    {
        LowLevelFatalError("Runtime/Engine/Private/World", __LINE__, TEXT("Could not remove actor %s from world (check level is %s)"),
                           *Actor->GetPathName(), Level != nullptr ? *Level->GetPathName() : TEXT("None"));
    }
}

void UWorld::CreateCollectionInstances()
{
    TArray<UObject*> Collections;
    // The true includes subclasses, and class defaults are skipped. Every collection is added with
    // bUpdateScene false, so the scene is sent once, after the loop.
    CollectObjectsOfClass(UMaterialParameterCollection::StaticClass(), Collections, true, RF_ClassDefaultObject);
    for (UObject* Collection : Collections)
    {
        AddCollectionInstance(static_cast<UMaterialParameterCollection*>(Collection), false);
    }
    SendCollectionInstancesToScene(false);
}

void UWorld::AddCollectionInstance(UMaterialParameterCollection* Collection, bool bUpdateScene)
{
    if (Collection == nullptr)
    {
        return;
    }
    // A fresh instance is created on every call, even when the collection already has one.
    UMaterialParameterCollectionInstance* Instance = NewObject<UMaterialParameterCollectionInstance>(
        GetTransientPackageObject(), UMaterialParameterCollectionInstance::StaticClass());
    Instance->SetCollection(Collection, this);

    // An instance for the same collection is replaced in its slot, which keeps one instance per
    // collection and keeps its position. A collection not yet present is appended.
    bool bReplaced = false;
    for (UMaterialParameterCollectionInstance*& Existing : ParameterCollectionInstances)
    {
        if (Existing != nullptr && Existing->GetCollection() == Collection)
        {
            Existing = Instance;
            bReplaced = true;
            break;
        }
    }
    if (!bReplaced)
    {
        ParameterCollectionInstances.Add(Instance);
    }
    if (bUpdateScene)
    {
        SendCollectionInstancesToScene(false);
    }
}

void UWorld::SendCollectionInstancesToScene(bool bRefreshData)
{
    // Only a renderer scene takes the instances' resources; a headless world has none.
    (void)bRefreshData;
}

UMaterialParameterCollectionInstance* UWorld::FindCollectionInstance(const UMaterialParameterCollection* Collection) const
{
    for (UMaterialParameterCollectionInstance* Instance : ParameterCollectionInstances)
    {
        if (Instance != nullptr && Instance->GetCollection() == Collection)
        {
            return Instance;
        }
    }
    return nullptr;
}

APlayerController* UWorld::GetFirstPlayerController() const
{
    if (PlayerControllerRefs.Num() == 0)
    {
        return nullptr;
    }
    // Later entries are not searched: a dead first entry answers null.
    return PlayerControllerRefs[0].Get();
}

// Unlike GetFirstPlayerController, skips dead entries and controllers whose Player is not a
// ULocalPlayer. Returns the first match in listing order.
ULocalPlayer* UWorld::FirstLocalPlayer() const
{
    for (const TWeakObjectPtr<APlayerController>& Entry : PlayerControllerRefs)
    {
        if (APlayerController* PlayerController = Entry.Get())
        {
            if (ULocalPlayer* Player = Cast<ULocalPlayer>(PlayerController->Player))
            {
                return Player;
            }
        }
    }
    return nullptr;
}

// Counts slots, not live actors. For example, a level with 10 slots, 2 of them nulled by
// DetachActor, still adds 10.
int32 UWorld::CountActors() const
{
    int32 Count = 0;
    for (const ULevel* Level : Levels)
    {
        Count += Level != nullptr ? Level->Actors.Num() : 0;
    }
    return Count;
}

int32 UWorld::CountNetRelevantActors() const
{
    int32 Count = 0;
    for (const ULevel* Level : Levels)
    {
        if (Level == nullptr)
        {
            continue;
        }
        for (const AActor* Actor : Level->Actors)
        {
            // Null slots are skipped here, unlike in CountActors.
            Count += (Actor != nullptr && Actor->RemoteRole != ROLE_None) ? 1 : 0;
        }
    }
    return Count;
}

int32 UWorld::FindLevelIndex(const ULevel* Level) const
{
    // The const_cast is needed only because Levels holds non-const pointers. Gives INDEX_NONE for
    // a level not in the world.
    return Levels.Find(const_cast<ULevel*>(Level));
}

ALevelScriptActor* UWorld::LevelScriptActorOf(ULevel* Level) const
{
    // A null Level means the current level.
    const ULevel* Target = Level != nullptr ? Level : CurrentLevel;
    return Target != nullptr ? Target->LevelScriptActor : nullptr;
}

bool UWorld::OwnsObject(const UObject* Object) const
{
    return Object != nullptr && Object->GetWorld() == this;
}

ENetMode UWorld::GetNetMode() const
{
    // The game net driver takes precedence over the demo driver. With neither driver, the world is
    // standalone.
    if (NetDriver != nullptr)
    {
        return NetDriver->GetNetMode();
    }
    if (DemoNetDriver != nullptr)
    {
        return DemoNetDriver->GetNetMode();
    }
    return NM_Standalone;
}

bool UWorld::IsServer() const
{
    if (NetDriver != nullptr)
    {
        return NetDriver->IsServer();
    }
    if (DemoNetDriver != nullptr)
    {
        return DemoNetDriver->IsServer();
    }
    // A world with no driver counts as a server, so a standalone world answers true.
    return true;
}

bool UWorld::AreActorsPrepared() const
{
    // Both this and HasPlayStarted also require at least one actor in the persistent level,
    // whatever the flag says.
    return PersistentLevel != nullptr && PersistentLevel->Actors.Num() > 0 && bActorsPrepared;
}

bool UWorld::HasPlayStarted() const
{
    return PersistentLevel != nullptr && PersistentLevel->Actors.Num() > 0 && bPlayStarted;
}

bool UWorld::IsSeamlessTravelActive() const
{
    const FWorldContext* Context = ContextOf(this);
    return Context != nullptr && Context->SeamlessTravel.IsTravelling();
}

AWorldSettings* UWorld::GetWorldSettings(bool bCheckStreamingPersistent, bool bUnchecked) const
{
    // The streaming levels that could name another persistent level come with level
    // streaming; until then the world's own persistent level answers.
    (void)bCheckStreamingPersistent;
    // World settings are read from slot 0 of the persistent level. With bUnchecked, that actor is
    // returned without a class check. Otherwise Cast gives null when slot 0 holds another class or
    // was nulled.
    if (PersistentLevel == nullptr || PersistentLevel->Actors.Num() == 0)
    {
        return nullptr;
    }
    AActor* First = PersistentLevel->Actors[0];
    if (bUnchecked)
    {
        return static_cast<AWorldSettings*>(First);
    }
    return Cast<AWorldSettings>(First);
}

float UWorld::QueryGravityZ() const
{
    if (PersistentLevel == nullptr || PersistentLevel->Actors.Num() == 0)
    {
        return 0.0f;
    }
    // Gravity is 0 when there is no persistent level, when it has no actors, or when slot 0 is not
    // world settings.
    const AWorldSettings* Settings = Cast<AWorldSettings>(PersistentLevel->Actors[0]);
    return Settings != nullptr ? Settings->GetGravityZ() : 0.0f;
}

UGameViewportClient* UWorld::FindGameViewportClient() const
{
    const FWorldContext* Context = ContextOf(this);
    return Context != nullptr ? Context->GameViewport : nullptr;
}

FString UWorld::AddressText() const
{
    // For example, Host myhost and Port 7777 give myhost:7777.
    return FString::Printf(TEXT("%s:%i"), *OpenURL.Host, OpenURL.Port);
}

uint64 UWorld::AddOnActorSpawnedHandler(const FActorSpawnedEvent::FDelegate& Handler)
{
    // Pass the returned handle to RemoveOnActorSpawnedHandler to unbind the handler.
    return OnActorSpawned.Add(Handler);
}

void UWorld::RemoveOnActorSpawnedHandler(uint64 Handle)
{
    OnActorSpawned.RemoveByHandle(Handle);
}
