/*
 * Gives the network manager its constructor, a standby handler that does nothing, and its
 * reflection registration.
 */
#include "GameFramework/GameNetworkManager.h"

#include "UObject/ReflectionTraits.h"

AGameNetworkManager::AGameNetworkManager(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

void AGameNetworkManager::OnStandbyDetected(EStandbyType StandbyType)
{
    (void)StandbyType;
}

VT_IMPLEMENT_CLASS(AGameNetworkManager, UObject)
