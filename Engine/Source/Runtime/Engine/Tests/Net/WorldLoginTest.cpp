// The world as its net driver's notify target: connection and channel acceptance and the
// login handshake. Messages reach the world as bunches read from bytes, as the control channel
// hands them over; what the server answers travels to a client connection whose control
// channel hands it to a recording notify target.

#include "GameFramework/ActorTestSupport.h"
#include "Net/NetTestSupport.h"

#include "Engine/ChildConnection.h"
#include "Engine/ControlChannel.h"
#include "Engine/GameEngine.h"
#include "Engine/PackageMapClient.h"
#include "EngineGlobals.h"
#include "GameFramework/GameMode.h"
#include "GameFramework/GameSession.h"
#include "GameFramework/PlayerController.h"
#include "GeneralProjectSettings.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigHierarchy.h"
#include "Net/NetControlMessage.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"

// Game mode that records what PreLogin, Login and PostLogin receive, and that can refuse a player
// through RefusalText or bFailLogin, so the tests can check what the world passed in.
class ALoginTestGameMode : public AGameMode
{
    VT_DECLARE_CLASS(ALoginTestGameMode, AGameMode, 0, 0, "/Script/NetTests", "Game")
public:
    explicit ALoginTestGameMode(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    void PreLogin(const FString& Options, const FString& Address, const FUniqueNetIdRepl& UniqueId,
                  FString& ErrorMessage) override
    {
        // Options and address are recorded before the refusal is set, so a refused player still
        // shows up in these lists.
        PreLoginOptions.Add(Options);
        PreLoginAddresses.Add(Address);
        // Assigned on every call, so RefusalText alone decides the outcome. The default is empty,
        // and the tests that leave it empty expect the player to be admitted.
        ErrorMessage = RefusalText;
    }
    APlayerController* Login(UPlayer* NewPlayer, const FString& Portal, const FString& Options,
                             const FUniqueNetIdRepl& UniqueId, FString& ErrorMessage) override
    {
        // Counted before the bFailLogin check, so LoginCount includes refused attempts. That lets
        // tests show that a second Join, or an invalid URL, never reaches Login.
        ++LoginCount;
        if (bFailLogin)
        {
            ErrorMessage = TEXT("No room");
            return nullptr;
        }
        return Super::Login(NewPlayer, Portal, Options, UniqueId, ErrorMessage);
    }
    // Records the controller without calling Super, so tests can compare the exact list of
    // controllers that finished login.
    void PostLogin(APlayerController* NewPlayer) override { PostLogins.Add(NewPlayer); }

    FString RefusalText;
    bool bFailLogin = false;
    int32 LoginCount = 0;
    TArray<FString> PreLoginOptions;
    TArray<FString> PreLoginAddresses;
    TArray<APlayerController*> PostLogins;
};

class ALoginTestPlayerController : public APlayerController
{
    VT_DECLARE_CLASS(ALoginTestPlayerController, APlayerController, 0, 0, "/Script/NetTests", "Game")
public:
    explicit ALoginTestPlayerController(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // Records the destination instead of travelling, and requires every travel the world asks for
    // to be seamless.
    void ClientTravel(const FString& URL, ETravelType TravelType, bool bSeamless, FGuid) override
    {
        Travels.Add(URL);
        TravelTypes.Add(TravelType);
        EXPECT_TRUE(bSeamless);
    }

    TArray<FString> Travels;
    TArray<ETravelType> TravelTypes;
};

VT_IMPLEMENT_CLASS(ALoginTestGameMode, UObject)
VT_IMPLEMENT_CLASS(ALoginTestPlayerController, UObject)

namespace
{
    // Records the messages the server sends to the client.
    class FLoginClientNotify : public FNetTestNotify
    {
    public:
        // Version is filled only for Upgrade. Texts holds one string for Challenge and Failure and
        // three for Welcome; every other type leaves both empty.
        struct FMessage
        {
            uint8 Type = 0;
            uint32 Version = 0;
            TArray<FString> Texts;
        };

        // Decodes the parameters by type, then records the message whatever the type. Unknown
        // types therefore still appear in Types(), with no parameters.
        void NotifyControlMessage(UNetConnection*, uint8 Type, FIncomingBunch& Bunch) override
        {
            FMessage Message;
            Message.Type = Type;
            FString A, B, C;
            switch (Type)
            {
            case EControlMessage::Upgrade:
                FNetControlMessage<EControlMessage::Upgrade>::Receive(Bunch, Message.Version);
                break;
            case EControlMessage::Challenge:
                FNetControlMessage<EControlMessage::Challenge>::Receive(Bunch, A);
                Message.Texts.Add(A);
                break;
            case EControlMessage::Failure:
                FNetControlMessage<EControlMessage::Failure>::Receive(Bunch, A);
                Message.Texts.Add(A);
                break;
            case EControlMessage::Welcome:
                FNetControlMessage<EControlMessage::Welcome>::Receive(Bunch, A, B, C);
                Message.Texts = {A, B, C};
                break;
            default:
                break;
            }
            Messages.Add(Message);
        }

        // Message types in arrival order, for comparing against an expected sequence in a single
        // assertion.
        TArray<uint8> Types() const
        {
            TArray<uint8> Result;
            for (const FMessage& Message : Messages)
            {
                Result.Add(Message.Type);
            }
            return Result;
        }

        TArray<FMessage> Messages;
    };

    // The bytes of a message's parameters, in the bunch encoding.
    class FParams
    {
    public:
        // A bit writer that starts with no bits and is allowed to grow, so a message of any length
        // can be built up.
        FParams() : Writer(0, true) {}
        FParams& Byte(uint8 Value) { Writer << Value; return *this; }
        FParams& Int(int32 Value) { Writer << Value; return *this; }
        FParams& UInt(uint32 Value) { Writer << Value; return *this; }
        // Copied into a local FString because the writer's operator<< takes a non-const reference.
        FParams& Text(const TCHAR* Value) { FString S(Value); Writer << S; return *this; }
        // Writes a default unique net id, which Login and JoinSplit messages carry after their
        // URL.
        FParams& NoId() { FUniqueNetIdRepl Id; Id.Serialize(Writer); return *this; }

        FBitWriter Writer;
    };
}

// Fixture with a server world that owns a server driver and a connection to a client. A client
// driver and connection are paired with it so that what the server sends can be delivered and
// decoded.
class WorldLoginTest : public ActorTest::ActorTestBase
{
protected:
    void SetUp() override
    {
        ActorTest::ActorTestBase::SetUp();
        // Saved before the control channel class is registered, so TearDown can restore the table
        // for other tests.
        SavedChannelClasses.Save();
        UChannel::ChannelClasses[EChannelType::Control] = UControlChannel::StaticClass();
        SavedEngine = GEngine;
        // A fresh engine becomes GEngine, so failures the world reports go through this engine's
        // NetworkFailureEvent and its seamless travel handler belongs to this test.
        Engine = NewObject<UGameEngine>(GetTransientPackageObject(), UGameEngine::StaticClass());
        GEngine = Engine;
        // Each failure appends one entry to each of the three parallel arrays, so the same index
        // in each describes one event.
        Engine->NetworkFailureEvent.AddLambda([this](UWorld* InWorld, UNetDriver*, ENetworkFailure Failure, const FString& Error) {
            FailureWorlds.Add(InWorld);
            Failures.Add(Failure);
            FailureTexts.Add(Error);
        });

        // Registers the world in a game world context, so the engine can look up per-world state
        // such as the seamless travel handler.
        Engine->CreateNewWorldContext(EWorldContextType::Game).SetCurrentWorld(World);

        // The server driver notifies the world itself; the client driver notifies the recording
        // target instead.
        ServerDriver = NewTestDriver(World, 1.f);
        ClientDriver = NewTestDriver(&ClientNotify, 1.f);
        ServerDriver->KeepAliveTime = 1000.f;
        ClientDriver->KeepAliveTime = 1000.f;
        // Upper bound for Netspeed clamping, used by tests that do not set their own.
        ServerDriver->MaxClientRate = 15000;
        ServerDriver->World = World;
        World->NetDriver = ServerDriver;

        GameMode = World->SpawnActor<ALoginTestGameMode>();
        ASSERT_NE(GameMode, nullptr);
        // Join spawns this class, so the controller a test receives records its travels.
        GameMode->PlayerControllerClass = ALoginTestPlayerController::StaticClass();
        World->AuthorityGameMode = GameMode;
        // The game session that admits the players.
        FString InitError;
        GameMode->InitGame(TEXT("Login"), FString(), InitError);
        ASSERT_TRUE(InitError.IsEmpty());
        // Split-screen limit of the game session used when a JoinSplit adds a child.
        GameMode->GameSession->MaxSplitscreensPerConnection = 4;

        Server = NewTestConnection(ServerDriver);
        Server->PackageMap = NewObject<UNetTestPackageMap>(GetTransientPackageObject());
        // PreLogin receives this address, as LoginAdmitsTheClientWithWelcome expects.
        Server->RemoteAddress = TEXT("127.0.0.5:50001");
        ServerDriver->RegisterClientConnection(Server);
        Client = NewTestConnection(ClientDriver);
        Client->PackageMap = NewObject<UNetTestPackageMap>(GetTransientPackageObject());
        ClientDriver->ServerConnection = Client;
        // Peers let each connection's Deliver hand its packets to the other side.
        Server->Peer = Client;
        Client->Peer = Server;
        // Must follow the channel class registration above, since the control channel at index 0
        // is what carries every control message between the two sides.
        Server->NewChannel(EChannelType::Control, true, 0);
        Client->NewChannel(EChannelType::Control, true, 0);
        // Baseline for most tests: handshake under way and Hello expected. Tests that start later
        // override the state or the expected type.
        Server->SetClientLoginState(ELoginProgress::InProgress);
        Server->SetExpectedClientLoginMsgType(EControlMessage::Hello);
    }

    void TearDown() override
    {
        // The version and compatibility overrides are statics, so they are cleared here or they
        // would leak into later tests.
        UWorld::GetLocalNetworkVersionOverride = FSingleDelegate<uint32()>();
        UWorld::NetworkCompatibilityOverride = FSingleDelegate<bool(uint32, uint32)>();
        // Detached before cleanup, and the saved globals are restored in reverse order of SetUp.
        World->NetDriver = nullptr;
        Server->Cleanup();
        Client->Cleanup();
        SavedChannelClasses.Restore();
        GEngine = SavedEngine;
        ActorTest::ActorTestBase::TearDown();
    }

    // Hands one message to the world as the server's control channel would; returns whether
    // the bunch ended in error.
    bool Receive(uint8 Type, const FParams& Params = FParams())
    {
        // The bunch holds exactly the bits written. The default empty FParams gives a zero-bit
        // bunch, which suits messages without parameters such as Join.
        FIncomingBunch Bunch(Server, Params.Writer.GetData(), Params.Writer.GetNumBits());
        World->NotifyControlMessage(Server, Type, Bunch);
        return Bunch.HasError();
    }

    // Delivers what the server sent to the client's notify target.
    void ServerToClient()
    {
        // Pending data is flushed into a packet first, so everything sent so far reaches the
        // client's control channel and its notify target.
        Server->FlushPacket();
        Server->Deliver();
    }

    // Skips the handshake: marks the connection admitted and sets the URL that Join and JoinSplit
    // use.
    void Admit(const TCHAR* URL = TEXT("/Game/Arena?Name=Ann"))
    {
        Server->SetClientLoginState(ELoginProgress::Admitted);
        Server->JoinURL = URL;
    }

    UGameEngine* Engine = nullptr;
    UEngine* SavedEngine = nullptr;
    UNetTestDriver* ServerDriver = nullptr;
    UNetTestDriver* ClientDriver = nullptr;
    UNetTestConnection* Server = nullptr;
    UNetTestConnection* Client = nullptr;
    ALoginTestGameMode* GameMode = nullptr;
    FLoginClientNotify ClientNotify;
    // Parallel arrays filled by the NetworkFailureEvent lambda set up in SetUp.
    TArray<UWorld*> FailureWorlds;
    TArray<ENetworkFailure> Failures;
    TArray<FString> FailureTexts;
    FSavedChannelClasses SavedChannelClasses;
};

// Each case sets the login state and the expected message type, sends one message, and checks
// whether the bunch ended in error. Example: "a second Hello" runs in state InProgress while Login
// is expected, so the Hello is refused with an error. "Netspeed once admitted" is read without
// one.
TEST_F(WorldLoginTest, TheLoginStateDecidesWhichMessagesAreRead)
{
    const uint32 Version = UWorld::GetLocalNetworkVersion();
    struct FCase
    {
        const TCHAR* Name;
        int32 State;
        uint8 Expected;
        uint8 Type;
        bool bError;
    };
    const FCase Cases[] = {
        {TEXT("Hello while Hello is expected"), ELoginProgress::InProgress, EControlMessage::Hello, EControlMessage::Hello, false},
        {TEXT("Netspeed while Hello is expected"), ELoginProgress::InProgress, EControlMessage::Hello, EControlMessage::Netspeed, true},
        {TEXT("a second Hello"), ELoginProgress::InProgress, EControlMessage::Login, EControlMessage::Hello, true},
        {TEXT("Join before Login"), ELoginProgress::InProgress, EControlMessage::Login, EControlMessage::Join, true},
        {TEXT("Hello once admitted"), ELoginProgress::Admitted, EControlMessage::Login, EControlMessage::Hello, true},
        {TEXT("Login once admitted"), ELoginProgress::Admitted, EControlMessage::Login, EControlMessage::Login, true},
        {TEXT("Netspeed once admitted"), ELoginProgress::Admitted, EControlMessage::Login, EControlMessage::Netspeed, false},
        {TEXT("Netspeed before the handshake"), ELoginProgress::NotStarted, EControlMessage::Hello, EControlMessage::Netspeed, false},
        {TEXT("Skip reads nothing"), ELoginProgress::Admitted, EControlMessage::Hello, EControlMessage::Skip, false},
        {TEXT("an unknown type reads nothing"), ELoginProgress::Admitted, EControlMessage::Hello, 40, false},
    };
    for (const FCase& C : Cases)
    {
        Server->SetClientLoginState(C.State);
        Server->SetExpectedClientLoginMsgType(C.Expected);
        FParams Params;
        // Accepted messages get complete parameters, so an error can only come from the refusal
        // and never from a short read. Other types get an empty bunch.
        if (C.Type == EControlMessage::Hello)
        {
            Params.Byte(1).UInt(Version);
        }
        else if (C.Type == EControlMessage::Netspeed)
        {
            // Inside the clamp range, so reading it succeeds.
            Params.Int(5000);
        }
        else if (C.Type == EControlMessage::Login)
        {
            Params.Text(TEXT("")).Text(TEXT("/Game/Arena")).NoId();
        }
        EXPECT_EQ(Receive(C.Type, Params), C.bError) << Utf8(C.Name);
    }
}

// Netspeed reads an int32 but this bunch holds only two bytes. The read must fail and leave the
// previous speed of 4000 untouched.
TEST_F(WorldLoginTest, AShortBunchSetsTheErrorFlagAndChangesNothing)
{
    Admit();
    Server->CurrentNetSpeed = 4000;
    FParams TwoBytes;
    TwoBytes.Byte(0x10).Byte(0x27);
    EXPECT_TRUE(Receive(EControlMessage::Netspeed, TwoBytes));
    EXPECT_EQ(Server->CurrentNetSpeed, 4000);

    // A string whose length runs past the bunch.
    Server->SetClientLoginState(ELoginProgress::InProgress);
    Server->SetExpectedClientLoginMsgType(EControlMessage::Login);
    FParams Long;
    // A string's serialized form begins with its length; 100000 characters cannot fit in the bits
    // that follow. PreLogin must not run and nothing must be sent to the client.
    Long.Int(100000);
    EXPECT_TRUE(Receive(EControlMessage::Login, Long));
    EXPECT_EQ(GameMode->PreLoginOptions.Num(), 0);
    ServerToClient();
    EXPECT_EQ(ClientNotify.Messages.Num(), 0);
}

// A Hello with the local version keeps the handshake in progress, now expecting Login. It sends
// the challenge to the client and leaves the connection open.
TEST_F(WorldLoginTest, HelloOfTheSameVersionSendsAChallengeAndExpectsLogin)
{
    EXPECT_FALSE(Receive(EControlMessage::Hello, FParams().Byte(1).UInt(UWorld::GetLocalNetworkVersion())));
    EXPECT_EQ(Server->ExpectedClientLoginMsgType, EControlMessage::Login);
    EXPECT_EQ(Server->ClientLoginState, ELoginProgress::InProgress);
    ASSERT_EQ(Server->ChallengeText.Len(), 8);
    // The challenge must be exactly eight characters, each a digit or an uppercase hex letter.
    for (int32 Index = 0; Index < 8; ++Index)
    {
        const TCHAR Ch = Server->ChallengeText[Index];
        EXPECT_TRUE((Ch >= '0' && Ch <= '9') || (Ch >= 'A' && Ch <= 'F')) << Utf8(Server->ChallengeText);
    }
    ServerToClient();
    ASSERT_EQ(ClientNotify.Types(), (TArray<uint8>{EControlMessage::Challenge}));
    EXPECT_EQ(ClientNotify.Messages[0].Texts[0], Server->ChallengeText);
    EXPECT_EQ(Server->State, USOCK_Ready);
}

TEST_F(WorldLoginTest, HelloOfAnotherVersionSendsUpgradeAndCloses)
{
    const uint32 Local = UWorld::GetLocalNetworkVersion();
    // Local + 1 differs from the local version. Without an override only equal versions are
    // compatible, so the Hello is refused.
    EXPECT_FALSE(Receive(EControlMessage::Hello, FParams().Byte(1).UInt(Local + 1)));
    EXPECT_EQ(Server->State, USOCK_Closed);
    Server->Deliver();
    ASSERT_GE(ClientNotify.Messages.Num(), 1);
    EXPECT_EQ(ClientNotify.Messages[0].Type, EControlMessage::Upgrade);
    // The Upgrade message carries the server's own version, and the connection is already closed
    // when it arrives.
    EXPECT_EQ(ClientNotify.Messages[0].Version, Local);
}

TEST_F(WorldLoginTest, TheNetworkVersionIsTheCrcOfGameNameAndProjectVersion)
{
    // Bitwise reflected CRC-32 over each character as four bytes: low, high, 0, 0.
    auto Crc = [](const FString& Text, uint32 Seed) {
        // Inverted seed and inverted result with the reflected polynomial make this standard
        // CRC-32 chaining. The result of one call can therefore seed the next.
        uint32 Value = ~Seed;
        for (int32 Index = 0; Index < Text.Len(); ++Index)
        {
            // Only the low 16 bits of each character count. For example, 'A' (0x41) feeds the
            // bytes 0x41, 0x00, 0x00, 0x00.
            const uint8 Bytes[4] = {uint8(Text[Index] & 0xFF), uint8(Text[Index] >> 8), 0, 0};
            for (uint8 Byte : Bytes)
            {
                Value ^= Byte;
                for (int32 Bit = 0; Bit < 8; ++Bit)
                {
                    Value = (Value >> 1) ^ ((Value & 1) ? 0xEDB88320u : 0u);
                }
            }
        }
        return ~Value;
    };
    UGeneralProjectSettings* ProjectSettings =
        static_cast<UGeneralProjectSettings*>(UGeneralProjectSettings::StaticClass()->GetDefaultObject());
    // The project settings are the shared default object, so the version is restored once the
    // check is done.
    const FString SavedVersion = ProjectSettings->ProjectVersion;
    ProjectSettings->ProjectVersion = TEXT("1.0.0.7");
    // The lowercased game name is hashed first from the fixed seed, and that result seeds the hash
    // of the project version.
    const uint32 Expected = Crc(TEXT("1.0.0.7"), Crc(FString(GProcessGameName).ToLower(), 2479750));
    EXPECT_EQ(UWorld::GetLocalNetworkVersion(), Expected);
    ProjectSettings->ProjectVersion = SavedVersion;

    // An override replaces the computed version outright. TearDown clears it.
    UWorld::GetLocalNetworkVersionOverride = FSingleDelegate<uint32()>::CreateLambda([] { return 42u; });
    EXPECT_EQ(UWorld::GetLocalNetworkVersion(), 42u);
    EXPECT_TRUE(UWorld::AreNetworkVersionsCompatible(7, 7));
    EXPECT_FALSE(UWorld::AreNetworkVersionsCompatible(7, 8));
    // With a compatibility override that always says yes, even differing versions count as
    // compatible.
    UWorld::NetworkCompatibilityOverride =
        FSingleDelegate<bool(uint32, uint32)>::CreateLambda([](uint32, uint32) { return true; });
    EXPECT_TRUE(UWorld::AreNetworkVersionsCompatible(7, 8));
}

// Rates below 1800 become 1800; all other rates are capped at the driver's maximum. For example,
// max 1000 with rate 1800 gives 1000, but max 1000 with rate 500 gives 1800.
TEST_F(WorldLoginTest, NetspeedIsClampedBetween1800AndTheDriversMaximum)
{
    struct FCase { int32 MaxClientRate; int32 Rate; int32 Expected; };
    const FCase Cases[] = {
        {15000, 1000, 1800}, {15000, 1800, 1800}, {15000, 20000, 15000}, {15000, -5, 1800},
        {1000, 1800, 1000}, {1000, 20000, 1000}, {1000, 500, 1800},
    };
    Admit();
    for (const FCase& C : Cases)
    {
        ServerDriver->MaxClientRate = C.MaxClientRate;
        EXPECT_FALSE(Receive(EControlMessage::Netspeed, FParams().Int(C.Rate)));
        EXPECT_EQ(Server->CurrentNetSpeed, C.Expected) << C.MaxClientRate << " " << C.Rate;
    }
}

TEST_F(WorldLoginTest, LoginAdmitsTheClientWithWelcome)
{
    Server->SetExpectedClientLoginMsgType(EControlMessage::Login);
    // Set beforehand so the test can show that admission resets it to zero.
    Server->PendingSendBytes = 300;
    EXPECT_FALSE(Receive(EControlMessage::Login,
                         FParams().Text(TEXT("answer")).Text(TEXT("/Game/Arena?Name=Ann?SplitscreenCount=7")).NoId()));
    EXPECT_EQ(Server->ChallengeResponse, FString(TEXT("answer")));
    // The client's SplitscreenCount=7 is replaced by 1: the connection itself plus no children.
    EXPECT_EQ(Server->JoinURL, FString(TEXT("/Game/Arena?Name=Ann?SplitscreenCount=1")));
    ASSERT_EQ(GameMode->PreLoginOptions.Num(), 1);
    // PreLogin sees only the options part of the URL, without the map, and with the count already
    // rewritten.
    EXPECT_EQ(GameMode->PreLoginOptions[0], FString(TEXT("?Name=Ann?SplitscreenCount=1")));
    EXPECT_EQ(GameMode->PreLoginAddresses[0], FString(TEXT("127.0.0.5:50001")));
    EXPECT_EQ(Server->ClientLoginState, ELoginProgress::Admitted);
    EXPECT_EQ(Server->PendingSendBytes, 0);
    const FString LevelPackage = World->CurrentLevel->GetOutermost()->GetName();
    // Admission records the current level's package as the world the client is told about.
    EXPECT_EQ(Server->WorldPackageName, FName(*LevelPackage));
    ServerToClient();
    ASSERT_EQ(ClientNotify.Types(), (TArray<uint8>{EControlMessage::Welcome}));
    // Welcome carries the level package, then the game mode class path, then an empty third
    // string.
    EXPECT_EQ(ClientNotify.Messages[0].Texts[0], LevelPackage);
    EXPECT_EQ(ClientNotify.Messages[0].Texts[1], ALoginTestGameMode::StaticClass()->GetPathName());
    EXPECT_EQ(ClientNotify.Messages[0].Texts[2], FString());
}

// SplitscreenCount is rewritten to the child count plus one, capped at 255. Trace: 0 children
// gives 1, 3 give 4, and 300 would give 301 but become 255.
TEST_F(WorldLoginTest, SplitscreenCountCountsTheChildrenUpTo255)
{
    struct FCase { int32 Children; const TCHAR* Expected; };
    const FCase Cases[] = { {0, TEXT("SplitscreenCount=1")}, {3, TEXT("SplitscreenCount=4")}, {300, TEXT("SplitscreenCount=255")} };
    for (const FCase& C : Cases)
    {
        Server->Children.Empty();
        for (int32 Index = 0; Index < C.Children; ++Index)
        {
            // Null entries are enough here: only the number of children is read.
            Server->Children.Add(nullptr);
        }
        Server->SetClientLoginState(ELoginProgress::InProgress);
        Server->SetExpectedClientLoginMsgType(EControlMessage::Login);
        EXPECT_FALSE(Receive(EControlMessage::Login, FParams().Text(TEXT("")).Text(TEXT("/Game/Arena?SplitscreenCount=7")).NoId()));
        EXPECT_TRUE(Server->JoinURL.EndsWith(FString(TEXT("?")) + C.Expected)) << Utf8(Server->JoinURL);
    }
    // Left empty so the connection is cleaned up without null children.
    Server->Children.Empty();
}

TEST_F(WorldLoginTest, LoginOptionsNeverReachTheIni)
{
    // A peer's "?-Key" and SplitscreenCount options shape only its URL, never the game ini.
    FConfigCacheIni* SavedConfig = GConfig;
    const FString SavedGameIni = GGameIniPath;
    // An in-memory config and a redirected game ini path keep the real configuration out of the
    // test. Both are restored at the end.
    GConfig = new FConfigCacheIni(EConfigCacheKind::InMemory);
    GGameIniPath = TEXT("WorldLoginTestGame.ini");
    const FString Section = TEXT("DefaultPlayer");
    // Preset values that a Login carrying "?-Name" and SplitscreenCount=2 must leave unchanged.
    GConfig->SetString(*Section, TEXT("SplitscreenCount"), TEXT("3"), GGameIniPath);
    GConfig->SetString(*Section, TEXT("Name"), TEXT("Local"), GGameIniPath);
    Server->SetExpectedClientLoginMsgType(EControlMessage::Login);
    EXPECT_FALSE(Receive(EControlMessage::Login,
                         FParams().Text(TEXT("")).Text(TEXT("/Game/Arena?-Name?SplitscreenCount=2")).NoId()));
    FString Value;
    EXPECT_TRUE(GConfig->GetString(*Section, TEXT("SplitscreenCount"), Value, GGameIniPath));
    EXPECT_EQ(Value, FString(TEXT("3")));
    EXPECT_TRUE(GConfig->GetString(*Section, TEXT("Name"), Value, GGameIniPath));
    EXPECT_EQ(Value, FString(TEXT("Local")));
    delete GConfig;
    GConfig = SavedConfig;
    GGameIniPath = SavedGameIni;
}

TEST_F(WorldLoginTest, APreLoginRefusalSendsFailureAndKeepsExpectingLogin)
{
    // Any non-empty text from PreLogin refuses the login and is sent as it stands.
    GameMode->RefusalText = TEXT("Match is full !");
    Server->SetExpectedClientLoginMsgType(EControlMessage::Login);
    EXPECT_FALSE(Receive(EControlMessage::Login, FParams().Text(TEXT("")).Text(TEXT("/Game/Arena")).NoId()));
    EXPECT_EQ(Server->ClientLoginState, ELoginProgress::InProgress);
    // Still expecting Login and still open, so a further Login would be read.
    EXPECT_EQ(Server->ExpectedClientLoginMsgType, EControlMessage::Login);
    EXPECT_EQ(Server->State, USOCK_Ready);
    Server->Deliver();
    ASSERT_EQ(ClientNotify.Types(), (TArray<uint8>{EControlMessage::Failure}));
    EXPECT_EQ(ClientNotify.Messages[0].Texts[0], FString(TEXT("Match is full !")));
}

TEST_F(WorldLoginTest, WithoutAGameModeLoginAndJoinSplitAreRefusedWithALogLine)
{
    // With no authority game mode, both Login and JoinSplit must be refused. Each refusal logs one
    // line and sends one Failure, which gives two of each.
    World->AuthorityGameMode = nullptr;
    FNetLogCapture Log;
    Server->SetExpectedClientLoginMsgType(EControlMessage::Login);
    EXPECT_FALSE(Receive(EControlMessage::Login, FParams().Text(TEXT("")).Text(TEXT("/Game/Arena")).NoId()));
    EXPECT_EQ(Server->ClientLoginState, ELoginProgress::InProgress);
    Admit();
    EXPECT_FALSE(Receive(EControlMessage::JoinSplit, FParams().Text(TEXT("/Game/Arena")).NoId()));
    EXPECT_EQ(Server->Children.Num(), 0);
    EXPECT_EQ(Log.CountLines({TEXT("no authority game mode")}), 2);
    Server->Deliver();
    EXPECT_EQ(ClientNotify.Types(), (TArray<uint8>{EControlMessage::Failure, EControlMessage::Failure}));
}

TEST_F(WorldLoginTest, JoinSpawnsTheControllerOnce)
{
    Admit();
    // Join spawns the configured controller class, binds it to the connection as its player, gives
    // it the autonomous proxy role and runs PostLogin once.
    EXPECT_FALSE(Receive(EControlMessage::Join));
    ALoginTestPlayerController* Controller = Cast<ALoginTestPlayerController>(Server->PlayerController);
    ASSERT_NE(Controller, nullptr);
    EXPECT_EQ(Controller->Player, Server);
    EXPECT_EQ(Controller->NetConnection, Server);
    EXPECT_EQ(Controller->GetRemoteRole(), ROLE_AutonomousProxy);
    EXPECT_EQ(GameMode->PostLogins, (TArray<APlayerController*>{Controller}));
    // The client was never told this world: it is sent here.
    EXPECT_EQ(Controller->Travels, (TArray<FString>{World->GetOutermost()->GetName()}));

    // A second Join finds the existing controller: no new Login and no new controller.
    EXPECT_FALSE(Receive(EControlMessage::Join));
    EXPECT_EQ(GameMode->LoginCount, 1);
    EXPECT_EQ(Server->PlayerController, Controller);
}

TEST_F(WorldLoginTest, JoinSendsTheClientWhereItMustGo)
{
    struct FCase { const TCHAR* Name; bool bLoaded; bool bTransition; const TCHAR* Expected; };
    const FCase Cases[] = {
        {TEXT("loaded"), true, false, nullptr},
        {TEXT("seamless travel"), true, true, TEXT("/Game/Next")},
    };
    for (const FCase& C : Cases)
    {
        // Cleared because Join spawns a controller only when the connection has none, as
        // JoinSpawnsTheControllerOnce shows.
        Server->PlayerController = nullptr;
        Admit();
        // When the client was already told this world, no travel is needed. During seamless travel
        // the client is sent on to the handler's map with a relative travel.
        Server->WorldPackageName = C.bLoaded ? World->GetOutermost()->GetFName() : FName(NAME_None);
        FSeamlessTravelHandler& Handler = Engine->SeamlessTravelHandlerForWorld(World);
        Handler.bInTransition = C.bTransition;
        Handler.TravelURL.Map = TEXT("/Game/Next");
        EXPECT_FALSE(Receive(EControlMessage::Join)) << Utf8(C.Name);
        ALoginTestPlayerController* Controller = Cast<ALoginTestPlayerController>(Server->PlayerController);
        ASSERT_NE(Controller, nullptr) << Utf8(C.Name);
        EXPECT_EQ(Controller->Travels.Num(), C.Expected != nullptr ? 1 : 0) << Utf8(C.Name);
        if (C.Expected != nullptr && Controller->Travels.Num() == 1)
        {
            EXPECT_EQ(Controller->Travels[0], FString(C.Expected));
            EXPECT_EQ(Controller->TravelTypes[0], TRAVEL_Relative);
        }
        // Reset so the engine's travel state does not carry into the next case.
        Handler.bInTransition = false;
    }
}

TEST_F(WorldLoginTest, AFailedJoinSendsTheGameModesError)
{
    Admit();
    // Login then returns null with "No room". No controller is kept, and that text reaches the
    // client in a Failure.
    GameMode->bFailLogin = true;
    EXPECT_FALSE(Receive(EControlMessage::Join));
    EXPECT_EQ(Server->PlayerController, nullptr);
    Server->Deliver();
    ASSERT_EQ(ClientNotify.Types(), (TArray<uint8>{EControlMessage::Failure}));
    EXPECT_EQ(ClientNotify.Messages[0].Texts[0], FString(TEXT("No room")));
}

TEST_F(WorldLoginTest, JoinSplitMakesAChildWithItsOwnController)
{
    Admit();
    // The child's URL gets SplitscreenCount=2, for the parent plus this child, whatever the client
    // asked for. Its controller has player index 1.
    EXPECT_FALSE(Receive(EControlMessage::JoinSplit, FParams().Text(TEXT("/Game/Arena?Name=Bo?SplitscreenCount=9")).NoId()));
    ASSERT_EQ(Server->Children.Num(), 1);
    UChildConnection* Child = Server->Children[0];
    EXPECT_EQ(Child->JoinURL, FString(TEXT("/Game/Arena?Name=Bo?SplitscreenCount=2")));
    EXPECT_EQ(Child->WorldPackageName, World->CurrentLevel->GetOutermost()->GetFName());
    ASSERT_NE(Child->PlayerController, nullptr);
    EXPECT_EQ(Child->PlayerController->NetPlayerIndex, 1);

    GameMode->bFailLogin = true;
    // When Login fails, no child is added and exactly one Failure is sent.
    EXPECT_FALSE(Receive(EControlMessage::JoinSplit, FParams().Text(TEXT("/Game/Arena")).NoId()));
    EXPECT_EQ(Server->Children.Num(), 1);
    Server->Deliver();
    EXPECT_EQ(ClientNotify.Types(), (TArray<uint8>{EControlMessage::Failure}));
}

TEST_F(WorldLoginTest, PCSwapDestroysTheControllerWaitingForTheNamedConnection)
{
    Admit();
    ASSERT_FALSE(Receive(EControlMessage::JoinSplit, FParams().Text(TEXT("/Game/Arena")).NoId()));
    ASSERT_EQ(Server->Children.Num(), 1);
    // Spawns a controller listed in the world that waits for the given connection to take it over.
    auto Waiting = [this](UNetConnection* For) {
        APlayerController* Controller = World->SpawnActor<ALoginTestPlayerController>();
        World->ListController(Controller);
        Controller->PendingSwapConnection = For;
        return Controller;
    };
    APlayerController* ForChild = Waiting(Server->Children[0]);
    APlayerController* ForParent = Waiting(Server);

    // An index equal to the child count names nobody.
    EXPECT_FALSE(Receive(EControlMessage::PCSwap, FParams().Int(1)));
    EXPECT_FALSE(ForChild->IsPendingKill());
    EXPECT_FALSE(ForParent->IsPendingKill());

    EXPECT_FALSE(Receive(EControlMessage::PCSwap, FParams().Int(-1)));
    EXPECT_TRUE(ForParent->IsPendingKill());
    EXPECT_FALSE(ForChild->IsPendingKill());
    EXPECT_FALSE(Receive(EControlMessage::PCSwap, FParams().Int(0)));
    EXPECT_TRUE(ForChild->IsPendingKill());
    // Both waiting controllers are gone, so nothing is left to destroy for the parent.
    EXPECT_FALSE(World->DestroySwapPendingController(Server));
}

TEST_F(WorldLoginTest, ConnectionsAndChannelsAServerOrClientWorldTakes)
{
    EXPECT_EQ(World->NotifyAcceptingConnection(), EConnectionAcceptance::Accept);
    World->NextTravelURL = TEXT("/Game/Next");
    // The world is still using the server driver here: while a travel URL is pending, a server
    // world ignores new connections.
    EXPECT_EQ(World->NotifyAcceptingConnection(), EConnectionAcceptance::Ignore);
    World->NextTravelURL.Empty();

    struct FCase { int32 Type; int32 Index; bool bServer; bool bClient; };
    // Per channel type and index: acceptance by a server world, then by a client world. Example: a
    // control channel is taken by the server only at index 0, and an actor channel only by the
    // client.
    const FCase Cases[] = {
        {EChannelType::Control, 0, true, false}, {EChannelType::Control, 3, false, false},
        {EChannelType::Actor, 2, false, true},   {EChannelType::File, 5, true, false},
        {EChannelType::Voice, 1, false, false},
    };
    // One channel object is reused, with its type and index changed for each case.
    UChannel* Channel = NewObject<UNetTestChannel>(GetTransientPackageObject());
    for (const FCase& C : Cases)
    {
        Channel->ChType = C.Type;
        Channel->ChIndex = C.Index;
        World->NetDriver = ServerDriver;
        EXPECT_EQ(World->NotifyAcceptingChannel(Channel), C.bServer) << C.Type << " " << C.Index;
        World->NetDriver = ClientDriver;
        EXPECT_EQ(World->NotifyAcceptingChannel(Channel), C.bClient) << C.Type << " " << C.Index;
    }
    World->NextTravelURL = TEXT("/Game/Next");
    // The loop left the client driver in place, so this time the world refuses the connection
    // instead of ignoring it.
    EXPECT_EQ(World->NotifyAcceptingConnection(), EConnectionAcceptance::Refuse);
    World->NextTravelURL.Empty();
}

TEST_F(WorldLoginTest, AClientWorldHandlesFailureWithTheGenericTextWhenEmpty)
{
    World->NetDriver = ClientDriver;
    struct FCase { const TCHAR* Sent; const TCHAR* Reported; };
    const FCase Cases[] = { {TEXT("Match is over!"), TEXT("Match is over!")}, {TEXT(""), TEXT("Connection Failed.")} };
    for (const FCase& C : Cases)
    {
        // Reset for each case because a received Failure closes the client connection.
        Client->State = USOCK_Ready;
        FParams Params;
        Params.Text(C.Sent);
        // The client connection is the one the bunch is built on and the one the world is notified
        // about, so the world treats the message as client-side.
        FIncomingBunch Bunch(Client, Params.Writer.GetData(), Params.Writer.GetNumBits());
        World->NotifyControlMessage(Client, EControlMessage::Failure, Bunch);
        EXPECT_FALSE(Bunch.HasError());
        ASSERT_EQ(FailureTexts.Num(), 1) << Utf8(C.Sent);
        // An empty Failure text is reported as "Connection Failed."; any other text is reported as
        // sent.
        EXPECT_EQ(FailureTexts[0], FString(C.Reported));
        EXPECT_EQ(Failures[0], ENetworkFailure::FailureReceived);
        EXPECT_EQ(FailureWorlds[0], World);
        EXPECT_EQ(Client->State, USOCK_Closed);
        // Cleared so index 0 always refers to the current case.
        FailureTexts.Empty();
        Failures.Empty();
        FailureWorlds.Empty();
    }
    // Login messages mean nothing to a client world.
    FParams Login;
    Login.Text(TEXT("")).Text(TEXT("/Game/Arena")).NoId();
    FIncomingBunch Bunch(Client, Login.Writer.GetData(), Login.Writer.GetNumBits());
    // Read without error, yet the game mode's PreLogin is never called.
    World->NotifyControlMessage(Client, EControlMessage::Login, Bunch);
    EXPECT_FALSE(Bunch.HasError());
    EXPECT_EQ(GameMode->PreLoginOptions.Num(), 0);
}

TEST_F(WorldLoginTest, AClientWorldBindsAnAssignedGUIDToItsPath)
{
    World->NetDriver = ClientDriver;
    UPackageMapClient* PackageMap = NewObject<UPackageMapClient>(GetTransientPackageObject());
    TSharedPtr<FNetGUIDCache> Cache = MakeShared<FNetGUIDCache>(ClientDriver);
    // The package map shares this GUID cache, so a GUID bound through the client connection can be
    // looked up in Cache.
    PackageMap->Initialize(Client, Cache);
    Client->PackageMap = PackageMap;
    const FString Path = World->GetOutermost()->GetPathName();
    FNetworkGUID NetGUID;
    NetGUID.Value = 6;

    // Cut short inside the path: the bunch is in error and nothing is bound.
    FParams Short;
    // The GUID, then a string length of 40 with no characters after it. The path read runs past
    // the bunch.
    Short.UInt(6).Int(40);
    FIncomingBunch ShortBunch(Client, Short.Writer.GetData(), Short.Writer.GetNumBits());
    World->NotifyControlMessage(Client, EControlMessage::NetGUIDAssign, ShortBunch);
    EXPECT_TRUE(ShortBunch.HasError());
    EXPECT_EQ(Cache->ObjectLookup.Find(NetGUID), nullptr);

    FParams Whole;
    // A whole message: the GUID, then the package path it binds to.
    Whole.UInt(6).Text(*Path);
    FIncomingBunch Bunch(Client, Whole.Writer.GetData(), Whole.Writer.GetNumBits());
    World->NotifyControlMessage(Client, EControlMessage::NetGUIDAssign, Bunch);
    EXPECT_FALSE(Bunch.HasError());
    EXPECT_EQ(Cache->GetObjectFromNetGUID(NetGUID), World->GetOutermost());
    // Detached before teardown.
    Client->PackageMap = nullptr;
}

TEST_F(WorldLoginTest, AnInvalidURLSetsTheErrorFlagAndSendsNothing)
{
    const TCHAR* Invalid = TEXT("NoSuchMapAnywhere?Name=Ann");
    Server->SetExpectedClientLoginMsgType(EControlMessage::Login);
    // An invalid map in a Login sets the error flag, and the connection is not admitted.
    EXPECT_TRUE(Receive(EControlMessage::Login, FParams().Text(TEXT("")).Text(Invalid).NoId()));
    EXPECT_EQ(Server->ClientLoginState, ELoginProgress::InProgress);

    Admit(Invalid);
    // Join and JoinSplit both fail on the same URL without spawning a controller or adding a
    // child. Neither PreLogin nor Login is ever called.
    EXPECT_TRUE(Receive(EControlMessage::Join));
    EXPECT_EQ(Server->PlayerController, nullptr);
    EXPECT_TRUE(Receive(EControlMessage::JoinSplit, FParams().Text(Invalid).NoId()));
    EXPECT_EQ(Server->Children.Num(), 0);
    EXPECT_EQ(GameMode->PreLoginOptions.Num(), 0);
    EXPECT_EQ(GameMode->LoginCount, 0);
    Server->Deliver();
    // None of the refused messages sends anything to the client.
    EXPECT_EQ(ClientNotify.Messages.Num(), 0);
}
