/*
 * Ties the component to five application notifications (deactivation, reactivation, entering
 * background, entering foreground, termination) for the span it is registered, routing each to one
 * of its own handler methods. OnRegister adds the bindings and OnUnregister removes them, so the
 * two calls must stay paired.
 */
#include "Components/ApplicationLifecycleComponent.h"

#include "Misc/ApplicationNotifications.h"
#include "UObject/ReflectionTraits.h"

VT_IMPLEMENT_CLASS(UApplicationLifecycleComponent, UObject)

// The bindings are raw: OnUnregister removes them, and a registered component always
// unregisters before it is destroyed.
void UApplicationLifecycleComponent::OnRegister()
{
    Super::OnRegister();
    FApplicationNotifications::WillDeactivate().AddRaw(this, &UApplicationLifecycleComponent::ApplicationWillDeactivate);
    FApplicationNotifications::HasReactivated().AddRaw(this, &UApplicationLifecycleComponent::ApplicationHasReactivated);
    FApplicationNotifications::WillEnterBackground().AddRaw(this, &UApplicationLifecycleComponent::ApplicationWillEnterBackground);
    FApplicationNotifications::HasEnteredForeground().AddRaw(this, &UApplicationLifecycleComponent::ApplicationHasEnteredForeground);
    FApplicationNotifications::WillTerminate().AddRaw(this, &UApplicationLifecycleComponent::ApplicationWillTerminate);
}

void UApplicationLifecycleComponent::OnUnregister()
{
    Super::OnUnregister();
    // RemoveAll drops every binding this object holds on the delegate, so it also clears
    // duplicates left by repeated registration.
    FApplicationNotifications::WillDeactivate().RemoveAll(this);
    FApplicationNotifications::HasReactivated().RemoveAll(this);
    FApplicationNotifications::WillEnterBackground().RemoveAll(this);
    FApplicationNotifications::HasEnteredForeground().RemoveAll(this);
    FApplicationNotifications::WillTerminate().RemoveAll(this);
}
