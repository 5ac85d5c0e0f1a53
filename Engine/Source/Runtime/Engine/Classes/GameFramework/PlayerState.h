// APlayerState: what every machine knows of one player. So far it carries the player's
// compressed ping; the rest of the player's replicated state comes with the game framework.
#pragma once

#include "GameFramework/Info.h"

class APlayerState : public AInfo
{
    VT_DECLARE_CLASS(APlayerState, AInfo, 0, 0, "/Script/Engine", "Engine")
public:
    explicit APlayerState(const FObjectInitializer& ObjectInitializer);

    // Average ping in milliseconds divided by 4, at most 255.
    uint8 Ping = 0;
};
