#include "GameFramework/PainCausingVolume.h"

#include "Engine/World.h"
#include "GameFramework/Controller.h"
#include "UObject/ReflectionTraits.h"

APainCausingVolume::APainCausingVolume(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

void APainCausingVolume::PostInitializeComponents()
{
    Super::PostInitializeComponents();
    BACKUP_bPainCausing = bPainCausing;
}

void APainCausingVolume::Reset()
{
    bPainCausing = BACKUP_bPainCausing;
    ForceNetUpdate();
}

void APainCausingVolume::ActorEnteredVolume(AActor* Other)
{
    (void)Other;
}

void APainCausingVolume::PainTimer()
{
}

void APainCausingVolume::CausePainTo(AActor* Other)
{
    (void)Other;
}

VT_IMPLEMENT_CLASS(APainCausingVolume, UObject,
    VT_PROPERTY(bPainCausing, CPF_Edit)
    VT_PROPERTY(DamagePerSec, CPF_Edit)
    VT_PROPERTY(DamageType, CPF_Edit)
    VT_PROPERTY(PainInterval, CPF_Edit)
    VT_PROPERTY(bEntryPain, CPF_Edit)
    VT_PROPERTY(BACKUP_bPainCausing, 0)
    VT_PROPERTY(DamageInstigator, 0))
