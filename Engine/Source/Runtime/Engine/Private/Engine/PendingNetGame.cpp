// The client's side of joining a server while the connection is made. The engine owns the
// driver (it is a named driver of the context that holds this pending game); the pending game
// only keeps a reference, which the world takes over at the map load.
//
// Every control message handled here comes from the server and is untrusted. A message's
// fields are read into locals first and applied only once all of them were read, so a message
// that cannot be read changes nothing; it fails the attempt with one log line, and the control
// channel closes the connection on the bunch's error.
#include "Engine/PendingNetGame.h"

#include "Engine/Engine.h"
#include "Engine/LocalPlayer.h"
#include "Engine/NetConnection.h"
#include "Engine/NetDriver.h"
#include "Engine/World.h"
#include "EngineGlobals.h"
#include "GameFramework/OnlineReplStructs.h"
#include "Internationalization/Text.h"
#include "Misc/URLDefaultSettings.h"
#include "Net/DataBunch.h"
#include "Net/NetControlMessage.h"
#include "Net/NetLog.h"
#include "Serialization/Archive.h"
#include "UObject/ReflectionTraits.h"

VT_IMPLEMENT_CLASS(UPendingNetGame, UObject,
    VT_PROPERTY(NetDriver, 0)
    VT_PROPERTY(DemoNetDriver, 0)
    VT_PROPERTY(URL, 0))

VT_IMPLEMENT_CLASS(UDemoPendingNetGame, UObject)

namespace
{
    // Hello's first field: this side writes its multi-byte values little-endian.
    constexpr uint8 LittleEndianFlag = 1;

    FString PendingConnectionFailedText()
    {
        return FText::CreateLocalizedText(TEXT("Pending Connection Failed."), TEXT("NetworkErrors"),
                                          TEXT("GenericPendingConnectionFailed"))
            .ToString();
    }

    // Whether Option is a "game=" option, in any letter case.
    bool IsGameOption(const FString& Option)
    {
        return Option.Len() >= 5 && Option.Left(5).Equals(TEXT("game="), ESearchCase::IgnoreCase);
    }
}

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
        if (UNetConnection* Connection = NetDriver->ServerConnection)
        {
            uint8 IsLittleEndian = LittleEndianFlag;
            uint32 LocalNetworkVersion = UWorld::GetLocalNetworkVersion();
            FNetControlMessage<EControlMessage::Hello>::Send(Connection, IsLittleEndian, LocalNetworkVersion);
            Connection->FlushPacket();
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
    // A control message handled during any step may end the driver.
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
    if (NetDriver == nullptr || NetDriver->ServerConnection == nullptr)
    {
        return;
    }
    FNetControlMessage<EControlMessage::Join>::Send(NetDriver->ServerConnection);
    NetDriver->ServerConnection->FlushPacket();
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

void UPendingNetGame::FailUnreadableMessage(UNetConnection* Connection, uint8 MessageType)
{
    VT_LOG(LogNet, Warning, TEXT("Pending net game: control message %d from %s cannot be read; the join fails"),
           int32(MessageType), Connection != nullptr ? *Connection->Describe() : TEXT("no connection"));
    if (ConnectionError.IsEmpty())
    {
        ConnectionError = PendingConnectionFailedText();
    }
}

void UPendingNetGame::NotifyControlMessage(UNetConnection* Connection, uint8 MessageType, FIncomingBunch& Bunch)
{
    switch (MessageType)
    {
    case EControlMessage::Welcome:
    {
        FString MapText;
        FString GameName;
        FString RedirectURL;
        if (!FNetControlMessage<EControlMessage::Welcome>::Receive(Bunch, MapText, GameName, RedirectURL))
        {
            FailUnreadableMessage(Connection, MessageType);
            return;
        }
        // The map text may carry options; only the map name becomes the map.
        const FURL DefaultURL;
        const FURL WelcomeURL(&DefaultURL, *MapText, TRAVEL_Partial, EURLSource::Peer);
        URL.Map = WelcomeURL.Map;
        URL.RedirectURL = RedirectURL;
        URL.Op.Append(WelcomeURL.Op);
        if (!GameName.IsEmpty())
        {
            URL.SetOption(*FString::Printf(TEXT("game=%s"), *GameName));
        }
        VT_LOG(LogNet, Display, TEXT("Welcomed by server (Level: %s, Game: %s)"), *URL.Map, *GameName);
        bConnected = true;
        break;
    }
    case EControlMessage::Upgrade:
    {
        uint32 RemoteNetworkVersion = 0;
        if (!FNetControlMessage<EControlMessage::Upgrade>::Receive(Bunch, RemoteNetworkVersion))
        {
            FailUnreadableMessage(Connection, MessageType);
            return;
        }
        ConnectionError = FText::CreateLocalizedText(
            TEXT("The match you are trying to join is running an incompatible version of the game.  Please try upgrading your game version."),
            TEXT("Engine"), TEXT("ClientOutdated")).ToString();
        if (GEngine != nullptr)
        {
            GEngine->NetworkFailureEvent.Broadcast(nullptr, NetDriver, ENetworkFailure::OutdatedClient, ConnectionError);
        }
        break;
    }
    case EControlMessage::Challenge:
    {
        FString Challenge;
        if (!FNetControlMessage<EControlMessage::Challenge>::Receive(Bunch, Challenge))
        {
            FailUnreadableMessage(Connection, MessageType);
            return;
        }
        Connection->ChallengeText = Challenge;

        // The login URL is copied before the game options leave URL, so it still carries them.
        FURL LoginURL = URL;
        if (!GURLDefaultSettings.bLoaded)
        {
            FURL::InitDefaults();
        }
        LoginURL.Host = TEXT("");
        LoginURL.Port = GURLDefaultSettings.Port;
        for (int32 Index = URL.Op.Num() - 1; Index >= 0; --Index)
        {
            if (IsGameOption(URL.Op[Index]))
            {
                URL.Op.RemoveAt(Index);
            }
        }

        FUniqueNetIdRepl UniqueId;
        if (ULocalPlayer* LocalPlayer = GEngine != nullptr ? GEngine->GetFirstGamePlayer(this) : nullptr)
        {
            const FString Nickname = LocalPlayer->GetPlayerNickname();
            if (!Nickname.IsEmpty())
            {
                LoginURL.SetOption(*FString::Printf(TEXT("Name=%s"), *Nickname));
            }
            const FString ExtraOptions = LocalPlayer->GetExtraLoginOptions();
            if (!ExtraOptions.IsEmpty())
            {
                LoginURL.SetOption(*ExtraOptions);
            }
            UniqueId = FUniqueNetIdRepl(LocalPlayer->GetPreferredNetId());
        }

        Connection->ChallengeResponse = TEXT("0");
        FString LoginURLText = LoginURL.BuildString();
        FNetControlMessage<EControlMessage::Login>::Send(Connection, Connection->ChallengeResponse, LoginURLText, UniqueId);
        int32 NetSpeed = Connection->CurrentNetSpeed;
        FNetControlMessage<EControlMessage::Netspeed>::Send(Connection, NetSpeed);
        Connection->FlushPacket();
        break;
    }
    case EControlMessage::Failure:
    {
        FString ErrorText;
        if (!FNetControlMessage<EControlMessage::Failure>::Receive(Bunch, ErrorText))
        {
            FailUnreadableMessage(Connection, MessageType);
            return;
        }
        ConnectionError = ErrorText.IsEmpty() ? PendingConnectionFailedText() : ErrorText;
        Connection->Close();
        break;
    }
    case EControlMessage::NetGUIDAssign:
    {
        // A client's package map takes no path assignment from the server: the message is read,
        // so that a damaged one fails the join, and dropped.
        uint32 NetGUIDValue = 0;
        FString Path;
        if (!FNetControlMessage<EControlMessage::NetGUIDAssign>::Receive(Bunch, NetGUIDValue, Path))
        {
            FailUnreadableMessage(Connection, MessageType);
            return;
        }
        break;
    }
    default:
        // Left unread: the control channel skips the message.
        break;
    }
}

void UPendingNetGame::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    // The driver is kept alive through the reference collector as well as the reflected field.
    if (!Ar.IsLoading() && !Ar.IsSaving())
    {
        UObject* Driver = NetDriver;
        Ar << Driver;
        NetDriver = Cast<UNetDriver>(Driver);
    }
}

void UPendingNetGame::FinishDestroy()
{
    NetDriver = nullptr;
    Super::FinishDestroy();
}
