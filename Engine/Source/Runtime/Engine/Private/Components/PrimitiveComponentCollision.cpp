// Collision settings, queries against the component alone and the overlap bookkeeping of
// primitive components.
//
// Overlap and end-overlap handlers may move, destroy or re-overlap components while an
// update runs, so the walks here work on copies of the overlap lists and re-check
// pending-kill state at every step.
#include "Components/PrimitiveComponent.h"

#include "AI/NavOctreeIndex.h"
#include "Collision/WorldCollisionQuery.h"
#include "Containers/ContainerAllocation.h"
#include "EngineConsoleVariables.h"
#include "Engine/CollisionProfile.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PhysicsVolume.h"
#include "GameFramework/WorldSettings.h"
#include "UObject/Class.h"

namespace
{
    // Function-local statics: each name is made on its first call and the same object is returned
    // after that.
    const FName& NameUpdateOverlaps()
    {
        static const FName Name(TEXT("UpdateOverlaps"));
        return Name;
    }

    const FName& NameReceiveActorBeginOverlap()
    {
        static const FName Name(TEXT("ReceiveActorBeginOverlap"));
        return Name;
    }

    const FName& NameReceiveActorEndOverlap()
    {
        static const FName Name(TEXT("ReceiveActorEndOverlap"));
        return Name;
    }

    // Parameter blocks of the component and actor overlap events.
    struct FComponentBeginOverlapParms
    {
        // Filled by brace initialization in the order declared, so reordering these fields changes
        // which value lands where in every brace list below.
        AActor* OtherActor;
        UPrimitiveComponent* OtherComp;
        int32 OtherBodyIndex;
        bool bFromSweep;
        FHitResult SweepResult;
    };

    struct FComponentEndOverlapParms
    {
        // The same first three fields as the begin block, without the sweep data.
        AActor* OtherActor;
        UPrimitiveComponent* OtherComp;
        int32 OtherBodyIndex;
    };

    struct FActorOverlapParms
    {
        // The other actor, used both for the actor delegates and as the single parameter of the
        // receive script events.
        AActor* OtherActor;
    };

    // Builds a record of a component, its owner and a body index; a null component gives a null
    // actor. BeginOverlapWith and EndOverlapWith build the record for this component with
    // INDEX_NONE when they add it to or remove it from the other side.
    FOverlapInfo MakeOverlap(UPrimitiveComponent* Component, int32 BodyIndex, bool bFromSweep = false)
    {
        FOverlapInfo Overlap;
        Overlap.bFromSweep = bFromSweep;
        Overlap.OverlapInfo.Component = Component;
        Overlap.OverlapInfo.Actor = Component != nullptr ? Component->GetOwner() : nullptr;
        Overlap.OverlapInfo.Item = BodyIndex;
        return Overlap;
    }

    template <class TArrayType>
    int32 IndexOfOverlap(const TArrayType& Overlaps, const FOverlapInfo& Overlap)
    {
        // Linear search with ==, and the first equal entry wins. UpdateOverlaps calls it inside a
        // loop, so matching old against new lists costs old count times new count.
        for (int32 Index = 0; Index < Overlaps.Num(); ++Index)
        {
            if (Overlaps[Index] == Overlap)
            {
                return Index;
            }
        }
        return INDEX_NONE;
    }

    // Removes one equal entry, the last entry moving into its place.
    void RemoveOverlapSwap(TArray<FOverlapInfo>& Overlaps, const FOverlapInfo& Overlap)
    {
        const int32 Index = IndexOfOverlap(Overlaps, Overlap);
        if (Index != INDEX_NONE)
        {
            // The order of the list is not kept, and the final false keeps the allocation from
            // shrinking.
            Overlaps.RemoveAtSwap(Index, 1, false);
        }
    }

    bool AllowCachedOverlaps()
    {
        const IConsoleVariable* const Variable = EngineConsoleVariables::CVarPAllowCachedOverlaps.AsVariable();
        // A missing variable counts as allowed; otherwise any nonzero value lets UpdateOverlaps
        // take the caller's end-location list instead of querying the world.
        return Variable == nullptr || Variable->GetIntValue() != 0;
    }
}

// ---------------------------------------------------------------------------------------
// Collision settings

const FCollisionResponseContainer& UPrimitiveComponent::GetCollisionResponseToChannels() const
{
    // These getters forward to the body instance, which holds every collision setting of the
    // component.
    return BodyInstance.GetResponseToChannels();
}

ECollisionEnabled::Type UPrimitiveComponent::GetCollisionEnabled() const
{
    return BodyInstance.GetCollisionEnabled();
}

ECollisionResponse UPrimitiveComponent::GetCollisionResponseToChannel(ECollisionChannel Channel) const
{
    return BodyInstance.GetResponseToChannel(Channel);
}

ECollisionChannel UPrimitiveComponent::GetCollisionObjectType() const
{
    return BodyInstance.GetObjectType();
}

void UPrimitiveComponent::SetCollisionEnabled(ECollisionEnabled::Type NewType)
{
    // An unchanged type returns at once, with no physics rebuild and no overlap or navigation
    // refresh.
    if (BodyInstance.CollisionEnabled == NewType)
    {
        return;
    }
    BodyInstance.SetCollisionEnabled(NewType, true);
    // The physics state is rebuilt only when whether it exists no longer matches whether it is
    // wanted under the new type.
    if (IsPhysicsStateCreated() != WantsPhysicsState())
    {
        RecreatePhysicsState();
    }
    // Runs after any rebuild, so the overlap query and the navigation check see the new type.
    OnCollisionSettingsChanged();
}

void UPrimitiveComponent::SetCollisionProfileName(FName InCollisionProfileName)
{
    // Kept to tell afterwards whether the profile changed the enabled type; the physics state is
    // considered for a rebuild only in that case.
    const uint8 OldCollisionEnabled = BodyInstance.CollisionEnabled;
    BodyInstance.SetCollisionProfileName(InCollisionProfileName);
    // Here overlaps and navigation are refreshed before any physics rebuild, the reverse of the
    // order in SetCollisionEnabled.
    OnCollisionSettingsChanged();
    if (OldCollisionEnabled != BodyInstance.CollisionEnabled && IsPhysicsStateCreated() != WantsPhysicsState())
    {
        RecreatePhysicsState();
    }
}

void UPrimitiveComponent::SetCollisionObjectType(ECollisionChannel Channel)
{
    // Changes only the object type: no overlap update or navigation refresh follows, unlike the
    // response setters below.
    BodyInstance.SetObjectType(Channel);
}

void UPrimitiveComponent::SetCollisionResponseToAllChannels(ECollisionResponse NewResponse)
{
    BodyInstance.SetResponseToAllChannels(NewResponse);
    OnCollisionSettingsChanged();
}

void UPrimitiveComponent::SetCollisionResponseToChannel(ECollisionChannel Channel, ECollisionResponse NewResponse)
{
    BodyInstance.SetResponseToChannel(Channel, NewResponse);
    OnCollisionSettingsChanged();
}

void UPrimitiveComponent::OnCollisionSettingsChanged()
{
    // Templates and unregistered components keep their new settings but get no overlap update and
    // no navigation refresh.
    if (IsTemplate() || !IsRegistered())
    {
        return;
    }
    // A full update with notifies on and no pending or end-location lists, so the current overlaps
    // come from a world query.
    UpdateOverlaps(nullptr, true, nullptr);

    const bool bNewNavigationRelevant = ComputeNavigationRelevance();
    // The navigation index is refreshed only when relevance flips, e.g. from blocking pawns to
    // ignoring both pawns and vehicles.
    if (bNewNavigationRelevant != bNavigationRelevant)
    {
        bNavigationRelevant = bNewNavigationRelevant;
        FNavOctreeIndex::RefreshComponent(this);
    }
}

FTransform UPrimitiveComponent::GetTransformFromBody(const FBodyInstance& Body) const
{
    return Body.GetWorldTransform();
}

void UPrimitiveComponent::FillSweepQueryParams(FCollisionQueryParams& InOutParams,
                                               FCollisionResponseParams& OutResponseParams) const
{
    // The sweep uses the component's own responses to all channels.
    OutResponseParams.CollisionResponse = GetCollisionResponseToChannels();
    // A destroyed ignored actor gives null from its weak pointer and is passed on as null.
    for (const TWeakObjectPtr<AActor>& Actor : MoveIgnoreActors)
    {
        InOutParams.AddIgnoredActor(Actor.Get());
    }
    // The caller's other query settings are kept; only these three move flags are overwritten.
    InOutParams.bTraceAsyncScene = bCheckAsyncSceneOnMove;
    InOutParams.bTraceComplex = bTraceComplexOnMove;
    InOutParams.bReturnPhysicalMaterial = bReturnMaterialOnMove;
}

FCollisionShape UPrimitiveComponent::BoundsCollisionShape(float Inflation) const
{
    // A box of the bounds' extent grown by Inflation on each axis, e.g. extent (10,20,30) with
    // Inflation 2 gives (12,22,32). The component's rotation is not part of the shape.
    return FCollisionShape::MakeBox(Bounds.BoxExtent + FVector(Inflation, Inflation, Inflation));
}

bool UPrimitiveComponent::AreRotationsSymmetric(const FQuat& A, const FQuat& B, const FVector& WorldScale) const
{
    (void)WorldScale;
    const FQuat NegatedB(-B.X, -B.Y, -B.Z, -B.W);
    // A quaternion and its negation give the same rotation, so B is compared in both signs with a
    // tolerance of 1e-4; WorldScale is not used.
    return A.Equals(B, 1.e-4f) || A.Equals(NegatedB, 1.e-4f);
}

bool UPrimitiveComponent::AreCollidingDescendantsRelative(bool bAllowCachedValue) const
{
    // The cache fields are written from this const method through a mutable alias.
    UPrimitiveComponent* const MutableThis = const_cast<UPrimitiveComponent*>(this);
    // With no children the answer is yes, and it is cached as such.
    if (AttachChildren.Num() == 0)
    {
        MutableThis->bCachedAllCollideableDescendantsRelative = true;
        return true;
    }

    const UWorld* const World = GetWorld();
    // Without a world the time is taken as 0.
    const float Now = World != nullptr ? World->GetTimeSeconds() : 0.0f;
    // Only a cached no is reused, and only within one second of when it was found; a cached yes
    // always leads to a fresh walk. E.g. a no found at 5.0 s and asked again at 5.6 s returns
    // false without a walk; at 6.2 s the tree is walked again.
    if (bAllowCachedValue && !bCachedAllCollideableDescendantsRelative
        && Now - LastCheckedAllCollideableDescendantsTime < 1.0f)
    {
        return false;
    }

    // Depth first over the whole subtree; children pushed in attachment order, popped last
    // first.
    const ECollisionChannel MyObjectType = GetCollisionObjectType();
    // Room for 16 entries inline, so small subtrees need no heap allocation.
    TArray<const USceneComponent*, TInlineStorageAllocator<16>> Stack;
    for (const USceneComponent* Child : AttachChildren)
    {
        Stack.Add(Child);
    }
    while (Stack.Num() > 0)
    {
        // The false argument keeps the stack's allocation from shrinking while it is popped.
        const USceneComponent* const Current = Stack.Pop(false);
        // A null child is skipped, and so is its subtree, which cannot be reached.
        if (Current == nullptr)
        {
            continue;
        }
        // Only a component placed with absolute location or rotation can break the rule; relative
        // components are just descended into.
        if (Current->bAbsoluteLocation || Current->bAbsoluteRotation)
        {
            const UPrimitiveComponent* const Primitive = Cast<const UPrimitiveComponent>(Current);
            // Such a component counts only if collision is on and it does not ignore this
            // component's object type.
            if (Primitive != nullptr && Primitive->IsCollisionEnabled()
                && Primitive->GetCollisionResponseToChannel(MyObjectType) != ECR_Ignore)
            {
                MutableThis->bCachedAllCollideableDescendantsRelative = false;
                // The time is written only for a no, which is the only result the cache check
                // above reuses.
                MutableThis->LastCheckedAllCollideableDescendantsTime = Now;
                return false;
            }
        }
        for (const USceneComponent* Child : Current->AttachChildren)
        {
            Stack.Add(Child);
        }
    }
    // No time is stored here: a positive result is recomputed on every call that has children.
    MutableThis->bCachedAllCollideableDescendantsRelative = true;
    return true;
}

bool UPrimitiveComponent::CanCharacterStepUp(APawn* Pawn) const
{
    // ECB_Owner defers to the owner and gives false when there is none; ECB_No and any other value
    // refuse.
    switch (CanCharacterStepUpOn)
    {
    case ECB_Yes:
        return true;
    case ECB_Owner:
    {
        const AActor* const Owner = GetOwner();
        return Owner != nullptr && Owner->CanBeBaseForCharacter(Pawn);
    }
    case ECB_No:
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------
// Navigation relevance

FBox UPrimitiveComponent::GetNavigationBounds() const
{
    // An axis-aligned box from the bounds' origin minus and plus the extent, e.g. origin (0,0,0)
    // with extent (5,5,5) gives min (-5,-5,-5) and max (5,5,5).
    return FBox(Bounds.Origin - Bounds.BoxExtent, Bounds.Origin + Bounds.BoxExtent);
}

bool UPrimitiveComponent::ComputeNavigationRelevance() const
{
    // The master switch comes first: when it is off, nothing below can make the component
    // relevant.
    if (!bCanEverAffectNavigation)
    {
        return false;
    }
    // A value of 2 or more makes the component relevant whatever its collision.
    if (CustomNavigableGeometry >= 2)
    {
        return true;
    }
    // Otherwise collision must be on and pawns or vehicles blocked, e.g. collision on with pawns
    // overlapped and vehicles blocked is relevant.
    return IsCollisionEnabled()
        && (GetCollisionResponseToChannel(ECC_Pawn) == ECR_Block || GetCollisionResponseToChannel(ECC_Vehicle) == ECR_Block);
}

float UPrimitiveComponent::GetDistanceToCollision(const FVector& Point, FVector& ClosestPointOnCollision) const
{
    // Preset to the point, so the out value holds the point if the body leaves it unchanged.
    ClosestPointOnCollision = Point;
    return BodyInstance.GetDistanceToBody(Point, ClosestPointOnCollision);
}

void UPrimitiveComponent::SetCanEverAffectNavigation(bool bRelevant)
{
    if (bCanEverAffectNavigation == bRelevant)
    {
        return;
    }
    bCanEverAffectNavigation = bRelevant;
    if (IsRegistered())
    {
        // Relevance is recomputed only when turning on; turning off leaves the stored flag as it
        // was, though the index is still refreshed.
        if (bRelevant)
        {
            bNavigationRelevant = ComputeNavigationRelevance();
        }
        FNavOctreeIndex::RefreshComponent(this);
    }
}

// ---------------------------------------------------------------------------------------
// Queries against the component alone

bool UPrimitiveComponent::ComponentOverlapMulti(TArray<FOverlapResult>& OutOverlaps, const UWorld* World,
                                                const FVector& Pos, const FRotator& Rot, ECollisionChannel TestChannel,
                                                const FCollisionQueryParams& Params,
                                                const FCollisionObjectQueryParams& ObjectQueryParams) const
{
    // Earlier results in the caller's array are dropped.
    OutOverlaps.Reset();
    const FCollisionResponseParams ResponseParams(GetCollisionResponseToChannels());
    // A copy, so adding this component to the ignore list leaves the caller's parameters
    // unchanged.
    FCollisionQueryParams ParamsWithSelf = Params;
    ParamsWithSelf.AddIgnoredComponent(this);
    return BodyInstance.OverlapMulti(OutOverlaps, World, nullptr, Pos, Rot.Quaternion(), TestChannel, ParamsWithSelf,
                                     ResponseParams, ObjectQueryParams);
}

bool UPrimitiveComponent::LineTraceComponent(FHitResult& OutHit, const FVector& Start, const FVector& End,
                                             const FCollisionQueryParams& Params)
{
    // Only two flags of Params are passed on; its ignore lists have no effect on a trace against
    // this one body.
    return BodyInstance.LineTrace(OutHit, Start, End, Params.bTraceComplex, Params.bReturnPhysicalMaterial);
}

bool UPrimitiveComponent::SweepAgainstComponent(FHitResult& OutHit, const FVector& Start, const FVector& End,
                                                const FCollisionShape& CollisionShape, bool bTraceComplex)
{
    return BodyInstance.Sweep(OutHit, Start, End, CollisionShape, bTraceComplex);
}

bool UPrimitiveComponent::OverlapsComponentAt(const UPrimitiveComponent* OtherComp, const FVector& Pos,
                                              const FRotator& Rot, const FCollisionQueryParams& Params) const
{
    (void)Params;
    // Params is never used, and a null other component gives false.
    if (OtherComp == nullptr || !OtherComp->BodyInstance.HasPhysicsBody())
    {
        // Only a physics actor has shapes to place at the position.
        return false;
    }
    // The other component is stood in for by its bounds box at the default inflation, so its own
    // shapes and rotation play no part.
    return BodyInstance.OverlapTest(Pos, Rot.Quaternion(), OtherComp->BoundsCollisionShape());
}

bool UPrimitiveComponent::OverlapTestComponent(const FVector& Pos, const FQuat& Rot,
                                               const FCollisionShape& CollisionShape) const
{
    return BodyInstance.OverlapTest(Pos, Rot, CollisionShape);
}

bool UPrimitiveComponent::PenetrationAgainstBody(FMTDResult& OutResult, const FCollisionShape& CollisionShape,
                                                 const FVector& Pos, const FQuat& Rot) const
{
    (void)OutResult;
    (void)CollisionShape;
    (void)Pos;
    (void)Rot;
    // Penetration is measured against the shapes of the body's physics actor, and no body
    // has one yet: there is nothing to penetrate.
    return false;
}

// ---------------------------------------------------------------------------------------
// Overlap records

bool UPrimitiveComponent::OverlapsAnyComponentOf(const AActor* Actor) const
{
    // A null actor overlaps nothing.
    if (Actor == nullptr)
    {
        return false;
    }
    // A record whose component is gone never matches.
    for (const FOverlapInfo& Overlap : OverlappingComponents)
    {
        const UPrimitiveComponent* const Other = Overlap.OverlapInfo.Component.Get();
        if (Other != nullptr && Other->GetOwner() == Actor)
        {
            return true;
        }
    }
    return false;
}

bool UPrimitiveComponent::CollectOverlapsWithActor(const AActor* Actor, TArray<FOverlapInfo>& OutOverlaps) const
{
    // Appends without clearing, and returns true only if this call added at least one record. E.g.
    // 3 entries in and 2 matches gives 5 entries out and true.
    const int32 InitialCount = OutOverlaps.Num();
    if (Actor != nullptr)
    {
        for (const FOverlapInfo& Overlap : OverlappingComponents)
        {
            const UPrimitiveComponent* const Other = Overlap.OverlapInfo.Component.Get();
            if (Other != nullptr && Other->GetOwner() == Actor)
            {
                OutOverlaps.Add(Overlap);
            }
        }
    }
    return OutOverlaps.Num() > InitialCount;
}

void UPrimitiveComponent::GetOverlappingActors(TArray<AActor*>& OutOverlappingActors, UClass* ClassFilter) const
{
    // AddUnique keeps each actor once even when several of its components overlap, at a linear
    // cost for every add.
    OutOverlappingActors.Reset();
    for (const FOverlapInfo& Overlap : OverlappingComponents)
    {
        const UPrimitiveComponent* const Other = Overlap.OverlapInfo.Component.Get();
        AActor* const OtherOwner = Other != nullptr ? Other->GetOwner() : nullptr;
        if (OtherOwner == nullptr)
        {
            continue;
        }
        // A class filter keeps only actors of that class or a subclass; null keeps all.
        if (ClassFilter != nullptr && !OtherOwner->IsA(ClassFilter))
        {
            continue;
        }
        OutOverlappingActors.AddUnique(OtherOwner);
    }
}

void UPrimitiveComponent::GetOverlappingComponents(TArray<UPrimitiveComponent*>& OutOverlappingComponents) const
{
    OutOverlappingComponents.Reset();
    OutOverlappingComponents.Reserve(OverlappingComponents.Num());
    for (const FOverlapInfo& Overlap : OverlappingComponents)
    {
        // Stale records are left out, so the result can be shorter than the record list.
        if (UPrimitiveComponent* const Other = Overlap.OverlapInfo.Component.Get())
        {
            OutOverlappingComponents.Add(Other);
        }
    }
}

void UPrimitiveComponent::BeginOverlapWith(const FOverlapInfo& OtherOverlap, bool bDoNotifies)
{
    // A component that is pending kill starts no overlaps.
    if (IsPendingKill())
    {
        return;
    }
    UPrimitiveComponent* const OtherComp = OtherOverlap.OverlapInfo.Component.Get();
    // A stale record or one already present is ignored, so a repeated pending overlap adds no
    // second record and sends no second notify.
    if (OtherComp == nullptr || IndexOfOverlap(OverlappingComponents, OtherOverlap) != INDEX_NONE)
    {
        return;
    }
    // The handlers below may change the record; they get a copy.
    const FOverlapInfo Overlap = OtherOverlap;
    AActor* const OtherActor = OtherComp->GetOwner();
    AActor* const MyActor = GetOwner();
    // Found before the record is added: the actor events fire only when this component had no
    // overlap yet with any component of the other actor.
    const bool bNotifyActorTouch = bDoNotifies && !OverlapsAnyComponentOf(OtherActor);

    OverlappingComponents.Add(Overlap);
    // The other side records this component with INDEX_NONE as its body index, added only if it is
    // not there already.
    const FOverlapInfo Mirror = MakeOverlap(this, INDEX_NONE);
    if (IndexOfOverlap(OtherComp->OverlappingComponents, Mirror) == INDEX_NONE)
    {
        OtherComp->OverlappingComponents.Add(Mirror);
    }

    // With notifies off the records change and no event is sent.
    if (!bDoNotifies)
    {
        return;
    }
    // Each side is checked for pending kill right before its own broadcast, because the first
    // handler may destroy either component.
    if (!IsPendingKill())
    {
        FComponentBeginOverlapParms Parms{OtherActor, OtherComp, Overlap.OverlapInfo.Item, Overlap.bFromSweep,
                                          Overlap.OverlapInfo};
        AActor::BroadcastScriptDelegate(OnComponentBeginOverlap, &Parms);
    }
    if (!OtherComp->IsPendingKill())
    {
        // The other side is told INDEX_NONE for this component's body, with the same sweep flag
        // and hit.
        FComponentBeginOverlapParms Parms{MyActor, this, INDEX_NONE, Overlap.bFromSweep, Overlap.OverlapInfo};
        AActor::BroadcastScriptDelegate(OtherComp->OnComponentBeginOverlap, &Parms);
    }
    if (bNotifyActorTouch)
    {
        // Both virtuals first, then both delegates.
        if (AActor::CanNotifyActor(MyActor))
        {
            MyActor->ReceiveActorBeginOverlap(OtherActor);
        }
        if (AActor::CanNotifyActor(OtherActor))
        {
            OtherActor->ReceiveActorBeginOverlap(MyActor);
        }
        if (AActor::CanNotifyActor(MyActor))
        {
            FActorOverlapParms Parms{OtherActor};
            AActor::BroadcastScriptDelegate(MyActor->OnActorBeginOverlap, &Parms);
        }
        if (AActor::CanNotifyActor(OtherActor))
        {
            FActorOverlapParms Parms{MyActor};
            AActor::BroadcastScriptDelegate(OtherActor->OnActorBeginOverlap, &Parms);
        }
    }
}

void UPrimitiveComponent::EndOverlapWith(const FOverlapInfo& OtherOverlap, bool bDoNotifies, bool bNoNotifySelf)
{
    // The caller's record may live in a list changed below.
    const FOverlapInfo Overlap = OtherOverlap;
    UPrimitiveComponent* const OtherComp = Overlap.OverlapInfo.Component.Get();
    AActor* const OtherActor = OtherComp != nullptr ? OtherComp->GetOwner() : nullptr;
    AActor* const MyActor = GetOwner();

    // Component events fire only with notifies on, a live other actor and the record present in
    // this list; bNoNotifySelf silences only this component's own event.
    if (OtherActor != nullptr && bDoNotifies && IndexOfOverlap(OverlappingComponents, Overlap) != INDEX_NONE)
    {
        if (!bNoNotifySelf && !IsPendingKill())
        {
            FComponentEndOverlapParms Parms{OtherActor, OtherComp, Overlap.OverlapInfo.Item};
            AActor::BroadcastScriptDelegate(OnComponentEndOverlap, &Parms);
        }
        if (OtherComp != nullptr && !OtherComp->IsPendingKill())
        {
            FComponentEndOverlapParms Parms{MyActor, this, INDEX_NONE};
            AActor::BroadcastScriptDelegate(OtherComp->OnComponentEndOverlap, &Parms);
        }
    }

    // Both records are removed whether or not any event was sent.
    RemoveOverlapSwap(OverlappingComponents, Overlap);
    if (OtherComp != nullptr)
    {
        RemoveOverlapSwap(OtherComp->OverlappingComponents, MakeOverlap(this, INDEX_NONE));
    }

    // Checked after removal, so the actor events fire only when no other record of this component
    // still points at a component of that actor.
    if (bDoNotifies && !OverlapsAnyComponentOf(OtherActor) && MyActor != nullptr && OtherActor != nullptr)
    {
        // Virtual and delegate per actor.
        if (AActor::CanNotifyActor(MyActor))
        {
            MyActor->ReceiveActorEndOverlap(OtherActor);
        }
        if (AActor::CanNotifyActor(MyActor))
        {
            FActorOverlapParms Parms{OtherActor};
            AActor::BroadcastScriptDelegate(MyActor->OnActorEndOverlap, &Parms);
        }
        if (AActor::CanNotifyActor(OtherActor))
        {
            OtherActor->ReceiveActorEndOverlap(MyActor);
        }
        if (AActor::CanNotifyActor(OtherActor))
        {
            FActorOverlapParms Parms{MyActor};
            AActor::BroadcastScriptDelegate(OtherActor->OnActorEndOverlap, &Parms);
        }
    }
}

namespace
{
    // Whether an overlap between the two components is left out of the records.
    bool ShouldIgnoreOverlap(const UWorld* World, const AActor* MyActor, const UPrimitiveComponent* MyComp,
                             const AActor* OtherActor, const UPrimitiveComponent* OtherComp)
    {
        // A component never overlaps itself, and a null on either side is ignored.
        if (MyComp == OtherComp || MyComp == nullptr || OtherComp == nullptr)
        {
            return true;
        }
        // Both sides must generate overlap events.
        if (!MyComp->bGenerateOverlapEvents || !OtherComp->bGenerateOverlapEvents)
        {
            return true;
        }
        if (MyActor == nullptr || OtherActor == nullptr || World == nullptr)
        {
            return true;
        }
        // The world settings actor is never an overlap partner.
        if (OtherActor == World->GetWorldSettings(false, true))
        {
            return true;
        }
        // The other actor must have finished initializing.
        return !OtherActor->bActorInitialized;
    }
}

void UPrimitiveComponent::UpdateOverlaps(const TArray<FOverlapInfo>* PendingOverlaps, bool bDoNotifies,
                                         const TArray<FOverlapInfo>* OverlapsAtEndLocation)
{
    if (IsDeferringMovementUpdates())
    {
        // The scoped movement replays the overlaps when it ends.
        return;
    }

    // With overlap events on and collision enabled the records are brought up to date; otherwise
    // every record is ended.
    if (bGenerateOverlapEvents && IsCollisionEnabled())
    {
        AActor* const MyActor = GetOwner();
        // A missing or uninitialized owner skips the record update, while the physics volume and
        // the children below are still updated.
        if (MyActor != nullptr && MyActor->bActorInitialized)
        {
            if (PendingOverlaps != nullptr)
            {
                // Pending overlaps begin first and then sit in the old list: if the query finds
                // them again they are matched and not begun twice, and if it does not they are
                // ended below.
                for (int32 Index = 0; Index < PendingOverlaps->Num(); ++Index)
                {
                    BeginOverlapWith((*PendingOverlaps)[Index], bDoNotifies);
                }
            }

            TArray<FOverlapInfo, TInlineStorageAllocator<4>> NewOverlaps;
            // A component that became pending kill in those handlers computes no new overlaps, so
            // all its records are ended below.
            if (!IsPendingKill())
            {
                // The caller's end-location list replaces the world query when given and when the
                // console variable allows it, and it is taken as is, without the filtering below.
                if (OverlapsAtEndLocation != nullptr && AllowCachedOverlaps())
                {
                    for (const FOverlapInfo& Overlap : *OverlapsAtEndLocation)
                    {
                        NewOverlaps.Add(Overlap);
                    }
                }
                else if (UWorld* const World = GetWorld())
                {
                    FCollisionQueryParams Params(NameUpdateOverlaps(), false);
                    Params.bTraceAsyncScene = bCheckAsyncSceneOnMove;
                    for (const TWeakObjectPtr<AActor>& Actor : MoveIgnoreActors)
                    {
                        Params.AddIgnoredActor(Actor.Get());
                    }
                    // The query runs at the custom location when one is required, else at the
                    // world translation; the rotation is always the component's.
                    const FVector Location = bRequiresCustomLocation ? GetCustomLocation() : ComponentToWorld.GetTranslation();
                    TArray<FOverlapResult> Results;
                    World->ComponentOverlapMulti(Results, this, Location, GetComponentRotation(), Params,
                                                 FCollisionObjectQueryParams());
                    for (const FOverlapResult& Result : Results)
                    {
                        UPrimitiveComponent* const OtherComp = Result.Component.Get();
                        // Blocking hits are not overlaps, and self, stale and non-generating
                        // components are dropped before the fuller check.
                        if (Result.bBlockingHit || OtherComp == nullptr || OtherComp == this
                            || !OtherComp->bGenerateOverlapEvents)
                        {
                            continue;
                        }
                        if (ShouldIgnoreOverlap(World, MyActor, this, OtherComp->GetOwner(), OtherComp))
                        {
                            continue;
                        }
                        // Records made here carry the hit's item index as the body index.
                        NewOverlaps.Add(MakeOverlap(OtherComp, Result.ItemIndex));
                    }
                }
            }

            if (OverlappingComponents.Num() > 0)
            {
                TArray<FOverlapInfo, TInlineStorageAllocator<4>> OldOverlaps;
                for (const FOverlapInfo& Overlap : OverlappingComponents)
                {
                    // A copy, so handlers that change OverlappingComponents cannot disturb the
                    // matching.
                    OldOverlaps.Add(Overlap);
                }
                // Drop what is in both lists; the entry swapped into the hole is examined next.
                for (int32 OldIndex = 0; OldIndex < OldOverlaps.Num();)
                {
                    // E.g. old {A,B,C} and new {B,D}: B leaves both lists and C swaps into its
                    // place, then A and C end and D begins.
                    const int32 NewIndex = IndexOfOverlap(NewOverlaps, OldOverlaps[OldIndex]);
                    if (NewIndex != INDEX_NONE)
                    {
                        OldOverlaps.RemoveAtSwap(OldIndex, 1, false);
                        NewOverlaps.RemoveAtSwap(NewIndex, 1, false);
                    }
                    else
                    {
                        ++OldIndex;
                    }
                }
                for (const FOverlapInfo& Overlap : OldOverlaps)
                {
                    if (Overlap.OverlapInfo.Component.Get() != nullptr)
                    {
                        EndOverlapWith(Overlap, bDoNotifies, false);
                    }
                }
            }

            // Ends run before begins, so any end events are sent before the begin events of the
            // same update.
            for (const FOverlapInfo& Overlap : NewOverlaps)
            {
                if (Overlap.OverlapInfo.Component.Get() != nullptr)
                {
                    BeginOverlapWith(Overlap, bDoNotifies);
                }
            }
        }
    }
    else
    {
        // Backwards from the last record, each taken as a copy because the end call removes it
        // from the list.
        for (int32 Index = OverlappingComponents.Num() - 1; Index >= 0; --Index)
        {
            // Handlers may have shortened the list meanwhile.
            if (Index >= OverlappingComponents.Num())
            {
                continue;
            }
            const FOverlapInfo Overlap = OverlappingComponents[Index];
            if (Overlap.OverlapInfo.Component.Get() != nullptr)
            {
                EndOverlapWith(Overlap, bDoNotifies, false);
            }
        }
    }

    // Runs after the records are updated, so the volume choice sees the new overlaps.
    if (bShouldUpdatePhysicsVolume)
    {
        UpdatePhysicsVolume(bDoNotifies);
    }

    // Each attached child updates too, with the same notify flag and no pending or end-location
    // lists; the child count is read again at every step.
    for (int32 Index = 0; Index < AttachChildren.Num(); ++Index)
    {
        if (USceneComponent* const Child = AttachChildren[Index])
        {
            Child->UpdateOverlaps(nullptr, bDoNotifies, nullptr);
        }
    }
}

void UPrimitiveComponent::UpdatePhysicsVolume(bool bTriggerNotifiers)
{
    UWorld* const World = GetWorld();
    // Returns when updates are off, the component is pending kill or there is no world.
    if (!bShouldUpdatePhysicsVolume || IsPendingKill() || World == nullptr)
    {
        return;
    }
    if (!bGenerateOverlapEvents || !IsCollisionEnabled())
    {
        // Without overlap records to rely on, the parent class's version picks the volume.
        Super::UpdatePhysicsVolume(bTriggerNotifiers);
        return;
    }

    // Starts from the world default and its priority, or the lowest int when there is none.
    APhysicsVolume* BestVolume = World->GetDefaultPhysicsVolume();
    int32 BestPriority = BestVolume != nullptr ? BestVolume->Priority : INT32_MIN;
    for (const FOverlapInfo& Overlap : OverlappingComponents)
    {
        const UPrimitiveComponent* const OtherComp = Overlap.OverlapInfo.Component.Get();
        APhysicsVolume* const Volume = OtherComp != nullptr ? Cast<APhysicsVolume>(OtherComp->GetOwner()) : nullptr;
        // Only a strictly higher priority replaces the best, so on a tie the first volume found
        // wins, e.g. default 0 and two volumes of priority 1 give the first one overlapped. The
        // volume must also accept the overlap.
        if (Volume != nullptr && Volume->Priority > BestPriority && Volume->IsOverlapInVolume(*this))
        {
            BestVolume = Volume;
            BestPriority = Volume->Priority;
        }
    }
    // Called even when the chosen volume is unchanged, with the notify flag passed on.
    SetPhysicsVolume(BestVolume, bTriggerNotifiers);
}

// ---------------------------------------------------------------------------------------
// The owning actor's side

void AActor::ReceiveActorBeginOverlap(AActor* OtherActor)
{
    FActorOverlapParms Parms{OtherActor};
    // Runs the actor's script event by name, with the other actor as its single parameter.
    CallScriptEvent(NameReceiveActorBeginOverlap(), &Parms);
}

void AActor::ReceiveActorEndOverlap(AActor* OtherActor)
{
    FActorOverlapParms Parms{OtherActor};
    CallScriptEvent(NameReceiveActorEndOverlap(), &Parms);
}

void AActor::ClearComponentOverlaps()
{
    // The owned components' count is read again at every step.
    for (int32 ComponentIndex = 0; ComponentIndex < OwnedComponents.Num(); ++ComponentIndex)
    {
        UPrimitiveComponent* const Primitive = Cast<UPrimitiveComponent>(OwnedComponents[ComponentIndex]);
        if (Primitive == nullptr)
        {
            continue;
        }
        // A copy: ending an overlap changes the list.
        const TArray<FOverlapInfo> Overlaps = Primitive->OverlappingComponents;
        for (const FOverlapInfo& Overlap : Overlaps)
        {
            // Notifies on but self off: this component's own end event is skipped, while the other
            // component and both actors are still told.
            Primitive->EndOverlapWith(Overlap, true, true);
            // Stops as soon as this actor becomes pending kill, leaving the remaining overlaps
            // without an end call.
            if (IsPendingKill())
            {
                return;
            }
        }
    }
}

bool AActor::CanBeBaseForCharacter(APawn* Pawn) const
{
    (void)Pawn;
    // Any pawn may use this actor as a base; Pawn is not used.
    return true;
}
