/*
 * Tests a player state's ping average, the copying of its properties into other player states,
 * naming and reset, replication settings, and its registration with the game state and with the
 * game mode's id counter. Sample sets the world's real time before feeding pings, so that clock
 * decides which one-second bucket each sample lands in. FFakeNetId supplies a valid unique id
 * whose string can be compared after a copy.
 */
#include "PlayerTestSupport.h"

#include "GameFramework/GameState.h"
#include "GameFramework/PlayerState.h"
#include "Net/RepLayout.h"

using PlayerTest::PlayerTestBase;

namespace
{
    class PlayerStateTest : public PlayerTestBase
    {
    protected:
        // Adds samples (seconds) at the given real time.
        void Sample(APlayerState* State, float RealTime, std::initializer_list<float> Pings)
        {
            // All samples of one call share this time, so they fall into the same bucket.
            World->RealTime = RealTime;
            for (float Ping : Pings)
            {
                State->UpdatePing(Ping);
            }
        }
    };

    struct FFakeNetId : FUniqueNetId
    {
        // Always valid, sized by its text length, and printed as that text.
        explicit FFakeNetId(const TCHAR* InText) : Text(InText) {}
        bool IsValid() const override { return true; }
        int32 GetSize() const override { return Text.Len(); }
        FString ToString() const override { return Text; }
        FString Text;
    };
}

TEST_F(PlayerStateTest, PingAveragesOneSecondBuckets)
{
    struct FCase
    {
        const TCHAR* What;
        std::initializer_list<float> Samples;
        float ExactPing;
        uint8 Ping;
    };
    // Ping is ExactPing in milliseconds divided by 4 and cut to a byte: 60 gives 15, 99 gives 24
    // and 10 gives 2, while 1020 and 1100 (275) both come out at 255. The 0.0999 s sample counts
    // as 99 ms. Of the eight samples, only the seven 10 ms ones reach the average.
    const FCase Cases[] = {
        {TEXT("three samples"), {0.050f, 0.060f, 0.070f}, 60.f, 15},
        {TEXT("1020 ms"), {1.020f}, 1020.f, 255},
        {TEXT("clamped to 1100 ms"), {2.0f, 1.2f}, 1100.f, 255},
        {TEXT("truncated milliseconds"), {0.0999f}, 99.f, 24},
        {TEXT("eight samples keep seven"), {0.010f, 0.010f, 0.010f, 0.010f, 0.010f, 0.010f, 0.010f, 0.500f}, 10.f, 2},
    };
    for (const FCase& Case : Cases)
    {
        APlayerState* State = Spawn<APlayerState>();
        // The first sample opens a new bucket (the time stamp starts at 0).
        Sample(State, 5.0f, Case.Samples);
        // A sample one second later averages the buckets as they stood.
        Sample(State, 6.0f, {0.5f});
        EXPECT_FLOAT_EQ(State->ExactPing, Case.ExactPing) << Utf8(Case.What);
        EXPECT_EQ(State->Ping, Case.Ping) << Utf8(Case.What);
    }
}

TEST_F(PlayerStateTest, PingBucketsRotateAndAverageAllFour)
{
    APlayerState* State = Spawn<APlayerState>();
    Sample(State, 1.0f, {0.100f});
    Sample(State, 2.0f, {0.200f});
    Sample(State, 3.0f, {0.300f});
    Sample(State, 4.0f, {0.400f});
    // Four buckets of 100..400 ms.
    EXPECT_FLOAT_EQ(State->ExactPing, 200.f);
    Sample(State, 5.0f, {0.0f});
    // Now all four count: (100+200+300+400)/4 = 250.
    EXPECT_FLOAT_EQ(State->ExactPing, 250.f);
    // The 100 ms bucket is the one overwritten.
    Sample(State, 6.0f, {0.0f});
    // With the 0 ms bucket in place, (0+200+300+400)/4 = 225, and the byte is 225/4 = 56.25 cut to
    // 56.
    EXPECT_FLOAT_EQ(State->ExactPing, 225.f);
    EXPECT_EQ(State->Ping, 56);
}

TEST_F(PlayerStateTest, CopiesOnlyTheTravellingProperties)
{
    APlayerState* Source = Spawn<APlayerState>();
    Source->Score = 12.f;
    Source->Ping = 9;
    Source->PlayerName = TEXT("Ada");
    Source->PlayerId = 256;
    Source->StartTime = 40;
    Source->SavedNetworkAddress = TEXT("127.0.0.1");
    Source->SetUniqueId(MakeShared<FFakeNetId>(TEXT("ada-id")));
    Source->bIsSpectator = true;
    Source->bIsABot = true;
    Source->bIsInactive = true;
    Source->bOnlySpectator = true;

    APlayerState* Target = Spawn<APlayerState>();
    // CopyProperties carries score, ping, name, id, start time, address and unique id, but none of
    // the four flags set above.
    Source->CopyProperties(Target);
    EXPECT_EQ(Target->Score, 12.f);
    EXPECT_EQ(Target->Ping, 9);
    EXPECT_EQ(Target->PlayerName, FString(TEXT("Ada")));
    EXPECT_EQ(Target->PlayerId, 256);
    EXPECT_EQ(Target->StartTime, 40);
    EXPECT_EQ(Target->SavedNetworkAddress, FString(TEXT("127.0.0.1")));
    EXPECT_EQ(Target->UniqueId.ToString(), FString(TEXT("ada-id")));
    EXPECT_FALSE(Target->bIsSpectator);
    EXPECT_FALSE(Target->bIsABot);
    EXPECT_FALSE(Target->bIsInactive);
    EXPECT_FALSE(Target->bOnlySpectator);

    APlayerState* Travelled = Spawn<APlayerState>();
    // Seamless travel keeps bOnlySpectator but not bIsSpectator.
    Source->SeamlessTravelTo(Travelled);
    EXPECT_TRUE(Travelled->bOnlySpectator);
    EXPECT_FALSE(Travelled->bIsSpectator);

    APlayerState* Returning = Spawn<APlayerState>();
    // OverrideWith takes both spectator flags and the name from Source, but leaves Score at its
    // fresh value of 0.
    Returning->OverrideWith(Source);
    EXPECT_TRUE(Returning->bIsSpectator);
    EXPECT_TRUE(Returning->bOnlySpectator);
    EXPECT_EQ(Returning->PlayerName, FString(TEXT("Ada")));
    EXPECT_EQ(Returning->Score, 0.f);

    // Duplicate returns a separate player state that keeps the PlayerId.
    APlayerState* Copy = Source->Duplicate();
    ASSERT_NE(Copy, nullptr);
    EXPECT_NE(Copy, Source);
    EXPECT_EQ(Copy->PlayerId, 256);
}

TEST_F(PlayerStateTest, NamesAndWelcomeFollowTheWorldClock)
{
    APlayerState* State = Spawn<APlayerState>();
    SetTime(1.0f);
    State->SetPlayerName(TEXT("First"));
    EXPECT_EQ(State->PlayerName, FString(TEXT("First")));
    EXPECT_EQ(State->OldName, FString(TEXT("First")));
    // Within the first two seconds only the welcome flag is set.
    EXPECT_TRUE(State->bHasBeenWelcomed);
    // A standalone game broadcasts no engine messages.
    EXPECT_FALSE(State->ShouldBroadCastWelcomeMessage(false));
    EXPECT_EQ(State->GetHumanReadableName(), FString(TEXT("First")));
    State->Score = 3.f;
    State->Reset();
    EXPECT_EQ(State->Score, 0.f);
}

TEST_F(PlayerStateTest, ReplicatesWithTheConditionsOfEachProperty)
{
    APlayerState* State = Spawn<APlayerState>();
    EXPECT_TRUE(State->bReplicates);
    EXPECT_TRUE(State->bAlwaysRelevant);
    EXPECT_EQ(State->NetUpdateFrequency, 1.f);
    EXPECT_EQ(State->SessionName, FName(TEXT("Game")));
    TArray<FLifetimeProperty> Lifetime;
    State->GetLifetimeReplicatedProps(Lifetime);
    struct FCase
    {
        const TCHAR* Name;
        int32 Condition;
    };
    const FCase Cases[] = {
        {TEXT("Score"), RepCond_None},
        {TEXT("PlayerName"), RepCond_None},
        {TEXT("bIsSpectator"), RepCond_None},
        {TEXT("bOnlySpectator"), RepCond_None},
        {TEXT("bFromPreviousLevel"), RepCond_None},
        {TEXT("StartTime"), RepCond_None},
        {TEXT("Ping"), RepCond_SkipOwner},
        {TEXT("PlayerId"), RepCond_InitialOnly},
        {TEXT("bIsABot"), RepCond_InitialOnly},
        {TEXT("bIsInactive"), RepCond_InitialOnly},
        {TEXT("UniqueId"), RepCond_InitialOnly},
    };
    for (const FCase& Case : Cases)
    {
        int32 Found = 0;
        for (const FLifetimeProperty& Entry : Lifetime)
        {
            // RepIndex picks the class's replication record for each lifetime entry, and the
            // property name found there is matched against the case.
            if (APlayerState::StaticClass()->ReplicationRecords[Entry.RepIndex].Property->GetFName() == FName(Case.Name))
            {
                ++Found;
                EXPECT_EQ(Entry.Condition, Case.Condition) << Utf8(Case.Name);
            }
        }
        // Exactly one match means the property is listed once: not missing and not listed twice.
        EXPECT_EQ(Found, 1) << Utf8(Case.Name);
    }
}

TEST_F(PlayerStateTest, TheGameStateListsItsPlayerStates)
{
    AGameState* GameState = Spawn<AGameState>();
    ASSERT_NE(GameState, nullptr);
    World->GameState = GameState;
    // The game state's elapsed time, 75, becomes the StartTime of player states spawned after it.
    GameState->ElapsedTime = 75;

    APlayerTestController* Controller = SpawnController();
    FActorSpawnSettings SpawnSettings;
    // An owner from the support fixture's controller leaves bIsABot false. The plain AController
    // owner below makes it true.
    SpawnSettings.Owner = Controller;
    APlayerState* State = Spawn<APlayerState>(SpawnSettings);
    EXPECT_TRUE(GameState->PlayerArray.Contains(State));
    EXPECT_EQ(State->StartTime, 75);
    EXPECT_FALSE(State->bIsABot);

    FActorSpawnSettings BotSettings;
    BotSettings.Owner = Spawn<AController>();
    EXPECT_TRUE(Spawn<APlayerState>(BotSettings)->bIsABot);

    // Destroying the state takes it off the game state's list.
    World->DestroyActor(State);
    EXPECT_FALSE(GameState->PlayerArray.Contains(State));
}

// Each new player state takes the next id the game mode hands out; without a game mode (a
// client) the id stays as it came.
TEST_F(PlayerStateTest, EachPlayerStateTakesTheNextIdOfTheGameMode)
{
    // CurrentID is the next id to hand out: 1 before any spawn, and 3 after two.
    ASSERT_EQ(GameMode->CurrentID, 1);
    APlayerState* First = Spawn<APlayerState>();
    APlayerState* Second = Spawn<APlayerState>();
    ASSERT_NE(First, nullptr);
    ASSERT_NE(Second, nullptr);
    EXPECT_EQ(First->PlayerId, 1);
    EXPECT_EQ(Second->PlayerId, 2);
    EXPECT_EQ(GameMode->CurrentID, 3);

    World->AuthorityGameMode = nullptr;
    APlayerState* OnClient = Spawn<APlayerState>();
    ASSERT_NE(OnClient, nullptr);
    EXPECT_EQ(OnClient->PlayerId, 0);
    // The detached mode's counter stays at 3, so no id was drawn from it.
    EXPECT_EQ(GameMode->CurrentID, 3);
}
