/*
 * Tests ULocalPlayer's console commands, controller ids, controller spawning on server and client,
 * splitscreen joins, online session lifetime, FLocalPlayerRef validity and key flushing on
 * controller disconnect. LocalPlayerTest installs its own UGameEngine as GEngine, with one game
 * world context, a game instance and a viewport client, all wired to the base fixture's World;
 * TearDown restores the previous engine. LocalPlayerJoinTest builds a client world over a
 * NetPairTest driver pair, so a splitscreen join can be flushed, delivered and counted on the
 * server's control channel. Two small classes count exec'd lines and key flushes so the tests can
 * observe side effects.
 */
#include "../GameFramework/PlayerTestSupport.h"
#include "../Net/NetTestSupport.h"

#include "Engine/Engine.h"
#include "Engine/GameEngine.h"
#include "Engine/GameInstance.h"
#include "Engine/GameViewportClient.h"
#include "Engine/LocalPlayer.h"
#include "Engine/WorldContext.h"
#include "EngineGlobals.h"
#include "GameFramework/GameSession.h"
#include "GameFramework/OnlineSession.h"
#include "GameFramework/PlayerInput.h"
#include "Misc/CoreDelegates.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/TextBuffer.h"

#include <filesystem>
#include <fstream>
#include <string>

// Counts the lines of command files that reach its console function.
class ALocalPlayerTestController : public APlayerController
{
    VT_DECLARE_CLASS(ALocalPlayerTestController, APlayerController, 0, 0, "/Script/EngineTests", "Game")
public:
    explicit ALocalPlayerTestController(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // A command-file line reading "CountLine" reaches this through the player's Exec, because it
    // is registered below with FUNC_Exec.
    void CountLine() { ++Lines; }
    // Tests reset this between cases and compare it with the number of lines expected to run.
    int32 Lines = 0;
};

// Counts the flushes of its pressed keys.
class ULocalPlayerTestInput : public UPlayerInput
{
    VT_DECLARE_CLASS(ULocalPlayerTestInput, UPlayerInput, 0, 0, "/Script/EngineTests", "Engine")
public:
    explicit ULocalPlayerTestInput(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    // Counts first and then delegates, so the base flush still runs while tests can see whether a
    // disconnect reached this input.
    void FlushPressedKeys() override
    {
        ++Flushes;
        Super::FlushPressedKeys();
    }
    int32 Flushes = 0;
};

// FUNC_Exec makes CountLine callable as a console command that is routed to the controller.
VT_IMPLEMENT_CLASS(ALocalPlayerTestController, UObject, VT_FUNCTION(CountLine, FUNC_Exec))
VT_IMPLEMENT_CLASS(ULocalPlayerTestInput, UObject)

namespace
{
    // A game engine with one game context showing the test world through a viewport client,
    // and a game instance that keeps the local players.
    class LocalPlayerTest : public PlayerTest::PlayerTestBase
    {
    protected:
        void SetUp() override
        {
            PlayerTest::PlayerTestBase::SetUp();
            // Kept so TearDown can put the global engine back after this fixture replaces GEngine.
            SavedEngine = GEngine;
            Engine = NewObject<UGameEngine>(GetTransientPackageObject(), UGameEngine::StaticClass());
            // Rooted so it survives garbage collection until TearDown removes it from the root.
            Engine->AddToRoot();
            Engine->LocalPlayerClass = ULocalPlayer::StaticClass();
            GEngine = Engine;
            Instance = NewObject<UGameInstance>(Engine, UGameInstance::StaticClass());
            // The context ties world, instance and viewport together. Players reach the world
            // through the viewport client, which is why the FLocalPlayerRef test loses its world
            // once the viewport client is cleared.
            Context = &Engine->CreateNewWorldContext(EWorldContextType::Game);
            Context->OwningGameInstance = Instance;
            Context->SetCurrentWorld(World);
            Instance->SetWorldContext(Context);
            Viewport = NewObject<UGameViewportClient>(Engine, UGameViewportClient::StaticClass());
            Viewport->World = World;
            Viewport->GameInstance = Instance;
            Context->GameViewport = Viewport;
            // The back-pointer lets code that starts from the world reach the same game instance
            // and its players.
            World->OwningGameInstance = Instance;
        }
        void TearDown() override
        {
            // Some tests install a test net driver on the shared world, so it is detached here
            // before the base teardown.
            World->NetDriver = nullptr;
            World->OwningGameInstance = nullptr;
            GEngine = SavedEngine;
            Engine->RemoveFromRoot();
            PlayerTest::PlayerTestBase::TearDown();
        }

        // The instance assigns ControllerId and, as the ChangeControllerId test asserts, links the
        // player to this fixture's viewport client.
        ULocalPlayer* AddPlayer(int32 ControllerId)
        {
            ULocalPlayer* Player = NewObject<ULocalPlayer>(Engine, ULocalPlayer::StaticClass());
            Instance->AddLocalPlayer(Player, ControllerId);
            return Player;
        }

        // Writes Text to Name under a fresh directory of the test's own; returns the path.
        static FString WriteCommandFile(const std::string& Directory, const std::string& Name, const std::string& Text)
        {
            // Each test uses its own subdirectory of the gtest temp dir, and writing the same name
            // again overwrites the file.
            const std::filesystem::path Dir = std::filesystem::path(testing::TempDir()) / "LocalPlayerTest" / Directory;
            std::filesystem::create_directories(Dir);
            const std::filesystem::path File = Dir / Name;
            // Binary mode keeps "\r\n" and a lone "\r" exactly as given, so the reader's handling
            // of line endings is exercised.
            std::ofstream(File, std::ios::binary) << Text;
            // Widened from UTF-8 so the path can be appended to an "EXEC " command.
            return FString(FUtf8ToWide(File.string().c_str()).Get());
        }

        UEngine* SavedEngine = nullptr;
        UGameEngine* Engine = nullptr;
        UGameInstance* Instance = nullptr;
        FWorldContext* Context = nullptr;
        UGameViewportClient* Viewport = nullptr;
        // Receives Exec's console output; the tests here check only return values and side
        // effects.
        FStringCollectorDevice Output;
    };
}

TEST_F(LocalPlayerTest, ACommandFileThatRunsItselfStopsAtSixteenLevels)
{
    ULocalPlayer* Player = AddPlayer(0);
    ALocalPlayerTestController* Controller = Spawn<ALocalPlayerTestController>();
    Player->SwitchController(Controller);

    // The directory is named "Binaries" in mixed case: the name is read as given.
    const FString Path = WriteCommandFile("bInArIeS", "self.txt", "");
    // The first write only created the file so its path could be embedded. Each level runs
    // CountLine and then EXECs the file again, and nesting stops at 16 levels, so the count is 16.
    WriteCommandFile("bInArIeS", "self.txt", "CountLine\r\nEXEC " + Utf8(Path) + "\n");
    // Exec still reports success even though the recursion was cut off.
    EXPECT_TRUE(Player->Exec(World, *(FString(TEXT("EXEC ")) + Path), Output));
    EXPECT_EQ(Controller->Lines, 16);

    // Two files that run each other are held to the same depth.
    const FString First = WriteCommandFile("Binaries", "first.txt", "");
    // second.txt must exist before first.txt can name it. first.txt is then rewritten to point at
    // second.txt, which closes the cycle. Each level counts one line, so the total is 16.
    const FString Second = WriteCommandFile("Binaries", "second.txt",
                                            "CountLine\nEXEC " + Utf8(First) + "\n");
    WriteCommandFile("Binaries", "first.txt", "CountLine\nEXEC " + Utf8(Second) + "\n");
    Controller->Lines = 0;
    EXPECT_TRUE(Player->Exec(World, *(FString(TEXT("EXEC ")) + First), Output));
    EXPECT_EQ(Controller->Lines, 16);

    // A missing file does nothing, and the depth is back to zero afterwards.
    Controller->Lines = 0;
    // Appending ".missing" names a file that does not exist; Exec still returns true and runs
    // nothing.
    EXPECT_TRUE(Player->Exec(World, *(FString(TEXT("EXEC ")) + First + TEXT(".missing")), Output));
    EXPECT_EQ(Controller->Lines, 0);
    // The empty middle line runs nothing, and the last line ends in a lone "\r" yet still runs,
    // giving 2. The file running at all shows the cycles above left no depth behind.
    const FString Once = WriteCommandFile("Binaries", "once.txt", "CountLine\n\nCountLine\r");
    EXPECT_TRUE(Player->Exec(World, *(FString(TEXT("EXEC ")) + Once), Output));
    EXPECT_EQ(Controller->Lines, 2);
}

TEST_F(LocalPlayerTest, ToggleStreamingVolumes)
{
    ULocalPlayer* Player = AddPlayer(0);
    struct FCase
    {
        int32 Start;
        const TCHAR* Command;
        int32 Expected;
    };
    // No argument: a start of -1 gives 0, while a start of 0 or 5 gives -1. "on" gives 0 and "OFF"
    // gives -1, in either letter case, and an unknown word leaves the value alone.
    const FCase Cases[] = {
        { 0, TEXT("TOGGLESTREAMINGVOLUMES"), -1 },
        { -1, TEXT("TOGGLESTREAMINGVOLUMES"), 0 },
        { 5, TEXT("TOGGLESTREAMINGVOLUMES"), -1 },
        { 5, TEXT("togglestreamingvolumes on"), 0 },
        { 0, TEXT("TOGGLESTREAMINGVOLUMES OFF"), -1 },
        { 3, TEXT("TOGGLESTREAMINGVOLUMES sideways"), 3 },
    };
    for (const FCase& C : Cases)
    {
        World->StreamingVolumeUpdateDelay = C.Start;
        EXPECT_TRUE(Player->Exec(World, C.Command, Output));
        // The streamed text names the failing command and its starting value.
        EXPECT_EQ(World->StreamingVolumeUpdateDelay, C.Expected) << Utf8(C.Command) << " from " << C.Start;
    }
    // Twice in a row comes back only from -1 or 0.
    World->StreamingVolumeUpdateDelay = 4;
    // From 4, the first toggle goes to -1 and the second to 0, so the original 4 is not restored.
    Player->Exec(World, TEXT("TOGGLESTREAMINGVOLUMES"), Output);
    Player->Exec(World, TEXT("TOGGLESTREAMINGVOLUMES"), Output);
    EXPECT_EQ(World->StreamingVolumeUpdateDelay, 0);
    // Reset so the shared world does not carry a changed delay out of this test.
    World->StreamingVolumeUpdateDelay = 0;
}

TEST_F(LocalPlayerTest, ChangeControllerIdSwapsWithThePlayerHoldingTheNewId)
{
    ULocalPlayer* First = AddPlayer(0);
    ULocalPlayer* Second = AddPlayer(1);
    // Both players share the fixture's viewport client, which the id checks below rely on.
    ASSERT_EQ(First->ViewportClient, Viewport);

    // Asking for the id the player already holds changes neither player.
    First->ChangeControllerId(0);
    EXPECT_EQ(First->GetControllerId(), 0);
    EXPECT_EQ(Second->GetControllerId(), 1);

    // Id 1 belongs to Second, so the two players trade ids 0 and 1.
    First->ChangeControllerId(1);
    EXPECT_EQ(First->GetControllerId(), 1);
    EXPECT_EQ(Second->GetControllerId(), 0);

    // An id nobody holds is simply taken.
    Second->ChangeControllerId(3);
    EXPECT_EQ(Second->GetControllerId(), 3);
    EXPECT_EQ(First->GetControllerId(), 1);
}

TEST_F(LocalPlayerTest, AServerSpawnsThePlayersControllerThroughTheGameModesLogin)
{
    // Login succeeds with a game session present; removing it further down makes login fail.
    GameMode->GameSession = Spawn<AGameSession>();
    GameMode->PlayerControllerClass = APlayerTestController::StaticClass();
    // Other is added first, so Player is second among the game players and gets NetPlayerIndex 1.
    ULocalPlayer* Other = AddPlayer(0);
    ULocalPlayer* Player = AddPlayer(1);
    FString Error;
    // The URL goes to the game mode's login. Error is filled on failure and is printed if the
    // assertion fails.
    ASSERT_TRUE(Player->SpawnPlayerController(TEXT("/Game/Arena?Name=Local"), Error, World)) << Utf8(Error);
    APlayerController* Controller = Player->PlayerController;
    ASSERT_NE(Controller, nullptr);
    EXPECT_EQ(Controller->Player, Player);
    // The player's index among the game players of the world.
    EXPECT_EQ(Controller->NetPlayerIndex, 1);
    // Spawning for one player gives no controller to any other player.
    EXPECT_EQ(Other->PlayerController, nullptr);

    // A refused login leaves the player without a controller and names the reason.
    ULocalPlayer* Refused = AddPlayer(2);
    // With no session, the login is refused.
    GameMode->GameSession = nullptr;
    EXPECT_FALSE(Refused->SpawnPlayerController(TEXT("/Game/Arena"), Error, World));
    EXPECT_EQ(Refused->PlayerController, nullptr);
    EXPECT_FALSE(Error.IsEmpty());
}

TEST_F(LocalPlayerTest, AClientSpawnsAPlaceholderController)
{
    // A driver with a server connection makes the world's net mode NM_Client, as asserted next.
    UNetTestDriver* Driver = NewObject<UNetTestDriver>(GetTransientPackageObject(), UNetTestDriver::StaticClass());
    Driver->ServerConnection = NewObject<UNetTestConnection>(Driver, UNetTestConnection::StaticClass());
    World->NetDriver = Driver;
    ASSERT_EQ(World->GetNetMode(), NM_Client);

    ULocalPlayer* Listed = AddPlayer(0);
    ULocalPlayer* Second = AddPlayer(1);
    // Created without AddLocalPlayer, so it is not in the instance's list; its case expects index
    // 255.
    ULocalPlayer* Unlisted = NewObject<ULocalPlayer>(Engine, ULocalPlayer::StaticClass());
    struct FCase
    {
        ULocalPlayer* Player;
        UClass* PlaceholderClass;
        bool bExpected;
        uint8 ExpectedIndex;
    };
    const FCase Cases[] = {
        { Listed, APlayerController::StaticClass(), true, 0 },
        { Second, ALocalPlayerTestController::StaticClass(), true, 1 },
        { Unlisted, APlayerController::StaticClass(), true, 255 },
        // A class that is no player controller is not spawned.
        { Listed, AActor::StaticClass(), false, 0 },
    };
    for (const FCase& C : Cases)
    {
        // On a client, the controller is spawned from this class, as the IsA check confirms; the
        // URL is left empty.
        C.Player->PendingLevelPlayerControllerClass = C.PlaceholderClass;
        FString Error;
        EXPECT_EQ(C.Player->SpawnPlayerController(FString(), Error, World), C.bExpected);
        if (!C.bExpected)
        {
            EXPECT_EQ(C.Player->PlayerController, nullptr);
            continue;
        }
        ASSERT_NE(C.Player->PlayerController, nullptr);
        EXPECT_TRUE(C.Player->PlayerController->IsA(C.PlaceholderClass));
        // Listed players expect their position in the instance's list (0 and 1), and the unlisted
        // player expects 255.
        EXPECT_EQ(C.Player->PlayerController->NetPlayerIndex, C.ExpectedIndex);
    }
}

TEST_F(LocalPlayerTest, SplitscreenJoinNeedsAnOpenServerConnectionAndIsSentOnce)
{
    ULocalPlayer* Player = AddPlayer(1);
    // No net driver.
    Player->SendSplitscreenJoin();
    EXPECT_FALSE(Player->bSentSplitJoin);

    UNetTestDriver* Driver = NewObject<UNetTestDriver>(GetTransientPackageObject(), UNetTestDriver::StaticClass());
    UNetTestConnection* Server = NewObject<UNetTestConnection>(Driver, UNetTestConnection::StaticClass());
    Driver->ServerConnection = Server;
    World->NetDriver = Driver;
    // A connection that is still connecting is not open, so no join goes out.
    Server->State = USOCK_Connecting;
    Player->SendSplitscreenJoin();
    EXPECT_FALSE(Player->bSentSplitJoin);

    // A player whose controller the server already gave the connection has joined.
    APlayerTestController* Joined = SpawnController();
    // The connection's controller equals the player's, which makes this player the connection's
    // own and not a joiner.
    Player->PlayerController = Joined;
    Server->PlayerController = Joined;
    Server->State = USOCK_Ready;
    Player->SendSplitscreenJoin();
    EXPECT_FALSE(Player->bSentSplitJoin);

    // Once the player's controller differs from the connection's and the connection is ready, the
    // join is sent and the flag is set.
    Player->PlayerController = nullptr;
    Player->SendSplitscreenJoin();
    EXPECT_TRUE(Player->bSentSplitJoin);
    // Detaches the spawned controller from the connection before teardown.
    Server->PlayerController = nullptr;
}

TEST_F(LocalPlayerTest, OnlineSessionAndDisconnects)
{
    ULocalPlayer* Player = AddPlayer(0);
    EXPECT_EQ(Player->OnlineSession, nullptr);
    Player->CreateOnlineSession();
    UOnlineSession* Session = Player->OnlineSession;
    ASSERT_NE(Session, nullptr);
    // The session is created with the player as its outer.
    EXPECT_EQ(Session->GetOuter(), Player);
    // Made once.
    Player->CreateOnlineSession();
    EXPECT_EQ(Player->OnlineSession, Session);
    // Removal from the viewport clears the session pointer.
    Player->OnRemovedFromViewport();
    EXPECT_EQ(Player->OnlineSession, nullptr);
}

TEST_F(LocalPlayerTest, ALocalPlayerRefIsValidWithAWorldAndAController)
{
    ULocalPlayer* Player = AddPlayer(0);
    // A default ref has no player, so it is invalid and returns no controller.
    EXPECT_FALSE(FLocalPlayerRef().IsValid());
    EXPECT_EQ(FLocalPlayerRef().GetPlayerController(), nullptr);

    const FLocalPlayerRef Ref(Player);
    // A world alone is not enough; validity needs both a world and a controller.
    EXPECT_FALSE(Ref.IsValid());
    EXPECT_EQ(Ref.GetWorld(), World);
    EXPECT_EQ(Ref.GetPlayerController(), nullptr);

    APlayerTestController* Controller = SpawnController();
    Player->SwitchController(Controller);
    EXPECT_TRUE(Ref.IsValid());
    EXPECT_EQ(Ref.GetPlayerController(), Controller);
    // A ref built from the controller finds the same player and so the same controller.
    const FLocalPlayerRef FromController(static_cast<const APlayerController*>(Controller));
    EXPECT_TRUE(FromController.IsValid());
    EXPECT_EQ(FromController.GetPlayerController(), Controller);

    // Without a viewport client the player has no world.
    Player->ViewportClient = nullptr;
    EXPECT_FALSE(Ref.IsValid());
    EXPECT_EQ(Ref.GetWorld(), nullptr);
}

TEST_F(LocalPlayerTest, ADisconnectedControllerFlushesThePlayersPressedKeys)
{
    // The disconnect broadcast must carry this id, 2, to reach the player.
    ULocalPlayer* Player = AddPlayer(2);
    APlayerTestController* Controller = SpawnController();
    // The counting input replaces the controller's own before the player takes the controller.
    ULocalPlayerTestInput* Input = NewObject<ULocalPlayerTestInput>(Controller, ULocalPlayerTestInput::StaticClass());
    Controller->PlayerInput = Input;
    Player->SwitchController(Controller);

    struct FCase
    {
        bool bConnected;
        int32 ControllerId;
        int32 ExpectedFlushes;
    };
    // Only a disconnect (false) for the player's own id 2 flushes. A connect for id 2 or a
    // disconnect for id 3 does not.
    const FCase Cases[] = {
        { true, 2, 0 },
        { false, 3, 0 },
        { false, 2, 1 },
    };
    for (const FCase& C : Cases)
    {
        Input->Flushes = 0;
        // The third argument is matched against the player's controller id; every case passes 0 as
        // the second.
        GOnControllerConnectionChange.Broadcast(C.bConnected, 0, C.ControllerId);
        EXPECT_EQ(Input->Flushes, C.ExpectedFlushes) << C.bConnected << " " << C.ControllerId;
    }
    Player->SwitchController(nullptr);
}

namespace
{
    // A client world whose driver's server connection is joined to a server end.
    class LocalPlayerJoinTest : public NetPairTest
    {
    protected:
        void SetUp() override
        {
            NetPairTest::SetUp();
            // A separate world whose driver is the client end of the pair, so the player's world
            // has a live server connection.
            ClientWorld = NewObject<UWorld>(GetTransientPackageObject());
            ClientWorld->NetDriver = ClientDriver;
            ViewportClient = NewObject<UGameViewportClient>(GetTransientPackageObject(), UGameViewportClient::StaticClass());
            ViewportClient->World = ClientWorld;
            Player = NewObject<ULocalPlayer>(GetTransientPackageObject(), ULocalPlayer::StaticClass());
            // Adding to the viewport with id 1 links the player to ViewportClient, and through it
            // GetWorld reaches ClientWorld, as the test asserts.
            Player->OnAddedToViewport(ViewportClient, 1);
        }
        void TearDown() override
        {
            // The driver belongs to the pair fixture, so the world's pointer to it is cleared
            // before that teardown.
            ClientWorld->NetDriver = nullptr;
            NetPairTest::TearDown();
        }

        // Bunches that reached the server's control channel.
        int32 ServerControlBunches() const
        {
            // Slot 0 is the control channel. Cast yields null when the slot is empty or of another
            // class, which counts as zero bunches.
            const UNetTestChannel* Control = Cast<UNetTestChannel>(Server->ChannelTable[0]);
            return Control != nullptr ? Control->Received.Num() : 0;
        }

        UWorld* ClientWorld = nullptr;
        UGameViewportClient* ViewportClient = nullptr;
        ULocalPlayer* Player = nullptr;
    };
}

TEST_F(LocalPlayerJoinTest, TheJoinGoesOutOnceOverTheControlChannel)
{
    // The control channels must be open and the client connection ready before a join can go out.
    OpenControlChannels();
    Client->State = USOCK_Ready;
    ASSERT_EQ(Player->GetWorld(), ClientWorld);

    Player->SendSplitscreenJoin();
    EXPECT_TRUE(Player->bSentSplitJoin);
    // FlushPacket sends the queued bunch and Deliver hands it to the server end, which gives one
    // bunch received.
    Client->FlushPacket();
    Client->Deliver();
    EXPECT_EQ(ServerControlBunches(), 1);

    // A second request after success sends nothing.
    Player->SendSplitscreenJoin();
    Client->FlushPacket();
    Client->Deliver();
    // bSentSplitJoin stays set, so nothing new is queued and the count stays at 1.
    EXPECT_EQ(ServerControlBunches(), 1);
}
