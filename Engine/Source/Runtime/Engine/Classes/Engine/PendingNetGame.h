// A connection to a server that is still being made; it becomes the world's own once the
// server's map has loaded. Its handshake comes with networking.
#pragma once

#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ClassFlags.h"

class UNetDriver;

class UPendingNetGame : public UObject
{
    VT_DECLARE_CLASS(UPendingNetGame, UObject, CLASS_Transient, 0, "/Script/Engine", "Engine")
public:
    explicit UPendingNetGame(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // The driver created under the name "PendingNetDriver", or null.
    UNetDriver* NetDriver = nullptr;
};
