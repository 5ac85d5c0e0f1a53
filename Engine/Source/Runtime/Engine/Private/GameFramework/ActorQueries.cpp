// The actor's spatial questions and changes, answered by its components: finding components
// by class or tag, summing their bounds, switching their render state, collision and physics,
// and moving the actor by moving its root component.
#include "GameFramework/Actor.h"

#include "AI/NavOctreeIndex.h"
#include "Components/PrimitiveComponent.h"
#include "Components/SceneComponent.h"
#include "Engine/World.h"
#include "GameFramework/Controller.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/WorldSettings.h"
#include "Internationalization/Text.h"
#include "Logging/MessageLog.h"
#include "Math/MathUtility.h"
#include "UObject/Class.h"

#include <atomic>

namespace
{
// Room reserved for the walk over an attachment tree: actors rarely have more components.
constexpr int32 InlineComponentCount = 24;

// Tests the class's cast flag instead of doing a full cast. A null component gives false, so
// callers can walk OwnedComponents even when it holds null entries.
bool IsPrimitive(const UActorComponent* Component)
{
    return Component != nullptr && Component->GetClass()->HasAnyCastFlag(CASTCLASS_UPrimitiveComponent);
}

// The owned primitive components that are registered and (unless bNonColliding) collide.
template <typename FunctorType>
void ForEachBoundingPrimitive(const TArray<UActorComponent*>& OwnedComponents, bool bNonColliding, FunctorType&& Functor)
{
    for (UActorComponent* Component : OwnedComponents)
    {
        if (!IsPrimitive(Component))
        {
            continue;
        }
        // The static_cast is sound only because IsPrimitive has just confirmed the class flag.
        UPrimitiveComponent* const Primitive = static_cast<UPrimitiveComponent*>(Component);
        if (Primitive->IsRegistered() && (bNonColliding || Primitive->IsCollisionEnabled()))
        {
            Functor(Primitive);
        }
    }
}

// An actor without a root reports the world origin, so two rootless actors measure a distance of 0
// to each other.
FVector RootLocation(const AActor* Actor)
{
    const USceneComponent* const Root = Actor->GetRootComponent();
    return Root != nullptr ? Root->GetComponentLocation() : FVector(0.f, 0.f, 0.f);
}

// The direction from one root to the other: kept when its squared length is exactly 1, zero
// below 1e-8, normalised otherwise.
FVector DirectionForDotProduct(FVector Direction)
{
    // For example, (3,4,0) has square sum 25 and is scaled by 1/5 to (0.6,0.8,0). Roots at the
    // same spot give the zero vector, which makes the dot product 0.
    const float SquareSum = Direction.SizeSquared();
    if (SquareSum == 1.0f)
    {
        return Direction;
    }
    if (SquareSum < 1.e-8f)
    {
        return FVector(0.f, 0.f, 0.f);
    }
    return Direction * (1.0f / FMath::Sqrt(SquareSum));
}

// Shared by every actor. fetch_add is atomic, so two actors asking for their first tag at the same
// moment still get different values.
std::atomic<uint32> GAnimUpdateRateShiftTagCounter{0};
} // namespace

// ---- queries ----

UActorComponent* AActor::FindFirstComponentOfClass(UClass* ComponentClass) const
{
    // A null class, or one that is not a component class, returns null without scanning. Otherwise
    // the first match in OwnedComponents order wins, and subclasses match through IsA.
    if (ComponentClass == nullptr || !ComponentClass->IsChildOf(UActorComponent::StaticClass()))
    {
        return nullptr;
    }
    for (UActorComponent* Component : OwnedComponents)
    {
        if (Component != nullptr && Component->IsA(ComponentClass))
        {
            return Component;
        }
    }
    return nullptr;
}

UActorComponent* AActor::GetComponentByClass(UClass* ComponentClass) const
{
    // Just delegates, so both lookups return the same component for the same class.
    return AActor::FindFirstComponentOfClass(ComponentClass);
}

TArray<UActorComponent*> AActor::GetComponentsByClass(UClass* ComponentClass) const
{
    TArray<UActorComponent*> Result;
    // Uses the same class check as FindFirstComponentOfClass. The result keeps OwnedComponents
    // order and never contains nulls.
    if (ComponentClass == nullptr || !ComponentClass->IsChildOf(UActorComponent::StaticClass()))
    {
        return Result;
    }
    for (UActorComponent* Component : OwnedComponents)
    {
        if (Component != nullptr && Component->IsA(ComponentClass))
        {
            Result.Add(Component);
        }
    }
    return Result;
}

TArray<UActorComponent*> AActor::GetComponentsByTag(UClass* ComponentClass, FName Tag) const
{
    TArray<UActorComponent*> Result;
    // NAME_None never matches, so the scan is skipped. Components from GetComponentsByClass are
    // already non-null, so ComponentHasTag is called without a null check.
    if (Tag == NAME_None)
    {
        return Result;
    }
    for (UActorComponent* Component : GetComponentsByClass(ComponentClass))
    {
        if (Component->ComponentHasTag(Tag))
        {
            Result.Add(Component);
        }
    }
    return Result;
}

bool AActor::ActorHasTag(FName Tag) const
{
    // NAME_None is never reported as a tag, even when Tags contains it.
    return Tag != NAME_None && Tags.Contains(Tag);
}

FBox AActor::GetComponentsBoundingBox(bool bNonColliding) const
{
    // A default FBox starts invalid. The first qualifying component replaces it, and later ones
    // widen it axis by axis. If no component qualifies, the returned box stays invalid.
    FBox Box;
    ForEachBoundingPrimitive(OwnedComponents, bNonColliding, [&Box](const UPrimitiveComponent* Primitive) {
        // Builds each component's box from its bounds. Origin (10,0,0) with extent (2,2,2) gives
        // min (8,-2,-2) and max (12,2,2).
        const FBox ComponentBox(Primitive->Bounds.Origin - Primitive->Bounds.BoxExtent,
                                Primitive->Bounds.Origin + Primitive->Bounds.BoxExtent);
        if (!Box.IsValid)
        {
            Box = ComponentBox;
            return;
        }
        // Merging X ranges [8,12] and [0,9] gives [0,12]; Y and Z are merged the same way.
        for (int32 Axis = 0; Axis < 3; ++Axis)
        {
            Box.Min[Axis] = FMath::Min(Box.Min[Axis], ComponentBox.Min[Axis]);
            Box.Max[Axis] = FMath::Max(Box.Max[Axis], ComponentBox.Max[Axis]);
        }
    });
    return Box;
}

void AActor::GetComponentsBoundingCylinder(float& CollisionRadius, float& CollisionHalfHeight, bool bNonColliding) const
{
    // Both outputs are zeroed first, so an actor with no qualifying primitive reports 0 and 0.
    CollisionRadius = 0.0f;
    CollisionHalfHeight = 0.0f;
    ForEachBoundingPrimitive(OwnedComponents, bNonColliding,
                             [&CollisionRadius, &CollisionHalfHeight](const UPrimitiveComponent* Primitive) {
                                 float Radius = 0.0f;
                                 float HalfHeight = 0.0f;
                                 Primitive->CalcBoundingCylinder(Radius, HalfHeight);
                                 // Radius and half-height are maximised separately, so they can
                                 // come from different components. Where the components sit
                                 // relative to each other is not taken into account.
                                 CollisionRadius = FMath::Max(CollisionRadius, Radius);
                                 CollisionHalfHeight = FMath::Max(CollisionHalfHeight, HalfHeight);
                             });
}

void AActor::GetSimpleCollisionCylinder(float& CollisionRadius, float& CollisionHalfHeight) const
{
    // A registered, colliding root decides the cylinder alone. Otherwise the cylinder comes from
    // colliding components only (false).
    if (IsRootComponentCollisionRegistered())
    {
        RootComponent->CalcBoundingCylinder(CollisionRadius, CollisionHalfHeight);
        return;
    }
    GetComponentsBoundingCylinder(CollisionRadius, CollisionHalfHeight, false);
}

bool AActor::IsRootComponentCollisionRegistered() const
{
    // All four conditions must hold: a root exists, it is registered, it is a primitive, and its
    // collision is on.
    return RootComponent != nullptr && RootComponent->IsRegistered() && IsPrimitive(RootComponent) &&
           static_cast<const UPrimitiveComponent*>(RootComponent)->IsCollisionEnabled();
}

bool AActor::HasStaticRootComponent() const
{
    return RootComponent != nullptr && RootComponent->Mobility == EComponentMobility::Static;
}

void AActor::GetActorBounds(bool bOnlyCollidingComponents, FVector& Origin, FVector& BoxExtent) const
{
    // The flag is inverted here: bOnlyCollidingComponents true means bNonColliding false. Min
    // (0,0,0) and Max (4,2,6) give extent (2,1,3) and origin (2,1,3).
    const FBox Box = GetComponentsBoundingBox(!bOnlyCollidingComponents);
    BoxExtent = (Box.Max - Box.Min) * 0.5f;
    Origin = Box.Min + BoxExtent;
}

ECollisionResponse AActor::GetComponentsCollisionResponseToChannel(ECollisionChannel Channel) const
{
    // Keeps the highest enumerator value among colliding primitives and starts from ECR_Ignore,
    // which is also the result when none collide. Unlike the bounds queries, unregistered
    // components count here.
    ECollisionResponse Response = ECR_Ignore;
    for (UActorComponent* Component : OwnedComponents)
    {
        if (!IsPrimitive(Component))
        {
            continue;
        }
        const UPrimitiveComponent* const Primitive = static_cast<const UPrimitiveComponent*>(Component);
        if (Primitive->IsCollisionEnabled())
        {
            const ECollisionResponse ComponentResponse = Primitive->GetCollisionResponseToChannel(Channel);
            Response = ComponentResponse > Response ? ComponentResponse : Response;
        }
    }
    return Response;
}

FTransform AActor::GetTransform() const
{
    // Without a root the actor reports the identity transform.
    return RootComponent != nullptr ? RootComponent->GetComponentTransform() : FTransform::Identity;
}

FVector AActor::GetActorForwardVector() const
{
    // Rotates the unit axis by the root's world quaternion. A rootless actor reports the unrotated
    // axis.
    return RootComponent != nullptr ? RootComponent->GetComponentQuat().RotateVector(FVector(1.f, 0.f, 0.f))
                                    : FVector(1.f, 0.f, 0.f);
}

FVector AActor::GetActorRightVector() const
{
    return RootComponent != nullptr ? RootComponent->GetComponentQuat().RotateVector(FVector(0.f, 1.f, 0.f))
                                    : FVector(0.f, 1.f, 0.f);
}

FVector AActor::GetActorUpVector() const
{
    return RootComponent != nullptr ? RootComponent->GetComponentQuat().RotateVector(FVector(0.f, 0.f, 1.f))
                                    : FVector(0.f, 0.f, 1.f);
}

FVector AActor::GetActorScale3D() const
{
    return RootComponent != nullptr ? RootComponent->GetComponentScale() : FVector(1.f, 1.f, 1.f);
}

FVector AActor::GetActorRelativeScale3D() const
{
    // Returns the root's scale relative to its attach parent, not its world scale. A rootless
    // actor reports 1,1,1.
    return RootComponent != nullptr ? RootComponent->RelativeScale3D : FVector(1.f, 1.f, 1.f);
}

void AActor::GetActorEyesViewPoint(FVector& OutLocation, FRotator& OutRotation) const
{
    // The eye viewpoint here is simply the root's location and rotation.
    OutLocation = K2_GetActorLocation();
    OutRotation = K2_GetActorRotation();
}

FVector AActor::GetTargetLocation(AActor* RequestedBy) const
{
    (void)RequestedBy;
    return K2_GetActorLocation();
}

float AActor::GetLastRenderTime() const
{
    // -1000 is what an actor with no registered primitive returns. Otherwise the result is the
    // latest LastRenderTime among its registered primitives.
    float LastRenderTime = -1000.0f;
    for (UActorComponent* Component : OwnedComponents)
    {
        if (IsPrimitive(Component) && Component->IsRegistered())
        {
            LastRenderTime = FMath::Max(LastRenderTime, static_cast<UPrimitiveComponent*>(Component)->LastRenderTime);
        }
    }
    return LastRenderTime;
}

float AActor::GetDistanceTo(const AActor* OtherActor) const
{
    // A null other actor gives 0. Size2D drops Z, so offset (3,4,10) gives a horizontal distance
    // of 5 and a vertical distance of 10.
    return OtherActor != nullptr ? (RootLocation(this) - RootLocation(OtherActor)).Size() : 0.0f;
}

float AActor::GetHorizontalDistanceTo(const AActor* OtherActor) const
{
    return OtherActor != nullptr ? (RootLocation(this) - RootLocation(OtherActor)).Size2D() : 0.0f;
}

float AActor::GetVerticalDistanceTo(const AActor* OtherActor) const
{
    return OtherActor != nullptr ? FMath::Abs(RootLocation(this).Z - RootLocation(OtherActor).Z) : 0.0f;
}

float AActor::GetDotProductTo(const AActor* OtherActor) const
{
    if (OtherActor == nullptr)
    {
        // -2 lies outside the [-1,1] range of a dot product of unit vectors, so callers can tell a
        // null actor apart from a real result.
        return -2.0f;
    }
    const FVector Direction = DirectionForDotProduct(RootLocation(OtherActor) - RootLocation(this));
    // Here | is the dot product. With forward (1,0,0) and the other actor at (0,5,0), the
    // direction is (0,1,0) and the result is 0.
    return GetActorForwardVector() | Direction;
}

float AActor::GetHorizontalDotProductTo(const AActor* OtherActor) const
{
    if (OtherActor == nullptr)
    {
        return -2.0f;
    }
    FVector Direction = RootLocation(OtherActor) - RootLocation(this);
    // Only the direction is flattened before it is normalised; the forward vector keeps its own Z.
    Direction.Z = 0.0f;
    return GetActorForwardVector() | DirectionForDotProduct(Direction);
}

AController* AActor::GetInstigatorController() const
{
    // A null instigator gives a null controller.
    return Instigator != nullptr ? Instigator->Controller : nullptr;
}

void AActor::GetOverlappingActors(TArray<AActor*>& OutOverlappingActors, UClass* ClassFilter) const
{
    // The output is cleared first, and a rootless actor returns it empty. The stack gives a
    // depth-first walk of the attachment tree from the root.
    OutOverlappingActors.Reset();
    if (RootComponent == nullptr)
    {
        return;
    }
    TArray<USceneComponent*> Stack;
    Stack.Reserve(InlineComponentCount);
    Stack.Add(RootComponent);
    TArray<AActor*> ComponentActors;
    // Each component is visited once even if attachment data names it twice.
    TArray<USceneComponent*> Visited;
    while (Stack.Num() > 0)
    {
        USceneComponent* const Component = Stack.Pop(false);
        if (Component == nullptr || Visited.Contains(Component))
        {
            continue;
        }
        Visited.Add(Component);
        for (USceneComponent* Child : Component->AttachChildren)
        {
            // A child is followed only if its AttachParent points back at this component, so
            // children listed under the wrong parent are not walked.
            if (Child != nullptr && Child->AttachParent == Component)
            {
                Stack.Add(Child);
            }
        }
        if (IsPrimitive(Component))
        {
            static_cast<UPrimitiveComponent*>(Component)->GetOverlappingActors(ComponentActors, ClassFilter);
            for (AActor* Other : ComponentActors)
            {
                // The actor itself is left out. AddUnique keeps an actor touched by several
                // components to one entry.
                if (Other != this)
                {
                    OutOverlappingActors.AddUnique(Other);
                }
            }
        }
    }
}

void AActor::GetOverlappingComponents(TArray<UPrimitiveComponent*>& OutOverlappingComponents) const
{
    OutOverlappingComponents.Reset();
    if (RootComponent == nullptr)
    {
        return;
    }
    TArray<USceneComponent*> Stack;
    TArray<USceneComponent*> Visited;
    Stack.Add(RootComponent);
    TArray<UPrimitiveComponent*> ComponentOverlaps;
    while (Stack.Num() > 0)
    {
        USceneComponent* const Component = Stack.Pop(false);
        if (Component == nullptr || Visited.Contains(Component))
        {
            continue;
        }
        Visited.Add(Component);
        for (USceneComponent* Child : Component->AttachChildren)
        {
            if (Child != nullptr && Child->AttachParent == Component)
            {
                Stack.Add(Child);
            }
        }
        if (IsPrimitive(Component))
        {
            static_cast<UPrimitiveComponent*>(Component)->GetOverlappingComponents(ComponentOverlaps);
            for (UPrimitiveComponent* Other : ComponentOverlaps)
            {
                // No filter on owner is applied here, and AddUnique removes duplicates across
                // components.
                OutOverlappingComponents.AddUnique(Other);
            }
        }
    }
}

uint32 AActor::GetAnimUpdateRateShiftTag()
{
    // Zero means no tag has been assigned yet. fetch_add returns the old value, so the first actor
    // to ask gets 1, the next gets 2, and later calls return the stored tag.
    if (AnimUpdateRateShiftTag == 0)
    {
        AnimUpdateRateShiftTag = GAnimUpdateRateShiftTagCounter.fetch_add(1) + 1;
    }
    return AnimUpdateRateShiftTag;
}

float AActor::GetActorTimeDilation() const
{
    // The world settings are read only when there are any: an actor outside a world (or in a
    // world without settings) runs at its own dilation.
    const UWorld* const World = GetWorld();
    // Effective dilation 0.5 with CustomTimeDilation 2 gives 1.0.
    const AWorldSettings* const Settings = World != nullptr ? World->GetWorldSettings(false, true) : nullptr;
    if (Settings == nullptr)
    {
        return CustomTimeDilation;
    }
    return Settings->GetEffectiveTimeDilation() * CustomTimeDilation;
}

// ---- changes ----

void AActor::MarkComponentsRenderStateDirty()
{
    for (UActorComponent* Component : OwnedComponents)
    {
        // Unregistered components and nulls are skipped.
        if (Component != nullptr && Component->IsRegistered())
        {
            Component->RequestRenderStateRecreate();
        }
    }
}

void AActor::SetActorEnableCollision(bool bNewActorEnableCollision)
{
    // Returning on no change means components are notified only on a real transition. The flag is
    // set before they are notified, so a component that reads it during its callback sees the new
    // value.
    if (bActorEnableCollision == bNewActorEnableCollision)
    {
        return;
    }
    bActorEnableCollision = bNewActorEnableCollision;
    for (UActorComponent* Component : OwnedComponents)
    {
        if (IsPrimitive(Component))
        {
            static_cast<UPrimitiveComponent*>(Component)->OnActorEnableCollisionChanged();
        }
    }
}

void AActor::DisableComponentsSimulatePhysics()
{
    for (UActorComponent* Component : OwnedComponents)
    {
        if (IsPrimitive(Component))
        {
            // Every primitive is switched off, registered or not.
            static_cast<UPrimitiveComponent*>(Component)->SetSimulatePhysics(false);
        }
    }
}

bool AActor::AssignRootComponent(USceneComponent* NewRootComponent)
{
    // A component owned by another actor is refused. Null is accepted and clears the root.
    // Assigning a root does not attach or register anything.
    if (NewRootComponent != nullptr && NewRootComponent->GetOwner() != this)
    {
        return false;
    }
    RootComponent = NewRootComponent;
    return true;
}

bool AActor::SetActorLocation(const FVector& NewLocation, bool bSweep, FHitResult* OutSweepHitResult)
{
    if (RootComponent == nullptr)
    {
        if (OutSweepHitResult != nullptr)
        {
            *OutSweepHitResult = FHitResult();
        }
        return false;
    }
    // The delta is measured from the current world location, so moving from (100,0,0) to (150,0,0)
    // moves by (50,0,0). The current rotation is passed back unchanged.
    const FVector Delta = NewLocation - RootComponent->GetComponentLocation();
    return RootComponent->MoveComponent(Delta, RootComponent->GetComponentRotation(), bSweep, OutSweepHitResult);
}

bool AActor::SetActorRotation(FRotator NewRotation)
{
    if (RootComponent == nullptr)
    {
        return false;
    }
    // Zero translation with a sweep that is always on. No hit result is returned to the caller.
    return RootComponent->MoveComponent(FVector(0.f, 0.f, 0.f), NewRotation, true);
}

bool AActor::SetActorTransform(const FTransform& NewTransform, bool bSweep, FHitResult* OutSweepHitResult)
{
    if (RootComponent == nullptr)
    {
        if (OutSweepHitResult != nullptr)
        {
            *OutSweepHitResult = FHitResult();
        }
        return false;
    }
    const FQuat Rotation = NewTransform.GetRotation();
    const FVector Translation = NewTransform.GetTranslation();
    const FVector Scale = NewTransform.GetScale3D();
    // All ten rotation, translation and scale values are checked. Any NaN resets the hit result
    // and leaves the root where it is.
    const float Values[] = {Rotation.X, Rotation.Y, Rotation.Z, Rotation.W, Translation.X, Translation.Y,
                            Translation.Z, Scale.X, Scale.Y, Scale.Z};
    for (const float Value : Values)
    {
        if (FMath::IsNaN(Value))
        {
            if (OutSweepHitResult != nullptr)
            {
                *OutSweepHitResult = FHitResult();
            }
            return true;
        }
    }
    RootComponent->SetWorldTransform(NewTransform, bSweep, OutSweepHitResult);
    return true;
}

void AActor::SetActorScale3D(const FVector& NewScale3D)
{
    if (RootComponent != nullptr)
    {
        // Does nothing for a rootless actor.
        RootComponent->SetWorldScale3D(NewScale3D);
    }
}

void AActor::SetActorRelativeScale3D(const FVector& NewRelativeScale)
{
    if (RootComponent == nullptr)
    {
        return;
    }
    // IsFinite rejects both NaN and infinity. A rejected scale logs a warning and leaves the
    // current scale in place.
    if (!FMath::IsFinite(NewRelativeScale.X) || !FMath::IsFinite(NewRelativeScale.Y) ||
        !FMath::IsFinite(NewRelativeScale.Z))
    {
        const FText Source = FText::CreateLocalizedText(TEXT("Scale '{0}' is not valid."), TEXT("Actor"), TEXT("InvalidScale"));
        // The text formatter takes apostrophes as quoting; doubling them keeps them literal.
        const FText Pattern = FText::FromString(Source.ToString().Replace(TEXT("'"), TEXT("''")));
        FTextOrderedArguments Arguments;
        // The single argument fills placeholder {0} with three decimals, for example "X=1.000
        // Y=2.000 Z=1.000".
        Arguments.Add(FText::FromString(FString::Printf(TEXT("X=%3.3f Y=%3.3f Z=%3.3f"), NewRelativeScale.X,
                                                        NewRelativeScale.Y, NewRelativeScale.Z)));
        FMessageLog(FName(TEXT("Zedurerud"))).AddWarning(FText::Format(Pattern, Arguments));
        return;
    }
    RootComponent->SetRelativeScale3D(NewRelativeScale);
}

void AActor::SnapRootComponentTo(AActor* InParentActor, FName InSocketName)
{
    // Both actors need a root, otherwise nothing is snapped.
    if (InParentActor != nullptr && RootComponent != nullptr && InParentActor->GetRootComponent() != nullptr)
    {
        RootComponent->SnapTo(InParentActor->GetRootComponent(), InSocketName);
    }
}

bool AActor::TeleportTo(const FVector& DestLocation, const FRotator& DestRotation, bool bIsATest, bool bNoCheck)
{
    UWorld* const World = GetWorld();
    // A static root is refused only once the world's actors are prepared, so static actors can
    // still be placed before that. A rootless actor always fails.
    if (RootComponent == nullptr ||
        (RootComponent->Mobility == EComponentMobility::Static && World != nullptr && World->bActorsPrepared))
    {
        return false;
    }
    // A test teleport to the spot it already occupies succeeds at once, with no search and no
    // TeleportSucceeded call.
    if (bIsATest && RootComponent->GetComponentLocation() == DestLocation)
    {
        return true;
    }

    const FVector PrevLocation = RootComponent->GetComponentLocation();
    FVector NewLocation = DestLocation;
    bool bTeleportSucceeded = true;

    if (IsPrimitive(RootComponent))
    {
        UPrimitiveComponent* const Primitive = static_cast<UPrimitiveComponent*>(RootComponent);
        // The free-spot search runs when the root collides, or when bCollideWhenPlacing is set and
        // this is not a network client. bNoCheck or a missing world skips it.
        if (!bNoCheck && World != nullptr &&
            (Primitive->IsCollisionEnabled() || (bCollideWhenPlacing && GetNetMode() != NM_Client)))
        {
            // The search places the bounds, which may sit off the root's location.
            const FVector BoundsOffset = Primitive->Bounds.Origin - PrevLocation;
            // With prev (0,0,0), bounds origin (0,0,50) and destination (100,0,0), the search
            // starts at (100,0,50). A spot found at (100,20,50) lands the root at (100,20,0).
            NewLocation += BoundsOffset;
            bTeleportSucceeded = World->FindFreeSpotForActor(this, NewLocation, DestRotation);
            NewLocation -= BoundsOffset;
        }
        if (bTeleportSucceeded)
        {
            // Test or unchecked teleports set the pose directly. Otherwise an unswept
            // MoveComponent decides whether the teleport succeeds.
            if (bIsATest || bNoCheck)
            {
                Primitive->SetWorldLocationAndRotation(NewLocation, DestRotation);
            }
            else
            {
                bTeleportSucceeded = Primitive->MoveComponent(NewLocation - PrevLocation, DestRotation, false);
            }
            if (bTeleportSucceeded)
            {
                TeleportSucceeded(bIsATest);
            }
        }
    }
    else
    {
        // A non-primitive root is placed directly, with no search and no TeleportSucceeded call,
        // and the teleport always reports success.
        RootComponent->SetWorldLocationAndRotation(DestLocation, DestRotation);
    }
    return bTeleportSucceeded;
}

// Does nothing here; it is reached only from the primitive-root path of TeleportTo.
void AActor::TeleportSucceeded(bool bIsATest)
{
    (void)bIsATest;
}

void AActor::ApplyOriginShift(const FVector& InOffset, bool bWorldShift)
{
    // Only an unattached root is shifted; attached roots are skipped. The navigation octree is
    // refreshed after the offset, so it indexes the shifted position.
    if (RootComponent != nullptr && RootComponent->GetAttachParent() == nullptr)
    {
        RootComponent->ApplyWorldOffset(InOffset, bWorldShift);
        FNavOctreeIndex::RefreshComponent(RootComponent);
    }
}

void AActor::InvalidateComponentsLightingCache(bool bTranslationOnly)
{
    // Components keep no cached lighting until static lighting exists; nothing to drop.
    (void)bTranslationOnly;
}

void AActor::PrestreamComponentTextures(float Seconds, bool bEnableStreaming, int32 CinematicTextureGroups)
{
    // Mesh components (the only ones that prestream) do not exist yet.
    (void)Seconds;
    (void)bEnableStreaming;
    (void)CinematicTextureGroups;
}

// ---- script-callable forms ----

bool AActor::K2_SetActorLocation(FVector NewLocation, bool bSweep, FHitResult& SweepHitResult)
{
    // The hit result is passed only when sweeping. An unswept move leaves the caller's hit result
    // untouched.
    return SetActorLocation(NewLocation, bSweep, bSweep ? &SweepHitResult : nullptr);
}

bool AActor::K2_SetActorLocationAndRotation(FVector NewLocation, FRotator NewRotation, bool bSweep,
                                            FHitResult& SweepHitResult)
{
    if (RootComponent == nullptr)
    {
        if (bSweep)
        {
            SweepHitResult = FHitResult();
        }
        return false;
    }
    // Unlike SetActorLocation, the caller's rotation replaces the current one in the same move.
    const FVector Delta = NewLocation - RootComponent->GetComponentLocation();
    return RootComponent->MoveComponent(Delta, NewRotation, bSweep, bSweep ? &SweepHitResult : nullptr);
}

bool AActor::K2_SetActorTransform(const FTransform& NewTransform, bool bSweep, FHitResult& SweepHitResult)
{
    return SetActorTransform(NewTransform, bSweep, bSweep ? &SweepHitResult : nullptr);
}

bool AActor::K2_TeleportTo(FVector DestLocation, FRotator DestRotation)
{
    // A full, checked teleport, not a test.
    return TeleportTo(DestLocation, DestRotation, false, false);
}

FVector AActor::K2_GetActorLocation() const
{
    return RootLocation(this);
}

FRotator AActor::K2_GetActorRotation() const
{
    // A rootless actor reports a zero rotator.
    return RootComponent != nullptr ? FRotator(RootComponent->GetComponentQuat()) : FRotator(0.f, 0.f, 0.f);
}

// The macro relies on locals named bSweep and SweepHitResult in the calling function. A rootless
// actor resets the hit result when sweeping and does nothing otherwise.
#define VT_FORWARD_TO_ROOT(Function, Value)                                                                          \
    if (RootComponent != nullptr)                                                                                    \
    {                                                                                                                \
        RootComponent->Function(Value, bSweep, bSweep ? &SweepHitResult : nullptr);                                  \
    }                                                                                                                \
    else if (bSweep)                                                                                                 \
    {                                                                                                                \
        SweepHitResult = FHitResult();                                                                               \
    }

void AActor::K2_AddActorLocalOffset(FVector DeltaLocation, bool bSweep, FHitResult& SweepHitResult)
{
    VT_FORWARD_TO_ROOT(AddLocalOffset, DeltaLocation)
}

void AActor::K2_AddActorLocalRotation(FRotator DeltaRotation, bool bSweep, FHitResult& SweepHitResult)
{
    VT_FORWARD_TO_ROOT(AddLocalRotation, DeltaRotation)
}

void AActor::K2_AddActorLocalTransform(const FTransform& NewTransform, bool bSweep, FHitResult& SweepHitResult)
{
    VT_FORWARD_TO_ROOT(AddLocalTransform, NewTransform)
}

void AActor::K2_AddActorWorldOffset(FVector DeltaLocation, bool bSweep, FHitResult& SweepHitResult)
{
    VT_FORWARD_TO_ROOT(AddWorldOffset, DeltaLocation)
}

void AActor::K2_AddActorWorldRotation(FRotator DeltaRotation, bool bSweep, FHitResult& SweepHitResult)
{
    VT_FORWARD_TO_ROOT(AddWorldRotation, DeltaRotation)
}

void AActor::K2_AddActorWorldTransform(const FTransform& DeltaTransform, bool bSweep, FHitResult& SweepHitResult)
{
    VT_FORWARD_TO_ROOT(AddWorldTransform, DeltaTransform)
}

void AActor::K2_SetActorRelativeLocation(FVector NewRelativeLocation, bool bSweep, FHitResult& SweepHitResult)
{
    VT_FORWARD_TO_ROOT(SetRelativeLocation, NewRelativeLocation)
}

void AActor::K2_SetActorRelativeRotation(FRotator NewRelativeRotation, bool bSweep, FHitResult& SweepHitResult)
{
    VT_FORWARD_TO_ROOT(SetRelativeRotation, NewRelativeRotation)
}

void AActor::K2_SetActorRelativeTransform(const FTransform& NewRelativeTransform, bool bSweep,
                                          FHitResult& SweepHitResult)
{
    VT_FORWARD_TO_ROOT(SetRelativeTransform, NewRelativeTransform)
}

#undef VT_FORWARD_TO_ROOT

void AActor::K2_DestroyComponent(UActorComponent* Component)
{
    // Only components this actor owns are destroyed. Anything else is ignored without an error.
    if (Component != nullptr && Component->GetOwner() == this)
    {
        Component->DestroyComponent();
    }
}
