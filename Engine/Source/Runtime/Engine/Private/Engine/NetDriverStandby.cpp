// Standby detection of a server. With more than two clients, a share of clients that have not
// been heard from, have not acknowledged anything, or report a bad ping (each past a time or
// ping limit and over a fraction of all clients) means the server itself is probably stalled
// or cut off rather than the clients; the world's network manager is told once.
#include "Engine/NetConnection.h"
#include "Engine/NetDriver.h"
#include "Engine/World.h"
#include "GameFramework/GameMode.h"
#include "GameFramework/GameNetworkManager.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerState.h"
#include "UObject/Class.h"

void UNetDriver::DetectStandby()
{
    if (!IsServer() || !StandbyCheckEnabled || StandbyTriggered || ClientConnections.Num() <= 2)
    {
        return;
    }

    int32 BadReceive = 0;
    int32 BadSend = 0;
    int32 BadPing = 0;
    // The world of the last controller counted: its network manager and game mode decide.
    UWorld* ControllerWorld = nullptr;
    for (UNetConnection* Connection : ClientConnections)
    {
        APlayerController* Controller = Connection->PlayerController;
        if (Controller == nullptr)
        {
            continue;
        }
        UWorld* World = Controller->GetWorld();
        if (World == nullptr || World->GetTimeSeconds() - Controller->CreationTime <= StandbyJoinWait
            || Controller->IsPendingKill() || Controller->bPendingKillPending)
        {
            continue;
        }
        ControllerWorld = World;
        if (Time - Connection->LastReceiveTime > StandbyRxTime)
        {
            ++BadReceive;
        }
        if (Time - Connection->LastAckReceiveTime > StandbyTxTime)
        {
            ++BadSend;
        }
        if (Controller->PlayerState != nullptr && int32(Controller->PlayerState->Ping) * 4 > StandbyBadPing)
        {
            ++BadPing;
        }
    }

    if (ControllerWorld == nullptr)
    {
        return;
    }
    AGameNetworkManager* NetworkManager = Cast<AGameNetworkManager>(ControllerWorld->NetworkManager);
    if (NetworkManager == nullptr)
    {
        return;
    }
    const float NumClients = float(ClientConnections.Num());
    bool bReport = false;
    EStandbyType StandbyType = STDBY_Rx;
    if (float(BadReceive) / NumClients > StandbyRxPercent)
    {
        bReport = true;
        StandbyType = STDBY_Rx;
    }
    else if (float(BadPing) / NumClients > StandbyBadPingPercent)
    {
        bReport = true;
        StandbyType = STDBY_BadPing;
    }
    else if (ControllerWorld->AuthorityGameMode != nullptr && ControllerWorld->AuthorityGameMode->IsMatchInProgress()
             && float(BadSend) / NumClients > StandbyTxPercent)
    {
        bReport = true;
        StandbyType = STDBY_Tx;
    }
    if (bReport)
    {
        StandbyTriggered = true;
        NetworkManager->OnStandbyDetected(StandbyType);
    }
}
