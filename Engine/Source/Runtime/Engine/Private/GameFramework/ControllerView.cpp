// What a controller sees and shows: its view point, line-of-sight tests against other actors
// and its lines of the debug display.
#include "GameFramework/Controller.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerState.h"

#include "CollisionQueryParams.h"
#include "Components/SceneComponent.h"
#include "DebugDisplayInfo.h"
#include "Engine/Canvas.h"
#include "Engine/Engine.h"
#include "Engine/EngineTypes.h"
#include "Engine/World.h"
#include "UObject/Class.h"

namespace
{
    // Whether the component's class is the capsule class or derives from it.
    bool IsCapsuleComponent(const USceneComponent* Component)
    {
        // The class is matched by name through the superclass chain. Any class deriving from one
        // named CapsuleComponent counts, without needing the capsule type here.
        static const FName CapsuleComponentName(TEXT("CapsuleComponent"));
        for (const UClass* Class = Component != nullptr ? Component->GetClass() : nullptr; Class != nullptr;
             Class = Class->GetSuperClass())
        {
            if (Class->GetFName() == CapsuleComponentName)
            {
                return true;
            }
        }
        return false;
    }

    // Falls back to the zero vector when the actor or its root is null.
    FVector LocationOf(const AActor* Actor)
    {
        const USceneComponent* const Root = Actor != nullptr ? Actor->GetRootComponent() : nullptr;
        return Root != nullptr ? Root->GetComponentLocation() : FVector(0.f);
    }
}

void AController::GetActorEyesViewPoint(FVector& OutLocation, FRotator& OutRotation) const
{
    // Without a pawn the outputs are not written at all; callers keep whatever they passed in.
    if (Pawn != nullptr)
    {
        Pawn->GetActorEyesViewPoint(OutLocation, OutRotation);
    }
}

void AController::GetPlayerViewPoint(FVector& OutLocation, FRotator& OutRotation) const
{
    if (Pawn != nullptr)
    {
        // Goes through this class's own GetActorEyesViewPoint, so the pawn's eyes are used.
        GetActorEyesViewPoint(OutLocation, OutRotation);
        return;
    }
    // Without a pawn the controller looks from its own place along its control rotation.
    OutLocation = LocationOf(this);
    OutRotation = ControlRotation;
}

// One visibility trace goes to the target's aim location. If it is blocked, pawns and
// capsule-rooted actors within range get a second trace to the top of their collision cylinder.
bool AController::LineOfSightTo(const AActor* Other, FVector ViewPoint, bool bAlternateChecks)
{
    (void)bAlternateChecks;
    UWorld* const World = GetWorld();
    if (Other == nullptr || World == nullptr)
    {
        return false;
    }
    // A zero view point means the caller gave none. The view target's location is used instead,
    // raised by BaseEyeHeight when that target is the pawn.
    if (ViewPoint.IsZero())
    {
        const AActor* const ViewTarget = GetViewTarget();
        ViewPoint = LocationOf(ViewTarget);
        if (ViewTarget == Pawn && Pawn != nullptr)
        {
            ViewPoint.Z += Pawn->BaseEyeHeight;
        }
    }

    FCollisionQueryParams Params(FName(TEXT("LineOfSight")), true, Other);
    // The pawn is ignored, so the trace never stops on the viewer's own body.
    Params.AddIgnoredActor(Pawn);
    FHitResult Hit;
    const FVector TargetLocation = Other->GetTargetLocation(Pawn);
    if (!World->LineTraceSingle(Hit, ViewPoint, TargetLocation, ECC_Visibility, Params, FCollisionResponseParams()))
    {
        // No blocking hit on the first trace means the target is visible.
        return true;
    }

    const bool bOtherIsPawn = Cast<APawn>(Other) != nullptr;
    // A blocked first trace is final for anything that is neither a pawn nor rooted on a capsule
    // component.
    if (!bOtherIsPawn && !IsCapsuleComponent(Other->GetRootComponent()))
    {
        return false;
    }
    const FVector OtherLocation = LocationOf(Other);
    const float DistSq = (OtherLocation - ViewPoint).SizeSquared();
    // 64,000,000 is 8000 squared, so nothing farther than 8000 units passes the second test.
    if (DistSq > 64000000.f)
    {
        return false;
    }
    // 4,000,000 is 2000 squared: non-pawn actors get the second trace only within 2000 units.
    if (!bOtherIsPawn && DistSq > 4000000.f)
    {
        return false;
    }
    float OtherRadius = 0.f;
    float OtherHeight = 0.f;
    Other->GetSimpleCollisionCylinder(OtherRadius, OtherHeight);
    // Aims at the actor's location raised by the height the collision cylinder reports. Example: a
    // pawn at Z 100 with height 88 is traced at Z 188.
    return !World->LineTraceSingle(Hit, ViewPoint, OtherLocation + FVector(0.f, 0.f, OtherHeight), ECC_Visibility, Params,
                                   FCollisionResponseParams());
}

void AController::DisplayDebug(UCanvas* Canvas, const FDebugDisplayInfo& DebugDisplay, float& YL, float& YPos)
{
    if (Canvas == nullptr)
    {
        return;
    }
    // With a pawn, one line naming the controller and pawn is drawn, and the call returns without
    // the player state or the base class's lines.
    if (Pawn != nullptr)
    {
        Canvas->SetDrawColor(255, 0, 0);
        Canvas->DrawText(GetSmallFont(), FString::Printf(TEXT("CONTROLLER %s Pawn %s"), *GetName(), *Pawn->GetName()), 4.f,
                         YPos);
        YPos += YL;
        return;
    }
    if (PlayerState != nullptr)
    {
        PlayerState->DisplayDebug(Canvas, DebugDisplay, YL, YPos);
    }
    else
    {
        Canvas->SetDrawColor(255, 0, 0);
        Canvas->DrawText(GetSmallFont(), FString(TEXT("NO PlayerState")), 4.f, YPos);
    }
    // YPos moves down one line after the player state's lines or the fallback text, before the
    // base class draws its own.
    YPos += YL;
    Super::DisplayDebug(Canvas, DebugDisplay, YL, YPos);
}

