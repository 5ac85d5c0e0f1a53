// Stands in for the content's tesla canon collectible: an actor with a root mesh that logs one line when
// it is placed, hidden or shown, and removed.
#pragma once

#include "StandIns/ArenaContent.h"
#include "StandIns/ContentStandIn.h"

class ABP_TeslaCanon_C : public AActor
{
    QVX_DECLARE_STAND_IN(ABP_TeslaCanon_C, AActor, "/Game/Props/Blueprints/Collectibles/Weapons/TeslaCanon/BP_TeslaCanon", "Game")
public:
    QVX_ARENA_CONTENT_BODY(ABP_TeslaCanon_C)
};
