// Stands in for the content's ring asteroid 5: an actor with a root mesh that logs one line when
// it is placed, hidden or shown, and removed.
#pragma once

#include "StandIns/ArenaContent.h"
#include "StandIns/ContentStandIn.h"

class ABP_Asteroide_5_C : public AActor
{
    QVX_DECLARE_STAND_IN(ABP_Asteroide_5_C, AActor, "/Game/Props/Asteroids/BP_Asteroide_5", "Game")
public:
    QVX_ARENA_CONTENT_BODY(ABP_Asteroide_5_C)
};
