// The game mode's construction and start-up, its tick, the option-text helpers and the player
// counters.
#include "GameFramework/GameMode.h"

#include "Engine/NetDriver.h"
#include "GameFramework/Controller.h"
#include "Engine/World.h"
#include "EngineStaticNames.h"
#include "GameFramework/DefaultPawn.h"
#include "GameFramework/GameNetworkManager.h"
#include "GameFramework/GameSession.h"
#include "GameFramework/GameState.h"
#include "GameFramework/HUD.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerStart.h"
#include "GameFramework/PlayerState.h"
#include "GameFramework/SpectatorPawn.h"
#include "GameFramework/WorldSettings.h"
#include "Logging/LogMacros.h"
#include "Misc/CharStringOps.h"
#include "Serialization/AsyncIOSystem.h"
#include "UObject/Class.h"
#include "UObject/Function.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"

VT_DEFINE_LOG_CATEGORY_STATIC(LogGameMode, Log, VeryVerbose);

AGameMode::AGameMode(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    // Ticking is enabled in the pre-physics group because Tick is where a waiting match is begun
    // and a running one is ended; EnterPostMatch is called from nowhere else in this code.
    PrimaryActorTick.bCanEverTick = true;
    PrimaryActorTick.TickGroup = TG_PrePhysics;
    bNetLoadOnClient = false;
    // The match starts in EnteringMap, so the dispatch of that same state at the end of InitGame
    // returns at once in DispatchMatchState unless the state has changed since construction;
    // StartGamePlay later moves it to WaitingToStart.
    MatchState = EngineNames::MatchState::EnteringMap;
    // The spawning code checks these classes against their base class again before use; for
    // example, PreInitializeComponents falls back to AGameState when GameStateClass is null or
    // unrelated.
    DefaultPawnClass = ADefaultPawn::StaticClass();
    HUDClass = AHUD::StaticClass();
    SpectatorClass = ASpectatorPawn::StaticClass();
    PlayerControllerClass = APlayerController::StaticClass();
    PlayerStateClass = APlayerState::StaticClass();
    GameStateClass = AGameState::StaticClass();
    // Class aliases and the kept-state life span come from the game configuration.
    if (HasAnyFlags(RF_ClassDefaultObject))
    {
        LoadConfig();
    }
}

// ---------------------------------------------------------------- start-up

void AGameMode::InitGame(const FString& MapName, const FString& Options, FString& ErrorMessage)
{
    (void)MapName;
    (void)ErrorMessage;
    // The whole text is kept so that HandleMatchHasStarted can read BugLoc and BugRot from it
    // later.
    OptionsString = Options;

    UWorld* World = GetWorld();
    UClass* SessionClass = GetGameSessionClass();
    // A session class that is not an AGameSession is dropped, so no session is spawned for it.
    if (SessionClass != nullptr && !SessionClass->IsChildOf(AGameSession::StaticClass()))
    {
        SessionClass = nullptr;
    }
    if (World != nullptr && SessionClass != nullptr)
    {
        FActorSpawnSettings SpawnSettings;
        SpawnSettings.Instigator = Instigator;
        // Cast yields null when the spawn fails, and the check below turns that into the error
        // message.
        GameSession = Cast<AGameSession>(World->SpawnActor(SessionClass, nullptr, nullptr, SpawnSettings));
    }
    if (GameSession == nullptr)
    {
        // The mode cannot admit anybody without its session.
        ErrorMessage = TEXT("Failed to spawn the game session");
        VT_LOG(LogGameMode, Error, TEXT("InitGame: %s could not spawn its game session"), *GetName());
        return;
    }
    // This runs only once a session exists; PreLogin and Login both depend on this same session to
    // approve joins.
    GameSession->InitOptions(Options);

    // No online subsystem exists, so no session named "GameSession" is ever found.
    if (GetNetMode() != NM_Standalone && !GameSession->ProcessAutoLogin())
    {
        // Only a networked mode whose auto-login is not handled registers itself as a server.
        GameSession->RegisterServer();
    }

    DispatchMatchState(EngineNames::MatchState::EnteringMap);
}

void AGameMode::PreInitializeComponents()
{
    Super::PreInitializeComponents();

    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return;
    }
    AWorldSettings* Settings = World->GetWorldSettings();
    // The timer period follows time dilation. With a dilation of 0.5, TickMatchClock is scheduled
    // with a period of 0.5, and without world settings the period is 1.0.
    const float Rate = Settings != nullptr ? Settings->GetEffectiveTimeDilation() : 1.0f;
    // The weak pointer lets the looping timer outlive the mode: once the mode is gone, Get returns
    // null and the callback does nothing.
    TWeakObjectPtr<AGameMode> WeakThis(this);
    World->GetTimerManager().SetTimer(
        MatchTimerHandle,
        FTimerCallback(FTimerNativeDelegate::CreateLambda([WeakThis]() {
            if (AGameMode* Mode = WeakThis.Get())
            {
                Mode->TickMatchClock();
            }
        })),
        Rate, true, -1.0f);

    FActorSpawnSettings SpawnSettings;
    SpawnSettings.Instigator = Instigator;
    UClass* StateClass = GameStateClass;
    if (StateClass == nullptr || !StateClass->IsChildOf(AGameState::StaticClass()))
    {
        StateClass = AGameState::StaticClass();
    }
    GameState = Cast<AGameState>(World->SpawnActor(StateClass, nullptr, nullptr, SpawnSettings));
    // The world's pointer is assigned even when the spawn failed, so it holds null rather than an
    // older game state.
    World->GameState = GameState;
    if (GameState != nullptr)
    {
        // The back-pointer tells the game state which mode holds the authoritative state.
        GameState->AuthorityGameMode = this;
    }

    // Without a valid manager class in the world settings, the world's network manager is cleared
    // rather than left from before.
    UClass* ManagerClass = Settings != nullptr ? Settings->GameNetworkManagerClass : nullptr;
    if (ManagerClass != nullptr && ManagerClass->IsChildOf(AGameNetworkManager::StaticClass()))
    {
        World->NetworkManager = World->SpawnActor(ManagerClass, nullptr, nullptr, SpawnSettings);
    }
    else
    {
        World->NetworkManager = nullptr;
    }

    // This runs last because it writes into the game state spawned above. With no game state it
    // returns at once.
    InitGameState();
}

void AGameMode::InitGameState()
{
    if (GameState == nullptr)
    {
        return;
    }
    // Each class is written first and then applied, so each Apply call sees the value it depends
    // on.
    GameState->GameModeClass = GetClass();
    GameState->ApplyGameModeClass();
    GameState->SpectatorClass = SpectatorClass;
    GameState->ApplySpectatorClass();
}

void AGameMode::Reset()
{
    Super::Reset();
    // A reset pushes the mode and spectator classes to the game state again.
    InitGameState();
}

void AGameMode::Tick(float DeltaSeconds)
{
    Super::Tick(DeltaSeconds);
    // Both checks run in this order in one tick, so a match begun here can be ended in the same
    // tick by a mode whose IsReadyToEndMatch returns true. The base version returns false, so the
    // base mode never ends a match here.
    if (MatchState == EngineNames::MatchState::WaitingToStart && IsReadyToStartMatch())
    {
        BeginMatch();
    }
    if (MatchState == EngineNames::MatchState::InProgress && IsReadyToEndMatch())
    {
        EnterPostMatch();
    }
}

// The looping timer set in PreInitializeComponents calls this, and the base mode does nothing on
// it.
void AGameMode::TickMatchClock()
{
}

void AGameMode::SetBandwidthLimit(float AsyncIOBandwidthLimit)
{
    // The class registration below marks this FUNC_Exec. It writes a process-wide global, so the
    // limit applies to all async IO, not only to this mode.
    GAsyncIOBandwidthLimit = AsyncIOBandwidthLimit;
}

FString AGameMode::GetNetworkNumber()
{
    UWorld* World = GetWorld();
    // Returns an empty string when there is no world or no net driver.
    return World != nullptr && World->NetDriver != nullptr ? World->NetDriver->LowLevelGetNetworkNumber() : FString();
}

int32 AGameMode::GetNumPlayers()
{
    // Travelling players count here and spectators do not: 3 players, 2 travelling and 4
    // spectators give 5.
    return NumPlayers + NumTravellingPlayers;
}

FString AGameMode::GetGameClassPath(const FString& MapName, const FString& Options, const FString& Portal) const
{
    (void)MapName;
    (void)Options;
    (void)Portal;
    // All three arguments are ignored; the result is this object's own class path whatever map,
    // options or portal are asked about.
    return GetClass()->GetPathName();
}

UClass* AGameMode::GetGameSessionClass() const
{
    // The base mode always returns the plain session class, and InitGame still checks whatever an
    // override returns.
    return AGameSession::StaticClass();
}

// ---------------------------------------------------------------- options

bool AGameMode::TakeOption(FString& Options, FString& Result)
{
    // The text must begin with '?'. Anything else, such as a leading map name in "Map?Listen",
    // yields no option at all.
    if (Options.IsEmpty() || Options[0] != TEXT('?'))
    {
        return false;
    }
    // "?Name=Bob?Listen" gives Result "Name=Bob" and leaves "?Listen". The next call gives
    // "Listen" and leaves an empty string, which ends the loop in FindOption.
    const FString Rest = Options.Mid(1);
    const int32 Next = Rest.FindChar(TEXT('?'));
    if (Next == INDEX_NONE)
    {
        Result = Rest;
        Options = FString();
    }
    else
    {
        Result = Rest.Left(Next);
        Options = Rest.Mid(Next);
    }
    return true;
}

void AGameMode::SplitKeyValue(const FString& Pair, FString& Key, FString& Value)
{
    // The pair is split at the first '=': "Name=a=b" gives key "Name" and value "a=b", while
    // "Listen" gives key "Listen" and an empty value.
    const int32 Equals = Pair.FindChar(TEXT('='));
    if (Equals == INDEX_NONE)
    {
        Key = Pair;
        Value = FString();
    }
    else
    {
        Key = Pair.Left(Equals);
        Value = Pair.Mid(Equals + 1);
    }
}

namespace
{
    // The first option of Options whose key is InKey (case ignored); false when none is.
    bool FindOption(const FString& Options, const FString& InKey, FString& OutValue)
    {
        // The loop works on a copy because TakeOption consumes the text it reads.
        FString Remaining = Options;
        FString Pair;
        while (AGameMode::TakeOption(Remaining, Pair))
        {
            FString Key;
            FString Value;
            AGameMode::SplitKeyValue(Pair, Key, Value);
            // The first match wins, so "?Name=A?Name=B" yields "A".
            if (Key.Equals(InKey, ESearchCase::IgnoreCase))
            {
                OutValue = Value;
                return true;
            }
        }
        return false;
    }
}

bool AGameMode::ContainsOption(const FString& Options, const FString& InKey)
{
    FString Value;
    // A key with no '=' still counts as contained, with an empty value.
    return FindOption(Options, InKey, Value);
}

FString AGameMode::OptionValue(const FString& Options, const FString& InKey)
{
    FString Value;
    // The found flag is ignored, so an absent key and an empty value both give an empty string.
    FindOption(Options, InKey, Value);
    return Value;
}

int32 AGameMode::OptionAsInt(const FString& Options, const FString& InKey, int32 DefaultValue)
{
    // An absent key and "?Port=" both fall back to DefaultValue, because only the emptiness of the
    // text is tested.
    const FString Value = OptionValue(Options, InKey);
    // Values come from URLs: one beyond the int32 range saturates rather than wrapping.
    return Value.IsEmpty() ? DefaultValue : FCharStringOps::Atoi(*Value);
}

// ---------------------------------------------------------------- player counters

void AGameMode::AddToPlayerCount(AController* C, EPlayerCount As)
{
    if (C == nullptr)
    {
        return;
    }
    // Removing first keeps each controller in exactly one counter. Moving a controller from
    // Travelling to Player decrements NumTravellingPlayers and then increments NumPlayers.
    RemoveFromPlayerCount(C);
    switch (As)
    {
    case EPlayerCount::Player: ++NumPlayers; break;
    case EPlayerCount::Spectator: ++NumSpectators; break;
    case EPlayerCount::Travelling: ++NumTravellingPlayers; break;
    }
    // The entry records which counter this controller was added to, so RemoveFromPlayerCount
    // decrements that same counter.
    CountedControllers.Add(TWeakObjectPtr<AController>(C), As);
}

bool AGameMode::RemoveFromPlayerCount(AController* C)
{
    const TWeakObjectPtr<AController> Key(C);
    const EPlayerCount* Counted = CountedControllers.Find(Key);
    // A controller that was never added, or was already removed, returns false and changes no
    // counter.
    if (C == nullptr || Counted == nullptr)
    {
        return false;
    }
    int32& Counter = *Counted == EPlayerCount::Player      ? NumPlayers
                     : *Counted == EPlayerCount::Spectator ? NumSpectators
                                                           : NumTravellingPlayers;
    // Counters stop at zero instead of going negative.
    if (Counter > 0)
    {
        --Counter;
    }
    CountedControllers.Remove(Key);
    return true;
}

// Registers the reflected properties and the two callable functions with their flags. The two
// CPF_Config entries are the ones LoadConfig fills on the class default object.
VT_IMPLEMENT_CLASS(AGameMode, UObject,
    VT_PROPERTY(MatchState, 0)
    VT_PROPERTY(bUseSeamlessTravel, CPF_Edit | CPF_BlueprintVisible)
    VT_PROPERTY(bPauseable, CPF_Edit | CPF_BlueprintVisible)
    VT_PROPERTY(bStartPlayersAsSpectators, CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly)
    VT_PROPERTY(bDelayedStart, CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly)
    VT_PROPERTY(OptionsString, CPF_BlueprintVisible | CPF_BlueprintReadOnly)
    VT_PROPERTY(DefaultPawnClass, CPF_Edit | CPF_BlueprintVisible)
    VT_PROPERTY(HUDClass, CPF_Edit | CPF_BlueprintVisible | CPF_NoClear)
    VT_PROPERTY(NumSpectators, CPF_BlueprintVisible | CPF_BlueprintReadOnly)
    VT_PROPERTY(NumPlayers, CPF_BlueprintVisible | CPF_BlueprintReadOnly)
    VT_PROPERTY(NumBots, CPF_BlueprintVisible | CPF_BlueprintReadOnly)
    VT_PROPERTY(MinRespawnDelay, CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly)
    VT_PROPERTY(GameSession, 0)
    VT_PROPERTY(NumTravellingPlayers, CPF_BlueprintVisible | CPF_BlueprintReadOnly)
    VT_PROPERTY(CurrentID, 0)
    VT_PROPERTY(DefaultPlayerName, CPF_BlueprintVisible | CPF_BlueprintReadOnly)
    VT_PROPERTY(PlayerStarts, 0)
    VT_PROPERTY(EngineMessageClass, 0)
    VT_PROPERTY(PlayerControllerClass, CPF_Edit | CPF_BlueprintVisible | CPF_NoClear)
    VT_PROPERTY(SpectatorClass, CPF_Edit | CPF_BlueprintVisible | CPF_NoClear)
    VT_PROPERTY(PlayerStateClass, CPF_Edit | CPF_BlueprintVisible | CPF_NoClear)
    VT_PROPERTY(GameStateClass, CPF_Edit | CPF_BlueprintVisible | CPF_NoClear)
    VT_PROPERTY(GameState, CPF_Transient)
    VT_PROPERTY(InactivePlayerArray, 0)
    VT_PROPERTY(GameModeClassAliases, CPF_Config)
    VT_PROPERTY(InactivePlayerStateLifeSpan, CPF_Config)
    VT_FUNCTION(K2_FindPlayerStart, 0, "Player")
    VT_FUNCTION(SetBandwidthLimit, FUNC_Exec, "AsyncIOBandwidthLimit"))
