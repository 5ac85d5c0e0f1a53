// The game instance: start-up browse, local players and "OPEN".
//
// The start map is the first command-line token unless it is a switch. When it cannot be
// browsed the player is asked whether to load the default map (an unattended run answers
// Cancel and the process exits); when the default map cannot be browsed either, the fatal
// text is logged and the process leaves through the normal exit with code 1: a damaged or
// missing map file is bad input, not a fault of the program.
#include "Engine/GameInstance.h"
#include "Engine/Engine.h"
#include "Engine/GameViewportClient.h"
#include "Engine/LocalPlayer.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "GameFramework/PlayerController.h"
#include "GameMapsSettings.h"

#include "HAL/PlatformMisc.h"
#include "Internationalization/Text.h"
#include "Logging/LogMacros.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigHierarchy.h"
#include "Misc/MessageDialog.h"
#include "Misc/OutputDevice.h"
#include "Misc/Parser.h"
#include "UObject/GarbageCollection.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"

VT_DEFINE_LOG_CATEGORY_STATIC(LogGameInstance, Log, VeryVerbose);

namespace
{
    // Each name is built once, on first call, in a function-local static, so no FName is made
    // during static initialization and every later lookup reuses it.
    const FName& NameReceiveInit() { static const FName Name(TEXT("ReceiveInit")); return Name; }
    const FName& NameReceiveShutdown() { static const FName Name(TEXT("ReceiveShutdown")); return Name; }
    const FName& NameHandleNetworkError() { static const FName Name(TEXT("HandleNetworkError")); return Name; }
    const FName& NameHandleTravelError() { static const FName Name(TEXT("HandleTravelError")); return Name; }

    // The longest start token read from the command line, in characters.
    constexpr int32 StartTokenBufferLength = 4096;
}

UEngine* UGameInstance::GetEngine() const
{
    return Cast<UEngine>(GetOuter());
}

UWorld* UGameInstance::GetWorld() const
{
    return WorldContext != nullptr ? WorldContext->World() : nullptr;
}

void UGameInstance::Init()
{
    ReceiveInit();
}

// The event is optional: when the class has no function by this name, nothing runs and no error is
// reported. ReceiveShutdown, HandleNetworkError and HandleTravelError follow the same pattern.
void UGameInstance::ReceiveInit()
{
    if (UFunction* Function = FindFunction(NameReceiveInit()))
    {
        ProcessEvent(Function, nullptr);
    }
}

void UGameInstance::Shutdown()
{
    ReceiveShutdown();
    // The context is cleared only after the shutdown event, so the event can still reach the world
    // through GetWorld; afterwards GetWorld returns null.
    WorldContext = nullptr;
}

void UGameInstance::ReceiveShutdown()
{
    if (UFunction* Function = FindFunction(NameReceiveShutdown()))
    {
        ProcessEvent(Function, nullptr);
    }
}

void UGameInstance::HandleNetworkError(ENetworkFailure FailureType, bool bIsServer)
{
    if (UFunction* Function = FindFunction(NameHandleNetworkError()))
    {
        // The members follow the event's parameter order, since ProcessEvent reads the arguments
        // from this block of memory.
        struct FParms
        {
            ENetworkFailure FailureType;
            bool bIsServer;
        } Parms{FailureType, bIsServer};
        ProcessEvent(Function, &Parms);
    }
}

void UGameInstance::HandleTravelError(ETravelFailure FailureType)
{
    if (UFunction* Function = FindFunction(NameHandleTravelError()))
    {
        struct FParms
        {
            ETravelFailure FailureType;
        } Parms{FailureType};
        ProcessEvent(Function, &Parms);
    }
}

void UGameInstance::StartGameInstance()
{
    UEngine* const Engine = GetEngine();
    if (Engine == nullptr || WorldContext == nullptr)
    {
        VT_LOG(LogGameInstance, Error, TEXT("The game instance has no engine or world context to start in."));
        return;
    }

    // Options from the DefaultPlayer section of the game config fill in whatever the start token
    // leaves out, because both URLs below are parsed relative to DefaultURL with partial travel.
    FURL DefaultURL;
    DefaultURL.LoadOptionsFromConfig(TEXT("DefaultPlayer"), GGameIniPath);

    const UGameMapsSettings* MapsSettings = UGameMapsSettings::StaticClass()->GetDefaultObject<UGameMapsSettings>();
    const FString& DefaultMap = MapsSettings->GameDefaultMap;
    const FString DefaultMapWithOptions = DefaultMap + MapsSettings->LocalMapOptions;

    FString Parm;
    {
        TCHAR Token[StartTokenBufferLength];
        const TCHAR* CommandLine = FCommandLine::Get();
        // Only the first whitespace-separated token counts, read without escapes into a buffer of
        // StartTokenBufferLength characters. For example, "Arena?listen -log" starts Arena?listen,
        // while "-log Arena" or an empty command line falls back to the default map with its
        // options.
        if (FParser::Token(&CommandLine, Token, StartTokenBufferLength, false) && Token[0] != TEXT('-'))
        {
            Parm = Token;
        }
        else
        {
            Parm = DefaultMapWithOptions;
        }
    }

    FString Error;
    bool bStarted = false;
    // A URL that fails to parse skips the browse, leaving bStarted false, so the same recovery
    // path as a failed browse runs.
    const FURL URL(&DefaultURL, *Parm, TRAVEL_Partial);
    if (URL.Valid)
    {
        // A connection to a server that has started counts as started.
        bStarted = Engine->Browse(*WorldContext, URL, Error) != EBrowseResult::Failure;
    }

    if (!bStarted)
    {
        // The prompt is offered only when the attempted text differs from the default map name,
        // ignoring case; otherwise there is no other map to fall back on and the code goes
        // straight to the fatal branch.
        if (Parm.Compare(DefaultMap, ESearchCase::IgnoreCase) != 0)
        {
            // The apostrophes quote the map name for the reader; the text formatter would take
            // them as quoting the placeholder, so the name is put in by hand.
            const FText Pattern = FText::CreateLocalizedText(
                TEXT("The map specified on the commandline '{0}' could not be found. Would you like to load the default map instead?"),
                TEXT("Engine"), TEXT("MapNotFound"));
            const FText Message = FText::FromString(Pattern.ToString().Replace(TEXT("{0}"), *Parm));
            if (FMessageDialog::Open(EMessageDialogKind::OkCancel, Message) != EMessageDialogAnswer::Ok)
            {
                // Any answer other than Ok ends the run through a normal exit without setting an
                // error level.
                FPlatformMisc::RequestExit(false);
                return;
            }
            const FURL DefaultMapURL(&DefaultURL, *DefaultMapWithOptions, TRAVEL_Partial);
            // Unlike the first attempt, only full success counts here: a browse that is still
            // pending is treated as a failure.
            bStarted = Engine->Browse(*WorldContext, DefaultMapURL, Error) == EBrowseResult::Success;
        }
        if (!bStarted)
        {
            VT_LOG(LogGameInstance, Error, TEXT("Failed to enter %s: %s. Please check the log for errors."), *Parm, *Error);
            // The level is set before the exit request so the process ends with code 1 through the
            // normal, non-forced exit path.
            GRequestedExitErrorLevel = 1;
            FPlatformMisc::RequestExit(false);
        }
    }
}

ULocalPlayer* UGameInstance::MakeInitialPlayer(FString& OutError)
{
    // The first player always asks for controller 0 and does not spawn a controller yet.
    return CreateLocalPlayer(0, OutError, false);
}

bool UGameInstance::Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar)
{
    const TCHAR* Str = Cmd;
    // On a match, Command advances Str past the keyword, so only the arguments reach
    // HandleOpenCommand; any other command returns false.
    if (FParser::Command(&Str, TEXT("OPEN")))
    {
        return HandleOpenCommand(Str, Ar, InWorld);
    }
    return false;
}

bool UGameInstance::HandleOpenCommand(const TCHAR* Cmd, FOutputDevice& Ar, UWorld* InWorld)
{
    UEngine* const Engine = GetEngine();
    if (Engine == nullptr || WorldContext == nullptr)
    {
        // Returns true, marking the command handled, even when nothing can be opened.
        return true;
    }
    // The target is parsed relative to the last URL only to check it; travel receives the raw
    // command text, not TestURL.
    FURL TestURL(&WorldContext->LastURL, Cmd, TRAVEL_Absolute);
    // A URL with a non-default protocol skips the map check and travels; a local URL travels only
    // when the engine accepts its map name.
    if (!TestURL.IsLocalDefaultProtocol() || Engine->MakeSureMapNameIsValid(TestURL.Map))
    {
        Engine->SetClientTravel(InWorld, Cmd, TRAVEL_Absolute);
    }
    else
    {
        Ar.Logf(TEXT("ERROR: The map '%s' does not exist."), *TestURL.Map);
    }
    return true;
}

ULocalPlayer* UGameInstance::CreateLocalPlayer(int32 ControllerId, FString& OutError, bool bSpawnController)
{
    UEngine* const Engine = GetEngine();
    UGameViewportClient* const ViewportClient = WorldContext != nullptr ? WorldContext->GameViewport : nullptr;
    // Without a viewport client only one local player is allowed.
    const int32 MaxSplitscreenPlayers = ViewportClient != nullptr ? ViewportClient->MaxSplitscreenPlayers : 1;

    // A taken controller ID is refused before the capacity check, so a duplicate reports the ID
    // even when the list is full.
    if (FindLocalPlayerFromControllerId(ControllerId) != nullptr)
    {
        OutError = FString::Printf(TEXT("A local player already exists for controller ID %d,"), ControllerId);
        return nullptr;
    }
    if (LocalPlayers.Num() >= MaxSplitscreenPlayers)
    {
        OutError = FString::Printf(TEXT("Maximum number of players (%d) already created.  Unable to create more."), MaxSplitscreenPlayers);
        return nullptr;
    }
    // A negative ID asks for the lowest unused one: with players on IDs 0 and 2 and a limit of 4,
    // the loop stops at 1.
    if (ControllerId < 0)
    {
        for (ControllerId = 0; ControllerId < MaxSplitscreenPlayers; ++ControllerId)
        {
            if (FindLocalPlayerFromControllerId(ControllerId) == nullptr)
            {
                break;
            }
        }
    }

    UClass* const PlayerClass = Engine != nullptr ? Engine->LocalPlayerClass : nullptr;
    // A missing or unsuitable player class returns null without writing OutError.
    if (PlayerClass == nullptr || !PlayerClass->IsChildOf(ULocalPlayer::StaticClass()))
    {
        return nullptr;
    }
    ULocalPlayer* NewPlayer = NewObject<ULocalPlayer>(Engine, PlayerClass);
    const int32 InsertIndex = AddLocalPlayer(NewPlayer, ControllerId);
    UWorld* const World = GetWorld();
    if (bSpawnController && InsertIndex != -1 && World != nullptr)
    {
        // A network client only asks the server to add the split-screen player; elsewhere the
        // controller is spawned here, and a failed spawn undoes the add and returns null with the
        // spawn's error in OutError.
        if (World->GetNetMode() == NM_Client)
        {
            NewPlayer->SendSplitscreenJoin();
        }
        else if (!NewPlayer->SpawnPlayerController(FString(), OutError, World))
        {
            RemoveLocalPlayer(NewPlayer);
            NewPlayer = nullptr;
        }
    }
    return NewPlayer;
}

int32 UGameInstance::AddLocalPlayer(ULocalPlayer* NewPlayer, int32 ControllerId)
{
    if (NewPlayer == nullptr)
    {
        return -1;
    }
    // The index is the list length before the add, the slot an appended player takes; the viewport
    // client is told after the add, so its relayout sees the player in the list.
    const int32 InsertIndex = LocalPlayers.Num();
    LocalPlayers.AddUnique(NewPlayer);
    UGameViewportClient* const ViewportClient = WorldContext != nullptr ? WorldContext->GameViewport : nullptr;
    NewPlayer->OnAddedToViewport(ViewportClient, ControllerId);
    if (ViewportClient != nullptr)
    {
        ViewportClient->NotifyPlayerAdded(InsertIndex, NewPlayer);
    }
    return InsertIndex;
}

bool UGameInstance::RemoveLocalPlayer(ULocalPlayer* ExistingPlayer)
{
    if (ExistingPlayer == nullptr)
    {
        // A null player counts as removed; the method always returns true.
        return true;
    }
    if (APlayerController* Controller = ExistingPlayer->PlayerController)
    {
        // Only the authority's controller is destroyed; a client's goes with its connection.
        if (Controller->Role == ROLE_Authority && Controller->GetWorld() != nullptr)
        {
            Controller->GetWorld()->DestroyActor(Controller, false, true);
        }
    }
    // The index is looked up before removal so the viewport client learns which slot the player
    // left; a player not in the list still goes through the controller step and has its viewport
    // client cleared.
    const int32 Index = LocalPlayers.Find(ExistingPlayer);
    if (Index != INDEX_NONE)
    {
        ExistingPlayer->OnRemovedFromViewport();
        LocalPlayers.RemoveAt(Index);
        UGameViewportClient* const ViewportClient = WorldContext != nullptr ? WorldContext->GameViewport : nullptr;
        if (ViewportClient != nullptr)
        {
            ViewportClient->NotifyPlayerRemoved(Index, ExistingPlayer);
        }
    }
    ExistingPlayer->ViewportClient = nullptr;
    return true;
}

void UGameInstance::CleanupGameViewport()
{
    // Runs backwards because RemoveLocalPlayer takes entries out of LocalPlayers; going forwards
    // would skip the entry after each removal. A player is dropped when its viewport client has
    // lost its viewport.
    for (int32 Index = LocalPlayers.Num() - 1; Index >= 0; --Index)
    {
        ULocalPlayer* Player = LocalPlayers[Index];
        if (Player != nullptr && Player->ViewportClient != nullptr && Player->ViewportClient->Viewport == nullptr)
        {
            RemoveLocalPlayer(Player);
        }
    }
}

ULocalPlayer* UGameInstance::GetLocalPlayerByIndex(int32 Index) const
{
    return LocalPlayers.IsValidIndex(Index) ? LocalPlayers[Index] : nullptr;
}

ULocalPlayer* UGameInstance::FindLocalPlayerFromControllerId(int32 ControllerId) const
{
    // Returns the first match in list order, or null.
    for (ULocalPlayer* Player : LocalPlayers)
    {
        if (Player != nullptr && Player->GetControllerId() == ControllerId)
        {
            return Player;
        }
    }
    return nullptr;
}

APlayerController* UGameInstance::GetFirstLocalPlayerController() const
{
    // The first player in list order that has a controller wins, which need not be index 0.
    for (ULocalPlayer* Player : LocalPlayers)
    {
        if (Player != nullptr && Player->PlayerController != nullptr)
        {
            return Player->PlayerController;
        }
    }
    return nullptr;
}

void UGameInstance::AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector)
{
    // Each listed player is reported with this instance as the referencer, keeping players alive
    // while they stay in LocalPlayers.
    for (ULocalPlayer*& Player : static_cast<UGameInstance*>(InThis)->LocalPlayers)
    {
        Collector.AddReferencedObject(Player, InThis);
    }
}

VT_IMPLEMENT_CLASS(UGameInstance, UObject,
    VT_PROPERTY(LocalPlayers, CPF_Transient))
