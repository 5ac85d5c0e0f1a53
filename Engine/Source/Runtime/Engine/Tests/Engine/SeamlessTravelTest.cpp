// Seamless travel of a listening server: the net driver and its connections survive, the
// travelling actors move and the rest of the old world goes; with no transition map, with the
// transition map equal to the destination, and through a transition map of its own; a second
// travel during one; and the travels that fail.
#include "TravelTestSupport.h"

#include "GameFramework/WorldSettings.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/WeakObjectPtrTemplates.h"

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
    Connection->ClientWorldPackageName = NAME_None;
    World->TravelSeamlessly(Map(TEXT("Broken")));
    ASSERT_TRUE(Handler().IsTravelling());
    LoadAndTick();
    EXPECT_FALSE(Handler().IsTravelling());
    EXPECT_EQ(Context->World(), World);
    EXPECT_EQ(World->NetDriver, Driver);
    EXPECT_EQ(Connection->ClientWorldPackageName, World->GetOutermost()->GetFName());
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
