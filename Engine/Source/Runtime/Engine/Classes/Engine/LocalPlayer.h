// A player sitting at this machine. Viewports, input and the player's controller join it
// with the game framework.
#pragma once

#include "Containers/String.h"
#include "Engine/Player.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ClassFlags.h"

class UNetDriver;
class UWorld;

class ULocalPlayer : public UPlayer
{
    VT_DECLARE_CLASS(ULocalPlayer, UPlayer, CLASS_Transient | CLASS_Config, 0, "/Script/Engine", "Engine")
public:
    explicit ULocalPlayer(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // The input device of this player; -1 before one is assigned.
    int32 GetControllerId() const { return ControllerId; }
    void SetControllerId(int32 NewControllerId) { ControllerId = NewControllerId; }

    // ---- map loading (LocalPlayerTravel.cpp) ----
    // The player has asked the server to join as a split-screen player.
    bool bSentSplitJoin = false;
    // Spawns the player's controller in InWorld for URL (options included); false with
    // OutError when the game refuses the player.
    bool SpawnPlayActor(const FString& URL, FString& OutError, UWorld* InWorld);
    // The connection of InWorld (or NetDriver) was lost: hands it to the engine.
    virtual void HandleDisconnect(UWorld* InWorld, UNetDriver* NetDriver);

private:
    int32 ControllerId = -1;
};
