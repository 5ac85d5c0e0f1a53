// Shared set-up of the player controller, pawn and player state tests: a playing world with a
// game mode that records what controllers ask of it, and a player controller that counts the
// procedure bodies it runs (without a net driver every procedure runs here).
#pragma once

#include "ActorTestSupport.h"

#include "GameFramework/GameMode.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"

class APlayerTestController : public APlayerController
{
    VT_DECLARE_CLASS(APlayerTestController, APlayerController, 0, 0, "/Script/EngineTests", "Game")
public:
    explicit APlayerTestController(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    void ClientRetryClientRestart_Implementation(APawn* NewPawn) override
    {
        ++Retries;
        Super::ClientRetryClientRestart_Implementation(NewPawn);
    }
    void ServerCheckClientPossession_Implementation() override
    {
        ++PossessionChecks;
        Super::ServerCheckClientPossession_Implementation();
    }
    void ClientGotoState_Implementation(FName NewState) override
    {
        ++GotoStates;
        Super::ClientGotoState_Implementation(NewState);
    }
    void ServerPause_Implementation() override
    {
        ++Pauses;
        Super::ServerPause_Implementation();
    }
    void ServerChangeName_Implementation(const FString& S) override
    {
        ++NameChanges;
        Super::ServerChangeName_Implementation(S);
    }

    int32 Retries = 0;
    int32 PossessionChecks = 0;
    int32 GotoStates = 0;
    int32 Pauses = 0;
    int32 NameChanges = 0;
};

// A pawn with a scene root, so that it has a place and a rotation.
class APlayerTestPawn : public APawn
{
    VT_DECLARE_CLASS(APlayerTestPawn, APawn, 0, 0, "/Script/EngineTests", "Game")
public:
    explicit APlayerTestPawn(const FObjectInitializer& ObjectInitializer);
};

class APlayerTestGameMode : public AGameMode
{
    VT_DECLARE_CLASS(APlayerTestGameMode, AGameMode, 0, 0, "/Script/EngineTests", "Game")
public:
    explicit APlayerTestGameMode(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    void ChangeName(AController* Other, const FString& S, bool bNameChange) override
    {
        (void)Other;
        (void)bNameChange;
        Names.Add(S);
    }
    TArray<FString> Names;
};

namespace PlayerTest
{
    class PlayerTestBase : public ActorTest::ActorTestBase
    {
    protected:
        void SetUp() override
        {
            ActorTest::ActorTestBase::SetUp();
            StartPlay();
            GameMode = Spawn<APlayerTestGameMode>();
            ASSERT_NE(GameMode, nullptr);
            World->AuthorityGameMode = GameMode;
        }

        // A controller of the test class, as the game mode's login makes one.
        APlayerTestController* SpawnController()
        {
            return Spawn<APlayerTestController>();
        }

        // Sets the world's game time (seconds).
        void SetTime(float Seconds) { World->GameTime = Seconds; }

        APlayerTestGameMode* GameMode = nullptr;
    };
}
