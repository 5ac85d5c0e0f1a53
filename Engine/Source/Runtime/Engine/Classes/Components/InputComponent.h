// UInputComponent: the bindings through which an actor takes player input. Player controllers
// keep a stack of them; an actor's component is pushed when its input is enabled for a player.
#pragma once

#include "Components/ActorComponent.h"
#include "Containers/Array.h"
#include "Delegates/Delegate.h"
#include "UObject/NameTypes.h"

#include <type_traits>

// An axis name bound to an operation taking the axis value each evaluated frame.
struct FInputAxisBinding
{
    FName AxisName;
    // The value handed out by the last evaluation; cleared when the component leaves a stack.
    float AxisValue = 0.0f;
    // Evaluated while the game is paused.
    bool bExecuteWhenPaused = false;
    FSingleDelegate<void(float)> AxisDelegate;
};

class UInputComponent : public UActorComponent
{
    VT_DECLARE_CLASS(UInputComponent, UActorComponent, 0, 0, "/Script/Engine", "Input")
public:
    explicit UInputComponent(const FObjectInitializer& ObjectInitializer);

    // Input this component takes stops at it.
    bool bBlockInput = false;
    // Higher priorities see input first.
    int32 Priority = 0;

    TArray<FInputAxisBinding> AxisBindings;

    // Binds AxisName to (Object->*Func)(value); the caller keeps Object alive as long as the
    // component (controllers bind their own operations on components they own).
    template <class UserClass>
    FInputAxisBinding& BindAxis(FName AxisName, std::type_identity_t<UserClass>* Object, void (UserClass::*Func)(float))
    {
        FInputAxisBinding& Binding = AxisBindings[AxisBindings.Emplace()];
        Binding.AxisName = AxisName;
        Binding.AxisDelegate = FSingleDelegate<void(float)>::CreateRaw(Object, Func);
        return Binding;
    }
    // The value the last evaluation gave the first binding of AxisName; 0 without one.
    float GetAxisValue(FName AxisName) const;
    // Zeroes the values the bindings hold (the component left a stack).
    void ClearBindingValues();
};
