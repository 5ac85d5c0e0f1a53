// The world as the notify target of its game net driver: which connections and channels it
// takes, and the server side of the login handshake (Hello, Challenge, Login, Welcome, Join).
//
// Every control message comes from a peer. Parameters are read through the typed messages,
// whose strings the bunch bounds; a short bunch sets its error flag, and a handler reads no
// further once the bunch is in error. The control channel closes the connection on that flag,
// so nothing here ends the process or trusts a value it has not checked.

#include "Engine/World.h"

#include "CoreGlobals.h"
#include "Engine/Channel.h"
#include "Engine/ChildConnection.h"
#include "Engine/Engine.h"
#include "Engine/Level.h"
#include "Engine/NetConnection.h"
#include "Engine/NetDriver.h"
#include "Engine/PackageMapClient.h"
#include "EngineGlobals.h"
#include "GameFramework/GameMode.h"
#include "GameFramework/PlayerController.h"
#include "GeneralProjectSettings.h"
#include "HAL/PlatformTime.h"
#include "Internationalization/Text.h"
#include "Math/MathUtility.h"
#include "Misc/Checksums.h"
#include "Net/NetControlMessage.h"
#include "Net/NetLog.h"
#include "UObject/Class.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

// Base of the network version; a change of the wire protocol changes it.
static constexpr uint32 GEngineNetVersion = 2479750;

// When bound, this delegate alone supplies the local version; when unbound, the version is built
// from the project settings and the game name.
FSingleDelegate<uint32()> UWorld::GetLocalNetworkVersionOverride;
// When bound, this delegate decides compatibility instead of the exact-equality test.
FSingleDelegate<bool(uint32, uint32)> UWorld::NetworkCompatibilityOverride;

namespace
{
    // Split-screen players of one connection travel as one byte.
    constexpr int32 MaxSplitscreenCount = 255;

    bool IsClientWorldDriver(const UNetDriver* Driver)
    {
        // A driver with a server connection is on the client side. A null driver counts as the
        // server side in the checks below.
        return Driver != nullptr && Driver->ServerConnection != nullptr;
    }

    // Sets "SplitscreenCount" of URL to Count. Only the URL changes: the text came from a peer,
    // so no option it carries may reach the server's configuration.
    void SetSplitscreenCount(FURL& URL, int32 Count)
    {
        const FString Key = TEXT("SplitscreenCount");
        // The loop runs backwards so RemoveAt does not skip the entry that slides into a removed
        // slot. The prefix match ignores case, so an entry such as splitscreencount=9 is removed
        // too. For example, ops [Name=A, SplitscreenCount=7] with Count 2 end with Name=A and a
        // single SplitscreenCount=2.
        for (int32 Index = URL.Op.Num() - 1; Index >= 0; --Index)
        {
            if (URL.Op[Index].StartsWith(Key, ESearchCase::IgnoreCase))
            {
                URL.Op.RemoveAt(Index);
            }
        }
        URL.SetOption(*FString::Printf(TEXT("SplitscreenCount=%i"), Count));
    }

    // The options part of a URL text: from its first '?' on, empty without one.
    FString OptionsOf(const FString& URLText)
    {
        const int32 Question = URLText.Find(TEXT("?"));
        // For example, Map?Name=A?Team=1 gives ?Name=A?Team=1, and Map alone gives an empty
        // string.
        return Question == INDEX_NONE ? FString() : URLText.Mid(Question);
    }

    void SendFailureAndFlush(UNetConnection* Connection, FString& Error)
    {
        // Sends the Failure message and flushes it. The connection is not closed here.
        FNetControlMessage<EControlMessage::Failure>::Send(Connection, Error);
        Connection->FlushPacket(true);
    }

    FString LevelPackageName(const UWorld* World)
    {
        // With no current level, the name is empty, and an empty level name then goes out in
        // Welcome.
        if (World->CurrentLevel == nullptr)
        {
            return FString();
        }
        return World->CurrentLevel->GetOutermost()->GetName();
    }
}

EConnectionAcceptance UWorld::NotifyAcceptingConnection()
{
    // A client-side world takes no incoming connections.
    if (IsClientWorldDriver(NetDriver))
    {
        return EConnectionAcceptance::Refuse;
    }
    // A server ignores new connections while NextTravelURL is set and accepts them otherwise.
    return NextTravelURL.IsEmpty() ? EConnectionAcceptance::Accept : EConnectionAcceptance::Ignore;
}

void UWorld::NotifyAcceptedConnection(UNetConnection* Connection)
{
}

bool UWorld::NotifyAcceptingChannel(UChannel* Channel)
{
    if (IsClientWorldDriver(NetDriver))
    {
        // On a client, only actor channels are accepted.
        return Channel->ChType == EChannelType::Actor;
    }
    // On a server, only the control channel at index 0 and file channels are taken. Every other
    // type, actor channels included, is refused.
    if (Channel->ChType == EChannelType::Control)
    {
        return Channel->ChIndex == 0;
    }
    return Channel->ChType == EChannelType::File;
}

uint32 UWorld::GetLocalNetworkVersion()
{
    if (GetLocalNetworkVersionOverride.IsBound())
    {
        return GetLocalNetworkVersionOverride.Execute();
    }
    const UGeneralProjectSettings* ProjectSettings =
        static_cast<const UGeneralProjectSettings*>(UGeneralProjectSettings::StaticClass()->GetDefaultObject());
    const FString ProjectVersion = ProjectSettings != nullptr ? ProjectSettings->ProjectVersion : FString();
    // The game name is lower-cased first, so names that differ only in case give the same version.
    const FString GameName = FString(GProcessGameName).ToLower();
    // Two chained CRCs are used: the game name is hashed with the engine base as seed, then the
    // project version is hashed with that result as seed. A change to either string or to the base
    // therefore normally changes the version.
    const uint32 GameCrc = FChecksums::StrCrcReflected(*GameName, GEngineNetVersion);
    return FChecksums::StrCrcReflected(*ProjectVersion, GameCrc);
}

bool UWorld::AreNetworkVersionsCompatible(uint32 LocalNetworkVersion, uint32 RemoteNetworkVersion)
{
    if (NetworkCompatibilityOverride.IsBound())
    {
        return NetworkCompatibilityOverride.Execute(LocalNetworkVersion, RemoteNetworkVersion);
    }
    // Without an override, only identical versions are compatible.
    return LocalNetworkVersion == RemoteNetworkVersion;
}

void UWorld::SendWelcome(UNetConnection* Connection)
{
    FString LevelName = LevelPackageName(this);
    // The connection records the package of the level it was welcomed into. With no current level,
    // this is NAME_None.
    Connection->WorldPackageName = CurrentLevel != nullptr ? CurrentLevel->GetOutermost()->GetFName() : NAME_None;
    FString GameName;
    FString RedirectURL;
    // Without an authority game mode, the game name and redirect URL go out empty.
    if (AuthorityGameMode != nullptr)
    {
        GameName = AuthorityGameMode->GetClass()->GetPathName();
        RedirectURL = AuthorityGameMode->GetRedirectURL(LevelName);
    }
    FNetControlMessage<EControlMessage::Welcome>::Send(Connection, LevelName, GameName, RedirectURL);
    // The Welcome is flushed and the pending byte count reset before the client is marked
    // Admitted.
    Connection->FlushPacket();
    Connection->PendingSendBytes = 0;
    Connection->SetClientLoginState(ELoginProgress::Admitted);
}

bool UWorld::DestroySwapPendingController(UNetConnection* Connection)
{
    // Picks the first controller that has no player yet and is waiting to swap to this connection.
    // Entries that resolve to null are skipped, and false is returned when nothing matches.
    for (int32 Index = 0; Index < PlayerControllerRefs.Num(); ++Index)
    {
        APlayerController* Controller = PlayerControllerRefs[Index].Get();
        if (Controller != nullptr && Controller->Player == nullptr && Controller->PendingSwapConnection == Connection)
        {
            DestroyActor(Controller, false, true);
            return true;
        }
    }
    return false;
}

APlayerController* UWorld::SpawnPlayerControllerFor(UPlayer* Player, ENetRole RemoteRole, const FURL& InURL,
                                                    const FUniqueNetIdRepl& UniqueId, FString& Error, uint8 InNetPlayerIndex)
{
    // Error is cleared first, so on success the caller sees only what Login left in it.
    Error.Empty();
    if (AuthorityGameMode == nullptr)
    {
        Error = TEXT("The server has no game mode");
        VT_LOG(LogNet, Warning, TEXT("SpawnPlayerControllerFor: the world %s has no authority game mode"), *GetName());
        return nullptr;
    }
    FString Options;
    // Options are rebuilt from the URL's option list, each one prefixed with '?'. For example,
    // [Name=A, Team=1] becomes ?Name=A?Team=1.
    for (const FString& Option : InURL.Op)
    {
        Options += TEXT("?");
        Options += Option;
    }
    APlayerController* Controller = AuthorityGameMode->Login(Player, InURL.Portal, Options, UniqueId, Error);
    // Login can refuse by returning nullptr, and its Error text is passed back unchanged.
    if (Controller == nullptr)
    {
        return nullptr;
    }
    Controller->NetPlayerIndex = InNetPlayerIndex;
    Controller->Role = ROLE_Authority;
    // ROLE_None leaves the controller unreplicated; only ROLE_AutonomousProxy also marks it as an
    // autonomous proxy.
    Controller->SetReplicates(RemoteRole != ROLE_None);
    if (RemoteRole == ROLE_AutonomousProxy)
    {
        Controller->SetAutonomousProxy(true);
    }
    // Controller and player are linked both ways, and a network connection is made the
    // controller's owner. All of this happens before PostLogin, so PostLogin sees a fully linked
    // controller.
    Controller->Player = Player;
    Player->PlayerController = Controller;
    if (UNetConnection* Connection = Cast<UNetConnection>(Player))
    {
        Controller->NetConnection = Connection;
        Connection->OwningActor = Controller;
    }
    AuthorityGameMode->PostLogin(Controller);
    return Controller;
}

void UWorld::NotifyControlMessage(UNetConnection* Connection, uint8 MessageType, FIncomingBunch& Bunch)
{
    // A client-side world acts only on Failure, DebugText and NetGUIDAssign; every other type is
    // left unread.
    if (IsClientWorldDriver(NetDriver))
    {
        switch (MessageType)
        {
        case EControlMessage::Failure:
        {
            FString ErrorText;
            // A failed read leaves the bunch in error, and nothing more is done.
            if (!FNetControlMessage<EControlMessage::Failure>::Receive(Bunch, ErrorText))
            {
                return;
            }
            // An empty reason is replaced by a generic localized text, so listeners always receive
            // a message.
            if (ErrorText.IsEmpty())
            {
                ErrorText = FText::CreateLocalizedText(TEXT("Connection Failed."), TEXT("NetworkErrors"),
                                                       TEXT("GenericConnectionFailed"))
                                .ToString();
            }
            if (GEngine != nullptr)
            {
                // Listeners are told of the failure before the connection is closed.
                GEngine->NetworkFailureEvent.Broadcast(this, NetDriver, ENetworkFailure::FailureReceived, ErrorText);
            }
            if (Connection != nullptr)
            {
                Connection->Close();
            }
            break;
        }
        case EControlMessage::DebugText:
            FNetControlMessage<EControlMessage::DebugText>::Discard(Bunch);
            break;
        case EControlMessage::NetGUIDAssign:
        {
            uint32 GUIDValue = 0;
            FString Path;
            if (!FNetControlMessage<EControlMessage::NetGUIDAssign>::Receive(Bunch, GUIDValue, Path))
            {
                return;
            }
            // Without a client package map or a valid GUID cache, the assignment is dropped after
            // being read.
            UPackageMapClient* PackageMap = Cast<UPackageMapClient>(Connection->PackageMap);
            if (PackageMap != nullptr && PackageMap->GuidCache.IsValid())
            {
                FNetworkGUID NetGUID;
                NetGUID.Value = GUIDValue;
                // An object already here is bound now; otherwise the path is kept and resolved
                // when the object is asked for.
                if (UObject* Object = StaticFindObject(nullptr, nullptr, *Path))
                {
                    PackageMap->GuidCache->RegisterNetGUID_Client(NetGUID, Object);
                }
                else
                {
                    PackageMap->GuidCache->RegisterNetGUIDFromPath_Client(NetGUID, Path, FNetworkGUID(), FGuid(), false, false);
                }
            }
            break;
        }
        default:
            break;
        }
        return;
    }

    // On the server, the message type must be valid for the connection's current login step.
    // Otherwise the bunch is flagged and nothing is read.
    if (!Connection->IsClientMsgTypeValid(MessageType))
    {
        Bunch.SetError();
        return;
    }

    switch (MessageType)
    {
    case EControlMessage::Hello:
    {
        uint8 EndianFlag = 0;
        uint32 RemoteVersion = 0;
        if (!FNetControlMessage<EControlMessage::Hello>::Receive(Bunch, EndianFlag, RemoteVersion))
        {
            return;
        }
        uint32 LocalVersion = GetLocalNetworkVersion();
        // A version mismatch gets an Upgrade message carrying the server's version, flushed before
        // the connection closes.
        if (!AreNetworkVersionsCompatible(LocalVersion, RemoteVersion))
        {
            FNetControlMessage<EControlMessage::Upgrade>::Send(Connection, LocalVersion);
            Connection->FlushPacket(true);
            Connection->Close();
        }
        else
        {
            // The challenge is the cycle counter as eight hex digits, and Login is set as the
            // expected next message.
            Connection->ChallengeText = FString::Printf(TEXT("%08X"), FPlatformTime::Cycles());
            Connection->SetExpectedClientLoginMsgType(EControlMessage::Login);
            FNetControlMessage<EControlMessage::Challenge>::Send(Connection, Connection->ChallengeText);
            Connection->FlushPacket();
        }
        break;
    }
    case EControlMessage::Netspeed:
    {
        int32 Rate = 0;
        if (FNetControlMessage<EControlMessage::Netspeed>::Receive(Bunch, Rate))
        {
            // Without a driver there is no upper bound. Rates below 1800 are raised to 1800, and
            // others are capped by MaxClientRate: 500 becomes 1800, and 100000 with a cap of 15000
            // becomes 15000. A failed read leaves the speed unchanged.
            const int32 MaxClientRate = Connection->Driver != nullptr ? Connection->Driver->MaxClientRate : Rate;
            Connection->CurrentNetSpeed = Rate < 1800 ? 1800 : FMath::Min(Rate, MaxClientRate);
        }
        break;
    }
    case EControlMessage::Login:
    {
        FUniqueNetIdRepl UniqueId;
        // The challenge response and the join URL are read straight into the connection's fields.
        if (!FNetControlMessage<EControlMessage::Login>::Receive(Bunch, Connection->ChallengeResponse, Connection->JoinURL,
                                                                 UniqueId))
        {
            return;
        }
        // The text is parsed as peer input; a URL that does not parse flags the bunch.
        FURL InURL(nullptr, *Connection->JoinURL, TRAVEL_Absolute, EURLSource::Peer);
        if (!InURL.Valid)
        {
            Bunch.SetError();
            return;
        }
        // The count is the connection's existing children plus this player, capped at 255, so a
        // connection with no children gets 1. JoinURL is then rebuilt so the stored text carries
        // the server's count, not the client's.
        SetSplitscreenCount(InURL, FMath::Min(Connection->Children.Num() + 1, MaxSplitscreenCount));
        Connection->JoinURL = InURL.BuildString();
        const FString Options = OptionsOf(Connection->JoinURL);
        Connection->PlayerNetId = UniqueId;

        FString ErrorMessage;
        if (AuthorityGameMode == nullptr)
        {
            // A world that serves without rules admits no one.
            ErrorMessage = TEXT("The server has no game mode");
            VT_LOG(LogNet, Warning, TEXT("Login refused for %s: the world %s has no authority game mode"),
                   *Connection->Describe(), *GetName());
        }
        else
        {
            AuthorityGameMode->PreLogin(Options, Connection->LowLevelGetRemoteAddress(false), Connection->PlayerNetId,
                                        ErrorMessage);
        }
        // Any non-empty error, whether from PreLogin or from the missing game mode, refuses the
        // login with a Failure; otherwise the client is welcomed.
        if (!ErrorMessage.IsEmpty())
        {
            VT_LOG(LogNet, Display, TEXT("Login refused for %s: %s"), *Connection->Describe(), *ErrorMessage);
            SendFailureAndFlush(Connection, ErrorMessage);
        }
        else
        {
            VT_LOG(LogNet, Display, TEXT("Login request from %s: %s"), *Connection->Describe(), *Connection->JoinURL);
            SendWelcome(Connection);
        }
        break;
    }
    case EControlMessage::Join:
    {
        // A repeated Join on a connection that already has a controller is ignored.
        if (Connection->PlayerController != nullptr)
        {
            break;
        }
        // The JoinURL stored at Login is parsed again as peer input.
        FURL InURL(nullptr, *Connection->JoinURL, TRAVEL_Absolute, EURLSource::Peer);
        if (!InURL.Valid)
        {
            Bunch.SetError();
            return;
        }
        FString ErrorMessage;
        APlayerController* Controller = SpawnPlayerControllerFor(Connection, ROLE_AutonomousProxy, InURL,
                                                                 Connection->PlayerNetId, ErrorMessage, 0);
        // The result is stored even when null, so a refused Join leaves PlayerController null.
        Connection->PlayerController = Controller;
        if (Controller == nullptr)
        {
            VT_LOG(LogNet, Display, TEXT("Join refused for %s: %s"), *Connection->Describe(), *ErrorMessage);
            SendFailureAndFlush(Connection, ErrorMessage);
            break;
        }
        VT_LOG(LogNet, Display, TEXT("Join succeeded: %s"), *Connection->Describe());
        FString LevelName;
        // If a seamless travel is under way, the client is sent to its destination. Otherwise, a
        // client that has not loaded this world is sent to its package. If neither holds, no
        // travel is issued.
        FSeamlessTravelHandler* Handler = GEngine != nullptr ? &GEngine->SeamlessTravelHandlerForWorld(this) : nullptr;
        if (Handler != nullptr && Handler->IsTravelling())
        {
            LevelName = Handler->GetTravelDestination();
        }
        else if (!Controller->HasClientLoadedCurrentWorld())
        {
            LevelName = GetOutermost()->GetName();
        }
        if (!LevelName.IsEmpty())
        {
            Controller->ClientTravel(LevelName, TRAVEL_Relative, true, FGuid());
        }
        Connection->PendingSendBytes = 0;
        break;
    }
    case EControlMessage::JoinSplit:
    {
        FString SplitRequestURL;
        FUniqueNetIdRepl UniqueId;
        if (!FNetControlMessage<EControlMessage::JoinSplit>::Receive(Bunch, SplitRequestURL, UniqueId))
        {
            return;
        }
        FURL JoinSplitURL(nullptr, *SplitRequestURL, TRAVEL_Absolute, EURLSource::Peer);
        if (!JoinSplitURL.Valid)
        {
            Bunch.SetError();
            return;
        }
        // Plus two, because the requesting connection and the new split player are counted besides
        // the existing children: one existing child gives 3, capped at 255.
        SetSplitscreenCount(JoinSplitURL, FMath::Min(Connection->Children.Num() + 2, MaxSplitscreenCount));
        SplitRequestURL = JoinSplitURL.BuildString();
        const FString Options = OptionsOf(SplitRequestURL);
        Connection->PlayerNetId = UniqueId;

        FString ErrorMessage;
        if (AuthorityGameMode == nullptr)
        {
            ErrorMessage = TEXT("The server has no game mode");
            VT_LOG(LogNet, Warning, TEXT("Split-screen join refused for %s: the world %s has no authority game mode"),
                   *Connection->Describe(), *GetName());
        }
        else
        {
            AuthorityGameMode->PreLogin(Options, Connection->LowLevelGetRemoteAddress(false), UniqueId, ErrorMessage);
        }
        if (!ErrorMessage.IsEmpty())
        {
            SendFailureAndFlush(Connection, ErrorMessage);
            break;
        }
        // Without a driver, or when no child connection is created, the request ends with no
        // Failure sent.
        if (Connection->Driver == nullptr)
        {
            break;
        }
        UChildConnection* Child = Connection->Driver->CreateChildConnection(Connection);
        if (Child == nullptr)
        {
            break;
        }
        Child->PlayerNetId = UniqueId;
        Child->JoinURL = SplitRequestURL;
        Child->WorldPackageName =
            CurrentLevel != nullptr ? CurrentLevel->GetOutermost()->GetFName() : FName(NAME_None);
        FURL ChildURL(nullptr, *Child->JoinURL, TRAVEL_Absolute, EURLSource::Peer);
        // The player index is the child count at this point, capped at 255 so the uint8 cast
        // cannot wrap.
        APlayerController* Controller =
            SpawnPlayerControllerFor(Child, ROLE_AutonomousProxy, ChildURL, UniqueId, ErrorMessage,
                                     uint8(FMath::Min(Connection->Children.Num(), MaxSplitscreenCount)));
        if (Controller == nullptr)
        {
            // A refused child is taken out of Children again, and the parent connection is told of
            // the failure.
            Connection->Children.Remove(Child);
            SendFailureAndFlush(Connection, ErrorMessage);
        }
        break;
    }
    case EControlMessage::PCSwap:
    {
        int32 ChildIndex = 0;
        if (!FNetControlMessage<EControlMessage::PCSwap>::Receive(Bunch, ChildIndex))
        {
            return;
        }
        UNetConnection* SwapConnection = nullptr;
        // A negative index means the parent connection itself; an index past the last child swaps
        // nothing.
        if (ChildIndex < 0)
        {
            SwapConnection = Connection;
        }
        else if (ChildIndex < Connection->Children.Num())
        {
            SwapConnection = Connection->Children[ChildIndex];
        }
        if (SwapConnection != nullptr)
        {
            DestroySwapPendingController(SwapConnection);
        }
        break;
    }
    case EControlMessage::DebugText:
        FNetControlMessage<EControlMessage::DebugText>::Discard(Bunch);
        break;
    default:
        // Skip, Abort and every other type: nothing is read.
        break;
    }
}
