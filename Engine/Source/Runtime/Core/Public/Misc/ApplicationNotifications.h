// Process-wide notifications of the application's life cycle. The platform's application
// layer broadcasts them; anything may bind to them on the game thread.
#pragma once

#include "CoreTypes.h"
#include "Delegates/MulticastDelegate.h"

typedef FMulticastDelegate<void()> FApplicationNotification;

struct FApplicationNotifications
{
    // The application is about to lose focus or be suspended.
    static FApplicationNotification& WillDeactivate();
    // The application is active again.
    static FApplicationNotification& HasReactivated();
    static FApplicationNotification& WillEnterBackground();
    static FApplicationNotification& HasEnteredForeground();
    // The application is about to end.
    static FApplicationNotification& WillTerminate();
};
