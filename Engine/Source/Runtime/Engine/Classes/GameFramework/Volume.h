// AVolume: an actor whose shape is its brush component; other systems ask whether a point
// lies inside it.
#pragma once

#include "GameFramework/Actor.h"
#include "Math/Color.h"

class UPrimitiveComponent;

class AVolume : public AActor
{
    VT_DECLARE_CLASS(AVolume, AActor, 0, 0, "/Script/Engine", "Engine")
public:
    // The brush component is the root, with the collision profile "OverlapAll" and overlap
    // events.
    explicit AVolume(const FObjectInitializer& ObjectInitializer);

    // Whether Point lies within SphereRadius of the brush's collision (distance 0 inside);
    // OutDistanceToPoint gets the distance (-1 when the brush has no collision body). False
    // without a brush.
    virtual bool EncompassesPoint(const FVector& Point, float SphereRadius = 0.0f, float* OutDistanceToPoint = nullptr) const;

    UPrimitiveComponent* BrushComponent = nullptr;
    // Editor drawing of the brush.
    FColor BrushColor;
    bool bColored = false;
};
