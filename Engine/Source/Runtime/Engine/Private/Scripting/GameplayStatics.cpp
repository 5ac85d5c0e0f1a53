// The world, actor, player and level functions of the gameplay statics, and the class's
// registration: every function is a static native that scripts reach through its thunk.
#include "Scripting/GameplayStatics.h"

#include "Camera/PlayerCameraManager.h"
#include "Components/PrimitiveComponent.h"
#include "Components/SceneComponent.h"
#include "Engine/Engine.h"
#include "Engine/GameInstance.h"
#include "Engine/Level.h"
#include "Engine/LevelStreaming.h"
#include "Engine/LocalPlayer.h"
#include "Engine/World.h"
#include "Engine/WorldContext.h"
#include "EngineGlobals.h"
#include "GameFramework/Actor.h"
#include "GameFramework/Character.h"
#include "GameFramework/Controller.h"
#include "GameFramework/GameMode.h"
#include "GameFramework/GameState.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/WorldSettings.h"
#include "HAL/PlatformTime.h"
#include "Math/Box.h"
#include "Math/MathUtility.h"
#include "Math/Rotator.h"
#include "PhysicalMaterials/PhysicalMaterial.h"
#include "Platform/GenericPlatformFeatures.h"
#include "UObject/Interface.h"
#include "UObject/PropertyObject.h"
#include "UObject/ReflectionTraits.h"

#include "../GameFramework/NativeCatalogues.h"

#include <cmath>

UGameplayStatics::UGameplayStatics(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

UWorld* UGameplayStatics::WorldOf(const UObject* WorldContextObject)
{
    // With no engine every gameplay static that goes through here sees no world and returns its
    // empty default.
    return GEngine != nullptr ? GEngine->GetWorldFromContextObject(WorldContextObject, true) : nullptr;
}

namespace
{
// Calls Visit for every actor of the world's levels, in level and then actor order.
template <class TVisit>
void ForEachActor(UWorld* World, TVisit&& Visit)
{
    for (ULevel* Level : World->Levels)
    {
        // Null level slots are skipped, just as null actor slots are below.
        if (Level == nullptr)
        {
            continue;
        }
        for (int32 Index = 0; Index < Level->Actors.Num(); ++Index)
        {
            if (AActor* Actor = Level->Actors[Index])
            {
                Visit(Actor);
            }
        }
    }
}

// Queues a level load or unload for the latent caller, unless one is already pending for it.
void AddStreamLevelAction(UWorld* World, bool bIsLoading, FName LevelName, bool bMakeVisibleAfterLoad,
                          bool bShouldBlockOnLoad, const FLatentActionInfo& LatentInfo)
{
    if (World == nullptr)
    {
        return;
    }
    FLatentActionManager& LatentManager = World->GetLatentActionManager();
    // Looks up by callback target and UUID. Only a pending stream-level action blocks a new one,
    // so a repeated call from the same latent node is ignored until that action is gone; an action
    // of another type under the same key does not count.
    if (dynamic_cast<FStreamLevelLatentAction*>(LatentManager.FindAction(LatentInfo.CallbackTarget, LatentInfo.UUID))
        == nullptr)
    {
        LatentManager.AddAction(LatentInfo.CallbackTarget, LatentInfo.UUID,
                                new FStreamLevelLatentAction(bIsLoading, LevelName, bMakeVisibleAfterLoad,
                                                             bShouldBlockOnLoad, LatentInfo, World));
    }
}
} // namespace

// ---- spawning ----

AActor* UGameplayStatics::BeginSpawningActorFromClass(UObject* WorldContextObject, UClass* ActorClass,
                                                      const FTransform& SpawnTransform, bool bNoCollisionFail)
{
    UWorld* const World = WorldOf(WorldContextObject);
    // A missing world, a null class or a class that is not an actor all fail before anything is
    // spawned.
    if (World == nullptr || ActorClass == nullptr || !ActorClass->IsChildOf(AActor::StaticClass()))
    {
        return nullptr;
    }
    // The instigator is the context itself when it is a pawn, else the instigator of a context
    // actor, else null.
    APawn* Instigator = Cast<APawn>(WorldContextObject);
    if (Instigator == nullptr)
    {
        if (AActor* const ContextActor = Cast<AActor>(WorldContextObject))
        {
            Instigator = ContextActor->GetInstigator();
        }
    }

    FActorSpawnSettings SpawnSettings;
    SpawnSettings.Owner = nullptr;
    SpawnSettings.Instigator = Instigator;
    // bNoCollisionFail skips the encroachment test, so the actor can spawn where it overlaps
    // others.
    SpawnSettings.bSkipEncroachmentTest = bNoCollisionFail;
    // Construction stays deferred until FinishSpawningActor calls FinishSpawning on the returned
    // actor, which leaves the caller room to set it up in between.
    SpawnSettings.bDeferConstruction = true;
    SpawnSettings.ObjectFlags |= RF_Transactional;
    const FVector Location = SpawnTransform.GetTranslation();
    // The scale in SpawnTransform is not used here; FinishSpawningActor receives the whole
    // transform.
    const FRotator Rotation = SpawnTransform.GetRotation().ToRotator();
    // The cast gives null when the world spawned nothing.
    return Cast<AActor>(World->SpawnActor(ActorClass, &Location, &Rotation, SpawnSettings));
}

AActor* UGameplayStatics::BeginSpawningActorFromBlueprint(UObject* WorldContextObject, UObject* Blueprint,
                                                          const FTransform& SpawnTransform, bool bNoCollisionFail)
{
    // The class the script asset generated is its reflected "GeneratedClass".
    UClass* GeneratedClass = nullptr;
    if (Blueprint != nullptr)
    {
        // The property is found by name on the asset's class at run time, so any object with an
        // object-valued GeneratedClass property works, and one without it spawns nothing.
        const UObjectPropertyBase* const Property =
            Cast<UObjectPropertyBase>(Blueprint->GetClass()->LookUpProperty(FName(TEXT("GeneratedClass"))));
        if (Property != nullptr)
        {
            GeneratedClass = Cast<UClass>(
                Property->GetObjectPropertyValue(Property->ContainerPtrToValuePtr<void>(Blueprint)));
        }
    }
    // A null asset, a missing property, a value that is not a class or a class that is not an
    // actor all return null before any world lookup.
    if (GeneratedClass == nullptr || !GeneratedClass->IsChildOf(AActor::StaticClass()))
    {
        return nullptr;
    }
    // From here spawning takes the class path, deferred construction included.
    return BeginSpawningActorFromClass(WorldContextObject, GeneratedClass, SpawnTransform, bNoCollisionFail);
}

AActor* UGameplayStatics::FinishSpawningActor(AActor* Actor, const FTransform& SpawnTransform)
{
    // A null actor is passed back unchanged, so a failed begin-spawn flows through as null.
    if (Actor != nullptr)
    {
        Actor->FinishSpawning(SpawnTransform, false);
    }
    return Actor;
}

// ---- finding actors ----

void UGameplayStatics::GetAllActorsOfClass(UObject* WorldContextObject, UClass* ActorClass, TArray<AActor*>& OutActors)
{
    // Cleared first, so every early return leaves an empty array rather than entries from an
    // earlier call.
    OutActors.Empty();
    if (ActorClass == nullptr || !ActorClass->IsChildOf(AActor::StaticClass()))
    {
        return;
    }
    if (UWorld* const World = WorldOf(WorldContextObject))
    {
        ForEachActor(World, [&](AActor* Actor) {
            // IsA includes subclasses, so asking for AActor returns every actor not pending kill.
            if (!Actor->IsPendingKill() && Actor->IsA(ActorClass))
            {
                OutActors.Add(Actor);
            }
        });
    }
}

void UGameplayStatics::GetAllActorsWithInterface(UObject* WorldContextObject, UClass* Interface,
                                                 TArray<AActor*>& OutActors)
{
    OutActors.Empty();
    // Interface must be an interface class; an actor class here yields nothing.
    if (Interface == nullptr || !Interface->IsChildOf(UInterface::StaticClass()))
    {
        return;
    }
    if (UWorld* const World = WorldOf(WorldContextObject))
    {
        ForEachActor(World, [&](AActor* Actor) {
            // The test is on the actor's class, so every actor of an implementing class matches.
            if (!Actor->IsPendingKill() && Actor->GetClass()->ImplementsInterface(Interface))
            {
                OutActors.Add(Actor);
            }
        });
    }
}

FVector UGameplayStatics::GetActorArrayAverageLocation(const TArray<AActor*>& Actors)
{
    FVector Sum(0.f, 0.f, 0.f);
    int32 Count = 0;
    for (AActor* Actor : Actors)
    {
        // Actors without a root component have no location and add to neither the sum nor the
        // count.
        if (Actor != nullptr && !Actor->IsPendingKill() && Actor->GetRootComponent() != nullptr)
        {
            Sum += Actor->GetRootComponent()->GetComponentLocation();
            ++Count;
        }
    }
    // e.g. roots at (0,0,0) and (10,20,0) give (5,10,0); with no usable actor the result is the
    // origin instead of a division by zero.
    return Count > 0 ? Sum / float(Count) : FVector(0.f, 0.f, 0.f);
}

void UGameplayStatics::GetActorArrayBounds(const TArray<AActor*>& Actors, bool bOnlyCollidingComponents,
                                           FVector& Center, FVector& BoxExtent)
{
    // Starts invalid, so the first valid actor box replaces it instead of being merged with a
    // default box.
    FBox Total;
    for (AActor* Actor : Actors)
    {
        if (Actor == nullptr || Actor->IsPendingKill())
        {
            continue;
        }
        const FBox ActorBox = Actor->GetComponentsBoundingBox(!bOnlyCollidingComponents);
        if (!ActorBox.IsValid)
        {
            continue;
        }
        if (!Total.IsValid)
        {
            Total = ActorBox;
        }
        else
        {
            // Adding both corners grows Total to enclose ActorBox: e.g. Total (0,0,0)-(1,1,1) with
            // box (2,-1,0)-(3,0,1) becomes (0,-1,0)-(3,1,1).
            Total += ActorBox.Min;
            Total += ActorBox.Max;
        }
    }
    // With no valid box both Center and BoxExtent come out as zero vectors.
    Center = Total.IsValid ? Total.GetCenter() : FVector(0.f, 0.f, 0.f);
    BoxExtent = Total.IsValid ? Total.GetExtent() : FVector(0.f, 0.f, 0.f);
}

// ---- players and game objects ----

APlayerController* UGameplayStatics::GetPlayerController(UObject* WorldContextObject, int32 PlayerIndex)
{
    // A null context returns null before any world lookup.
    if (WorldContextObject == nullptr)
    {
        return nullptr;
    }
    UWorld* const World = WorldOf(WorldContextObject);
    // PlayerIndex is a position in the world's controller reference list; an index out of range,
    // negative ones included, gives null.
    if (World == nullptr || PlayerIndex < 0 || PlayerIndex >= World->PlayerControllerRefs.Num())
    {
        return nullptr;
    }
    // The reference can resolve to null, and a controller pending kill is reported as none.
    APlayerController* const Controller = World->PlayerControllerRefs[PlayerIndex].Get();
    return Controller != nullptr && !Controller->IsPendingKill() ? Controller : nullptr;
}

APawn* UGameplayStatics::GetPlayerPawn(UObject* WorldContextObject, int32 PlayerIndex)
{
    APlayerController* const Controller = GetPlayerController(WorldContextObject, PlayerIndex);
    // Null when there is no usable controller or it returns no pawn.
    return Controller != nullptr ? Controller->GetPawn() : nullptr;
}

ACharacter* UGameplayStatics::GetPlayerCharacter(UObject* WorldContextObject, int32 PlayerIndex)
{
    // Also null when the pawn is not a character.
    return Cast<ACharacter>(GetPlayerPawn(WorldContextObject, PlayerIndex));
}

APlayerCameraManager* UGameplayStatics::GetPlayerCameraManager(UObject* WorldContextObject, int32 PlayerIndex)
{
    APlayerController* const Controller = GetPlayerController(WorldContextObject, PlayerIndex);
    return Controller != nullptr ? Controller->PlayerCameraManager : nullptr;
}

APlayerController* UGameplayStatics::CreatePlayer(UObject* WorldContextObject, int32 ControllerId, bool bSpawnPawn)
{
    UWorld* const World = WorldOf(WorldContextObject);
    if (World == nullptr || World->OwningGameInstance == nullptr)
    {
        return nullptr;
    }
    FString IgnoredError;
    // The error text is dropped, so callers learn of a failure only through a null result.
    ULocalPlayer* const NewPlayer = World->OwningGameInstance->CreateLocalPlayer(ControllerId, IgnoredError, bSpawnPawn);
    return NewPlayer != nullptr ? NewPlayer->PlayerController : nullptr;
}

UGameInstance* UGameplayStatics::GetGameInstance(UObject* WorldContextObject)
{
    UWorld* const World = WorldOf(WorldContextObject);
    return World != nullptr ? World->OwningGameInstance : nullptr;
}

AGameMode* UGameplayStatics::GetGameMode(UObject* WorldContextObject)
{
    UWorld* const World = WorldOf(WorldContextObject);
    return World != nullptr ? World->AuthorityGameMode : nullptr;
}

AGameState* UGameplayStatics::GetGameState(UObject* WorldContextObject)
{
    UWorld* const World = WorldOf(WorldContextObject);
    // The cast makes a game state of another class read as null.
    return World != nullptr ? Cast<AGameState>(World->GameState) : nullptr;
}

UClass* UGameplayStatics::GetObjectClass(const UObject* Object)
{
    return Object != nullptr ? Object->GetClass() : nullptr;
}

FString UGameplayStatics::GetPlatformName()
{
    // The same fixed name is returned whatever platform runs the code.
    return FString(TEXT("Windows"));
}

void UGameplayStatics::EnableLiveStreaming(bool Enable)
{
    // Goes through the features singleton, creating it on first use; GetStreamingSwitch returns a
    // static's address, so the test always passes.
    if (FLiveStreamingSwitch* const Switch = FGenericPlatformFeatures::Get().GetStreamingSwitch())
    {
        Switch->EnableStreaming(Enable);
    }
}

// ---- time and pause ----

float UGameplayStatics::GetRealTimeSeconds(UObject* WorldContextObject)
{
    UWorld* const World = WorldOf(WorldContextObject);
    // Each time query reads 0 when there is no world.
    return World != nullptr ? World->GetRealTime() : 0.f;
}

float UGameplayStatics::GetAudioTimeSeconds(UObject* WorldContextObject)
{
    UWorld* const World = WorldOf(WorldContextObject);
    return World != nullptr ? World->GetAudioTime() : 0.f;
}

float UGameplayStatics::GetWorldDeltaSeconds(UObject* WorldContextObject)
{
    UWorld* const World = WorldOf(WorldContextObject);
    return World != nullptr ? World->GetDeltaSeconds() : 0.f;
}

void UGameplayStatics::GetAccurateRealTime(UObject*, int32& Seconds, float& PartialSeconds)
{
    // Splits one platform clock sample into whole and fractional seconds, e.g. 12.75 gives 12 and
    // 0.75; the context object is not used.
    const double TimeSeconds = FPlatformTime::Seconds();
    Seconds = int32(std::floor(TimeSeconds));
    PartialSeconds = float(TimeSeconds - double(Seconds));
}

float UGameplayStatics::GetGlobalTimeDilation(UObject* WorldContextObject)
{
    UWorld* const World = WorldOf(WorldContextObject);
    AWorldSettings* const Settings = World != nullptr ? World->GetWorldSettings() : nullptr;
    // 1, the neutral dilation, when there is no world or no settings.
    return Settings != nullptr ? Settings->TimeDilation : 1.f;
}

void UGameplayStatics::SetGlobalTimeDilation(UObject* WorldContextObject, float TimeDilation)
{
    UWorld* const World = WorldOf(WorldContextObject);
    AWorldSettings* const Settings = World != nullptr ? World->GetWorldSettings() : nullptr;
    if (Settings != nullptr)
    {
        // Kept within 0.0001 to 20, so time can neither stop nor run faster than twenty times;
        // e.g. 0 becomes 0.0001 and 50 becomes 20.
        Settings->TimeDilation = FMath::Clamp(TimeDilation, 0.0001f, 20.0f);
    }
}

bool UGameplayStatics::SetGamePaused(UObject* WorldContextObject, bool bPaused)
{
    UWorld* const World = WorldOf(WorldContextObject);
    // Only the first player controller is asked; the result is its RequestPause answer, or false
    // without one.
    APlayerController* const Controller = World != nullptr ? World->GetFirstPlayerController() : nullptr;
    return Controller != nullptr && Controller->RequestPause(bPaused);
}

bool UGameplayStatics::IsGamePaused(UObject* WorldContextObject)
{
    UWorld* const World = WorldOf(WorldContextObject);
    return World != nullptr && World->IsWorldPaused();
}

// ---- levels ----

void UGameplayStatics::OpenLevel(UObject* WorldContextObject, FName LevelName, bool bAbsolute, FString Options)
{
    UWorld* const World = WorldOf(WorldContextObject);
    if (World == nullptr || GEngine == nullptr)
    {
        return;
    }
    // The Checked lookup expects World to have a world context in the engine.
    const FWorldContext& Context = GEngine->GetWorldContextFromWorldChecked(World);
    FString Cmd = LevelName.ToString();
    // e.g. LevelName "Arena" with Options "listen" gives "Arena?listen"; empty options add no "?".
    if (Options.Len() > 0)
    {
        Cmd += TEXT("?");
        Cmd += Options;
    }
    const ETravelType TravelType = bAbsolute ? TRAVEL_Absolute : TRAVEL_Relative;
    // The URL is built against the context's last URL only to check the map name.
    FURL TestURL(&Context.LastURL, *Cmd, TravelType);
    if (TestURL.IsLocalDefaultProtocol())
    {
        // TestURL is not passed on; only the command string reaches SetClientTravel.
        GEngine->MakeSureMapNameIsValid(TestURL.Map);
    }
    GEngine->SetClientTravel(World, *Cmd, TravelType);
}

void UGameplayStatics::LoadStreamLevel(UObject* WorldContextObject, FName LevelName, bool bMakeVisibleAfterLoad,
                                       bool bShouldBlockOnLoad, FLatentActionInfo LatentInfo)
{
    // Queues a loading action; a second call from the same latent node while one is pending does
    // nothing.
    AddStreamLevelAction(WorldOf(WorldContextObject), true, LevelName, bMakeVisibleAfterLoad, bShouldBlockOnLoad,
                         LatentInfo);
}

void UGameplayStatics::UnloadStreamLevel(UObject* WorldContextObject, FName LevelName, FLatentActionInfo LatentInfo)
{
    // Unloads pass false for both the visibility and the blocking flags.
    AddStreamLevelAction(WorldOf(WorldContextObject), false, LevelName, false, false, LatentInfo);
}

ULevelStreaming* UGameplayStatics::GetStreamingLevel(UObject* WorldContextObject, FName PackageName)
{
    // NAME_None returns null before any world lookup.
    if (PackageName == NAME_None)
    {
        return nullptr;
    }
    UWorld* const World = WorldOf(WorldContextObject);
    // The search itself is done by the latent action's helper, by package name.
    return World != nullptr ? FStreamLevelLatentAction::FindStreamingLevel(World, PackageName) : nullptr;
}

FIntVector UGameplayStatics::GetWorldOriginLocation(UObject* WorldContextObject)
{
    UWorld* const World = WorldOf(WorldContextObject);
    return World != nullptr ? World->WorldOriginLocation : FIntVector();
}

void UGameplayStatics::SetWorldOriginLocation(UObject* WorldContextObject, FIntVector NewLocation)
{
    // With no world the request is dropped.
    if (UWorld* const World = WorldOf(WorldContextObject))
    {
        // The shift itself happens in the world's next tick.
        World->RequestedWorldOrigin = NewLocation;
    }
}

// ---- registration ----

namespace
{
// Lists each native with its flag mask and its parameter names, which follow the order of each
// function's parameters in its signature.
void DeclareGameplayStaticsNatives(FClassDeclarationBuilder& Builder)
{
    using ReflectedType [[maybe_unused]] = UGameplayStatics;
    using namespace NativeFlags;
    // Local masks that are ORed with the NativeFlags constants to build the combined sets below.
    constexpr uint32 Static = 0x00002000u;
    constexpr uint32 Pure = 0x10000000u;
    constexpr uint32 AuthorityOnly = 0x00000004u;
    // Call is the base of every entry; Get adds Pure, CallOut adds HasOutParms, and Damage adds
    // AuthorityOnly and is used only by the four damage functions.
    constexpr uint32 Call = Final | Static | Public | Callable;
    constexpr uint32 Get = Call | Pure;
    constexpr uint32 CallOut = Call | HasOutParms;
    constexpr uint32 Damage = Call | AuthorityOnly;

    VT_FUNCTION(ApplyDamage, Damage, "DamagedActor", "BaseDamage", "EventInstigator", "DamageCauser",
                "DamageTypeClass")
    VT_FUNCTION(ApplyPointDamage, Damage | HasOutParms, "DamagedActor", "BaseDamage", "HitFromDirection", "HitInfo",
                "EventInstigator", "DamageCauser", "DamageTypeClass")
    VT_FUNCTION(ApplyRadialDamage, Damage | HasOutParms, "WorldContextObject", "BaseDamage", "Origin",
                "DamageRadius", "DamageTypeClass", "IgnoreActors", "DamageCauser", "InstigatedByController",
                "bDoFullDamage", "DamagePreventionChannel")
    VT_FUNCTION(ApplyRadialDamageWithFalloff, Damage | HasOutParms, "WorldContextObject", "BaseDamage",
                "MinimumDamage", "Origin", "DamageInnerRadius", "DamageOuterRadius", "DamageFalloff",
                "DamageTypeClass", "IgnoreActors", "DamageCauser", "InstigatedByController",
                "DamagePreventionChannel")
    VT_FUNCTION(BeginSpawningActorFromBlueprint, CallOut, "WorldContextObject", "Blueprint", "SpawnTransform",
                "bNoCollisionFail")
    VT_FUNCTION(BeginSpawningActorFromClass, CallOut, "WorldContextObject", "ActorClass", "SpawnTransform",
                "bNoCollisionFail")
    VT_FUNCTION(BlueprintSuggestProjectileVelocity, CallOut, "WorldContextObject", "TossVelocity", "StartLocation",
                "EndLocation", "LaunchSpeed", "OverrideGravityZ", "TraceOption", "CollisionRadius", "bFavorHighArc",
                "bDrawDebug")
    VT_FUNCTION(BreakHitResult, Get | HasOutParms, "Hit", "bBlockingHit", "Time", "Location", "Normal",
                "ImpactPoint", "ImpactNormal", "PhysMat", "HitActor", "HitComponent", "HitBoneName", "HitItem")
    VT_FUNCTION(CreatePlayer, Call, "WorldContextObject", "ControllerId", "bSpawnPawn")
    VT_FUNCTION(EnableLiveStreaming, Call, "Enable")
    VT_FUNCTION(FinishSpawningActor, CallOut, "Actor", "SpawnTransform")
    VT_FUNCTION(GetAccurateRealTime, Get | HasOutParms, "WorldContextObject", "Seconds", "PartialSeconds")
    VT_FUNCTION(GetActorArrayAverageLocation, Get | HasOutParms, "Actors")
    VT_FUNCTION(GetActorArrayBounds, Call | HasOutParms, "Actors", "bOnlyCollidingComponents", "Center", "BoxExtent")
    VT_FUNCTION(GetAllActorsOfClass, CallOut, "WorldContextObject", "ActorClass", "OutActors")
    VT_FUNCTION(GetAllActorsWithInterface, CallOut, "WorldContextObject", "Interface", "OutActors")
    VT_FUNCTION(GetAudioTimeSeconds, Get, "WorldContextObject")
    VT_FUNCTION(GetGameInstance, Get, "WorldContextObject")
    VT_FUNCTION(GetGameMode, Get, "WorldContextObject")
    VT_FUNCTION(GetGameState, Get, "WorldContextObject")
    VT_FUNCTION(GetGlobalTimeDilation, Get, "WorldContextObject")
    VT_FUNCTION(GetObjectClass, Get, "Object")
    VT_FUNCTION(GetPlatformName, Get)
    VT_FUNCTION(GetPlayerCameraManager, Get, "WorldContextObject", "PlayerIndex")
    VT_FUNCTION(GetPlayerCharacter, Get, "WorldContextObject", "PlayerIndex")
    VT_FUNCTION(GetPlayerController, Get, "WorldContextObject", "PlayerIndex")
    VT_FUNCTION(GetPlayerPawn, Get, "WorldContextObject", "PlayerIndex")
    VT_FUNCTION(GetRealTimeSeconds, Get, "WorldContextObject")
    VT_FUNCTION(GetStreamingLevel, Get, "WorldContextObject", "PackageName")
    VT_FUNCTION(GetSurfaceType, Get | HasOutParms, "Hit")
    VT_FUNCTION(GetWorldDeltaSeconds, Get, "WorldContextObject")
    VT_FUNCTION(GetWorldOriginLocation, Get, "WorldContextObject")
    VT_FUNCTION(IsGamePaused, Get, "WorldContextObject")
    VT_FUNCTION(LoadStreamLevel, Call, "WorldContextObject", "LevelName", "bMakeVisibleAfterLoad",
                "bShouldBlockOnLoad", "LatentInfo")
    VT_FUNCTION(OpenLevel, Call, "WorldContextObject", "LevelName", "bAbsolute", "Options")
    VT_FUNCTION(SetGamePaused, Call, "WorldContextObject", "bPaused")
    VT_FUNCTION(SetGlobalTimeDilation, Call, "WorldContextObject", "TimeDilation")
    VT_FUNCTION(SetWorldOriginLocation, Call, "WorldContextObject", "NewLocation")
    VT_FUNCTION(UnloadStreamLevel, Call, "WorldContextObject", "LevelName", "LatentInfo")
}
} // namespace

// Registers UGameplayStatics as a UObject subclass and declares its natives through the builder.
VT_IMPLEMENT_CLASS(UGameplayStatics, UObject,
    DeclareGameplayStaticsNatives(Builder);)
