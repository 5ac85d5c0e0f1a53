// AInfo: the base of actors that carry information rather than a place in the world (world
// settings, game mode, game state).
#pragma once

#include "GameFramework/Actor.h"
#include "UObject/ClassFlags.h"

class AInfo : public AActor
{
    VT_DECLARE_CLASS(AInfo, AActor, CLASS_Abstract, 0, "/Script/Engine", "Engine")
public:
    explicit AInfo(const FObjectInitializer& ObjectInitializer);
};
