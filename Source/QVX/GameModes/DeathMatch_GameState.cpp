#include "GameModes/DeathMatch_GameState.h"

#include "BaseProjectile.h"
#include "QVXNames.h"
#include "ReflectedEvents.h"
#include "GameModes/DeathMatch_PlayerController.h"

#include "GameFramework/PlayerState.h"
#include "Net/RepLayout.h"

#include "Engine/Level.h"
#include "Engine/World.h"
#include "UObject/Class.h"
#include "UObject/Function.h"
#include "UObject/ReflectionTraits.h"

namespace
{
    constexpr uint32 Callable = 0x00000001u | 0x04000000u | FUNC_Native | FUNC_Public;
    constexpr uint32 ReliableMulticast = FUNC_Net | FUNC_NetReliable | FUNC_NetMulticast | FUNC_Event | FUNC_Public;
}

void ADeathMatch_GameState::DestroyProjectile(const int32& _ProjectileId)
{
    RPC_DestroyProjectileOnClients(_ProjectileId);
}

void ADeathMatch_GameState::RPC_DestroyProjectileOnClients(int32 _ProjectileId)
{
    RaiseReflectedEvent(this, QVXNames::RPC_DestroyProjectileOnClients, &_ProjectileId);
}

void ADeathMatch_GameState::RPC_DestroyProjectileOnClients_Implementation(int32 _ProjectileId)
{
    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return;
    }
    ABaseProjectile* Projectile = FindProjectile(_ProjectileId);
    if (Projectile == nullptr)
    {
        return;
    }
    Projectile->OnDeathCallback();
    World->DestroyActor(Projectile, false, true);
}

ABaseProjectile* ADeathMatch_GameState::FindProjectile(int32 ProjectileId) const
{
    for (ULevel* Level : GetWorld()->Levels)
    {
        if (Level == nullptr)
        {
            continue;
        }
        for (AActor* Actor : Level->Actors)
        {
            ABaseProjectile* Projectile = Cast<ABaseProjectile>(Actor);
            if (Projectile != nullptr && !Projectile->IsPendingKill() && Projectile->m_ProjectileId == ProjectileId)
            {
                return Projectile;
            }
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------- match clock and messages

namespace
{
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
    ADeathMatch_PlayerController* Controller =
        World != nullptr ? Cast<ADeathMatch_PlayerController>(World->GetFirstPlayerController()) : nullptr;
    if (Controller != nullptr)
    {
        Controller->EventKillMessage(PlayerKillerId, PlayerKillerName, PlayerKilledId, PlayerKilledName, WeaponType,
                                     WeaponType == -1);
    }
}

void ADeathMatch_GameState::RPC_ConnectionMessage_Implementation(int32 PlayerId, const FString& PlayerName)
{
    UWorld* World = GetWorld();
    ADeathMatch_PlayerController* Controller =
        World != nullptr ? Cast<ADeathMatch_PlayerController>(World->GetFirstPlayerController()) : nullptr;
    if (Controller != nullptr && Controller->PlayerState != nullptr && Controller->PlayerState->PlayerId == PlayerId)
    {
        Controller->EventConnectionMessage(PlayerId, PlayerName);
    }
}

VT_IMPLEMENT_CLASS(ADeathMatch_GameState, UObject,
    VT_FUNCTION(DestroyProjectile, Callable, "_ProjectileId")
    VT_NET_FUNCTION(RPC_DestroyProjectileOnClients, ReliableMulticast, "_ProjectileId")
    VT_PROPERTY(RemainingTime, CPF_Net | CPF_Edit | CPF_BlueprintVisible | CPF_Transient)
    VT_NET_FUNCTION(RPC_KillMessage, ReliableMulticast, "PlayerKillerId", "PlayerKillerName", "PlayerKilledId",
                    "PlayerKilledName", "WeaponType")
    VT_NET_FUNCTION(RPC_ConnectionMessage, ReliableMulticast, "PlayerId", "PlayerName"))
