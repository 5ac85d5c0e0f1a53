/*
 * Supplies the default shape settings, the capsule's sizing rule and its scale rule.
 */
#include "Components/CapsuleComponent.h"

#include "Math/MathUtility.h"
#include "UObject/ReflectionTraits.h"

UShapeComponent::UShapeComponent(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    bHiddenInGame = true;
}

VT_IMPLEMENT_CLASS(UShapeComponent, UObject,
    VT_PROPERTY(ShapeColor, 0)
    VT_PROPERTY(bDrawOnlyIfSelected, 0)
    VT_PROPERTY(bShouldCollideWhenPlacing, 0))

UCapsuleComponent::UCapsuleComponent(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

void UCapsuleComponent::SetCapsuleSize(float InRadius, float InHalfHeight, bool bUpdateOverlaps)
{
    // Half height never drops below the radius: radius 50 with half height 30 stores 50, which
    // makes the capsule a sphere.
    CapsuleHalfHeight = FMath::Max(InHalfHeight, InRadius);
    CapsuleRadius = InRadius;
    // Rebuilding the render state makes the new size visible.
    RequestRenderStateRecreate();
    // No physics state exists to rebuild, so there are no overlaps to update either.
    (void)bUpdateOverlaps;
}

float UCapsuleComponent::GetShapeScale() const
{
    const FVector Scale = ComponentToWorld.GetScale3D();
    // The smallest absolute axis scale is used, so a scale of (2, -3, 1.5) gives 1.5, and a
    // mirrored axis counts as positive.
    return FMath::Min(FMath::Abs(Scale.X), FMath::Min(FMath::Abs(Scale.Y), FMath::Abs(Scale.Z)));
}

VT_IMPLEMENT_CLASS(UCapsuleComponent, UObject,
    VT_PROPERTY(CapsuleHalfHeight, CPF_Edit)
    VT_PROPERTY(CapsuleRadius, CPF_Edit)
    VT_PROPERTY(CapsuleHeight, 0))
