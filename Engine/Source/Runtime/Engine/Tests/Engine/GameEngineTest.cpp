// The game engine and its game instance: display overrides, the tick-rate cap, the window
// title, local players, the start map, console commands and the tear-down before exit.
#include "World/WorldTestSupport.h"
#include "Net/NetTestSupport.h"

#include "Engine/EngineViewport.h"
#include "Engine/GameEngine.h"
#include "Engine/GameInstance.h"
#include "Engine/GameViewportClient.h"
#include "Engine/LocalPlayer.h"
#include "EngineGlobals.h"
#include "GameMapsSettings.h"
#include "HAL/PlatformMisc.h"
#include "Misc/AppInfo.h"
#include "Misc/LogRedirector.h"

namespace
{
    // These are the display metrics that the hook below reports; each display-override case writes
    // its width and height here first.
    FGameDisplayMetrics GDisplay;
    // Its signature matches FGameDisplayMetricsSource, so it can be installed as
    // UGameEngine::DisplayMetricsSource in place of the real display query.
    void TestDisplayMetrics(FGameDisplayMetrics& OutMetrics) { OutMetrics = GDisplay; }

    // Collects what is written to it (as a log device or a command's output).
    class FTextCapture : public FOutputDevice
    {
    public:
        // Each Write call becomes one entry; verbosity and category are ignored.
        void Write(const TCHAR* Text, ELogVerbosity::Type, const FName&) override { Lines.Add(FString(Text)); }
        // Returns true if any captured entry contains Text as a substring; it stops at the first
        // match and gives false when nothing was captured.
        bool Contains(const TCHAR* Text) const
        {
            for (const FString& Line : Lines)
            {
                if (Line.Contains(Text))
                {
                    return true;
                }
            }
            return false;
        }
        TArray<FString> Lines;
    };

    // Stands in for the warning device that an unattended question is written to.
    class FQuestionCapture : public FFeedbackDevice
    {
    public:
        // Each question that StartGameInstance asks through GWarningContext is recorded as one
        // entry, so a test can count the questions and read their text.
        void Write(const TCHAR* Text, ELogVerbosity::Type, const FName&) override { Lines.Add(FString(Text)); }
        TArray<FString> Lines;
    };

    // Each test gets a fresh game engine with one game instance bound to a game world context.
    // Every global that a test changes is put back in TearDown.
    class GameEngineTest : public WorldTestBase
    {
    protected:
        void SetUp() override
        {
            WorldTestBase::SetUp();
            // GEngine and GIsClient are saved here because tests overwrite both; TearDown restores
            // them.
            SavedEngine = GEngine;
            SavedClient = GIsClient;
            Engine = NewObject<UGameEngine>(GetTransientPackageObject(), UGameEngine::StaticClass());
            // Rooting keeps the engine from being garbage collected during the test; TearDown
            // unroots it.
            Engine->AddToRoot();
            // CreateLocalPlayer builds players from this class.
            Engine->LocalPlayerClass = ULocalPlayer::StaticClass();
            GEngine = Engine;
            Instance = NewObject<UGameInstance>(Engine, UGameInstance::StaticClass());
            Engine->GameInstance = Instance;
            // The reference returned by CreateNewWorldContext is kept as a pointer; the instance
            // and later the viewport client are bound to that same context.
            Context = &Engine->CreateNewWorldContext(EWorldContextType::Game);
            Context->OwningGameInstance = Instance;
            Instance->SetWorldContext(Context);
            // The settings default object is shared by every test. The start-map test overwrites
            // these two fields, so they are saved here and restored in TearDown.
            UGameMapsSettings* Maps = UGameMapsSettings::StaticClass()->GetDefaultObject<UGameMapsSettings>();
            SavedDefaultMap = Maps->GameDefaultMap;
            SavedLocalMapOptions = Maps->LocalMapOptions;
        }
        void TearDown() override
        {
            UGameMapsSettings* Maps = UGameMapsSettings::StaticClass()->GetDefaultObject<UGameMapsSettings>();
            Maps->GameDefaultMap = SavedDefaultMap;
            Maps->LocalMapOptions = SavedLocalMapOptions;
            // The command line, the exit request and the exit level are cleared, because the
            // display, start-map and quit tests set them.
            FCommandLine::Set(TEXT(""));
            GExitRequested = false;
            GRequestedExitErrorLevel = 0;
            GIsClient = SavedClient;
            GEngine = SavedEngine;
            Engine->RemoveFromRoot();
            // The base world teardown runs last, after everything this fixture set up on top of it
            // has been undone.
            WorldTestBase::TearDown();
        }

        // A viewport client bound to the context, with a headless viewport.
        UGameViewportClient* AttachViewportClient()
        {
            // The client is outered to the engine and bound to the same context and instance. Both
            // the context and the engine then point at it as their game viewport.
            UGameViewportClient* Client = NewObject<UGameViewportClient>(Engine, UGameViewportClient::StaticClass());
            Client->Init(*Context, Instance);
            Context->GameViewport = Client;
            Engine->GameViewport = Client;
            // The client is given only the raw pointer, so this shared pointer keeps the 640x480
            // windowed viewport alive for the rest of the fixture.
            Viewport = MakeShared<FEngineViewport>(Client, 640, 480, EGameWindowMode::Windowed);
            Client->SetViewport(Viewport.Get());
            return Client;
        }

        UGameEngine* Engine = nullptr;
        UEngine* SavedEngine = nullptr;
        UGameInstance* Instance = nullptr;
        FWorldContext* Context = nullptr;
        TSharedPtr<FEngineViewport> Viewport;
        FString SavedDefaultMap;
        FString SavedLocalMapOptions;
        bool SavedClient = true;
    };
}

TEST_F(GameEngineTest, DisplayOverridesFromTheCommandLine)
{
    struct FCase
    {
        const TCHAR* CommandLine;
        int32 FullScreenMode;
        int32 DisplayX, DisplayY;
        int32 ResX, ResY, Mode;
        int32 ExpectedX, ExpectedY, ExpectedMode;
    };
    const FCase Cases[] = {
        { TEXT("-Windowed -FullScreen"), 1, 1920, 1080, 1024, 768, EGameWindowMode::FullScreen, 1024, 768, EGameWindowMode::Windowed },
        { TEXT("-FullScreen"), 1, 1920, 1080, 1024, 768, EGameWindowMode::Windowed, 1024, 768, EGameWindowMode::WindowedFullScreen },
        { TEXT("-FullScreen"), 0, 1920, 1080, 1024, 768, EGameWindowMode::Windowed, 1024, 768, EGameWindowMode::FullScreen },
        { TEXT("-SimMobile"), 1, 1920, 1080, 1024, 768, EGameWindowMode::FullScreen, 1024, 768, EGameWindowMode::Windowed },
        { TEXT("-ResX=800 -ResY=600"), 1, 1920, 1080, 1024, 768, EGameWindowMode::FullScreen, 800, 600, EGameWindowMode::FullScreen },
        // No size: the display's, or in a window the last convenient size of the display's shape.
        { TEXT(""), 1, 1920, 1080, 0, 0, EGameWindowMode::FullScreen, 1920, 1080, EGameWindowMode::FullScreen },
        { TEXT("-Windowed -ResX=0"), 1, 1920, 1080, 1024, 768, EGameWindowMode::FullScreen, 1600, 900, EGameWindowMode::Windowed },
        { TEXT("-Windowed"), 1, 1920, 1200, 0, 0, EGameWindowMode::Windowed, 1600, 1000, EGameWindowMode::Windowed },
        // No convenient size has the display's shape: the last one is taken.
        { TEXT("-Windowed"), 1, 2560, 1080, 0, 0, EGameWindowMode::Windowed, 1707, 1066, EGameWindowMode::Windowed },
        // Portrait swaps after every other rule.
        { TEXT("-Windowed -Portrait"), 1, 1920, 1080, 0, 0, EGameWindowMode::Windowed, 900, 1600, EGameWindowMode::Windowed },
        { TEXT("-Portrait -ResX=800 -ResY=600"), 1, 1920, 1080, 0, 0, EGameWindowMode::FullScreen, 600, 800, EGameWindowMode::FullScreen },
    };
    // The real metrics source is swapped for the test hook and put back after the loop. EXPECT
    // failures do not end the loop, so the restore is always reached.
    const FGameDisplayMetricsSource SavedSource = UGameEngine::DisplayMetricsSource;
    UGameEngine::DisplayMetricsSource = &TestDisplayMetrics;
    for (const FCase& Case : Cases)
    {
        FCommandLine::Set(Case.CommandLine);
        // The full-screen mode console value is set for this case alone: 1 turns -FullScreen into
        // WindowedFullScreen, and 0 keeps it as FullScreen.
        FScopedConsoleValue FullScreenMode(TEXT("r.FullScreenMode"), Case.FullScreenMode != 0 ? TEXT("1") : TEXT("0"));
        GDisplay.PrimaryDisplayWidth = Case.DisplayX;
        GDisplay.PrimaryDisplayHeight = Case.DisplayY;
        // ApplyDisplayOverrides rewrites its arguments in place, so it is given copies of the
        // case's values.
        int32 ResX = Case.ResX, ResY = Case.ResY, Mode = Case.Mode;
        UGameEngine::ApplyDisplayOverrides(ResX, ResY, Mode);
        const std::string Label = Utf8(FString(Case.CommandLine)) + " on " + std::to_string(Case.DisplayX) + "x" + std::to_string(Case.DisplayY);
        EXPECT_EQ(ResX, Case.ExpectedX) << Label;
        EXPECT_EQ(ResY, Case.ExpectedY) << Label;
        EXPECT_EQ(Mode, Case.ExpectedMode) << Label;
    }
    UGameEngine::DisplayMetricsSource = SavedSource;
}

TEST_F(GameEngineTest, TickRateCapComesFromTheServerOnlyWhenTheEngineHasNone)
{
    UWorld* World = NewWorld();
    World->AddToRoot();
    Context->SetCurrentWorld(World);
    UNetTestDriver* Driver = NewObject<UNetTestDriver>(GetTransientPackageObject(), UNetTestDriver::StaticClass());
    World->NetDriver = Driver;

    // A dedicated server is modelled as a process that is not a client and has no server
    // connection. A listen server is a client with no server connection, and a plain client has a
    // server connection.
    struct FCase { const char* Name; bool bProcessIsClient; bool bHasServerConnection; bool bClampListen; int32 Rate; float Expected; };
    // A dedicated server's rate is held within 10 to 120 (5 becomes 10, 500 becomes 120, 30 stays
    // 30). A listen server gets 0 unless clamping is on, and a client always gets 0.
    const FCase Cases[] = {
        { "dedicated, low", false, false, false, 5, 10.0f },
        { "dedicated, high", false, false, false, 500, 120.0f },
        { "dedicated", false, false, false, 30, 30.0f },
        { "listen, not clamped", true, false, false, 60, 0.0f },
        { "listen, clamped", true, false, true, 60, 60.0f },
        { "client", true, true, true, 60, 0.0f },
    };
    UNetTestConnection* ServerConnection = NewObject<UNetTestConnection>(GetTransientPackageObject(), UNetTestConnection::StaticClass());
    for (const FCase& Case : Cases)
    {
        GIsClient = Case.bProcessIsClient;
        Driver->ServerConnection = Case.bHasServerConnection ? ServerConnection : nullptr;
        Driver->bClampListenServerTickRate = Case.bClampListen;
        Driver->NetServerMaxTickRate = Case.Rate;
        EXPECT_FLOAT_EQ(Engine->GetMaxTickRate(0.0f, false), Case.Expected) << Case.Name;
    }

    // The engine's own cap wins.
    GIsClient = false;
    Driver->ServerConnection = nullptr;
    Driver->NetServerMaxTickRate = 30;
    // With frame smoothing on, the engine's own cap replaces the net driver's 30. The expected 50
    // equals 1 / 0.02.
    Engine->bSmoothFrameRate = true;
    Engine->AverageDeltaTime = 0.02f;
    EXPECT_FLOAT_EQ(Engine->GetMaxTickRate(0.0f, true), 50.0f);
    // Smoothing is switched off so that the console command below reports the net driver's 30.
    Engine->bSmoothFrameRate = false;

    FTextCapture Output;
    // GETMAXTICKRATE writes the cap as a single line with six decimals.
    EXPECT_TRUE(Engine->Exec(World, TEXT("GETMAXTICKRATE"), Output));
    ASSERT_EQ(Output.Lines.Num(), 1);
    EXPECT_EQ(Output.Lines[0], FString(TEXT("30.000000")));

    // The net driver is detached and the world unbound and unrooted, so nothing outlives the test.
    World->NetDriver = nullptr;
    Context->SetCurrentWorld(nullptr);
    World->RemoveFromRoot();
}

TEST_F(GameEngineTest, WindowTitleNamesThe64BitBuild)
{
    // The title must name the 64-bit build and contain no "32" anywhere.
    const FString Title = UGameEngine::MakeGameWindowTitle();
    EXPECT_TRUE(Title.Contains(TEXT(" (64-bit, "))) << Utf8(Title);
    EXPECT_FALSE(Title.Contains(TEXT("32"))) << Utf8(Title);
}

TEST_F(GameEngineTest, LocalPlayersGetFreeIdsUpToTheViewportsMaximum)
{
    FString Error;
    // Without a viewport client one player is all there may be.
    ASSERT_NE(Instance->CreateLocalPlayer(0, Error, false), nullptr);
    EXPECT_EQ(Instance->CreateLocalPlayer(1, Error, false), nullptr);
    EXPECT_EQ(Error, FString(TEXT("Maximum number of players (1) already created.  Unable to create more.")));

    UGameViewportClient* Client = AttachViewportClient();
    // With a viewport client attached, the player limit becomes the client's
    // MaxSplitscreenPlayers, which is 4 here.
    ASSERT_EQ(Client->MaxSplitscreenPlayers, 4);
    ASSERT_NE(Instance->CreateLocalPlayer(2, Error, false), nullptr);
    EXPECT_EQ(Instance->CreateLocalPlayer(2, Error, false), nullptr);
    EXPECT_EQ(Error, FString(TEXT("A local player already exists for controller ID 2,")));

    // A controller id of -1 takes the lowest free id: 0 and 2 are in use, so this player gets 1.
    ULocalPlayer* Third = Instance->CreateLocalPlayer(-1, Error, false);
    ASSERT_NE(Third, nullptr);
    EXPECT_EQ(Third->GetControllerId(), 1);
    EXPECT_EQ(Third->ViewportClient, Client);
    // Ids 0, 1 and 2 are now taken, so the next free id is 3.
    ULocalPlayer* Fourth = Instance->CreateLocalPlayer(-1, Error, false);
    ASSERT_NE(Fourth, nullptr);
    EXPECT_EQ(Fourth->GetControllerId(), 3);
    // A fifth player is refused once four exist.
    EXPECT_EQ(Instance->CreateLocalPlayer(-1, Error, false), nullptr);
    EXPECT_EQ(Error, FString(TEXT("Maximum number of players (4) already created.  Unable to create more.")));

    // Four players take the quarters, in the order they were added.
    EXPECT_EQ(Client->ActiveSplitscreenLayout, ESplitscreenLayout::FourQuarters);
    // The fourth player added takes the bottom-right quarter: origin (0.5, 0.5) and half the
    // width.
    EXPECT_FLOAT_EQ(Fourth->ScreenOrigin.X, 0.5f);
    EXPECT_FLOAT_EQ(Fourth->ScreenOrigin.Y, 0.5f);
    EXPECT_FLOAT_EQ(Fourth->ScreenSize.X, 0.5f);

    // A removed player leaves its viewport; one never added is still cleared.
    EXPECT_TRUE(Instance->RemoveLocalPlayer(Third));
    EXPECT_EQ(Instance->GetNumLocalPlayers(), 3);
    EXPECT_EQ(Third->ViewportClient, nullptr);
    // With three players left, the layout becomes ThreeWideTop.
    EXPECT_EQ(Client->ActiveSplitscreenLayout, ESplitscreenLayout::ThreeWideTop);
    ULocalPlayer* Stranger = NewObject<ULocalPlayer>(Engine, ULocalPlayer::StaticClass());
    Stranger->ViewportClient = Client;
    // Stranger was never added, yet removing it still succeeds, clears its viewport client and
    // leaves the count at 3.
    EXPECT_TRUE(Instance->RemoveLocalPlayer(Stranger));
    EXPECT_EQ(Stranger->ViewportClient, nullptr);
    EXPECT_EQ(Instance->GetNumLocalPlayers(), 3);
}

TEST_F(GameEngineTest, ClosedViewportDropsItsPlayersAndEndsAClientRun)
{
    UGameViewportClient* Client = AttachViewportClient();
    FString Error;
    // MakeInitialPlayer creates the first local player, which the close must then remove.
    ASSERT_NE(Instance->MakeInitialPlayer(Error), nullptr);
    // The close clears the client's viewport at once; the players and the engine's and context's
    // viewport references are only dropped by the next tick.
    Client->CloseRequested(Client->Viewport);
    EXPECT_EQ(Client->Viewport, nullptr);

    const bool bSavedRunsAsClient = GRunsAsClient;
    // GRunsAsClient is set only for this tick, and restored before the checks so a failed
    // expectation cannot leave it changed.
    GRunsAsClient = true;
    Engine->Tick(0.1f, false);
    GRunsAsClient = bSavedRunsAsClient;
    EXPECT_EQ(Instance->GetNumLocalPlayers(), 0);
    EXPECT_EQ(Engine->GameViewport, nullptr);
    EXPECT_EQ(Context->GameViewport, nullptr);
    // The context no longer rewrites the detached client's world.
    EXPECT_EQ(Context->ExternalReferences.Find(&Client->World), INDEX_NONE);
    // In a client run, losing the game viewport requests an exit with error level 0.
    EXPECT_TRUE(GExitRequested);
    EXPECT_EQ(GRequestedExitErrorLevel, 0);
}

TEST_F(GameEngineTest, StartMapComesFromTheFirstTokenUnlessItIsASwitch)
{
    // Running unattended, the "load the default map" question is answered without user input; the
    // flag is cleared after the loop.
    FAppInfo::SetUnattended(true);
    UGameMapsSettings* Maps = UGameMapsSettings::StaticClass()->GetDefaultObject<UGameMapsSettings>();
    // The default map is a path that the first two cases expect to fail to enter.
    Maps->GameDefaultMap = TEXT("/Game/Maps/GameEngineTestDefault");
    Maps->LocalMapOptions = FString();

    struct FCase
    {
        const TCHAR* CommandLine;
        const TCHAR* ExpectedFailure;
        bool bAskedForDefault;
        int32 ExpectedErrorLevel;
    };
    const FCase Cases[] = {
        // A switch first: the default map, which fails: no question, the fatal text, level 1.
        { TEXT("-nullrhi"), TEXT("Failed to enter /Game/Maps/GameEngineTestDefault: "), false, 1 },
        // The default map named on the command line fails the same way.
        { TEXT("/Game/Maps/GameEngineTestDefault -nullrhi"), TEXT("Failed to enter /Game/Maps/GameEngineTestDefault: "), false, 1 },
        // Another map that is missing: the question, answered Cancel unattended: a plain exit.
        { TEXT("/Game/Maps/NoSuchMap -nullrhi"), nullptr, true, 0 },
    };
    for (const FCase& Case : Cases)
    {
        FCommandLine::Set(Case.CommandLine);
        GExitRequested = false;
        GRequestedExitErrorLevel = 0;
        FTextCapture Log;
        FQuestionCapture Questions;
        // Questions go to GWarningContext, so it is pointed at the capture for this case only and
        // restored right after.
        FFeedbackDevice* const SavedWarningContext = GWarningContext;
        GWarningContext = &Questions;
        GLogRedirector->AddDevice(&Log);
        Instance->StartGameInstance();
        // Lines written from other threads are flushed before the device is removed, so they still
        // reach Log.
        GLogRedirector->FlushThreadedLines();
        GLogRedirector->RemoveDevice(&Log);
        GWarningContext = SavedWarningContext;
        const std::string Label = Utf8(FString(Case.CommandLine));
        EXPECT_TRUE(GExitRequested) << Label;
        EXPECT_EQ(GRequestedExitErrorLevel, Case.ExpectedErrorLevel) << Label;
        // Only the third case, a map other than the default that cannot be found, asks a question;
        // both failures to enter the default map ask none.
        ASSERT_EQ(Questions.Lines.Num(), Case.bAskedForDefault ? 1 : 0) << Label;
        if (Case.bAskedForDefault)
        {
            EXPECT_EQ(Utf8(Questions.Lines[0]), Utf8(FString(TEXT("The map specified on the commandline '/Game/Maps/NoSuchMap' could not be found. Would you like to load the default map instead?"))));
        }
        if (Case.ExpectedFailure != nullptr)
        {
            EXPECT_TRUE(Log.Contains(Case.ExpectedFailure)) << Label;
            EXPECT_TRUE(Log.Contains(TEXT(". Please check the log for errors."))) << Label;
        }
        else
        {
            EXPECT_FALSE(Log.Contains(TEXT("Failed to enter"))) << Label;
        }
    }
    FAppInfo::SetUnattended(false);
}

TEST_F(GameEngineTest, OpenTravelsToServersAndExistingMapsOnly)
{
    UWorld* World = NewWorld();
    World->AddToRoot();
    Context->SetCurrentWorld(World);

    FTextCapture Output;
    // A map that does not exist gives one error line and leaves TravelURL empty, so no travel is
    // started.
    EXPECT_TRUE(Instance->Exec(World, TEXT("open /Game/Maps/Nowhere"), Output));
    ASSERT_EQ(Output.Lines.Num(), 1);
    EXPECT_EQ(Output.Lines[0], FString(TEXT("ERROR: The map '/Game/Maps/Nowhere' does not exist.")));
    EXPECT_TRUE(Context->TravelURL.IsEmpty());

    // A host and port target starts absolute travel to that URL. The line count stays at 1, so
    // this target writes no further output.
    EXPECT_TRUE(Instance->Exec(World, TEXT("OPEN 127.0.0.1:7777"), Output));
    EXPECT_EQ(Output.Lines.Num(), 1);
    EXPECT_EQ(Context->TravelURL, FString(TEXT("127.0.0.1:7777")));
    EXPECT_EQ(Context->TravelType, TRAVEL_Absolute);

    // "OPENED" is not taken as "OPEN", so the command has to match as a whole word.
    EXPECT_FALSE(Instance->Exec(World, TEXT("OPENED"), Output));

    // The travel URL is cleared so no pending travel outlives the test.
    Context->TravelURL.Empty();
    Context->SetCurrentWorld(nullptr);
    World->RemoveFromRoot();
}

TEST_F(GameEngineTest, ConsoleCommandsOfTheGameEngine)
{
    FTextCapture Output;
    // REREGISTERCOMPONENTS is handled without requesting an exit and writes no line, since after
    // "quit now" there is exactly one.
    EXPECT_TRUE(Engine->Exec(nullptr, TEXT("REREGISTERCOMPONENTS"), Output));
    EXPECT_FALSE(GExitRequested);
    EXPECT_TRUE(Engine->Exec(nullptr, TEXT("quit now"), Output));
    // TearDown clears this exit request again.
    EXPECT_TRUE(GExitRequested);
    ASSERT_EQ(Output.Lines.Num(), 1);
    EXPECT_EQ(Output.Lines[0], FString(TEXT("Closing by request")));
    EXPECT_FALSE(Engine->Exec(nullptr, TEXT("NOSUCHCOMMAND"), Output));
}

TEST_F(GameEngineTest, TearDownBeforeExitEndsPlayWithQuit)
{
    UWorld* World = MakeGameWorld();
    World->AddToRoot();
    Context->SetCurrentWorld(World);
    World->OwningGameInstance = Instance;
    World->CurrentLevel = World->PersistentLevel;
    AActorTestActor* Actor = World->SpawnActor<AActorTestActor>();
    ASSERT_NE(Actor, nullptr);
    // Play is marked as started and the actor's event log is emptied, so the first event recorded
    // after PreExit is the one checked.
    World->PrepareActorsForPlay(FURL());
    World->bPlayStarted = true;
    Actor->Events.clear();

    Engine->PreExit();
    EXPECT_TRUE(World->bIsTearingDown);
    // PreExit tears down the world and detaches the instance from its world context.
    EXPECT_EQ(Instance->GetWorldContext(), nullptr);
    ASSERT_FALSE(Actor->Events.empty());
    // The first event must be EndPlay with the reason recorded as 4.
    EXPECT_EQ(Actor->Events.front(), "EndPlay 4");

    Context->SetCurrentWorld(nullptr);
    World->RemoveFromRoot();
}
