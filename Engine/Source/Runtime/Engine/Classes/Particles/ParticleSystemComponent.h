// UParticleSystemComponent: the primitive component that plays a particle system in a
// world. Until it runs emitter instances of its own, the beam operations keep the last
// source and target point given for each emitter index, which is what a beam emitter
// would read from its instance when it next updates.
#pragma once

#include "Components/PrimitiveComponent.h"
#include "Containers/Map.h"
#include "Math/Vector.h"

class UParticleSystemComponent : public UPrimitiveComponent
{
    VT_DECLARE_CLASS(UParticleSystemComponent, UPrimitiveComponent, 0, 0, "/Script/Engine", "Engine")
public:
    explicit UParticleSystemComponent(const FObjectInitializer& ObjectInitializer);

    // The beam end points set for one emitter, with the source or target index they were
    // set for.
    struct FBeamPoints
    {
        bool bHasSource = false;
        FVector SourcePoint = FVector(0.f, 0.f, 0.f);
        int32 SourceIndex = 0;
        bool bHasTarget = false;
        FVector TargetPoint = FVector(0.f, 0.f, 0.f);
        int32 TargetIndex = 0;
    };

    // Sets the source point of the beam of emitter EmitterIndex; a negative index does
    // nothing.
    virtual void SetBeamSourcePoint(int32 EmitterIndex, FVector NewSourcePoint, int32 SourceIndex);
    // Sets the target point of the beam of emitter EmitterIndex; a negative index does
    // nothing.
    virtual void SetBeamTargetPoint(int32 EmitterIndex, FVector NewTargetPoint, int32 TargetIndex);

    // The points set for EmitterIndex; null when none was ever set for it.
    const FBeamPoints* GetBeamPoints(int32 EmitterIndex) const;

private:
    // By emitter index.
    TMap<int32, FBeamPoints> BeamPoints;
};
