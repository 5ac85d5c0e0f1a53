// UCapsuleComponent: a capsule of a radius and a half height (caps included), upright along
// the component's Z axis.
#pragma once

#include "Components/ShapeComponent.h"

class UCapsuleComponent : public UShapeComponent
{
    VT_DECLARE_CLASS(UCapsuleComponent, UShapeComponent, 0, 0, "/Script/Engine", "Engine")
public:
    explicit UCapsuleComponent(const FObjectInitializer& ObjectInitializer);

    // Half the height including the caps; never below CapsuleRadius.
    float CapsuleHalfHeight = 44.0f;
    float CapsuleRadius = 22.0f;
    // Legacy full height, read only from old packages.
    float CapsuleHeight = 0.0f;

    // Stores the radius and max(HalfHeight, Radius) and asks for new render state.
    void SetCapsuleSize(float InRadius, float InHalfHeight, bool bUpdateOverlaps = true);
    void SetCapsuleRadius(float Radius, bool bUpdateOverlaps = true) { SetCapsuleSize(Radius, CapsuleHalfHeight, bUpdateOverlaps); }
    void SetCapsuleHalfHeight(float HalfHeight, bool bUpdateOverlaps = true) { SetCapsuleSize(CapsuleRadius, HalfHeight, bUpdateOverlaps); }

    // The smallest absolute component of the world scale.
    float GetShapeScale() const;
    float GetScaledCapsuleRadius() const { return CapsuleRadius * GetShapeScale(); }
    float GetScaledCapsuleHalfHeight() const { return CapsuleHalfHeight * GetShapeScale(); }
    float GetUnscaledCapsuleRadius() const { return CapsuleRadius; }
    float GetUnscaledCapsuleHalfHeight() const { return CapsuleHalfHeight; }
};
