// The death-match classes' calls into the finder: a game state's construction ends the
// server search, and each login hands the game mode's player count to the advertisement.
#include "SessionTestSupport.h"

#include "GameModes/DeathMatch_GameMode.h"
#include "GameModes/DeathMatch_GameState.h"

#include "Engine/Level.h"
#include "Engine/World.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/WorldSettings.h"
#include "UObject/Package.h"

TEST_F(FSessionTest, ConstructingADeathMatchGameStateStopsTheAuditor)
{
    ASSERT_TRUE(StartAuditor());
    ADeathMatch_GameState* State = NewObject<ADeathMatch_GameState>(GetTransientPackageObject());
    ASSERT_NE(State, nullptr);
    EXPECT_FALSE(USession_Manager::Stop_Auditor()) << "already stopped by the construction";
    // Without a running auditor a construction is harmless, and a new search can start.
    ASSERT_NE(NewObject<ADeathMatch_GameState>(GetTransientPackageObject()), nullptr);
    EXPECT_TRUE(StartAuditor());
}

// The count goes out as the game mode has it when its login ends; the player being logged in
// is counted by the post-login that follows, so a login advertises the players before it.
TEST_F(FSessionTest, EachDeathMatchLoginUpdatesTheAdvertisedCount)
{
    SOCKET Player = GroupListener();
    ASSERT_TRUE(USession_Manager::Start_Advertiser(TEXT("Arena"), 0, 16));

    UWorld* World = NewObject<UWorld>(GetTransientPackageObject());
    ULevel* Level = NewObject<ULevel>(World);
    Level->OwningWorld = World;
    Level->bIsVisible = true;
    World->PersistentLevel = Level;
    World->Levels.Add(Level);
    World->CurrentLevel = Level;
    World->bIsSetUp = true;
    ASSERT_NE(World->SpawnActor<AWorldSettings>(), nullptr);
    World->bActorsPrepared = true;
    ADeathMatch_GameMode* Mode = World->SpawnActor<ADeathMatch_GameMode>();
    ASSERT_NE(Mode, nullptr);
    World->AuthorityGameMode = Mode;
    FString Error;
    Mode->InitGame(TEXT("Arena"), FString(), Error);
    ASSERT_TRUE(Error.IsEmpty());

    for (int32 Join = 0; Join < 3; ++Join)
    {
        APlayerController* Controller = Mode->Login(nullptr, FString(), FString(), FUniqueNetIdRepl(), Error);
        ASSERT_NE(Controller, nullptr) << Utf8Of(Error);
        Mode->PostLogin(Controller);
    }
    ASSERT_EQ(Mode->GetNumPlayers(), 3);

    ASSERT_TRUE(Clock.RunTo(Session_Worker::Advertiser, 20));
    std::vector<uint8> Datagram;
    ASSERT_TRUE(ReceiveWithin(Player, Datagram));
    Datagram[4] = Datagram[5] = 0;
    EXPECT_EQ(Datagram, AdvertisementBytes("Arena", 2, 16));
}
