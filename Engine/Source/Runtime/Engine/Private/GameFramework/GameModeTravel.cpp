// The game mode's steps around travel and map changes: server travel (seamless or on the next
// travel tick), telling the clients where to go, the actors that move with a seamless travel
// and the hand-over of the players that arrive by it; restart, level reset, the return to the
// main menu and the broadcasts to every player.
#include "GameFramework/GameMode.h"

#include "Camera/CameraTypes.h"
#include "Engine/ChildConnection.h"
#include "Engine/Engine.h"
#include "Engine/Level.h"
#include "Engine/LevelScriptActor.h"
#include "Engine/LocalPlayer.h"
#include "Engine/NetConnection.h"
#include "Engine/World.h"
#include "EngineGlobals.h"
#include "GameFramework/GameSession.h"
#include "EngineStaticNames.h"
#include "GameFramework/GameState.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "PlayerControllerIteration.h"
#include "GameFramework/PlayerState.h"

#include "Internationalization/Text.h"
#include "Logging/LogMacros.h"
#include "UObject/Function.h"
#include "UObject/Class.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"
#include "UObject/Package.h"

VT_DEFINE_LOG_CATEGORY_STATIC(LogGameModeTravel, Log, VeryVerbose);

namespace
{
// After this much game time (48 hours) a server always travels without seamless travel.
constexpr float MaxSeamlessTravelGameTime = 172800.0f;
}

void AGameMode::PreCommitMapChange(const FString& PreviousMapName, const FString& NextMapName)
{
}

void AGameMode::PostCommitMapChange()
{
}

// Works out the next map, refuses short package names, then leaves the map, tells every client and
// either travels seamlessly at once or records the URL for the travel tick.
void AGameMode::ProcessServerTravel(const FString& URL, bool bAbsolute)
{
    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return;
    }

    FString NextMapName;
    // "?restart" in any letter case reloads the current map, using its package name without the
    // play-in-editor prefix.
    if (URL.ToUpper().Contains(TEXT("?RESTART"), ESearchCase::CaseSensitive))
    {
        NextMapName = World->StripPlayInEditorPrefix(World->GetOutermost()->GetName());
    }
    else
    {
        const int32 OptionsAt = URL.Find(TEXT("?"), ESearchCase::CaseSensitive);
        // Everything before the first "?" is the map. Example: "/Game/Maps/Arena?listen" gives
        // "/Game/Maps/Arena".
        NextMapName = OptionsAt == INDEX_NONE ? URL : URL.Left(OptionsAt);
    }
    // Refused before the match leaves its map: a travel that cannot happen must not end the
    // match, nor stay recorded for the travel tick to carry out.
    if (!NextMapName.StartsWith(TEXT("/"), ESearchCase::CaseSensitive))
    {
        VT_LOG(LogGameModeTravel, Warning, TEXT("ProcessServerTravel: %s: Short package names are not supported."), *URL);
        // The recorded URL is cleared only when it is this same URL, so a different pending travel
        // is left alone.
        if (World->NextTravelURL == URL)
        {
            World->NextTravelURL.Empty();
        }
        return;
    }

    // Reached only after the name check, so a refused travel leaves the match state as it was.
    EnterLeavingMap();
    // Seamless travel needs bUseSeamlessTravel and less than 48 hours of game time; otherwise
    // clients get a plain travel.
    const bool bSeamless = bUseSeamlessTravel && World->GetTimeSeconds() < MaxSeamlessTravelGameTime;
    // Without an engine, the clients receive an empty guid.
    const FGuid NextMapGuid = GEngine != nullptr ? GEngine->GetPackageGuid(FName(*NextMapName)) : FGuid();

    // ProcessClientTravel takes the URL by non-const reference, so it gets a copy and the caller's
    // URL is what is recorded below.
    FString ClientURL = URL;
    ProcessClientTravel(ClientURL, NextMapGuid, bSeamless, bAbsolute);

    // Seamless travel uses the recorded URL right away and then clears it. Otherwise it stays for
    // the travel tick.
    World->NextTravelURL = URL;
    if (bSeamless)
    {
        World->TravelSeamlessly(World->NextTravelURL, bAbsolute);
        World->NextTravelURL.Empty();
    }
    else if (World->GetNetMode() != NM_DedicatedServer && World->GetNetMode() != NM_ListenServer)
    {
        // A server keeps its countdown so that the clients can start travelling first.
        World->ServerTravelCountdown = 0.0f;
    }
}

// Remote controllers are told to travel, always relative and with the map guid. Local ones only
// get BeforeClientTravel, which honours bAbsolute. Returns the last local controller visited, or
// null.
APlayerController* AGameMode::ProcessClientTravel(FString& URL, FGuid NextMapGuid, bool bSeamless, bool bAbsolute)
{
    APlayerController* LocalController = nullptr;
    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return nullptr;
    }
    // ClientTravel may change the list.
    ForEachPlayerController(World, [&](APlayerController* Controller) {
        // A controller whose player is a net connection is treated as remote.
        if (Cast<UNetConnection>(Controller->Player) != nullptr)
        {
            Controller->ClientTravel(URL, TRAVEL_Relative, bSeamless, NextMapGuid);
        }
        else
        {
            LocalController = Controller;
            Controller->BeforeClientTravel(URL, bAbsolute ? TRAVEL_Absolute : TRAVEL_Relative, bSeamless);
        }
    });
    return LocalController;
}

// Always a relative, non-seamless travel with an empty guid; a null controller is ignored.
void AGameMode::SendPlayerToURL(APlayerController* Controller, const FString& URL)
{
    if (Controller != nullptr)
    {
        Controller->ClientTravel(URL, TRAVEL_Relative, false, FGuid());
    }
}

// Appends to ActorList without clearing it. Player states always travel; the game state and
// session travel only to the transition map.
void AGameMode::CollectTravellingActors(bool bToTransition, TArray<AActor*>& ActorList)
{
    if (GameState != nullptr)
    {
        for (APlayerState* State : GameState->PlayerArray)
        {
            ActorList.Add(State);
        }
    }
    if (bToTransition)
    {
        if (GameState != nullptr)
        {
            ActorList.Add(GameState);
        }
        if (GameSession != nullptr)
        {
            ActorList.Add(GameSession);
        }
    }
}

void AGameMode::ResumeAfterSeamlessTravel()
{
    if (GameSession != nullptr)
    {
        GameSession->PostSeamlessTravel();
    }
    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return;
    }
    // Taking a controller over may change the list.
    const TArray<TWeakObjectPtr<AController>> Controllers = World->ControllerRefs;
    for (const TWeakObjectPtr<AController>& Weak : Controllers)
    {
        AController* C = Weak.Get();
        if (C == nullptr || C->PlayerState == nullptr)
        {
            continue;
        }
        if (APlayerController* PC = Cast<APlayerController>(C))
        {
            // Spectator-only players are counted as spectators and the rest as travelling, before
            // any hand-over.
            AddToPlayerCount(PC, PC->PlayerState->bOnlySpectator ? EPlayerCount::Spectator : EPlayerCount::Travelling);
            // A client still loading is taken over when it reports the loaded world.
            if (PC->HasClientLoadedWorld())
            {
                HandleTravelledPlayer(C);
            }
        }
        else
        {
            // Controllers that are not player controllers are handed over at once.
            HandleTravelledPlayer(C);
        }
    }
}

// C is taken by reference because a player controller of the wrong class is replaced, and the
// caller's pointer then points to the replacement.
void AGameMode::HandleTravelledPlayer(AController*& C)
{
    UWorld* World = GetWorld();
    if (C == nullptr || World == nullptr)
    {
        return;
    }
    APlayerController* PC = Cast<APlayerController>(C);
    // A PlayerControllerClass that is not a player controller subclass counts as none, so every
    // player controller then differs and is handled as the wrong class.
    UClass* ModeControllerClass =
        PlayerControllerClass != nullptr && PlayerControllerClass->IsChildOf(APlayerController::StaticClass()) ? PlayerControllerClass : nullptr;
    if (PC != nullptr && PC->GetClass() != ModeControllerClass)
    {
        if (PC->Player != nullptr)
        {
            // The replacement spawns at the old controller's focal location and control rotation.
            APlayerController* NewPC = SpawnPlayerController(PC->GetFocalLocation(), PC->GetControlRotation());
            if (NewPC == nullptr)
            {
                VT_LOG(LogGameModeTravel, Warning, TEXT("Could not replace the travelled controller %s"), *PC->GetName());
                // If the spawn fails, the old controller is destroyed and the player is not
                // started.
                PC->Destroy();
                return;
            }
            PC->DestroySilentAudioComponents();
            PC->OnSeamlessTravelTo(NewPC);
            NewPC->OnSeamlessTravelFrom(PC);
            // Moves the player and connection to NewPC; SwapPlayerControllers decides when the old
            // controller goes.
            SwapPlayerControllers(PC, NewPC);
            // The travelling count the old controller held goes with it.
            RemoveFromPlayerCount(PC);
            PC = NewPC;
            C = NewPC;
        }
        else
        {
            // Nobody plays through a controller without a player: it is neither started nor
            // counted.
            RemoveFromPlayerCount(PC);
            PC->Destroy(false, true);
            return;
        }
    }
    else if (APlayerState* OldState = C->PlayerState)
    {
        // A controller already of the right class keeps itself but gets a fresh player state. The
        // old state is reset first and then passes its data on through SeamlessTravelTo.
        OldState->Reset();
        C->CreatePlayerState();
        // Without a fresh state (a client world makes none) the old one stays.
        if (C->PlayerState != nullptr && C->PlayerState != OldState)
        {
            OldState->SeamlessTravelTo(C->PlayerState);
            OldState->Destroy(false, true);
        }
        else
        {
            // Puts the old state back when CreatePlayerState left none or left the old one.
            C->PlayerState = OldState;
        }
    }

    // If no start is found, the location and rotation are left untouched.
    if (AActor* Start = FindPlayerStart(C, FString()))
    {
        const FRotator StartRotation = Start->K2_GetActorRotation();
        // Only the start's yaw is kept; pitch and roll are zeroed.
        C->SetInitialLocationAndRotation(Start->K2_GetActorLocation(), FRotator(0.0f, StartRotation.Yaw, 0.0f));
        C->SpawnSpot = Start;
    }

    if (PC != nullptr)
    {
        PC->LastCompletedSeamlessTravelCount = PC->SeamlessTravelCount;
        PC->DestroySilentAudioComponents();
        if (PC->PlayerCameraManager == nullptr)
        {
            PC->CreateCameraManager();
        }
        ResetViewTarget(PC);
        // Spectator-only players start without a player count. Everyone else is counted, marked
        // waiting, put into spectating on both server and client, and then started.
        if (PC->PlayerState != nullptr && PC->PlayerState->bOnlySpectator)
        {
            PC->BecomeSpectatorOnly();
            StartNewPlayer(PC);
        }
        else
        {
            AddToPlayerCount(PC, EPlayerCount::Player);
            PC->bWaitingToPlay = true;
            PC->SwitchState(APlayerController::NAME_Spectating());
            PC->ClientGotoState(APlayerController::NAME_Spectating());
            StartNewPlayer(PC);
        }
    }
    else
    {
        // Controllers that are not player controllers only add to the bot count.
        ++NumBots;
    }
    // Runs for every controller that reaches this point, bots included.
    InitializePlayerClient(C);
}

// Passes the old controller's player, net index, connection and remote role to the new one.
// Nothing happens if either controller is null or pending kill, or if the old one has no player.
void AGameMode::SwapPlayerControllers(APlayerController* OldPC, APlayerController* NewPC)
{
    if (OldPC == nullptr || NewPC == nullptr || OldPC->IsPendingKill() || NewPC->IsPendingKill() || OldPC->Player == nullptr)
    {
        return;
    }
    UObject* Player = OldPC->Player;
    NewPC->NetPlayerIndex = OldPC->NetPlayerIndex;
    NewPC->AttachPlayer(Player);
    NewPC->NetConnection = OldPC->NetConnection;
    NewPC->CopyRemoteRoleFrom(OldPC);
    if (UNetConnection* Connection = Cast<UNetConnection>(Player))
    {
        // For a remote player the old controller is kept and only remembers the connection; a
        // local player's old controller is destroyed at once.
        OldPC->PendingSwapConnection = Connection;
    }
    else
    {
        OldPC->Destroy(false, true);
    }
}

void AGameMode::ResetViewTarget(APlayerController* PC)
{
    FViewTargetTransitionParams Blend;
    Blend.BlendTime = 0.0f;
    Blend.BlendFunction = VTBlend_Cubic;
    Blend.BlendExp = 2.0f;
    Blend.bLockOutgoing = false;
    // With zero blend time the cut to the controller's own view is immediate, whatever the blend
    // function.
    PC->ChangeViewTarget(PC, Blend);
}

// ---------------------------------------------------------------- restart and reset

void AGameMode::RequestRestart()
{
    // Ignored while leaving the map or when the session refuses. Otherwise it travels to
    // "?Restart", which ProcessServerTravel reads as the current map.
    UWorld* World = GetWorld();
    if (World == nullptr || MatchState == EngineNames::MatchState::LeavingMap)
    {
        return;
    }
    if (GameSession != nullptr && !GameSession->CanRestartGame())
    {
        return;
    }
    World->BeginServerTravel(TEXT("?Restart"), UsesAbsoluteTravel(), false);
}

// Resets controllers first (player controllers also get ClientReset), then other actors the mode
// accepts, then the mode itself, and last fires the level script's LevelReset event.
void AGameMode::ResetLevel()
{
    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return;
    }
    // Resets may spawn or destroy actors: both walks go over copies.
    const TArray<TWeakObjectPtr<AController>> Controllers = World->ControllerRefs;
    for (const TWeakObjectPtr<AController>& Weak : Controllers)
    {
        AController* C = Weak.Get();
        if (C == nullptr || C->IsPendingKill())
        {
            continue;
        }
        if (APlayerController* PC = Cast<APlayerController>(C))
        {
            PC->ClientReset();
        }
        C->Reset();
    }

    // Collected as weak pointers so that actors destroyed by an earlier reset are skipped.
    TArray<TWeakObjectPtr<AActor>> Actors;
    for (ULevel* Level : World->Levels)
    {
        if (Level != nullptr)
        {
            for (AActor* Actor : Level->Actors)
            {
                if (Actor != nullptr)
                {
                    Actors.Add(TWeakObjectPtr<AActor>(Actor));
                }
            }
        }
    }
    for (const TWeakObjectPtr<AActor>& Weak : Actors)
    {
        AActor* Actor = Weak.Get();
        // Controllers were reset above and the mode is reset after the loop, so both are skipped
        // here.
        if (Actor == nullptr || Actor->IsPendingKill() || Actor == this || Cast<AController>(Actor) != nullptr)
        {
            continue;
        }
        if (ShouldResetActor(Actor))
        {
            Actor->Reset();
        }
    }

    Reset();

    if (ALevelScriptActor* Script = World->LevelScriptActorOf(World->CurrentLevel))
    {
        if (UFunction* Event = Script->FindFunction(FName(TEXT("LevelReset"))))
        {
            Script->ProcessEvent(Event, nullptr);
        }
    }
}

void AGameMode::ReturnAllToMainMenu()
{
    if (GameSession != nullptr)
    {
        GameSession->ReturnToMainMenuHost();
    }
}

// Remote clients are sent back with a localized reason first. The first local player's controller
// goes last, after every client has been told.
void AGameSession::ReturnToMainMenuHost()
{
    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return;
    }
    const FString Reason =
        FText::CreateLocalizedText(TEXT("Host has left the game."), TEXT("NetworkErrors"), TEXT("HostHasLeft")).ToString();
    APlayerController* LocalController = nullptr;
    ForEachPlayerController(World, [&](APlayerController* PC) {
        // A split-screen guest goes with its primary player.
        if (Cast<UChildConnection>(PC->Player) != nullptr)
        {
            // Checked before the net connection test, so a split-screen guest gets no message of
            // its own.
            return;
        }
        if (Cast<UNetConnection>(PC->Player) != nullptr)
        {
            PC->ClientReturnToMainMenu(Reason);
        }
        else if (LocalController == nullptr && Cast<ULocalPlayer>(PC->Player) != nullptr)
        {
            // Only the first local player's controller is sent back.
            LocalController = PC;
        }
    });
    if (LocalController != nullptr)
    {
        LocalController->ClientReturnToMainMenu(Reason);
    }
}

// ---------------------------------------------------------------- messages

void AGameMode::Broadcast(AActor* Sender, const FString& Msg, FName Type)
{
    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return;
    }
    // The sender's player state comes from a pawn or a controller; any other sender, null
    // included, sends with no state.
    APlayerState* SenderState = nullptr;
    if (APawn* Pawn = Cast<APawn>(Sender))
    {
        SenderState = Pawn->PlayerState;
    }
    else if (AController* Controller = Cast<AController>(Sender))
    {
        SenderState = Controller->PlayerState;
    }
    // Every player controller receives it, the sender's included.
    ForEachPlayerController(World, [&](APlayerController* PC) { PC->ClientTeamMessage(SenderState, Msg, Type, 0.0f); });
}

void AGameMode::BroadcastLocalMessage(AActor* Sender, UClass* Message, int32 Switch, APlayerState* RelatedPlayerState_1,
                                      APlayerState* RelatedPlayerState_2, UObject* OptionalObject)
{
    (void)Sender;
    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return;
    }
    // Sender is unused; every player controller gets the same message.
    ForEachPlayerController(World, [&](APlayerController* PC) {
        PC->ClientReceiveLocalizedMessage(Message, Switch, RelatedPlayerState_1, RelatedPlayerState_2, OptionalObject);
    });
}

// ---------------------------------------------------------------- game mode classes

UClass* AGameMode::GetGameModeClass(const FString& MapName, const FString& Options, const FString& Portal) const
{
    // Returns this mode's own class whatever the map, options or portal.
    return GetClass();
}

// Searches the aliases on the class default object, ignoring case, and returns the first match. An
// unknown name is returned unchanged.
FString AGameMode::GetFullGameClassName(const FString& ShortName)
{
    const AGameMode* Defaults = StaticClass()->GetDefaultObject<AGameMode>();
    for (const FGameClassShortName& Alias : Defaults->GameModeClassAliases)
    {
        if (Alias.ShortName.Equals(ShortName, ESearchCase::IgnoreCase))
        {
            return Alias.GameClassName;
        }
    }
    return ShortName;
}

VT_IMPLEMENT_STRUCT(FGameClassShortName, "/Script/Engine", 0,
    VT_PROPERTY(ShortName, 0)
    VT_PROPERTY(GameClassName, 0))
