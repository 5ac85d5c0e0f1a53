// The world settings actor: element 0 of a level's actors.
#pragma once

#include "GameFramework/Actor.h"

class AWorldSettings : public AActor
{
    VT_DECLARE_CLASS(AWorldSettings, AActor, 0, 0, "/Script/Engine", "game")
public:
    explicit AWorldSettings(const FObjectInitializer& ObjectInitializer);
};
