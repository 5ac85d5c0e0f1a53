/*
 * An actor whose root is an overlap-all primitive that raises overlap events; EncompassesPoint
 * decides containment from the distance between a point and that primitive's collision.
 */
#include "GameFramework/Volume.h"

#include "Components/PrimitiveComponent.h"
#include "UObject/CoreStructs.h"
#include "UObject/ReflectionTraits.h"

AVolume::AVolume(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    BrushComponent = ObjectInitializer.CreateDefaultSubobject<UPrimitiveComponent>(this, FName(TEXT("BrushComponent0")));
    if (BrushComponent != nullptr)
    {
        BrushComponent->SetCollisionProfileName(FName(TEXT("OverlapAll")));
        BrushComponent->bGenerateOverlapEvents = true;
    }
    RootComponent = BrushComponent;
}

bool AVolume::EncompassesPoint(const FVector& Point, float SphereRadius, float* OutDistanceToPoint) const
{
    if (BrushComponent == nullptr)
    {
        return false;
    }
    FVector Closest;
    const float Distance = BrushComponent->GetDistanceToCollision(Point, Closest);
    if (OutDistanceToPoint != nullptr)
    {
        *OutDistanceToPoint = Distance;
    }
    // A point counts when its distance lies between 0 and SphereRadius, e.g. 30 with radius 50; a
    // negative distance counts as outside, and with radius 0 only distance 0 passes. The distance
    // is written out in every case.
    return Distance >= 0.0f && Distance <= SphereRadius;
}

VT_IMPLEMENT_CLASS(AVolume, UObject,
    VT_PROPERTY(BrushComponent, 0)
    VT_PROPERTY(BrushColor, 0)
    VT_PROPERTY(bColored, 0))
