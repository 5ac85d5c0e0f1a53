// One end of a network link: on a server one per client, on a client the one to the server.
// Only what actors ask of their connection is here; the packet layer comes with networking.
#pragma once

#include "Engine/Player.h"

class UNetDriver;

class UNetConnection : public UPlayer
{
    VT_DECLARE_CLASS(UNetConnection, UPlayer, CLASS_Abstract | CLASS_Transient | CLASS_Config, 0, "/Script/Engine", "Engine")
public:
    explicit UNetConnection(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // Owning driver; null after clean-up.
    UNetDriver* Driver = nullptr;
};
