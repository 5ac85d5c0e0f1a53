// APlayerControllerNetwork: the native base of the player's ship. Despite its name it is a
// pawn. It carries the ship's network behaviour in place of the engine's movement
// replication:
// - the machine that controls a ship sends its place every frame, stamped with a clock all
//   machines share; the host relays each sample to every machine;
// - a machine showing a ship it does not control keeps the last 60 samples and draws the
//   ship 0.075 s in the past, interpolating between the two samples around that moment;
// - clients keep their clock in step with the host's by a request and reply every 0.5 s;
// - fire requests go to the host, which spawns the projectile through the game state.
//
// The host checks what clients send: a sample or fire request that no honest client sends
// (non-finite values, a clock far from the host's, a weapon that does not exist, a fire
// request for another player) is refused and closes the sender's connection; samples faster
// than the ship can fly, fire from a dead or disarmed player or from far away, and request
// floods are dropped.
#pragma once

#include "GameFramework/Pawn.h"
#include "Math/Quat.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"

struct FMovementSnapshot
{
    // On the synchronized clock, in seconds.
    float Time = 0.f;
    FVector Position = FVector(0.f, 0.f, 0.f);
    FQuat Rotation = FQuat(0.f, 0.f, 0.f, 0.f);
};

class APlayerControllerNetwork : public APawn
{
    VT_DECLARE_CLASS(APlayerControllerNetwork, APawn, 0, 0, "/Script/QVX", "Game")
public:
    explicit APlayerControllerNetwork(const FObjectInitializer& ObjectInitializer);

    static constexpr int32 HistorySize = 60;
    // Remote ships are drawn this many seconds behind the synchronized clock.
    static constexpr float InterpolationDelay = 0.075f;
    // Seconds of local real time between two clock-sync requests of a client.
    static constexpr float SyncRequestInterval = 0.5f;
    // Two samples closer in time than this are drawn as the older one.
    static constexpr float MinInterpolationSpan = 0.0001f;

    // Host-side limits on what clients send.
    // A sample stamped further than this from the host's clock (seconds) is refused.
    static constexpr float MaxSampleClockError = 2.f;
    // Sync requests closer than this (host real time, seconds) to the last one handled are dropped.
    static constexpr float MinSyncRequestSpacing = 0.25f;
    // Fire from further than this from the ship (units) is dropped.
    static constexpr float MaxFireOriginDistance = 1000.f;
    // Fire requests beyond this many within one second are dropped.
    static constexpr int32 MaxFireRequestsPerSecond = 10;
    // Top speed of a ship (units per second); relayed samples never move faster.
    static constexpr float DefaultTopSpeed = 8000.f;

    // Number of valid entries of m_MovementHistory, 0 to HistorySize.
    int32 m_MovementCount = 0;
    // Received samples of this ship, newest at index 0.
    FMovementSnapshot m_MovementHistory[HistorySize];
    // Local real time at which this machine last sent a sync request.
    float m_LastSyncRequestTime = -0.5f;

    // Host clock minus this machine's clock, as last measured; shared by every ship of the
    // process and kept across levels.
    static float ServerClockOffset;

    // Units per second that the host lets this ship's samples move.
    float TopSpeed = DefaultTopSpeed;

    // ---- overrides ----
    void BeginPlay() override;
    void Tick(float DeltaSeconds) override;

    // ---- script-callable ----
    // Asks the host to fire; nothing without a player state. The host's own ship fires directly.
    void NotifyFire(const FVector& origin, const FRotator& rotation, int32 weaponType, int32 targetId);
    // The place of every pawn of the world, in the world's pawn order.
    TArray<FVector> GetPawnsLocation() const;
    // A non-null value becomes the ship's player state; null changes nothing.
    void SetPlayerState(APlayerState* _NewPlayerState);

    // ---- remote procedures (senders) ----
    void RPC_NotifyFire(FVector origin, FRotator rotation, int32 weaponType, int32 targetId, int32 ownerId);
    void RPC_NotifyMovement(FVector position, FRotator rotation, float time);
    void RPC_ReplicateMovement(FVector position, FRotator rotation, float time);
    void RPC_SyncTimeResquest();
    void RPC_SyncTimeReply(float serverTime);

    // ---- remote procedure bodies ----
    virtual void RPC_NotifyMovement_Implementation(FVector position, FRotator rotation, float time);
    virtual bool RPC_NotifyMovement_Validate(FVector position, FRotator rotation, float time);
    virtual void RPC_ReplicateMovement_Implementation(FVector position, FRotator rotation, float time);
    virtual void RPC_NotifyFire_Implementation(FVector origin, FRotator rotation, int32 weaponType, int32 targetId,
                                               int32 ownerId);
    virtual bool RPC_NotifyFire_Validate(FVector origin, FRotator rotation, int32 weaponType, int32 targetId,
                                         int32 ownerId);
    virtual void RPC_SyncTimeResquest_Implementation();
    virtual bool RPC_SyncTimeResquest_Validate();
    virtual void RPC_SyncTimeReply_Implementation(float serverTime);

    // Host: the ship is being placed at a respawn point, so its first sample that jumps is relayed.
    void AllowNextTeleport() { bTeleportAllowed = true; }

    // Local real time; the synchronized clock (real time, plus the offset off the host).
    float GetLocalClock() const;
    float GetSynchronizedClock() const;

private:
    // Draws this remote copy at the synchronized time S.
    void Interpolate(float SynchronizedTime);
    // Host: whether a client's sample moves no faster than TopSpeed from the last relayed one.
    bool IsPlausibleMove(const FVector& Position, float Time) const;

    // Client: a sync reply has set the offset for this ship, so its stamps match the host's.
    bool bClockSynchronized = false;
    // Host: the last sample relayed for this ship.
    bool bHasRelayedSample = false;
    FVector LastRelayedPosition = FVector(0.f, 0.f, 0.f);
    float LastRelayedTime = 0.f;
    bool bTeleportAllowed = false;
    // Host: real time of the last sync request handled; far in the past at first.
    float LastSyncRequestHandled = -1.0e9f;
    // Host: the fire requests counted in the one-second window that opened at FireWindowStart.
    float FireWindowStart = -1.0e9f;
    int32 FireRequestsInWindow = 0;
};
