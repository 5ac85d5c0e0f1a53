// Process-wide hooks that the engine binds at start-up and other modules ask.
#pragma once

#include "CoreTypes.h"
#include "Delegates/Delegate.h"
#include "Delegates/MulticastDelegate.h"
#include "Containers/String.h"
#include "UObject/NameTypes.h"

// Whether the program acts as a server for the online services, for a world-context name.
typedef FSingleDelegate<bool(FName)> FServerQueryDelegate;

// Keeps a copy of Hook in place of the previous one; an unbound Hook leaves the hook unbound.
// Game thread only.
void SetServerQueryHook(const FServerQueryDelegate& Hook);

// The bound hook's answer for WorldContextName; false while no hook is bound or its target
// is gone.
bool IsServerForOnlineServices(FName WorldContextName);

// Mounts a pak file (path, mount order); true when it was mounted.
typedef FSingleDelegate<bool(const FString&, uint32)> FMountPakDelegate;

// Bound by the pak file layer when it starts; unbound while that layer is not installed.
extern FMountPakDelegate GMountPakDelegate;

// ---- controller connections ----
// (connected, user id, controller id): an input controller was connected or disconnected.
typedef FMulticastDelegate<void(bool, int32, int32)> FOnControllerConnectionChange;
extern FOnControllerConnectionChange GOnControllerConnectionChange;
