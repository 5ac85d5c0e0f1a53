// The player controller's travel: client travel and its seamless counter, the console travel
// commands by net mode, loaded-world reports on the server (counters at 0 and past the wrap),
// the two-phase map change with its 0.01 s retries, streaming-status updates from the server
// and level visibility reported by the client.
#include "Engine/TravelTestSupport.h"

#include "Camera/PlayerCameraManager.h"
#include "Engine/ActorChannel.h"
#include "Engine/LevelStreaming.h"
#include "GameFramework/HUD.h"
#include "GameFramework/PlayerStart.h"
#include "GameFramework/PlayerState.h"
#include "Net/NetLog.h"
#include "TimerManager.h"
#include "UObject/Linker.h"
#include "UObject/ObjectCommands.h"
#include "UObject/Package.h"
#include "UObject/ReflectionTraits.h"

using namespace TravelTest;

// Records what travel asks of it before travelling.
class ATravelStepsController : public APlayerController
{
    VT_DECLARE_CLASS(ATravelStepsController, APlayerController, 0, 0, "/Script/EngineTests", "Game")
public:
    explicit ATravelStepsController(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    void BeforeClientTravel(const FString& PendingURL, ETravelType TravelType, bool bIsSeamlessTravel) override
    {
        BeforeTravels.Add(PendingURL);
    }

    TArray<FString> BeforeTravels;
};

VT_IMPLEMENT_CLASS(ATravelStepsController, UObject)

namespace
{
class PlayerControllerTravelTest : public TravelTestBase
{
protected:
    void SetUp() override
    {
        TravelTestBase::SetUp();
        WriteMap(TEXT("Arena"));
        WriteMap(TEXT("Next"));
        WriteMap(TEXT("Other"));
        SavedIsClient = GIsClient;
    }

    void TearDown() override
    {
        GIsClient = SavedIsClient;
        if (World != nullptr && World->NetDriver != nullptr)
        {
            World->NetDriver->ServerConnection = nullptr;
        }
        TravelTestBase::TearDown();
    }

    // The arena, standalone or listening.
    void LoadArena(bool bListen)
    {
        World = Load(TEXT("Arena"), bListen ? TEXT("?Listen") : TEXT(""));
        ASSERT_NE(World, nullptr);
        ASSERT_EQ(World->NetDriver != nullptr, bListen);
        Mode = Cast<ATravelTestGameMode>(World->AuthorityGameMode);
        ASSERT_NE(Mode, nullptr);
    }

    FName Name(const TCHAR* Short) const { return FName(*Map(Short)); }
    FName WorldPackage() const { return World->GetOutermost()->GetFName(); }

    // Advances the world's timers by Seconds.
    void TickTimers(float Seconds) { World->GetTimerManager().Tick(Seconds); }

    UWorld* World = nullptr;
    ATravelTestGameMode* Mode = nullptr;
    bool SavedIsClient = true;
};
}

// ---------------------------------------------------------------- client travel

TEST_F(PlayerControllerTravelTest, OnlyASeamlessRelativeTravelCountsAndTravelsSeamlessly)
{
    // A standalone world with no net driver, so ClientTravel's outcome depends only on the type
    // and seamless flag of each case.
    LoadArena(false);
    ATravelStepsController* PC = World->SpawnActor<ATravelStepsController>();
    ASSERT_NE(PC, nullptr);

    struct FCase
    {
        ETravelType Type;
        bool bSeamless;
    };
    // None of these may travel seamlessly: each becomes the context's pending travel.
    const FCase Cases[] = {
        {TRAVEL_Absolute, true},
        {TRAVEL_Partial, true},
        {TRAVEL_Relative, false},
        {TRAVEL_Absolute, false},
    };
    for (const FCase& C : Cases)
    {
        // The fields are reset to sentinels before each case: 0xff matches no travel type, so the
        // TravelType check below proves ClientTravel wrote it, and a count of 7 that stays 7
        // proves the call did not count.
        Context->TravelURL.Empty();
        Context->TravelType = 0xff;
        PC->SeamlessTravelCount = 7;
        const FString URL = Map(TEXT("Next")) + TEXT("?Case");
        PC->ClientTravel(URL, C.Type, C.bSeamless, FGuid(1, 2, 3, 4));
        // This label names the failing case, for example "type 0 seamless" for the first row.
        const std::string What = "type " + std::to_string(int(C.Type)) + (C.bSeamless ? " seamless" : "");
        EXPECT_EQ(PC->SeamlessTravelCount, 7) << What;
        ASSERT_FALSE(PC->BeforeTravels.IsEmpty()) << What;
        EXPECT_EQ(PC->BeforeTravels.Last(), URL) << What;
        EXPECT_EQ(Context->TravelURL, URL) << What;
        EXPECT_EQ(Context->TravelType, uint8(C.Type)) << What;
        // The handler checked here is the one that runs seamless travel; none of these four cases
        // may start it.
        EXPECT_FALSE(Handler().IsTravelling()) << What;
    }

    // The seamless one: counted (wrapping at 16 bits) and handed to the seamless travel.
    Context->TravelURL.Empty();
    // SeamlessTravelCount wraps at 16 bits: 65535 + 1 gives 0.
    PC->SeamlessTravelCount = 65535;
    PC->ClientTravel(Map(TEXT("Next")), TRAVEL_Relative, true, FGuid(1, 2, 3, 4));
    EXPECT_EQ(PC->SeamlessTravelCount, 0);
    EXPECT_EQ(PC->BeforeTravels.Last(), Map(TEXT("Next")));
    EXPECT_TRUE(Handler().IsTravelling());
    EXPECT_EQ(Handler().GetTravelDestination(), Map(TEXT("Next")));
    // A seamless travel leaves the context's pending travel URL empty; only the non-seamless cases
    // above set it.
    EXPECT_TRUE(Context->TravelURL.IsEmpty());
    // A second seamless travel with an empty GUID still counts, taking the counter from 0 to 1.
    PC->ClientTravel(Map(TEXT("Next")), TRAVEL_Relative, true, FGuid());
    EXPECT_EQ(PC->SeamlessTravelCount, 1);
}

TEST_F(PlayerControllerTravelTest, ConsoleTravelCommandsOnlyWhereTheNetModeAllowsThem)
{
    // The arena is loaded listening so that a net driver exists; each case below swaps it in or
    // out to make the mode it needs.
    LoadArena(true);
    // With this flag set, the test reads the SwitchLevel request back as an entry in
    // ServerTravels.
    Mode->bOnlyRecordServerTravel = true;
    ATravelStepsController* PC = World->SpawnActor<ATravelStepsController>();
    ASSERT_NE(PC, nullptr);
    UNetDriver* Driver = World->NetDriver;
    // This connection becomes the driver's ServerConnection only in the client case, which is what
    // makes GetNetMode report NM_Client.
    UNetTestConnection* ToServer = NewObject<UNetTestConnection>(Driver, UNetTestConnection::StaticClass());

    struct FCase
    {
        ENetMode Mode;
        bool bLocalTravel;
        bool bServerTravel;
    };
    const FCase Cases[] = {
        {NM_Standalone, true, true},
        {NM_DedicatedServer, false, false},
        {NM_ListenServer, false, true},
        {NM_Client, false, false},
    };
    for (const FCase& C : Cases)
    {
        // Each mode is built like this: no driver gives standalone; a driver with a server
        // connection gives client; a driver without one gives dedicated server when GIsClient is
        // false and listen server when it is true. The assert on the next lines checks that
        // mapping.
        World->NetDriver = C.Mode == NM_Standalone ? nullptr : Driver;
        Driver->ServerConnection = C.Mode == NM_Client ? ToServer : nullptr;
        GIsClient = C.Mode != NM_DedicatedServer;
        ASSERT_EQ(PC->GetNetMode(), C.Mode);
        const std::string What = "net mode " + std::to_string(int(C.Mode));

        Context->TravelURL.Empty();
        // RestartLevel only acts in standalone, where it becomes a relative travel to "?restart".
        PC->RestartLevel();
        EXPECT_EQ(Context->TravelURL, C.bLocalTravel ? FString(TEXT("?restart")) : FString()) << What;
        if (C.bLocalTravel)
        {
            EXPECT_EQ(Context->TravelType, uint8(TRAVEL_Relative)) << What;
        }

        Context->TravelURL.Empty();
        PC->LocalTravel(Map(TEXT("Next")));
        EXPECT_EQ(Context->TravelURL, C.bLocalTravel ? Map(TEXT("Next")) : FString()) << What;

        // Neither travels seamlessly nor counts.
        EXPECT_EQ(PC->SeamlessTravelCount, 0) << What;
        EXPECT_FALSE(Handler().IsTravelling()) << What;

        Mode->ServerTravels.Empty();
        World->NextTravelURL.Empty();
        // SwitchLevel requests a server travel in standalone and listen-server modes, but not on a
        // dedicated server or a client.
        PC->SwitchLevel(Map(TEXT("Next")));
        EXPECT_EQ(Mode->ServerTravels.Num(), C.bServerTravel ? 1 : 0) << What;
    }
    // The original driver is put back so that TearDown and the rest of the fixture see the listen
    // world again.
    World->NetDriver = Driver;
}

// ---------------------------------------------------------------- loaded-world reports

TEST_F(PlayerControllerTravelTest, LoadedWorldReportsCountOncePerSeamlessTravel)
{
    LoadArena(true);
    // With this class set, AddRemotePlayer gives each remote player an
    // ATravelTestPlayerController, whose seamless counters the cases set directly.
    Mode->PlayerControllerClass = ATravelTestPlayerController::StaticClass();
    // Before is a sentinel package name; if it survives on the connection, the report was not
    // recorded.
    const FName Before(TEXT("/Game/Before"));
    const FName Elsewhere = Name(TEXT("Next"));

    struct FCase
    {
        const char* What;
        uint16 Count;
        uint16 LastCompleted;
        bool bClientWorld;
        bool bReportThisWorld;
        bool bRecorded;
        bool bTakenOver;
    };
    // These rows pin down the rules. A report is ignored when no travel is outstanding (the count
    // equals the last completed one, or the count is 0 even after 65535), and it is ignored on a
    // client world. Count 1 after 65535 counts as a newer travel. Any other report records its
    // package on the connection, but the counter is taken over only when the package is the
    // server's own world.
    const FCase Cases[] = {
        {"before any seamless travel", 0, 0, false, true, false, false},
        {"travel already completed", 3, 3, false, true, false, false},
        {"wrapped to 0", 0, 65535, false, true, false, false},
        {"first travel after the wrap", 1, 65535, false, true, true, true},
        {"another world", 3, 2, false, false, true, false},
        {"this world", 3, 2, false, true, true, true},
        {"reported to a client world", 3, 2, true, true, false, false},
    };
    // This connection is installed as ServerConnection only in the client-world case, which makes
    // the server-side handler see a client world.
    UNetTestConnection* ToServer = NewObject<UNetTestConnection>(World->NetDriver, UNetTestConnection::StaticClass());
    for (const FCase& C : Cases)
    {
        UNetTestConnection* Connection = nullptr;
        // Each case gets a fresh remote player and connection, so counters and recorded names do
        // not carry over between cases.
        ATravelTestPlayerController* PC = AddRemotePlayer(World, Connection);
        ASSERT_NE(PC, nullptr);
        Connection->WorldPackageName = Before;
        PC->SeamlessTravelCount = C.Count;
        PC->LastCompletedSeamlessTravelCount = C.LastCompleted;
        World->NetDriver->ServerConnection = C.bClientWorld ? ToServer : nullptr;

        const FName Reported = C.bReportThisWorld ? WorldPackage() : Elsewhere;
        PC->ServerNotifyLoadedWorld_Implementation(Reported);
        // It is cleared straight after the call so that the checks and the next case run as a
        // server again.
        World->NetDriver->ServerConnection = nullptr;

        EXPECT_EQ(Connection->WorldPackageName, C.bRecorded ? Reported : Before) << C.What;
        EXPECT_EQ(PC->LastCompletedSeamlessTravelCount, C.bTakenOver ? C.Count : C.LastCompleted) << C.What;
    }
}

TEST_F(PlayerControllerTravelTest, LoadedWorldReportWhileTheServerStillTravelsIsOnlyRecorded)
{
    LoadArena(true);
    Mode->PlayerControllerClass = ATravelTestPlayerController::StaticClass();
    UNetTestConnection* Connection = nullptr;
    ATravelTestPlayerController* PC = AddRemotePlayer(World, Connection);
    PC->SeamlessTravelCount = 2;
    PC->LastCompletedSeamlessTravelCount = 1;
    // Starting the server's own seamless travel makes IsSeamlessTravelActive true, which holds
    // back the counter update below.
    World->TravelSeamlessly(Map(TEXT("Next")));
    ASSERT_TRUE(World->IsSeamlessTravelActive());

    PC->ServerNotifyLoadedWorld_Implementation(WorldPackage());
    EXPECT_EQ(Connection->WorldPackageName, WorldPackage());
    EXPECT_EQ(PC->LastCompletedSeamlessTravelCount, 1);
    // The game mode's own resumption finds the client loaded.
    EXPECT_TRUE(PC->HasClientLoadedWorld());
}

// ---------------------------------------------------------------- seamless travel hooks

TEST_F(PlayerControllerTravelTest, LoadedWorldPutsTheControllerAtTheFirstPlayerStart)
{
    LoadArena(false);
    ATravelStepsController* PC = World->SpawnActor<ATravelStepsController>();
    ASSERT_NE(PC, nullptr);
    AActor* Other = World->SpawnActor<AActor>();
    // The view target is moved to another actor first, so that HandleWorldLoaded can be seen
    // returning it to the controller.
    PC->SetViewTargetWithBlend(Other, 0.f, 0, 2.f, false);
    ASSERT_EQ(PC->GetViewTarget(), Other);
    const FVector FirstAt(100.f, 200.f, 300.f);
    const FRotator FirstFacing(10.f, 45.f, 5.f);
    const FVector SecondAt(-50.f, 0.f, 0.f);
    // Two player starts are spawned; the controller must take the first one spawned, with its
    // pitch and roll dropped.
    ASSERT_NE(World->SpawnActor(APlayerStart::StaticClass(), &FirstAt, &FirstFacing), nullptr);
    ASSERT_NE(World->SpawnActor(APlayerStart::StaticClass(), &SecondAt, nullptr), nullptr);

    PC->HandleWorldLoaded(WorldPackage(), true);

    EXPECT_EQ(PC->GetViewTarget(), PC);
    EXPECT_EQ(PC->SpawnLocation, FirstAt);
    // Only the start's yaw is taken.
    const FRotator Facing = PC->GetControlRotation();
    EXPECT_EQ(Facing.Pitch, 0.f);
    EXPECT_NEAR(Facing.Yaw, 45.f, 1e-3f);
    EXPECT_EQ(Facing.Roll, 0.f);
}

TEST_F(PlayerControllerTravelTest, ReplacingControllerTakesOverTheOldPlayerState)
{
    LoadArena(false);
    ATravelStepsController* OldPC = World->SpawnActor<ATravelStepsController>();
    ATravelStepsController* NewPC = World->SpawnActor<ATravelStepsController>();
    // Each spawned controller has its own player state, so the takeover replaces an existing state
    // rather than filling an empty one.
    ASSERT_NE(OldPC->PlayerState, nullptr);
    ASSERT_NE(NewPC->PlayerState, nullptr);
    APlayerState* OldState = OldPC->PlayerState;
    OldState->PlayerName = TEXT("Travelled");
    OldState->bOnlySpectator = true;

    // The new controller copies the player name and spectator flag from the old state, and the old
    // state is detached from OldPC and marked pending kill.
    NewPC->OnSeamlessTravelFrom(OldPC);

    EXPECT_EQ(NewPC->PlayerState->PlayerName, FString(TEXT("Travelled")));
    EXPECT_TRUE(NewPC->PlayerState->bOnlySpectator);
    EXPECT_EQ(OldPC->PlayerState, nullptr);
    EXPECT_TRUE(OldState->IsPendingKill());
    // Nothing to take over: nothing changes.
    NewPC->OnSeamlessTravelFrom(OldPC);
    EXPECT_EQ(NewPC->PlayerState->PlayerName, FString(TEXT("Travelled")));
}

TEST_F(PlayerControllerTravelTest, HUDAndCameraManagerTravelWithTheController)
{
    LoadArena(false);
    ATravelStepsController* PC = World->SpawnActor<ATravelStepsController>();
    ASSERT_NE(PC, nullptr);
    ASSERT_NE(PC->PlayerCameraManager, nullptr);
    TArray<AActor*> Travelling;
    // The list holds the HUD first, when one exists, and then the camera manager, so there are one
    // or two entries depending on whether a HUD spawned.
    PC->CollectSeamlessTravelActors(true, Travelling);
    ASSERT_EQ(Travelling.Num(), PC->MyHUD != nullptr ? 2 : 1);
    EXPECT_EQ(Travelling.Last(), PC->PlayerCameraManager);
    if (PC->MyHUD != nullptr)
    {
        EXPECT_EQ(Travelling[0], PC->MyHUD);
    }
}

// ---------------------------------------------------------------- map change in two phases

TEST_F(PlayerControllerTravelTest, MapChangeWaitsForAnEarlierPreparationAndCommitsAfterIt)
{
    LoadArena(false);
    ATravelStepsController* Lead = World->SpawnActor<ATravelStepsController>();
    ATravelStepsController* Second = World->SpawnActor<ATravelStepsController>();
    // The first controller spawned is the world's first player controller, and only that one acts
    // on map-change requests.
    ASSERT_EQ(World->GetFirstPlayerController(), Lead);
    FTimerManager& Timers = World->GetTimerManager();
    // Timers set from here on start at once.
    TickTimers(0.0f);

    // The lead player waits out its respawn freeze meanwhile; the map change's timers must
    // leave that timer alone.
    Lead->SwitchState(AController::NAME_Inactive());
    ASSERT_TRUE(Lead->IsRespawnFrozen());
    const float FreezeRate = Timers.GetTimerRate(Lead->FreezeTimer);
    ASSERT_GT(FreezeRate, 0.1f);

    // An earlier change is still being prepared.
    ASSERT_TRUE(World->BeginMapChange({Name(TEXT("Other"))}));

    // Only the world's first controller takes part.
    Second->ClientPrepareMapChange_Implementation(Name(TEXT("Next")), true, true);
    EXPECT_TRUE(Second->PendingMapChangeLevels.IsEmpty());
    EXPECT_FALSE(Timers.IsTimerActive(Second->PrepareMapChangeTimer));

    // A first-of-batch call drops what came before it.
    Lead->ClientPrepareMapChange_Implementation(Name(TEXT("Stale")), false, false);
    Lead->ClientPrepareMapChange_Implementation(Name(TEXT("Next")), true, true);
    ASSERT_EQ(Lead->PendingMapChangeLevels.Num(), 1);
    EXPECT_EQ(Lead->PendingMapChangeLevels[0], Name(TEXT("Next")));
    // Because the world is busy, the preparation is not done at once; a timer retries it every
    // 0.01 s.
    EXPECT_TRUE(Timers.IsTimerActive(Lead->PrepareMapChangeTimer));
    EXPECT_FLOAT_EQ(Timers.GetTimerRate(Lead->PrepareMapChangeTimer), 0.01f);

    // The commit waits for the preparation to reach the world.
    Lead->ClientCommitMapChange_Implementation();
    EXPECT_TRUE(Timers.IsTimerActive(Lead->CommitMapChangeTimer));
    EXPECT_FLOAT_EQ(Timers.GetTimerRate(Lead->CommitMapChangeTimer), 0.01f);
    EXPECT_FLOAT_EQ(Timers.GetTimerRate(Lead->PrepareMapChangeTimer), 0.01f);
    EXPECT_FLOAT_EQ(Timers.GetTimerRate(Lead->FreezeTimer), FreezeRate);

    // Still busy: both try again and re-arm.
    for (int32 Round = 0; Round < 3; ++Round)
    {
        // A step of 0.011 s is just over one 0.01 s period, so each tick fires each retry timer
        // once.
        TickTimers(0.011f);
        ASSERT_EQ(World->PreparingLevelNames.Num(), 1);
        EXPECT_EQ(World->PreparingLevelNames[0], Name(TEXT("Other"))) << Round;
        EXPECT_TRUE(Timers.IsTimerActive(Lead->PrepareMapChangeTimer)) << Round;
        EXPECT_TRUE(Timers.IsTimerActive(Lead->CommitMapChangeTimer)) << Round;
    }

    // The earlier change goes: the next try prepares the announced level, and the commit,
    // coming after it, swaps it in once it has loaded.
    World->AbortMapChange();
    // The retry loop is capped at three ticks so that a timer that never stops cannot hang the
    // test.
    for (int32 Round = 0; Round < 3 && Timers.IsTimerActive(Lead->PrepareMapChangeTimer); ++Round)
    {
        TickTimers(0.011f);
    }
    EXPECT_FALSE(Timers.IsTimerActive(Lead->PrepareMapChangeTimer));
    // Depending on how fast the load is, the change is either still pending or already committed
    // by the time the preparation timer stops.
    EXPECT_TRUE(World->IsMapChangePending() || World->CommittedPersistentLevelName == Name(TEXT("Next")));
    // Once the package has loaded, the commit retries can go through.
    WaitForAsyncLoading();
    for (int32 Round = 0; Round < 3 && Timers.IsTimerActive(Lead->CommitMapChangeTimer); ++Round)
    {
        TickTimers(0.011f);
    }
    // The engine's own commit finishes whatever the timers left pending.
    Engine->ConditionalCommitMapChange(*Context);
    EXPECT_FALSE(World->IsMapChangePending());
    EXPECT_EQ(World->CommittedPersistentLevelName, Name(TEXT("Next")));
}

TEST_F(PlayerControllerTravelTest, CommitBeforeTheLevelsArriveIsLeftToTheEngine)
{
    LoadArena(false);
    ATravelStepsController* Lead = World->SpawnActor<ATravelStepsController>();
    ASSERT_EQ(World->GetFirstPlayerController(), Lead);

    // One level, first and last at once: prepared without waiting.
    Lead->ClientPrepareMapChange_Implementation(Name(TEXT("Next")), true, true);
    EXPECT_FALSE(World->GetTimerManager().IsTimerActive(Lead->PrepareMapChangeTimer));
    ASSERT_TRUE(World->IsMapChangePending());
    ASSERT_EQ(World->PreparingLevelNames.Num(), 1);
    EXPECT_EQ(World->PreparingLevelNames[0], Name(TEXT("Next")));

    // The package is still loading: the commit is not refused and forgotten but asked of the
    // engine, which pauses the world until it has committed.
    Lead->ClientCommitMapChange_Implementation();
    EXPECT_FALSE(World->GetTimerManager().IsTimerActive(Lead->CommitMapChangeTimer));
    EXPECT_TRUE(World->IsMapChangePending());
    EXPECT_TRUE(Engine->ShouldCommitPendingMapChange(World));
    EXPECT_TRUE(World->IsWorldPaused());

    // This engine call performs the requested commit, which clears both the pending change and the
    // request.
    Engine->ConditionalCommitMapChange(*Context);
    EXPECT_FALSE(World->IsMapChangePending());
    EXPECT_FALSE(Engine->ShouldCommitPendingMapChange(World));
    EXPECT_EQ(World->CommittedPersistentLevelName, Name(TEXT("Next")));
}

TEST_F(PlayerControllerTravelTest, CancelledMapChangeLeavesNothingToCommit)
{
    LoadArena(false);
    ATravelStepsController* Lead = World->SpawnActor<ATravelStepsController>();
    Lead->ClientPrepareMapChange_Implementation(Name(TEXT("Next")), true, true);
    ASSERT_TRUE(World->IsMapChangePending());
    // Cancelling clears the pending change and its preparing names, so the later commit has
    // nothing to request and the committed name stays NAME_None.
    Lead->ClientCancelPendingMapChange_Implementation();
    EXPECT_FALSE(World->IsMapChangePending());
    EXPECT_TRUE(World->PreparingLevelNames.IsEmpty());
    Lead->ClientCommitMapChange_Implementation();
    EXPECT_FALSE(Engine->ShouldCommitPendingMapChange(World));
    EXPECT_EQ(World->CommittedPersistentLevelName, NAME_None);
}

// ---------------------------------------------------------------- level visibility

TEST_F(PlayerControllerTravelTest, UnknownVisibleLevelClosesTheConnectionAndMakesNoPackage)
{
    LoadArena(true);
    UNetTestConnection* Connection = nullptr;
    ATravelTestPlayerController* PC = AddRemotePlayer(World, Connection);
    const FName Unknown(TEXT("/Game/Maps/NoSuchLevel"));
    // The unknown level's package is not in memory before the call; the check after the call shows
    // that the call did not create it.
    ASSERT_EQ(FindPackageFast(nullptr, Unknown), nullptr);
    // The name passes validation, so the connection can only be closed by the implementation's
    // lookup failing.
    ASSERT_TRUE(PC->ServerUpdateLevelVisibility_Validate(Unknown, true));

    FNetLogCapture Log;
    PC->ServerUpdateLevelVisibility_Implementation(Unknown, true);
    EXPECT_EQ(FindPackageFast(nullptr, Unknown), nullptr);
    EXPECT_EQ(Connection->State, USOCK_Closed);
    EXPECT_TRUE(Connection->VisibleLevelNames.IsEmpty());
    // Exactly one log line must contain both the level name and "closing the connection".
    EXPECT_EQ(Log.CountLines({TEXT("NoSuchLevel"), TEXT("closing the connection")}), 1);
}

TEST_F(PlayerControllerTravelTest, VisibilityNamesThatAreNoLongPackageNamesFailValidation)
{
    LoadArena(true);
    UNetTestConnection* Connection = nullptr;
    ATravelTestPlayerController* PC = AddRemotePlayer(World, Connection);
    // The refused names are one without a leading slash, an object path with a dot, one with a
    // trailing slash, the root alone, and "None".
    const TCHAR* Refused[] = {
        TEXT("NoSlash"),
        TEXT("/Game/Maps/Arena.Arena"),
        TEXT("/Game/Maps/"),
        TEXT("/"),
        TEXT("None"),
    };
    for (const TCHAR* Text : Refused)
    {
        EXPECT_FALSE(PC->ServerUpdateLevelVisibility_Validate(FName(Text), true)) << Utf8(FString(Text));
    }
    EXPECT_TRUE(PC->ServerUpdateLevelVisibility_Validate(WorldPackage(), true));
}

TEST_F(PlayerControllerTravelTest, HiddenLevelClosesTheChannelsOfItsActorsButNotTheConnection)
{
    LoadArena(true);
    UNetTestConnection* Connection = nullptr;
    ATravelTestPlayerController* PC = AddRemotePlayer(World, Connection);
    // The streamed package and level exist only in memory; because InStreamed has StreamedLevel as
    // its outer, it belongs to that level and not to the arena.
    UPackage* StreamedPackage = CreatePackage(nullptr, TEXT("/Game/PlayerControllerTravel/Streamed"));
    ULevel* StreamedLevel = NewObject<ULevel>(StreamedPackage, ULevel::StaticClass());
    AActor* InArena = World->SpawnActor<AActor>();
    AActor* InStreamed = NewObject<AActor>(StreamedLevel, AActor::StaticClass());
    ASSERT_NE(InArena, nullptr);
    // Each actor gets its own actor channel, so hiding one level can be seen closing only its own
    // actor's channel.
    UActorChannel* ArenaChannel = Cast<UActorChannel>(Connection->NewChannel(EChannelType::Actor, true));
    UActorChannel* StreamedChannel = Cast<UActorChannel>(Connection->NewChannel(EChannelType::Actor, true));
    ASSERT_NE(ArenaChannel, nullptr);
    ASSERT_NE(StreamedChannel, nullptr);
    ArenaChannel->SetChannelActor(InArena);
    StreamedChannel->SetChannelActor(InStreamed);
    Connection->VisibleLevelNames = {WorldPackage(), StreamedPackage->GetFName()};

    // Hiding the arena removes its name from the visible list, closes the channel of the arena's
    // actor and drops that actor from the channel map, while the streamed actor's channel and the
    // connection itself stay open.
    PC->ServerUpdateLevelVisibility_Implementation(WorldPackage(), false);

    ASSERT_EQ(Connection->VisibleLevelNames.Num(), 1);
    EXPECT_EQ(Connection->VisibleLevelNames[0], StreamedPackage->GetFName());
    EXPECT_TRUE(ArenaChannel->Closing);
    EXPECT_FALSE(Connection->ActorChannelMap.Contains(TWeakObjectPtr<AActor>(InArena)));
    EXPECT_FALSE(StreamedChannel->Closing);
    EXPECT_EQ(Connection->ActorChannelMap.FindRef(TWeakObjectPtr<AActor>(InStreamed)), StreamedChannel);
    EXPECT_EQ(Connection->State, USOCK_Ready);
    // Hiding the arena left this channel open, so the test closes it itself.
    StreamedChannel->Close();
}

TEST_F(PlayerControllerTravelTest, KnownVisibleLevelsAreRecordedOnceWithoutMakingPackages)
{
    LoadArena(true);
    UNetTestConnection* Connection = nullptr;
    ATravelTestPlayerController* PC = AddRemotePlayer(World, Connection);
    // A streaming level whose package exists neither on disk nor in memory.
    const FName Streamed(TEXT("/Game/PlayerControllerTravel/StreamedOnly"));
    // The streaming level only names its package; nothing by that name exists on disk or in
    // memory.
    ULevelStreamingVazaza* Streaming = NewObject<ULevelStreamingVazaza>(World, ULevelStreamingVazaza::StaticClass());
    Streaming->SetLevelPackage(Streamed);
    // The leading null entry means the lookup must skip null streaming levels before it reaches
    // the real one.
    World->StreamingLevels.Add(nullptr);
    World->StreamingLevels.Add(Streaming);

    // Loaded from disk (its file then removed, so only the loader knows it), on disk only, and
    // a streaming level's package.
    ASSERT_TRUE(GetLinkerMap().Contains(World->GetOutermost()));
    // Removing the map file leaves the arena known only through its loader, as the assertions on
    // either side confirm.
    std::filesystem::remove(MapFile(TEXT("Arena")));
    ASSERT_FALSE(FPackageName::DoesPackageExist(WorldPackage().ToString()));
    const FName Names[] = {WorldPackage(), Name(TEXT("Other")), Streamed};
    for (const FName& Known : Names)
    {
        const bool bWasInMemory = FindPackageFast(nullptr, Known) != nullptr;
        // Each name is reported twice; it must be recorded only once, and neither call may load a
        // package that was not already in memory.
        PC->ServerUpdateLevelVisibility_Implementation(Known, true);
        PC->ServerUpdateLevelVisibility_Implementation(Known, true);
        EXPECT_EQ(FindPackageFast(nullptr, Known) != nullptr, bWasInMemory) << Utf8(Known.ToString());
    }
    // All three kinds of known level are kept, in the order they were reported, and the connection
    // stays open.
    ASSERT_EQ(Connection->VisibleLevelNames.Num(), 3);
    for (int32 Index = 0; Index < 3; ++Index)
    {
        EXPECT_EQ(Connection->VisibleLevelNames[Index], Names[Index]);
    }
    EXPECT_EQ(Connection->State, USOCK_Ready);

    // A controller without a connection records nothing.
    ATravelStepsController* Local = World->SpawnActor<ATravelStepsController>();
    Local->ServerUpdateLevelVisibility_Implementation(TEXT("/Game/Maps/NoSuchLevel"), true);
    EXPECT_EQ(Connection->State, USOCK_Ready);
}

// ---------------------------------------------------------------- streaming status from the server

TEST_F(PlayerControllerTravelTest, StreamingStatusUpdatesTheFirstMatchingLevelOrWaitsForTheCommit)
{
    LoadArena(false);
    ATravelStepsController* PC = World->SpawnActor<ATravelStepsController>();
    const FName Sub(TEXT("/Game/PlayerControllerTravel/Sub"));
    auto MakeStreaming = [this](FName Package) {
        ULevelStreamingVazaza* Streaming = NewObject<ULevelStreamingVazaza>(World, ULevelStreamingVazaza::StaticClass());
        Streaming->SetLevelPackage(Package);
        return Streaming;
    };
    ULevelStreamingVazaza* First = MakeStreaming(Sub);
    ULevelStreamingVazaza* Duplicate = MakeStreaming(Sub);
    // The null entry and the duplicate test the lookup: null entries are skipped, and only First,
    // the first level whose package matches, is updated.
    World->StreamingLevels = {nullptr, First, Duplicate};

    struct FCase
    {
        const char* What;
        FName Package;
        bool bLoaded;
        bool bVisible;
        bool bBlock;
        int32 Lod;
        bool bCommitPending;
        bool bApplied;
        bool bCollectionDelayed;
    };
    // These rows set the expectations. A matching level takes the requested values, and going from
    // loaded to unloaded also delays garbage collection. A missing or unknown package changes
    // nothing. While a commit is pending, the request is queued on the context instead of being
    // applied.
    const FCase Cases[] = {
        {"loaded level unloaded", Sub, false, true, true, 2, false, true, true},
        {"loaded level stays loaded", Sub, true, true, false, 1, false, true, false},
        {"no package name", NAME_None, false, false, false, 0, false, false, false},
        {"unknown package", FName(TEXT("/Game/PlayerControllerTravel/Elsewhere")), false, true, true, 3, false, false, false},
        {"while a commit is pending", Sub, false, true, true, 4, true, false, false},
    };
    for (const FCase& C : Cases)
    {
        // Both levels are reset to the same state before each case, so any change seen afterwards
        // comes from that case alone.
        for (ULevelStreaming* Each : {static_cast<ULevelStreaming*>(First), static_cast<ULevelStreaming*>(Duplicate)})
        {
            Each->bShouldBeLoaded = true;
            Each->bShouldBeVisible = false;
            Each->bShouldBlockOnLoad = false;
            Each->CurrentLodIndex = -1;
        }
        World->bDelayGarbageCollection = false;
        Context->PendingLevelStreamingStatusUpdates.Empty();
        // The commit request is set only for the row that needs it, and it is cleared straight
        // after the call so it does not leak into the next case.
        Engine->SetShouldCommitPendingMapChange(World, C.bCommitPending);

        PC->ClientUpdateLevelStreamingStatus_Implementation(C.Package, C.bLoaded, C.bVisible, C.bBlock, C.Lod);
        Engine->SetShouldCommitPendingMapChange(World, false);

        EXPECT_EQ(First->bShouldBeLoaded, C.bApplied ? C.bLoaded : true) << C.What;
        EXPECT_EQ(First->bShouldBeVisible, C.bApplied && C.bVisible) << C.What;
        EXPECT_EQ(First->bShouldBlockOnLoad, C.bApplied && C.bBlock) << C.What;
        EXPECT_EQ(First->CurrentLodIndex, C.bApplied ? C.Lod : -1) << C.What;
        // The duplicate keeps its reset values in every case, showing that only the first match is
        // touched.
        EXPECT_TRUE(Duplicate->bShouldBeLoaded && !Duplicate->bShouldBeVisible && Duplicate->CurrentLodIndex == -1) << C.What;
        EXPECT_EQ(World->bDelayGarbageCollection, C.bCollectionDelayed) << C.What;
        if (C.bCommitPending)
        {
            // The queued entry carries the package, loaded, visible and LOD values exactly as they
            // were requested.
            ASSERT_EQ(Context->PendingLevelStreamingStatusUpdates.Num(), 1) << C.What;
            const FLevelStreamingStatus& Queued = Context->PendingLevelStreamingStatusUpdates[0];
            EXPECT_EQ(Queued.PackageName, C.Package) << C.What;
            EXPECT_EQ(Queued.bShouldBeLoaded, C.bLoaded) << C.What;
            EXPECT_EQ(Queued.bShouldBeVisible, C.bVisible) << C.What;
            EXPECT_EQ(Queued.LODIndex, C.Lod) << C.What;
        }
        else
        {
            EXPECT_TRUE(Context->PendingLevelStreamingStatusUpdates.IsEmpty()) << C.What;
        }
    }
    World->StreamingLevels.Empty();
}

TEST_F(PlayerControllerTravelTest, FlushAndBlockRequestsFromTheServer)
{
    LoadArena(false);
    ATravelStepsController* PC = World->SpawnActor<ATravelStepsController>();
    // The purge interval is set to 60 s so the check below can see the time since the last purge
    // pushed past it.
    Engine->TimeBetweenPurgingPendingKillObjects = 60.0f;

    // Without a commit to wait for, a flush does nothing.
    World->bRequestedBlockOnAsyncLoading = false;
    World->TimeSincePendingKillPurge = 0.0f;
    PC->ClientFlushLevelStreaming_Implementation();
    EXPECT_FALSE(World->bRequestedBlockOnAsyncLoading);
    EXPECT_EQ(World->TimeSincePendingKillPurge, 0.0f);

    // With a commit pending, the flush asks the world to block on async loading and pushes the
    // time since the last purge past the 60 s interval, without requesting a full purge.
    Engine->SetShouldCommitPendingMapChange(World, true);
    PC->ClientFlushLevelStreaming_Implementation();
    Engine->SetShouldCommitPendingMapChange(World, false);
    EXPECT_TRUE(World->bRequestedBlockOnAsyncLoading);
    EXPECT_GT(World->TimeSincePendingKillPurge, 60.0f);
    EXPECT_FALSE(World->bFullPurgeRequested);

    World->bRequestedBlockOnAsyncLoading = false;
    // This request sets the block flag even without a pending commit; the flag is cleared again
    // afterwards so later code does not block.
    PC->ClientSetBlockOnAsyncLoading_Implementation();
    EXPECT_TRUE(World->bRequestedBlockOnAsyncLoading);
    World->bRequestedBlockOnAsyncLoading = false;
}
