// A player sitting at this machine. Viewports, input and the player's controller join it
// with the game framework.
#pragma once

#include "Engine/Player.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ClassFlags.h"

class ULocalPlayer : public UPlayer
{
    VT_DECLARE_CLASS(ULocalPlayer, UPlayer, CLASS_Transient | CLASS_Config, 0, "/Script/Engine", "Engine")
public:
    explicit ULocalPlayer(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // The input device of this player; -1 before one is assigned.
    int32 GetControllerId() const { return ControllerId; }
    void SetControllerId(int32 NewControllerId) { ControllerId = NewControllerId; }

private:
    int32 ControllerId = -1;
};
