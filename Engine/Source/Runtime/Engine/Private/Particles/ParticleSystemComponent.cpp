/*
 * Keeps beam endpoints for each emitter in a map keyed by emitter index. The two setters create
 * the entry on first use and fill only their own half, either source or target. GetBeamPoints
 * returns that entry, or null for an index that no setter has touched.
 */
#include "Particles/ParticleSystemComponent.h"

#include "UObject/ReflectionTraits.h"

UParticleSystemComponent::UParticleSystemComponent(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

void UParticleSystemComponent::SetBeamSourcePoint(int32 EmitterIndex, FVector NewSourcePoint, int32 SourceIndex)
{
    // Negative emitter indices are ignored, so no entry is ever created for them.
    if (EmitterIndex >= 0)
    {
        // FindOrAdd returns an existing entry, so setting the source keeps any target already
        // stored there.
        FBeamPoints& Points = BeamPoints.FindOrAdd(EmitterIndex);
        Points.bHasSource = true;
        Points.SourcePoint = NewSourcePoint;
        Points.SourceIndex = SourceIndex;
    }
}

void UParticleSystemComponent::SetBeamTargetPoint(int32 EmitterIndex, FVector NewTargetPoint, int32 TargetIndex)
{
    if (EmitterIndex >= 0)
    {
        FBeamPoints& Points = BeamPoints.FindOrAdd(EmitterIndex);
        Points.bHasTarget = true;
        Points.TargetPoint = NewTargetPoint;
        Points.TargetIndex = TargetIndex;
    }
}

const UParticleSystemComponent::FBeamPoints* UParticleSystemComponent::GetBeamPoints(int32 EmitterIndex) const
{
    // The returned pointer points into the map, so a later setter call that adds an entry may move
    // it.
    return BeamPoints.Find(EmitterIndex);
}

VT_IMPLEMENT_CLASS(UParticleSystemComponent, UObject)
