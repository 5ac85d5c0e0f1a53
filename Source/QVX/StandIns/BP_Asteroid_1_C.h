// Stands in for the content's asteroid 1: an actor with a root mesh that logs one line when
// it is placed, hidden or shown, and removed.
#pragma once

#include "StandIns/ArenaContent.h"
#include "StandIns/ContentStandIn.h"

class ABP_Asteroid_1_C : public AActor
{
    QVX_DECLARE_STAND_IN(ABP_Asteroid_1_C, AActor, "/Game/Props/Blueprints/Asteroids/Asteroid_0/BP_Asteroid_1", "Game")
public:
    QVX_ARENA_CONTENT_BODY(ABP_Asteroid_1_C)
};
