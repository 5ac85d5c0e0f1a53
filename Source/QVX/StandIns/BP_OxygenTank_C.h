// Stands in for the content's oxygen tank collectible: an actor with a root mesh that logs one line when
// it is placed, hidden or shown, and removed.
#pragma once

#include "StandIns/ArenaContent.h"
#include "StandIns/ContentStandIn.h"

class ABP_OxygenTank_C : public AActor
{
    QVX_DECLARE_STAND_IN(ABP_OxygenTank_C, AActor, "/Game/Props/Blueprints/Collectibles/OxygenTank/BP_OxygenTank", "Game")
public:
    QVX_ARENA_CONTENT_BODY(ABP_OxygenTank_C)
};
