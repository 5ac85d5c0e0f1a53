// The client's side of joining a server while the connection is made. The engine owns the
// driver (it is a named driver of the context that holds this pending game); the pending game
// only keeps a reference, which the world takes over at the map load.
//
// The handshake's control messages (Hello, Login, Join and the server's answers) travel on the
// control channel of the server connection; until that channel exists the connection opens and
// ticks, and a closed connection or a failed start fails the attempt with its text.
#include "Engine/PendingNetGame.h"
#include "Engine/Engine.h"
#include "Engine/NetConnection.h"
#include "Engine/NetDriver.h"
#include "EngineGlobals.h"

#include "Internationalization/Text.h"
#include "UObject/ReflectionTraits.h"

void UPendingNetGame::Initialize(const FURL& InURL)
{
    NetDriver = nullptr;
    URL = InURL;
    bConnected = false;
    bJoinSent = false;
}

void UPendingNetGame::InitNetDriver()
{
    if (GDisallowedCommandsUsed)
    {
        ConnectionError = FText::CreateLocalizedText(
            TEXT("Console commands were used which are disallowed in netplay.  You must restart the game to create a match."),
            TEXT("Engine"), TEXT("UsedCheatCommands")).ToString();
        return;
    }
    if (GEngine == nullptr || !GEngine->CreateNamedNetDriver(this, NAME_PendingNetDriver, NAME_GameNetDriver))
    {
        return;
    }
    NetDriver = GEngine->FindNamedNetDriver(this, NAME_PendingNetDriver);
    if (NetDriver == nullptr)
    {
        return;
    }
    if (NetDriver->InitConnect(this, URL, ConnectionError))
    {
        if (NetDriver->ServerConnection != nullptr)
        {
            NetDriver->ServerConnection->FlushPacket();
        }
        return;
    }
    GEngine->DestroyNamedNetDriver(this, NetDriver->NetDriverName);
    NetDriver = nullptr;
    if (ConnectionError.IsEmpty())
    {
        ConnectionError = FText::CreateLocalizedText(TEXT("Error initializing network layer."), TEXT("Engine"), TEXT("NetworkInit")).ToString();
    }
}

void UPendingNetGame::Tick(float DeltaSeconds)
{
    if (NetDriver == nullptr)
    {
        return;
    }
    if (NetDriver->ServerConnection != nullptr && NetDriver->ServerConnection->State == USOCK_Closed && ConnectionError.IsEmpty())
    {
        ConnectionError =
            FText::CreateLocalizedText(TEXT("Your connection to the host has been lost."), TEXT("Engine"), TEXT("ConnectionFailed")).ToString();
        return;
    }
    NetDriver->DispatchIncoming(DeltaSeconds);
    if (NetDriver != nullptr)
    {
        NetDriver->FlushOutgoing(DeltaSeconds);
    }
    if (NetDriver != nullptr)
    {
        NetDriver->AfterFlush();
    }
}

void UPendingNetGame::SendJoin()
{
    bJoinSent = true;
    if (NetDriver != nullptr && NetDriver->ServerConnection != nullptr)
    {
        NetDriver->ServerConnection->FlushPacket();
    }
}

EConnectionAcceptance UPendingNetGame::NotifyAcceptingConnection()
{
    return EConnectionAcceptance::Refuse;
}

void UPendingNetGame::NotifyAcceptedConnection(UNetConnection* Connection)
{
}

bool UPendingNetGame::NotifyAcceptingChannel(UChannel* Channel)
{
    return false;
}

void UPendingNetGame::NotifyControlMessage(UNetConnection* Connection, uint8 MessageType, FIncomingBunch& Bunch)
{
    // The handshake's messages are read once the control channel delivers them.
}

void UPendingNetGame::FinishDestroy()
{
    NetDriver = nullptr;
    Super::FinishDestroy();
}

VT_IMPLEMENT_CLASS(UPendingNetGame, UObject,
    VT_PROPERTY(NetDriver, 0)
    VT_PROPERTY(DemoNetDriver, 0)
    VT_PROPERTY(URL, 0))
