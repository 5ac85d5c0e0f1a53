// The cheat commands of a player. Every command acts through the owning player controller (the
// cheat manager's outer), its pawn and the world; messages go to the player through the
// controller's client message call.
#include "GameFramework/CheatManager.h"

#include "Camera/PlayerCameraManager.h"
#include "Components/CapsuleComponent.h"
#include "Components/PrimitiveComponent.h"
#include "Engine/ActorSpawnSettings.h"
#include "Engine/DamageEvents.h"
#include "Engine/DebugCameraController.h"
#include "Engine/EngineTypes.h"
#include "Engine/Level.h"
#include "Engine/LevelStreaming.h"
#include "Engine/Player.h"
#include "Engine/World.h"
#include "GameFramework/Character.h"
#include "GameFramework/DamageType.h"
#include "GameFramework/GameMode.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerState.h"
#include "GameFramework/WorldSettings.h"
#include "PlayerControllerIteration.h"
#include "Containers/StringConv.h"
#include "Internationalization/Text.h"
#include "Logging/LogMacros.h"
#include "Misc/LogRedirector.h"
#include "Modules/ModuleManager.h"
#include "Net/RepLayout.h"
#include "UObject/Class.h"
#include "UObject/Function.h"
#include "UObject/CoreStructs.h"
#include "UObject/PackageName.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

#include <cstdlib>

VT_DEFINE_LOG_CATEGORY_STATIC(LogCheatManager, Log, VeryVerbose);

namespace
{
    // Each name is built once, on the first call, and the same FName reference is returned after
    // that.
    const FName& NameEvent() { static const FName Name(TEXT("Event")); return Name; }
    const FName& NameDiruvReflector() { static const FName Name(TEXT("DiruvReflector")); return Name; }

    // Capsule sweeps kept in the pawn ring.
    constexpr int32 NumPawnSweepRecords = 10;

    // Every actor of the world's levels that is of Class and not pending kill, in level order.
    TArray<AActor*> ActorsOfClass(UWorld* World, UClass* Class)
    {
        // The result is a fresh array, so callers can destroy the actors they find while iterating
        // it. A null world or class returns it empty, and null levels or null actors are skipped.
        TArray<AActor*> Found;
        if (World == nullptr || Class == nullptr)
        {
            return Found;
        }
        for (ULevel* Level : World->Levels)
        {
            if (Level == nullptr)
            {
                continue;
            }
            for (AActor* Actor : Level->Actors)
            {
                if (Actor != nullptr && !Actor->IsPendingKill() && Actor->IsA(Class))
                {
                    Found.Add(Actor);
                }
            }
        }
        return Found;
    }

    // Reads the float at the start of Text; 0 when none.
    float LeadingFloat(const FString& Text)
    {
        // The text is converted to UTF-8 so that std::atof can read it. atof stops at the first
        // character that cannot be part of a number and returns 0 when there is no number, so
        // "abc" gives 0 and "12.5x" gives 12.5.
        const FWideToUtf8 Utf8(*Text, Text.Len(), 1);
        return float(std::atof(Utf8.Get()));
    }

    // Up to three numbers separated by ","; the missing ones are 0.
    void ParseThreeNumbers(const FString& Text, float& OutA, float& OutB, float& OutC)
    {
        // Trace for "1,,3": OutA is 1. Rest becomes ",3", so OutB reads 0. The second comma is at
        // index 0, so OutC reads "3" as 3. For "5", the trace stops after OutA, leaving 5, 0 and
        // 0.
        OutA = OutB = OutC = 0.f;
        OutA = LeadingFloat(Text);
        const int32 First = Text.Find(TEXT(","));
        if (First == INDEX_NONE)
        {
            return;
        }
        const FString Rest = Text.Mid(First + 1);
        OutB = LeadingFloat(Rest);
        const int32 Second = Rest.Find(TEXT(","));
        if (Second == INDEX_NONE)
        {
            return;
        }
        OutC = LeadingFloat(Rest.Mid(Second + 1));
    }

    // The module that shows the UI debugging tools; says in the log when it is missing.
    bool LoadReflectorModule(const TCHAR* Tool)
    {
        // The callers ignore the returned bool. Their only visible effect is loading the module,
        // or this warning when it fails to load.
        if (FModuleManager::Get().LoadModule(NameDiruvReflector()).IsValid())
        {
            return true;
        }
        VT_LOG(LogCheatManager, Warning, TEXT("%s: the module \"DiruvReflector\" is not available"), Tool);
        return false;
    }
}

UCheatManager::UCheatManager(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    // This is the default class StartDebugCamera spawns. That method falls back to this base class
    // again if the field is later cleared or set to a class that does not derive from it.
    DebugCameraControllerClass = ADebugCameraController::StaticClass();
}

UWorld* UCheatManager::GetWorld() const
{
    // The world comes through the outer player controller. If the outer is not a player
    // controller, or is null, this returns null, and every cheat that uses it then does nothing.
    APlayerController* const Controller = GetOuterAPlayerController();
    return Controller != nullptr ? Controller->GetWorld() : nullptr;
}

// This class adds no lifetime-replicated entries here. bVisualLoggerActiveOnServer is flagged for
// replication only in the class registration at the end of the file.
void UCheatManager::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
    (void)OutLifetimeProps;
}

APlayerController* UCheatManager::GetOuterAPlayerController() const
{
    // Returns null when the outer is of another class. Every cheat in this file therefore checks
    // the result, directly or through a helper, before acting.
    return Cast<APlayerController>(GetOuter());
}

// ---------------------------------------------------------------- pawn cheats

bool UCheatManager::ServerToggleAILogging_Validate()
{
    return true;
}

void UCheatManager::ServerToggleAILogging_Implementation()
{
}

void UCheatManager::ServerToggleAILogging()
{
    // Forwards the request to the owning controller's server call. This method's own
    // _Implementation body is empty.
    if (APlayerController* const Controller = GetOuterAPlayerController())
    {
        Controller->ServerToggleAILogging();
    }
}

void UCheatManager::ToggleAILogging()
{
}

void UCheatManager::OnRep_VisualLoggerActiveOnServer()
{
}

void UCheatManager::God()
{
    // God toggles the possessed pawn's bCanBeDamaged flag and reports the new state. Without a
    // pawn, the player is told so and nothing changes.
    APlayerController* const Controller = GetOuterAPlayerController();
    if (Controller == nullptr)
    {
        return;
    }
    APawn* const Pawn = Controller->Pawn;
    if (Pawn == nullptr)
    {
        Controller->ClientMessage(TEXT("No APawn* possessed"), NAME_None, 0.f);
        return;
    }
    if (Pawn->bCanBeDamaged)
    {
        Pawn->bCanBeDamaged = false;
        Controller->ClientMessage(TEXT("God mode on"), NAME_None, 0.f);
    }
    else
    {
        Pawn->bCanBeDamaged = true;
        Controller->ClientMessage(TEXT("God Mode off"), NAME_None, 0.f);
    }
}

namespace
{
// Tells the player Message (when there is one), then the owning client of the controller's
// character (through Call) to change how it moves. A character controlled elsewhere also runs
// the change here (through Implementation).
void ApplyMovementCheat(APlayerController* Controller, const TCHAR* Message, void (ACharacter::*Call)(),
                        void (ACharacter::*Implementation)())
{
    // Without a possessed pawn, the player gets no message at all. With a pawn that is not an
    // ACharacter, the message is sent, but no movement change is made.
    if (Controller == nullptr || Controller->Pawn == nullptr)
    {
        return;
    }
    if (Message != nullptr)
    {
        Controller->ClientMessage(Message, NAME_None, 0.f);
    }
    if (ACharacter* const Character = Cast<ACharacter>(Controller->Pawn))
    {
        (Character->*Call)();
        if (!Character->IsLocallyControlled())
        {
            (Character->*Implementation)();
        }
    }
}
} // namespace

void UCheatManager::Fly()
{
    ApplyMovementCheat(GetOuterAPlayerController(), TEXT("You feel much lighter"), &ACharacter::ClientCheatFly,
                       &ACharacter::ClientCheatFly_Implementation);
}

void UCheatManager::Walk()
{
    // A null message makes ApplyMovementCheat skip the client message, so Walk changes movement
    // silently.
    ApplyMovementCheat(GetOuterAPlayerController(), nullptr, &ACharacter::ClientCheatWalk,
                       &ACharacter::ClientCheatWalk_Implementation);
}

void UCheatManager::Ghost()
{
    ApplyMovementCheat(GetOuterAPlayerController(), TEXT("You feel ethereal"), &ACharacter::ClientCheatGhost,
                       &ACharacter::ClientCheatGhost_Implementation);
}

void UCheatManager::ChangeSize(float F)
{
    APlayerController* const Controller = GetOuterAPlayerController();
    ACharacter* const Character = Controller != nullptr ? Cast<ACharacter>(Controller->Pawn) : nullptr;
    if (Character == nullptr || Character->CapsuleComponent == nullptr)
    {
        return;
    }
    // Sizes are scaled from the class default object's capsule, not the current one, so repeated
    // calls do not compound. With a default radius of 40, ChangeSize(2) gives 80 and a second
    // ChangeSize(2) still gives 80. The current capsule is used only when no default capsule
    // exists.
    const ACharacter* const Default = Cast<ACharacter>(Character->GetClass()->GetDefaultObject());
    const UCapsuleComponent* const DefaultCapsule = Default != nullptr ? Default->CapsuleComponent : nullptr;
    const float Radius = DefaultCapsule != nullptr ? DefaultCapsule->CapsuleRadius : Character->CapsuleComponent->CapsuleRadius;
    const float HalfHeight =
        DefaultCapsule != nullptr ? DefaultCapsule->CapsuleHalfHeight : Character->CapsuleComponent->CapsuleHalfHeight;
    Character->CapsuleComponent->SetCapsuleSize(Radius * F, HalfHeight * F, true);
    if (Character->Mesh != nullptr)
    {
        // The mesh's relative scale is set to F on every axis so that it matches the resized
        // capsule.
        Character->Mesh->SetRelativeScale3D(FVector(F, F, F));
    }
    // Teleporting to the current location and rotation makes the resized capsule be placed again
    // against the world at the same spot.
    Character->TeleportTo(Character->K2_GetActorLocation(), Character->K2_GetActorRotation(), false, false);
}

void UCheatManager::Teleport()
{
    APlayerController* const Controller = GetOuterAPlayerController();
    UWorld* const World = GetWorld();
    if (Controller == nullptr || World == nullptr)
    {
        return;
    }
    FVector ViewLocation(0.f);
    FRotator ViewRotation(0.f, 0.f, 0.f);
    // GetPlayerViewPoint fills ViewLocation and ViewRotation. The zero initial values are used
    // only if it leaves them untouched.
    Controller->GetPlayerViewPoint(ViewLocation, ViewRotation);

    FHitResult Hit;
    // The trace ignores the controller's own pawn, so it does not stop on the player.
    FCollisionQueryParams Params(FName(TEXT("TeleportTrace")), true, Controller->Pawn);
    // The trace runs 1,000,000 units along the view direction.
    const FVector End = ViewLocation + ViewRotation.ToDirection() * 1000000.f;
    FVector Destination(0.f);
    if (World->LineTraceSingle(Hit, ViewLocation, End, ECC_Pawn, Params, FCollisionResponseParams()))
    {
        // The destination is moved 4 units off the hit surface along its normal. When the trace
        // hits nothing, Destination stays at the zero vector.
        Destination = Hit.Location + Hit.Normal * 4.f;
    }

    APawn* Pawn = Controller->Pawn;
    if (Pawn == nullptr)
    {
        // A debug camera controller has no pawn of its own. In that case, the pawn of the
        // controller it replaced, OriginalControllerRef, is moved instead.
        if (ADebugCameraController* const DebugCamera = Cast<ADebugCameraController>(Controller))
        {
            Pawn = DebugCamera->OriginalControllerRef != nullptr ? DebugCamera->OriginalControllerRef->Pawn : nullptr;
        }
    }
    if (Pawn != nullptr)
    {
        // The pawn keeps its current rotation; only its location changes.
        Pawn->TeleportTo(Destination, Pawn->K2_GetActorRotation(), false, false);
    }
}

void UCheatManager::Slomo(float T)
{
    UWorld* const World = GetWorld();
    AWorldSettings* const Settings = World != nullptr ? World->GetWorldSettings() : nullptr;
    if (Settings != nullptr)
    {
        // T is clamped to the range 0.0001 to 20. Slomo(0) gives 0.0001 and Slomo(50) gives 20, so
        // time never stops or reverses.
        Settings->TimeDilation = T < 0.0001f ? 0.0001f : (T > 20.f ? 20.f : T);
    }
}

// ---------------------------------------------------------------- targeting cheats

namespace
{
    // The actor the camera looks at within Distance, ignoring the player's pawn.
    AActor* ActorInSight(APlayerController* Controller, float Distance, FHitResult& OutHit)
    {
        UWorld* const World = Controller != nullptr ? Controller->GetWorld() : nullptr;
        APlayerCameraManager* const Camera = Controller != nullptr ? Controller->PlayerCameraManager : nullptr;
        if (World == nullptr || Camera == nullptr)
        {
            return nullptr;
        }
        // The trace starts at the camera, not the pawn, and follows the camera's rotation. It uses
        // the pawn collision channel and ignores the player's own pawn.
        const FVector Start = Camera->GetCameraLocation();
        const FVector End = Start + Camera->GetCameraRotation().ToDirection() * Distance;
        FCollisionQueryParams Params(NAME_None, true, Controller->Pawn);
        if (!World->LineTraceSingle(OutHit, Start, End, ECC_Pawn, Params, FCollisionResponseParams()))
        {
            return nullptr;
        }
        // Returns the actor of the first blocking hit. OutHit keeps the full hit result so that
        // DamageTarget can build its damage event from it.
        return OutHit.Actor.Get();
    }

    // Destroys a pawn's controller unless a player controls it.
    void DestroyAIController(AActor* Actor)
    {
        APawn* const Pawn = Cast<APawn>(Actor);
        // Controllers that are player controllers are never destroyed here, so a player's pawn can
        // be removed while the player's controller stays.
        if (Pawn != nullptr && Pawn->Controller != nullptr && Cast<APlayerController>(Pawn->Controller) == nullptr)
        {
            Pawn->Controller->Destroy();
        }
    }
}

void UCheatManager::DestroyTarget()
{
    FHitResult Hit;
    // The target is the first actor hit within 100,000 units of the camera. Its AI controller is
    // destroyed before the actor itself.
    if (AActor* const Target = ActorInSight(GetOuterAPlayerController(), 100000.f, Hit))
    {
        DestroyAIController(Target);
        Target->Destroy();
    }
}

void UCheatManager::DamageTarget(float DamageAmount)
{
    APlayerController* const Controller = GetOuterAPlayerController();
    FHitResult Hit;
    // A null controller makes ActorInSight return null, so Controller is known to be non-null
    // below.
    AActor* const Target = ActorInSight(Controller, 100000.f, Hit);
    if (Target == nullptr)
    {
        return;
    }
    // The shot direction is the reverse of the target's facing, as if the damage came from in
    // front of it.
    const FVector ShotDirection = Target->K2_GetActorRotation().ToDirection() * -1.f;
    // A point damage event carries the amount, the trace hit and the direction, with the base
    // damage type class.
    FPointDamageEvent DamageEvent(DamageAmount, Hit, ShotDirection, UDamageType::StaticClass());
    Target->TakeDamage(DamageAmount, DamageEvent, Controller, Controller->Pawn);
}

void UCheatManager::DestroyAll(UClass* AClass)
{
    // ActorsOfClass returns a copy, so destroying actors during this loop does not disturb the
    // iteration. A null class finds nothing.
    for (AActor* Actor : ActorsOfClass(GetWorld(), AClass))
    {
        DestroyAIController(Actor);
        Actor->Destroy();
    }
}

void UCheatManager::DestroyPawns(UClass* AClass)
{
    UWorld* const World = GetWorld();
    if (World == nullptr)
    {
        return;
    }
    // A null class, or one that does not derive from APawn, widens the match to every pawn.
    if (AClass == nullptr || !AClass->IsChildOf(APawn::StaticClass()))
    {
        AClass = APawn::StaticClass();
    }
    // A copy: destroying unlists pawns.
    const TArray<TWeakObjectPtr<APawn>> Pawns = World->PawnRefs;
    for (const TWeakObjectPtr<APawn>& Ref : Pawns)
    {
        APawn* const Pawn = Ref.Get();
        // Pawns that are gone, already pending kill or of another class are skipped.
        if (Pawn == nullptr || Pawn->IsPendingKill() || !Pawn->IsA(AClass))
        {
            continue;
        }
        AController* const Controller = Pawn->Controller;
        // An uncontrolled pawn is destroyed alone. An AI-controlled pawn loses its controller
        // first and then the pawn. A player-controlled pawn falls through both branches and is
        // kept.
        if (Controller == nullptr)
        {
            Pawn->Destroy();
        }
        else if (Cast<APlayerController>(Controller) == nullptr)
        {
            Controller->Destroy();
            Pawn->Destroy();
        }
    }
}

void UCheatManager::Summon(const FString& ClassName)
{
    APlayerController* const Controller = GetOuterAPlayerController();
    UWorld* const World = GetWorld();
    FString FailureReason;
    UClass* Class = nullptr;
    // A name with a space is rejected before any lookup is made.
    if (ClassName.Contains(TEXT(" ")))
    {
        FailureReason = TEXT("ClassName contains a space.");
    }
    else if (ClassName.Contains(TEXT("/")))
    {
        // A path name such as "/Script/Engine.StaticMeshActor" must contain a dot. The part before
        // the first dot, "/Script/Engine", must pass the long package name check before the full
        // name is looked up exactly.
        const int32 Dot = ClassName.Find(TEXT("."));
        FText Reason;
        if (Dot == INDEX_NONE)
        {
            FailureReason = TEXT("Class names with a path must contain a dot. (i.e /Script/Engine.StaticMeshActor)");
        }
        else if (!FPackageName::ValidateLongPackageName(ClassName.Left(Dot), false, &Reason))
        {
            FailureReason = Reason.ToString();
        }
        else
        {
            Class = Cast<UClass>(StaticFindObject(UClass::StaticClass(), nullptr, *ClassName));
        }
    }
    else
    {
        // A name without a slash is searched for as a class in any package.
        Class = Cast<UClass>(StaticFindObject(UClass::StaticClass(), reinterpret_cast<UObject*>(ANY_PACKAGE), *ClassName));
    }
    // Only a search that reported no error goes on to check the class and spawn. Any failure
    // reason, whether from parsing, lookup, class check or spawning, is written to the log only; a
    // success is silent.
    if (FailureReason.IsEmpty())
    {
        if (Class == nullptr)
        {
            FailureReason = TEXT("Failed to find class.");
        }
        else if (!Class->IsChildOf(AActor::StaticClass()))
        {
            FailureReason = TEXT("Class is not derived from Actor.");
        }
        else if (Controller != nullptr && World != nullptr)
        {
            const FRotator SpawnRotation = Controller->GetControlRotation();
            // The actor spawns 72 units ahead of the controller's focal location along the control
            // rotation, and 15 units higher.
            const FVector SpawnLocation =
                Controller->GetFocalLocation() + SpawnRotation.ToDirection() * 72.f + FVector(0.f, 0.f, 15.f);
            FActorSpawnSettings SpawnInfo;
            SpawnInfo.Instigator = Controller->Instigator;
            if (World->SpawnActor(Class, &SpawnLocation, &SpawnRotation, SpawnInfo) == nullptr)
            {
                FailureReason = TEXT("SpawnActor failed.");
            }
        }
    }
    if (!FailureReason.IsEmpty())
    {
        VT_LOG(LogCheatManager, Log, TEXT("Summon %s: %s"), *ClassName, *FailureReason);
    }
}

// ---------------------------------------------------------------- world and level cheats

void UCheatManager::FreezeFrame(float Delay)
{
    APlayerController* const Controller = GetOuterAPlayerController();
    UWorld* const World = GetWorld();
    // Pausing needs the authority game mode, which exists only where the world has one. Without
    // it, the cheat does nothing.
    AGameMode* const GameMode = World != nullptr ? World->AuthorityGameMode : nullptr;
    if (Controller == nullptr || GameMode == nullptr)
    {
        return;
    }
    // The lambda holds a weak pointer so that it does not keep the controller alive or touch it
    // after it is destroyed. If the controller is gone, unpausing is always allowed; otherwise the
    // controller's default rule decides.
    TWeakObjectPtr<APlayerController> WeakController(Controller);
    GameMode->SetPause(Controller, FCanUnpause::CreateLambda([WeakController]() {
        APlayerController* const Pauser = WeakController.Get();
        return Pauser == nullptr || Pauser->CanUnpauseByDefault();
    }));
    // The pause start delay is set to an absolute world time. With the time at 10 seconds and a
    // Delay of 0.5, it becomes 10.5.
    World->PauseStartDelay = World->GetTimeSeconds() + Delay;
}

void UCheatManager::PlayersOnly()
{
    UWorld* const World = GetWorld();
    if (World == nullptr)
    {
        return;
    }
    // If players-only mode is on or pending, both flags are cleared to switch it off. Otherwise,
    // only the pending flag is set, and the world turns the mode on from that flag.
    if (World->bPlayersOnly || World->bPlayersOnlyPending)
    {
        World->bPlayersOnly = false;
        World->bPlayersOnlyPending = false;
    }
    else
    {
        World->bPlayersOnlyPending = true;
    }
}

void UCheatManager::SetWorldOrigin()
{
    APlayerController* const Controller = GetOuterAPlayerController();
    UWorld* const World = GetWorld();
    if (Controller == nullptr || World == nullptr)
    {
        return;
    }
    FVector ViewLocation(0.f);
    FRotator ViewRotation(0.f, 0.f, 0.f);
    Controller->GetPlayerViewPoint(ViewLocation, ViewRotation);
    // The pawn's location replaces the view location when there is a pawn, so the origin moves to
    // the player's body rather than the camera.
    if (Controller->Pawn != nullptr)
    {
        ViewLocation = Controller->Pawn->K2_GetActorLocation();
    }
    const FIntVector Origin = World->WorldOriginLocation;
    // The new origin is the current origin plus the location converted to int32, which drops the
    // fraction toward zero. With an origin of (1000,0,0) and a pawn at (250.7,-3.2,10), the
    // request is (1250,-3,10). The world applies it later from RequestedWorldOrigin.
    World->RequestedWorldOrigin = FIntVector{Origin.X + int32(ViewLocation.X), Origin.Y + int32(ViewLocation.Y),
                                             Origin.Z + int32(ViewLocation.Z)};
}

void UCheatManager::SetNavDrawDistance(float DrawDistance)
{
    // Navigation data keeps the distance squared; no navigation data exists yet.
    (void)DrawDistance;
}

void UCheatManager::StreamLevelIn(FName PackageName)
{
    // Loads the level and makes it visible. OnlyLoadLevel loads it hidden, and StreamLevelOut
    // unloads it.
    UpdateLevelStreaming(PackageName, true, true);
}

void UCheatManager::OnlyLoadLevel(FName PackageName)
{
    UpdateLevelStreaming(PackageName, true, false);
}

void UCheatManager::StreamLevelOut(FName PackageName)
{
    UpdateLevelStreaming(PackageName, false, false);
}

void UCheatManager::UpdateLevelStreaming(FName PackageName, bool bShouldBeLoaded, bool bShouldBeVisible)
{
    UWorld* const World = GetWorld();
    if (World == nullptr)
    {
        return;
    }
    // The name "All" stands for every streaming level of the world instead of a single package.
    static const FName AllName(TEXT("All"));
    // Each player controller of the world is sent the same streaming update, not only the one that
    // owns this cheat manager.
    ForEachPlayerController(World, [&](APlayerController* Controller) {
        if (PackageName != AllName)
        {
            Controller->ClientUpdateLevelStreamingStatus(PackageName, bShouldBeLoaded, bShouldBeVisible, false, -1);
            return;
        }
        // Entries that are not ULevelStreaming objects are skipped. Each level is named by its
        // package name when the update is sent.
        for (UObject* Object : World->StreamingLevels)
        {
            const ULevelStreaming* const Streaming = Cast<ULevelStreaming>(Object);
            if (Streaming == nullptr)
            {
                continue;
            }
            Controller->ClientUpdateLevelStreamingStatus(Streaming->GetLevelPackageFName(), bShouldBeLoaded,
                                                         bShouldBeVisible, false, -1);
        }
    });
}

void UCheatManager::TestCollisionDistance()
{
    // Distances are measured against volumes' brush collision, which no volume of this program
    // has yet: there is nothing to draw.
}

void UCheatManager::RebuildNavigation()
{
    // No navigation system is made for a world yet.
}

void UCheatManager::DumpOnlineSessionState()
{
    // No online session interface exists yet.
}

void UCheatManager::DumpVoiceMutingState()
{
}

void UCheatManager::FlushLog()
{
    // Lines queued by other threads are handed over first, so the following Flush writes them out
    // too.
    GetGlobalLog()->FlushThreadedLines();
    GetGlobalLog()->Flush();
}

// ---------------------------------------------------------------- viewing

void UCheatManager::ViewSelf()
{
    APlayerController* const Controller = GetOuterAPlayerController();
    if (Controller == nullptr)
    {
        return;
    }
    // The camera mode is restored before the view target changes. The view goes to the pawn, or to
    // the controller itself when there is no pawn.
    Controller->RestoreCameraMode();
    Controller->ChangeViewTarget(Controller->Pawn != nullptr ? static_cast<AActor*>(Controller->Pawn)
                                                             : static_cast<AActor*>(Controller));
    Controller->ClientMessage(VT_LOCTEXT("CheatManager", "OwnCamera", "Viewing from own camera").ToString(), NameEvent(),
                              0.f);
}

void UCheatManager::ViewPlayer(const FString& S)
{
    APlayerController* const Controller = GetOuterAPlayerController();
    UWorld* const World = GetWorld();
    if (Controller == nullptr || World == nullptr)
    {
        return;
    }
    for (const TWeakObjectPtr<AController>& Ref : World->ControllerRefs)
    {
        AController* const Other = Ref.Get();
        // The player name match ignores case, and only the first matching controller is used.
        if (Other == nullptr || Other->PlayerState == nullptr || !Other->PlayerState->PlayerName.Equals(S, ESearchCase::IgnoreCase))
        {
            continue;
        }
        // A matching player without a pawn ends the search, and the view does not change.
        if (Other->Pawn != nullptr)
        {
            Controller->ClientMessage(FText::Format(VT_LOCTEXT("CheatManager", "ViewPlayer", "Viewing from {0}"),
                                                    FText::FromString(Other->PlayerState->PlayerName))
                                          .ToString(),
                                      NameEvent(), 0.f);
            Controller->ChangeViewTarget(Other->Pawn);
        }
        return;
    }
}

void UCheatManager::ViewActor(FName ActorName)
{
    APlayerController* const Controller = GetOuterAPlayerController();
    for (AActor* Actor : ActorsOfClass(GetWorld(), AActor::StaticClass()))
    {
        // Only the first actor whose FName equals ActorName is used. The camera is switched to
        // third person so that the actor is seen from outside.
        if (Actor->GetFName() == ActorName && Controller != nullptr)
        {
            Controller->ChangeViewTarget(Actor);
            Controller->ClientSetCameraMode(FName(TEXT("ThirdPerson")));
            return;
        }
    }
}

void UCheatManager::ViewClass(UClass* DesiredClass)
{
    APlayerController* const Controller = GetOuterAPlayerController();
    if (Controller == nullptr)
    {
        return;
    }
    const TArray<AActor*> Candidates = ActorsOfClass(GetWorld(), DesiredClass);
    // The current view target comes from the camera manager when there is one, and from the
    // controller otherwise.
    const AActor* const Current = Controller->PlayerCameraManager != nullptr ? Controller->PlayerCameraManager->GetViewTarget()
                                                                             : Controller->GetViewTarget();
    AActor* Next = nullptr;
    if (Candidates.Num() > 0)
    {
        const int32 CurrentIndex = Candidates.Find(const_cast<AActor*>(Current));
        // The views cycle through the candidates in level order. With 3 candidates, index 2 wraps
        // to 0. If the current target is not a candidate, the first candidate is used.
        Next = Candidates[CurrentIndex == INDEX_NONE ? 0 : (CurrentIndex + 1) % Candidates.Num()];
    }
    // When no actor of the class exists, or the class is null, the view returns to the player's
    // own pawn.
    if (Next == nullptr)
    {
        ViewSelf();
        return;
    }
    Controller->ClientMessage(FText::Format(VT_LOCTEXT("CheatManager", "ViewPlayer", "Viewing from {0}"),
                                            FText::FromString(Next->GetHumanReadableName()))
                                  .ToString(),
                              NameEvent(), 0.f);
    Controller->ChangeViewTarget(Next);
}

// ---------------------------------------------------------------- debug camera

void UCheatManager::ToggleDebugCamera()
{
    // The debug camera is active exactly when the outer controller is itself a debug camera
    // controller. In that case, toggling stops it.
    if (Cast<ADebugCameraController>(GetOuterAPlayerController()) != nullptr)
    {
        StopDebugCamera();
    }
    else
    {
        StartDebugCamera();
    }
}

void UCheatManager::StartDebugCamera()
{
    APlayerController* const Controller = GetOuterAPlayerController();
    UWorld* const World = GetWorld();
    UPlayer* const Player = Controller != nullptr ? Cast<UPlayer>(Controller->Player) : nullptr;
    // Only a local player controller that has a player can start the debug camera.
    if (Controller == nullptr || World == nullptr || Player == nullptr || !Controller->IsLocalPlayerController())
    {
        return;
    }
    // The debug camera controller is spawned once and kept in DebugCameraControllerRef, so later
    // starts reuse it.
    if (DebugCameraControllerRef == nullptr)
    {
        UClass* const Class = DebugCameraControllerClass != nullptr &&
                                      DebugCameraControllerClass->IsChildOf(ADebugCameraController::StaticClass())
                                  ? DebugCameraControllerClass
                                  : ADebugCameraController::StaticClass();
        FActorSpawnSettings SpawnInfo;
        SpawnInfo.Instigator = Controller->Instigator;
        DebugCameraControllerRef = Cast<ADebugCameraController>(World->SpawnActor(Class, nullptr, nullptr, SpawnInfo));
    }
    if (DebugCameraControllerRef != nullptr)
    {
        // OnActivate receives the controller being replaced before the player is attached to the
        // debug camera controller.
        DebugCameraControllerRef->OnActivate(Controller);
        DebugCameraControllerRef->AttachPlayer(Player);
    }
}

void UCheatManager::StopDebugCamera()
{
    ADebugCameraController* const DebugCamera = Cast<ADebugCameraController>(GetOuterAPlayerController());
    if (DebugCamera == nullptr)
    {
        return;
    }
    // The player is given back to the controller that the debug camera replaced, when both are
    // known. OnDeactivate is then called with the original controller.
    APlayerController* const Original = DebugCamera->OriginalControllerRef;
    if (Original != nullptr && DebugCamera->OriginalPlayer != nullptr)
    {
        Original->AttachPlayer(DebugCamera->OriginalPlayer);
    }
    DebugCamera->OnDeactivate(Original);
}

// ---------------------------------------------------------------- capsule sweeps

void UCheatManager::DebugCapsuleSweep()
{
    bCapsuleSweepOn = !bCapsuleSweepOn;
    if (bCapsuleSweepOn)
    {
        // Switching on starts a new zeroed record at the end of SweepRecords and points
        // CurrentSweepIndex at it.
        CurrentSweepIndex = SweepRecords.Num();
        SweepRecords.AddZeroed();
    }
    else if (SweepRecords.IsValidIndex(CurrentSweepIndex))
    {
        // Switching off drops the record currently being filled. If the index is out of range,
        // nothing is removed.
        SweepRecords.RemoveAt(CurrentSweepIndex);
    }
}

void UCheatManager::DebugCapsuleSweepSize(float HalfHeight, float Radius)
{
    // Only these fields change; the size is used by whatever code performs the sweeps.
    SweepCapsuleHalfHeight = HalfHeight;
    SweepCapsuleRadius = Radius;
}

void UCheatManager::DebugCapsuleSweepChannel(uint8 Channel)
{
    SweepChannel = Channel;
}

void UCheatManager::DebugCapsuleSweepComplex(bool bTraceComplex)
{
    bSweepTraceComplex = bTraceComplex;
}

void UCheatManager::DebugCapsuleSweepCapture()
{
    // A capture keeps the record just filled and starts a new one. The index stays equal to the
    // last element only if it was already the last, as after DebugCapsuleSweep turns sweeping on.
    ++CurrentSweepIndex;
    SweepRecords.AddZeroed();
}

void UCheatManager::DebugCapsuleSweepPawn()
{
    bPawnSweepOn = !bPawnSweepOn;
    if (bPawnSweepOn)
    {
        // Each time the pawn sweep turns on, recording restarts at slot 0. The ring of
        // NumPawnSweepRecords zeroed records is allocated only when it is empty, so old records
        // are kept.
        CurrentPawnSweepIndex = 0;
        if (PawnSweepRecords.Num() == 0)
        {
            PawnSweepRecords.AddZeroed(NumPawnSweepRecords);
        }
    }
}

void UCheatManager::DebugCapsuleSweepClear()
{
    // Both record lists are emptied, and the index is reset. A fresh record, or a fresh pawn ring,
    // is created again for any mode that is still on.
    CurrentSweepIndex = 0;
    SweepRecords.Empty();
    PawnSweepRecords.Empty();
    if (bCapsuleSweepOn)
    {
        SweepRecords.AddZeroed();
    }
    if (bPawnSweepOn)
    {
        CurrentPawnSweepIndex = 0;
        PawnSweepRecords.AddZeroed(NumPawnSweepRecords);
    }
}

// ---------------------------------------------------------------- UI tools

void UCheatManager::WidgetReflector()
{
    LoadReflectorModule(TEXT("WidgetReflector"));
}

void UCheatManager::TextureAtlasVisualizer()
{
    LoadReflectorModule(TEXT("TextureAtlasVisualizer"));
}

void UCheatManager::FontAtlasVisualizer()
{
    LoadReflectorModule(TEXT("FontAtlasVisualizer"));
}

// ---------------------------------------------------------------- BugIt

void UCheatManager::BugItGo(float X, float Y, float Z, float Pitch, float Yaw, float Roll)
{
    // The raw numbers become a location and a rotation in Pitch, Yaw, Roll order.
    GoToBugItPosition(FVector(X, Y, Z), FRotator(Pitch, Yaw, Roll));
}

void UCheatManager::BugItGoFromText(const FString& TheLocation, const FString& TheRotation)
{
    float X, Y, Z;
    // Each text holds up to three comma-separated numbers, and missing ones read as 0. "100,200"
    // gives X=100, Y=200, Z=0.
    ParseThreeNumbers(TheLocation, X, Y, Z);
    float Pitch, Yaw, Roll;
    ParseThreeNumbers(TheRotation, Pitch, Yaw, Roll);
    GoToBugItPosition(FVector(X, Y, Z), FRotator(Pitch, Yaw, Roll));
}

void UCheatManager::GoToBugItPosition(const FVector& TheLocation, const FRotator& TheRotation)
{
    APlayerController* const Controller = GetOuterAPlayerController();
    if (Controller == nullptr)
    {
        return;
    }
    // Ghost is applied first, which also sends its "You feel ethereal" message. Only after that is
    // the pawn moved.
    Ghost();
    if (APawn* const Pawn = Controller->Pawn)
    {
        // The pawn is teleported and turned to face the rotation. The control rotation is set even
        // without a pawn, so the camera also points the same way.
        Pawn->TeleportTo(TheLocation, TheRotation, false, false);
        Pawn->FaceRotation(TheRotation, 0.f);
    }
    Controller->SetControlRotation(TheRotation);
}

void UCheatManager::BugItStringCreator(FVector ViewLocation, FRotator ViewRotation, FString& GoString, FString& LocString)
{
    // For a location of (1,2,3) and a rotation of (0,90,0), GoString becomes "BugItGo 1.000000
    // 2.000000 3.000000 0.000000 90.000000 0.000000". That is the form BugItGo takes.
    GoString = FString::Printf(TEXT("BugItGo %f %f %f %f %f %f"), ViewLocation.X, ViewLocation.Y, ViewLocation.Z,
                               ViewRotation.Pitch, ViewRotation.Yaw, ViewRotation.Roll);
    const FString Location = FString::Printf(TEXT("X=%3.3f Y=%3.3f Z=%3.3f"), ViewLocation.X, ViewLocation.Y, ViewLocation.Z);
    const FString Rotation = FString::Printf(TEXT("P=%f Y=%f R=%f"), ViewRotation.Pitch, ViewRotation.Yaw, ViewRotation.Roll);
    // For the same values, LocString becomes "?BugLoc=X=1.000 Y=2.000 Z=3.000?BugRot=P=0.000000
    // Y=90.000000 R=0.000000". Its location has three decimals, and its rotation uses the default
    // six.
    LocString = FString::Printf(TEXT("?BugLoc=%s?BugRot=%s"), *Location, *Rotation);
}

namespace
{
    // The player's view point, with the pawn's location when there is a pawn.
    void BugItViewPoint(APlayerController* Controller, FVector& OutLocation, FRotator& OutRotation)
    {
        OutLocation = FVector(0.f);
        OutRotation = FRotator(0.f, 0.f, 0.f);
        // Controller is dereferenced without a check, so callers must pass a non-null controller.
        // BugIt and LogLoc both check it first.
        Controller->GetPlayerViewPoint(OutLocation, OutRotation);
        if (Controller->Pawn != nullptr)
        {
            OutLocation = Controller->Pawn->K2_GetActorLocation();
        }
    }
}

void UCheatManager::BugIt(const FString& ScreenShotDescription)
{
    APlayerController* const Controller = GetOuterAPlayerController();
    if (Controller == nullptr)
    {
        return;
    }
    // The screenshot command goes to the log; the console that would take it comes with the
    // viewport.
    VT_LOG(LogCheatManager, Log, TEXT("BUGSCREENSHOTWITHHUDINFO %s"), *ScreenShotDescription);
    FVector ViewLocation;
    FRotator ViewRotation;
    // The location comes from the pawn when there is one. The rotation always comes from the
    // player's view point.
    BugItViewPoint(Controller, ViewLocation, ViewRotation);
    FString GoString;
    FString LocString;
    BugItStringCreator(ViewLocation, ViewRotation, GoString, LocString);
    // The description and both strings are handed to WriteBugItLog, which takes no action in this
    // class.
    WriteBugItLog(ScreenShotDescription, GoString, LocString);
}

void UCheatManager::LogLoc()
{
    APlayerController* const Controller = GetOuterAPlayerController();
    if (Controller == nullptr)
    {
        return;
    }
    FVector ViewLocation;
    FRotator ViewRotation;
    BugItViewPoint(Controller, ViewLocation, ViewRotation);
    FString GoString;
    FString LocString;
    BugItStringCreator(ViewLocation, ViewRotation, GoString, LocString);
    // GoString and LocString are written as two separate log lines.
    VT_LOG(LogCheatManager, Log, TEXT("%s"), *GoString);
    VT_LOG(LogCheatManager, Log, TEXT("%s"), *LocString);
}

void UCheatManager::WriteBugItLog(const FString& ScreenShotDescription, const FString& GoString, const FString& LocString)
{
    (void)ScreenShotDescription;
    (void)GoString;
    (void)LocString;
}

void UCheatManager::OnCreated()
{
}

bool UCheatManager::ReservedPredicate()
{
    return true;
}

// Registers the five reflected fields of a sweep record under "/Script/Engine".
VT_IMPLEMENT_STRUCT(FSweepRecord, "/Script/Engine", 0,
    VT_PROPERTY(Start, 0)
    VT_PROPERTY(End, 0)
    VT_PROPERTY(HitLocation, 0)
    VT_PROPERTY(HitNormal, 0)
    VT_PROPERTY(bBlockingHit, 0))

VT_IMPLEMENT_CLASS(UCheatManager, UObject,
    VT_PROPERTY(DebugCameraControllerRef, 0)
    VT_PROPERTY(DebugCameraControllerClass, 0)
    VT_PROPERTY(bVisualLoggerActiveOnServer, CPF_Net | CPF_RepNotify)
    VT_PROPERTY(bCapsuleSweepOn, 0)
    VT_PROPERTY(bPawnSweepOn, 0)
    VT_PROPERTY(bSweepTraceComplex, 0)
    VT_PROPERTY(SweepDistance, CPF_Config)
    VT_PROPERTY(SweepCapsuleHalfHeight, CPF_Config)
    VT_PROPERTY(SweepCapsuleRadius, CPF_Config)
    VT_PROPERTY(SweepNormalDrawLength, CPF_Config)
    VT_PROPERTY(SweepChannel, 0)
    VT_PROPERTY(SweepRecords, CPF_Transient)
    VT_PROPERTY(PawnSweepRecords, CPF_Transient)
    VT_PROPERTY(CurrentSweepIndex, 0)
    VT_PROPERTY(CurrentPawnSweepIndex, 0)
    VT_FUNCTION(BugIt, FUNC_Exec, "ScreenShotDescription")
    VT_FUNCTION(BugItGo, FUNC_Exec, "X", "Y", "Z", "Pitch", "Yaw", "Roll")
    VT_FUNCTION(BugItStringCreator, FUNC_Exec, "ViewLocation", "ViewRotation", "GoString", "LocString")
    VT_FUNCTION(ChangeSize, FUNC_Exec, "F")
    VT_FUNCTION(DamageTarget, FUNC_Exec, "DamageAmount")
    VT_FUNCTION(DebugCapsuleSweep, FUNC_Exec)
    VT_FUNCTION(DebugCapsuleSweepCapture, FUNC_Exec)
    VT_FUNCTION(DebugCapsuleSweepChannel, FUNC_Exec, "Channel")
    VT_FUNCTION(DebugCapsuleSweepClear, FUNC_Exec)
    VT_FUNCTION(DebugCapsuleSweepComplex, FUNC_Exec, "bTraceComplex")
    VT_FUNCTION(DebugCapsuleSweepPawn, FUNC_Exec)
    VT_FUNCTION(DebugCapsuleSweepSize, FUNC_Exec, "HalfHeight", "Radius")
    VT_FUNCTION(DestroyAll, FUNC_Exec, "AClass")
    VT_FUNCTION(DestroyPawns, FUNC_Exec, "AClass")
    VT_FUNCTION(DestroyTarget, FUNC_Exec)
    VT_FUNCTION(DumpOnlineSessionState, FUNC_Exec)
    VT_FUNCTION(DumpVoiceMutingState, FUNC_Exec)
    VT_FUNCTION(FlushLog, FUNC_Exec)
    VT_FUNCTION(Fly, FUNC_Exec)
    VT_FUNCTION(FontAtlasVisualizer, FUNC_Exec)
    VT_FUNCTION(FreezeFrame, FUNC_Exec, "Delay")
    VT_FUNCTION(Ghost, FUNC_Exec)
    VT_FUNCTION(God, FUNC_Exec)
    VT_FUNCTION(LogLoc, FUNC_Exec)
    VT_FUNCTION(OnlyLoadLevel, FUNC_Exec, "PackageName")
    VT_FUNCTION(OnRep_VisualLoggerActiveOnServer, 0)
    VT_FUNCTION(PlayersOnly, FUNC_Exec)
    VT_FUNCTION(RebuildNavigation, FUNC_Exec)
    VT_FUNCTION(SetNavDrawDistance, FUNC_Exec, "DrawDistance")
    VT_FUNCTION(SetWorldOrigin, FUNC_Exec)
    VT_FUNCTION(Slomo, FUNC_Exec, "T")
    VT_FUNCTION(StreamLevelIn, FUNC_Exec, "PackageName")
    VT_FUNCTION(StreamLevelOut, FUNC_Exec, "PackageName")
    VT_FUNCTION(Summon, FUNC_Exec, "ClassName")
    VT_FUNCTION(Teleport, FUNC_Exec)
    VT_FUNCTION(TestCollisionDistance, FUNC_Exec)
    VT_FUNCTION(TextureAtlasVisualizer, FUNC_Exec)
    VT_FUNCTION(ToggleAILogging, FUNC_Exec)
    VT_FUNCTION(ToggleDebugCamera, FUNC_Exec)
    VT_FUNCTION(ViewActor, FUNC_Exec, "ActorName")
    VT_FUNCTION(ViewClass, FUNC_Exec, "DesiredClass")
    VT_FUNCTION(ViewPlayer, FUNC_Exec, "S")
    VT_FUNCTION(ViewSelf, FUNC_Exec)
    VT_FUNCTION(Walk, FUNC_Exec)
    VT_FUNCTION(WidgetReflector, FUNC_Exec))
