// A component that relays the application's life-cycle notifications to script: while it is
// registered, each process-wide notification broadcasts the delegate of the same meaning.
#pragma once

#include "Components/ActorComponent.h"
#include "UObject/ScriptDelegates.h"

class UApplicationLifecycleComponent : public UActorComponent
{
    VT_DECLARE_CLASS(UApplicationLifecycleComponent, UActorComponent, 0, 0, "/Script/Engine", "Engine")
public:
    explicit UApplicationLifecycleComponent(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // Broadcast without parameters.
    FMulticastScriptDelegate ApplicationWillDeactivateDelegate;
    FMulticastScriptDelegate ApplicationHasReactivatedDelegate;
    FMulticastScriptDelegate ApplicationWillEnterBackgroundDelegate;
    FMulticastScriptDelegate ApplicationHasEnteredForegroundDelegate;
    FMulticastScriptDelegate ApplicationWillTerminateDelegate;

    // The base steps, then binds to the five notifications.
    virtual void OnRegister() override;
    // The base step, then drops every binding of this component.
    virtual void OnUnregister() override;

private:
    void ApplicationWillDeactivate() { ApplicationWillDeactivateDelegate.Broadcast(nullptr); }
    void ApplicationHasReactivated() { ApplicationHasReactivatedDelegate.Broadcast(nullptr); }
    void ApplicationWillEnterBackground() { ApplicationWillEnterBackgroundDelegate.Broadcast(nullptr); }
    void ApplicationHasEnteredForeground() { ApplicationHasEnteredForegroundDelegate.Broadcast(nullptr); }
    void ApplicationWillTerminate() { ApplicationWillTerminateDelegate.Broadcast(nullptr); }
};
