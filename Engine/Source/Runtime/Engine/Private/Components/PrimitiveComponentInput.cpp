// Cursor and touch events of primitive components: the player controller finds the component
// under the pointer and these dispatches tell the component's owner and the component.
//
// Script may destroy either side while an event runs, so the owner's and the component's
// pending-kill state is tested again before each later step.
#include "Components/PrimitiveComponent.h"

#include "GameFramework/Actor.h"

namespace
{
    // Parameter block for the component-level click, release and cursor-over delegates, passed by
    // address to BroadcastScriptDelegate; its only field is the component the event concerns.
    struct FComponentParms
    {
        UPrimitiveComponent* Component;
    };
    // Parameter block for the owner's touch delegates; FingerIndex holds the ETouchIndex value
    // narrowed to uint8.
    struct FFingerParms
    {
        uint8 FingerIndex;
    };
    // Parameter block for the component's touch delegates: the finger first, then the component it
    // touched.
    struct FFingerComponentParms
    {
        uint8 FingerIndex;
        UPrimitiveComponent* Component;
    };

    // Which side of a pointer move an owner is told about: only when the owners differ or
    // the other side is empty.
    bool OwnerSeesChange(const UPrimitiveComponent* Side, const UPrimitiveComponent* Other)
    {
        // Example: for two components of one actor both calls give false, so a pointer moving
        // between them tells neither owner. With Other null, any non-null Side is told.
        return Side != nullptr && (Other == nullptr || Side->GetOwner() != Other->GetOwner());
    }
}

// The owner's Receive hook runs first and its delegate second. CanNotifyActor is asked again
// between them because the hook may destroy the owner. A null or refused owner gets neither call.
template <typename FReceiveEvent>
void UPrimitiveComponent::NotifyOwnerOfPointerEvent(AActor* Owner, FReceiveEvent&& ReceiveEvent,
                                                    FDynamicMulticastDelegate AActor::*Event, void* Parms)
{
    if (AActor::CanNotifyActor(Owner))
    {
        ReceiveEvent(*Owner);
        if (AActor::CanNotifyActor(Owner))
        {
            AActor::BroadcastScriptDelegate(Owner->*Event, Parms);
        }
    }
}

void UPrimitiveComponent::NotifyComponentOfPointerEvent(UPrimitiveComponent* Component,
                                                        FDynamicMulticastDelegate UPrimitiveComponent::*Event,
                                                        void* Parms)
{
    // A null or pending-kill component is skipped without error, so the over-event dispatches can
    // pass an empty side straight through.
    if (Component != nullptr && !Component->IsPendingKill())
    {
        AActor::BroadcastScriptDelegate(Component->*Event, Parms);
    }
}

// The owner hears the click before the component does; the owner's delegate gets no parameters,
// while the component's delegate gets the component.
void UPrimitiveComponent::DispatchOnClicked()
{
    NotifyOwnerOfPointerEvent(
        GetOwner(), [](AActor& Owner) { Owner.ReceiveActorOnClicked(); }, &AActor::OnClicked, nullptr);
    FComponentParms Parms{this};
    NotifyComponentOfPointerEvent(this, &UPrimitiveComponent::OnClicked, &Parms);
}

void UPrimitiveComponent::DispatchOnReleased()
{
    NotifyOwnerOfPointerEvent(
        GetOwner(), [](AActor& Owner) { Owner.ReceiveActorOnReleased(); }, &AActor::OnReleased, nullptr);
    FComponentParms Parms{this};
    NotifyComponentOfPointerEvent(this, &UPrimitiveComponent::OnReleased, &Parms);
}

// The finger index goes to the owner's hook and delegate, and, together with this component, to
// the component's delegate.
void UPrimitiveComponent::DispatchOnInputTouchBegin(ETouchIndex::Type FingerIndex)
{
    FFingerParms OwnerParms{uint8(FingerIndex)};
    NotifyOwnerOfPointerEvent(
        GetOwner(), [FingerIndex](AActor& Owner) { Owner.ReceiveActorOnInputTouchBegin(FingerIndex); },
        &AActor::OnInputTouchBegin, &OwnerParms);
    FFingerComponentParms Parms{uint8(FingerIndex), this};
    NotifyComponentOfPointerEvent(this, &UPrimitiveComponent::OnInputTouchBegin, &Parms);
}

void UPrimitiveComponent::DispatchOnInputTouchEnd(ETouchIndex::Type FingerIndex)
{
    FFingerParms OwnerParms{uint8(FingerIndex)};
    NotifyOwnerOfPointerEvent(
        GetOwner(), [FingerIndex](AActor& Owner) { Owner.ReceiveActorOnInputTouchEnd(FingerIndex); },
        &AActor::OnInputTouchEnd, &OwnerParms);
    FFingerComponentParms Parms{uint8(FingerIndex), this};
    NotifyComponentOfPointerEvent(this, &UPrimitiveComponent::OnInputTouchEnd, &Parms);
}

void UPrimitiveComponent::DispatchMouseOverEvents(UPrimitiveComponent* OldComponent, UPrimitiveComponent* NewComponent)
{
    // The same component on both sides, including both null, means the pointer kept its target, so
    // nothing is sent.
    if (OldComponent == NewComponent)
    {
        return;
    }
    // Decided before any event runs: handlers may move components between owners.
    const bool bOldOwnerSees = OwnerSeesChange(OldComponent, NewComponent);
    const bool bNewOwnerSees = OwnerSeesChange(NewComponent, OldComponent);
    // The owners are fetched now, so the owner events still reach them if a component handler
    // detaches or destroys a component first.
    AActor* const OldOwner = OldComponent != nullptr ? OldComponent->GetOwner() : nullptr;
    AActor* const NewOwner = NewComponent != nullptr ? NewComponent->GetOwner() : nullptr;

    // The order is old component, old owner, new owner, new component, so every end notice goes
    // out before any begin notice.
    FComponentParms OldParms{OldComponent};
    NotifyComponentOfPointerEvent(OldComponent, &UPrimitiveComponent::OnEndCursorOver, &OldParms);
    if (bOldOwnerSees)
    {
        NotifyOwnerOfPointerEvent(
            OldOwner, [](AActor& Owner) { Owner.ReceiveActorEndCursorOver(); }, &AActor::OnEndCursorOver, nullptr);
    }
    if (bNewOwnerSees)
    {
        NotifyOwnerOfPointerEvent(
            NewOwner, [](AActor& Owner) { Owner.ReceiveActorBeginCursorOver(); }, &AActor::OnBeginCursorOver,
            nullptr);
    }
    FComponentParms NewParms{NewComponent};
    NotifyComponentOfPointerEvent(NewComponent, &UPrimitiveComponent::OnBeginCursorOver, &NewParms);
}

void UPrimitiveComponent::DispatchTouchOverEvents(ETouchIndex::Type FingerIndex, UPrimitiveComponent* OldComponent,
                                                  UPrimitiveComponent* NewComponent)
{
    if (OldComponent == NewComponent)
    {
        return;
    }
    // Same rules and order as DispatchMouseOverEvents, using the touch leave and enter events,
    // with the finger index in every parameter block.
    const bool bOldOwnerSees = OwnerSeesChange(OldComponent, NewComponent);
    const bool bNewOwnerSees = OwnerSeesChange(NewComponent, OldComponent);
    AActor* const OldOwner = OldComponent != nullptr ? OldComponent->GetOwner() : nullptr;
    AActor* const NewOwner = NewComponent != nullptr ? NewComponent->GetOwner() : nullptr;

    FFingerComponentParms OldParms{uint8(FingerIndex), OldComponent};
    NotifyComponentOfPointerEvent(OldComponent, &UPrimitiveComponent::OnInputTouchLeave, &OldParms);
    FFingerParms OldOwnerParms{uint8(FingerIndex)};
    if (bOldOwnerSees)
    {
        NotifyOwnerOfPointerEvent(
            OldOwner, [FingerIndex](AActor& Owner) { Owner.ReceiveActorOnInputTouchLeave(FingerIndex); },
            &AActor::OnInputTouchLeave, &OldOwnerParms);
    }
    FFingerParms NewOwnerParms{uint8(FingerIndex)};
    if (bNewOwnerSees)
    {
        NotifyOwnerOfPointerEvent(
            NewOwner, [FingerIndex](AActor& Owner) { Owner.ReceiveActorOnInputTouchEnter(FingerIndex); },
            &AActor::OnInputTouchEnter, &NewOwnerParms);
    }
    FFingerComponentParms NewParms{uint8(FingerIndex), NewComponent};
    NotifyComponentOfPointerEvent(NewComponent, &UPrimitiveComponent::OnInputTouchEnter, &NewParms);
}
