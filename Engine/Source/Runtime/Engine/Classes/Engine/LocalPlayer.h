// A player sitting at this machine: the game instance keeps one per person playing, and the
// game viewport client lays them out on its viewport. The player's view, input and commands
// come with the local player's own code.
#pragma once

#include "Containers/String.h"
#include "Math/Vector2D.h"

#include "Engine/Player.h"
#include "UObject/ClassFlags.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"

class UGameViewportClient;
class UNetDriver;
class UWorld;

class ULocalPlayer : public UPlayer
{
    VT_DECLARE_CLASS(ULocalPlayer, UPlayer, CLASS_Transient | CLASS_Config, 0, "/Script/Engine", "Engine")
public:
    explicit ULocalPlayer(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // The viewport client the player is shown in; null while it is not on a viewport.
    UGameViewportClient* ViewportClient = nullptr;
    // The player's area of the viewport, as fractions of its size.
    FVector2D Origin = FVector2D(0.0f, 0.0f);
    FVector2D Size = FVector2D(0.0f, 0.0f);

    // The input device of this player; -1 before one is assigned.
    int32 GetControllerId() const { return ControllerId; }
    void SetControllerId(int32 NewControllerId) { ControllerId = NewControllerId; }

    // Joins the viewport client with the controller id; leaves it again.
    virtual void OnAddedToViewport(UGameViewportClient* InViewportClient, int32 InControllerId);
    virtual void OnRemovedFromViewport();
    // Spawns the player's controller in InWorld through its game mode; false with OutError
    // set when there is none to ask or the spawn fails.
    virtual bool SpawnPlayerController(const FString& URL, FString& OutError, UWorld* InWorld);
    // Asks the server of a client world for a split-screen player.
    virtual void SendSplitscreenJoin();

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
