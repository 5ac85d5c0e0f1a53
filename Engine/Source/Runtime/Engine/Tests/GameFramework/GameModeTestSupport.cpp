/*
 * Implements the recording overrides declared in the shared header. Each match-state handler of
 * the test mode appends its own event name to Events and then runs the base handler, and
 * RestartPlayer records the controller in Restarted the same way, so tests can check the order of
 * calls. The test controller counts spectator switches and pawn-spawn failures, logs every pawn it
 * possesses, makes IsReadyToRestart depend on its own flag and its player state, and spawns a
 * player state when its base made none. The macros at the end register the four classes.
 */
#include "GameFramework/GameModeTestSupport.h"

#include "UObject/ReflectionTraits.h"

void AGameModeTestMode::HandleMatchIsWaitingToStart()
{
    Events.push_back("WaitingToStart");
    Super::HandleMatchIsWaitingToStart();
}

void AGameModeTestMode::HandleMatchHasStarted()
{
    Events.push_back("HasStarted");
    Super::HandleMatchHasStarted();
}

void AGameModeTestMode::HandleMatchHasEnded()
{
    Events.push_back("HasEnded");
    Super::HandleMatchHasEnded();
}

void AGameModeTestMode::HandleLeavingMap()
{
    Events.push_back("LeavingMap");
    Super::HandleLeavingMap();
}

void AGameModeTestMode::HandleMatchAborted()
{
    Events.push_back("Aborted");
    Super::HandleMatchAborted();
}

void AGameModeTestMode::RestartPlayer(AController* NewPlayer)
{
    Restarted.push_back(NewPlayer);
    Super::RestartPlayer(NewPlayer);
}

void AGameModeTestController::PostInitializeComponents()
{
    Super::PostInitializeComponents();
    // Only when the base left no state; the class comes from the world's authority mode when there
    // is one, and the state is owned by this controller.
    if (PlayerState == nullptr)
    {
        FActorSpawnSettings SpawnSettings;
        SpawnSettings.Owner = this;
        AGameMode* Mode = GetWorld()->AuthorityGameMode;
        UClass* StateClass = Mode != nullptr ? Mode->PlayerStateClass : APlayerState::StaticClass();
        PlayerState = Cast<APlayerState>(GetWorld()->SpawnActor(StateClass, nullptr, nullptr, SpawnSettings));
    }
}

void AGameModeTestController::BecomeSpectatorOnly()
{
    ++SpectatorOnlyCalls;
    if (PlayerState != nullptr)
    {
        PlayerState->bOnlySpectator = true;
    }
}

bool AGameModeTestController::IsReadyToRestart()
{
    // A missing or spectator-only state blocks a restart whatever bReadyToRestart says.
    return bReadyToRestart && PlayerState != nullptr && !PlayerState->bOnlySpectator;
}

void AGameModeTestController::Possess(APawn* InPawn)
{
    Possessed.push_back(InPawn);
    Super::Possess(InPawn);
}

void AGameModeTestController::OnPawnSpawnFailed()
{
    ++SpawnFailures;
    Super::OnPawnSpawnFailed();
}

AGameModeTestPawn::AGameModeTestPawn(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    // A root scene component is made only when the base constructor left none.
    if (RootComponent == nullptr)
    {
        RootComponent = ObjectInitializer.CreateDefaultSubobject<USceneComponent>(this, FName(TEXT("Root")));
    }
}

VT_IMPLEMENT_CLASS(AGameModeTestMode, UObject)
VT_IMPLEMENT_CLASS(AGameModeNoStartMode, UObject)
VT_IMPLEMENT_CLASS(AGameModeTestController, UObject)
VT_IMPLEMENT_CLASS(AGameModeTestPawn, UObject)
