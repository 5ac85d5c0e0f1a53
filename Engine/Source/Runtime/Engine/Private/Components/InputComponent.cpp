// The input component and the player controller's stack of them.
#include "Components/InputComponent.h"
#include "GameFramework/PlayerController.h"

#include "UObject/ReflectionTraits.h"

UInputComponent::UInputComponent(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    bRegisterAutomatically = false;
}

void APlayerController::PushInputComponent(UInputComponent* InInputComponent)
{
    if (InInputComponent == nullptr)
    {
        return;
    }
    // Never twice: a pushed component moves to the top.
    CurrentInputStack.RemoveSingle(InInputComponent);
    CurrentInputStack.Add(InInputComponent);
}

bool APlayerController::PopInputComponent(UInputComponent* InInputComponent)
{
    return InInputComponent != nullptr && CurrentInputStack.RemoveSingle(InInputComponent) > 0;
}

VT_IMPLEMENT_CLASS(UInputComponent, UObject,
    VT_PROPERTY(bBlockInput, 0)
    VT_PROPERTY(Priority, 0))
