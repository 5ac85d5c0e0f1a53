// ADefaultPhysicsVolume: the physics volume that applies where no other does. The world makes
// one with priority -1000000 and never lists it with the other volumes.
#pragma once

#include "GameFramework/PhysicsVolume.h"

class ADefaultPhysicsVolume : public APhysicsVolume
{
    VT_DECLARE_CLASS(ADefaultPhysicsVolume, APhysicsVolume, 0, 0, "/Script/Engine", "Engine")
public:
    explicit ADefaultPhysicsVolume(const FObjectInitializer& ObjectInitializer);
};
