// The hangar: a level actor without behaviour of its own.
#pragma once

#include "GameFramework/Actor.h"

class AHangar : public AActor
{
    VT_DECLARE_CLASS(AHangar, AActor, 0, 0, "/Script/QVX", "Engine")
public:
    // Able to tick.
    explicit AHangar(const FObjectInitializer& ObjectInitializer);

    virtual void BeginPlay() override;
    virtual void Tick(float DeltaSeconds) override;
};
