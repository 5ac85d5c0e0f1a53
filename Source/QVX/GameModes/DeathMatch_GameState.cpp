#include "GameModes/DeathMatch_GameState.h"

#include "BaseProjectile.h"
#include "QVXNames.h"
#include "ReflectedEvents.h"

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

VT_IMPLEMENT_CLASS(ADeathMatch_GameState, UObject,
    VT_FUNCTION(DestroyProjectile, Callable, "_ProjectileId")
    VT_NET_FUNCTION(RPC_DestroyProjectileOnClients, ReliableMulticast, "_ProjectileId"))
