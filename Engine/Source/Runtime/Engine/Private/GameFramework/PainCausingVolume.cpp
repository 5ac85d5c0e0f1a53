/*
 * Defines a volume that damages actors inside it, optionally once on entry and then on a looping
 * timer every PainInterval seconds. The timer reaches PainTimer through a weak pointer. PainTimer
 * hurts overlapping pawns whose current physics volume is this one, and stops the timer once
 * nothing overlaps. Reset restores bPainCausing to the value saved after component initialization.
 */
#include "GameFramework/PainCausingVolume.h"

#include "Engine/DamageEvents.h"
#include "Engine/World.h"
#include "GameFramework/Controller.h"
#include "GameFramework/DamageType.h"
#include "GameFramework/Pawn.h"
#include "UObject/ReflectionTraits.h"

APainCausingVolume::APainCausingVolume(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    DamageType = UDamageType::StaticClass();
}

void APainCausingVolume::PostInitializeComponents()
{
    Super::PostInitializeComponents();
    // Saved once here so Reset can restore the value the volume had at initialization.
    BACKUP_bPainCausing = bPainCausing;
}

void APainCausingVolume::Reset()
{
    bPainCausing = BACKUP_bPainCausing;
    ForceNetUpdate();
}

void APainCausingVolume::ActorEnteredVolume(AActor* Other)
{
    Super::ActorEnteredVolume(Other);
    if (Other != nullptr && bPainCausing && bEntryPain && Other->bCanBeDamaged)
    {
        CausePainTo(Other);
    }

    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return;
    }
    FTimerManager& Timers = World->GetTimerManager();
    // A running, unpaused timer is left alone, so later entries do not restart the interval.
    if (Timers.TimerExists(PainTimerHandle) && !Timers.IsTimerPaused(PainTimerHandle))
    {
        return;
    }
    TWeakObjectPtr<APainCausingVolume> WeakThis(this);
    // Weak capture: once the volume is destroyed, the looping timer still fires but calls nothing.
    Timers.SetTimer(PainTimerHandle, FTimerNativeDelegate::CreateLambda([WeakThis]() {
                        if (APainCausingVolume* Volume = WeakThis.Get())
                        {
                            Volume->PainTimer();
                        }
                    }),
                    PainInterval, true);
}

void APainCausingVolume::PainTimer()
{
    if (!bPainCausing)
    {
        return;
    }
    TArray<AActor*> TouchingActors;
    GetOverlappingActors(TouchingActors, APawn::StaticClass());
    for (AActor* Actor : TouchingActors)
    {
        APawn* Pawn = Cast<APawn>(Actor);
        // Of two overlapping volumes only the pawn's current one hurts it.
        if (Pawn != nullptr && !Pawn->IsPendingKill() && Pawn->bCanBeDamaged && Pawn->GetPawnPhysicsVolume() == this)
        {
            CausePainTo(Pawn);
        }
    }
    // Once nothing overlaps, the timer is cleared and the handle reset, so the next entry starts a
    // fresh timer.
    if (TouchingActors.Num() == 0)
    {
        if (UWorld* World = GetWorld())
        {
            World->GetTimerManager().ClearTimer(PainTimerHandle);
        }
        PainTimerHandle = InvalidTimerId;
    }
}

void APainCausingVolume::CausePainTo(AActor* Other)
{
    if (Other == nullptr || DamagePerSec <= 0.0f)
    {
        return;
    }
    // Falls back to the base damage type when none is set or the set class is not a damage type.
    UClass* const PainType =
        DamageType != nullptr && DamageType->IsChildOf(UDamageType::StaticClass()) ? DamageType : UDamageType::StaticClass();
    const FDamageEvent Event(PainType);
    // Each hit deals one interval's worth of damage: 20 per second with a 0.5 s interval deals 10.
    Other->TakeDamage(DamagePerSec * PainInterval, Event, DamageInstigator, this);
}

VT_IMPLEMENT_CLASS(APainCausingVolume, UObject,
    VT_PROPERTY(bPainCausing, CPF_Edit)
    VT_PROPERTY(DamagePerSec, CPF_Edit)
    VT_PROPERTY(DamageType, CPF_Edit)
    VT_PROPERTY(PainInterval, CPF_Edit)
    VT_PROPERTY(bEntryPain, CPF_Edit)
    VT_PROPERTY(BACKUP_bPainCausing, 0)
    VT_PROPERTY(DamageInstigator, 0))
