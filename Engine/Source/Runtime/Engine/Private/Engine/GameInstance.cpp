#include "Engine/GameInstance.h"
#include "Engine/LocalPlayer.h"

#include "UObject/GarbageCollection.h"
#include "UObject/ReflectionTraits.h"

ULocalPlayer* UGameInstance::GetLocalPlayerByIndex(int32 Index) const
{
    return LocalPlayers.IsValidIndex(Index) ? LocalPlayers[Index] : nullptr;
}

ULocalPlayer* UGameInstance::FindLocalPlayerFromControllerId(int32 ControllerId) const
{
    for (ULocalPlayer* Player : LocalPlayers)
    {
        if (Player != nullptr && Player->GetControllerId() == ControllerId)
        {
            return Player;
        }
    }
    return nullptr;
}

int32 UGameInstance::AddLocalPlayer(ULocalPlayer* Player)
{
    return LocalPlayers.Add(Player);
}

void UGameInstance::AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector)
{
    for (ULocalPlayer*& Player : static_cast<UGameInstance*>(InThis)->LocalPlayers)
    {
        Collector.AddReferencedObject(Player, InThis);
    }
}

VT_IMPLEMENT_CLASS(UGameInstance, UObject)
