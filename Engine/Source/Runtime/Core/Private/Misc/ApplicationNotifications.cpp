/*
 * Hands out one function-local static notification per application lifecycle event. Each is
 * created on its first call, with initialisation the language makes thread-safe, and lives until
 * exit, so every caller of an accessor shares one object.
 */
#include "Misc/ApplicationNotifications.h"

FApplicationNotification& FApplicationNotifications::WillDeactivate()
{
    static FApplicationNotification Notification;
    return Notification;
}

FApplicationNotification& FApplicationNotifications::HasReactivated()
{
    static FApplicationNotification Notification;
    return Notification;
}

FApplicationNotification& FApplicationNotifications::WillEnterBackground()
{
    static FApplicationNotification Notification;
    return Notification;
}

FApplicationNotification& FApplicationNotifications::HasEnteredForeground()
{
    static FApplicationNotification Notification;
    return Notification;
}

FApplicationNotification& FApplicationNotifications::WillTerminate()
{
    static FApplicationNotification Notification;
    return Notification;
}
