// FBoxSphereBounds: the box Origin ± BoxExtent and the sphere of SphereRadius about Origin.
#pragma once

#include "CoreTypes.h"
#include "Math/Vector.h"

struct FMatrix;
struct FTransform;

struct FBoxSphereBounds
{
    FVector Origin;
    FVector BoxExtent;
    float SphereRadius;

    FBoxSphereBounds() = default;
    constexpr FBoxSphereBounds(const FVector& InOrigin, const FVector& InBoxExtent, float InSphereRadius)
        : Origin(InOrigin), BoxExtent(InBoxExtent), SphereRadius(InSphereRadius)
    {
    }

    // The extent covers the transformed box; the radius grows with the largest axis scale.
    FBoxSphereBounds TransformBy(const FMatrix& M) const;
    FBoxSphereBounds TransformBy(const FTransform& Transform) const;
};

static_assert(sizeof(FBoxSphereBounds) == 28, "FBoxSphereBounds is two vectors and a radius");
