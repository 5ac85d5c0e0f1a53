// UShapeComponent: a simple collision volume, invisible in the game and drawn as a wire shape
// in debug views. UCapsuleComponent is the capsule every standing pawn is measured by.
#pragma once

#include "Components/PrimitiveComponent.h"
#include "Math/Color.h"
#include "UObject/CoreStructs.h"

class UShapeComponent : public UPrimitiveComponent
{
    VT_DECLARE_CLASS(UShapeComponent, UPrimitiveComponent, CLASS_Abstract, 0, "/Script/Engine", "Engine")
public:
    // Hidden in game, no dynamic shadow, not colliding when placed.
    explicit UShapeComponent(const FObjectInitializer& ObjectInitializer);

    // The colour the shape is drawn in.
    FColor ShapeColor = FColor(223, 149, 157, 255);
    bool bDrawOnlyIfSelected = false;
    bool bShouldCollideWhenPlacing = false;
};
