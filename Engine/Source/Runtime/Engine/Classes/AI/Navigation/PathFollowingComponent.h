// UPathFollowingComponent: the component of a controller that steers its pawn along a path.
// Only what controllers call is here: set-up, the refresh of the components it caches from
// the pawn, and aborting the current move.
#pragma once

#include "Components/ActorComponent.h"

class UPathFollowingComponent : public UActorComponent
{
    VT_DECLARE_CLASS(UPathFollowingComponent, UActorComponent, 0, 0, "/Script/Engine", "Engine")
public:
    explicit UPathFollowingComponent(const FObjectInitializer& ObjectInitializer);

    // Caches the owner's pawn components.
    virtual void Initialize();
    // Re-reads the components cached from the controller's pawn.
    virtual void UpdateCachedComponents();
    // Stops the current move (RequestId names it) with a reason; clears the pawn's velocity when
    // asked. A silent abort sends no finish notification.
    virtual void AbortMove(const FString& Reason, uint32 RequestId, bool bResetVelocity = true, bool bSilent = false);

    // Id of the move in progress (0 when none).
    uint32 GetCurrentRequestId() const { return CurrentRequestId; }

    uint32 CurrentRequestId = 0;
    // Whether Initialize ran.
    bool bInitialized = false;
    // Times UpdateCachedComponents ran.
    int32 NumCacheRefreshes = 0;
    // Reason of the last abort; empty before the first.
    FString LastAbortReason;
};
