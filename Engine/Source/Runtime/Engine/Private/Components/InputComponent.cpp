// The input component: its axis bindings and the values the last evaluation gave them.
#include "Components/InputComponent.h"

#include "UObject/ReflectionTraits.h"

// Builds an input component that is not registered automatically. It looks up an axis value by
// name by walking the bindings in order, so the first binding with that name wins and 0 is
// returned when none matches. It can zero every binding's value, and it declares two reflected
// properties.
UInputComponent::UInputComponent(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    bRegisterAutomatically = false;
}

float UInputComponent::GetAxisValue(FName AxisName) const
{
    for (const FInputAxisBinding& Binding : AxisBindings)
    {
        if (Binding.AxisName == AxisName)
        {
            return Binding.AxisValue;
        }
    }
    return 0.0f;
}

void UInputComponent::ClearBindingValues()
{
    for (FInputAxisBinding& Binding : AxisBindings)
    {
        Binding.AxisValue = 0.0f;
    }
}

VT_IMPLEMENT_CLASS(UInputComponent, UObject,
    VT_PROPERTY(bBlockInput, 0)
    VT_PROPERTY(Priority, 0))
