// UInputComponent: the bindings through which an actor takes player input. Player controllers
// keep a stack of them; an actor's component is pushed when its input is enabled for a player.
#pragma once

#include "Components/ActorComponent.h"

class UInputComponent : public UActorComponent
{
    VT_DECLARE_CLASS(UInputComponent, UActorComponent, 0, 0, "/Script/Engine", "Input")
public:
    explicit UInputComponent(const FObjectInitializer& ObjectInitializer);

    // Input this component takes stops at it.
    bool bBlockInput = false;
    // Higher priorities see input first.
    int32 Priority = 0;
};
