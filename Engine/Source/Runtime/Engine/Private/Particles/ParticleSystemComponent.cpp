#include "Particles/ParticleSystemComponent.h"

#include "UObject/ReflectionTraits.h"

UParticleSystemComponent::UParticleSystemComponent(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

UParticleSystemComponent::FBeamPoints* UParticleSystemComponent::BeamPointsFor(int32 EmitterIndex)
{
    if (EmitterIndex < 0)
    {
        return nullptr;
    }
    while (BeamPoints.Num() <= EmitterIndex)
    {
        BeamPoints.Add(FBeamPoints());
    }
    return &BeamPoints[EmitterIndex];
}

void UParticleSystemComponent::SetBeamSourcePoint(int32 EmitterIndex, FVector NewSourcePoint, int32 SourceIndex)
{
    if (FBeamPoints* Points = BeamPointsFor(EmitterIndex))
    {
        Points->bHasSource = true;
        Points->SourcePoint = NewSourcePoint;
        Points->SourceIndex = SourceIndex;
    }
}

void UParticleSystemComponent::SetBeamTargetPoint(int32 EmitterIndex, FVector NewTargetPoint, int32 TargetIndex)
{
    if (FBeamPoints* Points = BeamPointsFor(EmitterIndex))
    {
        Points->bHasTarget = true;
        Points->TargetPoint = NewTargetPoint;
        Points->TargetIndex = TargetIndex;
    }
}

const UParticleSystemComponent::FBeamPoints* UParticleSystemComponent::GetBeamPoints(int32 EmitterIndex) const
{
    return EmitterIndex >= 0 && EmitterIndex < BeamPoints.Num() ? &BeamPoints[EmitterIndex] : nullptr;
}

VT_IMPLEMENT_CLASS(UParticleSystemComponent, UObject)
