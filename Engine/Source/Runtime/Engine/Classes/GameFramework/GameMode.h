// AGameMode: the server-side rule object of a world, held by the world as its
// AuthorityGameMode. It admits players (PreLogin, Login, PostLogin, Logout), spawns their
// controllers and pawns at player starts, counts players and spectators, runs the match-state
// machine every game-specific mode builds on, and owns the world's game state and game session.
// Bodies: GameMode.cpp (construction, start-up, tick, option helpers), GameModeMatchState.cpp
// (match states), GameModeLogin.cpp (admission and spawning), GameModeTravel.cpp (travel,
// restart, reset and broadcasts), GameModePausing.cpp (pausers and kept player states).
#pragma once

#include "Containers/Map.h"
#include "Delegates/Delegate.h"
#include "GameFramework/Info.h"
#include "GameFramework/OnlineReplStructs.h"
#include "Misc/Guid.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"
#include "TimerManager.h"

class AController;
class AGameSession;
class AGameState;
class APawn;
class APlayerController;
class APlayerStart;
class APlayerState;
class UPlayer;

// Asked whether a pauser lets the game go on.
using FCanUnpause = FSingleDelegate<bool()>;

// A short name for a game mode class ("DM" for a full class path).
struct FGameClassShortName
{
    FString ShortName;
    FString GameClassName;
};
VT_REFLECTED_STRUCT(FGameClassShortName)

class AGameMode : public AInfo
{
    VT_DECLARE_CLASS(AGameMode, AInfo, CLASS_Config, 0, "/Script/Engine", "Game")
public:
    // Keeps the inherited "Sprite" subobject out; ticks in the pre-physics group; not loaded on
    // clients. Class members default to the engine's framework classes.
    explicit AGameMode(const FObjectInitializer& ObjectInitializer);

    // ---- reflected properties ----

    // The current match state (names in EngineNames::MatchState).
    FName MatchState;
    bool bUseSeamlessTravel = false;
    bool bPauseable = true;
    bool bStartPlayersAsSpectators = false;
    // The match is not started automatically; a game-specific call of BeginMatch starts it.
    bool bDelayedStart = false;
    // The option part of the URL the world was opened with.
    FString OptionsString;
    UClass* DefaultPawnClass = nullptr;
    UClass* HUDClass = nullptr;
    int32 NumSpectators = 0;
    // Admitted players who have arrived in this world.
    int32 NumPlayers = 0;
    // Non-player controllers that arrived by seamless travel.
    int32 NumBots = 0;
    float MinRespawnDelay = 1.0f;
    AGameSession* GameSession = nullptr;
    // Admitted players whose client has not yet loaded this world.
    int32 NumTravellingPlayers = 0;
    // Next player id handed out.
    int32 CurrentID = 1;
    FString DefaultPlayerName;
    // In registration order, no duplicates.
    TArray<APlayerStart*> PlayerStarts;
    UClass* EngineMessageClass = nullptr;
    UClass* PlayerControllerClass = nullptr;
    UClass* SpectatorClass = nullptr;
    UClass* PlayerStateClass = nullptr;
    UClass* GameStateClass = nullptr;
    AGameState* GameState = nullptr;
    TArray<APlayerState*> InactivePlayerArray;
    TArray<FGameClassShortName> GameModeClassAliases;
    float InactivePlayerStateLifeSpan = 0.0f;

    // The looping match timer that runs TickMatchClock.
    FTimerId MatchTimerHandle = InvalidTimerId;

    // ---- actor overrides ----

    // Starts the match timer, spawns the game state (and the network manager), InitGameState.
    void PreInitializeComponents() override;
    // Starts the match when ready; ends it when IsReadyToEndMatch holds.
    void Tick(float DeltaSeconds) override;
    // The actor's reset, then InitGameState.
    void Reset() override;

    // ---- match states (GameModeMatchState.cpp) ----

    // False in "EnteringMap" and "WaitingToStart".
    virtual bool HasMatchStarted() const;
    // True only in "InProgress".
    virtual bool IsMatchInProgress() const;
    // True in "WaitingPostMatch" and "LeavingMap".
    virtual bool HasMatchEnded() const;
    // Once when the world begins play: "WaitingToStart", then BeginMatch when ready.
    virtual void StartGamePlay();
    // "InProgress" unless the match has started or the session takes the start request.
    virtual void BeginMatch();
    // "WaitingPostMatch" from "InProgress".
    virtual void EnterPostMatch();
    // "LeavingMap" from any state.
    virtual void EnterLeavingMap();
    // "Aborted" from any state.
    virtual void AbortMatch();
    // Sets MatchState, runs the new state's handler and mirrors it to the game state; nothing
    // when NewState is the current state.
    virtual void DispatchMatchState(FName NewState);
    virtual void HandleMatchIsWaitingToStart();
    // False with bDelayedStart; else in "WaitingToStart" with at least one player or bot.
    virtual bool IsReadyToStartMatch();
    // Restarts every waiting player, waits for streaming, marks play begun and the match started.
    virtual void HandleMatchHasStarted();
    virtual bool IsReadyToEndMatch();
    virtual void HandleMatchHasEnded();
    virtual void HandleLeavingMap();
    virtual void HandleMatchAborted();
    // Sets the process-wide asynchronous-IO bandwidth limit (console command).
    virtual void SetBandwidthLimit(float AsyncIOBandwidthLimit);

    // ---- start-up (GameMode.cpp) ----

    // Once, before the actors of a newly loaded map are initialised: keeps the options and
    // spawns the game session. A non-empty ErrorMessage reports a failure.
    virtual void InitGame(const FString& MapName, const FString& Options, FString& ErrorMessage);
    // Hands the mode's class and the spectator class to the game state.
    virtual void InitGameState();
    // The net driver's network number; empty without one.
    virtual FString GetNetworkNumber();
    // NumPlayers + NumTravellingPlayers.
    virtual int32 GetNumPlayers();
    virtual FString GetGameClassPath(const FString& MapName, const FString& Options, const FString& Portal) const;
    // The class InitGame spawns as the game session.
    virtual UClass* GetGameSessionClass() const;

    // ---- login (GameModeLogin.cpp) ----

    // Whether a player may join: a non-empty ErrorMessage (the session's approval) refuses it.
    virtual void PreLogin(const FString& Options, const FString& Address, const FUniqueNetIdRepl& UniqueId,
                          FString& ErrorMessage);
    // Spawns and sets up the controller of a joining player; null with the refusal text.
    virtual APlayerController* Login(UPlayer* NewPlayer, const FString& Portal, const FString& Options,
                                     const FUniqueNetIdRepl& UniqueId, FString& ErrorMessage);
    // Counts the new player and starts it; raises K2_PostLogin.
    virtual void PostLogin(APlayerController* NewPlayer);
    // Script event "K2_PostLogin".
    virtual void K2_PostLogin(APlayerController* NewPlayer);
    // Registers the player, names it and places it at a start; the error text, empty on success.
    virtual FString InitNewPlayer(APlayerController* NewPlayerController, const FUniqueNetIdRepl& UniqueId,
                                  const FString& Options, const FString& Portal = FString());
    // Sends the HUD class and restarts the player (or starts the match) unless it spectates.
    virtual void StartNewPlayer(APlayerController* NewPlayer);
    // Voice handshake and streaming status for a player controller.
    virtual void InitializePlayerClient(AController* C);
    // Whether the player must stay a spectator (its state is only-spectator).
    virtual bool MustSpectate(APlayerController* NewPlayerController) const;
    // Uncounts a leaving player controller and tells the session.
    virtual void Logout(AController* Exiting);
    // Sets the player's name unless NewName is empty.
    virtual void ChangeName(AController* Other, const FString& S, bool bNameChange);
    virtual void CompleteVoiceHandshake(APlayerController* PC);
    // The URL a client is sent to for LevelName; empty in the base.
    virtual FString GetRedirectURL(const FString& LevelName) const { return FString(); }
    // A connection without a player controller was lost; nothing here.
    virtual void NotifyPendingConnectionLost() {}

    // ---- player starts and spawning (GameModeLogin.cpp) ----

    // Spawns PlayerControllerClass; null when it is not a player-controller class.
    virtual APlayerController* SpawnPlayerController(const FVector& SpawnLocation, const FRotator& SpawnRotation);
    // DefaultPawnClass when it is a pawn class, else null.
    virtual UClass* GetDefaultPawnClassForController(AController* InController);
    // Hook before possession; empty.
    virtual void PrepareStartSpot(AActor* StartSpot, AController* NewPlayer);
    virtual void AddPlayerStart(APlayerStart* NewPlayerStart);
    virtual void RemovePlayerStart(APlayerStart* RemovedPlayerStart);
    // The default pawn at the start's place and yaw; null when the spawn fails.
    virtual APawn* SpawnDefaultPawnAt(AController* NewPlayer, AActor* StartSpot);
    virtual void ApplyPlayerDefaults(APawn* PlayerPawn);
    // Whether Viewer may spectate ViewTarget's player; any player in the base.
    virtual bool CanSpectate(APlayerController* Viewer, APlayerState* ViewTarget) { return true; }
    // The controller's remembered start spot still resolves.
    virtual bool HasValidStartSpot(AController* Player);
    // A start tagged IncomingName, else the remembered spot, else ChoosePlayerStart, else the
    // first actor of the world.
    virtual AActor* FindPlayerStart(AController* Player, const FString& IncomingName = FString());
    // A play-in-editor start at once; else a random free start, else a random usable one.
    virtual AActor* ChoosePlayerStart(AController* Player);
    // Whether the player may be restarted now (match in progress, controller ready).
    virtual bool PlayerCanRestart(APlayerController* Player);
    // Gives the controller a pawn at a start and possesses it.
    virtual void RestartPlayer(AController* NewPlayer);
    // Body of the looping match timer; empty in the base.
    virtual void TickMatchClock();
    // Script function: FindPlayerStart with no incoming name.
    AActor* K2_FindPlayerStart(AController* Player);

    // How a pawn fits at a start: free, usable after moving it to a nearby free spot, or not.
    enum class EStartFit : uint8
    {
        Free,
        Usable,
        Blocked,
    };
    // The choice of ChoosePlayerStart among Starts as Fit classifies them: the first
    // play-in-editor start at once; else a free start, else a usable one, picked by RandomValue
    // (0..32767); null when none fits.
    static APlayerStart* PickPlayerStart(const TArray<APlayerStart*>& Starts,
                                         const FSingleDelegate<EStartFit(APlayerStart*)>& Fit, int32 RandomValue);
    // Index among Count candidates for a value of the engine's 15-bit random source
    // (0..32767); always below Count.
    static int32 RandomIndexFromValue(int32 RandomValue, int32 Count);

    // ---- options (GameMode.cpp) ----
    // An option text is a sequence of "?Key=Value" or "?Key"; keys compare without case.

    // Takes the first option (without its "?") off Options; false when Options does not begin
    // with "?".
    static bool TakeOption(FString& Options, FString& Result);
    static void SplitKeyValue(const FString& Pair, FString& Key, FString& Value);
    static bool ContainsOption(const FString& Options, const FString& InKey);
    // The first match's value; empty when absent.
    static FString OptionValue(const FString& Options, const FString& InKey);
    // The leading decimal integer of the value (0 without digits, saturated at the int32
    // limits); the default only when the value is empty or absent.
    static int32 OptionAsInt(const FString& Options, const FString& InKey, int32 DefaultValue);

    // ---- kept players and streaming status, as far as login needs them ----

    // A returning player takes back its kept player state; false when none matches.
    virtual bool FindInactivePlayer(APlayerController* PC);
    // The controller's restored player state takes over from OldPlayerState.
    virtual void OverridePlayerState(APlayerController* PC, APlayerState* OldPlayerState);
    // Sends a joining remote client the world's map change and streaming levels.
    virtual void ReplicateStreamingStatus(APlayerController* PC);

    // ---- pausing, cheats and kept player states, as far as player controllers need them
    // (GameModePausing.cpp) ----
    // Pausing is allowed for Controller: bPauseable or a standalone game.
    virtual bool AllowPausing(APlayerController* Controller = nullptr);
    // Cheats are allowed in a standalone game.
    virtual bool AllowCheats(APlayerController* Controller);
    // Adds a pauser; the first pauser's player state becomes the world settings' Pauser.
    virtual bool SetPause(APlayerController* Controller, FCanUnpause CanUnpauseDelegate = FCanUnpause());
    // Drops the pausers that agree to go on (and those whose delegate is gone); the game runs
    // again once none is left.
    virtual bool ClearPause();
    // Drops every pauser Object added; a leaving Pauser hands the role on.
    virtual void RemovePausersOwnedBy(UObject* Object);
    // Keeps a copy of a leaving player's state (at most 16, oldest dropped first), then
    // destroys the state.
    virtual void AddInactivePlayer(APlayerState* PlayerState, APlayerController* PC);
    struct FPauser
    {
        FCanUnpause CanUnpause;
        // The controller that paused; its pausers leave with it.
        TWeakObjectPtr<UObject> Owner;
    };
    TArray<FPauser> Pausers;

    // ---- travel and map changes (GameModeTravel.cpp) ----
    // A pending map change is about to swap PendingMapName in for CurrentMapName / has been
    // committed. The base does nothing.
    virtual void PreCommitMapChange(const FString& PreviousMapName, const FString& NextMapName);
    virtual void PostCommitMapChange();
    // Whether server travel parses its URL as absolute; false in the base.
    virtual bool UsesAbsoluteTravel() const { return false; }
    // Takes the server to URL: tells every client and then travels seamlessly or on the next
    // travel tick. A short package name is refused and the travel does not proceed.
    virtual void ProcessServerTravel(const FString& URL, bool bAbsolute = false);
    // Sends remote players to URL and lets local ones prepare; the last local controller.
    virtual APlayerController* ProcessClientTravel(FString& URL, FGuid NextMapGuid, bool bSeamless, bool bAbsolute);
    virtual void SendPlayerToURL(APlayerController* Controller, const FString& URL);
    // Appends the actors that move with a seamless travel: the player states, and on the way
    // to the transition map also the game state and the game session.
    virtual void CollectTravellingActors(bool bToTransition, TArray<AActor*>& ActorList);
    // The destination world of a seamless travel is ready; runs before StartGamePlay. Counts
    // the travelling players and takes over those whose clients have loaded the world.
    virtual void ResumeAfterSeamlessTravel();
    // Takes over a controller that arrived by seamless travel: a player controller of another
    // class than PlayerControllerClass is replaced (C then names the new one), others get a
    // fresh player state; then it starts at a player start and joins the game.
    void HandleTravelledPlayer(AController*& C);
    // Moves the player of OldPC to NewPC; a local player's old controller goes at once, a
    // connection's waits for the connection to take the swap.
    void SwapPlayerControllers(APlayerController* OldPC, APlayerController* NewPC);
    // The controller views itself again.
    void ResetViewTarget(APlayerController* PC);
    // Server-travels to the current map ("?Restart") unless the session refuses or the match
    // is leaving its map.
    virtual void RequestRestart();
    // Resets every controller (telling player controllers' clients), every other actor
    // ShouldResetActor accepts, the mode itself, then raises the level script's LevelReset.
    virtual void ResetLevel();
    virtual bool ShouldResetActor(AActor* ActorToReset) { return true; }
    // Sends every player back to the main menu through the game session.
    virtual void ReturnAllToMainMenu();

    // ---- messages (GameModeTravel.cpp) ----
    // Every player controller gets Msg as a team message from Sender's player state.
    virtual void Broadcast(AActor* Sender, const FString& Msg, FName Type = NAME_None);
    // Every player controller gets the localized message; Sender is not passed on.
    virtual void BroadcastLocalMessage(AActor* Sender, UClass* Message, int32 Switch = 0,
                                       APlayerState* RelatedPlayerState_1 = nullptr,
                                       APlayerState* RelatedPlayerState_2 = nullptr,
                                       UObject* OptionalObject = nullptr);

    // The game mode class a map runs with; the base answers its own class.
    virtual UClass* GetGameModeClass(const FString& MapName, const FString& Options, const FString& Portal) const;
    // The class name an alias of GameModeClassAliases stands for, else ShortName itself.
    static FString GetFullGameClassName(const FString& ShortName);

    // ---- player counters ----
    // Each counted controller remembers which counter it raised, so that uncounting lowers
    // that one (never below 0) and a controller that was never counted lowers none.

    enum class EPlayerCount : uint8
    {
        Player,
        Spectator,
        Travelling,
    };
    // Raises the counter As for C; a controller already counted moves from its old counter.
    void AddToPlayerCount(AController* C, EPlayerCount As);
    // Lowers the counter C raised; false when C was never counted.
    bool RemoveFromPlayerCount(AController* C);

private:
    TMap<TWeakObjectPtr<AController>, EPlayerCount> CountedControllers;
    // Debug placement of the "BugLoc" / "BugRot" options: every player controller with a cheat
    // manager is moved there.
    void TeleportPlayersToBugLocation(const FString& BugLoc, const FString& BugRot);
};
