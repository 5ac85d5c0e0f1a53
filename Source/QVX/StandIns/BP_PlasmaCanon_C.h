// Stands in for the content's plasma canon collectible: an actor with a root mesh that logs one line when
// it is placed, hidden or shown, and removed.
#pragma once

#include "StandIns/ArenaContent.h"
#include "StandIns/ContentStandIn.h"

class ABP_PlasmaCanon_C : public AActor
{
    QVX_DECLARE_STAND_IN(ABP_PlasmaCanon_C, AActor, "/Game/Props/Blueprints/Collectibles/Weapons/PlasmaCanon/BP_PlasmaCanon", "Game")
public:
    QVX_ARENA_CONTENT_BODY(ABP_PlasmaCanon_C)
};
