// APainCausingVolume: a physics volume that damages the pawns inside it: once on entry, then
// every PainInterval seconds while a pawn whose current physics volume it is stays inside.
// Its timer runs from the first entry until a pain tick finds no pawn overlapping.
#pragma once

#include "GameFramework/PhysicsVolume.h"
#include "TimerManager.h"

class AController;

class APainCausingVolume : public APhysicsVolume
{
    VT_DECLARE_CLASS(APainCausingVolume, APhysicsVolume, 0, 0, "/Script/Engine", "Engine")
public:
    explicit APainCausingVolume(const FObjectInitializer& ObjectInitializer);

    bool bPainCausing = true;
    float DamagePerSec = 1.0f;
    // Class of UDamageType; other classes are replaced by UDamageType.
    UClass* DamageType = nullptr;
    // Seconds between pain ticks.
    float PainInterval = 1.0f;
    bool bEntryPain = true;
    // bPainCausing as it was at start-up, restored by Reset.
    bool BACKUP_bPainCausing = false;
    // Credited with the damage.
    AController* DamageInstigator = nullptr;

    FTimerId PainTimerHandle = InvalidTimerId;

    // Lists the volume, then remembers bPainCausing.
    void PostInitializeComponents() override;
    // Restores bPainCausing.
    void Reset() override;
    // Entry pain, then starts the pain timer unless it runs.
    void ActorEnteredVolume(AActor* Other) override;

    // Hurts every damageable pawn inside whose current physics volume this is; stops the
    // timer when no pawn overlaps.
    virtual void PainTimer();
    // DamagePerSec x PainInterval of DamageType to Other.
    virtual void CausePainTo(AActor* Other);
};
