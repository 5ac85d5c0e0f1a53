// The scene component: relative and world transforms, attachment, bounds, visibility,
// mobility, the physics volume and the client side of its replication.
//
// Attachment chains may come from untrusted packages. Walks up AttachParent stop at a
// component already met (FAttachChainWalk); walks down AttachChildren only follow children
// whose AttachParent names the component they are listed under, so once the parent chains
// are free of cycles the child lists form a tree. Registration and post-load cut any cycle
// they find in the parent chain and log it.
#include "Components/SceneComponent.h"

#include "AI/NavOctreeIndex.h"
#include "Components/ScopedMovementUpdate.h"
#include "Containers/Set.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "GameFramework/PhysicsVolume.h"
#include "HAL/ConsoleManager.h"
#include "HAL/IConsoleManager.h"
#include "Logging/LogMacros.h"
#include "Logging/MessageLog.h"
#include "Math/MathUtility.h"
#include "Net/RepLayout.h"
#include "Serialization/Archive.h"
#include "UObject/Class.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/PropertyBase.h"
#include "UObject/PropertyIteration.h"
#include "UObject/ReflectionTraits.h"

#include <initializer_list>

VT_DEFINE_LOG_CATEGORY_STATIC(LogSceneComponent, Log, VeryVerbose);

namespace
{
// Relative fields within this of the new values count as unchanged.
constexpr float RelativeTolerance = 1.e-4f;
// World transforms within this count as unchanged.
constexpr float WorldTransformTolerance = 1.e-8f;
// File version from which RelativeLocation and bAbsoluteLocation are saved under their own
// names.
constexpr int32 VersionSceneComponentRenamedTranslation = 218;

const FName NAME_PIE(TEXT("PIE"));
const TCHAR* const LocNamespace = TEXT("SceneComponent");

// The components met on a walk up AttachParent. Chains are short, so a linear search over
// an inline array serves; a long chain moves to a set.
class FAttachChainWalk
{
public:
    // False when the component was already met.
    bool Visit(const USceneComponent* Component)
    {
        // While fewer than LinearLimit components are recorded, the inline array is searched
        // linearly; a repeat is reported before anything is added, so a component is never stored
        // twice.
        if (Met.Num() < LinearLimit)
        {
            if (Met.Contains(Component))
            {
                return false;
            }
            Met.Add(Component);
            // On reaching exactly LinearLimit entries, every recorded component is copied into
            // MetSet. The array then stops growing, so Met.Num() stays at LinearLimit and every
            // later call takes the set branch below. Example: the 32nd visit fills the array and
            // copies all 32 into the set; the 33rd visit is looked up in the set only.
            if (Met.Num() == LinearLimit)
            {
                for (const USceneComponent* Each : Met)
                {
                    MetSet.Add(Each);
                }
            }
            return true;
        }
        // TSet::Add reports through bAlreadyMet whether an equal element was already present, so
        // one call both records and tests the component.
        bool bAlreadyMet = false;
        MetSet.Add(Component, &bAlreadyMet);
        return !bAlreadyMet;
    }

private:
    // Number of components searched linearly before the walk switches to the set.
    static constexpr int32 LinearLimit = 32;
    // Inline storage for LinearLimit pointers means short chains need no heap allocation.
    TArray<const USceneComponent*, TInlineStorageAllocator<LinearLimit>> Met;
    TSet<const USceneComponent*> MetSet;
};

// Tests the class cast flag instead of casting the object; SetHiddenInGame uses it to limit
// propagation to primitive components.
bool IsPrimitive(const USceneComponent* Component)
{
    return Component->GetClass()->HasAnyCastFlag(CASTCLASS_UPrimitiveComponent);
}

// Each axis of A - B, normalised into (-180, 180], below the tolerance.
bool RotatorsNearlyEqual(const FRotator& A, const FRotator& B, float Tolerance)
{
    // Normalising each difference makes angles a full turn apart compare equal. Example: Yaw 360
    // against Yaw 0 gives a difference of 360, which normalises to 0 and passes.
    return FMath::Abs(FRotator::NormalizeAxis(A.Pitch - B.Pitch)) < Tolerance
        && FMath::Abs(FRotator::NormalizeAxis(A.Yaw - B.Yaw)) < Tolerance
        && FMath::Abs(FRotator::NormalizeAxis(A.Roll - B.Roll)) < Tolerance;
}

bool VectorsNearlyEqual(const FVector& A, const FVector& B, float Tolerance)
{
    // Strict less-than per axis, so a difference exactly equal to the tolerance counts as a
    // change.
    return FMath::Abs(A.X - B.X) < Tolerance && FMath::Abs(A.Y - B.Y) < Tolerance && FMath::Abs(A.Z - B.Z) < Tolerance;
}

// 1/S per component, 0 for a zero component.
FVector SafeScaleReciprocal(const FVector& S)
{
    // Components whose magnitude is at or below SMALL_NUMBER map to 0 instead of a huge or
    // infinite value, so dividing out a flattened scale collapses that axis. Example: S = (2, 0,
    // -4) gives (0.5, 0, -0.25).
    return FVector(FMath::Abs(S.X) <= SMALL_NUMBER ? 0.f : 1.f / S.X, FMath::Abs(S.Y) <= SMALL_NUMBER ? 0.f : 1.f / S.Y,
                   FMath::Abs(S.Z) <= SMALL_NUMBER ? 0.f : 1.f / S.Z);
}

// A point in the space of Transform: translation removed, rotation undone, scale divided.
FVector InverseTransformPositionSafe(const FTransform& Transform, const FVector& Point)
{
    // The steps run in the reverse order of the forward transform: the translation is subtracted
    // first, then the rotation is undone, and the scale is divided out last.
    const FVector Unrotated = Transform.GetRotation().UnrotateVector(Point - Transform.GetTranslation());
    return Unrotated * SafeScaleReciprocal(Transform.GetScale3D());
}

// True for 0, 360 or -720; fmod keeps the dividend's sign, so -360 gives -0, which compares equal
// to 0. A NaN angle is never a whole turn, and neither is 1e-5.
bool IsWholeTurn(float Angle)
{
    return FMath::Fmod(Angle, 360.f) == 0.f;
}

bool ContainsNonFinite(const FVector& V)
{
    // Catches both NaN and infinities on any axis.
    return !FMath::IsFinite(V.X) || !FMath::IsFinite(V.Y) || !FMath::IsFinite(V.Z);
}

void ResetHit(FHitResult* OutHit)
{
    // A null OutHit is allowed; the script forms pass null whenever they are not sweeping.
    if (OutHit != nullptr)
    {
        *OutHit = FHitResult();
    }
}

// The product A x B: A applied first, then B.
FTransform ComposeTransforms(const FTransform& A, const FTransform& B)
{
    // The quaternion product B * A applies A's rotation first. A's translation is scaled by B's
    // scale, rotated by B's rotation, then offset by B's translation. Example: A translation
    // (1,0,0) with B of yaw 90, scale 2 and translation (0,0,5) gives (2,0,0), then (0,2,0), then
    // (0,2,5).
    const FQuat BRotation = B.GetRotation();
    const FVector BScale = B.GetScale3D();
    return FTransform(BRotation * A.GetRotation(), BRotation.RotateVector(A.GetTranslation() * BScale) + B.GetTranslation(),
                      A.GetScale3D() * BScale);
}

// An actor's transform is its root component's; identity without one.
FTransform ActorTransformOf(const AActor* Actor)
{
    const USceneComponent* Root = Actor->GetRootComponent();
    // With no root the identity is used, so RTS_Actor in GetSocketTransform reduces to the world
    // transform.
    return Root != nullptr ? Root->ComponentToWorld : FTransform::Identity;
}

// Components that exist only for editing tools (sprites, arrows) are never promoted; this
// program has no editor, so none of its components is one.
bool IsEditorOnlyComponent(const USceneComponent* Component)
{
    (void)Component;
    return false;
}

void AddToPIELog(const FText& Message)
{
    // Each call opens the message log named NAME_PIE and adds one warning entry.
    FMessageLog(NAME_PIE).AddWarning(Message);
}
} // namespace

// ---------------------------------------------------------------------------------------
// Construction and reflection

USceneComponent::USceneComponent(const FObjectInitializer& ObjectInitializer)
    : UActorComponent(ObjectInitializer)
{
}

// Registers the reflected properties with their flags and the script-callable functions with their
// parameter names in call order. CPF_Net with CPF_RepNotify marks the fields listed in
// GetLifetimeReplicatedProps. The deprecated RelativeTranslation and bAbsoluteTranslation stay
// registered so that Serialize can copy them from older packages.
VT_IMPLEMENT_CLASS(USceneComponent, UObject,
    VT_PROPERTY(ComponentToWorld, CPF_Transient)
    VT_PROPERTY(bRequiresCustomLocation, 0)
    VT_PROPERTY(bAbsoluteLocation, CPF_Edit | CPF_Net | CPF_RepNotify)
    VT_PROPERTY(bAbsoluteTranslation, CPF_Deprecated)
    VT_PROPERTY(bAbsoluteRotation, CPF_Edit | CPF_Net | CPF_RepNotify)
    VT_PROPERTY(bAbsoluteScale, CPF_Edit | CPF_Net | CPF_RepNotify)
    VT_PROPERTY(bVisible, CPF_Edit | CPF_Net | CPF_RepNotify)
    VT_PROPERTY(bHiddenInGame, CPF_Edit)
    VT_PROPERTY(bShouldUpdatePhysicsVolume, CPF_Edit)
    VT_PROPERTY(bBoundsChangeTriggersStreamingDataRebuild, 0)
    VT_PROPERTY(bUseAttachParentBound, CPF_Edit)
    VT_PROPERTY(bWorldToComponentUpdated, CPF_Transient)
    VT_PROPERTY(bDetachSuppressesOverlapUpdate, CPF_Transient)
    VT_PROPERTY(Mobility, CPF_Edit)
    VT_PROPERTY(Bounds, CPF_Transient)
    VT_PROPERTY(AttachParent, CPF_Net | CPF_RepNotify)
    VT_PROPERTY(AttachSocketName, CPF_Net | CPF_RepNotify)
    VT_PROPERTY(AttachChildren, 0)
    VT_PROPERTY(RelativeLocation, CPF_Edit | CPF_Net | CPF_RepNotify | CPF_Interp)
    VT_PROPERTY(RelativeRotation, CPF_Edit | CPF_Net | CPF_RepNotify | CPF_Interp)
    VT_PROPERTY(RelativeTranslation, CPF_Deprecated)
    VT_PROPERTY(DetailMode, CPF_Edit)
    VT_PROPERTY(bNetUpdateTransform, CPF_Transient)
    VT_PROPERTY(NetOldAttachParent, CPF_Transient)
    VT_PROPERTY(NetOldAttachSocketName, CPF_Transient)
    VT_PROPERTY(RelativeScale3D, CPF_Edit | CPF_Net | CPF_RepNotify | CPF_Interp)
    VT_PROPERTY(ComponentVelocity, 0)
    VT_PROPERTY(PhysicsVolume, CPF_Transient)
    VT_FUNCTION(K2_SetRelativeLocation, 0, "NewLocation", "bSweep", "SweepHitResult")
    VT_FUNCTION(K2_SetRelativeRotation, 0, "NewRotation", "bSweep", "SweepHitResult")
    VT_FUNCTION(K2_SetRelativeLocationAndRotation, 0, "NewLocation", "NewRotation", "bSweep", "SweepHitResult")
    VT_FUNCTION(K2_SetRelativeTransform, 0, "NewTransform", "bSweep", "SweepHitResult")
    VT_FUNCTION(K2_AddRelativeLocation, 0, "DeltaLocation", "bSweep", "SweepHitResult")
    VT_FUNCTION(K2_AddRelativeRotation, 0, "DeltaRotation", "bSweep", "SweepHitResult")
    VT_FUNCTION(K2_AddLocalOffset, 0, "DeltaLocation", "bSweep", "SweepHitResult")
    VT_FUNCTION(K2_AddLocalRotation, 0, "DeltaRotation", "bSweep", "SweepHitResult")
    VT_FUNCTION(K2_AddLocalTransform, 0, "DeltaTransform", "bSweep", "SweepHitResult")
    VT_FUNCTION(K2_SetWorldLocation, 0, "NewLocation", "bSweep", "SweepHitResult")
    VT_FUNCTION(K2_SetWorldRotation, 0, "NewRotation", "bSweep", "SweepHitResult")
    VT_FUNCTION(K2_SetWorldLocationAndRotation, 0, "NewLocation", "NewRotation", "bSweep", "SweepHitResult")
    VT_FUNCTION(K2_SetWorldTransform, 0, "NewTransform", "bSweep", "SweepHitResult")
    VT_FUNCTION(SetWorldScale3D, 0, "NewScale")
    VT_FUNCTION(K2_AddWorldOffset, 0, "DeltaLocation", "bSweep", "SweepHitResult")
    VT_FUNCTION(K2_AddWorldRotation, 0, "DeltaRotation", "bSweep", "SweepHitResult")
    VT_FUNCTION(K2_AddWorldTransform, 0, "DeltaTransform", "bSweep", "SweepHitResult")
    VT_FUNCTION(SetRelativeScale3D, 0, "NewScale3D")
    VT_FUNCTION(ResetRelativeTransform, 0)
    VT_FUNCTION(SetAbsolute, 0, "bNewAbsoluteLocation", "bNewAbsoluteRotation", "bNewAbsoluteScale")
    VT_FUNCTION(K2_AttachTo, 0, "InParent", "InSocketName", "AttachType", "bWeldSimulatedBodies")
    VT_FUNCTION(SnapTo, 0, "InParent", "InSocketName")
    VT_FUNCTION(GetAttachParent, 0)
    VT_FUNCTION(DetachFromParent, 0, "bMaintainWorldPosition")
    VT_FUNCTION(K2_GetComponentLocation, 0)
    VT_FUNCTION(K2_GetComponentRotation, 0)
    VT_FUNCTION(K2_GetComponentScale, 0)
    VT_FUNCTION(K2_GetComponentToWorld, 0)
    VT_FUNCTION(GetForwardVector, 0)
    VT_FUNCTION(GetRightVector, 0)
    VT_FUNCTION(GetUpVector, 0)
    VT_FUNCTION(GetRelativeTransform, 0)
    VT_FUNCTION(GetSocketTransform, 0, "InSocketName", "TransformSpace")
    VT_FUNCTION(GetSocketLocation, 0, "InSocketName")
    VT_FUNCTION(GetSocketRotation, 0, "InSocketName")
    VT_FUNCTION(GetSocketQuaternion, 0, "InSocketName")
    VT_FUNCTION(DoesSocketExist, 0, "InSocketName")
    VT_FUNCTION(GetAllSocketNames, 0, "OutNames")
    VT_FUNCTION(GetChildrenComponents, 0, "bIncludeAllDescendants", "Children")
    VT_FUNCTION(GetParentComponents, 0, "Parents")
    VT_FUNCTION(GetNumChildrenComponents, 0)
    VT_FUNCTION(GetChildComponent, 0, "ChildIndex")
    VT_FUNCTION(SetVisibility, 0, "bNewVisibility", "bPropagateToChildren")
    VT_FUNCTION(SetHiddenInGame, 0, "bNewHidden", "bPropagateToChildren")
    VT_FUNCTION(ToggleVisibility, 0, "bPropagateToChildren")
    VT_FUNCTION(GetPhysicsVolume, 0)
    VT_FUNCTION(GetComponentVelocity, 0)
    VT_FUNCTION(IsVisible, 0)
    VT_FUNCTION(OnRep_Transform, 0)
    VT_FUNCTION(OnRep_Visibility, 0, "OldValue"))

namespace
{
// Binds the notifies of the replicated properties once; the layout reads them when it is
// built from the lifetime list.
void BindSceneComponentNotifies(UClass* Class)
{
    // Pairs a replicated property name with the name of its notify function.
    struct FNotify
    {
        const TCHAR* Property;
        const TCHAR* Function;
    };
    // bVisible gets its own notify, which receives the old value; the three relative transform
    // fields share OnRep_Transform, so a packet that changes several of them only raises the flag
    // that PostNetReceive reads.
    static const FNotify Notifies[] = {
        {TEXT("bVisible"), TEXT("OnRep_Visibility")},
        {TEXT("RelativeLocation"), TEXT("OnRep_Transform")},
        {TEXT("RelativeRotation"), TEXT("OnRep_Transform")},
        {TEXT("RelativeScale3D"), TEXT("OnRep_Transform")},
    };
    for (const FNotify& Notify : Notifies)
    {
        // Looks the property up by name on the class passed in.
        UProperty* Property = FindFieldOrFatal(Class, FName(Notify.Property));
        // A notify is written only when none is set yet, so repeated calls change nothing and any
        // notify already present is kept.
        if (Property->RepNotifyFunc.IsNone())
        {
            Property->RepNotifyFunc = FName(Notify.Function);
        }
    }
}
} // namespace

void USceneComponent::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
    Super::GetLifetimeReplicatedProps(OutLifetimeProps);

    // Always the USceneComponent class, because these properties are declared on it, whatever the
    // concrete class of this object is.
    UClass* Class = USceneComponent::StaticClass();
    // Runs on every call; the IsNone check in BindSceneComponentNotifies makes every call after
    // the first change nothing.
    BindSceneComponentNotifies(Class);
    // Nine replicated fields. A change to AttachParent or AttachSocketName is applied through
    // AttachTo in PostNetReceive, not by a notify.
    static const TCHAR* const Replicated[] = {
        TEXT("bAbsoluteLocation"), TEXT("bAbsoluteRotation"), TEXT("bAbsoluteScale"),
        TEXT("bVisible"),          TEXT("AttachParent"),      TEXT("AttachSocketName"),
        TEXT("RelativeLocation"),  TEXT("RelativeRotation"),  TEXT("RelativeScale3D"),
    };
    for (const TCHAR* Name : Replicated)
    {
        AddLifetimeProperty(OutLifetimeProps, Class, FName(Name));
    }
}

// ---------------------------------------------------------------------------------------
// Relative setters

void USceneComponent::SetRelativeLocationAndRotation(FVector NewLocation, FRotator NewRotation, bool bSweep,
                                                     FHitResult* OutSweepHitResult)
{
    // When location and rotation both match within RelativeTolerance nothing moves, but the hit
    // result is still reset, so callers never read stale data.
    if (VectorsNearlyEqual(NewLocation, RelativeLocation, RelativeTolerance)
        && RotatorsNearlyEqual(NewRotation, RelativeRotation, RelativeTolerance))
    {
        ResetHit(OutSweepHitResult);
        return;
    }

    // The world transform must be current here, because the movement delta below is measured from
    // ComponentToWorld.
    if (!bWorldToComponentUpdated)
    {
        UpdateComponentToWorldWithParent(AttachParent);
    }

    // The relative transform is built with unit scale. Only its translation and rotation are read
    // from the result, and CalcNewComponentToWorld computes both without the relative scale, so
    // the scale chosen has no effect.
    const FTransform DesiredWorld =
        CalcNewComponentToWorld(FTransform(NewRotation.Quaternion(), NewLocation, FVector(1.f, 1.f, 1.f)));
    // The move is handed on as a world-space delta plus an absolute world rotation; MoveComponent
    // adds the delta to the current location and converts the target back to relative fields.
    const FVector DesiredDelta = DesiredWorld.GetTranslation() - ComponentToWorld.GetTranslation();
    MoveComponent(DesiredDelta, DesiredWorld.GetRotation().ToRotator(), bSweep, OutSweepHitResult, MOVECOMP_NoFlags);
}

void USceneComponent::SetRelativeLocationAndRotation(FVector NewLocation, const FQuat& NewRotation, bool bSweep,
                                                     FHitResult* OutSweepHitResult)
{
    // The quaternion form converts to a rotator and takes the same path, including the tolerance
    // check.
    SetRelativeLocationAndRotation(NewLocation, NewRotation.ToRotator(), bSweep, OutSweepHitResult);
}

void USceneComponent::SetRelativeLocation(FVector NewLocation, bool bSweep, FHitResult* OutSweepHitResult)
{
    SetRelativeLocationAndRotation(NewLocation, RelativeRotation, bSweep, OutSweepHitResult);
}

void USceneComponent::SetRelativeRotation(FRotator NewRotation, bool bSweep, FHitResult* OutSweepHitResult)
{
    SetRelativeLocationAndRotation(RelativeLocation, NewRotation, bSweep, OutSweepHitResult);
}

void USceneComponent::SetRelativeTransform(const FTransform& NewTransform, bool bSweep, FHitResult* OutSweepHitResult)
{
    // Location and rotation move first and may sweep. The scale is applied afterwards and is never
    // swept; it triggers its own world update and overlap refresh.
    SetRelativeLocationAndRotation(NewTransform.GetTranslation(), NewTransform.GetRotation().ToRotator(), bSweep,
                                   OutSweepHitResult);
    SetRelativeScale3D(NewTransform.GetScale3D());
}

void USceneComponent::AddRelativeLocation(FVector DeltaLocation, bool bSweep, FHitResult* OutSweepHitResult)
{
    // The delta is added in the parent's space, unlike AddLocalOffset, which first rotates it into
    // the component's frame.
    SetRelativeLocationAndRotation(RelativeLocation + DeltaLocation, RelativeRotation, bSweep, OutSweepHitResult);
}

void USceneComponent::AddRelativeRotation(FRotator DeltaRotation, bool bSweep, FHitResult* OutSweepHitResult)
{
    // Rotator addition works axis by axis; it does not compose the two rotations.
    SetRelativeLocationAndRotation(RelativeLocation, RelativeRotation + DeltaRotation, bSweep, OutSweepHitResult);
}

void USceneComponent::AddLocalOffset(FVector DeltaLocation, bool bSweep, FHitResult* OutSweepHitResult)
{
    // A delta below RelativeTolerance on every axis is treated as no move; only the hit result is
    // reset.
    if (FMath::Abs(DeltaLocation.X) < RelativeTolerance && FMath::Abs(DeltaLocation.Y) < RelativeTolerance
        && FMath::Abs(DeltaLocation.Z) < RelativeTolerance)
    {
        ResetHit(OutSweepHitResult);
        return;
    }
    // The offset is given in the component's own axes, so it is rotated by RelativeRotation into
    // the parent's space. Example: with yaw 90, a delta of (10,0,0) adds (0,10,0) to
    // RelativeLocation.
    const FVector LocalOffset = RelativeRotation.Quaternion().RotateVector(DeltaLocation);
    SetRelativeLocationAndRotation(RelativeLocation + LocalOffset, RelativeRotation, bSweep, OutSweepHitResult);
}

void USceneComponent::AddLocalRotation(FRotator DeltaRotation, bool bSweep, FHitResult* OutSweepHitResult)
{
    // Deltas of whole turns on all three axes leave the orientation as it is, so nothing is moved.
    if (IsWholeTurn(DeltaRotation.Pitch) && IsWholeTurn(DeltaRotation.Yaw) && IsWholeTurn(DeltaRotation.Roll))
    {
        ResetHit(OutSweepHitResult);
        return;
    }
    // Current * Delta applies the delta first, so it turns about the component's own axes, not the
    // parent's.
    const FQuat NewRelativeRotation = RelativeRotation.Quaternion() * DeltaRotation.Quaternion();
    SetRelativeLocationAndRotation(RelativeLocation, NewRelativeRotation, bSweep, OutSweepHitResult);
}

void USceneComponent::AddLocalTransform(const FTransform& DeltaTransform, bool bSweep, FHitResult* OutSweepHitResult)
{
    // ComposeTransforms applies DeltaTransform first, so the delta acts in the component's local
    // frame before the relative transform places it in the parent.
    SetRelativeTransform(ComposeTransforms(DeltaTransform, GetRelativeTransform()), bSweep, OutSweepHitResult);
}

void USceneComponent::SetRelativeScale3D(FVector NewScale3D)
{
    // An exact comparison with no tolerance, unlike the location and rotation setters.
    if (NewScale3D == RelativeScale3D)
    {
        return;
    }
    // A NaN or infinite scale is never stored; unit scale replaces it. The replacement happens
    // after the equality test, so the update below still runs even if the stored scale was already
    // unit.
    if (ContainsNonFinite(NewScale3D))
    {
        NewScale3D = FVector(1.f, 1.f, 1.f);
    }
    RelativeScale3D = NewScale3D;
    // The world transform is recomputed whether or not the component is registered; overlaps are
    // refreshed only for a registered one.
    UpdateComponentToWorldWithParent(AttachParent);
    if (IsRegistered())
    {
        UpdateOverlaps();
    }
}

void USceneComponent::ResetRelativeTransform()
{
    // No sweep and no hit result; scale is set last, through its own setter.
    SetRelativeLocationAndRotation(FVector(0.f), FRotator(0.f));
    SetRelativeScale3D(FVector(1.f, 1.f, 1.f));
}

void USceneComponent::SetAbsolute(bool bNewAbsoluteLocation, bool bNewAbsoluteRotation, bool bNewAbsoluteScale)
{
    // The relative fields are kept as they are, so the world placement can jump. Example: relative
    // location (100,0,0) under a parent at (500,0,0) sits at world 600; after making location
    // absolute it sits at world 100.
    bAbsoluteLocation = bNewAbsoluteLocation;
    bAbsoluteRotation = bNewAbsoluteRotation;
    bAbsoluteScale = bNewAbsoluteScale;
    UpdateComponentToWorld();
}

FQuat USceneComponent::GetRelativeRotationQuat() const
{
    // The cached quaternion is rebuilt only when the rotator differs exactly from the one it was
    // built from, so repeated reads of an unchanged rotation skip the trigonometry. The cache is
    // written inside a const method.
    if (!(RelativeRotation == CachedRelativeRotator))
    {
        CachedRelativeQuat = RelativeRotation.Quaternion();
        CachedRelativeRotator = RelativeRotation;
    }
    return CachedRelativeQuat;
}

FTransform USceneComponent::GetRelativeTransform() const
{
    return FTransform(GetRelativeRotationQuat(), RelativeLocation, RelativeScale3D);
}

// ---------------------------------------------------------------------------------------
// World setters

FVector USceneComponent::WorldToRelativeLocation(const FVector& WorldLocation) const
{
    // With no parent, or with absolute location, world and relative locations are the same.
    if (AttachParent == nullptr || bAbsoluteLocation)
    {
        return WorldLocation;
    }
    // Uses the parent's transform at this component's socket; a zero parent scale axis maps to 0
    // rather than dividing by zero.
    return InverseTransformPositionSafe(AttachParent->GetSocketTransform(AttachSocketName), WorldLocation);
}

FQuat USceneComponent::WorldToRelativeRotation(const FQuat& WorldRotation) const
{
    if (AttachParent == nullptr || bAbsoluteRotation)
    {
        return WorldRotation;
    }
    const FQuat ParentRotation = AttachParent->GetSocketTransform(AttachSocketName).GetRotation();
    // Inverse(Parent) * World gives the relative rotation R with Parent * R = World, matching the
    // product CalcNewComponentToWorld forms.
    return ParentRotation.Inverse() * WorldRotation;
}

void USceneComponent::SetWorldLocation(FVector NewLocation, bool bSweep, FHitResult* OutSweepHitResult)
{
    // Rotation is kept as it is; only the location is converted.
    SetRelativeLocationAndRotation(WorldToRelativeLocation(NewLocation), RelativeRotation, bSweep, OutSweepHitResult);
}

void USceneComponent::SetWorldRotation(FRotator NewRotation, bool bSweep, FHitResult* OutSweepHitResult)
{
    SetWorldRotation(NewRotation.Quaternion(), bSweep, OutSweepHitResult);
}

void USceneComponent::SetWorldRotation(const FQuat& NewRotation, bool bSweep, FHitResult* OutSweepHitResult)
{
    SetRelativeLocationAndRotation(RelativeLocation, WorldToRelativeRotation(NewRotation), bSweep, OutSweepHitResult);
}

void USceneComponent::SetWorldLocationAndRotation(FVector NewLocation, const FQuat& NewRotation, bool bSweep,
                                                  FHitResult* OutSweepHitResult)
{
    SetRelativeLocationAndRotation(WorldToRelativeLocation(NewLocation), WorldToRelativeRotation(NewRotation), bSweep,
                                   OutSweepHitResult);
}

void USceneComponent::SetWorldLocationAndRotation(FVector NewLocation, FRotator NewRotation, bool bSweep,
                                                  FHitResult* OutSweepHitResult)
{
    SetWorldLocationAndRotation(NewLocation, NewRotation.Quaternion(), bSweep, OutSweepHitResult);
}

void USceneComponent::SetWorldTransform(const FTransform& NewTransform, bool bSweep, FHitResult* OutSweepHitResult)
{
    // Unattached: the world transform is taken as the relative transform unchanged.
    if (AttachParent == nullptr)
    {
        SetRelativeTransform(NewTransform, bSweep, OutSweepHitResult);
        return;
    }
    // The full transform is first expressed relative to the parent socket; each absolute flag then
    // replaces its part with the world value, mirroring CalcNewComponentToWorld.
    FTransform Relative = NewTransform.GetRelativeTransform(AttachParent->GetSocketTransform(AttachSocketName));
    if (bAbsoluteLocation)
    {
        Relative.SetTranslation(NewTransform.GetTranslation());
    }
    if (bAbsoluteRotation)
    {
        Relative.SetRotation(NewTransform.GetRotation());
    }
    if (bAbsoluteScale)
    {
        Relative.SetScale3D(NewTransform.GetScale3D());
    }
    SetRelativeTransform(Relative, bSweep, OutSweepHitResult);
}

void USceneComponent::SetWorldScale3D(FVector NewScale)
{
    // The parent's socket scale is divided out unless scale is absolute. Example: parent scale
    // (2,2,0) and requested (4,4,4) give relative (2,2,0), since the zero axis maps to 0.
    if (AttachParent != nullptr && !bAbsoluteScale)
    {
        NewScale = NewScale * SafeScaleReciprocal(AttachParent->GetSocketTransform(AttachSocketName).GetScale3D());
    }
    SetRelativeScale3D(NewScale);
}

void USceneComponent::AddWorldOffset(FVector DeltaLocation, bool bSweep, FHitResult* OutSweepHitResult)
{
    // An exact zero check, unlike AddLocalOffset, which uses a tolerance.
    if (DeltaLocation.IsZero())
    {
        ResetHit(OutSweepHitResult);
        return;
    }
    // Target = current world location + delta, then converted back to relative space by
    // SetWorldLocation.
    SetWorldLocation(GetComponentLocation() + DeltaLocation, bSweep, OutSweepHitResult);
}

void USceneComponent::AddWorldRotation(FRotator DeltaRotation, bool bSweep, FHitResult* OutSweepHitResult)
{
    if (IsWholeTurn(DeltaRotation.Pitch) && IsWholeTurn(DeltaRotation.Yaw) && IsWholeTurn(DeltaRotation.Roll))
    {
        ResetHit(OutSweepHitResult);
        return;
    }
    // The delta on the left is applied after the current rotation, so it turns about the world
    // axes.
    SetWorldRotation(DeltaRotation.Quaternion() * GetComponentQuat(), bSweep, OutSweepHitResult);
}

void USceneComponent::AddWorldTransform(const FTransform& DeltaTransform, bool bSweep, FHitResult* OutSweepHitResult)
{
    // Only DeltaTransform's rotation and translation are used; its scale is not read, and the
    // target world transform is built with unit scale.
    const FQuat NewRotation = DeltaTransform.GetRotation() * GetComponentQuat();
    const FVector NewLocation = GetComponentLocation() + DeltaTransform.GetTranslation();
    SetWorldTransform(FTransform(NewRotation, NewLocation, FVector(1.f, 1.f, 1.f)), bSweep, OutSweepHitResult);
}

// ---------------------------------------------------------------------------------------
// Script forms: the hit result is handed on only when sweeping.

void USceneComponent::K2_SetRelativeLocation(FVector NewLocation, bool bSweep, FHitResult& SweepHitResult)
{
    // A non-sweeping call passes null, so the caller's hit result is left untouched.
    SetRelativeLocation(NewLocation, bSweep, bSweep ? &SweepHitResult : nullptr);
}
void USceneComponent::K2_SetRelativeRotation(FRotator NewRotation, bool bSweep, FHitResult& SweepHitResult)
{
    SetRelativeRotation(NewRotation, bSweep, bSweep ? &SweepHitResult : nullptr);
}
void USceneComponent::K2_SetRelativeLocationAndRotation(FVector NewLocation, FRotator NewRotation, bool bSweep,
                                                        FHitResult& SweepHitResult)
{
    SetRelativeLocationAndRotation(NewLocation, NewRotation, bSweep, bSweep ? &SweepHitResult : nullptr);
}
void USceneComponent::K2_SetRelativeTransform(const FTransform& NewTransform, bool bSweep, FHitResult& SweepHitResult)
{
    SetRelativeTransform(NewTransform, bSweep, bSweep ? &SweepHitResult : nullptr);
}
void USceneComponent::K2_AddRelativeLocation(FVector DeltaLocation, bool bSweep, FHitResult& SweepHitResult)
{
    AddRelativeLocation(DeltaLocation, bSweep, bSweep ? &SweepHitResult : nullptr);
}
void USceneComponent::K2_AddRelativeRotation(FRotator DeltaRotation, bool bSweep, FHitResult& SweepHitResult)
{
    AddRelativeRotation(DeltaRotation, bSweep, bSweep ? &SweepHitResult : nullptr);
}
void USceneComponent::K2_AddLocalOffset(FVector DeltaLocation, bool bSweep, FHitResult& SweepHitResult)
{
    AddLocalOffset(DeltaLocation, bSweep, bSweep ? &SweepHitResult : nullptr);
}
void USceneComponent::K2_AddLocalRotation(FRotator DeltaRotation, bool bSweep, FHitResult& SweepHitResult)
{
    AddLocalRotation(DeltaRotation, bSweep, bSweep ? &SweepHitResult : nullptr);
}
void USceneComponent::K2_AddLocalTransform(const FTransform& DeltaTransform, bool bSweep, FHitResult& SweepHitResult)
{
    AddLocalTransform(DeltaTransform, bSweep, bSweep ? &SweepHitResult : nullptr);
}
void USceneComponent::K2_SetWorldLocation(FVector NewLocation, bool bSweep, FHitResult& SweepHitResult)
{
    SetWorldLocation(NewLocation, bSweep, bSweep ? &SweepHitResult : nullptr);
}
void USceneComponent::K2_SetWorldRotation(FRotator NewRotation, bool bSweep, FHitResult& SweepHitResult)
{
    SetWorldRotation(NewRotation, bSweep, bSweep ? &SweepHitResult : nullptr);
}
void USceneComponent::K2_SetWorldLocationAndRotation(FVector NewLocation, FRotator NewRotation, bool bSweep,
                                                     FHitResult& SweepHitResult)
{
    SetWorldLocationAndRotation(NewLocation, NewRotation, bSweep, bSweep ? &SweepHitResult : nullptr);
}
void USceneComponent::K2_SetWorldTransform(const FTransform& NewTransform, bool bSweep, FHitResult& SweepHitResult)
{
    SetWorldTransform(NewTransform, bSweep, bSweep ? &SweepHitResult : nullptr);
}
void USceneComponent::K2_AddWorldOffset(FVector DeltaLocation, bool bSweep, FHitResult& SweepHitResult)
{
    AddWorldOffset(DeltaLocation, bSweep, bSweep ? &SweepHitResult : nullptr);
}
void USceneComponent::K2_AddWorldRotation(FRotator DeltaRotation, bool bSweep, FHitResult& SweepHitResult)
{
    AddWorldRotation(DeltaRotation, bSweep, bSweep ? &SweepHitResult : nullptr);
}
void USceneComponent::K2_AddWorldTransform(const FTransform& DeltaTransform, bool bSweep, FHitResult& SweepHitResult)
{
    AddWorldTransform(DeltaTransform, bSweep, bSweep ? &SweepHitResult : nullptr);
}

// ---------------------------------------------------------------------------------------
// Moving and the world transform

bool USceneComponent::MoveComponent(const FVector& Delta, const FRotator& NewRotation, bool bSweep, FHitResult* OutHit,
                                    EMoveComponentFlags MoveFlags)
{
    (void)bSweep;
    (void)MoveFlags;
    // Reset first, so every return path below leaves the hit result cleared.
    ResetHit(OutHit);

    // Both the rotation comparison and the location sum below read ComponentToWorld.
    if (!bWorldToComponentUpdated)
    {
        UpdateComponentToWorld();
    }

    const FQuat NewQuat = NewRotation.Quaternion();
    // For a pure rotation, q and -q describe the same orientation, so both signs are compared; a
    // match returns true without moving.
    if (Delta.IsZero())
    {
        const FQuat Current = ComponentToWorld.GetRotation();
        if (Current.Equals(NewQuat, WorldTransformTolerance)
            || Current.Equals(FQuat(-NewQuat.X, -NewQuat.Y, -NewQuat.Z, -NewQuat.W), WorldTransformTolerance))
        {
            return true;
        }
    }

    // The world target is the current location plus the delta; SetWorldLocationAndRotationInternal
    // turns it into relative fields.
    const FVector NewLocation = GetComponentLocation() + Delta;
    SetWorldLocationAndRotationInternal(NewLocation, NewQuat);

    // Inside a scoped movement update the overlap refresh is left to EndScopedMovementUpdate.
    if (!IsDeferringMovementUpdates())
    {
        UpdateOverlaps();
    }
    // Returns true on every path, whether or not anything moved.
    return true;
}

bool USceneComponent::SetWorldLocationAndRotationInternal(const FVector& NewLocation, const FQuat& NewRotation,
                                                          bool bSkipPhysicsMove)
{
    // The target is converted to relative space, so the tolerance test compares the stored
    // relative fields directly.
    const FVector NewRelativeLocation = WorldToRelativeLocation(NewLocation);
    const FRotator NewRelativeRotation = WorldToRelativeRotation(NewRotation).ToRotator();

    if (VectorsNearlyEqual(NewRelativeLocation, RelativeLocation, RelativeTolerance)
        && RotatorsNearlyEqual(NewRelativeRotation, RelativeRotation, RelativeTolerance))
    {
        // False means the relative fields already match and no transform update ran.
        return false;
    }
    RelativeLocation = NewRelativeLocation;
    RelativeRotation = NewRelativeRotation;
    // The skip flag is handed on to PropagateTransformUpdate and from there to OnUpdateTransform.
    UpdateComponentToWorldWithParent(AttachParent, bSkipPhysicsMove);
    return true;
}

FTransform USceneComponent::CalcNewComponentToWorld(const FTransform& NewRelativeTransform,
                                                    const USceneComponent* Parent) const
{
    // Null means the current AttachParent, so a null argument cannot request an unparented result
    // while the component is attached.
    if (Parent == nullptr)
    {
        Parent = AttachParent;
    }
    if (Parent == nullptr)
    {
        return NewRelativeTransform;
    }

    // The socket is always this component's AttachSocketName, even when Parent is passed
    // explicitly, as AttachTo does before the fields are set.
    const FTransform ParentToWorld = Parent->GetSocketTransform(AttachSocketName);
    const FQuat ParentRotation = ParentToWorld.GetRotation();
    const FVector ParentScale = ParentToWorld.GetScale3D();

    // Rotation, translation and scale each follow their own absolute flag. Example: a parent at
    // (100,0,0) with yaw 90 and scale 2, and relative translation (10,0,0): scaled to (20,0,0),
    // rotated to (0,20,0), offset to (100,20,0).
    const FQuat Rotation =
        bAbsoluteRotation ? NewRelativeTransform.GetRotation() : ParentRotation * NewRelativeTransform.GetRotation();
    const FVector Translation = bAbsoluteLocation
        ? NewRelativeTransform.GetTranslation()
        : ParentRotation.RotateVector(NewRelativeTransform.GetTranslation() * ParentScale) + ParentToWorld.GetTranslation();
    const FVector Scale =
        bAbsoluteScale ? NewRelativeTransform.GetScale3D() : NewRelativeTransform.GetScale3D() * ParentScale;
    return FTransform(Rotation, Translation, Scale);
}

void USceneComponent::UpdateComponentToWorld(bool bSkipPhysicsMove)
{
    UpdateComponentToWorldWithParent(AttachParent, bSkipPhysicsMove);
}

void USceneComponent::UpdateComponentToWorldWithParent(USceneComponent* Parent, bool bSkipPhysicsMove)
{
    // The parent must be resolved first, because CalcNewComponentToWorld reads its socket
    // transform.
    if (Parent != nullptr && !Parent->bWorldToComponentUpdated)
    {
        // A parent still resolving its own chain above us means the chain leads back here.
        if (Parent->bResolvingParentChain || Parent == this)
        {
            // The cut may clear AttachParent or change which link remains, so the parent is read
            // again.
            BreakAttachmentCycle();
            Parent = AttachParent;
        }
        if (Parent != nullptr && !Parent->bWorldToComponentUpdated)
        {
            // The flag marks this component while its parent chain resolves; if the recursion
            // reaches a component whose parent carries the flag, the chain has looped and is cut
            // above.
            bResolvingParentChain = true;
            Parent->UpdateComponentToWorld();
            bResolvingParentChain = false;
            // The parent's update visits its children through UpdateChildTransforms and may
            // already have updated this component; in that case nothing is left to do.
            if (bWorldToComponentUpdated)
            {
                return;
            }
        }
    }

    // Set before the calculation, so children reached from here see this component as resolved and
    // do not recurse back into it.
    bWorldToComponentUpdated = true;

    const FTransform NewTransform = CalcNewComponentToWorld(GetRelativeTransform(), Parent);
    // An unchanged world transform still refreshes bounds, children and the render transform, but
    // skips OnUpdateTransform and the navigation refresh.
    if (NewTransform.NearlyEquals(ComponentToWorld, WorldTransformTolerance))
    {
        PropagateTransformUpdate(false);
    }
    else
    {
        ComponentToWorld = NewTransform;
        PropagateTransformUpdate(true, bSkipPhysicsMove);
    }
}

void USceneComponent::PropagateTransformUpdate(bool bTransformChanged, bool bSkipPhysicsMove)
{
    // While deferring, ComponentToWorld is already stored but bounds, children and notifications
    // wait; EndScopedMovementUpdate later calls this with bTransformChanged true.
    if (IsDeferringMovementUpdates())
    {
        return;
    }

    // Bounds come first, so children that use bUseAttachParentBound copy this component's fresh
    // bounds when they update below.
    UpdateBounds();
    if (bTransformChanged)
    {
        // Order: subclass hook, render update, children, then navigation.
        OnUpdateTransform(bSkipPhysicsMove);
        RequestRenderTransformUpdate();
        UpdateChildTransforms();
        UpdateNavigationOnTransformChange();
    }
    else
    {
        // Children still recompute against this component; each child's own tolerance check
        // decides whether its transform changed.
        UpdateChildTransforms();
        RequestRenderTransformUpdate();
    }
}

void USceneComponent::UpdateNavigationOnTransformChange()
{
    // Navigation is refreshed only when the global switch is on and the component is registered.
    if (!FNavOctreeIndex::bUpdateOnComponentChange || !IsRegistered())
    {
        return;
    }
    const UWorld* World = GetWorld();
    // Only game worlds that are not network clients refresh the navigation octree.
    if (World != nullptr && World->IsGameWorld() && World->GetNetMode() != NM_Client)
    {
        FNavOctreeIndex::RefreshComponent(this);
    }
}

void USceneComponent::UpdateChildTransforms()
{
    // Num is read again on each pass, so the loop stays in range if the list shrinks while
    // children update (BreakAttachmentCycle can remove entries).
    for (int32 Index = 0; Index < AttachChildren.Num(); ++Index)
    {
        USceneComponent* Child = AttachChildren[Index];
        // Only children that name this component as their parent are followed, which keeps the
        // walk to the tree described at the top of the file.
        if (Child != nullptr && Child->AttachParent == this)
        {
            Child->UpdateComponentToWorldWithParent(this);
        }
    }
}

// Empty here; PropagateTransformUpdate and ApplyWorldOffset call it with the physics skip flag.
void USceneComponent::OnUpdateTransform(bool bSkipPhysicsMove)
{
    (void)bSkipPhysicsMove;
}

void USceneComponent::ApplyWorldOffset(const FVector& InOffset, bool bWorldShift)
{
    // The world transform is first refreshed from the current relative fields, so the offset is
    // added to an up-to-date location.
    ComponentToWorld = CalcNewComponentToWorld(GetRelativeTransform());
    // The bounds are shifted directly instead of being recalculated.
    Bounds.Origin += InOffset;

    const FVector NewWorldLocation = GetComponentLocation() + InOffset;
    // The relative location is rewritten so the component lands at its old world location plus the
    // offset. Example: unattached at (10,0,0) with offset (1000,0,0) gives relative (1010,0,0).
    // Attached components convert through the parent, which has already been shifted.
    if (AttachParent == nullptr || bAbsoluteLocation)
    {
        RelativeLocation = NewWorldLocation;
    }
    else
    {
        RelativeLocation = InverseTransformPositionSafe(AttachParent->GetSocketTransform(AttachSocketName), NewWorldLocation);
    }
    ComponentToWorld = CalcNewComponentToWorld(GetRelativeTransform());

    // Physics moves only when physics state exists and this is not a world shift, or the offset is
    // zero; OnUpdateTransform receives the inverse as its skip flag.
    const bool bMovePhysics = IsPhysicsStateCreated() && (!bWorldShift || InOffset.IsZero());
    OnUpdateTransform(!bMovePhysics);

    // A nonzero world shift skips the render update.
    if (!bWorldShift || InOffset.IsZero())
    {
        RequestRenderTransformUpdate();
    }
    if (bShouldUpdatePhysicsVolume && !bWorldShift)
    {
        UpdatePhysicsVolume(true);
    }

    // Children are shifted after the parent, so each child converts its new world location against
    // the parent's already shifted socket.
    for (int32 Index = 0; Index < AttachChildren.Num(); ++Index)
    {
        USceneComponent* Child = AttachChildren[Index];
        if (Child != nullptr && Child->AttachParent == this)
        {
            Child->ApplyWorldOffset(InOffset, bWorldShift);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Queries

FVector USceneComponent::GetComponentLocation() const
{
    // When bRequiresCustomLocation is set, the virtual GetCustomLocation supplies the location;
    // the base version returns the translation.
    return bRequiresCustomLocation ? GetCustomLocation() : ComponentToWorld.GetTranslation();
}

FVector USceneComponent::GetCustomLocation() const
{
    return ComponentToWorld.GetTranslation();
}

FVector USceneComponent::GetForwardVector() const
{
    // The unit X axis rotated by the world rotation; scale is not applied, so the result has unit
    // length.
    return ComponentToWorld.GetRotation().RotateVector(FVector(1.f, 0.f, 0.f));
}

FVector USceneComponent::GetRightVector() const
{
    return ComponentToWorld.GetRotation().RotateVector(FVector(0.f, 1.f, 0.f));
}

FVector USceneComponent::GetUpVector() const
{
    return ComponentToWorld.GetRotation().RotateVector(FVector(0.f, 0.f, 1.f));
}

FTransform USceneComponent::GetSocketTransform(FName InSocketName, ERelativeTransformSpace TransformSpace) const
{
    (void)InSocketName;
    // Every socket name resolves to the component's own transform in this class.
    switch (TransformSpace)
    {
    case RTS_Actor:
        if (const AActor* Actor = GetOwner())
        {
            // Expressed relative to the owner's root transform; without an owner the world
            // transform is returned.
            return ComponentToWorld.GetRelativeTransform(ActorTransformOf(Actor));
        }
        return ComponentToWorld;
    case RTS_Component:
        // A component relative to itself is the identity.
        return FTransform::Identity;
    default:
        return ComponentToWorld;
    }
}

FVector USceneComponent::GetSocketLocation(FName InSocketName) const
{
    return GetSocketTransform(InSocketName, RTS_World).GetTranslation();
}

FRotator USceneComponent::GetSocketRotation(FName InSocketName) const
{
    return GetSocketTransform(InSocketName, RTS_World).GetRotation().ToRotator();
}

FQuat USceneComponent::GetSocketQuaternion(FName InSocketName) const
{
    return GetSocketTransform(InSocketName, RTS_World).GetRotation();
}

bool USceneComponent::DoesSocketExist(FName InSocketName) const
{
    (void)InSocketName;
    // Always false here, matching HasAnySockets.
    return false;
}

bool USceneComponent::HasAnySockets() const
{
    return false;
}

void USceneComponent::QuerySupportedSockets() const
{
}

void USceneComponent::GetAllSocketNames(TArray<FName>& OutNames) const
{
    // The output is emptied and nothing is added.
    OutNames.Empty();
}

bool USceneComponent::IsSimulatingPhysics(FName BoneName) const
{
    (void)BoneName;
    return false;
}

bool USceneComponent::IsAnySimulatingPhysics() const
{
    // Checks only the default body, with no bone name.
    return IsSimulatingPhysics();
}

FVector USceneComponent::GetComponentVelocity() const
{
    return ComponentVelocity;
}

void USceneComponent::GetChildrenComponents(bool bIncludeAllDescendants, TArray<USceneComponent*>& Children) const
{
    // The output is cleared first; direct children are filtered by their back-pointer.
    Children.Empty();
    for (USceneComponent* Child : AttachChildren)
    {
        if (Child != nullptr && Child->AttachParent == this)
        {
            Children.Add(Child);
        }
    }
    if (!bIncludeAllDescendants)
    {
        return;
    }
    // Each child's descendants follow the direct children, child by child, depth first.
    const int32 NumDirect = Children.Num();
    // NumDirect is fixed before appending, so this level iterates only its direct children and the
    // recursion handles deeper levels. Example: A with children B and C, and B with child D, gives
    // [B, C, D].
    for (int32 Index = 0; Index < NumDirect; ++Index)
    {
        TArray<USceneComponent*> Descendants;
        Children[Index]->GetChildrenComponents(true, Descendants);
        Children.Append(Descendants);
    }
}

void USceneComponent::GetParentComponents(TArray<USceneComponent*>& Parents) const
{
    Parents.Empty();
    // This component is recorded first, so a chain that loops back to it stops before adding it.
    FAttachChainWalk Walk;
    Walk.Visit(this);
    // Parents are listed nearest first; the walk stops at null or at the first repeated component.
    for (USceneComponent* Parent = AttachParent; Parent != nullptr && Walk.Visit(Parent); Parent = Parent->AttachParent)
    {
        Parents.Add(Parent);
    }
}

USceneComponent* USceneComponent::GetChildComponent(int32 ChildIndex) const
{
    // Indexes AttachChildren directly, without the back-pointer filter; an out-of-range index
    // gives null.
    if (ChildIndex < 0 || ChildIndex >= AttachChildren.Num())
    {
        return nullptr;
    }
    return AttachChildren[ChildIndex];
}

bool USceneComponent::IsAttachedTo(const USceneComponent* TestComp) const
{
    // Null is never an ancestor.
    if (TestComp == nullptr)
    {
        return false;
    }
    FAttachChainWalk Walk;
    Walk.Visit(this);
    // The walk ends at the first repeat, so a looping chain that does not contain TestComp returns
    // false.
    for (const USceneComponent* Parent = AttachParent; Parent != nullptr && Walk.Visit(Parent); Parent = Parent->AttachParent)
    {
        if (Parent == TestComp)
        {
            return true;
        }
    }
    return false;
}

USceneComponent* USceneComponent::GetAttachTop() const
{
    FAttachChainWalk Walk;
    const USceneComponent* Top = this;
    Walk.Visit(Top);
    // Top stops at the last component before null or a repeat; an unattached component is its own
    // top, so the result is never null.
    while (Top->AttachParent != nullptr && Walk.Visit(Top->AttachParent))
    {
        Top = Top->AttachParent;
    }
    return const_cast<USceneComponent*>(Top);
}

AActor* USceneComponent::GetAttachTopOwner() const
{
    const USceneComponent* Top = GetAttachTop();
    // The owner of the top component, which may belong to another actor.
    return Top != nullptr ? Top->GetOwner() : nullptr;
}

bool USceneComponent::BreakAttachmentCycle()
{
    // Walks up from this component and cuts the first link that reaches a component already met.
    // Example: A to B to C to B: A, B and C are recorded, C's parent B is a repeat, so C is
    // detached from B, leaving A to B.
    FAttachChainWalk Walk;
    USceneComponent* Current = this;
    Walk.Visit(Current);
    while (Current->AttachParent != nullptr)
    {
        USceneComponent* Parent = Current->AttachParent;
        if (!Walk.Visit(Parent))
        {
            VT_LOG(LogSceneComponent, Warning, TEXT("Attachment of %s to %s closes a cycle; detaching it"),
                   *Current->GetPathName(), *Parent->GetPathName());
            // Removed from the parent's list as well, so both sides of the link agree.
            Parent->AttachChildren.RemoveSingle(Current);
            Current->AttachParent = nullptr;
            Current->AttachSocketName = NAME_None;
            // Only one link is cut; true reports that a cut happened.
            return true;
        }
        Current = Parent;
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// Attachment

namespace
{
// The refusal texts put the names in apostrophes, which the text formatter reads as quotes
// around "{0}" (leaving the placeholder unfilled). The localized pattern's apostrophes are
// doubled, so they show as written and the placeholders are filled.
FText FormatRefusal(const TCHAR* Source, const TCHAR* Key, const FTextOrderedArguments& Arguments)
{
    const FText Localized = FText::CreateLocalizedText(Source, LocNamespace, Key);
    const FText Pattern = FText::FromString(Localized.ToString().Replace(TEXT("'"), TEXT("''")));
    return FText::Format(Pattern, Arguments);
}

FTextOrderedArguments PathNames(std::initializer_list<const USceneComponent*> Components)
{
    FTextOrderedArguments Arguments;
    for (const USceneComponent* Component : Components)
    {
        Arguments.Add(FText::FromString(GetPathNameSafe(Component)));
    }
    return Arguments;
}
} // namespace

FText USceneComponent::MakeAttachToSelfWarning(const USceneComponent* Component)
{
    return FormatRefusal(TEXT("AttachTo: '{0}' cannot be attached to itself. Aborting."), TEXT("AttachToSelfWarning"),
                         PathNames({Component}));
}

FText USceneComponent::MakeAttachCycleWarning(const USceneComponent* Parent, const USceneComponent* Component)
{
    return FormatRefusal(TEXT("AttachTo: '{0}' already attached to '{1}', would form cycle. Aborting."),
                         TEXT("AttachCycleWarning"), PathNames({Parent, Component}));
}

FText USceneComponent::MakeNoStaticToDynamicWarning(const USceneComponent* Parent, const USceneComponent* Component)
{
    FTextOrderedArguments Arguments = PathNames({Parent});
    // Placeholder {1} is filled with empty text and {2} with the component's path, so three
    // arguments match the pattern's three placeholders.
    Arguments.Add(FText::GetEmptyText());
    Arguments.Add(FText::FromString(GetPathNameSafe(Component)));
    return FormatRefusal(TEXT("AttachTo: '{0}' is not static {1}, cannot attach '{2}' which is static to it. Aborting."),
                         TEXT("NoStaticToDynamicWarning"), Arguments);
}

bool USceneComponent::AttachTo(USceneComponent* Parent, FName InSocketName, EAttachLocation::Type AttachType,
                               bool bWeldSimulatedBodies)
{
    // A null parent is refused without a log entry.
    if (Parent == nullptr)
    {
        return false;
    }
    // Already attached to the same parent and socket and listed there: success with nothing
    // changed, not even the world transform.
    if (Parent == AttachParent && InSocketName == AttachSocketName && Parent->AttachChildren.Contains(this))
    {
        return true;
    }
    // Self-attachment is refused and logged.
    if (Parent == this)
    {
        AddToPIELog(MakeAttachToSelfWarning(this));
        return false;
    }
    // If the parent's chain already contains this component, attaching would close a loop.
    if (Parent->IsAttachedTo(this))
    {
        AddToPIELog(MakeAttachCycleWarning(Parent, this));
        return false;
    }
    // The parent may veto the child or socket; the base class accepts every pair.
    if (!Parent->CanAttachAsChild(this, InSocketName))
    {
        return false;
    }
    // A static component may not hang under a non-static parent, except while its owner runs its
    // construction script.
    if (Mobility == EComponentMobility::Static && Parent->Mobility != EComponentMobility::Static)
    {
        const AActor* Owner = GetOwner();
        if (Owner == nullptr || !Owner->bRunningUserConstructionScript)
        {
            AddToPIELog(MakeNoStaticToDynamicWarning(Parent, this));
            return false;
        }
    }
    // Templates attach only to templates, and instances only to instances.
    if (IsTemplate() != Parent->IsTemplate())
    {
        return false;
    }

    // The former index is remembered, so reattaching to the same parent keeps the child's place in
    // the list.
    int32 LastAttachIndex = INDEX_NONE;
    Parent->AttachChildren.Find(this, LastAttachIndex);

    // The detach skips its overlap update, since this method refreshes overlaps at the end; the
    // old value is restored so an enclosing call keeps its own setting.
    const bool bSavedSuppress = bDetachSuppressesOverlapUpdate;
    bDetachSuppressesOverlapUpdate = true;
    // With KeepWorldPosition the detach writes the world values into the relative fields and
    // recomputes ComponentToWorld from them, so the world transform is unchanged for the switch
    // below.
    DetachFromParent(AttachType == EAttachLocation::KeepWorldPosition);
    bDetachSuppressesOverlapUpdate = bSavedSuppress;

    // A body that simulates physics and is not welded ends up detached and the call returns false.
    if (!bWeldSimulatedBodies && IsSimulatingPhysics())
    {
        const UWorld* World = GetWorld();
        if (World != nullptr && World->IsGameWorld())
        {
            if (AttachType != EAttachLocation::KeepWorldPosition)
            {
                // Placed as if attached, but a simulating body stays free of the parent.
                const FTransform AsAttached = CalcNewComponentToWorld(GetRelativeTransform(), Parent);
                // The component is now unparented, so its relative fields hold world values and
                // UpdateComponentToWorld maps them straight to world.
                RelativeLocation = AsAttached.GetTranslation();
                RelativeRotation = AsAttached.GetRotation().ToRotator();
                RelativeScale3D = AsAttached.GetScale3D();
                UpdateComponentToWorld();
            }
            return false;
        }
    }

    // This component then ticks after its parent.
    PrimaryComponentTick.AddPrerequisite(Parent, Parent->PrimaryComponentTick);

    AttachParent = Parent;
    AttachSocketName = InSocketName;
    // The hook runs once the fields are set, before the component is added to the parent's list.
    OnAttachmentChanged();

    if (LastAttachIndex != INDEX_NONE)
    {
        // Inserted back at its former place; otherwise appended at the end.
        Parent->AttachChildren.Insert(this, LastAttachIndex);
    }
    else
    {
        Parent->AttachChildren.Add(this);
    }

    switch (AttachType)
    {
    case EAttachLocation::KeepWorldPosition:
    {
        // ComponentToWorld still holds the pre-attach world transform, which is expressed relative
        // to the socket; each absolute part keeps its world value instead.
        const FTransform SocketTransform = Parent->GetSocketTransform(AttachSocketName);
        const FTransform Relative = ComponentToWorld.GetRelativeTransform(SocketTransform);
        RelativeLocation = bAbsoluteLocation ? ComponentToWorld.GetTranslation() : Relative.GetTranslation();
        RelativeRotation = (bAbsoluteRotation ? ComponentToWorld.GetRotation() : Relative.GetRotation()).ToRotator();
        RelativeScale3D = bAbsoluteScale ? ComponentToWorld.GetScale3D() : Relative.GetScale3D();
        break;
    }
    case EAttachLocation::SnapToTarget:
    {
        // A snap zeroes the offset, so the world location and rotation become the socket's. Scale
        // is kept when absolute; otherwise it becomes the socket's scale relative to the parent
        // component, which with this class's GetSocketTransform is (1,1,1).
        RelativeLocation = FVector(0.f);
        RelativeRotation = FRotator(0.f);
        if (bAbsoluteScale)
        {
            RelativeScale3D = ComponentToWorld.GetScale3D();
        }
        else
        {
            const FTransform SocketTransform = Parent->GetSocketTransform(AttachSocketName);
            RelativeScale3D = SocketTransform.GetRelativeTransform(Parent->ComponentToWorld).GetScale3D();
        }
        break;
    }
    // KeepRelativeOffset leaves the relative fields as they were.
    default:
        break;
    }

    // The parent is told before the world transform is recomputed.
    Parent->OnChildAttached(this);
    // The parent is passed explicitly; it is the same as the freshly set AttachParent.
    UpdateComponentToWorldWithParent(Parent);

    if (IsRegistered())
    {
        UpdateOverlaps();
    }
    return true;
}

void USceneComponent::K2_AttachTo(USceneComponent* InParent, FName InSocketName, uint8 AttachType, bool bWeldSimulatedBodies)
{
    // Any value above SnapToTarget falls back to KeepRelativeOffset before it is cast to the enum.
    const EAttachLocation::Type Rule =
        AttachType <= EAttachLocation::SnapToTarget ? EAttachLocation::Type(AttachType) : EAttachLocation::KeepRelativeOffset;
    AttachTo(InParent, InSocketName, Rule, bWeldSimulatedBodies);
}

bool USceneComponent::SnapTo(USceneComponent* InParent, FName InSocketName)
{
    // No welding, so a simulating body ends up detached.
    return AttachTo(InParent, InSocketName, EAttachLocation::SnapToTarget, false);
}

void USceneComponent::DetachFromParent(bool bMaintainWorldPosition)
{
    USceneComponent* Parent = AttachParent;
    // Unattached: nothing happens, not even an overlap update.
    if (Parent == nullptr)
    {
        return;
    }

    // Both objects are marked modified before their attachment fields change.
    Modify();
    Parent->Modify();
    // Drops the tick prerequisite that AttachTo added.
    PrimaryComponentTick.DropPrerequisite(Parent, Parent->PrimaryComponentTick);
    Parent->AttachChildren.RemoveSingle(this);
    Parent->OnChildDetached(this);

    AttachParent = nullptr;
    AttachSocketName = NAME_None;
    OnAttachmentChanged();

    // With no parent left, the world values become the relative values; without this the component
    // would jump to its old relative values taken as world.
    if (bMaintainWorldPosition)
    {
        RelativeLocation = ComponentToWorld.GetTranslation();
        RelativeRotation = ComponentToWorld.GetRotation().ToRotator();
        RelativeScale3D = ComponentToWorld.GetScale3D();
    }

    UpdateComponentToWorld();
    // AttachTo sets bDetachSuppressesOverlapUpdate while it detaches, so overlaps are refreshed
    // once, at the end of the attach.
    if (IsRegistered() && !bDetachSuppressesOverlapUpdate)
    {
        UpdateOverlaps();
    }
}

bool USceneComponent::CanAttachAsChild(USceneComponent* ChildComponent, FName SocketName) const
{
    (void)ChildComponent;
    (void)SocketName;
    // Every child and socket is accepted here.
    return true;
}

void USceneComponent::OnAttachmentChanged()
{
}

void USceneComponent::OnChildAttached(USceneComponent* ChildComponent)
{
    (void)ChildComponent;
}

void USceneComponent::OnChildDetached(USceneComponent* ChildComponent)
{
    (void)ChildComponent;
}

// ---------------------------------------------------------------------------------------
// Registration, loading and destruction

void USceneComponent::PostLoad()
{
    Super::PostLoad();
    // Cycles in loaded data are cut before any transform walk follows the chain.
    BreakAttachmentCycle();
}

void USceneComponent::OnRegister()
{
    // A cut may clear AttachParent, so it is tested again before reattaching.
    if (AttachParent != nullptr)
    {
        BreakAttachmentCycle();
    }
    if (AttachParent != nullptr)
    {
        // Reattaches to the stored parent so the parent's list contains this component; if it is
        // already listed with the same socket, AttachTo returns at once.
        AttachTo(AttachParent, AttachSocketName, EAttachLocation::KeepRelativeOffset);
    }
    // The base registration runs only after the attachment is in place.
    Super::OnRegister();
}

void USceneComponent::OnComponentDestroyed()
{
    Super::OnComponentDestroyed();
    // Pending scoped updates are dropped; a later EndScopedMovementUpdate finds the stack empty
    // and returns.
    ScopedMovementStack.Empty();
    // Detached without keeping the world position.
    DetachFromParent(false);
}

void USceneComponent::BeginDestroy()
{
    // Emptied in place: nothing may be told of a volume change from here on.
    typedef FMulticastDelegate<void(APhysicsVolume*)> FVolumeChangedDelegate;
    // The delegate is destroyed and rebuilt in place, leaving it with no bindings.
    PhysicsVolumeChangedDelegate.~FVolumeChangedDelegate();
    new (&PhysicsVolumeChangedDelegate) FVolumeChangedDelegate();
    // The base teardown runs after the delegate is emptied.
    Super::BeginDestroy();
}

void USceneComponent::DestroyComponent(bool bPromoteChildren)
{
    AActor* Owner = GetOwner();
    // Children are promoted only when asked and only with an owner; otherwise the base destruction
    // runs directly.
    if (bPromoteChildren && Owner != nullptr)
    {
        Owner->Modify();

        USceneComponent* ChildToPromote = nullptr;
        // The first listed child is chosen; editor-only children are skipped in favour of the next
        // non-null, non-editor one.
        if (AttachChildren.Num() > 0)
        {
            ChildToPromote = AttachChildren[0];
            if (ChildToPromote != nullptr && IsEditorOnlyComponent(ChildToPromote))
            {
                ChildToPromote = nullptr;
                for (int32 Index = 1; Index < AttachChildren.Num(); ++Index)
                {
                    USceneComponent* Candidate = AttachChildren[Index];
                    if (Candidate != nullptr && !IsEditorOnlyComponent(Candidate))
                    {
                        ChildToPromote = Candidate;
                        break;
                    }
                }
            }
        }

        // When this is the owner's root, the promoted child becomes root. Without one, a plain
        // scene component is made with this component's mobility at its world location and
        // rotation.
        if (Owner->GetRootComponent() == this)
        {
            if (ChildToPromote == nullptr)
            {
                ChildToPromote = NewObject<USceneComponent>(Owner, USceneComponent::StaticClass(),
                                                            FName(TEXT("DefaultSceneRoot")), RF_Transactional);
                ChildToPromote->Mobility = Mobility;
                // The new component is unattached, so these world values become its relative
                // values.
                ChildToPromote->SetWorldLocationAndRotation(GetComponentLocation(), GetComponentRotation());
                // Made inside the owner, the new root is already among its components.
                ChildToPromote->RegisterComponent();
            }
            Owner->RootComponent = ChildToPromote;
        }
        else if (AttachParent != nullptr)
        {
            // An attached non-root component leaves the parent keeping its world position, and the
            // promoted child takes its index in the parent's list.
            USceneComponent* Parent = AttachParent;
            const int32 FormerIndex = Parent->AttachChildren.Find(this);
            DetachFromParent(true);
            if (ChildToPromote != nullptr)
            {
                ChildToPromote->AttachTo(Parent, NAME_None, EAttachLocation::KeepWorldPosition);
                // Only when the attach succeeded. The index is clamped to the list length.
                // Example: this at index 2 of 4 leaves 3; the attach appends the child as a 4th
                // entry; removing it leaves 3; Clamp(2, 0, 3) = 2 puts it at index 2.
                if (ChildToPromote->AttachParent == Parent && FormerIndex != INDEX_NONE)
                {
                    Parent->AttachChildren.RemoveSingle(ChildToPromote);
                    const int32 Index = FMath::Clamp(FormerIndex, 0, Parent->AttachChildren.Num());
                    Parent->AttachChildren.Insert(ChildToPromote, Index);
                }
            }
        }

        // Copied because detaching and attaching change AttachChildren during the loop.
        const TArray<USceneComponent*> Children = AttachChildren;
        for (USceneComponent* Child : Children)
        {
            if (Child == nullptr)
            {
                continue;
            }
            // Each child is detached keeping its world position; a promoted root child stays
            // unattached as the new root.
            Child->DetachFromParent(true);
            // The remaining children move under the promoted child; with no promoted child they
            // stay detached at their world positions.
            if (Child != ChildToPromote && ChildToPromote != nullptr)
            {
                Child->AttachTo(ChildToPromote, NAME_None, EAttachLocation::KeepWorldPosition);
            }
        }
    }

    // The base destruction always runs, with or without promotion.
    Super::DestroyComponent(bPromoteChildren);
}

void USceneComponent::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    // Packages older than the rename version carry the values in the deprecated fields, so they
    // are copied after the base load.
    if (Ar.IsLoading() && Ar.GetPackageFileVersion() < VersionSceneComponentRenamedTranslation)
    {
        RelativeLocation = RelativeTranslation;
        bAbsoluteLocation = bAbsoluteTranslation;
    }
}

void USceneComponent::PostInterpChange(UProperty* PropertyThatChanged)
{
    // Among interpolated properties, only a scale change triggers a world update here.
    if (PropertyThatChanged != nullptr && PropertyThatChanged->GetFName() == FName(TEXT("RelativeScale3D")))
    {
        UpdateComponentToWorld();
    }
}

// ---------------------------------------------------------------------------------------
// Bounds

FBoxSphereBounds USceneComponent::CalcBounds(const FTransform& LocalToWorld) const
{
    // Point bounds at the world location: zero extent and zero radius.
    return FBoxSphereBounds(LocalToWorld.GetTranslation(), FVector(0.f), 0.f);
}

FBoxSphereBounds USceneComponent::CalcLocalBounds() const
{
    // The same bounds at the identity, so the origin is zero.
    return CalcBounds(FTransform::Identity);
}

void USceneComponent::UpdateBounds()
{
    // Copies the parent's bounds; PropagateTransformUpdate updates the parent's bounds before it
    // updates its children.
    if (bUseAttachParentBound && AttachParent != nullptr)
    {
        Bounds = AttachParent->Bounds;
    }
    else
    {
        Bounds = CalcBounds(ComponentToWorld);
    }
}

void USceneComponent::CalcBoundingCylinder(float& CylinderRadius, float& CylinderHalfHeight) const
{
    // The radius is the horizontal diagonal of the box extent. Example: extent (3,4,10) gives
    // radius 5 and half-height 10.
    CylinderRadius = FMath::Sqrt(Bounds.BoxExtent.X * Bounds.BoxExtent.X + Bounds.BoxExtent.Y * Bounds.BoxExtent.Y);
    CylinderHalfHeight = Bounds.BoxExtent.Z;
}

// ---------------------------------------------------------------------------------------
// Visibility

namespace
{
// Depth-first walk of the descendants with an explicit stack; Visit runs on each.
template <typename FVisit>
void ForEachDescendant(USceneComponent* Root, FVisit&& Visit)
{
    TArray<USceneComponent*> Stack;
    // Room for at least 32 entries, or for the direct children if there are more.
    Stack.Reserve(FMath::Max(32, Root->AttachChildren.Num()));
    auto PushChildren = [&Stack](USceneComponent* Parent) {
        for (USceneComponent* Child : Parent->AttachChildren)
        {
            if (Child != nullptr && Child->AttachParent == Parent)
            {
                Stack.Push(Child);
            }
        }
    };
    PushChildren(Root);
    while (Stack.Num() > 0)
    {
        // Last in, first out, so siblings are visited in reverse of their listed order; Pop(false)
        // keeps the allocation.
        USceneComponent* Current = Stack.Pop(false);
        // Each component is visited before its children are pushed, so its change comes before its
        // descendants are reached.
        Visit(Current);
        PushChildren(Current);
    }
}
} // namespace

void USceneComponent::SetVisibility(bool bNewVisibility, bool bPropagateToChildren)
{
    // The render state is rebuilt only on a real change; propagation runs either way.
    if (bVisible != bNewVisibility)
    {
        bVisible = bNewVisibility;
        RequestRenderStateRecreate();
    }
    if (bPropagateToChildren)
    {
        // Descendants are set one by one without their own propagation, since the walk already
        // covers every level.
        ForEachDescendant(this, [bNewVisibility](USceneComponent* Child) { Child->SetVisibility(bNewVisibility, false); });
    }
}

void USceneComponent::SetHiddenInGame(bool bNewHidden, bool bPropagateToChildren)
{
    if (bHiddenInGame != bNewHidden)
    {
        bHiddenInGame = bNewHidden;
        RequestRenderStateRecreate();
    }
    if (bPropagateToChildren)
    {
        ForEachDescendant(this, [bNewHidden](USceneComponent* Child) {
            // Only primitives take the flag; other descendants are walked through unchanged.
            if (IsPrimitive(Child))
            {
                Child->SetHiddenInGame(bNewHidden, false);
            }
        });
    }
}

void USceneComponent::ToggleVisibility(bool bPropagateToChildren)
{
    SetVisibility(!bVisible, bPropagateToChildren);
}

bool USceneComponent::IsVisible() const
{
    // Visible only when the visibility flag is set and the component is not hidden in game.
    return bVisible && !bHiddenInGame;
}

bool USceneComponent::GetVisibleFlag() const
{
    // The raw flag, ignoring bHiddenInGame.
    return bVisible;
}

bool USceneComponent::MayRender() const
{
    const UWorld* World = GetWorld();
    // No world, or a world that does not apply game hidden flags, gives false.
    if (World == nullptr || !World->AppliesGameHiddenFlags())
    {
        return false;
    }
    const AActor* Owner = GetOwner();
    // A hidden owner prevents rendering; a component with no owner is allowed.
    return Owner == nullptr || !Owner->bHidden;
}

bool USceneComponent::ShouldRender() const
{
    return MayRender() && IsVisible() && bVisible;
}

bool USceneComponent::IsAllowedByDetailMode() const
{
    // The engine's current detail mode; the highest while no setting exists.
    int32 EngineDetailMode = DM_High;
    // The console variable is looked up on every call, so a change takes effect at once.
    if (const IConsoleVariable* Variable = FConsoleManager::Get().FindVariable(TEXT("r.DetailMode")))
    {
        EngineDetailMode = Variable->GetIntValue();
    }
    // Allowed when the component's mode is at or below the engine's current mode.
    return int32(DetailMode) <= EngineDetailMode;
}

// ---------------------------------------------------------------------------------------
// Mobility

void USceneComponent::SetMobility(EComponentMobility::Type NewMobility)
{
    // An unchanged mobility takes no lock and does not touch children.
    if (NewMobility == Mobility)
    {
        return;
    }
    // The lock is held for the whole change, including the recursive changes to children.
    FNavOctreeIndex::FScopedLock NavigationLock(GetWorld());
    Mobility = NewMobility;
    // Only Movable propagates down; switching to another mobility leaves children as they are.
    if (NewMobility == EComponentMobility::Movable)
    {
        for (int32 Index = 0; Index < AttachChildren.Num(); ++Index)
        {
            USceneComponent* Child = AttachChildren[Index];
            if (Child != nullptr && Child->AttachParent == this)
            {
                Child->SetMobility(EComponentMobility::Movable);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// Overlaps and the physics volume

void USceneComponent::UpdateOverlaps(const TArray<FOverlapInfo>* PendingOverlaps, bool bDoNotifies,
                                     const TArray<FOverlapInfo>* OverlapsAtEndLocation)
{
    (void)PendingOverlaps;
    (void)OverlapsAtEndLocation;
    // While deferring, EndScopedMovementUpdate calls this later with the pending overlaps.
    if (IsDeferringMovementUpdates())
    {
        return;
    }
    // The overlap lists are not used here; only the physics volume is refreshed.
    if (bShouldUpdatePhysicsVolume)
    {
        UpdatePhysicsVolume(bDoNotifies);
    }
    // Recurses into each child that names this component as its parent.
    for (int32 Index = 0; Index < AttachChildren.Num(); ++Index)
    {
        USceneComponent* Child = AttachChildren[Index];
        if (Child != nullptr && Child->AttachParent == this)
        {
            Child->UpdateOverlaps(nullptr, bDoNotifies, nullptr);
        }
    }
}

APhysicsVolume* USceneComponent::GetPhysicsVolume() const
{
    // The stored volume if set, otherwise the world's default, or null without a world.
    if (PhysicsVolume != nullptr)
    {
        return PhysicsVolume;
    }
    if (UWorld* World = GetWorld())
    {
        return World->GetDefaultPhysicsVolume();
    }
    return nullptr;
}

void USceneComponent::UpdatePhysicsVolume(bool bTriggerNotifiers)
{
    UWorld* World = GetWorld();
    // The flag, a pending kill or a missing world stops the update with the stored volume
    // unchanged.
    if (!bShouldUpdatePhysicsVolume || IsPendingKill() || World == nullptr)
    {
        return;
    }

    // The default volume is the starting choice; an overlapped volume of higher priority replaces
    // it.
    APhysicsVolume* Best = World->GetDefaultPhysicsVolume();
    if (World->GetNonDefaultPhysicsVolumeCount() > 0)
    {
        // A quick bounds test first: the overlap query only runs when some volume may touch.
        bool bAnyPotentialOverlap = false;
        // Weak references: volumes that are gone or have no root component are skipped.
        for (const TWeakObjectPtr<APhysicsVolume>& VolumeRef : World->PhysicsVolumeRefs)
        {
            const APhysicsVolume* Volume = VolumeRef.Get();
            const USceneComponent* VolumeRoot = Volume != nullptr ? Volume->GetRootComponent() : nullptr;
            if (VolumeRoot == nullptr)
            {
                continue;
            }
            const FBoxSphereBounds& Other = VolumeRoot->Bounds;
            // Spheres first: the KINDA_SMALL_NUMBER margin lets spheres that just touch pass.
            const float RadiusSum = Bounds.SphereRadius + Other.SphereRadius + KINDA_SMALL_NUMBER;
            if ((Bounds.Origin - Other.Origin).SizeSquared() > RadiusSum * RadiusSum)
            {
                continue;
            }
            const FVector Distance = Bounds.Origin - Other.Origin;
            // Then the boxes must overlap on all three axes. Example: origins 10 apart on X with
            // extents 4 and 5 give 10 > 9, so there is no overlap.
            if (FMath::Abs(Distance.X) <= Bounds.BoxExtent.X + Other.BoxExtent.X
                && FMath::Abs(Distance.Y) <= Bounds.BoxExtent.Y + Other.BoxExtent.Y
                && FMath::Abs(Distance.Z) <= Bounds.BoxExtent.Z + Other.BoxExtent.Z)
            {
                bAnyPotentialOverlap = true;
                break;
            }
        }

        if (bAnyPotentialOverlap)
        {
            // Collision queries come with the physics scene; until then they find nothing.
            TArray<APhysicsVolume*> Overlapped;
            for (APhysicsVolume* Volume : Overlapped)
            {
                // Priority must be strictly higher, so on a tie the volume met first is kept.
                if (Volume != nullptr && (Best == nullptr || Volume->Priority > Best->Priority))
                {
                    Best = Volume;
                }
            }
        }
    }

    // Always handed on; the notifier flag decides whether anyone is told.
    SetPhysicsVolume(Best, bTriggerNotifiers);
}

void USceneComponent::SetPhysicsVolume(APhysicsVolume* NewVolume, bool bTriggerNotifiers)
{
    // Without notifiers the volume is just stored, even when it is unchanged.
    if (!bTriggerNotifiers)
    {
        PhysicsVolume = NewVolume;
        return;
    }
    if (NewVolume == PhysicsVolume)
    {
        return;
    }
    AActor* Owner = GetOwner();
    if (PhysicsVolume != nullptr && Owner != nullptr)
    {
        // The owner leaves the old volume first; the delegate then receives the new volume while
        // PhysicsVolume still holds the old one.
        PhysicsVolume->ActorLeavingVolume(Owner);
    }
    PhysicsVolumeChangedDelegate.Broadcast(NewVolume);
    PhysicsVolume = NewVolume;
    if (PhysicsVolume != nullptr && Owner != nullptr)
    {
        // Entry is reported only after the field holds the new volume.
        PhysicsVolume->ActorEnteredVolume(Owner);
    }
}

// ---------------------------------------------------------------------------------------
// Replication (client side)

void USceneComponent::OnRep_Transform()
{
    // Only a flag is set; PostNetReceive applies it once every property in the update has arrived,
    // so location, rotation and scale take effect together.
    bNetUpdateTransform = true;
}

void USceneComponent::OnRep_Visibility(bool OldValue)
{
    // The old value is put back, so SetVisibility sees a change and recreates the render state.
    const bool bReceived = bVisible;
    bVisible = OldValue;
    SetVisibility(bReceived, false);
}

void USceneComponent::PreNetReceive()
{
    Super::PreNetReceive();
    // Snapshot taken before replicated values overwrite the attachment fields.
    NetOldAttachParent = AttachParent;
    NetOldAttachSocketName = AttachSocketName;
}

void USceneComponent::PostNetReceive()
{
    Super::PostNetReceive();

    AActor* Owner = GetOwner();
    USceneComponent* OwnerRoot = Owner != nullptr ? Owner->GetRootComponent() : nullptr;
    // A non-root component received with no parent is placed under its owner's root, which may
    // itself be null.
    if (AttachParent == nullptr && OwnerRoot != this)
    {
        AttachParent = OwnerRoot;
    }
    else if (AttachParent == NetOldAttachParent && AttachSocketName == NetOldAttachSocketName && bNetUpdateTransform)
    {
        // Same attachment and a changed transform: the world transform is updated now, skipping
        // the physics move.
        UpdateComponentToWorldWithParent(AttachParent, true);
        bNetUpdateTransform = false;
    }

    // Back to the previous attachment, so that AttachTo performs (and checks) the change.
    USceneComponent* ReceivedParent = AttachParent;
    const FName ReceivedSocket = AttachSocketName;
    // The old attachment is restored so AttachTo sees the change, detaches from the old parent and
    // updates both child lists; NetOld then holds the received values.
    AttachParent = NetOldAttachParent;
    AttachSocketName = NetOldAttachSocketName;
    NetOldAttachParent = ReceivedParent;
    NetOldAttachSocketName = ReceivedSocket;
    AttachTo(ReceivedParent, ReceivedSocket, EAttachLocation::KeepRelativeOffset, false);

    // Still set when the attachment branch above did not consume it; the update runs against the
    // parent AttachTo left in place.
    if (bNetUpdateTransform)
    {
        UpdateComponentToWorldWithParent(AttachParent, true);
        bNetUpdateTransform = false;
    }
}

// ---------------------------------------------------------------------------------------
// Deferred movement

void USceneComponent::BeginScopedMovementUpdate(FScopedMovementUpdate& ScopedUpdate)
{
    // Scopes nest; the innermost is last on the stack.
    ScopedMovementStack.Push(&ScopedUpdate);
}

void USceneComponent::EndScopedMovementUpdate(FScopedMovementUpdate& CompletedScope)
{
    (void)CompletedScope;
    // An empty stack, as after OnComponentDestroyed, means nothing to apply.
    if (ScopedMovementStack.Num() == 0)
    {
        return;
    }

    // The innermost scope is popped, whichever scope is passed in.
    FScopedMovementUpdate* CurrentScopedUpdate = ScopedMovementStack.Pop(false);
    if (ScopedMovementStack.Num() > 0)
    {
        // An inner scope only merges into the enclosing one; only the outermost applies its
        // results.
        ScopedMovementStack.Last()->OnInnerScopeComplete(*CurrentScopedUpdate);
        return;
    }

    const TArray<FOverlapInfo>* OverlapsAtEnd = CurrentScopedUpdate->GetOverlapsAtEnd();
    // A dirty transform runs the propagation deferred earlier, then refreshes overlaps with the
    // gathered lists.
    if (CurrentScopedUpdate->IsTransformDirty())
    {
        PropagateTransformUpdate(true, false);
        UpdateOverlaps(&CurrentScopedUpdate->GetPendingOverlaps(), true, OverlapsAtEnd);
    }
    else if (CurrentScopedUpdate->GetPendingOverlaps().Num() > 0 || OverlapsAtEnd != nullptr)
    {
        // The component may have moved away and back, touching things on the way.
        UpdateOverlaps(&CurrentScopedUpdate->GetPendingOverlaps(), true, OverlapsAtEnd);
    }

    // Blocking hits are dispatched after transform and overlaps, and only when there is an owner.
    if (CurrentScopedUpdate->GetBlockingHits().Num() > 0)
    {
        if (AActor* Owner = GetOwner())
        {
            for (const FHitResult& Hit : CurrentScopedUpdate->GetBlockingHits())
            {
                DispatchBlockingHit(*Owner, Hit);
            }
        }
    }
}

// Empty here; EndScopedMovementUpdate calls it once for each blocking hit.
void USceneComponent::DispatchBlockingHit(AActor& Owner, const FHitResult& BlockingHit)
{
    (void)Owner;
    (void)BlockingHit;
}

// ---------------------------------------------------------------------------------------
// Component instance data

FActorComponentInstanceData* USceneComponent::CaptureInstanceData()
{
    const AActor* Owner = GetOwner();
    // Data is captured only when some child shares the owner and was not made by the construction
    // script, since those attachments must be restored after it reruns.
    for (const USceneComponent* Child : AttachChildren)
    {
        if (Child != nullptr && Child->GetOwner() == Owner && !Child->IsCreatedByConstructionScript())
        {
            return new FSceneComponentInstanceData(this);
        }
    }
    return Super::CaptureInstanceData();
}

FName USceneComponent::GetInstanceDataTypeName() const
{
    // Built once and shared by every call.
    static const FName TypeName(TEXT("SceneComponentInstanceData"));
    return TypeName;
}

FSceneComponentInstanceData::FSceneComponentInstanceData(const USceneComponent* SourceComponent)
    : FActorComponentInstanceData(SourceComponent)
{
    const AActor* Owner = SourceComponent->GetOwner();
    // Children are gathered from the end of the list backwards, under the same filter as
    // CaptureInstanceData.
    for (int32 Index = SourceComponent->AttachChildren.Num() - 1; Index >= 0; --Index)
    {
        USceneComponent* Child = SourceComponent->AttachChildren[Index];
        if (Child != nullptr && Child->GetOwner() == Owner && !Child->IsCreatedByConstructionScript())
        {
            AttachedChildren.Add(Child);
        }
    }
}

void FSceneComponentInstanceData::ApplyToComponent(UActorComponent* Component, ECacheApplyPhase CacheApplyPhase)
{
    FActorComponentInstanceData::ApplyToComponent(Component, CacheApplyPhase);

    USceneComponent* SceneComponent = static_cast<USceneComponent*>(Component);
    // When this phase restores saved properties, the world transform is recomputed from them
    // first.
    if (RestoresSavedProperties(CacheApplyPhase))
    {
        SceneComponent->UpdateComponentToWorld();
    }
    // Children are reattached in the order they were gathered, keeping their relative offsets; a
    // null entry is skipped.
    for (USceneComponent* Child : AttachedChildren)
    {
        if (Child != nullptr)
        {
            Child->AttachTo(SceneComponent, NAME_None, EAttachLocation::KeepRelativeOffset);
        }
    }
}

void FSceneComponentInstanceData::FindAndReplaceInstances(const TMap<UObject*, UObject*>& OldToNewInstanceMap)
{
    for (USceneComponent*& Child : AttachedChildren)
    {
        // A child with a replacement in the map is swapped for it; unmapped children are kept.
        if (UObject* const* NewChild = OldToNewInstanceMap.Find(Child))
        {
            Child = static_cast<USceneComponent*>(*NewChild);
        }
    }
}
