// How a world creates and removes actors, and the world state that spawning reads: the level
// a spawn goes to, whether actors are prepared and play has started, the network actor list.
#include "Engine/Level.h"
#include "Engine/World.h"

#include "Components/SceneComponent.h"
#include "Engine/Channel.h"
#include "Engine/NetConnection.h"
#include "Engine/NetDriver.h"
#include "Engine/WorldAccess.h"
#include "EngineConsoleVariables.h"
#include "GameFramework/Actor.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/WorldSettings.h"
#include "Misc/FatalError.h"
#include "UObject/Class.h"
#include "UObject/ObjectInitializer.h"

#include <cmath>

FActorSpawnSettings::FActorSpawnSettings()
    : bSkipEncroachmentTest(0)
    , bRemoteOwned(0)
    , bMustSucceed(0)
    , bDeferConstruction(0)
    , bAllowDuringConstructionScript(0)
{
}

AActor* UWorld::SpawnActor(UClass* Class, const FVector* Location, const FRotator* Rotation,
                           const FActorSpawnSettings& SpawnSettings)
{
    // A class that is missing, deprecated, abstract or not derived from AActor yields null before
    // anything is created.
    if (Class == nullptr || Class->HasAnyClassFlags(CLASS_Deprecated | CLASS_Abstract)
        || !Class->IsChildOf(AActor::StaticClass()))
    {
        return nullptr;
    }

    // A template of another class stops the spawn unless bMustSucceed is set; the
    // construction-script and tear-down checks below apply only when the template matches or is
    // absent.
    if (SpawnSettings.Template != nullptr && SpawnSettings.Template->GetClass() != Class)
    {
        if (!SpawnSettings.bMustSucceed)
        {
            return nullptr;
        }
    }
    else if ((bIsRunningConstructionScript && !SpawnSettings.bAllowDuringConstructionScript) || bIsTearingDown)
    {
        return nullptr;
    }

    // With no template the class default object serves, and an actor whose template needs loading
    // on neither client nor server is never spawned.
    AActor* const Template = SpawnSettings.Template != nullptr ? SpawnSettings.Template
                                                               : static_cast<AActor*>(Class->GetDefaultObject());
    if (Template == nullptr || !(Template->NeedsLoadForClient() || Template->NeedsLoadForServer()))
    {
        return nullptr;
    }

    const USceneComponent* const TemplateRoot = Template->GetRootComponent();
    // Location and rotation each fall back from the argument, to the template root's relative
    // value, to zero.
    FVector NewLocation = Location != nullptr ? *Location
                          : TemplateRoot != nullptr ? TemplateRoot->RelativeLocation
                                                    : FVector(0.f);
    const FRotator NewRotation = Rotation != nullptr ? *Rotation
                                 : TemplateRoot != nullptr ? TemplateRoot->RelativeRotation
                                                           : FRotator(0.f);

    // Only primitive components with a shape may ask to be tested when placed; none of the
    // component classes here does.
    const bool bRootTestsPlacement = false;
    if (!SpawnSettings.bSkipEncroachmentTest && TemplateRoot != nullptr && Template->bCollideWhenPlacing
        && bRootTestsPlacement)
    {
        if (!FindFreeSpotForActor(Template, NewLocation, NewRotation))
        {
            return nullptr;
        }
    }

    // The level is chosen in this order: OverrideLevel, then the owner's level, then the world's
    // CurrentLevel.
    ULevel* const LevelToSpawnIn = SpawnSettings.OverrideLevel != nullptr ? SpawnSettings.OverrideLevel
                                   : SpawnSettings.Owner != nullptr       ? SpawnSettings.Owner->GetLevel()
                                                                          : CurrentLevel;
    if (LevelToSpawnIn == nullptr)
    {
        // A world without a level has nowhere to put an actor.
        return nullptr;
    }

    // The new actor's outer is the chosen level, and Template is passed as the object it is
    // created from.
    AActor* const Actor = NewObject<AActor>(LevelToSpawnIn, Class, SpawnSettings.Name, SpawnSettings.ObjectFlags, Template);
    if (Actor == nullptr)
    {
        return nullptr;
    }

    // The level is marked modified ahead of the change to its actor list, but only when a
    // transaction buffer exists and the level is transactional.
    if (GTransactionBuffer != nullptr && LevelToSpawnIn->HasAnyFlags(RF_Transactional))
    {
        LevelToSpawnIn->Modify();
    }

    // The actor is in the level's list and the replicated list before PostSpawnInitialize runs, so
    // its initialization already finds it in the world.
    LevelToSpawnIn->Actors.Add(Actor);
    ListReplicatedActor(Actor);

    Actor->PostSpawnInitialize(NewLocation, NewRotation, SpawnSettings.Owner, SpawnSettings.Instigator,
                               SpawnSettings.bRemoteOwned, SpawnSettings.bMustSucceed, SpawnSettings.bDeferConstruction);

    // PostSpawnInitialize can leave the actor pending kill; the caller then gets null, unless
    // bMustSucceed is set, in which case the killed actor is still broadcast and returned.
    if (Actor->IsPendingKill() && !SpawnSettings.bMustSucceed)
    {
        return nullptr;
    }

    OnActorSpawned.Broadcast(Actor);
    return Actor;
}

bool UWorld::EncroachingBlockingGeometry(AActor* TestActor, const FVector& TestLocation, const FRotator& TestRotation,
                                         FVector* ProposedAdjustment)
{
    (void)TestLocation;
    (void)TestRotation;
    if (ProposedAdjustment != nullptr)
    {
        *ProposedAdjustment = FVector(0.f);
    }
    // Only a primitive root component has a shape to test, and collision queries answer that
    // nothing blocks until the collision scene exists.
    (void)TestActor;
    // Because false is returned for every actor and the adjustment is zeroed, FindFreeSpotForActor
    // returns true at its first test.
    return false;
}

// Moves Location until the actor no longer encroaches and returns whether a free spot was found.
// It tries the proposed vertical adjustment first, then eight horizontal tries, then vertical
// again, and finally the whole proposal. Each failing test overwrites Adjust, so later steps use
// the newest proposal.
bool UWorld::FindFreeSpotForActor(AActor* TestActor, FVector& Location, const FRotator& Rotation)
{
    // An actor with no root component has nothing to test and is always placed where asked.
    if (TestActor == nullptr || TestActor->GetRootComponent() == nullptr)
    {
        return true;
    }

    FVector Adjust(0.f);
    if (!EncroachingBlockingGeometry(TestActor, Location, Rotation, &Adjust))
    {
        return true;
    }

    if (Adjust.Z != 0.f)
    {
        Location.Z += Adjust.Z;
        if (!EncroachingBlockingGeometry(TestActor, Location, Rotation, &Adjust))
        {
            return true;
        }
    }

    if (Adjust.X != 0.f || Adjust.Y != 0.f)
    {
        // Each try starts from the saved location: tries 0 to 3 move by (±Adjust.X, ±Adjust.Y),
        // and tries 4 to 7 by (±Adjust.Y, ±Adjust.X). With Adjust (10,0,0), tries 0 to 3 shift X
        // by +10, -10, +10, -10, and tries 4 to 7 shift Y by +10, +10, -10, -10.
        for (int32 Try = 0; Try < 8; ++Try)
        {
            const FVector Saved = Location;
            const float SignX = (Try % 2 == 1) ? -1.f : 1.f;
            const float SignY = (Try % 4 < 2) ? 1.f : -1.f;
            Location.X += SignX * (Try > 3 ? Adjust.Y : Adjust.X);
            Location.Y += SignY * (Try < 4 ? Adjust.Y : Adjust.X);
            if (!EncroachingBlockingGeometry(TestActor, Location, Rotation, &Adjust))
            {
                return true;
            }
            Location = Saved;
        }
    }

    if (Adjust.Z != 0.f)
    {
        Location.Z += Adjust.Z;
        if (!EncroachingBlockingGeometry(TestActor, Location, Rotation, &Adjust))
        {
            return true;
        }
    }

    // No proposal left means nowhere to move, so the search fails; otherwise the last proposal is
    // applied once and tested.
    if (Adjust.X == 0.f && Adjust.Y == 0.f && Adjust.Z == 0.f)
    {
        return false;
    }

    Location += Adjust;
    return !EncroachingBlockingGeometry(TestActor, Location, Rotation, &Adjust);
}

bool UWorld::DestroyActor(AActor* Actor, bool bNetForce, bool bShouldModifyLevel)
{
    if (Actor == nullptr)
    {
        return false;
    }

    // Once actors are prepared, the world settings actor is never destroyed. An actor already
    // pending kill counts as destroyed, and a non-authority actor is refused unless bNetForce or
    // bNetTemporary is set.
    if (AreActorsPrepared())
    {
        if (Actor == GetWorldSettings())
        {
            return false;
        }
        if (Actor->IsPendingKill())
        {
            return true;
        }
        if (Actor->Role != ROLE_Authority && !bNetForce && !Actor->bNetTemporary)
        {
            return false;
        }
        // A player controller of a remote connection is not destroyed here: its connection is
        // closed, and the controller goes with it.
        if (APlayerController* const Controller = Cast<APlayerController>(Actor))
        {
            if (UNetConnection* const Connection = Cast<UNetConnection>(Controller->Player))
            {
                // The connection is flagged for destruction and channel 0 closed only if that
                // channel exists and the connection is not closed; in every case this call returns
                // false.
                if (Connection->ChannelTable[0] != nullptr && Connection->State != USOCK_Closed)
                {
                    Connection->PendingDestroy = true;
                    Connection->ChannelTable[0]->Close();
                }
                return false;
            }
        }
    }
    else
    {
        // Before actors are prepared, the actor is marked modified instead of going through the
        // game-time checks.
        Actor->Modify();
    }

    // Set before Destroyed() runs, so the flag is visible to that handler and to anything it
    // calls.
    Actor->bPendingKillPending = true;
    Actor->Destroyed();

    // Actors attached to this one keep their place in the world.
    const TArray<UActorComponent*> Components = Actor->OwnedComponents;
    for (UActorComponent* Component : Components)
    {
        USceneComponent* const SceneComponent = Cast<USceneComponent>(Component);
        if (SceneComponent == nullptr)
        {
            continue;
        }
        // Walked through a copy, so a detach that changes AttachChildren cannot disturb the loop.
        const TArray<USceneComponent*> Children = SceneComponent->AttachChildren;
        for (USceneComponent* Child : Children)
        {
            // Children owned by the dying actor itself stay attached; only other actors'
            // components are detached.
            if (Child != nullptr && Child->GetOwner() != Actor)
            {
                Child->DetachFromParent(true);
            }
        }
    }

    USceneComponent* const Root = Actor->GetRootComponent();
    // The actor's own root leaves its parent, and the parent's owner is marked modified first.
    if (Root != nullptr && Root->AttachParent != nullptr)
    {
        if (AActor* const ParentOwner = Root->AttachParent->GetOwner())
        {
            ParentOwner->Modify();
        }
        Root->DetachFromParent(false);
    }

    // Each later step rechecks IsPendingKill, so teardown already done by the calls above is not
    // repeated.
    if (!Actor->IsPendingKill())
    {
        Actor->ClearComponentOverlaps();
        if (Actor->GetOwner() != nullptr && !Actor->IsPendingKill())
        {
            Actor->SetOwner(nullptr);
        }
    }

    if (!Actor->IsPendingKill())
    {
        // Both the game net driver and the replay driver are told before the actor leaves the
        // level list and its components are unregistered.
        if (NetDriver != nullptr)
        {
            NetDriver->NotifyActorDestroyed(Actor);
        }
        if (DemoNetDriver != nullptr)
        {
            DemoNetDriver->NotifyActorDestroyed(Actor);
        }
        DetachActor(Actor, bShouldModifyLevel);
        Actor->UnregisterAllComponents();
        Actor->MarkPendingKill();
        Actor->MarkPackageDirty();
        Actor->MarkComponentsAsPendingKill();
        Actor->RegisterAllActorTickFunctions(false, true);
    }
    // True is also returned when the steps above marked the actor pending kill before the final
    // teardown ran.
    return true;
}

// ---- the level's actor start-up ----

void ULevel::InitializeLevelActors()
{
    // The previous flag value is restored at the end, so a nested call does not clear it for its
    // caller.
    const bool bWasRouting = bRoutingActorInitialization;
    bRoutingActorInitialization = true;
    // The lists may grow while they are walked (an actor may spawn others): index by index.
    for (int32 Index = 0; Index < Actors.Num(); ++Index)
    {
        // Every uninitialized actor gets PreInitializeComponents before any actor gets
        // InitializeComponents.
        AActor* const Actor = Actors[Index];
        if (Actor != nullptr && !Actor->bActorInitialized)
        {
            Actor->PreInitializeComponents();
        }
    }

    // BeginPlay waits until all actors are initialized and their overlaps updated, and happens
    // only once the world has started play; actors initialized earlier are not begun again.
    const bool bBeginPlay = OwningWorld != nullptr && OwningWorld->HasPlayStarted();
    TArray<AActor*> ActorsToBeginPlay;

    for (int32 Index = 0; Index < Actors.Num(); ++Index)
    {
        AActor* const Actor = Actors[Index];
        if (Actor == nullptr)
        {
            continue;
        }
        if (!Actor->bActorInitialized)
        {
            Actor->InitializeComponents();
            Actor->PostInitializeComponents();
            // PostInitializeComponents must leave bActorInitialized set unless it killed the
            // actor; otherwise loading stops with a fatal error.
            if (!Actor->bActorInitialized && !Actor->IsPendingKill())
            {
                LowLevelFatalError("Runtime/Engine/Private/Level", 0,
                                   TEXT("%s failed to route PostInitializeComponents.  Please call Super::PostInitializeComponents() in your <className>::PostInitializeComponents() function. "),
                                   *Actor->GetFullName());
            }
            if (bBeginPlay)
            {
                ActorsToBeginPlay.Add(Actor);
            }
        }
        // Overlaps are updated for every actor in the list, whether it was initialized earlier or
        // just now.
        Actor->UpdateOverlaps(true);
    }

    for (AActor* Actor : ActorsToBeginPlay)
    {
        Actor->BeginPlay();
    }
    bRoutingActorInitialization = bWasRouting;
}

void ULevel::PrepareActorsForNetwork()
{
    // A client world: its net driver (or replay driver) is not a server.
    const bool bIsClient = OwningWorld != nullptr && GWorldAccess.GetNetMode(OwningWorld) == NM_Client;
    for (int32 Index = 0; Index < Actors.Num(); ++Index)
    {
        AActor* const Actor = Actors[Index];
        // Actors already initialized or carried over by seamless travel are left as they are.
        if (Actor == nullptr || Actor->bActorInitialized || Actor->bActorSeamlessTraveled)
        {
            continue;
        }
        if (Actor->bNetLoadOnClient)
        {
            // Load-on-client actors are marked as startup actors on clients and servers alike.
            Actor->bNetStartup = true;
        }
        if (bIsClient)
        {
            if (Actor->bNetLoadOnClient)
            {
                // bExchangedRoles keeps a second call from swapping back; for example, Role
                // ROLE_Authority with RemoteRole ROLE_None becomes Role ROLE_None with RemoteRole
                // ROLE_Authority.
                if (!Actor->bExchangedRoles)
                {
                    const ENetRole Swapped = Actor->Role;
                    Actor->Role = Actor->RemoteRole;
                    Actor->RemoteRole = Swapped;
                    Actor->bExchangedRoles = true;
                }
            }
            else
            {
                // A client drops each startup actor that is not meant to load on clients.
                OwningWorld->DestroyActor(Actor, false, true);
            }
        }
    }
    // The seamless-travel flag is cleared for every actor after the pass, so a later call treats
    // them like the rest.
    for (AActor* Actor : Actors)
    {
        if (Actor != nullptr)
        {
            Actor->bActorSeamlessTraveled = false;
        }
    }
}

void ULevel::OrderActorsByNetRole()
{
    if (Actors.Num() == 0)
    {
        return;
    }

    // Rebuilds Actors as the first entry unchanged, then the actors with RemoteRole ROLE_None,
    // then all others, dropping null and pending-kill entries after the first. For [W, A none, B
    // net, C none] the result is [W, A, C, B], and FirstNetRelevantActor is 3 in a game world and
    // 0 otherwise.
    TArray<AActor*> Ordered;
    TArray<AActor*> NetActors;
    Ordered.Reserve(Actors.Num());
    // Index 0 is kept in place even when null, since FirstActorAsWorldSettings reads that slot.
    Ordered.Add(Actors[0]);
    for (int32 Index = 1; Index < Actors.Num(); ++Index)
    {
        AActor* const Actor = Actors[Index];
        if (Actor == nullptr || Actor->IsPendingKill())
        {
            continue;
        }
        if (Actor->RemoteRole == ROLE_None)
        {
            Ordered.Add(Actor);
        }
        else
        {
            NetActors.Add(Actor);
        }
    }

    const bool bIsGameWorld = OwningWorld != nullptr && OwningWorld->IsGameWorld();
    FirstNetRelevantActor = bIsGameWorld ? Ordered.Num() : 0;
    Ordered.Append(NetActors);
    Actors = Ordered;

    if (OwningWorld != nullptr)
    {
        // Actors from FirstNetRelevantActor on are listed for replication; outside a game world
        // that is the whole list.
        for (int32 Index = FirstNetRelevantActor; Index < Actors.Num(); ++Index)
        {
            OwningWorld->ListReplicatedActor(Actors[Index]);
        }
    }
}

void ULevel::QueueAutoReceiveInput(AActor* Actor, int32 PlayerIndex)
{
    // Entries are only appended, duplicates included; DeliverQueuedInputActors consumes those
    // whose player index matches.
    PendingAutoReceiveInputActors.Emplace(Actor, PlayerIndex);
}

AWorldSettings* ULevel::FirstActorAsWorldSettings() const
{
    // Null for an empty level or when the first actor is not world settings.
    return Actors.Num() > 0 ? Cast<AWorldSettings>(Actors[0]) : nullptr;
}
