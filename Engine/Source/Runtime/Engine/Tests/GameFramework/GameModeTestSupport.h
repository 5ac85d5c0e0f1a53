// Shared set-up of the game mode tests: a prepared world whose authority game mode has its game
// session, a mode that records its match handlers, a player controller whose readiness and
// spectator switch the test decides, and helpers to place player starts and log players in.
#pragma once

#include "GameFramework/ActorTestSupport.h"
#include "Net/NetTestSupport.h"

#include "Components/CapsuleComponent.h"
#include "EngineStaticNames.h"
#include "GameFramework/GameMode.h"
#include "GameFramework/GameSession.h"
#include "GameFramework/GameState.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerStart.h"
#include "GameFramework/PlayerState.h"

#include <string>
#include <vector>

// Records its match-state handlers in order.
class AGameModeTestMode : public AGameMode
{
    VT_DECLARE_CLASS(AGameModeTestMode, AGameMode, 0, 0, "/Script/EngineTests", "Game")
public:
    explicit AGameModeTestMode(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    void HandleMatchIsWaitingToStart() override;
    void HandleMatchHasStarted() override;
    void HandleMatchHasEnded() override;
    void HandleLeavingMap() override;
    void HandleMatchAborted() override;
    void RestartPlayer(AController* NewPlayer) override;

    std::vector<std::string> Events;
    // Controllers RestartPlayer was called for, in order.
    std::vector<AController*> Restarted;
};

// Finds no player start at all.
class AGameModeNoStartMode : public AGameModeTestMode
{
    VT_DECLARE_CLASS(AGameModeNoStartMode, AGameModeTestMode, 0, 0, "/Script/EngineTests", "Game")
public:
    explicit AGameModeNoStartMode(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
    AActor* FindPlayerStart(AController*, const FString&) override { return nullptr; }
};

// A player controller whose readiness to restart the test sets. It records the spectator
// switch and possession, and makes its player state when its base did not.
class AGameModeTestController : public APlayerController
{
    VT_DECLARE_CLASS(AGameModeTestController, APlayerController, 0, 0, "/Script/EngineTests", "Game")
public:
    explicit AGameModeTestController(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    void PostInitializeComponents() override;
    void BecomeSpectatorOnly() override;
    bool IsReadyToRestart() override;
    void Possess(APawn* InPawn) override;
    void OnPawnSpawnFailed() override;

    bool bReadyToRestart = true;
    int32 SpectatorOnlyCalls = 0;
    int32 SpawnFailures = 0;
    std::vector<APawn*> Possessed;
};

class AGameModeTestPawn : public APawn
{
    VT_DECLARE_CLASS(AGameModeTestPawn, APawn, 0, 0, "/Script/EngineTests", "Game")
public:
    explicit AGameModeTestPawn(const FObjectInitializer& ObjectInitializer);
};

namespace GameModeTest
{
    class GameModeTestBase : public ActorTest::ActorTestBase
    {
    protected:
        void SetUp() override
        {
            ActorTest::ActorTestBase::SetUp();
            // As a map load leaves a world before play: actors prepared, play not begun.
            World->bActorsPrepared = true;
            World->PersistentLevel->InitializeLevelActors();
            MakeMode(AGameModeTestMode::StaticClass());
        }

        void TearDown() override
        {
            World->NetDriver = nullptr;
            GIsClient = bSavedIsClient;
            ActorTest::ActorTestBase::TearDown();
        }

        // The world's authority game mode of ModeClass, with its game session.
        void MakeMode(UClass* ModeClass, const FString& Options = FString())
        {
            Mode = Cast<AGameModeTestMode>(World->SpawnActor(ModeClass, nullptr, nullptr));
            ASSERT_NE(Mode, nullptr);
            World->AuthorityGameMode = Mode;
            Mode->PlayerControllerClass = AGameModeTestController::StaticClass();
            Mode->DefaultPawnClass = AGameModeTestPawn::StaticClass();
            FString Error;
            Mode->InitGame(TEXT("Arena"), Options, Error);
            ASSERT_TRUE(Error.IsEmpty());
            ASSERT_NE(Mode->GameSession, nullptr);
        }

        // A net driver with no server connection makes the world a server: listen with
        // bListen, dedicated otherwise.
        void BecomeServer(bool bListen)
        {
            Driver = NewObject<UNetTestDriver>(GetTransientPackageObject());
            World->NetDriver = Driver;
            GIsClient = bListen;
        }

        APlayerStart* AddStart(const FVector& Location, const FRotator& Rotation = FRotator(0.f, 0.f, 0.f),
                               FName Tag = NAME_None, UClass* StartClass = APlayerStart::StaticClass())
        {
            APlayerStart* Start = Cast<APlayerStart>(World->SpawnActor(StartClass, &Location, &Rotation));
            EXPECT_NE(Start, nullptr);
            if (Start != nullptr)
            {
                Start->PlayerStartTag = Tag;
            }
            return Start;
        }

        // Login and, when it admits the player, PostLogin.
        AGameModeTestController* Join(const FString& Options, FString& Error, const FString& Portal = FString())
        {
            APlayerController* PC = Mode->Login(nullptr, Portal, Options, FUniqueNetIdRepl(), Error);
            if (PC != nullptr)
            {
                Mode->PostLogin(PC);
            }
            return Cast<AGameModeTestController>(PC);
        }

        AGameModeTestController* Join(const FString& Options = FString())
        {
            FString Error;
            AGameModeTestController* PC = Join(Options, Error);
            EXPECT_TRUE(Error.IsEmpty()) << Utf8(Error);
            return PC;
        }

        AGameModeTestMode* Mode = nullptr;
        UNetDriver* Driver = nullptr;
        bool bSavedIsClient = GIsClient;
    };
}
