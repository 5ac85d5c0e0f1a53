// AGameNetworkManager: the server's network policy actor, held by the world as its
// NetworkManager. The net driver reports detected standby (clients that stopped receiving,
// sending or answering in time) to it; the base does nothing with the report.
#pragma once

#include "Engine/NetDriver.h"
#include "GameFramework/Info.h"

class AGameNetworkManager : public AInfo
{
    VT_DECLARE_CLASS(AGameNetworkManager, AInfo, CLASS_Config, 0, "/Script/Engine", "Game")
public:
    explicit AGameNetworkManager(const FObjectInitializer& ObjectInitializer);

    // Standby of the given kind was detected; empty here.
    virtual void OnStandbyDetected(EStandbyType StandbyType);
};
