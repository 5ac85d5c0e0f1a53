// Joining a server: the pending game's driver connects through a test connection joined to a
// server-side one, so every control message crosses the real packet layer and control
// channels. The server side records what the client sends and sends the server's messages,
// whole or cut short.
#include "Net/NetTestSupport.h"

#include "Engine/ControlChannel.h"
#include "Engine/Engine.h"
#include "Engine/GameEngine.h"
#include "Engine/GameInstance.h"
#include "Engine/LocalPlayer.h"
#include "Engine/PendingNetGame.h"
#include "Engine/World.h"
#include "Engine/WorldContext.h"
#include "EngineGlobals.h"
#include "Net/NetControlMessage.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"

#include <functional>
#include <optional>
#include <vector>

// Connects to the server connection the fixture lays out: a test connection with its control
// channel open, joined to the server side.
class UPendingTestNetDriver : public UNetDriver
{
    VT_DECLARE_CLASS(UPendingTestNetDriver, UNetDriver, CLASS_Transient, 0, "/Script/EngineTests", "Engine")
public:
    explicit UPendingTestNetDriver(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
    {
        // The connect timeout of 120 s and connection timeout of 60 s are far above the 0.1 s
        // ticks the tests take.
        KeepAliveTime = 0.2f;
        InitialConnectTimeout = 120.f;
        ConnectionTimeout = 60.f;
    }
    bool IsAvailable() const override { return true; }
    bool IsNetResourceValid() override { return true; }
    bool InitConnect(FNetworkNotify* InNotify, const FURL& ConnectURL, FString& Error) override
    {
        // Fails before creating anything when no server end is set, handing back ConnectError as
        // the error text; the test of failed starts uses this with both a given and an empty text.
        if (ServerSide == nullptr)
        {
            Error = ConnectError;
            return false;
        }
        NotifyTarget = InNotify;
        UNetTestConnection* Connection = NewObject<UNetTestConnection>(this, UNetTestConnection::StaticClass());
        Connection->InitWithoutSocket(this, USOCK_Ready, ConnectURL, 10000);
        // The two ends point at each other, so each one's Deliver reaches the other.
        Connection->Peer = ServerSide;
        ServerSide->Peer = Connection;
        // Connect reads this back as the client end.
        ServerConnection = Connection;
        // Channel 0 is opened as the control channel that the client's Hello and later messages go
        // out on.
        Connection->NewChannel(EChannelType::Control, true, 0);
        return true;
    }

    // The server's end of the next connection; null makes InitConnect fail with ConnectError.
    static UNetTestConnection* ServerSide;
    // TearDown does not reset it, so a value set by one test stays until another sets it.
    static FString ConnectError;
};

UNetTestConnection* UPendingTestNetDriver::ServerSide = nullptr;
FString UPendingTestNetDriver::ConnectError;

// A player whose online identity the test chooses.
class UPendingTestLocalPlayer : public ULocalPlayer
{
    VT_DECLARE_CLASS(UPendingTestLocalPlayer, ULocalPlayer, CLASS_Transient, 0, "/Script/EngineTests", "Engine")
public:
    explicit UPendingTestLocalPlayer(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // Both overrides return the fields AddLocalPlayer fills, which then show up in the Login URL.
    FString GetPlayerNickname() const override { return Nickname; }
    FString GetExtraLoginOptions() const override { return ExtraOptions; }

    FString Nickname;
    FString ExtraOptions;
};

VT_IMPLEMENT_CLASS(UPendingTestNetDriver, UObject)
VT_IMPLEMENT_CLASS(UPendingTestLocalPlayer, UObject)

namespace
{
    // An identity that is just its text: it is always valid, its size is the text's length and
    // ToString returns the text unchanged.
    class FTextNetId : public FUniqueNetId
    {
    public:
        explicit FTextNetId(const FString& InText) : Text(InText) {}
        bool IsValid() const override { return true; }
        int32 GetSize() const override { return Text.Len(); }
        FString ToString() const override { return Text; }

        FString Text;
    };

    // SetUp installs this as GCreateUniquePlayerId, and AddLocalPlayer uses it for the cached id.
    TSharedPtr<const FUniqueNetId> MakeTextNetId(const FString& Text)
    {
        return MakeShared<FTextNetId>(Text);
    }

    // The server's side of the handshake: records what the client sends.
    class FServerRecorder : public FNetTestNotify
    {
    public:
        void NotifyControlMessage(UNetConnection*, uint8 Type, FIncomingBunch& Bunch) override
        {
            // Every message type is recorded in arrival order, including those not decoded.
            Types.Add(Type);
            // Only Hello, Login and Netspeed are read into fields; a later message of the same
            // type overwrites them.
            switch (Type)
            {
            case EControlMessage::Hello:
                FNetControlMessage<EControlMessage::Hello>::Receive(Bunch, HelloByteOrder, HelloVersion);
                break;
            case EControlMessage::Login:
                FNetControlMessage<EControlMessage::Login>::Receive(Bunch, LoginResponse, LoginURL, LoginId);
                break;
            case EControlMessage::Netspeed:
                FNetControlMessage<EControlMessage::Netspeed>::Receive(Bunch, NetSpeed);
                break;
            default:
                break;
            }
        }

        TArray<uint8> Types;
        uint8 HelloByteOrder = 0;
        uint32 HelloVersion = 0;
        FString LoginResponse;
        FString LoginURL;
        FUniqueNetIdRepl LoginId;
        int32 NetSpeed = 0;
    };

    struct FNetworkFailure
    {
        // Holds one call of the engine's NetworkFailureEvent, as the fixture's handler collects
        // it.
        ENetworkFailure Failure = ENetworkFailure::ConnectionLost;
        FString Error;
    };

    FString Localized(const TCHAR* Source, const TCHAR* Namespace, const TCHAR* Key)
    {
        // Expected texts go through the same source, namespace and key, so they compare equal to
        // what the pending game sets.
        return FText::CreateLocalizedText(Source, Namespace, Key).ToString();
    }

    FString PendingFailedText()
    {
        // This is the text the pending game sets when a Failure carries no text or a server
        // message cannot be read.
        return Localized(TEXT("Pending Connection Failed."), TEXT("NetworkErrors"), TEXT("GenericPendingConnectionFailed"));
    }

    class PendingNetGameTest : public testing::Test
    {
    public:
        static void SetUpTestSuite() { StartObjectSystemForEngineTests(); }

        void SetUp() override
        {
            // SetUp saves the channel classes here and TearDown restores them, because SetUp maps
            // the control type to UControlChannel.
            SavedChannelClasses.Save();
            UChannel::ChannelClasses[EChannelType::Control] = UControlChannel::StaticClass();
            // GEngine and GCreateUniquePlayerId are swapped for the test's own and put back in
            // TearDown.
            SavedEngine = GEngine;
            SavedCreateId = GCreateUniquePlayerId;
            GCreateUniquePlayerId = &MakeTextNetId;
            GDisallowedCommandsUsed = false;

            Engine = NewObject<UGameEngine>(GetTransientPackageObject(), UGameEngine::StaticClass());
            // Rooting keeps the engine from garbage collection while it is GEngine; TearDown
            // removes it from the root.
            Engine->AddToRoot();
            GEngine = Engine;
            // The game driver definition names the test driver as both its class and its fallback,
            // so InitNetDriver builds a UPendingTestNetDriver.
            Engine->NetDriverDefinitions.Add({FName(TEXT("GameNetDriver")), FName(TEXT("/Script/EngineTests.PendingTestNetDriver")),
                                              FName(TEXT("/Script/EngineTests.PendingTestNetDriver"))});
            // Failures are collected so tests can check whether an event fired and with which
            // text.
            Engine->NetworkFailureEvent.AddLambda([this](UWorld*, UNetDriver*, ENetworkFailure Failure, const FString& Error) {
                NetworkFailures.push_back({Failure, Error});
            });
            Context = &Engine->CreateNewWorldContext(EWorldContextType::Game);

            // These are reset here because several tests call TearDown and SetUp again inside one
            // test body.
            Recorder = FServerRecorder();
            NetworkFailures.clear();
            ServerDriver = NewTestDriver(&Recorder, 1.f);
            ServerEnd = NewTestConnection(ServerDriver);
            // The server end joins its driver's client connections and becomes the ServerSide that
            // the next InitConnect links to.
            ServerDriver->RegisterClientConnection(ServerEnd);
            UPendingTestNetDriver::ServerSide = ServerEnd;

            Pending = NewObject<UPendingNetGame>(GetTransientPackageObject(), UPendingNetGame::StaticClass());
            Context->PendingNetGame = Pending;
        }

        void TearDown() override
        {
            // Clearing ServerSide makes any further InitConnect fail until SetUp runs again.
            UPendingTestNetDriver::ServerSide = nullptr;
            Context->PendingNetGame = nullptr;
            // The context drops its game instance and drivers before the engine leaves the root
            // set.
            Context->OwningGameInstance = nullptr;
            Context->ActiveNetDrivers.Empty();
            Engine->RemoveFromRoot();
            GEngine = SavedEngine;
            GCreateUniquePlayerId = SavedCreateId;
            GDisallowedCommandsUsed = false;
            SavedChannelClasses.Restore();
        }

        // Starts the pending game on URLText and delivers the client's Hello to the server.
        void Connect(const TCHAR* URLText = TEXT("127.0.0.1:7777"))
        {
            // Initialize takes the URL, and InitNetDriver creates the driver, which connects
            // through UPendingTestNetDriver::InitConnect.
            Pending->Initialize(FURL(nullptr, URLText, TRAVEL_Absolute));
            Pending->InitNetDriver();
            // On failure this prints the pending game's ConnectionError.
            ASSERT_NE(Pending->NetDriver, nullptr) << Utf8(Pending->ConnectionError);
            Client = static_cast<UNetTestConnection*>(Pending->NetDriver->ServerConnection);
            // The client's first flush carries the Hello that the first test finds as the only
            // recorded message.
            ClientToServer();
        }

        void ClientToServer()
        {
            // FlushPacket sends what the client has queued, and Deliver hands it to the server
            // end.
            Client->FlushPacket();
            Client->Deliver();
        }

        // Sends one server message on the server's control channel and delivers it.
        template <uint8 Type, typename... ParamTypes>
        void ServerSends(ParamTypes... Params)
        {
            // Params are taken by value and forwarded in order, so their types must match the
            // message's Send, such as three FStrings for Welcome.
            FNetControlMessage<Type>::Send(ServerEnd, Params...);
            ServerToClient();
        }

        // Sends a control bunch whose payload Write fills, however short, and delivers it.
        void ServerSendsRaw(const std::function<void(FControlBunch&)>& Write)
        {
            // A missing control channel stops the helper before anything is sent.
            UChannel* Control = GetControlChannelForSend(ServerEnd);
            ASSERT_NE(Control, nullptr);
            FControlBunch Bunch(Control);
            // Write may leave the payload short, or give a length it never fills, to test how the
            // client reads it.
            Write(Bunch);
            SendControlBunch(Control, Bunch);
            ServerToClient();
        }

        void ServerToClient()
        {
            // The server end's messages reach the client the same way: flush, then deliver.
            ServerEnd->FlushPacket();
            ServerEnd->Deliver();
        }

        UPendingTestLocalPlayer* AddLocalPlayer(const TCHAR* Nickname, const TCHAR* ExtraOptions, const TCHAR* NetId)
        {
            // A fresh game instance owning one player at index 0 becomes the context's owner, so
            // the player's nickname, options and id reach the Login.
            UGameInstance* GameInstance = NewObject<UGameInstance>(GetTransientPackageObject(), UGameInstance::StaticClass());
            UPendingTestLocalPlayer* Player =
                NewObject<UPendingTestLocalPlayer>(GetTransientPackageObject(), UPendingTestLocalPlayer::StaticClass());
            Player->Nickname = Nickname;
            Player->ExtraOptions = ExtraOptions;
            // A null NetId leaves the cached id unset, and the tests expect the Login to carry no
            // valid id in that case.
            if (NetId != nullptr)
            {
                Player->CachedNetId = MakeTextNetId(NetId);
            }
            GameInstance->AddLocalPlayer(Player, 0);
            Context->OwningGameInstance = GameInstance;
            return Player;
        }

        int32 CountOptions(const FURL& URL, const TCHAR* Prefix) const
        {
            int32 Count = 0;
            // Option.StartsWith ignores case, so the prefix "game=" also counts "GAME=B".
            for (const FString& Option : URL.Op)
            {
                Count += Option.StartsWith(Prefix, ESearchCase::IgnoreCase) ? 1 : 0;
            }
            return Count;
        }

        FSavedChannelClasses SavedChannelClasses;
        UEngine* SavedEngine = nullptr;
        FCreateUniquePlayerIdFunction SavedCreateId = nullptr;
        UGameEngine* Engine = nullptr;
        FWorldContext* Context = nullptr;
        FServerRecorder Recorder;
        UNetTestDriver* ServerDriver = nullptr;
        UNetTestConnection* ServerEnd = nullptr;
        UNetTestConnection* Client = nullptr;
        UPendingNetGame* Pending = nullptr;
        std::vector<FNetworkFailure> NetworkFailures;
    };
}

TEST_F(PendingNetGameTest, ConnectingSaysHelloAndJoinFollowsTheWelcome)
{
    Connect();
    EXPECT_EQ(Pending->NetDriver->NetDriverName, NAME_PendingNetDriver);
    EXPECT_EQ(Engine->FindNamedNetDriver(*Context, NAME_PendingNetDriver), Pending->NetDriver);
    ASSERT_EQ(Recorder.Types.Num(), 1);
    EXPECT_EQ(Recorder.Types[0], EControlMessage::Hello);
    // The Hello carries byte order 1 and the local network version.
    EXPECT_EQ(Recorder.HelloByteOrder, 1);
    EXPECT_EQ(Recorder.HelloVersion, UWorld::GetLocalNetworkVersion());

    // Nothing the server opens is taken while pending.
    EXPECT_FALSE(Pending->NotifyAcceptingChannel(Client->ChannelTable[0]));
    EXPECT_EQ(Pending->NotifyAcceptingConnection(), EConnectionAcceptance::Refuse);

    // A Welcome with a map, an empty game name and an empty redirect marks the game connected, but
    // no Join goes out until SendJoin.
    ServerSends<EControlMessage::Welcome>(FString(TEXT("/Game/Maps/Arena")), FString(), FString());
    EXPECT_TRUE(Pending->bConnected);
    EXPECT_FALSE(Pending->bJoinSent);
    Pending->SendJoin();
    Client->Deliver();
    // The Join reaches the server as the second recorded message.
    EXPECT_TRUE(Pending->bJoinSent);
    ASSERT_EQ(Recorder.Types.Num(), 2);
    EXPECT_EQ(Recorder.Types[1], EControlMessage::Join);
}

TEST_F(PendingNetGameTest, WelcomeSetsMapRedirectAndOptions)
{
    struct FCase
    {
        const char* Name;
        const TCHAR* URLText;
        const TCHAR* MapText;
        const TCHAR* GameName;
        const TCHAR* ExpectedMap;
        std::vector<const TCHAR*> ExpectedOptions;
    };
    // The map's own options follow the URL's. A non-empty game name adds game=<name> last and
    // replaces a game option of the URL in any letter case, while an empty name adds nothing; the
    // map is stored without its options.
    const FCase Cases[] = {
        {"options after the map and a game", TEXT("127.0.0.1:7777?Name=Ace"), TEXT("/Game/Maps/Arena?Mode=Duel?Bots=2"),
         TEXT("/Script/QVX.DeathMatch"), TEXT("/Game/Maps/Arena"),
         {TEXT("Name=Ace"), TEXT("Mode=Duel"), TEXT("Bots=2"), TEXT("game=/Script/QVX.DeathMatch")}},
        {"empty game name", TEXT("127.0.0.1:7777"), TEXT("/Game/Maps/Arena"), TEXT(""), TEXT("/Game/Maps/Arena"), {}},
        {"a game replaces the URL's own", TEXT("127.0.0.1:7777?GAME=Old"), TEXT("/Game/Maps/Ring"), TEXT("New"),
         TEXT("/Game/Maps/Ring"), {TEXT("game=New")}},
    };
    for (const FCase& Case : Cases)
    {
        // TearDown then SetUp gives each case a fresh engine, server end and pending game.
        TearDown();
        SetUp();
        Connect(Case.URLText);
        // Every case sends the same redirect URL, which must land in URL.RedirectURL.
        ServerSends<EControlMessage::Welcome>(FString(Case.MapText), FString(Case.GameName), FString(TEXT("http://127.0.0.1/maps")));
        EXPECT_TRUE(Pending->bConnected) << Case.Name;
        EXPECT_EQ(Pending->URL.Map, FString(Case.ExpectedMap)) << Case.Name;
        EXPECT_EQ(Pending->URL.RedirectURL, FString(TEXT("http://127.0.0.1/maps"))) << Case.Name;
        ASSERT_EQ(Pending->URL.Op.Num(), int32(Case.ExpectedOptions.size())) << Case.Name;
        for (int32 Index = 0; Index < Pending->URL.Op.Num(); ++Index)
        {
            EXPECT_EQ(Pending->URL.Op[Index], FString(Case.ExpectedOptions[Index])) << Case.Name;
        }
        EXPECT_TRUE(Pending->ConnectionError.IsEmpty()) << Case.Name;
    }
}

TEST_F(PendingNetGameTest, ChallengeIsAnsweredWithLoginAndNetspeed)
{
    struct FCase
    {
        const char* Name;
        bool bLocalPlayer;
        const TCHAR* Nickname;
        const TCHAR* ExtraOptions;
        const TCHAR* NetId;
        std::vector<const TCHAR*> InLoginURL;
        std::vector<const TCHAR*> NotInLoginURL;
        const TCHAR* ExpectedId;
    };
    // The Login URL keeps both game options as sent, in their own letter case. It adds Name and
    // the extra options only when a player supplies them, and it never holds the host.
    const FCase Cases[] = {
        {"no local player", false, TEXT(""), TEXT(""), nullptr, {TEXT("?game=A"), TEXT("?GAME=B")}, {TEXT("Name="), TEXT("127.0.0.1")}, nullptr},
        {"player with nickname, options and id", true, TEXT("Ace"), TEXT("Team=2"), TEXT("player-7"),
         {TEXT("?game=A"), TEXT("?GAME=B"), TEXT("?Name=Ace"), TEXT("?Team=2")}, {TEXT("127.0.0.1")}, TEXT("player-7")},
        {"player without identity", true, TEXT(""), TEXT(""), nullptr, {TEXT("?game=A")}, {TEXT("Name=")}, nullptr},
    };
    for (const FCase& Case : Cases)
    {
        TearDown();
        SetUp();
        if (Case.bLocalPlayer)
        {
            AddLocalPlayer(Case.Nickname, Case.ExtraOptions, Case.NetId);
        }
        Connect(TEXT("127.0.0.1:7777?Keep=1"));
        // Two game options that differ only in letter case, as a welcome can leave them.
        Pending->URL.Op.Add(TEXT("game=A"));
        Pending->URL.Op.Add(TEXT("GAME=B"));
        // Set before the challenge, so the Netspeed reply can be checked against this value.
        Client->CurrentNetSpeed = 12345;

        // The client answers the challenge at once, and ClientToServer carries its Login and
        // Netspeed over.
        ServerSends<EControlMessage::Challenge>(FString(TEXT("C0FFEE")));
        ClientToServer();

        EXPECT_EQ(Client->ChallengeText, FString(TEXT("C0FFEE"))) << Case.Name;
        // The response to the challenge is "0" in every case.
        EXPECT_EQ(Client->ChallengeResponse, FString(TEXT("0"))) << Case.Name;
        ASSERT_EQ(Recorder.Types.Num(), 3) << Case.Name;
        EXPECT_EQ(Recorder.Types[1], EControlMessage::Login) << Case.Name;
        EXPECT_EQ(Recorder.Types[2], EControlMessage::Netspeed) << Case.Name;
        EXPECT_EQ(Recorder.LoginResponse, FString(TEXT("0"))) << Case.Name;
        EXPECT_EQ(Recorder.NetSpeed, 12345) << Case.Name;
        EXPECT_TRUE(Recorder.LoginURL.Contains(TEXT("?Keep=1"))) << Case.Name << " " << Utf8(Recorder.LoginURL);
        for (const TCHAR* Text : Case.InLoginURL)
        {
            EXPECT_TRUE(Recorder.LoginURL.Contains(Text, ESearchCase::CaseSensitive)) << Case.Name << " " << Utf8(Recorder.LoginURL);
        }
        for (const TCHAR* Text : Case.NotInLoginURL)
        {
            EXPECT_FALSE(Recorder.LoginURL.Contains(Text)) << Case.Name << " " << Utf8(Recorder.LoginURL);
        }
        if (Case.ExpectedId != nullptr)
        {
            // The id arrives only when the player has a cached one, and then as its text.
            ASSERT_TRUE(Recorder.LoginId.IsValid()) << Case.Name;
            EXPECT_EQ(Recorder.LoginId.ToString(), FString(Case.ExpectedId)) << Case.Name;
        }
        else
        {
            EXPECT_FALSE(Recorder.LoginId.IsValid()) << Case.Name;
        }
        // The pending game's own URL loses both game options and keeps the rest.
        EXPECT_EQ(CountOptions(Pending->URL, TEXT("game=")), 0) << Case.Name;
        EXPECT_EQ(CountOptions(Pending->URL, TEXT("Keep=")), 1) << Case.Name;
        EXPECT_EQ(Pending->URL.Host, FString(TEXT("127.0.0.1"))) << Case.Name;
    }
}

TEST_F(PendingNetGameTest, FailureAndUpgradeEndTheAttempt)
{
    const FString Outdated = Localized(
        TEXT("The match you are trying to join is running an incompatible version of the game.  Please try upgrading your game version."),
        TEXT("Engine"), TEXT("ClientOutdated"));
    struct FCase
    {
        const char* Name;
        std::function<void(PendingNetGameTest&)> Send;
        FString ExpectedError;
        bool bClosed;
        std::optional<ENetworkFailure> ExpectedEvent;
    };
    // A Failure closes the connection without a network failure event, and an empty text is
    // replaced by the generic one. An Upgrade keeps the connection open but fires OutdatedClient
    // with the same text as ConnectionError.
    const FCase Cases[] = {
        {"empty failure text",
         [](PendingNetGameTest& T) { T.ServerSends<EControlMessage::Failure>(FString()); }, PendingFailedText(), true, std::nullopt},
        {"server's failure text",
         [](PendingNetGameTest& T) { T.ServerSends<EControlMessage::Failure>(FString(TEXT("Server full"))); },
         FString(TEXT("Server full")), true, std::nullopt},
        {"upgrade", [](PendingNetGameTest& T) { T.ServerSends<EControlMessage::Upgrade>(uint32(99)); }, Outdated, false,
         ENetworkFailure::OutdatedClient},
    };
    for (const FCase& Case : Cases)
    {
        TearDown();
        SetUp();
        Connect();
        Case.Send(*this);
        EXPECT_EQ(Pending->ConnectionError, Case.ExpectedError) << Case.Name;
        // Only a Failure closes the client end.
        EXPECT_EQ(Client->State == USOCK_Closed, Case.bClosed) << Case.Name;
        if (Case.ExpectedEvent.has_value())
        {
            ASSERT_EQ(NetworkFailures.size(), 1u) << Case.Name;
            EXPECT_EQ(NetworkFailures[0].Failure, *Case.ExpectedEvent) << Case.Name;
            EXPECT_EQ(NetworkFailures[0].Error, Case.ExpectedError) << Case.Name;
        }
        else
        {
            EXPECT_TRUE(NetworkFailures.empty()) << Case.Name;
        }
        // The server's text stays when the tick finds the connection closed afterwards.
        Pending->Tick(0.1f);
        EXPECT_EQ(Pending->ConnectionError, Case.ExpectedError) << Case.Name;
    }
}

TEST_F(PendingNetGameTest, UnreadableServerMessagesFailTheJoinAndApplyNothing)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FControlBunch&)> Write;
    };
    // Each payload stops short of what its message type needs. The Welcome has only its map, the
    // length 5000 is followed by no characters, the Upgrade holds two of the four bytes of its
    // uint32 version, and Challenge, Failure and NetGUIDAssign lack their strings.
    const FCase Cases[] = {
        {"welcome cut after the map",
         [](FControlBunch& B) { uint8 Type = EControlMessage::Welcome; FString Map = TEXT("/Game/Maps/Trap?Evil=1"); B << Type << Map; }},
        {"welcome with an oversized string",
         [](FControlBunch& B) { uint8 Type = EControlMessage::Welcome; int32 Length = 5000; B << Type << Length; }},
        {"upgrade cut inside the version", [](FControlBunch& B) { uint8 Type = EControlMessage::Upgrade; uint8 Half = 7; B << Type << Half << Half; }},
        {"challenge without its text", [](FControlBunch& B) { uint8 Type = EControlMessage::Challenge; B << Type; }},
        {"failure without its text", [](FControlBunch& B) { uint8 Type = EControlMessage::Failure; B << Type; }},
        {"GUID assignment without its path",
         [](FControlBunch& B) { uint8 Type = EControlMessage::NetGUIDAssign; uint32 Value = 12; B << Type << Value; }},
    };
    for (const FCase& Case : Cases)
    {
        TearDown();
        SetUp();
        Connect(TEXT("127.0.0.1:7777?Keep=1"));
        // The URL is copied so the test can show that no part of a cut Welcome was applied.
        const FURL Before = Pending->URL;
        // Capture starts after Connect, so only the client's read failure is counted.
        FNetLogCapture Log;
        ServerSendsRaw(Case.Write);

        // Each cut message must give the generic text, one "cannot be read" line and a closed
        // connection, with no URL, challenge text or failure event changed.
        EXPECT_EQ(Pending->ConnectionError, PendingFailedText()) << Case.Name;
        EXPECT_EQ(Log.CountLines({TEXT("cannot be read")}), 1) << Case.Name;
        EXPECT_EQ(Client->State, int32(USOCK_Closed)) << Case.Name;
        EXPECT_FALSE(Pending->bConnected) << Case.Name;
        EXPECT_EQ(Pending->URL.Map, Before.Map) << Case.Name;
        EXPECT_EQ(Pending->URL.Op, Before.Op) << Case.Name;
        EXPECT_TRUE(Pending->URL.RedirectURL.IsEmpty()) << Case.Name;
        EXPECT_TRUE(Client->ChallengeText.IsEmpty()) << Case.Name;
        EXPECT_TRUE(NetworkFailures.empty()) << Case.Name;
        // Hello is all the server ever got: no Login went out.
        ClientToServer();
        EXPECT_EQ(Recorder.Types.Num(), 1) << Case.Name;
    }
}

TEST_F(PendingNetGameTest, LostConnectionAndFailedStarts)
{
    // A closed connection during the handshake reports the loss and skips the driver's tick.
    Connect();
    // Closing the client end before the handshake finishes makes the next tick set the
    // lost-connection text.
    Client->Close();
    Pending->Tick(0.1f);
    EXPECT_EQ(Pending->ConnectionError,
              Localized(TEXT("Your connection to the host has been lost."), TEXT("Engine"), TEXT("ConnectionFailed")));

    // The driver cannot connect: it is destroyed, and its own text stands, or the generic one
    // when it gave none.
    const FString NetworkInit = Localized(TEXT("Error initializing network layer."), TEXT("Engine"), TEXT("NetworkInit"));
    for (const FString& DriverText : {FString(TEXT("no route")), FString()})
    {
        TearDown();
        SetUp();
        // SetUp set a server end; clearing it makes InitConnect fail with ConnectError.
        UPendingTestNetDriver::ServerSide = nullptr;
        // The loop ends with an empty text, which TearDown leaves as it is.
        UPendingTestNetDriver::ConnectError = DriverText;
        Pending->Initialize(FURL(nullptr, TEXT("127.0.0.1:7777"), TRAVEL_Absolute));
        Pending->InitNetDriver();
        // The failed driver is neither kept on the pending game nor found by name.
        EXPECT_EQ(Pending->NetDriver, nullptr);
        EXPECT_EQ(Pending->ConnectionError, DriverText.IsEmpty() ? NetworkInit : DriverText);
        EXPECT_EQ(Engine->FindNamedNetDriver(*Context, NAME_PendingNetDriver), nullptr);
    }

    // Disallowed console commands stop the attempt before any driver exists.
    TearDown();
    SetUp();
    // Set after SetUp, which clears it; TearDown clears it again.
    GDisallowedCommandsUsed = true;
    Pending->Initialize(FURL(nullptr, TEXT("127.0.0.1:7777"), TRAVEL_Absolute));
    Pending->InitNetDriver();
    EXPECT_EQ(Pending->NetDriver, nullptr);
    EXPECT_EQ(Pending->ConnectionError,
              Localized(TEXT("Console commands were used which are disallowed in netplay.  You must restart the game to create a match."),
                        TEXT("Engine"), TEXT("UsedCheatCommands")));
    // No driver was registered with the world context.
    EXPECT_EQ(Context->ActiveNetDrivers.Num(), 0);
}
