// Cursor and touch events of primitive components: the player controller finds the component
// under the pointer and these dispatches tell the component's owner and the component.
//
// Script may destroy either side while an event runs, so the owner's and the component's
// pending-kill state is tested again before each later step.
#include "Components/PrimitiveComponent.h"

#include "GameFramework/Actor.h"

namespace
{
    struct FComponentParms
    {
        UPrimitiveComponent* Component;
    };
    struct FFingerParms
    {
        uint8 FingerIndex;
    };
    struct FFingerComponentParms
    {
        uint8 FingerIndex;
        UPrimitiveComponent* Component;
    };

    // Which side of a pointer move an owner is told about: only when the owners differ or
    // the other side is empty.
    bool OwnerSeesChange(const UPrimitiveComponent* Side, const UPrimitiveComponent* Other)
    {
        return Side != nullptr && (Other == nullptr || Side->GetOwner() != Other->GetOwner());
    }
}

void UPrimitiveComponent::DispatchOnClicked()
{
    AActor* const Owner = GetOwner();
    if (AActor::CanNotifyActor(Owner))
    {
        Owner->ReceiveActorOnClicked();
        if (AActor::CanNotifyActor(Owner))
        {
            AActor::BroadcastScriptDelegate(Owner->OnClicked, nullptr);
        }
    }
    if (!IsPendingKill())
    {
        FComponentParms Parms{this};
        AActor::BroadcastScriptDelegate(OnClicked, &Parms);
    }
}

void UPrimitiveComponent::DispatchOnReleased()
{
    AActor* const Owner = GetOwner();
    if (AActor::CanNotifyActor(Owner))
    {
        Owner->ReceiveActorOnReleased();
        if (AActor::CanNotifyActor(Owner))
        {
            AActor::BroadcastScriptDelegate(Owner->OnReleased, nullptr);
        }
    }
    if (!IsPendingKill())
    {
        FComponentParms Parms{this};
        AActor::BroadcastScriptDelegate(OnReleased, &Parms);
    }
}

void UPrimitiveComponent::DispatchOnInputTouchBegin(ETouchIndex::Type FingerIndex)
{
    AActor* const Owner = GetOwner();
    if (AActor::CanNotifyActor(Owner))
    {
        Owner->ReceiveActorOnInputTouchBegin(FingerIndex);
        if (AActor::CanNotifyActor(Owner))
        {
            FFingerParms Parms{uint8(FingerIndex)};
            AActor::BroadcastScriptDelegate(Owner->OnInputTouchBegin, &Parms);
        }
    }
    if (!IsPendingKill())
    {
        FFingerComponentParms Parms{uint8(FingerIndex), this};
        AActor::BroadcastScriptDelegate(OnInputTouchBegin, &Parms);
    }
}

void UPrimitiveComponent::DispatchOnInputTouchEnd(ETouchIndex::Type FingerIndex)
{
    AActor* const Owner = GetOwner();
    if (AActor::CanNotifyActor(Owner))
    {
        Owner->ReceiveActorOnInputTouchEnd(FingerIndex);
        if (AActor::CanNotifyActor(Owner))
        {
            FFingerParms Parms{uint8(FingerIndex)};
            AActor::BroadcastScriptDelegate(Owner->OnInputTouchEnd, &Parms);
        }
    }
    if (!IsPendingKill())
    {
        FFingerComponentParms Parms{uint8(FingerIndex), this};
        AActor::BroadcastScriptDelegate(OnInputTouchEnd, &Parms);
    }
}

void UPrimitiveComponent::DispatchMouseOverEvents(UPrimitiveComponent* OldComponent, UPrimitiveComponent* NewComponent)
{
    if (OldComponent == NewComponent)
    {
        return;
    }
    // Decided before any event runs: handlers may move components between owners.
    const bool bOldOwnerSees = OwnerSeesChange(OldComponent, NewComponent);
    const bool bNewOwnerSees = OwnerSeesChange(NewComponent, OldComponent);
    AActor* const OldOwner = OldComponent != nullptr ? OldComponent->GetOwner() : nullptr;
    AActor* const NewOwner = NewComponent != nullptr ? NewComponent->GetOwner() : nullptr;

    if (OldComponent != nullptr && !OldComponent->IsPendingKill())
    {
        FComponentParms Parms{OldComponent};
        AActor::BroadcastScriptDelegate(OldComponent->OnEndCursorOver, &Parms);
    }
    if (bOldOwnerSees && AActor::CanNotifyActor(OldOwner))
    {
        OldOwner->ReceiveActorEndCursorOver();
        if (AActor::CanNotifyActor(OldOwner))
        {
            AActor::BroadcastScriptDelegate(OldOwner->OnEndCursorOver, nullptr);
        }
    }
    if (bNewOwnerSees && AActor::CanNotifyActor(NewOwner))
    {
        NewOwner->ReceiveActorBeginCursorOver();
        if (AActor::CanNotifyActor(NewOwner))
        {
            AActor::BroadcastScriptDelegate(NewOwner->OnBeginCursorOver, nullptr);
        }
    }
    if (NewComponent != nullptr && !NewComponent->IsPendingKill())
    {
        FComponentParms Parms{NewComponent};
        AActor::BroadcastScriptDelegate(NewComponent->OnBeginCursorOver, &Parms);
    }
}

void UPrimitiveComponent::DispatchTouchOverEvents(ETouchIndex::Type FingerIndex, UPrimitiveComponent* OldComponent,
                                                  UPrimitiveComponent* NewComponent)
{
    if (OldComponent == NewComponent)
    {
        return;
    }
    const bool bOldOwnerSees = OwnerSeesChange(OldComponent, NewComponent);
    const bool bNewOwnerSees = OwnerSeesChange(NewComponent, OldComponent);
    AActor* const OldOwner = OldComponent != nullptr ? OldComponent->GetOwner() : nullptr;
    AActor* const NewOwner = NewComponent != nullptr ? NewComponent->GetOwner() : nullptr;

    if (OldComponent != nullptr && !OldComponent->IsPendingKill())
    {
        FFingerComponentParms Parms{uint8(FingerIndex), OldComponent};
        AActor::BroadcastScriptDelegate(OldComponent->OnInputTouchLeave, &Parms);
    }
    if (bOldOwnerSees && AActor::CanNotifyActor(OldOwner))
    {
        OldOwner->ReceiveActorOnInputTouchLeave(FingerIndex);
        if (AActor::CanNotifyActor(OldOwner))
        {
            FFingerParms Parms{uint8(FingerIndex)};
            AActor::BroadcastScriptDelegate(OldOwner->OnInputTouchLeave, &Parms);
        }
    }
    if (bNewOwnerSees && AActor::CanNotifyActor(NewOwner))
    {
        NewOwner->ReceiveActorOnInputTouchEnter(FingerIndex);
        if (AActor::CanNotifyActor(NewOwner))
        {
            FFingerParms Parms{uint8(FingerIndex)};
            AActor::BroadcastScriptDelegate(NewOwner->OnInputTouchEnter, &Parms);
        }
    }
    if (NewComponent != nullptr && !NewComponent->IsPendingKill())
    {
        FFingerComponentParms Parms{uint8(FingerIndex), NewComponent};
        AActor::BroadcastScriptDelegate(NewComponent->OnInputTouchEnter, &Parms);
    }
}
