// A player of the game: a local player at this machine or a network connection. It owns the
// player's controller, the net speed its traffic is held to, and the chain of objects a
// command typed by this player is offered to.
#pragma once

#include "HAL/MemoryBase.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ClassFlags.h"

class APlayerController;
class FOutputDevice;
class UNetDriver;
class UWorld;

class UPlayer : public UObject, public FExec
{
    VT_DECLARE_CLASS(UPlayer, UObject, CLASS_Transient | CLASS_Config, 0, "/Script/Engine", "Engine")
public:
    // The configured speeds come from the "Engine" configuration; nothing is set here.
    explicit UPlayer(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // The controller this player drives; null until one is assigned.
    APlayerController* PlayerController = nullptr;
    // Bytes per second this player's traffic may use now.
    int32 CurrentNetSpeed = 0;
    // Net speeds asked for over the internet and on a LAN (config, global config).
    int32 ConfiguredInternetSpeed = 0;
    int32 ConfiguredLanSpeed = 0;

    // ---- virtual operations, in slot order ----

    // Unlinks the current controller from this player and drives NewController instead.
    virtual void SwitchController(APlayerController* NewController);
    // The connection of InWorld (or NetDriver) was lost; the base does nothing.
    virtual void HandleNetworkDisconnect(UWorld* InWorld, UNetDriver* NetDriver) {}

    // ---- console ----

    // Offers Cmd to the world, the player input, the controller, its pawn, HUD, the game
    // instance, the game mode, the cheat manager, the game state and the camera manager, in
    // that order; true once one of them handles it. False without a controller.
    bool Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) override;
};
