/*
 * Builds the view snapshot the server keeps for one connection: the controlling player, the view
 * target actor, the point it looks from and the direction it faces. The location comes from the
 * target's root component unless a controller supplies its own viewpoint. On odd view ticks the
 * point is pushed ahead along the target's velocity, plus that of the actor it stands on. The two
 * look-ahead times alternate, and the pushed point is clipped against visibility geometry.
 */
#include "Engine/NetViewer.h"

#include "CollisionQueryParams.h"
#include "Components/SceneComponent.h"
#include "Engine/EngineTypes.h"
#include "Engine/NetConnection.h"
#include "Engine/World.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"

VT_IMPLEMENT_STRUCT(FNetViewer, "/Script/Engine", 0,
    VT_PROPERTY(InViewer, 0)
    VT_PROPERTY(Viewer, 0)
    VT_PROPERTY(ViewLocation, 0)
    VT_PROPERTY(ViewDir, 0))

namespace
{
    // Look-ahead times of the view prediction, alternating between serves.
    constexpr float ShortLookAheadSeconds = 0.4f;
    constexpr float LongLookAheadSeconds = 0.9f;
}

FNetViewer::FNetViewer(UNetConnection* Connection)
{
    InViewer = Connection->PlayerController;
    Viewer = Connection->Viewer;
    if (Viewer != nullptr && Viewer->GetRootComponent() != nullptr)
    {
        ViewLocation = Viewer->GetRootComponent()->GetComponentLocation();
    }

    if (InViewer != nullptr)
    {
        FRotator ViewRotation = InViewer->GetControlRotation();
        // The control rotation is only the starting value; the controller's viewpoint replaces the
        // root-component location set above.
        InViewer->GetPlayerViewPoint(ViewLocation, ViewRotation);
        ViewDir = ViewRotation.ToDirection();
    }

    // Only odd tick counts predict; on even counts, or with no view target, the plain viewpoint
    // stays.
    if (Viewer == nullptr || (Connection->ViewTickCount & 1) == 0)
    {
        return;
    }
    // Bit 2 picks the time: counts 3, 7, 11 use 0.4 s and counts 1, 5, 9 use 0.9 s. A velocity of
    // (500,0,0) gives Ahead = 200 or 450 units.
    const float LookAhead = (Connection->ViewTickCount & 2) != 0 ? ShortLookAheadSeconds : LongLookAheadSeconds;
    FVector Ahead = Viewer->GetVelocity() * LookAhead;
    if (const APawn* ViewerPawn = Cast<APawn>(Viewer))
    {
        if (USceneComponent* Base = ViewerPawn->GetMovementBase())
        {
            if (AActor* BaseOwner = Base->GetOwner())
            {
                // A pawn standing on a moving base also carries that base's velocity into the
                // prediction.
                Ahead += BaseOwner->GetVelocity() * LookAhead;
            }
        }
    }
    if (Ahead.IsZero())
    {
        return;
    }
    UWorld* TraceWorld = InViewer != nullptr ? InViewer->GetWorld() : Viewer->GetWorld();
    if (TraceWorld == nullptr)
    {
        return;
    }
    FHitResult Hit;
    // The trace ignores the view target itself, so it cannot stop the ray at its own start.
    const FCollisionQueryParams Params(FName(TEXT("ServerForwardView")), true, Viewer);
    const FVector End = ViewLocation + Ahead;
    // Without a hit the view looks ahead to the end point.
    const bool bHit = TraceWorld->LineTraceSingle(Hit, ViewLocation, End, ECC_Visibility, Params);
    ViewLocation = bHit ? Hit.Location : End;
}
