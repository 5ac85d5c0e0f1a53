// Stands in for the content's gatling gun collectible: an actor with a root mesh that logs one line when
// it is placed, hidden or shown, and removed.
#pragma once

#include "StandIns/ArenaContent.h"
#include "StandIns/ContentStandIn.h"

class ABP_GatlingGun_C : public AActor
{
    QVX_DECLARE_STAND_IN(ABP_GatlingGun_C, AActor, "/Game/Props/Blueprints/Collectibles/Weapons/GatlingGun/BP_GatlingGun", "Game")
public:
    QVX_ARENA_CONTENT_BODY(ABP_GatlingGun_C)
};
