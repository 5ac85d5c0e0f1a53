// Stands in for the content's ship, the pawn class the death-match game mode spawns for its
// players. It replicates and is always relevant, without the engine's movement replication
// (the ship's own samples carry its place). Flown by hand it only keeps still; with the
// command-line switch "-QVXAutopilot" the machine that controls it flies it at the nearest
// live ship and fires a laser whenever that ship lies within the fire cone ahead. Each
// stand-in event writes one line to LogStandIn.
#pragma once

#include "PlayerControllerNetwork.h"
#include "StandIns/ContentStandIn.h"

class AQVX_Original_Controller_C : public APlayerControllerNetwork
{
    QVX_DECLARE_STAND_IN(AQVX_Original_Controller_C, APlayerControllerNetwork,
                         "/Game/Props/Blueprints/QVX_Original_Controller", "Game")
public:
    // A scene root "Root", replication on, always relevant, no movement replication.
    explicit AQVX_Original_Controller_C(const FObjectInitializer& ObjectInitializer);

    // Autopilot flight: units per second, degrees per second of turn, and the distance
    // (units) at which it stops closing in.
    static constexpr float CruiseSpeed = 3000.f;
    static constexpr float TurnRate = 120.f;
    static constexpr float StandOffDistance = 1500.f;
    // Half-angle (degrees) around the ship's heading within which a target is "ahead".
    static constexpr float FireConeHalfAngle = 10.f;
    // Seconds between two shots; keeps the ship well under the host's fire-rate limit.
    static constexpr float FireInterval = 0.5f;

    // Whether the autopilot flies this ship; set at begin-play from "-QVXAutopilot".
    bool bAutopilot = false;

    void BeginPlay() override;
    void Tick(float DeltaSeconds) override;
    // Logs "<ship>: placed at X=.. Y=.. Z=.." with the place it is possessed at.
    void OnPossessed(AController* NewController) override;

    // The nearest other ship that is neither dead nor spectating; null when there is none.
    APlayerControllerNetwork* FindNearestLiveShip() const;
    // Where the autopilot steers for Target: LaserBeamOffset to the left of its centre, so
    // that the right-hand beam meets the centre.
    FVector AimPointFor(const APlayerControllerNetwork& Target) const;

private:
    void FlyAutopilot(float DeltaSeconds);

    // The target of the last frame, to log each change once.
    TWeakObjectPtr<APlayerControllerNetwork> CurrentTarget;
    bool bReportedNoTarget = false;
    float SecondsSinceShot = FireInterval;
};
