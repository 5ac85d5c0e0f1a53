// A player of the game: a local player at this machine or a network connection. It owns the
// player's controller and the net speed its traffic is held to.
#pragma once

#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ClassFlags.h"

class APlayerController;

class UPlayer : public UObject
{
    VT_DECLARE_CLASS(UPlayer, UObject, CLASS_Transient | CLASS_Config, 0, "/Script/Engine", "Engine")
public:
    explicit UPlayer(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // The controller this player owns; null until one is assigned.
    APlayerController* PlayerController = nullptr;
    // Bytes per second this player's traffic may use.
    int32 CurrentNetSpeed = 0;
    // Net speeds asked for over the internet and on a LAN (config).
    int32 ConfiguredInternetSpeed = 0;
    int32 ConfiguredLanSpeed = 0;
};
