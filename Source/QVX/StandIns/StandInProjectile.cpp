#include "StandIns/StandInProjectile.h"

#include "BaseProjectile.h"
#include "DefaultPlayerState.h"
#include "GameModes/DeathMatch_GameState.h"
#include "StandIns/ContentStandIn.h"

#include "Engine/EngineBaseTypes.h"
#include "Engine/World.h"
#include "GameFramework/Pawn.h"
#include "Math/MathUtility.h"
#include "UObject/Class.h"

#include <cmath>

void FStandInProjectileFlight::OnInitialize(ABaseProjectile& Projectile, int32 Type)
{
    // Only logs; Type is written as passed, next to the projectile's own id, owner and target.
    VT_LOG(LogStandIn, Log, TEXT("%s: OnInitializeProjectile type %d projectile %d owner %d target %d"),
           *Projectile.GetName(), Type, Projectile.m_ProjectileId, Projectile.GetOwnerId(), Projectile.GetTargetId());
}

void FStandInProjectileFlight::OnLaunch(ABaseProjectile& Projectile, const FVector& InStart, const FVector& InEnd)
{
    Start = InStart;
    End = InEnd;
    Flown = 0.f;
    bFlying = true;
    // Also marks the launch as requested, so Tick never sends its own request afterwards, not even
    // once the flight ends and bFlying is false again.
    bLaunchRequested = true;
    Projectile.SetActorLocation(Start);
    // A zero-length segment keeps the current rotation, since it has no direction to face.
    if ((End - Start).SizeSquared() > 0.f)
    {
        Projectile.SetActorRotation((End - Start).ToOrientationRotator());
    }
    VT_LOG(LogStandIn, Log, TEXT("%s: LaunchLerpEvent from (%.1f, %.1f, %.1f) to (%.1f, %.1f, %.1f)"),
           *Projectile.GetName(), Start.X, Start.Y, Start.Z, End.X, End.Y, End.Z);
}

void FStandInProjectileFlight::OnImpact(ABaseProjectile& Projectile, const FVector& Location, bool bIsAsteroid)
{
    VT_LOG(LogStandIn, Log, TEXT("%s: SpawnImpactEvent at (%.1f, %.1f, %.1f)%s"), *Projectile.GetName(), Location.X,
           Location.Y, Location.Z, bIsAsteroid ? TEXT(" on an asteroid") : TEXT(""));
}

void FStandInProjectileFlight::OnDeath(ABaseProjectile& Projectile)
{
    // bLaunchRequested stays set, so Tick never relaunches a dead projectile.
    bFlying = false;
    VT_LOG(LogStandIn, Log, TEXT("%s: OnDeathCallback"), *Projectile.GetName());
}

void FStandInProjectileFlight::Tick(ABaseProjectile& Projectile, float DeltaSeconds)
{
    UWorld* World = Projectile.GetWorld();
    // Asked once, only off clients and only before any launch; this tick moves nothing, since
    // flight starts only when OnLaunch sets bFlying.
    if (!bLaunchRequested && !bFlying && World != nullptr && World->GetNetMode() != NM_Client)
    {
        // Set even when no death-match game state exists, so a missing state is not retried every
        // frame.
        bLaunchRequested = true;
        if (ADeathMatch_GameState* GameState = Cast<ADeathMatch_GameState>(World->GameState))
        {
            const FVector From = Projectile.K2_GetActorLocation();
            // The end lies LaunchRange along the projectile's forward vector: from (0,0,0) facing
            // +X it is (30000,0,0).
            GameState->ServerLaunchProjectileLerp(Projectile.m_ProjectileId, From,
                                                  From + Projectile.GetActorForwardVector() * LaunchRange);
        }
    }
    if (!bFlying || DeltaSeconds <= 0.f)
    {
        return;
    }
    const FVector Path = End - Start;
    const float Length = Path.Size();
    const FVector From = Projectile.K2_GetActorLocation();
    // Flown is clamped to the segment length; a tesla shot at 8000 units per second moves 128
    // units in a 0.016 s frame, so a 30000-unit segment takes 235 frames.
    Flown = FMath::Min(Length, Flown + Weapon.Speed * DeltaSeconds);
    // A zero-length segment puts the projectile straight at End.
    const FVector To = Length > 0.f ? Start + Path * (Flown / Length) : End;
    Projectile.SetActorLocation(To);

    if (World == nullptr || World->GetNetMode() == NM_Client)
    {
        // Clients stop at the end of the segment and leave hits and destruction to the host.
        bFlying = Flown < Length;
        return;
    }
    ADefaultPlayerState* Victim = nullptr;
    // From is the place before this frame's move, so the test covers exactly the step just flown.
    if (FindShipHit(Projectile, From, To, Victim) != nullptr)
    {
        // Health stops at 0: 10 health hit for 15 leaves 0.
        Victim->m_Health = FMath::Max(0.f, Victim->m_Health - Weapon.Damage);
        Victim->m_LastShootingEnemyId = Projectile.GetOwnerId();
        Victim->m_LastShootingEnemyWeaponType = Weapon.Type;
        VT_LOG(LogStandIn, Log, TEXT("%s: hit player %d, health %.1f"), *Projectile.GetName(), Victim->PlayerId,
               Victim->m_Health);
        // One hit ends the flight, so a projectile damages at most one ship.
        RequestDestruction(Projectile);
    }
    else if (Flown >= Length)
    {
        RequestDestruction(Projectile);
    }
}

APawn* FStandInProjectileFlight::FindShipHit(ABaseProjectile& Projectile, const FVector& From, const FVector& To,
                                             ADefaultPlayerState*& OutState) const
{
    // Solves |Offset + t*Step| = ShipHitRadius for the smaller root t, with Offset the step's
    // start relative to the ship's centre: t = (-b - sqrt(b*b - |Step|^2 * (|Offset|^2 - r^2))) /
    // |Step|^2, where b = Offset·Step.
    const FVector Step = To - From;
    const float StepSquared = Step.SizeSquared();
    APawn* Best = nullptr;
    // Every accepted time lies in 0..1, so 2 means no hit yet.
    float BestTime = 2.f;
    for (const TWeakObjectPtr<APawn>& Entry : Projectile.GetWorld()->PawnRefs)
    {
        APawn* Pawn = Entry.Get();
        ADefaultPlayerState* State = Pawn != nullptr ? Cast<ADefaultPlayerState>(Pawn->PlayerState) : nullptr;
        // Skips pawns without an ADefaultPlayerState, the shooter's own ship, and dead or
        // spectating ships.
        if (State == nullptr || State->PlayerId == Projectile.GetOwnerId() || State->m_IsDead || State->m_IsSpectate)
        {
            continue;
        }
        // Where the step enters the ship's sphere: 0 when it starts inside.
        const FVector Offset = From - Pawn->K2_GetActorLocation();
        const float Outside = Offset.SizeSquared() - ShipHitRadius * ShipHitRadius;
        float Time = 0.f;
        if (Outside > 0.f)
        {
            const float HalfB = Offset | Step;
            const float Discriminant = HalfB * HalfB - StepSquared * Outside;
            // Skipped when the step has no length, moves away from the centre (HalfB >= 0) or its
            // line misses the sphere.
            if (StepSquared <= 0.f || HalfB >= 0.f || Discriminant < 0.f)
            {
                continue;
            }
            // From (0,0,0), ship at (300,0,0), Step (128,0,0): Outside 27500, HalfB -38400,
            // Discriminant 1024000000, root 32000, so Time = 6400 / 16384 = 0.39, entering at x =
            // 50.
            Time = (-HalfB - std::sqrt(Discriminant)) / StepSquared;
            // A time past 1 means the sphere lies beyond this frame's step; the next frame tests
            // it again.
            if (Time > 1.f)
            {
                continue;
            }
        }
        // Ties keep the pawn met first; a step that starts inside a sphere has time 0 and beats
        // any sphere entered later.
        if (Time < BestTime)
        {
            Best = Pawn;
            BestTime = Time;
            OutState = State;
        }
    }
    return Best;
}

void FStandInProjectileFlight::RequestDestruction(ABaseProjectile& Projectile)
{
    // Cleared first, so Tick stops and never asks again even when no game state is found below.
    bFlying = false;
    ADeathMatch_GameState* GameState = Cast<ADeathMatch_GameState>(Projectile.GetWorld()->GameState);
    if (GameState == nullptr)
    {
        VT_LOG(LogStandIn, Log, TEXT("%s: no death-match game state to destroy it"), *Projectile.GetName());
        return;
    }
    // Destruction goes by projectile id through the game state, which the header describes as
    // acting on every machine.
    GameState->DestroyProjectile(Projectile.m_ProjectileId);
}
