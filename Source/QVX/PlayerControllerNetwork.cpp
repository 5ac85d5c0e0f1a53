/*
 * Implements the ship's own networking. Tick gives each ship one of three roles: a remote copy
 * draws itself from m_MovementHistory, the host's own ship multicasts its place directly, and a
 * client's own ship sends samples to the host once its clock is synchronized and asks for the
 * host's time every half second. On the host, each client request passes its _Validate check, then
 * its _Implementation body filters it further before relaying movement or spawning the projectile.
 * ServerClockOffset ties the clocks together.
 */
#include "PlayerControllerNetwork.h"

#include "DefaultPlayerState.h"
#include "GameModes/DeathMatch_GameState.h"
#include "QVXNames.h"
#include "ReflectedEvents.h"

#include "Components/SceneComponent.h"
#include "Engine/World.h"
#include "GameFramework/PlayerState.h"
#include "Math/MathUtility.h"
#include "Math/Transform.h"
#include "UObject/Function.h"
#include "UObject/ReflectionTraits.h"

// Zero until a reply arrives, so until then a client's synchronized clock is just its real time.
float APlayerControllerNetwork::ServerClockOffset = 0.f;

namespace
{
    constexpr uint32 ScriptCallable = 0x00000001u | 0x04000000u | FUNC_Native | FUNC_Public;
    // Only the server-bound sets carry FUNC_NetValidate, matching the three procedures given a
    // _Validate body below.
    constexpr uint32 ServerReliable = FUNC_Net | FUNC_NetReliable | FUNC_NetServer | FUNC_NetValidate | FUNC_Event | FUNC_Public;
    constexpr uint32 ServerUnreliable = FUNC_Net | FUNC_NetServer | FUNC_NetValidate | FUNC_Event | FUNC_Public;
    constexpr uint32 MulticastUnreliable = FUNC_Net | FUNC_NetMulticast | FUNC_Event | FUNC_Public;
    constexpr uint32 ClientReliable = FUNC_Net | FUNC_NetReliable | FUNC_NetClient | FUNC_Event | FUNC_Public;

    // Parameter blocks, laid out as the reflected parameters are.
    struct FNotifyFireParms
    {
        FVector origin;
        FRotator rotation;
        int32 weaponType;
        int32 targetId;
        int32 ownerId;
    };
    struct FMovementParms
    {
        FVector position;
        FRotator rotation;
        float time;
    };
    struct FSyncTimeReplyParms
    {
        float serverTime;
    };

    bool IsFiniteVector(const FVector& V)
    {
        return FMath::IsFinite(V.X) && FMath::IsFinite(V.Y) && FMath::IsFinite(V.Z);
    }

    bool IsFiniteRotator(const FRotator& R)
    {
        return FMath::IsFinite(R.Pitch) && FMath::IsFinite(R.Yaw) && FMath::IsFinite(R.Roll);
    }
}

APlayerControllerNetwork::APlayerControllerNetwork(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
{
    PrimaryActorTick.bCanEverTick = true;
    bReplicates = false;
    bReplicateMovement = false;
    bNetUseOwnerRelevancy = false;
    m_MovementCount = 0;
    // With -0.5 and a 0.5 s interval, the first tick of a locally controlled client at any
    // positive real time already sends a sync request.
    m_LastSyncRequestTime = -0.5f;
    for (FMovementSnapshot& Snapshot : m_MovementHistory)
    {
        Snapshot = FMovementSnapshot();
    }
}

void APlayerControllerNetwork::BeginPlay()
{
    Super::BeginPlay();
}

float APlayerControllerNetwork::GetLocalClock() const
{
    const UWorld* World = GetWorld();
    return World != nullptr ? World->GetRealTime() : 0.f;
}

float APlayerControllerNetwork::GetSynchronizedClock() const
{
    const UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return 0.f;
    }
    // Example: a request sent at local time 9.8 and answered with host time 25.0 gives an offset
    // of 15.2, so local time 10 reads as 25.2.
    return World->IsServer() ? World->GetRealTime() : World->GetRealTime() + ServerClockOffset;
}

void APlayerControllerNetwork::Tick(float DeltaSeconds)
{
    Super::Tick(DeltaSeconds);
    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        // "APlayerControllerNetwork world == nullptr" would go to the on-screen debug text,
        // which shows nothing.
        return;
    }
    const float LocalTime = World->GetRealTime();
    const float SynchronizedTime = GetSynchronizedClock();

    if (!IsLocallyControlled())
    {
        // A copy this machine does not control only draws itself and sends nothing.
        Interpolate(SynchronizedTime);
        return;
    }

    const USceneComponent* Root = GetRootComponent();
    const FVector Location = Root != nullptr ? Root->GetComponentLocation() : FVector(0.f, 0.f, 0.f);
    const FRotator Rotation = Root != nullptr ? Root->GetComponentRotation() : FRotator(0.f, 0.f, 0.f);
    if (World->IsServer())
    {
        // The host's own ship needs no checking and goes straight out to every machine.
        RPC_ReplicateMovement(Location, Rotation, SynchronizedTime);
        return;
    }
    // Until the first reply the local clock may be far from the host's, and the host refuses
    // samples stamped more than two seconds off its own clock.
    if (bClockSynchronized)
    {
        RPC_NotifyMovement(Location, Rotation, SynchronizedTime);
    }
    // Requests go on after synchronization, so the offset is measured again every half second.
    if (LocalTime > m_LastSyncRequestTime + SyncRequestInterval)
    {
        m_LastSyncRequestTime = LocalTime;
        RPC_SyncTimeResquest();
    }
}

void APlayerControllerNetwork::Interpolate(float SynchronizedTime)
{
    const int32 Count = m_MovementCount;
    if (Count <= 0)
    {
        return;
    }
    const float RenderTime = SynchronizedTime - InterpolationDelay;
    // History runs newest first, so the first entry at or before the render time is the newest
    // such sample; if none is that old, the oldest entry is used.
    int32 Older = Count - 1;
    for (int32 Index = 0; Index < Count; ++Index)
    {
        if (m_MovementHistory[Index].Time <= RenderTime)
        {
            Older = Index;
            break;
        }
    }
    // Newer is the next sample forward in time. When Older is 0 both are the newest sample, the
    // span is 0, and the ship holds that place instead of extrapolating.
    const int32 Newer = Older > 0 ? Older - 1 : 0;
    const FMovementSnapshot& From = m_MovementHistory[Older];
    const FMovementSnapshot& To = m_MovementHistory[Newer];
    const float Span = To.Time - From.Time;
    // Not clamped: before the oldest sample the ship runs back along its first segment.
    const float Alpha = Span > MinInterpolationSpan ? (RenderTime - From.Time) / Span : 0.f;
    const FVector Position(From.Position.X + (To.Position.X - From.Position.X) * Alpha,
                           From.Position.Y + (To.Position.Y - From.Position.Y) * Alpha,
                           From.Position.Z + (To.Position.Z - From.Position.Z) * Alpha);
    // Rotation blends as quaternions, while position blends component by component.
    const FRotator Rotation = FQuat::Slerp(From.Rotation, To.Rotation, Alpha).ToRotator();
    SetActorLocationAndRotation(Position, Rotation, false, nullptr);
}

// ---------------------------------------------------------------- senders

void APlayerControllerNetwork::RPC_NotifyFire(FVector origin, FRotator rotation, int32 weaponType, int32 targetId,
                                              int32 ownerId)
{
    FNotifyFireParms Parms{origin, rotation, weaponType, targetId, ownerId};
    // The event is found by its name and the block is read by address, so the field order must
    // follow the parameter names registered at the end of the file.
    RaiseReflectedEvent(this, QVXNames::RPC_NotifyFire, &Parms);
}

void APlayerControllerNetwork::RPC_NotifyMovement(FVector position, FRotator rotation, float time)
{
    FMovementParms Parms{position, rotation, time};
    RaiseReflectedEvent(this, QVXNames::RPC_NotifyMovement, &Parms);
}

void APlayerControllerNetwork::RPC_ReplicateMovement(FVector position, FRotator rotation, float time)
{
    FMovementParms Parms{position, rotation, time};
    RaiseReflectedEvent(this, QVXNames::RPC_ReplicateMovement, &Parms);
}

void APlayerControllerNetwork::RPC_SyncTimeResquest()
{
    RaiseReflectedEvent(this, QVXNames::RPC_SyncTimeResquest);
}

void APlayerControllerNetwork::RPC_SyncTimeReply(float serverTime)
{
    FSyncTimeReplyParms Parms{serverTime};
    RaiseReflectedEvent(this, QVXNames::RPC_SyncTimeReply, &Parms);
}

// ---------------------------------------------------------------- movement

bool APlayerControllerNetwork::RPC_NotifyMovement_Validate(FVector position, FRotator rotation, float time)
{
    // A false return refuses the sample. Example: with host real time 100, a stamp of 102.5 is
    // refused and 101.9 passes; without a world, only the finiteness check applies.
    if (!IsFiniteVector(position) || !IsFiniteRotator(rotation) || !FMath::IsFinite(time))
    {
        return false;
    }
    const UWorld* World = GetWorld();
    return World == nullptr || FMath::Abs(time - World->GetRealTime()) <= MaxSampleClockError;
}

bool APlayerControllerNetwork::IsPlausibleMove(const FVector& Position, float Time) const
{
    const FVector Step(Position.X - LastRelayedPosition.X, Position.Y - LastRelayedPosition.Y,
                       Position.Z - LastRelayedPosition.Z);
    const float Distance = Step.Size();
    // A sample that does not move passes even with an equal or older stamp.
    if (Distance == 0.f)
    {
        return true;
    }
    const float Elapsed = Time - LastRelayedTime;
    // Example: at 8000 units per second, 0.016 s allows 128 units. An older stamp, as from
    // reordered unreliable samples, fails unless the place is unchanged.
    return Elapsed > 0.f && Distance <= TopSpeed * Elapsed;
}

void APlayerControllerNetwork::RPC_NotifyMovement_Implementation(FVector position, FRotator rotation, float time)
{
    // The first sample is accepted whatever it holds. A dropped sample leaves the baseline where
    // it was, so the next one is measured over the longer time since the last relayed sample.
    if (bHasRelayedSample && !IsPlausibleMove(position, time))
    {
        // Samples sent before the client learnt of its respawn still arrive after the host
        // sent it, so the allowance is kept for the first sample that actually jumps.
        if (!bTeleportAllowed)
        {
            return;
        }
        bTeleportAllowed = false;
    }
    bHasRelayedSample = true;
    LastRelayedPosition = position;
    LastRelayedTime = time;
    RPC_ReplicateMovement(position, rotation, time);
}

void APlayerControllerNetwork::RPC_ReplicateMovement_Implementation(FVector position, FRotator rotation, float time)
{
    // The controlling machine places its own ship, so it ignores the relayed echo of its samples.
    if (IsLocallyControlled())
    {
        return;
    }
    // When the history is full, Kept is 59 and the shift overwrites the oldest entry. Samples are
    // stored in arrival order, not sorted by stamp.
    const int32 Kept = m_MovementCount < HistorySize ? m_MovementCount : HistorySize - 1;
    for (int32 Index = Kept; Index > 0; --Index)
    {
        m_MovementHistory[Index] = m_MovementHistory[Index - 1];
    }
    m_MovementHistory[0].Time = time;
    m_MovementHistory[0].Position = position;
    m_MovementHistory[0].Rotation = rotation.Quaternion();
    if (m_MovementCount < HistorySize)
    {
        ++m_MovementCount;
    }
}

// ---------------------------------------------------------------- clock

bool APlayerControllerNetwork::RPC_SyncTimeResquest_Validate()
{
    // There are no arguments to check; floods are handled by the spacing test in the body.
    return true;
}

void APlayerControllerNetwork::RPC_SyncTimeResquest_Implementation()
{
    const UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return;
    }
    const float Now = World->GetRealTime();
    // A client asking every 0.5 s always passes; a request within 0.25 s of the last one handled
    // gets no reply. The initial -1e9 lets the first one through.
    if (Now - LastSyncRequestHandled < MinSyncRequestSpacing)
    {
        return;
    }
    LastSyncRequestHandled = Now;
    RPC_SyncTimeReply(Now);
}

void APlayerControllerNetwork::RPC_SyncTimeReply_Implementation(float serverTime)
{
    // Not corrected for the trip: the synchronized clock runs ahead of the host's by the time
    // the request took to reach it.
    ServerClockOffset = serverTime - m_LastSyncRequestTime;
    // Only from now on does Tick send this ship's samples.
    bClockSynchronized = true;
}

// ---------------------------------------------------------------- fire

void APlayerControllerNetwork::NotifyFire(const FVector& origin, const FRotator& rotation, int32 weaponType,
                                          int32 targetId)
{
    if (PlayerState == nullptr)
    {
        return;
    }
    // The ship's own id, which is the only owner the host's validation accepts.
    const int32 OwnerId = PlayerState->PlayerId;
    if (HasAuthority())
    {
        // On the host, the sending step and validation are skipped, and only the filters in the
        // body apply.
        RPC_NotifyFire_Implementation(origin, rotation, weaponType, targetId, OwnerId);
    }
    else
    {
        RPC_NotifyFire(origin, rotation, weaponType, targetId, OwnerId);
    }
}

bool APlayerControllerNetwork::RPC_NotifyFire_Validate(FVector origin, FRotator rotation, int32 weaponType,
                                                       int32 targetId, int32 ownerId)
{
    (void)origin;
    (void)rotation;
    (void)targetId;
    // Refused: a request made without a player state, one claiming another player's id, or one
    // naming a weapon outside 0 to 3.
    if (PlayerState == nullptr || ownerId != PlayerState->PlayerId)
    {
        return false;
    }
    return weaponType >= 0 && weaponType <= 3;
}

void APlayerControllerNetwork::RPC_NotifyFire_Implementation(FVector origin, FRotator rotation, int32 weaponType,
                                                             int32 targetId, int32 ownerId)
{
    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return;
    }
    // Dropped, not refused: the client learns of its death or of the match's end only when
    // its player state next replicates, and may fire honestly until then.
    if (const ADefaultPlayerState* State = Cast<ADefaultPlayerState>(PlayerState))
    {
        // Reached only when the cast succeeds; a player state of another type skips both checks.
        if (!State->m_CanFire || State->m_IsDead)
        {
            return;
        }
    }
    // Also rejects a non-finite origin: its distance compares false.
    const USceneComponent* Root = GetRootComponent();
    const FVector Ship = Root != nullptr ? Root->GetComponentLocation() : FVector(0.f, 0.f, 0.f);
    const FVector Offset(origin.X - Ship.X, origin.Y - Ship.Y, origin.Z - Ship.Z);
    if (!(Offset.Size() <= MaxFireOriginDistance))
    {
        return;
    }
    const float Now = World->GetRealTime();
    // The window is fixed, not sliding. Example: with a window opened at 5.0, the eleventh request
    // before 6.0 is dropped, and one at 6.0 opens a new window. Dropped requests are not counted.
    if (Now - FireWindowStart >= 1.f)
    {
        FireWindowStart = Now;
        FireRequestsInWindow = 0;
    }
    if (FireRequestsInWindow >= MaxFireRequestsPerSecond)
    {
        return;
    }
    // Counted before the game state lookup, so a request that fails there still uses up the
    // budget.
    ++FireRequestsInWindow;

    ADeathMatch_GameState* GameState = Cast<ADeathMatch_GameState>(World->GameState);
    if (GameState == nullptr)
    {
        // "ADeathMatch_GameState is nullptr" would go to the on-screen debug text.
        return;
    }
    // Unit scale; the projectile starts at the requested origin, facing the requested rotation.
    const FTransform Transform(rotation.Quaternion(), origin, FVector(1.f, 1.f, 1.f));
    GameState->SpawnProjectile(weaponType, ownerId, targetId, Transform);
}

// ---------------------------------------------------------------- script helpers

TArray<FVector> APlayerControllerNetwork::GetPawnsLocation() const
{
    TArray<FVector> Locations;
    const UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return Locations;
    }
    for (const TWeakObjectPtr<APawn>& Ref : World->PawnRefs)
    {
        // Stale references are skipped, so positions do not line up index by index with PawnRefs;
        // a pawn without a root reports the origin.
        const APawn* Pawn = Ref.Get();
        if (Pawn == nullptr)
        {
            continue;
        }
        const USceneComponent* Root = Pawn->GetRootComponent();
        Locations.Add(Root != nullptr ? Root->GetComponentLocation() : FVector(0.f, 0.f, 0.f));
    }
    return Locations;
}

void APlayerControllerNetwork::SetPlayerState(APlayerState* _NewPlayerState)
{
    // A null argument is ignored, so the player state cannot be cleared through this call.
    if (_NewPlayerState != nullptr)
    {
        PlayerState = _NewPlayerState;
    }
}

// NotifyFire, GetPawnsLocation and SetPlayerState are exposed to script; the five RPC_ procedures
// use the flag sets defined at the top of the file.
VT_IMPLEMENT_CLASS(APlayerControllerNetwork, UObject,
    VT_FUNCTION(NotifyFire, ScriptCallable, "origin", "rotation", "weaponType", "targetId")
    VT_VALIDATED_FUNCTION(RPC_NotifyFire, ServerReliable, "origin", "rotation", "weaponType", "targetId", "ownerId")
    VT_VALIDATED_FUNCTION(RPC_NotifyMovement, ServerUnreliable, "position", "rotation", "time")
    VT_NET_FUNCTION(RPC_ReplicateMovement, MulticastUnreliable, "position", "rotation", "time")
    VT_VALIDATED_FUNCTION(RPC_SyncTimeResquest, ServerReliable)
    VT_NET_FUNCTION(RPC_SyncTimeReply, ClientReliable, "serverTime")
    VT_FUNCTION(GetPawnsLocation, ScriptCallable)
    VT_FUNCTION(SetPlayerState, ScriptCallable, "_NewPlayerState"))
