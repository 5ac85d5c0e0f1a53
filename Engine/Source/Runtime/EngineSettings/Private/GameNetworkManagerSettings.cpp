/*
 * Registers the network manager settings class and marks all eleven of its fields as config. As a
 * result, the default object fills each field from the class's section of the game ini. The
 * constructor only forwards to UObject, so the header initializers are the values used whenever
 * the ini leaves a field out.
 */
#include "GameNetworkManagerSettings.h"
#include "UObject/ReflectionTraits.h"

UGameNetworkManagerSettings::UGameNetworkManagerSettings(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

VT_IMPLEMENT_CLASS(UGameNetworkManagerSettings, UObject,
    VT_PROPERTY(MinDynamicBandwidth, CPF_Config)
    VT_PROPERTY(MaxDynamicBandwidth, CPF_Config)
    VT_PROPERTY(TotalNetBandwidth, CPF_Config)
    VT_PROPERTY(BadPingThreshold, CPF_Config)
    VT_PROPERTY(bIsStandbyCheckingEnabled, CPF_Config)
    VT_PROPERTY(StandbyRxCheatTime, CPF_Config)
    VT_PROPERTY(StandbyTxCheatTime, CPF_Config)
    VT_PROPERTY(PercentMissingForRxStandby, CPF_Config)
    VT_PROPERTY(PercentMissingForTxStandby, CPF_Config)
    VT_PROPERTY(PercentForBadPing, CPF_Config)
    VT_PROPERTY(JoinInProgressStandbyWaitTime, CPF_Config))
