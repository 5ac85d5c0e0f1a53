// A listening world and a client's pending net game, each with its own UDP driver on
// 127.0.0.1, going through the whole login handshake in one process.
#include "ActorTestSupport.h"

#include "Engine/ActorChannel.h"
#include "Engine/Channel.h"
#include "Engine/ControlChannel.h"
#include "Engine/GameEngine.h"
#include "Engine/GameInstance.h"
#include "Engine/NetConnection.h"
#include "Engine/PendingNetGame.h"
#include "Engine/WorldContext.h"
#include "EngineGlobals.h"
#include "GameFramework/GameMode.h"
#include "GameFramework/GameSession.h"
#include "GameFramework/GameState.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerState.h"
#include "IpNetDriver.h"
#include "HAL/OutputDevices.h"
#include "HAL/PlatformMisc.h"
#include "Misc/AppInfo.h"
#include "Misc/CommandLine.h"
#include "Modules/ModuleManager.h"
#include "Socket.h"
#include "SocketSubsystem.h"
#include "UObject/Package.h"

// Fixture that makes the actor test world a listen-capable game. It installs a fresh game engine
// whose GameNetDriver definition uses the IP driver, changes the IP driver class defaults and the
// control channel class, and restores all of these in TearDown.
class IpLoginTest : public ActorTest::ActorTestBase
{
protected:
    void SetUp() override
    {
        ActorTest::ActorTestBase::SetUp();
        // The multihome option makes the drivers bind to loopback, so both sides exchange
        // datagrams on 127.0.0.1.
        FCommandLine::Set(TEXT("-MULTIHOME=127.0.0.1"));
        FModuleManager::Get().LoadModule(FName(TEXT("Sockets")));
        // The control channel slot is forced to UControlChannel so the handshake runs on a real
        // control channel. The previous class is saved here and put back in TearDown.
        SavedControlClass = UChannel::ChannelClasses[EChannelType::Control];
        UChannel::ChannelClasses[EChannelType::Control] = UControlChannel::StaticClass();

        // Drivers the engine makes start from the class defaults.
        UIpNetDriver* Defaults = UIpNetDriver::StaticClass()->GetDefaultObject<UIpNetDriver>();
        // Only the four fields changed below are saved, because FSavedDefaults::operator= copies
        // exactly those.
        SavedDefaults = *Defaults;
        Defaults->NetConnectionClassName = TEXT("/Script/OnlineSubsystemUtils.IpConnection");
        // Long connect and connection timeouts keep a handshake alive across many frames that each
        // wait up to a second on sockets.
        Defaults->KeepAliveTime = 0.2f;
        Defaults->InitialConnectTimeout = 120.f;
        Defaults->ConnectionTimeout = 60.f;

        // GEngine is swapped so engine code reached during login finds this engine, its net driver
        // definition and its world contexts. TearDown restores the saved pointer.
        SavedEngine = GEngine;
        Engine = NewObject<UGameEngine>(GetTransientPackageObject(), UGameEngine::StaticClass());
        GEngine = Engine;
        // The entry is named GameNetDriver and both of its class names point at the IP driver, so
        // listening and the pending game create their driver from it.
        Engine->NetDriverDefinitions.Add({FName(TEXT("GameNetDriver")), FName(TEXT("/Script/OnlineSubsystemUtils.IpNetDriver")),
                                          FName(TEXT("/Script/OnlineSubsystemUtils.IpNetDriver"))});
        // The fixture's world becomes the current world of the first game context, which the
        // second test later clears through GetWorldContexts()[0].
        Engine->CreateNewWorldContext(EWorldContextType::Game).SetCurrentWorld(World);

        GameMode = World->SpawnActor<AGameMode>();
        ASSERT_NE(GameMode, nullptr);
        World->AuthorityGameMode = GameMode;
        FString InitError;
        // InitGame must leave GameSession set, because the setup writes through it right after.
        GameMode->InitGame(TEXT("Login"), FString(), InitError);
        ASSERT_TRUE(InitError.IsEmpty());
        // The session's limits come from the game ini, which the tests do not read.
        GameMode->GameSession->MaxSplitscreensPerConnection = 4;
    }

    void TearDown() override
    {
        // Both the listen driver and the client's pending driver are shut down; Pending is null in
        // tests that never made one.
        for (UNetDriver* Driver : {World->NetDriver, Pending != nullptr ? Pending->NetDriver : nullptr})
        {
            if (Driver == nullptr)
            {
                continue;
            }
            if (Driver->ServerConnection != nullptr)
            {
                Driver->ServerConnection->Cleanup();
            }
            // Each connection is cleaned up and then removed by hand, so the loop ends even if
            // Cleanup does not remove it from ClientConnections.
            while (Driver->ClientConnections.Num() > 0)
            {
                UNetConnection* Connection = Driver->ClientConnections[0];
                Connection->Cleanup();
                Driver->ClientConnections.Remove(Connection);
            }
            // Detaching also releases the driver's socket, as the driver tests check with
            // IsNetResourceValid.
            Driver->DetachFromWorld();
        }
        World->NetDriver = nullptr;
        GEngine = SavedEngine;
        UIpNetDriver* Defaults = UIpNetDriver::StaticClass()->GetDefaultObject<UIpNetDriver>();
        Defaults->NetConnectionClassName = SavedDefaults.NetConnectionClassName;
        Defaults->KeepAliveTime = SavedDefaults.KeepAliveTime;
        Defaults->InitialConnectTimeout = SavedDefaults.InitialConnectTimeout;
        Defaults->ConnectionTimeout = SavedDefaults.ConnectionTimeout;
        UChannel::ChannelClasses[EChannelType::Control] = SavedControlClass;
        ActorTest::ActorTestBase::TearDown();
    }

    // One frame of each side: the server receives and sends what its world answered, the
    // client's pending game ticks. Each side waits a little for the other's datagram.
    void Frame()
    {
        UIpNetDriver* Server = static_cast<UIpNetDriver*>(World->NetDriver);
        if (Server->Socket != nullptr)
        {
            // Waiting for readability before dispatching lets the peer's datagram arrive within
            // the same frame.
            Server->Socket->WaitFor(EWaitCondition::Read, FTimespan::FromMilliseconds(500.0));
        }
        Server->DispatchIncoming(0.05f);
        for (UNetConnection* Connection : Server->ClientConnections)
        {
            // Flushing each client connection puts the server's answers on the wire before the
            // client side runs in this frame.
            Connection->FlushPacket();
        }
        UIpNetDriver* Client = static_cast<UIpNetDriver*>(Pending->NetDriver);
        // The client driver is checked because it can be null, for example after a failed connect.
        // Pending itself must already be set.
        if (Client != nullptr && Client->Socket != nullptr)
        {
            Client->Socket->WaitFor(EWaitCondition::Read, FTimespan::FromMilliseconds(500.0));
        }
        Pending->Tick(0.05f);
    }

    UGameEngine* Engine = nullptr;
    UEngine* SavedEngine = nullptr;
    AGameMode* GameMode = nullptr;
    UPendingNetGame* Pending = nullptr;
    UClass* SavedControlClass = nullptr;
    // Holds only the IP driver defaults that SetUp overwrites, so TearDown can restore them one
    // field at a time.
    struct FSavedDefaults
    {
        FString NetConnectionClassName;
        float KeepAliveTime = 0.f;
        float InitialConnectTimeout = 0.f;
        float ConnectionTimeout = 0.f;
        FSavedDefaults& operator=(const UIpNetDriver& Driver)
        {
            NetConnectionClassName = Driver.NetConnectionClassName;
            KeepAliveTime = Driver.KeepAliveTime;
            InitialConnectTimeout = Driver.InitialConnectTimeout;
            ConnectionTimeout = Driver.ConnectionTimeout;
            return *this;
        }
    } SavedDefaults;
};

// Full handshake and then join. The client is a bare UPendingNetGame, ticked by Frame, connecting
// to the fixture world's listen driver.
TEST_F(IpLoginTest, AClientLogsInAndJoinsAListeningWorldOverLoopback)
{
    FURL ListenURL;
    // Port 0 lets the system pick a free port, and the client reads the actual port from the
    // server socket.
    ListenURL.Port = 0;
    ASSERT_TRUE(World->StartListening(ListenURL));
    UIpNetDriver* Server = Cast<UIpNetDriver>(World->NetDriver);
    ASSERT_NE(Server, nullptr);
    ASSERT_NE(Server->Socket, nullptr);

    FURL ConnectURL;
    ConnectURL.Host = TEXT("127.0.0.1");
    ConnectURL.Port = Server->Socket->GetPortNo();
    ConnectURL.SetOption(TEXT("Name=Ann"));
    Pending = NewObject<UPendingNetGame>(GetTransientPackageObject(), UPendingNetGame::StaticClass());
    FWorldContext& ClientContext = Engine->CreateNewWorldContext(EWorldContextType::Game);
    ClientContext.PendingNetGame = Pending;
    Pending->Initialize(ConnectURL);
    Pending->InitNetDriver();
    ASSERT_NE(Pending->NetDriver, nullptr) << Utf8(Pending->ConnectionError);

    // Hello, Challenge, Login, Welcome.
    for (int32 Step = 0; Step < 20 && !Pending->bConnected && Pending->ConnectionError.IsEmpty(); ++Step)
    {
        Frame();
    }
    ASSERT_TRUE(Pending->bConnected) << Utf8(Pending->ConnectionError);
    ASSERT_EQ(Server->ClientConnections.Num(), 1);
    UNetConnection* Connection = Server->ClientConnections[0];
    // The client's Name option has to travel in the login to the server connection's JoinURL.
    EXPECT_TRUE(Connection->JoinURL.Contains(TEXT("Name=Ann"))) << Utf8(Connection->JoinURL);
    // The welcome carries the server world's package name, which the pending game stores as its
    // map.
    EXPECT_EQ(Pending->URL.Map, World->GetOutermost()->GetName());

    // Join: the server makes the client's player controller.
    Pending->SendJoin();
    // After SendJoin, only the server has to act, by spawning a controller for the connection.
    for (int32 Step = 0; Step < 20 && Connection->PlayerController == nullptr; ++Step)
    {
        Frame();
    }
    ASSERT_NE(Connection->PlayerController, nullptr);
    // The spawned controller must be bound to this very connection.
    EXPECT_EQ(Connection->PlayerController->GetNetConnection(), Connection);
}

// Starting as a client from the command line with no world. The first context's world is cleared,
// so only the client's context has anything to tick.
TEST_F(IpLoginTest, AGameStartedWithAServerAddressConnectsBeforeItHasAWorld)
{
    // Only the client's context ticks here.
    Engine->GetWorldContexts()[0]->SetCurrentWorld(nullptr);
    UGameInstance* Instance = NewObject<UGameInstance>(Engine, UGameInstance::StaticClass());
    FWorldContext& ClientContext = Engine->CreateNewWorldContext(EWorldContextType::Game);
    ClientContext.OwningGameInstance = Instance;
    Instance->SetWorldContext(&ClientContext);

    // Nobody listens there: the client only has to start connecting and tick.
    int32 Port = 0;
    {
        // A socket is bound and then deleted only to obtain a loopback port that nobody is
        // listening on.
        FSocket* Probe = ISocketSubsystem::Get()->NewSocket(FName(TEXT("DGram")), TEXT("probe"));
        ASSERT_TRUE(Probe->Bind(*ISocketSubsystem::Get()->NewAddress(0x7f000001, 0)));
        Port = Probe->GetPortNo();
        ISocketSubsystem::Get()->DeleteSocket(Probe);
    }
    // The address comes first on the command line, and StartGameInstance is expected to start a
    // connection to it.
    FCommandLine::Set(*FString::Printf(TEXT("127.0.0.1:%i -MULTIHOME=127.0.0.1"), Port));
    const bool bSavedRunsAsClient = GRunsAsClient;
    // GRunsAsClient puts StartGameInstance on the client path. The saved value is restored after
    // the engine tick below.
    GRunsAsClient = true;
    // Unattended mode and a captured warning context turn any question the start raises into
    // recorded lines, and the test expects none.
    FAppInfo::SetUnattended(true);
    struct FQuestions : public FFeedbackDevice
    {
        void Write(const TCHAR* Text, ELogVerbosity::Type, const FName&) override { Lines.Add(FString(Text)); }
        TArray<FString> Lines;
    } Questions;
    FFeedbackDevice* const SavedWarningContext = GWarningContext;
    GWarningContext = &Questions;
    // Cleared first, so the value read afterwards reflects only this start.
    GExitRequested = false;

    Instance->StartGameInstance();
    Pending = ClientContext.PendingNetGame;
    const bool bExitRequested = GExitRequested;
    GWarningContext = SavedWarningContext;
    FAppInfo::SetUnattended(false);

    EXPECT_FALSE(bExitRequested) << "a connection that started is a start";
    EXPECT_EQ(Questions.Lines.Num(), 0);
    ASSERT_NE(Pending, nullptr);
    ASSERT_NE(Pending->NetDriver, nullptr);
    // The client's context holds a pending game but no world yet.
    EXPECT_EQ(ClientContext.World(), nullptr);

    // A client's engine without a viewport stops ticking; this one has none.
    GRunsAsClient = false;
    // The engine tick must advance the pending driver's time by exactly the 0.05 s step, which
    // shows the pending game ticked with no world.
    const float Before = Pending->NetDriver->Time;
    Engine->Tick(0.05f, false);
    GRunsAsClient = bSavedRunsAsClient;
    GExitRequested = false;
    // The tick must neither drop nor replace the pending game.
    ASSERT_EQ(ClientContext.PendingNetGame, Pending);
    EXPECT_FLOAT_EQ(Pending->NetDriver->Time, Before + 0.05f) << "the pending game ticks without a world";
}

// A joined client is sent the world's replicated actors, not only its own controller: the
// welcome records the world package the replication pass requires the client to have loaded.
TEST_F(IpLoginTest, AJoinedClientIsSentTheGameStateAndItsPlayerState)
{
    // As map load leaves a world: the game mode has made its game state, and controllers
    // spawned from now on make their player states.
    StartPlay();
    // The game state has to exist before listening, since the loop below waits for it to be
    // replicated.
    ASSERT_NE(World->GameState, nullptr);
    // The listen server serves as many connections per second as the engine settings say.
    Engine->NetClientTicksPerSecond = 200.f;

    FURL ListenURL;
    ListenURL.Port = 0;
    ASSERT_TRUE(World->StartListening(ListenURL));
    UIpNetDriver* Server = Cast<UIpNetDriver>(World->NetDriver);
    ASSERT_NE(Server, nullptr);
    ASSERT_NE(Server->Socket, nullptr);
    FURL ConnectURL;
    ConnectURL.Host = TEXT("127.0.0.1");
    ConnectURL.Port = Server->Socket->GetPortNo();
    ConnectURL.SetOption(TEXT("Name=Ann"));
    Pending = NewObject<UPendingNetGame>(GetTransientPackageObject(), UPendingNetGame::StaticClass());
    Engine->CreateNewWorldContext(EWorldContextType::Game).PendingNetGame = Pending;
    Pending->Initialize(ConnectURL);
    Pending->InitNetDriver();
    ASSERT_NE(Pending->NetDriver, nullptr) << Utf8(Pending->ConnectionError);
    for (int32 Step = 0; Step < 20 && !Pending->bConnected && Pending->ConnectionError.IsEmpty(); ++Step)
    {
        Frame();
    }
    ASSERT_TRUE(Pending->bConnected) << Utf8(Pending->ConnectionError);
    ASSERT_EQ(Server->ClientConnections.Num(), 1);
    // The welcome has already set the connection's world package to the fixture world's package.
    UNetConnection* Connection = Server->ClientConnections[0];
    EXPECT_EQ(Connection->WorldPackageName, World->GetOutermost()->GetFName());

    Pending->SendJoin();
    for (int32 Step = 0; Step < 20 && Connection->PlayerController == nullptr; ++Step)
    {
        Frame();
    }
    APlayerController* Controller = Connection->PlayerController;
    ASSERT_NE(Controller, nullptr);
    AActor* PlayerState = Controller->PlayerState;
    ASSERT_NE(PlayerState, nullptr);
    AActor* GameState = Cast<AActor>(World->GameState);

    // Server frames as the engine runs them: receive, world time, replication and send.
    // The client is a LAN one, with bandwidth for more than the handshake.
    Connection->CurrentNetSpeed = Server->MaxClientRate;
    // An actor counts as sent only when its channel exists and has a nonzero LastUpdateTime; an
    // open channel alone is not enough.
    const auto SentChannel = [Connection](AActor* Actor) -> UActorChannel* {
        UActorChannel* Channel = Connection->ActorChannelMap.FindRef(TWeakObjectPtr<AActor>(Actor));
        return Channel != nullptr && Channel->LastUpdateTime > 0.0 ? Channel : nullptr;
    };
    // Runs at most 40 frames and stops once both the game state and the player state have been
    // sent.
    for (int32 Step = 0; Step < 40 && (SentChannel(GameState) == nullptr || SentChannel(PlayerState) == nullptr); ++Step)
    {
        // GameTime advances by the same 0.05 s that FlushOutgoing is given.
        World->GameTime += 0.05f;
        Frame();
        Server->FlushOutgoing(0.05f);
    }
    EXPECT_NE(SentChannel(GameState), nullptr) << "the game state is replicated to the client";
    EXPECT_NE(SentChannel(PlayerState), nullptr) << "the client's player state is replicated to it";
}
