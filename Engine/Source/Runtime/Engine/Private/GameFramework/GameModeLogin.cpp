// Admission of joining players (PreLogin, Login, PostLogin, Logout), player starts, and the
// spawning and possession of a player's pawn.
//
// The choice among player starts is split in two: ChoosePlayerStart classifies every start
// against the world (free, usable after adjustment, blocked), and PickPlayerStart makes the
// choice from that classification and one value of the engine's 15-bit random source, so the
// choice itself can be driven without collision geometry.

#include "GameFramework/GameMode.h"
#include "PlayerControllerIteration.h"

#include "Components/SceneComponent.h"
#include "Engine/ChildConnection.h"
#include "Engine/Level.h"
#include "Engine/LevelStreaming.h"
#include "Engine/LocalPlayer.h"
#include "Engine/NetConnection.h"
#include "Engine/Player.h"
#include "Engine/World.h"
#include "EngineStaticNames.h"
#include "GameFramework/CheatManager.h"
#include "GameFramework/GameSession.h"
#include "GameFramework/GameState.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerStart.h"
#include "GameFramework/PlayerState.h"
#include "Logging/LogMacros.h"
#include "Math/MathUtility.h"
#include "UObject/Class.h"
#include "UObject/Function.h"
#include "UObject/Package.h"

VT_DEFINE_LOG_CATEGORY_STATIC(LogGameModeLogin, Log, VeryVerbose);

namespace
{
    // Where an actor stands: its root component's world placement, zero without a root.
    void GetStartPlacement(const AActor* Start, FVector& OutLocation, FRotator& OutRotation)
    {
        const USceneComponent* Root = Start != nullptr ? Start->GetRootComponent() : nullptr;
        OutLocation = Root != nullptr ? Root->GetComponentLocation() : FVector(0.f, 0.f, 0.f);
        OutRotation = Root != nullptr ? Root->GetComponentRotation() : FRotator(0.f, 0.f, 0.f);
    }

    // The text before the first ":" (the address without its port); the whole text when it has
    // no ":" or begins with one.
    FString AddressWithoutPort(const FString& Address)
    {
        const int32 Colon = Address.FindChar(TEXT(':'));
        return Colon > 0 ? Address.Left(Colon) : Address;
    }

    const FString& MissingSessionText()
    {
        // The function-local static builds the text once and hands the same object to every
        // caller, so the returned reference stays valid.
        static const FString Text(TEXT("The game mode has no game session"));
        return Text;
    }
}

// ---------------------------------------------------------------- login

void AGameMode::PreLogin(const FString& Options, const FString& Address, const FUniqueNetIdRepl& UniqueId,
                         FString& ErrorMessage)
{
    (void)Address;
    (void)UniqueId;
    // Without a session no join can be approved, so the join is refused with the shared text.
    if (GameSession == nullptr)
    {
        VT_LOG(LogGameModeLogin, Warning, TEXT("PreLogin: %s has no game session; refusing the join"), *GetName());
        ErrorMessage = MissingSessionText();
        return;
    }
    // An empty message from the session means the join is approved; any text refuses it.
    ErrorMessage = GameSession->ApproveLogin(Options);
}

APlayerController* AGameMode::Login(UPlayer* NewPlayer, const FString& Portal, const FString& Options,
                                    const FUniqueNetIdRepl& UniqueId, FString& ErrorMessage)
{
    (void)NewPlayer;
    if (GameSession == nullptr)
    {
        VT_LOG(LogGameModeLogin, Warning, TEXT("Login: %s has no game session; refusing the join"), *GetName());
        ErrorMessage = MissingSessionText();
        return nullptr;
    }
    // Login asks for approval again, so a refusal stops it before any controller is spawned.
    ErrorMessage = GameSession->ApproveLogin(Options);
    if (!ErrorMessage.IsEmpty())
    {
        return nullptr;
    }

    // The controller is spawned at the origin; its real placement is set from the player start in
    // InitNewPlayer.
    APlayerController* NewPlayerController = SpawnPlayerController(FVector(0.f, 0.f, 0.f), FRotator(0.f, 0.f, 0.f));
    if (NewPlayerController == nullptr)
    {
        VT_LOG(LogGameModeLogin, Log, TEXT("Login: Couldn't spawn player controller of class %s"),
               PlayerControllerClass != nullptr ? *PlayerControllerClass->GetName() : TEXT("None"));
        ErrorMessage = TEXT("Failed to spawn player controller");
        return nullptr;
    }

    // A refused controller stays: the caller's failure path cleans the connection up.
    ErrorMessage = InitNewPlayer(NewPlayerController, UniqueId, Options, Portal);
    if (!ErrorMessage.IsEmpty())
    {
        return nullptr;
    }

    // Either the option "SpectatorOnly=1" (case ignored) or MustSpectate makes the player
    // spectator-only; any other SpectatorOnly value does not.
    if (OptionValue(Options, TEXT("SpectatorOnly")).Equals(TEXT("1"), ESearchCase::IgnoreCase)
        || MustSpectate(NewPlayerController))
    {
        NewPlayerController->BecomeSpectatorOnly();
    }
    return NewPlayerController;
}

FString AGameMode::InitNewPlayer(APlayerController* NewPlayerController, const FUniqueNetIdRepl& UniqueId,
                                 const FString& Options, const FString& Portal)
{
    if (NewPlayerController == nullptr)
    {
        return TEXT("Failed to spawn player controller");
    }
    if (GameSession != nullptr)
    {
        // Only the key's presence is tested, so any value, an empty one included, passes as true.
        GameSession->RegisterPlayer(NewPlayerController, UniqueId, ContainsOption(Options, TEXT("bIsFromInvite")));
    }

    // Names are cut to 20 characters. An absent or empty name becomes DefaultPlayerName followed
    // by the player id, e.g. "Player" and id 7 give "Player7"; the id is 0 without a player state.
    FString InName = OptionValue(Options, TEXT("Name")).Left(20);
    if (InName.IsEmpty())
    {
        const int32 PlayerId =
            NewPlayerController->PlayerState != nullptr ? NewPlayerController->PlayerState->PlayerId : 0;
        InName = FString::Printf(TEXT("%s%i"), *DefaultPlayerName, PlayerId);
    }
    // ChangeName ignores empty names. The fallback above always has at least the id's digits, so a
    // name is always applied when a player state exists.
    ChangeName(NewPlayerController, InName, false);

    // Portal is used as a player start tag. FindPlayerStart then falls back to the remembered
    // spot, a chosen start, and finally any actor.
    AActor* const StartSpot = FindPlayerStart(NewPlayerController, Portal);
    if (StartSpot == nullptr)
    {
        return TEXT("Failed to find PlayerStart");
    }
    FVector Location;
    FRotator Rotation;
    GetStartPlacement(StartSpot, Location, Rotation);
    // Roll is dropped so the controller's initial rotation is level.
    Rotation.Roll = 0.f;
    NewPlayerController->SetInitialLocationAndRotation(Location, Rotation);
    // The spot is remembered so that later FindPlayerStart calls for this controller return it
    // through HasValidStartSpot while it lives.
    NewPlayerController->SpawnSpot = StartSpot;
    return FString();
}

void AGameMode::PostLogin(APlayerController* NewPlayer)
{
    if (NewPlayer == nullptr)
    {
        return;
    }
    UWorld* World = GetWorld();
    APlayerState* PlayerState = NewPlayer->PlayerState;

    // Each player lands in one counter: spectators first, then players already in the world
    // (seamless travel or a loaded client), otherwise travelling. GetNumPlayers counts the last
    // two.
    const bool bOnlySpectator = PlayerState != nullptr && PlayerState->bOnlySpectator;
    if (bOnlySpectator)
    {
        AddToPlayerCount(NewPlayer, EPlayerCount::Spectator);
    }
    else if ((World != nullptr && World->IsSeamlessTravelActive()) || NewPlayer->HasClientLoadedWorld())
    {
        AddToPlayerCount(NewPlayer, EPlayerCount::Player);
    }
    else
    {
        AddToPlayerCount(NewPlayer, EPlayerCount::Travelling);
    }

    if (PlayerState != nullptr)
    {
        const FString Address =
            NewPlayer->NetConnection != nullptr ? NewPlayer->NetConnection->LowLevelGetRemoteAddress(true) : FString();
        // The port is stripped so that a reconnect from a different port still matches in
        // FindInactivePlayer. The address must be saved before that call because matching compares
        // it.
        PlayerState->SavedNetworkAddress = AddressWithoutPort(Address);
    }

    // This may replace NewPlayer's player state, so the code below reads NewPlayer->PlayerState
    // again instead of the local pointer.
    FindInactivePlayer(NewPlayer);
    // This runs after the count above. A first player counted as Player makes NumPlayers positive,
    // which can begin a waiting match inside StartNewPlayer.
    StartNewPlayer(NewPlayer);

    if (UPlayer* Player = Cast<UPlayer>(NewPlayer->Player))
    {
        // The player's current net speed becomes the client's bandwidth cap.
        NewPlayer->ClientCapBandwidth(Player->CurrentNetSpeed);
    }

    InitializePlayerClient(NewPlayer);

    if (NewPlayer->PlayerState != nullptr && NewPlayer->PlayerState->bOnlySpectator)
    {
        NewPlayer->ClientGotoState(APlayerController::NAME_Spectating());
    }

    if (GameSession != nullptr)
    {
        GameSession->PostLogin(NewPlayer);
        // Network voice is enabled on the client only when the session does not require
        // push-to-talk.
        NewPlayer->ClientEnableNetworkVoice(!GameSession->RequiresPushToTalk());
    }

    // The script event comes last, after the session has seen the player.
    K2_PostLogin(NewPlayer);
}

void AGameMode::K2_PostLogin(APlayerController* NewPlayer)
{
    // Script event: only a script class of the mode has a function of this name.
    if (UFunction* Function = FindFunction(FName(TEXT("K2_PostLogin"))))
    {
        // The struct mirrors the event's single parameter, and InvokeWithParams receives its
        // address.
        struct FParms
        {
            APlayerController* NewPlayer;
        } Parms{NewPlayer};
        InvokeWithParams(Function, &Parms);
    }
}

void AGameMode::StartNewPlayer(APlayerController* NewPlayer)
{
    if (NewPlayer == nullptr)
    {
        return;
    }
    // The HUD class is sent to every new player, spectators included, before the spectator return
    // below.
    NewPlayer->ClientSetHUD(HUDClass);

    if (bStartPlayersAsSpectators || (NewPlayer->PlayerState != nullptr && NewPlayer->PlayerState->bOnlySpectator))
    {
        return;
    }
    // In a running match the player is restarted at once. Before the match, a ready waiting mode
    // begins it, and HandleMatchHasStarted then restarts every pawnless controller that
    // PlayerCanRestart allows.
    if (IsMatchInProgress())
    {
        RestartPlayer(NewPlayer);
        if (APawn* Pawn = NewPlayer->Pawn)
        {
            Pawn->ClientSetRotation(Pawn->K2_GetActorRotation());
        }
    }
    else if (MatchState == EngineNames::MatchState::WaitingToStart && IsReadyToStartMatch())
    {
        BeginMatch();
    }
}

void AGameMode::InitializePlayerClient(AController* C)
{
    // Only player controllers get the voice handshake and the streaming status; other controllers
    // are ignored.
    if (APlayerController* PC = Cast<APlayerController>(C))
    {
        CompleteVoiceHandshake(PC);
        ReplicateStreamingStatus(PC);
    }
}

void AGameMode::CompleteVoiceHandshake(APlayerController* PC)
{
    if (PC != nullptr)
    {
        // The server-side flag is set before the client is told.
        PC->VoiceMutes.bHasVoiceHandshakeCompleted = true;
        PC->ClientVoiceHandshakeComplete();
    }
}

bool AGameMode::MustSpectate(APlayerController* NewPlayerController) const
{
    // Login uses this test to make a player spectator-only. A null controller or player state
    // gives false.
    return NewPlayerController != nullptr && NewPlayerController->PlayerState != nullptr
           && NewPlayerController->PlayerState->bOnlySpectator;
}

void AGameMode::Logout(AController* Exiting)
{
    // Only player controllers are uncounted here; any other controller returns without a change.
    APlayerController* PC = Cast<APlayerController>(Exiting);
    if (PC == nullptr)
    {
        return;
    }
    RemoveFromPlayerCount(PC);
    if (GameSession != nullptr)
    {
        GameSession->NotifyLogout(PC);
    }
}

void AGameMode::ChangeName(AController* Other, const FString& S, bool bNameChange)
{
    (void)bNameChange;
    // bNameChange is ignored. An empty name or a missing player state leaves the name unchanged.
    if (Other != nullptr && Other->PlayerState != nullptr && !S.IsEmpty())
    {
        Other->PlayerState->SetPlayerName(S);
    }
}

// ---------------------------------------------------------------- kept players and streaming

bool AGameMode::FindInactivePlayer(APlayerController* PC)
{
    // Spectator-only players never reclaim a kept state.
    if (PC == nullptr || PC->PlayerState == nullptr || PC->PlayerState->bOnlySpectator)
    {
        return false;
    }
    APlayerState* const CurrentState = PC->PlayerState;
    APlayerState* Kept = nullptr;
    // The index advances only past a live entry that does not match. Removing a null or dying
    // entry shifts the next one into the same index, so such entries are pruned as far as the
    // search reaches.
    for (int32 Index = 0; Index < InactivePlayerArray.Num();)
    {
        APlayerState* Entry = InactivePlayerArray[Index];
        if (Entry == nullptr || Entry->IsPendingKill())
        {
            InactivePlayerArray.RemoveAt(Index);
            continue;
        }
        // A kept state matches when both the saved address and the player name are equal, case
        // ignored. The first match wins and leaves the list.
        if (Entry->SavedNetworkAddress.Equals(CurrentState->SavedNetworkAddress, ESearchCase::IgnoreCase)
            && Entry->PlayerName.Equals(CurrentState->PlayerName, ESearchCase::IgnoreCase))
        {
            Kept = Entry;
            InactivePlayerArray.RemoveAt(Index);
            break;
        }
        ++Index;
    }
    if (Kept == nullptr)
    {
        return false;
    }

    // The controller takes the kept state before OverridePlayerState runs. That call acts on
    // PC->PlayerState, so the kept state is overridden with the new state's data.
    PC->PlayerState = Kept;
    Kept->SetOwner(PC);
    Kept->SetReplicates(true);
    Kept->SetLifeSpan(0.0f);
    OverridePlayerState(PC, CurrentState);
    if (GameState != nullptr)
    {
        // The reclaimed state is added back to the game state's players.
        GameState->AddPlayerState(Kept);
    }

    // The unused new state is marked inactive and its unique id is cleared before it is destroyed.
    CurrentState->bIsInactive = true;
    CurrentState->UniqueId = FUniqueNetIdRepl();
    CurrentState->Destroy();
    return true;
}

void AGameMode::OverridePlayerState(APlayerController* PC, APlayerState* OldPlayerState)
{
    if (PC != nullptr && PC->PlayerState != nullptr)
    {
        PC->PlayerState->OverrideWith(OldPlayerState);
    }
}

void AGameMode::ReplicateStreamingStatus(APlayerController* PC)
{
    // Local players and child connections are skipped; only other players are sent the world's
    // streaming status.
    if (PC == nullptr || Cast<ULocalPlayer>(PC->Player) != nullptr || Cast<UChildConnection>(PC->Player) != nullptr)
    {
        return;
    }
    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return;
    }
    // A committed persistent level is sent as a prepare followed at once by a commit.
    if (!World->CommittedPersistentLevelName.IsNone())
    {
        PC->ClientPrepareMapChange(World->CommittedPersistentLevelName, true, true);
        PC->ClientCommitMapChange();
    }
    if (World->StreamingLevels.Num() > 0)
    {
        for (UObject* Object : World->StreamingLevels)
        {
            if (ULevelStreaming* Level = Cast<ULevelStreaming>(Object))
            {
                PC->ClientUpdateLevelStreamingStatus(Level->GetLevelPackageFName(), Level->bShouldBeLoaded,
                                                     Level->bShouldBeVisible, Level->bShouldBlockOnLoad,
                                                     Level->CurrentLodIndex);
            }
        }
        // One flush follows the status of every streaming level.
        PC->ClientFlushLevelStreaming();
    }
    const int32 NumPreparing = World->PreparingLevelNames.Num();
    for (int32 Index = 0; Index < NumPreparing; ++Index)
    {
        // The first and last flags mark the ends of the list. Three names send (true,false),
        // (false,false), (false,true); a single name sends (true,true).
        PC->ClientPrepareMapChange(World->PreparingLevelNames[Index], Index == 0, Index == NumPreparing - 1);
    }
}

void AGameMode::TeleportPlayersToBugLocation(const FString& BugLoc, const FString& BugRot)
{
    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return;
    }
    ForEachPlayerController(World, [&](APlayerController* PC) {
        // Only controllers that have a cheat manager are moved.
        if (PC->CheatManager != nullptr)
        {
            PC->CheatManager->BugItGoFromText(BugLoc, BugRot);
        }
    });
}

// ---------------------------------------------------------------- player starts and spawning

APlayerController* AGameMode::SpawnPlayerController(const FVector& SpawnLocation, const FRotator& SpawnRotation)
{
    UWorld* World = GetWorld();
    UClass* ControllerClass = PlayerControllerClass;
    // Returns null without a world, or when the class is unset or not a player controller class.
    if (World == nullptr || ControllerClass == nullptr || !ControllerClass->IsChildOf(APlayerController::StaticClass()))
    {
        return nullptr;
    }
    FActorSpawnSettings SpawnSettings;
    SpawnSettings.Instigator = Instigator;
    return Cast<APlayerController>(World->SpawnActor(ControllerClass, &SpawnLocation, &SpawnRotation, SpawnSettings));
}

UClass* AGameMode::GetDefaultPawnClassForController(AController* InController)
{
    (void)InController;
    // The controller is ignored and every player gets the same class. Null is returned when
    // DefaultPawnClass is unset or not a pawn class, and RestartPlayer then spawns no pawn.
    return DefaultPawnClass != nullptr && DefaultPawnClass->IsChildOf(APawn::StaticClass()) ? DefaultPawnClass : nullptr;
}

// RestartPlayer calls this after a pawn exists and before possession. The base version uses
// neither argument.
void AGameMode::PrepareStartSpot(AActor* StartSpot, AController* NewPlayer)
{
    (void)StartSpot;
    (void)NewPlayer;
}

void AGameMode::AddPlayerStart(APlayerStart* NewPlayerStart)
{
    // Adding a start that is already listed changes nothing.
    PlayerStarts.AddUnique(NewPlayerStart);
}

void AGameMode::RemovePlayerStart(APlayerStart* RemovedPlayerStart)
{
    PlayerStarts.Remove(RemovedPlayerStart);
}

APawn* AGameMode::SpawnDefaultPawnAt(AController* NewPlayer, AActor* StartSpot)
{
    UWorld* World = GetWorld();
    UClass* PawnClass = GetDefaultPawnClassForController(NewPlayer);
    if (World == nullptr || PawnClass == nullptr)
    {
        return nullptr;
    }
    FVector Location;
    FRotator StartRotation;
    GetStartPlacement(StartSpot, Location, StartRotation);
    // Only yaw is kept, so the pawn stands upright whatever the start's pitch and roll. A null
    // StartSpot spawns it at the origin with yaw 0.
    const FRotator Rotation(0.f, StartRotation.Yaw, 0.f);
    FActorSpawnSettings SpawnSettings;
    SpawnSettings.Instigator = Instigator;
    return Cast<APawn>(World->SpawnActor(PawnClass, &Location, &Rotation, SpawnSettings));
}

void AGameMode::ApplyPlayerDefaults(APawn* PlayerPawn)
{
    if (PlayerPawn != nullptr)
    {
        // The pawn's player-defaults hook (empty in the base pawn).
        PlayerPawn->PawnHookB();
    }
}

bool AGameMode::HasValidStartSpot(AController* Player)
{
    if (Player == nullptr)
    {
        return false;
    }
    AActor* Spot = Player->SpawnSpot.Get();
    // SpawnSpot is weak, so a destroyed spot reads as null. A spot that is pending kill is
    // rejected too.
    return Spot != nullptr && !Spot->IsPendingKill();
}

AActor* AGameMode::K2_FindPlayerStart(AController* Player)
{
    // This is the script entry point registered for the class, and it searches without a tag.
    return FindPlayerStart(Player, FString());
}

AActor* AGameMode::FindPlayerStart(AController* Player, const FString& IncomingName)
{
    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return nullptr;
    }
    if (!IncomingName.IsEmpty())
    {
        // A non-empty name becomes a tag. The first live start carrying that tag, in level and
        // actor order, wins over every fallback below.
        const FName IncomingPlayerStartTag(*IncomingName);
        for (ULevel* Level : World->Levels)
        {
            if (Level == nullptr)
            {
                continue;
            }
            for (AActor* Actor : Level->Actors)
            {
                APlayerStart* Start = Cast<APlayerStart>(Actor);
                if (Start != nullptr && !Start->IsPendingKill() && Start->PlayerStartTag == IncomingPlayerStartTag)
                {
                    return Start;
                }
            }
        }
    }
    // Otherwise the spot remembered in InitNewPlayer is reused while it lives.
    if (HasValidStartSpot(Player))
    {
        return Player->SpawnSpot.Get();
    }
    if (AActor* Chosen = ChoosePlayerStart(Player))
    {
        return Chosen;
    }
    // As a last resort, the first non-null actor of the first level that has one is returned, and
    // it need not be a player start.
    for (ULevel* Level : World->Levels)
    {
        if (Level == nullptr)
        {
            continue;
        }
        for (AActor* Actor : Level->Actors)
        {
            if (Actor != nullptr)
            {
                return Actor;
            }
        }
    }
    return nullptr;
}

int32 AGameMode::RandomIndexFromValue(int32 RandomValue, int32 Count)
{
    if (Count <= 0)
    {
        return INDEX_NONE;
    }
    // Integer arithmetic: every value of 0..32767 maps below Count, each index gets an equal
    // share (within one value) of the source's range.
    const int64 Value = FMath::Clamp<int64>(RandomValue, 0, 32767);
    // With Count 3, value 10922 gives 32766/32768 = 0 and 32767 gives 98301/32768 = 2.
    // Out-of-range inputs are clamped first, so -5 acts as 0 and 40000 as 32767.
    return int32(Value * int64(Count) / 32768);
}

APlayerStart* AGameMode::PickPlayerStart(const TArray<APlayerStart*>& Starts,
                                         const FSingleDelegate<EStartFit(APlayerStart*)>& Fit, int32 RandomValue)
{
    TArray<APlayerStart*> FreeStarts;
    TArray<APlayerStart*> UsableStarts;
    for (APlayerStart* Start : Starts)
    {
        if (Start == nullptr)
        {
            continue;
        }
        // A PIE start is returned at once without fitting, and starts after it in the list are
        // never classified.
        if (Start->IsA(APlayerStartPIE::StaticClass()))
        {
            return Start;
        }
        switch (Fit.Execute(Start))
        {
        case EStartFit::Free: FreeStarts.Add(Start); break;
        case EStartFit::Usable: UsableStarts.Add(Start); break;
        case EStartFit::Blocked: break;
        }
    }
    // Free starts are preferred, usable ones are taken only when none is free, and blocked ones
    // never. With 2 free and 3 usable starts and RandomValue 20000, the index is 40000/32768 = 1,
    // the second free start.
    const TArray<APlayerStart*>& Candidates = FreeStarts.Num() > 0 ? FreeStarts : UsableStarts;
    if (Candidates.Num() == 0)
    {
        // Null is returned when the list is empty or every start is blocked.
        return nullptr;
    }
    return Candidates[RandomIndexFromValue(RandomValue, Candidates.Num())];
}

AActor* AGameMode::ChoosePlayerStart(AController* Player)
{
    (void)Player;
    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return nullptr;
    }
    APawn* PawnToFit = nullptr;
    // The starts are tested against the pawn class's default object, so no pawn is spawned for the
    // test; the object stays null without a valid pawn class.
    if (DefaultPawnClass != nullptr && DefaultPawnClass->IsChildOf(APawn::StaticClass()))
    {
        PawnToFit = DefaultPawnClass->GetDefaultObject<APawn>();
    }
    const FSingleDelegate<EStartFit(APlayerStart*)> Fit =
        FSingleDelegate<EStartFit(APlayerStart*)>::CreateLambda([World, PawnToFit](APlayerStart* Start) {
            FVector Location;
            FRotator Rotation;
            GetStartPlacement(Start, Location, Rotation);
            if (!World->EncroachingBlockingGeometry(PawnToFit, Location, Rotation))
            {
                return EStartFit::Free;
            }
            return World->FindFreeSpotForActor(PawnToFit, Location, Rotation) ? EStartFit::Usable : EStartFit::Blocked;
        });
    // FMath::Rand supplies the one random value that PickPlayerStart spreads over the candidates.
    // The lambda is only called within this call, so the captured World pointer is not used after
    // it returns.
    return PickPlayerStart(PlayerStarts, Fit, FMath::Rand());
}

bool AGameMode::PlayerCanRestart(APlayerController* Player)
{
    // A restart is allowed only during a running match and never for a controller being destroyed;
    // the controller then decides for itself.
    if (!IsMatchInProgress() || Player == nullptr || Player->bPendingKillPending || Player->IsPendingKill())
    {
        return false;
    }
    return Player->IsReadyToRestart();
}

void AGameMode::RestartPlayer(AController* NewPlayer)
{
    if (NewPlayer == nullptr || NewPlayer->bPendingKillPending || NewPlayer->IsPendingKill())
    {
        return;
    }
    // Spectator-only players are never given a pawn.
    if (NewPlayer->PlayerState != nullptr && NewPlayer->PlayerState->bOnlySpectator)
    {
        return;
    }

    AActor* StartSpot = FindPlayerStart(NewPlayer, FString());
    // When no start is found, the remembered spawn spot is used if it is still valid. Otherwise
    // the restart stops with a warning and no pawn.
    if (StartSpot == nullptr)
    {
        if (!HasValidStartSpot(NewPlayer))
        {
            VT_LOG(LogGameModeLogin, Warning, TEXT("RestartPlayer: no player start for %s"), *NewPlayer->GetName());
            return;
        }
        StartSpot = NewPlayer->SpawnSpot.Get();
    }

    // A pawn is spawned only when the controller has none and a pawn class exists; an existing
    // pawn is reused.
    if (NewPlayer->Pawn == nullptr && GetDefaultPawnClassForController(NewPlayer) != nullptr)
    {
        NewPlayer->AssignPawn(SpawnDefaultPawnAt(NewPlayer, StartSpot));
    }
    // A failed spawn and a missing pawn class both end here with OnPawnSpawnFailed.
    if (NewPlayer->Pawn == nullptr)
    {
        NewPlayer->OnPawnSpawnFailed();
        return;
    }

    PrepareStartSpot(StartSpot, NewPlayer);
    NewPlayer->Possess(NewPlayer->Pawn);
    // Possession can leave the controller without a pawn, so the check is repeated.
    if (NewPlayer->Pawn == nullptr)
    {
        NewPlayer->OnPawnSpawnFailed();
        return;
    }

    APawn* const Pawn = NewPlayer->Pawn;
    // The client is told the pawn's actual rotation.
    NewPlayer->ClientSetRotation(Pawn->K2_GetActorRotation(), true);
    FVector StartLocation;
    FRotator NewControllerRot;
    // The control rotation comes from the start, not the pawn, with roll zeroed.
    GetStartPlacement(StartSpot, StartLocation, NewControllerRot);
    NewControllerRot.Roll = 0.f;
    NewPlayer->SetControlRotation(NewControllerRot);
    // Player defaults are applied last, once the pawn is possessed and placed.
    ApplyPlayerDefaults(Pawn);
}

bool APlayerController::HasClientLoadedCurrentWorld()
{
    UNetConnection* Connection = Cast<UNetConnection>(Player);
    UWorld* World = GetWorld();
    if (Connection == nullptr || World == nullptr)
    {
        // A player that is not a net connection, or a controller outside any world, counts as
        // having loaded the world.
        return true;
    }
    // Otherwise the connection's world package name must equal the name of the package that holds
    // this world.
    return Connection->WorldPackageName == World->GetOutermost()->GetFName();
}
