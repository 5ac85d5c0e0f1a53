/*
 * Defines Core's global delegates and keeps an optional heap copy of the hook that reports whether
 * a world context is a server for online services.
 */
#include "Misc/CoreDelegates.h"

FMountPakDelegate GMountPakDelegate;

namespace
{
    // Null while unbound. Set and read on the game thread only.
    FServerQueryDelegate* GServerQueryHook = nullptr;
}

void SetServerQueryHook(const FServerQueryDelegate& Hook)
{
    delete GServerQueryHook;
    // A hook with no binding clears the stored hook instead of copying it.
    GServerQueryHook = Hook.GetBinding() != nullptr ? new FServerQueryDelegate(Hook) : nullptr;
}

bool IsServerForOnlineServices(FName WorldContextName)
{
    return GServerQueryHook != nullptr && GServerQueryHook->IsBound() && GServerQueryHook->Execute(WorldContextName);
}

FOnControllerConnectionChange GOnControllerConnectionChange;
