#include "StandIns/QVX_Original_Controller_C.h"

#include "DefaultPlayerState.h"
#include "GameModes/DeathMatch_GameState.h"

#include "Components/SceneComponent.h"
#include "Engine/World.h"
#include "GameFramework/PlayerState.h"
#include "Math/MathUtility.h"
#include "Misc/CommandLine.h"
#include "Misc/Parser.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ReflectionTraits.h"

namespace
{
    // A ship that is gone, dead or only watching is no target.
    bool IsLiveShip(const APlayerControllerNetwork* Ship)
    {
        if (Ship == nullptr || Ship->IsPendingKill())
        {
            return false;
        }
        const ADefaultPlayerState* State = Cast<ADefaultPlayerState>(Ship->PlayerState);
        // A ship without an ADefaultPlayerState counts as live, so pawns whose state is another
        // class are still targets.
        return State == nullptr || (!State->m_IsDead && !State->m_IsSpectate);
    }

    // Turns Current toward Desired by at most MaxStep degrees on each axis, the short way round.
    float TurnAxis(float Current, float Desired, float MaxStep)
    {
        // NormalizeAxis brings the difference into -180..180, so from 170 toward -170 the delta is
        // 20, not -340, and with a step of 5 the axis turns to 175.
        const float Delta = FRotator::NormalizeAxis(Desired - Current);
        return Current + FMath::Clamp(Delta, -MaxStep, MaxStep);
    }
}

AQVX_Original_Controller_C::AQVX_Original_Controller_C(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    RootComponent = ObjectInitializer.CreateDefaultSubobject<USceneComponent>(this, FName(TEXT("Root")));
    bReplicates = true;
    bAlwaysRelevant = true;
    bReplicateMovement = false;
}

void AQVX_Original_Controller_C::BeginPlay()
{
    Super::BeginPlay();
    // Each machine reads its own command line; Tick still flies only where the ship is locally
    // controlled, so the switch on a machine that does not control the ship has no effect on it.
    bAutopilot = FParser::Param(FCommandLine::Get(), TEXT("QVXAutopilot"));
    VT_LOG(LogStandIn, Log, TEXT("%s: ship ready%s"), *GetName(), bAutopilot ? TEXT(", autopilot on") : TEXT(""));
}

void AQVX_Original_Controller_C::OnPossessed(AController* NewController)
{
    Super::OnPossessed(NewController);
    const FVector Place = K2_GetActorLocation();
    VT_LOG(LogStandIn, Log, TEXT("%s: placed at X=%.1f Y=%.1f Z=%.1f"), *GetName(), Place.X, Place.Y, Place.Z);
}

void AQVX_Original_Controller_C::Tick(float DeltaSeconds)
{
    // Flown before the base sends this frame's sample, so the sample carries the new place.
    if (bAutopilot && IsLocallyControlled())
    {
        FlyAutopilot(DeltaSeconds);
    }
    Super::Tick(DeltaSeconds);
}

APlayerControllerNetwork* AQVX_Original_Controller_C::FindNearestLiveShip() const
{
    const UWorld* World = GetWorld();
    const USceneComponent* Root = GetRootComponent();
    if (World == nullptr || Root == nullptr)
    {
        return nullptr;
    }
    const FVector Here = Root->GetComponentLocation();
    APlayerControllerNetwork* Nearest = nullptr;
    float NearestDistance = 0.f;
    // Entries are weak references: a pawn that is gone gives null from Get, the Cast then gives
    // null and IsLiveShip rejects it.
    for (const TWeakObjectPtr<APawn>& Ref : World->PawnRefs)
    {
        APlayerControllerNetwork* Ship = Cast<APlayerControllerNetwork>(Ref.Get());
        if (Ship == this || !IsLiveShip(Ship) || Ship->GetRootComponent() == nullptr)
        {
            continue;
        }
        const float Distance = (Ship->GetRootComponent()->GetComponentLocation() - Here).Size();
        // Only a strictly smaller distance replaces the current pick, so on a tie the pawn met
        // first in PawnRefs stays.
        if (Nearest == nullptr || Distance < NearestDistance)
        {
            Nearest = Ship;
            NearestDistance = Distance;
        }
    }
    return Nearest;
}

FVector AQVX_Original_Controller_C::AimPointFor(const APlayerControllerNetwork& Target) const
{
    // The lasers leave from mounts to either side of the hull.
    const FVector Right = FRotator(0.f, GetRootComponent()->GetComponentRotation().Yaw + 90.f, 0.f).ToDirection();
    // Target must have a root component; FindNearestLiveShip only returns ships that have one.
    return Target.GetRootComponent()->GetComponentLocation() - Right * ADeathMatch_GameState::LaserBeamOffset;
}

void AQVX_Original_Controller_C::FlyAutopilot(float DeltaSeconds)
{
    // Counted before the early returns, so time spent dead or without a target still counts toward
    // the next shot.
    SecondsSinceShot += DeltaSeconds;
    USceneComponent* Root = GetRootComponent();
    const ADefaultPlayerState* OwnState = Cast<ADefaultPlayerState>(PlayerState);
    // A dead ship neither searches nor moves; one without an ADefaultPlayerState flies anyway.
    if (Root == nullptr || (OwnState != nullptr && OwnState->m_IsDead))
    {
        return;
    }

    APlayerControllerNetwork* Target = FindNearestLiveShip();
    // Logs each change of target, and "has no target" once: bReportedNoTarget blocks that line on
    // later frames until a target appears. A destroyed target makes CurrentTarget.Get() null, so
    // the next one is logged as a change.
    if (Target != CurrentTarget.Get() || (Target == nullptr && !bReportedNoTarget))
    {
        CurrentTarget = Target;
        bReportedNoTarget = Target == nullptr;
        VT_LOG(LogStandIn, Log, TEXT("%s: autopilot %s%s"), *GetName(),
               Target != nullptr ? TEXT("steers at ") : TEXT("has no target"),
               Target != nullptr ? *Target->GetName() : TEXT(""));
    }
    if (Target == nullptr)
    {
        return;
    }

    const FVector Here = Root->GetComponentLocation();
    const FVector ToTarget = AimPointFor(*Target) - Here;
    const float Distance = ToTarget.Size();
    // GetSafeNormal gives a zero vector when the aim point coincides with the ship; the Distance >
    // 0 check below then keeps it from firing.
    const FVector Direction = ToTarget.GetSafeNormal();
    const FRotator Desired = Direction.ToOrientationRotator();
    const FRotator Current = Root->GetComponentRotation();
    const float MaxTurn = TurnRate * DeltaSeconds;
    // Roll is always set to 0; pitch and yaw each move by at most TurnRate * DeltaSeconds, e.g.
    // 120 * 0.016 = 1.92 degrees in a frame.
    const FRotator Heading(TurnAxis(Current.Pitch, Desired.Pitch, MaxTurn), TurnAxis(Current.Yaw, Desired.Yaw, MaxTurn),
                           0.f);
    const bool bCanMove = OwnState == nullptr || OwnState->m_CanMove;
    FVector Next = Here;
    if (bCanMove && Distance > StandOffDistance)
    {
        // The step never crosses the stand-off distance: at 3000 units per second and 0.016 s it
        // would be 48, but with the aim point 1520 away it is 20. The ship moves along its turned
        // heading, not straight at the target, so it curves in.
        const float Step = FMath::Min(CruiseSpeed * DeltaSeconds, Distance - StandOffDistance);
        Next = Here + Heading.ToDirection() * Step;
    }
    // When it may not move, both place and rotation are kept, so turning is held as well.
    SetActorLocationAndRotation(Next, bCanMove ? Heading : Current, false, nullptr);

    const FRotator Facing = bCanMove ? Heading : Current;
    // The dot product of two unit vectors is the cosine of their angle, so this is the angle in
    // degrees between the facing and the direction to the aim point.
    const float OffAxis = FMath::RadiansToDegrees(FMath::Acos(Facing.ToDirection() | Direction));
    const bool bCanFire = OwnState == nullptr || OwnState->m_CanFire;
    // All must hold at once; with FireInterval 0.5 the ship fires at most twice a second.
    if (Distance > 0.f && OffAxis <= FireConeHalfAngle && bCanFire && SecondsSinceShot >= FireInterval &&
        PlayerState != nullptr)
    {
        SecondsSinceShot = 0.f;
        // The target id is -1 when the target has no player state.
        const int32 TargetId = Target->PlayerState != nullptr ? Target->PlayerState->PlayerId : -1;
        VT_LOG(LogStandIn, Log, TEXT("%s: autopilot fires a laser at %s (%.1f degrees off the heading)"), *GetName(),
               *Target->GetName(), OffAxis);
        // The shot leaves from the place and heading set this frame, which the base tick's sample
        // also carries.
        NotifyFire(Next, Facing, 0, TargetId);
    }
}

VT_IMPLEMENT_CLASS(AQVX_Original_Controller_C, UObject)
