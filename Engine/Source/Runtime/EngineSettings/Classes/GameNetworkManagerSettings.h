// Bandwidth and standby-cheat settings of the game's network manager (game ini).
#pragma once

#include "UObject/Object.h"
#include "UObject/ClassFlags.h"
#include "UObject/ObjectMacros.h"

// Holds network manager values loaded from the game ini section
// /Script/EngineSettings.GameNetworkManagerSettings; every field starts at zero or false.
class UGameNetworkManagerSettings : public UObject
{
    VT_DECLARE_CLASS(UGameNetworkManagerSettings, UObject, CLASS_Config, 0, "/Script/EngineSettings", "Game")
public:
    // The constructor only forwards to UObject; the values come from the initializers below and
    // then from the ini.
    explicit UGameNetworkManagerSettings(const FObjectInitializer& ObjectInitializer);

    int32 MinDynamicBandwidth = 0;
    int32 MaxDynamicBandwidth = 0;
    int32 TotalNetBandwidth = 0;
    int32 BadPingThreshold = 0;
    bool bIsStandbyCheckingEnabled = false;
    float StandbyRxCheatTime = 0.0f;
    float StandbyTxCheatTime = 0.0f;
    float PercentMissingForRxStandby = 0.0f;
    float PercentMissingForTxStandby = 0.0f;
    float PercentForBadPing = 0.0f;
    float JoinInProgressStandbyWaitTime = 0.0f;
};
