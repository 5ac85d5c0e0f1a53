// Stands in for the content's shield impact: the decal-like actor placed at the arena's
// centre and turned towards the point where a projectile met the shield. It logs one line
// when it begins play.
#pragma once

#include "GameFramework/Actor.h"
#include "StandIns/ContentStandIn.h"

class ABP_Impact_Porjectile_On_Shield_C : public AActor
{
    QVX_DECLARE_STAND_IN(ABP_Impact_Porjectile_On_Shield_C, AActor,
                         "/Game/Materials/Shield/Decals/BP_Impact_Porjectile_On_Shield", "Engine")
public:
    // A scene root to hold the placement.
    explicit ABP_Impact_Porjectile_On_Shield_C(const FObjectInitializer& ObjectInitializer);

    void BeginPlay() override;
};
