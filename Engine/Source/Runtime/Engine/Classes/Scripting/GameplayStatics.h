// UGameplayStatics: the static, script-callable functions through which game scripts reach
// the world: two-phase spawning, finding actors, the players and game objects, the world's
// clocks and pause state, levels and the world origin, damage, hit results and projectile
// aiming.
//
// A function that takes a world context object finds its world through the engine
// (UEngine::GetWorldFromContextObject, checked); without a world it does nothing and returns
// its empty result (null, 0, false, the zero vector).
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "CollisionQueryParams.h"
#include "Engine/EngineBaseTypes.h"
#include "Engine/EngineTypes.h"
#include "Engine/LatentActionManager.h"
#include "Scripting/BlueprintFunctionLibrary.h"
#include "Math/Transform.h"
#include "Math/Vector.h"
#include "UObject/CoreStructs.h"
#include "UObject/NameTypes.h"
#include "UObject/ObjectMacros.h"

class AActor;
class ACharacter;
class AController;
class AGameMode;
class AGameState;
class APawn;
class APlayerCameraManager;
class APlayerController;
class UClass;
class UGameInstance;
class ULevelStreaming;
class UPrimitiveComponent;
class UWorld;

// Which parts of a suggested projectile path are tested for blocking geometry.
namespace ESuggestProjVelocityTraceOption
{
    enum Type : uint8
    {
        DoNotTrace = 0,
        TraceFullPath = 1,
        // Segments below their own start are not tested.
        OnlyTraceWhileAsceding = 2,
    };
}

class UGameplayStatics : public UBlueprintFunctionLibrary
{
    VT_DECLARE_CLASS(UGameplayStatics, UBlueprintFunctionLibrary, 0, 0, "/Script/Engine", "Engine")
public:
    explicit UGameplayStatics(const FObjectInitializer& ObjectInitializer);

    // ---- spawning, in two phases so that a script can set properties between them ----

    // A deferred actor of ActorClass at the transform, or null when the class is no actor
    // class or the spawn is refused. The instigator is the context object when it is a pawn,
    // else the context actor's own instigator.
    static AActor* BeginSpawningActorFromClass(UObject* WorldContextObject, UClass* ActorClass,
                                               const FTransform& SpawnTransform, bool bNoCollisionFail);
    // The same for the class a script asset generated; null without an actor class.
    static AActor* BeginSpawningActorFromBlueprint(UObject* WorldContextObject, UObject* Blueprint,
                                                   const FTransform& SpawnTransform, bool bNoCollisionFail);
    // Completes the construction of a deferred actor at the transform; returns Actor.
    static AActor* FinishSpawningActor(AActor* Actor, const FTransform& SpawnTransform);

    // ---- finding actors ----

    static void GetAllActorsOfClass(UObject* WorldContextObject, UClass* ActorClass, TArray<AActor*>& OutActors);
    static void GetAllActorsWithInterface(UObject* WorldContextObject, UClass* Interface, TArray<AActor*>& OutActors);
    // Mean root location of the live actors that have a root component.
    static FVector GetActorArrayAverageLocation(const TArray<AActor*>& Actors);
    static void GetActorArrayBounds(const TArray<AActor*>& Actors, bool bOnlyCollidingComponents, FVector& Center,
                                    FVector& BoxExtent);

    // ---- players and game objects ----

    // The entry at that position of the world's player-controller list: positions count
    // stale entries too.
    static APlayerController* GetPlayerController(UObject* WorldContextObject, int32 PlayerIndex);
    static APawn* GetPlayerPawn(UObject* WorldContextObject, int32 PlayerIndex);
    static ACharacter* GetPlayerCharacter(UObject* WorldContextObject, int32 PlayerIndex);
    static APlayerCameraManager* GetPlayerCameraManager(UObject* WorldContextObject, int32 PlayerIndex);
    static APlayerController* CreatePlayer(UObject* WorldContextObject, int32 ControllerId, bool bSpawnPawn);
    static UGameInstance* GetGameInstance(UObject* WorldContextObject);
    static AGameMode* GetGameMode(UObject* WorldContextObject);
    static AGameState* GetGameState(UObject* WorldContextObject);
    static UClass* GetObjectClass(const UObject* Object);
    static FString GetPlatformName();
    static void EnableLiveStreaming(bool Enable);

    // ---- time and pause ----

    static float GetRealTimeSeconds(UObject* WorldContextObject);
    static float GetAudioTimeSeconds(UObject* WorldContextObject);
    static float GetWorldDeltaSeconds(UObject* WorldContextObject);
    static void GetAccurateRealTime(UObject* WorldContextObject, int32& Seconds, float& PartialSeconds);
    static float GetGlobalTimeDilation(UObject* WorldContextObject);
    // Clamped to [0.0001, 20].
    static void SetGlobalTimeDilation(UObject* WorldContextObject, float TimeDilation);
    static bool SetGamePaused(UObject* WorldContextObject, bool bPaused);
    static bool IsGamePaused(UObject* WorldContextObject);

    // ---- levels ----

    // Requests client travel to LevelName, with "?" and Options appended when there are any.
    static void OpenLevel(UObject* WorldContextObject, FName LevelName, bool bAbsolute, FString Options);
    static void LoadStreamLevel(UObject* WorldContextObject, FName LevelName, bool bMakeVisibleAfterLoad,
                                bool bShouldBlockOnLoad, FLatentActionInfo LatentInfo);
    static void UnloadStreamLevel(UObject* WorldContextObject, FName LevelName, FLatentActionInfo LatentInfo);
    static ULevelStreaming* GetStreamingLevel(UObject* WorldContextObject, FName PackageName);
    static FIntVector GetWorldOriginLocation(UObject* WorldContextObject);
    static void SetWorldOriginLocation(UObject* WorldContextObject, FIntVector NewLocation);

    // ---- damage ----

    // Nothing for no actor or zero damage; else the actor's TakeDamage with a plain event.
    static void ApplyDamage(AActor* DamagedActor, float BaseDamage, AController* EventInstigator, AActor* DamageCauser,
                            UClass* DamageTypeClass);
    static void ApplyPointDamage(AActor* DamagedActor, float BaseDamage, const FVector& HitFromDirection,
                                 const FHitResult& HitInfo, AController* EventInstigator, AActor* DamageCauser,
                                 UClass* DamageTypeClass);
    // Full damage (no falloff) with bDoFullDamage, else linear falloff to 0 at the radius.
    static bool ApplyRadialDamage(UObject* WorldContextObject, float BaseDamage, const FVector& Origin,
                                  float DamageRadius, UClass* DamageTypeClass, const TArray<AActor*>& IgnoreActors,
                                  AActor* DamageCauser, AController* InstigatedByController, bool bDoFullDamage,
                                  ECollisionChannel DamagePreventionChannel);
    // One radial damage event to every damageable actor with a component inside the outer
    // radius (and, unless the channel is ECC_MAX, visible from the origin on that channel);
    // true when some actor got one.
    static bool ApplyRadialDamageWithFalloff(UObject* WorldContextObject, float BaseDamage, float MinimumDamage,
                                             const FVector& Origin, float DamageInnerRadius, float DamageOuterRadius,
                                             float DamageFalloff, UClass* DamageTypeClass,
                                             const TArray<AActor*>& IgnoreActors, AActor* DamageCauser,
                                             AController* InstigatedByController,
                                             ECollisionChannel DamagePreventionChannel);
    // Whether nothing but the victim blocks the line from Origin to the victim's bounds
    // origin on the channel; OutHitResult is the blocking hit, or one made up at the victim.
    static bool ComponentIsVisibleFrom(UPrimitiveComponent* VictimComp, const FVector& Origin,
                                       const AActor* IgnoredActor, const TArray<AActor*>& IgnoreActors,
                                       ECollisionChannel TraceChannel, FHitResult& OutHitResult);

    // ---- hit results ----

    static void BreakHitResult(const FHitResult& Hit, bool& bBlockingHit, float& Time, FVector& Location,
                               FVector& Normal, FVector& ImpactPoint, FVector& ImpactNormal, UPhysicalMaterial*& PhysMat,
                               AActor*& HitActor, UPrimitiveComponent*& HitComponent, FName& HitBoneName,
                               int32& HitItem);
    // The hit's physical material's surface type, else that of the engine's default material.
    static uint8 GetSurfaceType(const FHitResult& Hit);

    // ---- projectile aiming ----

    static bool BlueprintSuggestProjectileVelocity(UObject* WorldContextObject, FVector& TossVelocity,
                                                   FVector StartLocation, FVector EndLocation, float LaunchSpeed,
                                                   float OverrideGravityZ, uint8 TraceOption, float CollisionRadius,
                                                   bool bFavorHighArc, bool bDrawDebug);
    // A launch velocity of speed TossSpeed from Start that reaches End under gravity (the
    // world's unless OverrideGravityZ is not 0), on the high or the low arc, optionally with
    // the path tested for blocking geometry. Without gravity the answer is the straight shot;
    // false (OutTossVelocity untouched) when the target is out of reach, at the start, or
    // every arc is blocked.
    static bool SuggestProjectileVelocity(UObject* WorldContextObject, FVector& OutTossVelocity, FVector Start,
                                          FVector End, float TossSpeed, bool bFavorHighArc = false,
                                          float CollisionRadius = 0.f, float OverrideGravityZ = 0.f,
                                          uint8 TraceOption = ESuggestProjVelocityTraceOption::TraceFullPath,
                                          const FCollisionResponseParams& ResponseParam = FCollisionResponseParams(),
                                          const TArray<AActor*>& ActorsToIgnore = TArray<AActor*>(),
                                          bool bDrawDebug = false);

private:
    // The world of a context object, or null.
    static UWorld* WorldOf(const UObject* WorldContextObject);
};
