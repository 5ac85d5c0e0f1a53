/*
 * Holds the replicated match state, game mode class, spectator class, elapsed time and the active
 * and inactive player lists. On the server, SetMatchState stores the new state and calls
 * OnRep_MatchState directly, the same handler clients run when the value replicates, so both sides
 * dispatch through the same Handle functions. On a client those functions start play for all
 * actors or mark the match started. A repeating timer, re-armed on each tick, counts seconds while
 * the match is in progress. PostInitializeComponents registers the object as the world's game
 * state and collects player states that already exist.
 */
#include "GameFramework/GameState.h"
#include "PlayerControllerIteration.h"

#include "Engine/Level.h"
#include "Engine/World.h"
#include "EngineStaticNames.h"
#include "GameFramework/GameMode.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerState.h"
#include "GameFramework/WorldSettings.h"
#include "Net/RepLayout.h"
#include "UObject/Class.h"
#include "UObject/ObjectCommands.h"
#include "UObject/PropertyBase.h"
#include "UObject/ReflectionTraits.h"

namespace Match = EngineNames::MatchState;

// Always relevant and replicated to simulated proxies; the match starts in EnteringMap on both
// match-state fields.
AGameState::AGameState(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    bReplicates = true;
    bAlwaysRelevant = true;
    bNetLoadOnClient = false;
    RemoteRole = ROLE_SimulatedProxy;
    MatchState = Match::EnteringMap;
    PreviousMatchState = Match::EnteringMap;
}

namespace
{
    // The reflection tables cannot name a notify function: bound before the layout is built.
    void BindGameStateNotifies(UClass* Class)
    {
        struct FNotify
        {
            const TCHAR* Property;
            const TCHAR* Function;
        };
        static const FNotify Notifies[] = {
            {TEXT("GameModeClass"), TEXT("OnRep_GameModeClass")},
            {TEXT("SpectatorClass"), TEXT("OnRep_SpectatorClass")},
            {TEXT("MatchState"), TEXT("OnRep_MatchState")},
        };
        for (const FNotify& Notify : Notifies)
        {
            UProperty* Property = FindField(Class, Notify.Property);
            // A property that already names a notify function keeps it, so repeated calls change
            // nothing.
            if (Property != nullptr && Property->RepNotifyFunc.IsNone())
            {
                Property->RepNotifyFunc = FName(Notify.Function);
                Property->SetPropertyFlags(CPF_RepNotify);
            }
        }
    }
}

// GameModeClass and ElapsedTime are sent only with the initial state; MatchState and
// SpectatorClass are kept in sync. Notifies are bound before the properties are listed.
void AGameState::CollectLifetimeReplicatedProperties(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
    Super::CollectLifetimeReplicatedProperties(OutLifetimeProps);
    UClass* const Class = AGameState::StaticClass();
    BindGameStateNotifies(Class);
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("MatchState")));
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("SpectatorClass")));
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("GameModeClass")), RepCond_InitialOnly);
    AddLifetimeProperty(OutLifetimeProps, Class, FName(TEXT("ElapsedTime")), RepCond_InitialOnly);
}

void AGameState::StartElapsedTimer()
{
    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return;
    }
    AWorldSettings* Settings = World->GetWorldSettings();
    // Dilated game time: the timer fires once per real second whatever the dilation.
    const float Rate = Settings != nullptr ? Settings->GetEffectiveTimeDilation() : 1.0f;
    // Held weakly so that a timer outliving the game state does nothing.
    TWeakObjectPtr<AGameState> WeakThis(this);
    World->GetTimerManager().SetTimer(TimerHandle_DefaultTimer, FTimerNativeDelegate::CreateLambda([WeakThis]() {
                                          if (AGameState* State = WeakThis.Get())
                                          {
                                              State->DefaultTimer();
                                          }
                                      }),
                                      Rate, true);
}

void AGameState::PostInitializeComponents()
{
    Super::PostInitializeComponents();
    StartElapsedTimer();
    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return;
    }
    // Becomes the world's game state before collecting the player states already in its levels.
    World->GameState = this;
    for (ULevel* Level : World->Levels)
    {
        if (Level == nullptr)
        {
            continue;
        }
        for (AActor* Actor : Level->Actors)
        {
            if (APlayerState* PlayerState = Cast<APlayerState>(Actor))
            {
                // AddPlayerState sorts inactive states into their own list, and AddUnique keeps an
                // actor from being listed twice.
                AddPlayerState(PlayerState);
            }
        }
    }
}

bool AGameState::IsMatchUnderway() const
{
    // Every state other than EnteringMap and WaitingToStart counts as underway, including
    // post-match and leaving.
    return MatchState != Match::EnteringMap && MatchState != Match::WaitingToStart;
}

bool AGameState::IsMatchPlaying() const
{
    return MatchState == Match::InProgress;
}

bool AGameState::IsMatchOver() const
{
    return MatchState == Match::WaitingPostMatch || MatchState == Match::LeavingMap;
}

void AGameState::HandleMatchIsWaitingToStart()
{
    if (Role != ROLE_Authority)
    {
        if (AWorldSettings* Settings = GetWorldSettings())
        {
            Settings->BeginPlayForAllActors();
        }
    }
}

void AGameState::HandleMatchHasStarted()
{
    if (Role != ROLE_Authority)
    {
        if (AWorldSettings* Settings = GetWorldSettings())
        {
            Settings->MarkMatchStarted();
        }
    }
}

void AGameState::HandleMatchHasEnded()
{
}

void AGameState::HandleMatchLeavingMap()
{
}

void AGameState::OnRep_GameModeClass()
{
    ApplyGameModeClass();
}

void AGameState::OnRep_SpectatorClass()
{
    ApplySpectatorClass();
}

void AGameState::OnRep_MatchState()
{
    // Also runs on the first change away from EnteringMap. Example: going from EnteringMap
    // straight to InProgress runs both the waiting-to-start and the started handlers.
    if (MatchState == Match::WaitingToStart || PreviousMatchState == Match::EnteringMap)
    {
        HandleMatchIsWaitingToStart();
    }
    if (MatchState == Match::InProgress)
    {
        HandleMatchHasStarted();
    }
    else if (MatchState == Match::WaitingPostMatch)
    {
        HandleMatchHasEnded();
    }
    else if (MatchState == Match::LeavingMap)
    {
        HandleMatchLeavingMap();
    }
    // Saved so the next change can tell whether it left EnteringMap.
    PreviousMatchState = MatchState;
}

void AGameState::SetMatchState(FName NewState)
{
    // Ignored without authority; clients get the state only through replication.
    if (Role == ROLE_Authority)
    {
        MatchState = NewState;
        OnRep_MatchState();
    }
}

void AGameState::ApplyGameModeClass()
{
    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return;
    }
    ForEachPlayerController(World, [&](APlayerController* PC) { PC->OnGameModeClassReceived(GameModeClass); });
}

void AGameState::ApplySpectatorClass()
{
    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return;
    }
    ForEachPlayerController(World, [&](APlayerController* PC) {
        if (PC->IsLocalPlayerController())
        {
            PC->OnSpectatorClassReceived(SpectatorClass);
        }
    });
}

void AGameState::MarkPlayersFromPreviousLevel()
{
    UWorld* World = GetWorld();
    // Marks the players of the world's game state, which may be another object than this one.
    AGameState* WorldState = World != nullptr ? Cast<AGameState>(World->GameState) : nullptr;
    if (WorldState == nullptr)
    {
        return;
    }
    for (APlayerState* PlayerState : WorldState->PlayerArray)
    {
        if (PlayerState != nullptr)
        {
            PlayerState->bFromPreviousLevel = true;
        }
    }
}

void AGameState::AddPlayerState(APlayerState* PlayerState)
{
    if (PlayerState == nullptr)
    {
        return;
    }
    if (PlayerState->bIsInactive)
    {
        InactivePlayerArray.AddUnique(PlayerState);
    }
    else
    {
        PlayerArray.AddUnique(PlayerState);
    }
}

void AGameState::RemovePlayerState(APlayerState* PlayerState)
{
    // Touches only the active list, and removes the first match only.
    const int32 Index = PlayerArray.Find(PlayerState);
    if (Index != INDEX_NONE)
    {
        PlayerArray.RemoveAt(Index);
    }
}

void AGameState::DefaultTimer()
{
    if (IsMatchPlaying())
    {
        // Counts one per tick and only while the match is in progress.
        ++ElapsedTime;
    }
    // Re-armed on each tick so that the current time dilation is read again.
    StartElapsedTimer();
}

VT_IMPLEMENT_CLASS(AGameState, UObject,
    VT_PROPERTY(GameModeClass, CPF_Net)
    VT_PROPERTY(AuthorityGameMode, CPF_Transient)
    VT_PROPERTY(SpectatorClass, CPF_Net)
    VT_PROPERTY(MatchState, CPF_Net)
    VT_PROPERTY(PreviousMatchState, 0)
    VT_PROPERTY(ElapsedTime, CPF_Net)
    VT_PROPERTY(PlayerArray, 0)
    VT_PROPERTY(InactivePlayerArray, 0)
    VT_FUNCTION(OnRep_GameModeClass, 0)
    VT_FUNCTION(OnRep_SpectatorClass, 0)
    VT_FUNCTION(OnRep_MatchState, 0))
