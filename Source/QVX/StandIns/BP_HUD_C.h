// Stands in for the content's HUD class, the one the death-match game mode gives its
// players. It draws nothing; it writes one line to LogStandIn when it is set up for its
// player controller.
#pragma once

#include "GameFramework/HUD.h"
#include "StandIns/ContentStandIn.h"

class ABP_HUD_C : public AHUD
{
    QVX_DECLARE_STAND_IN(ABP_HUD_C, AHUD, "/Game/Props/Blueprints/Hud/BP_HUD", "Game")
public:
    using AHUD::AHUD;

    void PostInitializeHook() override;
};
