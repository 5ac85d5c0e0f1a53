// Player limits of a game session (game ini).
#pragma once

#include "UObject/Object.h"
#include "UObject/ClassFlags.h"
#include "UObject/ObjectMacros.h"

class UGameSessionSettings : public UObject
{
    // Config type Game means the default object reads this class's section only from the game ini,
    // so a MaxPlayers entry in the engine ini is ignored.
    VT_DECLARE_CLASS(UGameSessionSettings, UObject, CLASS_Config, 0, "/Script/EngineSettings", "Game")
public:
    explicit UGameSessionSettings(const FObjectInitializer& ObjectInitializer);

    int32 MaxSpectators = 0;
    int32 MaxPlayers = 0;
    bool bRequiresPushToTalk = false;
};
