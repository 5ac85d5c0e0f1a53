// Seamless travel of a listening server: the net driver and its connections survive, the
// travelling actors move and the rest of the old world goes; with no transition map, with the
// transition map equal to the destination, and through a transition map of its own; a second
// travel during one; and the travels that fail.
#include "TravelTestSupport.h"

#include "GameFramework/GameSession.h"
#include "GameFramework/GameState.h"
#include "GameFramework/PlayerState.h"
#include "GameFramework/WorldSettings.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/WeakObjectPtrTemplates.h"

#include <fstream>

using namespace TravelTest;

UClass* ATravelTestGameMode::ClassForMap = nullptr;
TArray<FString> ATravelTestGameMode::AskedMaps;
TArray<FString> ATravelTestGameMode::AskedOptions;

VT_IMPLEMENT_CLASS(ATravelTestGameMode, UObject)
VT_IMPLEMENT_CLASS(AOtherTravelTestGameMode, UObject)
VT_IMPLEMENT_CLASS(ATravelTestPlayerController, UObject)

namespace
{
class SeamlessTravelTest : public TravelTestBase
{
protected:
    void SetUp() override
    {
        TravelTestBase::SetUp();
        WriteMap(TEXT("Arena"));
        WriteMap(TEXT("Next"));
        WriteMap(TEXT("Transition"));
        FMapWriteOptions NoWorld;
        NoWorld.bWithWorld = false;
        WriteMap(TEXT("Broken"), NoWorld);
        ASSERT_TRUE((World = Load(TEXT("Arena"), TEXT("?Listen"))) != nullptr);
        ASSERT_NE(World->NetDriver, nullptr);
        Driver = World->NetDriver;
        Controller = AddRemotePlayer(World, Connection);
        GameMode = World->AuthorityGameMode;
        Plain = World->SpawnActor<AActor>();
        World->GameTime = 12.5f;
        Driver->ServerTravelPause = 4.0f;
    }

    FName Name(const TCHAR* Short) const { return FName(*Map(Short)); }

    UWorld* World = nullptr;
    UNetDriver* Driver = nullptr;
    UNetTestConnection* Connection = nullptr;
    ATravelTestPlayerController* Controller = nullptr;
    TWeakObjectPtr<AGameMode> GameMode;
    TWeakObjectPtr<AActor> Plain;
};
}

TEST_F(SeamlessTravelTest, ServerKeepsItsDriverConnectionsAndPlayersThroughAnEmptyStandInWorld)
{
    TWeakObjectPtr<UWorld> OldWorld(World);
    AGameMode* Mode = GameMode.Get();
    ASSERT_NE(Mode->GameState, nullptr);
    ASSERT_NE(Mode->GameSession, nullptr);
    TWeakObjectPtr<AGameState> OldGameState(Mode->GameState);
    TWeakObjectPtr<AGameSession> OldSession(Mode->GameSession);
    APlayerState* State = World->SpawnActor<APlayerState>();
    Mode->GameState->AddPlayerState(State);
    // A player state the game state does not list is left behind with the old world.
    TWeakObjectPtr<APlayerState> Unlisted(World->SpawnActor<APlayerState>());
    Mode->GameState->RemovePlayerState(Unlisted.Get());
    World->TravelSeamlessly(Map(TEXT("Next")));
    ASSERT_TRUE(Handler().IsTravelling());
    EXPECT_EQ(Handler().GetTravelDestination(), Map(TEXT("Next")));
    EXPECT_TRUE(World->IsSeamlessTravelActive());
    EXPECT_TRUE(TravelFailures.empty());

    // Without a transition map the first leg goes to a new empty world at once.
    Engine->TickWorldTravel(*Context, 0.0f);
    UWorld* StandIn = Context->World();
    ASSERT_NE(StandIn, nullptr);
    EXPECT_FALSE(OldWorld.IsValid());
    EXPECT_NE(WorldPackageName(*Context), Map(TEXT("Next")));
    EXPECT_TRUE(Handler().bSwitchedToTransitionMap);
    EXPECT_TRUE(Handler().IsTravelling());
    EXPECT_EQ(GWorld, StandIn);
    EXPECT_EQ(StandIn->NetDriver, Driver);
    EXPECT_EQ(Driver->GetWorld(), StandIn);
    // The game mode travels on the way to the transition map; other authority actors stay.
    EXPECT_TRUE(GameMode.IsValid());
    EXPECT_EQ(StandIn->AuthorityGameMode, GameMode.Get());
    EXPECT_FALSE(Plain.IsValid());
    EXPECT_FALSE(Unlisted.IsValid());
    // So do the game state, the session and the listed player states, marked as carried over.
    ASSERT_TRUE(OldGameState.IsValid());
    EXPECT_EQ(OldGameState->GetWorld(), StandIn);
    EXPECT_EQ(StandIn->GameState, OldGameState.Get());
    ASSERT_TRUE(OldSession.IsValid());
    EXPECT_EQ(OldSession->GetWorld(), StandIn);
    EXPECT_EQ(State->GetWorld(), StandIn);
    EXPECT_TRUE(State->bFromPreviousLevel);
    EXPECT_EQ(Controller->GetWorld(), StandIn);
    EXPECT_TRUE(StandIn->PlayerControllerRefs.Contains(TWeakObjectPtr<APlayerController>(Controller)));
    EXPECT_EQ(StandIn->GameTime, 12.5f);
    EXPECT_EQ(StandIn->ServerTravelCountdown, 4.0f);

    LoadAndTick();
    UWorld* Destination = Context->World();
    ASSERT_NE(Destination, nullptr);
    EXPECT_EQ(WorldPackageName(*Context), Map(TEXT("Next")));
    EXPECT_FALSE(Handler().IsTravelling());
    EXPECT_TRUE(Handler().GetTravelDestination().IsEmpty());
    EXPECT_EQ(Context->LastURL.Map, Map(TEXT("Next")));
    EXPECT_EQ(Destination->NetDriver, Driver);
    EXPECT_EQ(Driver->GetWorld(), Destination);
    ASSERT_EQ(Driver->ClientConnections.Num(), 1);
    EXPECT_EQ(Driver->ClientConnections[0], Connection);
    EXPECT_EQ(Connection->PlayerController, Controller);
    EXPECT_EQ(Controller->GetWorld(), Destination);
    EXPECT_TRUE(Destination->PersistentLevel->Actors.Contains(Controller));
    // Past the transition map only the player states travel on.
    EXPECT_EQ(State->GetWorld(), Destination);
    EXPECT_FALSE(OldGameState.IsValid());
    EXPECT_FALSE(OldSession.IsValid());
    EXPECT_EQ(Destination->GameTime, 12.5f);
    // The destination makes its own game mode, of the class of the travel URL, and resumes it.
    EXPECT_FALSE(GameMode.IsValid());
    ATravelTestGameMode* NewMode = Cast<ATravelTestGameMode>(Destination->AuthorityGameMode);
    ASSERT_NE(NewMode, nullptr);
    EXPECT_EQ(NewMode->ResumeCount, 1);
    EXPECT_TRUE(Destination->AreActorsPrepared());
    // The driver takes the new world's connections and channels.
    EXPECT_EQ(Destination->NotifyAcceptingConnection(), EConnectionAcceptance::Accept);
    EXPECT_TRUE(TravelFailures.empty());
}

TEST_F(SeamlessTravelTest, TransitionMapsOnTheWay)
{
    struct FCase
    {
        const TCHAR* Name;
        const TCHAR* Transition;
        // Package of the context's world after the first switch.
        const TCHAR* FirstStop;
        int32 Switches;
    };
    const FCase Cases[] = {
        {TEXT("transition map is the destination"), TEXT("Next"), TEXT("Next"), 1},
        {TEXT("transition map of its own"), TEXT("Transition"), TEXT("Transition"), 2},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(Utf8(C.Name));
        if (Context->World() != World)
        {
            World = Load(TEXT("Arena"), TEXT("?Listen"));
            ASSERT_NE(World, nullptr);
        }
        // A reloaded map listens with a driver of its own.
        Driver = World->NetDriver;
        ASSERT_NE(Driver, nullptr);
        GameMode = World->AuthorityGameMode;
        Maps->TransitionMap = Map(C.Transition);

        World->TravelSeamlessly(Map(TEXT("Next")) + TEXT("?Mode=1"));
        ASSERT_TRUE(Handler().IsTravelling());
        // Loading the destination directly starts past the transition map.
        EXPECT_EQ(Handler().bSwitchedToTransitionMap, C.Switches == 1);
        LoadAndTick();
        EXPECT_EQ(WorldPackageName(*Context), Map(C.FirstStop));
        if (C.Switches == 2)
        {
            EXPECT_TRUE(Handler().IsTravelling());
            EXPECT_EQ(Context->World()->AuthorityGameMode, GameMode.Get());
            LoadAndTick();
        }
        EXPECT_FALSE(Handler().IsTravelling());
        EXPECT_EQ(WorldPackageName(*Context), Map(TEXT("Next")));
        EXPECT_TRUE(Context->LastURL.ContainsOption(TEXT("Mode=")));
        EXPECT_FALSE(GameMode.IsValid());
        ASSERT_NE(Context->World()->AuthorityGameMode, nullptr);
        EXPECT_EQ(Context->World()->NetDriver, Driver);
    }
}

TEST_F(SeamlessTravelTest, SecondTravelToThePendingMapOnlyReplacesTheURL)
{
    Maps->TransitionMap = Map(TEXT("Transition"));
    World->TravelSeamlessly(Map(TEXT("Next")) + TEXT("?First=1"));
    ASSERT_TRUE(Handler().IsTravelling());
    World->TravelSeamlessly(Map(TEXT("next")) + TEXT("?Second=2"));
    EXPECT_TRUE(Handler().IsTravelling());
    EXPECT_FALSE(Handler().bSwitchedToTransitionMap);
    EXPECT_TRUE(Handler().TravelURL.ContainsOption(TEXT("Second=")));
    EXPECT_FALSE(Handler().TravelURL.ContainsOption(TEXT("First=")));

    for (int32 Round = 0; Round < 4 && Handler().IsTravelling(); ++Round)
    {
        LoadAndTick();
    }
    EXPECT_FALSE(Handler().IsTravelling());
    EXPECT_TRUE(Context->LastURL.ContainsOption(TEXT("Second=")));
    EXPECT_TRUE(TravelFailures.empty());
}

TEST_F(SeamlessTravelTest, TravelToAnotherMapCancelsThePendingOne)
{
    // The first travel waits for its transition map; the second goes straight to a
    // destination that is itself the transition map, after the cancelled load is collected.
    Maps->TransitionMap = Map(TEXT("Transition"));
    World->TravelSeamlessly(Map(TEXT("Next")));
    ASSERT_TRUE(Handler().IsTravelling());
    World->TravelSeamlessly(Map(TEXT("Transition")));
    EXPECT_TRUE(Handler().IsTravelling());
    EXPECT_TRUE(Handler().bSwitchedToTransitionMap);
    EXPECT_TRUE(Handler().bCancelCleanupPending);
    EXPECT_TRUE(Handler().bPauseAtTransitionMap);
    EXPECT_EQ(Handler().GetTravelDestination(), Map(TEXT("Transition")));

    for (int32 Round = 0; Round < 4 && Handler().IsTravelling(); ++Round)
    {
        LoadAndTick();
    }
    EXPECT_FALSE(Handler().IsTravelling());
    EXPECT_FALSE(Handler().bCancelCleanupPending);
    EXPECT_EQ(WorldPackageName(*Context), Map(TEXT("Transition")));
    EXPECT_EQ(Context->World()->NetDriver, Driver);
}

TEST_F(SeamlessTravelTest, FailedTravelsReportAndLeaveTheWorldAsItWas)
{
    // A map that does not exist fails at once.
    World->TravelSeamlessly(Map(TEXT("Missing")));
    EXPECT_FALSE(Handler().IsTravelling());
    ASSERT_EQ(TravelFailures.size(), 1u);
    EXPECT_EQ(TravelFailures[0].World, World);
    EXPECT_EQ(TravelFailures[0].Failure, ETravelFailure::InvalidURL);
    EXPECT_EQ(TravelFailures[0].Error, FString(TEXT("Invalid URL: ")) + Map(TEXT("Missing")));

    // A package without a world fails once it has loaded; the clients stay on this map.
    TravelFailures.clear();
    Maps->TransitionMap = Map(TEXT("Broken"));
    Connection->WorldPackageName = NAME_None;
    World->TravelSeamlessly(Map(TEXT("Broken")));
    ASSERT_TRUE(Handler().IsTravelling());
    LoadAndTick();
    EXPECT_FALSE(Handler().IsTravelling());
    EXPECT_EQ(Context->World(), World);
    EXPECT_EQ(World->NetDriver, Driver);
    EXPECT_EQ(Connection->WorldPackageName, World->GetOutermost()->GetFName());
    EXPECT_TRUE(Plain.IsValid());
    ASSERT_GE(TravelFailures.size(), 1u);
    EXPECT_EQ(TravelFailures[0].Failure, ETravelFailure::NoLevel);
    EXPECT_EQ(TravelFailures[0].Error, FString::Printf(TEXT("Unable to travel to '%s' - package is not a level"), *Map(TEXT("Broken"))));
}

TEST_F(SeamlessTravelTest, SwitchWaitsWhileAServerTravelIsPending)
{
    Maps->TransitionMap = Map(TEXT("Next"));
    World->TravelSeamlessly(Map(TEXT("Next")));
    World->NextTravelURL = Map(TEXT("Arena"));
    WaitForAsyncLoading();
    Handler().Tick();
    EXPECT_EQ(Context->World(), World);
    EXPECT_TRUE(Handler().IsTravelling());
    World->NextTravelURL.Empty();
    Handler().Tick();
    EXPECT_EQ(WorldPackageName(*Context), Map(TEXT("Next")));
}

TEST_F(SeamlessTravelTest, ArrivedPlayersAreTakenOverOnceTheirClientsHaveLoadedTheWorld)
{
    AGameMode* Mode = GameMode.Get();
    Mode->PlayerControllerClass = ATravelTestPlayerController::StaticClass();
    const FName Package = World->GetOutermost()->GetFName();

    // Of the mode's class and loaded; of the mode's class and still loading; of another class;
    // of another class without a player.
    Connection->WorldPackageName = Package;
    Controller->SeamlessTravelCount = 3;
    UNetTestConnection* LoadingConnection = nullptr;
    ATravelTestPlayerController* Loading = AddRemotePlayer(World, LoadingConnection);
    Loading->SeamlessTravelCount = 2;
    LoadingConnection->WorldPackageName = NAME_None;
    UNetTestConnection* OtherConnection = nullptr;
    ATravelTestPlayerController* Probe = AddRemotePlayer(World, OtherConnection);
    // A remote player's controller is only destroyed once it has let go of its connection.
    Probe->Player = nullptr;
    Probe->NetConnection = nullptr;
    ASSERT_TRUE(Probe->Destroy());
    APlayerController* OtherClass = World->SpawnActor<APlayerController>();
    OtherClass->Player = OtherConnection;
    OtherClass->NetConnection = OtherConnection;
    OtherConnection->PlayerController = OtherClass;
    OtherConnection->WorldPackageName = Package;
    TWeakObjectPtr<APlayerController> Orphan(World->SpawnActor<APlayerController>());

    for (APlayerController* Each : {static_cast<APlayerController*>(Controller), static_cast<APlayerController*>(Loading), OtherClass})
    {
        ASSERT_NE(Each->PlayerState, nullptr);
    }
    TWeakObjectPtr<APlayerState> ControllerState(Controller->PlayerState);
    APlayerState* LoadingState = Loading->PlayerState;
    Mode->NumPlayers = 0;
    Mode->NumTravellingPlayers = 0;

    Mode->AGameMode::ResumeAfterSeamlessTravel();

    // Taken over: a fresh player state and the travel completed.
    EXPECT_NE(Controller->PlayerState, nullptr);
    EXPECT_NE(Controller->PlayerState, ControllerState.Get());
    EXPECT_TRUE(!ControllerState.IsValid() || ControllerState->IsPendingKill());
    EXPECT_EQ(Controller->LastCompletedSeamlessTravelCount, 3);
    // Still loading: counted as travelling, otherwise untouched.
    EXPECT_EQ(Loading->PlayerState, LoadingState);
    EXPECT_EQ(Loading->LastCompletedSeamlessTravelCount, 0);
    EXPECT_EQ(Mode->NumTravellingPlayers, 1);
    // Another class: a controller of the mode's class takes the connection over.
    ATravelTestPlayerController* Replacement = nullptr;
    for (const TWeakObjectPtr<APlayerController>& Weak : World->PlayerControllerRefs)
    {
        ATravelTestPlayerController* Candidate = Cast<ATravelTestPlayerController>(Weak.Get());
        if (Candidate != nullptr && Candidate->NetConnection == OtherConnection && !Candidate->IsPendingKill())
        {
            Replacement = Candidate;
        }
    }
    ASSERT_NE(Replacement, nullptr);
    EXPECT_EQ(Replacement->Player, OtherConnection);
    EXPECT_EQ(OtherClass->PendingSwapConnection, OtherConnection);
    EXPECT_EQ(OtherClass->PlayerState, nullptr);
    // Without a player it is destroyed, and neither it nor the replaced one counts.
    EXPECT_EQ(Mode->NumPlayers, 2);
    EXPECT_TRUE(!Orphan.IsValid() || Orphan->IsPendingKill());
}

TEST_F(SeamlessTravelTest, ClientTravelTextNeverTouchesTheIniFile)
{
    const std::filesystem::path IniPath = Folder / "Game.ini";
    std::ofstream(IniPath, std::ios::trunc) << "[DefaultPlayer]\nName=Stored\n";
    const FString SavedIniPath = GGameIniPath;
    GGameIniPath = MapLoadTest::FromUtf8(IniPath.string());

    // The world is a client: the URL comes from its server.
    UNetTestConnection* Server = NewObject<UNetTestConnection>(Driver, UNetTestConnection::StaticClass());
    Driver->ServerConnection = Server;
    World->TravelSeamlessly(Map(TEXT("Next")) + TEXT("?Name=A?-Name"));
    Driver->ServerConnection = nullptr;
    EXPECT_TRUE(Handler().IsTravelling());
    FString Stored;
    EXPECT_TRUE(GConfig->GetString(TEXT("DefaultPlayer"), TEXT("Name"), Stored, GGameIniPath));
    EXPECT_EQ(Stored, FString(TEXT("Stored")));
    GGameIniPath = SavedIniPath;
}
