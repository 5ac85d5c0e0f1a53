/*
 * Keeps a path-following component's initialized flag, a count of cache refreshes and the last
 * abort: an abort with a nonzero request id applies only when it matches the current request, and
 * then stores the reason and clears the id.
 */
#include "AI/Navigation/PathFollowingComponent.h"

#include "UObject/ReflectionTraits.h"

UPathFollowingComponent::UPathFollowingComponent(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

void UPathFollowingComponent::Initialize()
{
    UpdateCachedComponents();
    bInitialized = true;
}

void UPathFollowingComponent::UpdateCachedComponents()
{
    ++NumCacheRefreshes;
}

void UPathFollowingComponent::AbortMove(const FString& Reason, uint32 RequestId, bool bResetVelocity, bool bSilent)
{
    (void)bResetVelocity;
    (void)bSilent;
    if (RequestId != 0 && RequestId != CurrentRequestId)
    {
        return;
    }
    LastAbortReason = Reason;
    CurrentRequestId = 0;
}

VT_IMPLEMENT_CLASS(UPathFollowingComponent, UObject)
