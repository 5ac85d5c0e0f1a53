/*
 * Keeps projectiles in step across machines: each host operation turns a projectile event into a
 * reliable multicast, and each multicast body runs on every machine and acts on the local copy
 * found by id in LiveProjectiles. SpawnProjectile hands out ids from NextProjectileId, so a
 * launch, lost-target, impact or destroy call for an id only has effect after that id's spawn body
 * has run on a machine; calls for an id that no live copy has are dropped silently. Copies are
 * held by weak pointer, pruned on each spawn, and unregistered before their death callback runs.
 * The same class replicates RemainingTime and relays kill and connection messages to each
 * machine's first player controller as script events.
 */
#include "GameModes/DeathMatch_GameState.h"

#include "BaseProjectile.h"
#include "QVXNames.h"
#include "ReflectedEvents.h"
#include "GameModes/DeathMatch_PlayerController.h"
#include "PlayerModuleTools.h"
#include "Session_Finder/Session_Manager.h"

#include "GameFramework/PlayerState.h"
#include "Net/RepLayout.h"

#include "Engine/Level.h"
#include "Engine/World.h"
#include "UObject/Class.h"
#include "UObject/ConstructorHelpers.h"
#include "UObject/Function.h"
#include "UObject/ReflectionTraits.h"

namespace
{
    // Flags for the five host operations registered at the end of the file; ReliableMulticast
    // below marks the seven RPC_ entries as reliable multicast events.
    constexpr uint32 Callable = 0x00000001u | 0x04000000u | FUNC_Native | FUNC_Public;
    constexpr uint32 ReliableMulticast = FUNC_Net | FUNC_NetReliable | FUNC_NetMulticast | FUNC_Event | FUNC_Public;

    // Projectile classes by weapon type.
    constexpr const TCHAR* ProjectileClassPaths[ADeathMatch_GameState::NumWeaponTypes] = {
        TEXT("/Game/Props/Blueprints/Projectiles/Laser/BP_LaserProj.BP_LaserProj_C"),
        TEXT("/Game/Props/Blueprints/Projectiles/Plasma/BP_PlasmaProj.BP_PlasmaProj_C"),
        TEXT("/Game/Props/Blueprints/Projectiles/Gatling/BP_GatlingProj.BP_GatlingProj_C"),
        TEXT("/Game/Props/Blueprints/Projectiles/Tesla/BP_TeslaProj.BP_TeslaProj_C"),
    };

    // Parameter block handed to RaiseReflectedEvent for the spawn multicast; its fields follow the
    // order of the names in its VT_NET_FUNCTION entry, so adding or reordering a parameter means
    // changing both.
    struct FSpawnProjectileParms
    {
        int32 _Type;
        int32 _OwnerId;
        int32 _TargetId;
        int32 _ProjectileId;
        FTransform _Transform;
    };
    // Block for the lerp multicast, in the same field-for-name order as its registration.
    struct FLaunchProjectileLerpParms
    {
        int32 _ProjectileId;
        FVector _StartLocation;
        FVector _EndLocation;
    };
    // Block for the impact multicast, in the same field-for-name order as its registration.
    struct FSpawnProjectileImpactParms
    {
        int32 _ProjectileId;
        FVector _Location;
        bool _IsAsteroid;
    };

    // Valid types are 0 to 3; for example -1 and 4 both fail, since the check uses NumWeaponTypes
    // as an exclusive bound.
    bool IsWeaponType(int32 Type) { return Type >= 0 && Type < ADeathMatch_GameState::NumWeaponTypes; }
}

ADeathMatch_GameState::ADeathMatch_GameState(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
{
    // The lookups run in this helper's constructor so that they can be done once for all game
    // states.
    struct FProjectileClasses
    {
        UClass* Classes[NumWeaponTypes] = {};
        FProjectileClasses()
        {
            for (int32 Type = 0; Type < NumWeaponTypes; ++Type)
            {
                // Each class must derive from ABaseProjectile; a null entry makes
                // SpawnLocalProjectile refuse that weapon type.
                Classes[Type] = FindClassAtConstruction(ProjectileClassPaths[Type], ABaseProjectile::StaticClass());
            }
        }
    };
    // Function-local static: the class lookups run only in the first construction in the process,
    // and later constructions copy the cached pointers, nulls included.
    static const FProjectileClasses Found;
    for (int32 Type = 0; Type < NumWeaponTypes; ++Type)
    {
        ProjectileClasses[Type] = Found.Classes[Type];
    }
    // A death-match level is starting or arriving: the server search is over.
    USession_Manager::Stop_Auditor();
}

ADeathMatch_GameState::~ADeathMatch_GameState() = default;

// ---------------------------------------------------------------- host operations

void ADeathMatch_GameState::SpawnProjectile(const int32& _Type, const int32& _OwnerId, const int32& _TargetId,
                                            const FTransform& _Transform)
{
    // An out-of-range type returns before an id is consumed, so NextProjectileId stays unchanged.
    if (!IsWeaponType(_Type))
    {
        return;
    }
    // Example: starting from 0, a laser shot takes ids 0 and 1, a plasma shot after it takes 2,
    // and the next shot starts at 3.
    const int32 ProjectileId = NextProjectileId;
    // A laser shot owns two ids, one per beam.
    NextProjectileId += _Type == 0 ? 2 : 1;
    // The body runs on every machine and spawns each copy with this same id, which is what lets
    // the later multicasts find it.
    RPC_SpawnProjectileOnClients(_Type, _OwnerId, _TargetId, ProjectileId, _Transform);
}

// The host operations forward without checking the id; each body ignores an id that no live copy
// has.
void ADeathMatch_GameState::DestroyProjectile(const int32& _ProjectileId)
{
    RPC_DestroyProjectileOnClients(_ProjectileId);
}

// Has effect on a machine only after the spawn body for this id has run there; before that,
// FindLiveProjectile returns null.
void ADeathMatch_GameState::ServerLaunchProjectileLerp(const int32& _ProjectileId, const FVector& _StartLocation,
                                                       const FVector& _EndLocation)
{
    RPC_LaunchProjectileLerp(_ProjectileId, _StartLocation, _EndLocation);
}

void ADeathMatch_GameState::ServerLostProjectileTarget(const int32& _ProjectileId)
{
    RPC_LostTargetOnClients(_ProjectileId);
}

void ADeathMatch_GameState::ServerSpawnProjectileImpact(const int32& _ProjectileId, const FVector& _Location,
                                                        bool _IsAsteroid)
{
    RPC_SpawnProjectileImpact(_ProjectileId, _Location, _IsAsteroid);
}

// ---------------------------------------------------------------- multicast entries

void ADeathMatch_GameState::RPC_SpawnProjectileOnClients(int32 _Type, int32 _OwnerId, int32 _TargetId,
                                                         int32 _ProjectileId, const FTransform& _Transform)
{
    // The transform is copied into the block, which lives only for this call.
    FSpawnProjectileParms Parms{_Type, _OwnerId, _TargetId, _ProjectileId, _Transform};
    RaiseReflectedEvent(this, QVXNames::RPC_SpawnProjectileOnClients, &Parms);
}

void ADeathMatch_GameState::RPC_LostTargetOnClients(int32 _ProjectileId)
{
    // A single int parameter needs no struct: its address serves as the parameter block.
    RaiseReflectedEvent(this, QVXNames::RPC_LostTargetOnClients, &_ProjectileId);
}

void ADeathMatch_GameState::RPC_LaunchProjectileLerp(int32 _ProjectileId, const FVector& _StartLocation,
                                                     const FVector& _EndLocation)
{
    FLaunchProjectileLerpParms Parms{_ProjectileId, _StartLocation, _EndLocation};
    RaiseReflectedEvent(this, QVXNames::RPC_LaunchProjectileLerp, &Parms);
}

void ADeathMatch_GameState::RPC_SpawnProjectileImpact(int32 _ProjectileId, const FVector& _Location, bool _IsAsteroid)
{
    FSpawnProjectileImpactParms Parms{_ProjectileId, _Location, _IsAsteroid};
    RaiseReflectedEvent(this, QVXNames::RPC_SpawnProjectileImpact, &Parms);
}

void ADeathMatch_GameState::RPC_DestroyProjectileOnClients(int32 _ProjectileId)
{
    RaiseReflectedEvent(this, QVXNames::RPC_DestroyProjectileOnClients, &_ProjectileId);
}

// ---------------------------------------------------------------- multicast bodies

void ADeathMatch_GameState::RPC_SpawnProjectileOnClients_Implementation(int32 _Type, int32 _OwnerId,
                                                                        int32 _TargetId, int32 _ProjectileId,
                                                                        const FTransform& _Transform)
{
    // The type is checked again because the multicast entry is public and can be called with any
    // type, not only through SpawnProjectile.
    if (GetWorld() == nullptr || !IsWeaponType(_Type))
    {
        return;
    }
    if (_Type == 0)
    {
        // The second beam spawns even when the first failed.
        SpawnLocalProjectile(_Type, LaserBeamOffset, _OwnerId, _TargetId, _ProjectileId, _Transform);
        // Example: for id 6 the beams get id 6 at offset +300 and id 7 at offset -300, matching
        // the two ids SpawnProjectile reserved.
        SpawnLocalProjectile(_Type, -LaserBeamOffset, _OwnerId, _TargetId, _ProjectileId + 1, _Transform);
        return;
    }
    // Every other weapon spawns one copy with offset 0.
    SpawnLocalProjectile(_Type, 0.f, _OwnerId, _TargetId, _ProjectileId, _Transform);
}

bool ADeathMatch_GameState::SpawnLocalProjectile(int32 Type, float Offset, int32 OwnerId, int32 TargetId,
                                                 int32 ProjectileId, const FTransform& Transform)
{
    UWorld* World = GetWorld();
    // Type is in range here because the only caller checks IsWeaponType first.
    UClass* Class = ProjectileClasses[Type];
    if (Class == nullptr)
    {
        return false;
    }
    // GetLaserTransform turns the offset, the sent transform, the world and the owner id into the
    // placement; only its translation and rotation are used, so any scale in it is dropped.
    const FTransform Placement = UPlayerModuleTools::GetLaserTransform(Offset, Transform, World, OwnerId);
    const FVector Location = Placement.GetTranslation();
    const FRotator Rotation = Placement.GetRotation().ToRotator();
    FActorSpawnSettings Settings;
    // The settings skip the encroachment test and ask the spawn to succeed; a null result is still
    // handled below.
    Settings.bSkipEncroachmentTest = true;
    Settings.bMustSucceed = true;
    ABaseProjectile* Projectile = Cast<ABaseProjectile>(World->SpawnActor(Class, &Location, &Rotation, Settings));
    if (Projectile == nullptr)
    {
        return false;
    }
    Projectile->InitializeProjectile(Type, OwnerId, TargetId, ProjectileId);
    // Entries of projectiles that went away by other means are dropped as new ones come.
    LiveProjectiles.RemoveAll([](const TWeakObjectPtr<ABaseProjectile>& Entry) { return !IsLive(Entry); });
    // Appended at the end, so when two copies share an id, lookups find the older one first.
    LiveProjectiles.Add(Projectile);
    return true;
}

void ADeathMatch_GameState::RPC_LostTargetOnClients_Implementation(int32 _ProjectileId)
{
    // Each of these three bodies does nothing when no live copy has the id, for example after it
    // was destroyed or before its spawn arrived.
    if (ABaseProjectile* Projectile = FindLiveProjectile(_ProjectileId))
    {
        Projectile->SetTargetId(-1);
    }
}

void ADeathMatch_GameState::RPC_LaunchProjectileLerp_Implementation(int32 _ProjectileId,
                                                                    const FVector& _StartLocation,
                                                                    const FVector& _EndLocation)
{
    if (ABaseProjectile* Projectile = FindLiveProjectile(_ProjectileId))
    {
        Projectile->LaunchLerpEvent(_StartLocation, _EndLocation);
    }
}

void ADeathMatch_GameState::RPC_SpawnProjectileImpact_Implementation(int32 _ProjectileId, const FVector& _Location,
                                                                     bool _IsAsteroid)
{
    if (ABaseProjectile* Projectile = FindLiveProjectile(_ProjectileId))
    {
        Projectile->SpawnImpactEvent(_Location, _IsAsteroid);
    }
}

void ADeathMatch_GameState::RPC_DestroyProjectileOnClients_Implementation(int32 _ProjectileId)
{
    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return;
    }
    // An unknown or already destroyed id returns here, so a repeated destroy multicast is
    // harmless.
    const int32 Index = FindLiveProjectileIndex(_ProjectileId);
    if (Index == INDEX_NONE)
    {
        return;
    }
    // Get() is not null here, because FindLiveProjectileIndex returns only live entries.
    ABaseProjectile* Projectile = LiveProjectiles[Index].Get();
    // The entry goes first: the death event may itself ask for this id again.
    LiveProjectiles.RemoveAt(Index);
    Projectile->OnDeathCallback();
    World->DestroyActor(Projectile, false, true);
}

bool ADeathMatch_GameState::IsLive(const TWeakObjectPtr<ABaseProjectile>& Entry)
{
    const ABaseProjectile* Projectile = Entry.Get();
    // An actor that is pending kill counts as gone even though the weak pointer still resolves.
    return Projectile != nullptr && !Projectile->IsPendingKill();
}

int32 ADeathMatch_GameState::FindLiveProjectileIndex(int32 ProjectileId) const
{
    // This is a linear scan that the pruning in SpawnLocalProjectile keeps short; dead entries are
    // skipped, not removed, because the method is const.
    for (int32 Index = 0; Index < LiveProjectiles.Num(); ++Index)
    {
        if (IsLive(LiveProjectiles[Index]) && LiveProjectiles[Index].Get()->m_ProjectileId == ProjectileId)
        {
            return Index;
        }
    }
    return INDEX_NONE;
}

ABaseProjectile* ADeathMatch_GameState::FindLiveProjectile(int32 ProjectileId) const
{
    const int32 Index = FindLiveProjectileIndex(ProjectileId);
    return Index != INDEX_NONE ? LiveProjectiles[Index].Get() : nullptr;
}

// ---------------------------------------------------------------- match clock and messages

namespace
{
    // Blocks for the kill and connection multicasts, with field order matching the names in their
    // VT_NET_FUNCTION entries.
    struct FKillMessageParms
    {
        int32 PlayerKillerId;
        FString PlayerKillerName;
        int32 PlayerKilledId;
        FString PlayerKilledName;
        int32 WeaponType;
    };
    struct FConnectionMessageParms
    {
        int32 PlayerId;
        FString PlayerName;
    };
}

void ADeathMatch_GameState::CollectLifetimeReplicatedProperties(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
    Super::CollectLifetimeReplicatedProperties(OutLifetimeProps);
    // The name must match the VT_PROPERTY entry for RemainingTime; Super runs first so the base
    // class's properties stay in the list.
    AddLifetimeProperty(OutLifetimeProps, ADeathMatch_GameState::StaticClass(), FName(TEXT("RemainingTime")));
}

void ADeathMatch_GameState::RPC_KillMessage(int32 PlayerKillerId, const FString& PlayerKillerName,
                                            int32 PlayerKilledId, const FString& PlayerKilledName, int32 WeaponType)
{
    FKillMessageParms Parms{PlayerKillerId, PlayerKillerName, PlayerKilledId, PlayerKilledName, WeaponType};
    RaiseReflectedEvent(this, QVXNames::RPC_KillMessage, &Parms);
}

void ADeathMatch_GameState::RPC_ConnectionMessage(int32 PlayerId, const FString& PlayerName)
{
    FConnectionMessageParms Parms{PlayerId, PlayerName};
    RaiseReflectedEvent(this, QVXNames::RPC_ConnectionMessage, &Parms);
}

void ADeathMatch_GameState::RPC_KillMessage_Implementation(int32 PlayerKillerId, const FString& PlayerKillerName,
                                                           int32 PlayerKilledId, const FString& PlayerKilledName,
                                                           int32 WeaponType)
{
    UWorld* World = GetWorld();
    // Each machine hands the message to its world's first player controller, and only when that
    // controller is an ADeathMatch_PlayerController.
    ADeathMatch_PlayerController* Controller =
        World != nullptr ? Cast<ADeathMatch_PlayerController>(World->GetFirstPlayerController()) : nullptr;
    if (Controller != nullptr)
    {
        // A weapon type of -1 becomes the isSuicide flag; the weapon type itself is passed through
        // unchanged.
        Controller->EventKillMessage(PlayerKillerId, PlayerKillerName, PlayerKilledId, PlayerKilledName, WeaponType,
                                     WeaponType == -1);
    }
}

void ADeathMatch_GameState::RPC_ConnectionMessage_Implementation(int32 PlayerId, const FString& PlayerName)
{
    UWorld* World = GetWorld();
    ADeathMatch_PlayerController* Controller =
        World != nullptr ? Cast<ADeathMatch_PlayerController>(World->GetFirstPlayerController()) : nullptr;
    // Only a machine whose first controller's player state carries PlayerId shows the message;
    // elsewhere it is dropped, as it is when that controller has no player state yet.
    if (Controller != nullptr && Controller->PlayerState != nullptr && Controller->PlayerState->PlayerId == PlayerId)
    {
        Controller->EventConnectionMessage(PlayerId, PlayerName);
    }
}

// Registers the reflected functions and the replicated property; the parameter names for each must
// match the Parms structs above, field for field, because the blocks are read by that layout.
VT_IMPLEMENT_CLASS(ADeathMatch_GameState, UObject,
    VT_FUNCTION(SpawnProjectile, Callable, "_Type", "_OwnerId", "_TargetId", "_Transform")
    VT_FUNCTION(DestroyProjectile, Callable, "_ProjectileId")
    VT_FUNCTION(ServerLaunchProjectileLerp, Callable, "_ProjectileId", "_StartLocation", "_EndLocation")
    VT_FUNCTION(ServerLostProjectileTarget, Callable, "_ProjectileId")
    VT_FUNCTION(ServerSpawnProjectileImpact, Callable, "_ProjectileId", "_Location", "_IsAsteroid")
    VT_NET_FUNCTION(RPC_SpawnProjectileOnClients, ReliableMulticast, "_Type", "_OwnerId", "_TargetId", "_ProjectileId",
                    "_Transform")
    VT_NET_FUNCTION(RPC_DestroyProjectileOnClients, ReliableMulticast, "_ProjectileId")
    VT_NET_FUNCTION(RPC_LaunchProjectileLerp, ReliableMulticast, "_ProjectileId", "_StartLocation", "_EndLocation")
    VT_NET_FUNCTION(RPC_LostTargetOnClients, ReliableMulticast, "_ProjectileId")
    VT_NET_FUNCTION(RPC_SpawnProjectileImpact, ReliableMulticast, "_ProjectileId", "_Location", "_IsAsteroid")
    VT_PROPERTY(RemainingTime, CPF_Net | CPF_Edit | CPF_BlueprintVisible | CPF_Transient)
    VT_NET_FUNCTION(RPC_KillMessage, ReliableMulticast, "PlayerKillerId", "PlayerKillerName", "PlayerKilledId",
                    "PlayerKilledName", "WeaponType")
    VT_NET_FUNCTION(RPC_ConnectionMessage, ReliableMulticast, "PlayerId", "PlayerName"))
