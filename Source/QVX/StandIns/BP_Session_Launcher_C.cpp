/*
 * Drives a session from the command line once the launcher actor comes up in a game world. On the
 * entry map, -QVXJoin starts the finder's auditor once per process, and a core ticker polls its
 * list every 0.25 s, travelling to the first listed host. On any other map, -QVXAdvertise starts
 * the advertiser with the game mode's player counts, and -QVXQuitAfterRestart requests exit once a
 * second non-entry map has come up. FLauncherState keeps these steps from repeating across level
 * travel.
 */
#include "StandIns/BP_Session_Launcher_C.h"

#include "Containers/Ticker.h"
#include "Engine/Engine.h"
#include "Engine/World.h"
#include "EngineGlobals.h"
#include "GameFramework/GameMode.h"
#include "HAL/PlatformMisc.h"
#include "Misc/CommandLine.h"
#include "Modules/ModuleManager.h"
#include "Misc/Parser.h"
#include "Session_Finder/Session_Manager.h"
#include "UObject/ObjectCommands.h"
#include "UObject/Package.h"
#include "UObject/PropertyBase.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/WeakObjectPtrTemplates.h"

namespace
{
    // Seconds between two looks at the server list while joining.
    constexpr float JoinPollSeconds = 0.25f;

    // Process-wide: the launcher's level changes with every travel.
    struct FLauncherState
    {
        // This is set before any step that can fail, so a failed start is not retried on a later
        // entry map.
        bool bJoinStarted = false;
        // Counts the non-entry maps that came up in this process; 2 means a play level was loaded
        // again.
        int32 PlayLevelsUp = 0;
        bool bQuitRequested = false;
    };

    FLauncherState& State()
    {
        // A function-local static, created on first use and shared by every launcher instance.
        static FLauncherState Instance;
        return Instance;
    }

    FString MapShortName(const UObject& Object)
    {
        // The last segment of the package path: /Game/Maps/Entry gives Entry.
        FString Name = Object.GetOutermost()->GetName();
        const int32 Slash = Name.FindLastChar(TEXT('/'));
        if (Slash != INDEX_NONE)
        {
            Name = Name.Mid(Slash + 1);
        }
        return Name;
    }

    int32 JoinLimit(AGameMode& GameMode)
    {
        // This default is used when the game mode's class has no NumberMaxOfPlayers property;
        // otherwise that int32 is read from the game mode object through reflection.
        int32 Limit = 16;
        if (UProperty* Property = FindField(GameMode.GetClass(), TEXT("NumberMaxOfPlayers")))
        {
            Limit = *Property->ContainerPtrToValuePtr<int32>(&GameMode);
        }
        return Limit;
    }

    void StartAdvertising(UWorld& World, const FString& MapName)
    {
        AGameMode* GameMode = World.AuthorityGameMode;
        // Advertising needs an authority game mode on a listen or dedicated server; clients and
        // standalone games log a warning and do nothing.
        if (GameMode == nullptr || World.GetNetMode() == NM_Client || World.GetNetMode() == NM_Standalone)
        {
            VT_LOG(LogStandIn, Warning, TEXT("Session launcher: -QVXAdvertise needs a listen or dedicated server"));
            return;
        }
        if (USession_Manager::Start_Advertiser(MapName, GameMode->GetNumPlayers(), JoinLimit(*GameMode)))
        {
            VT_LOG(LogStandIn, Log, TEXT("Session launcher: advertising %s"), *MapName);
        }
    }

    // A refused or failed join shows its reason, as the menu would.
    void ReportJoinFailure(UWorld*, UNetDriver*, ENetworkFailure, const FString& Error)
    {
        VT_LOG(LogStandIn, Log, TEXT("Session launcher: join failed: %s"), *Error);
    }

    void StartJoining(ABP_Session_Launcher_C& Launcher)
    {
        State().bJoinStarted = true;
        if (GEngine != nullptr)
        {
            // Registered at most once, because bJoinStarted keeps StartJoining from running again.
            GEngine->NetworkFailureEvent.AddStatic(&ReportJoinFailure);
        }
        FString PlayerName;
        // PlayerName stays empty when -QVXName= is absent, and JoinURL then adds no name.
        FParser::Value(FCommandLine::Get(), TEXT("QVXName="), PlayerName);
        // The finder's sockets need the platform socket library, which the engine's socket
        // module starts; a client on the entry map has not used the network yet.
        FModuleManager::Get().LoadModule(FName(TEXT("Sockets")));
        USession_Manager::Initialize_Session_Manager();
        if (!USession_Manager::Start_Auditor())
        {
            VT_LOG(LogStandIn, Error, TEXT("Session launcher: cannot listen for hosts"));
            return;
        }
        VT_LOG(LogStandIn, Log, TEXT("Session launcher: looking for hosts"));
        TWeakObjectPtr<UWorld> World(Launcher.GetWorld());
        // The world is held weakly because it may be gone by the time a tick runs. Returning true
        // keeps the ticker polling; returning false removes it.
        FCoreTicker::Get().AddTicker(FTickerDelegate::CreateLambda([World, PlayerName](float) {
            const TArray<USession_Manager::FServer_Info> Servers = USession_Manager::Get_Servers();
            if (Servers.Num() == 0)
            {
                return true;
            }
            // Takes the first listed host; the auditor is stopped before travel, so the list stops
            // changing.
            const USession_Manager::FServer_Info& Host = Servers[0];
            VT_LOG(LogStandIn, Log, TEXT("Session launcher: listed %s at %s (%d/%d players)"), *Host.Name, *Host.Address,
                   Host.Players_count, Host.Max_players);
            USession_Manager::Stop_Auditor();
            if (GEngine == nullptr || !World.IsValid())
            {
                VT_LOG(LogStandIn, Error, TEXT("Session launcher: no world to travel from"));
                // Returning false here also ends the polling, with the auditor already stopped.
                return false;
            }
            const FString URL = ABP_Session_Launcher_C::JoinURL(Host.Address, PlayerName);
            VT_LOG(LogStandIn, Log, TEXT("Session launcher: joining %s"), *URL);
            GEngine->SetClientTravel(World.Get(), *URL, TRAVEL_Absolute);
            return false;
        }), JoinPollSeconds);
    }
}

ABP_Session_Launcher_C::ABP_Session_Launcher_C(const FObjectInitializer& ObjectInitializer)
    : AActor(ObjectInitializer)
{
}

FString ABP_Session_Launcher_C::JoinURL(const FString& Address, const FString& PlayerName)
{
    FString Name;
    for (int32 Index = 0; Index < PlayerName.Len(); ++Index)
    {
        const TCHAR Character = PlayerName[Index];
        // Drops ?, # and =, which separate URL options, and characters below space. For example,
        // JoinURL("host:7777", "A=b?") gives "host:7777?Name=Ab".
        if (Character != TEXT('?') && Character != TEXT('#') && Character != TEXT('=') && Character >= TEXT(' '))
        {
            Name.AppendChar(Character);
        }
    }
    return Name.IsEmpty() ? Address : Address + TEXT("?Name=") + Name;
}

void ABP_Session_Launcher_C::PostInitializeComponents()
{
    Super::PostInitializeComponents();
    UWorld* World = GetWorld();
    // Editor previews and other non-game worlds do nothing.
    if (World == nullptr || !World->IsGameWorld())
    {
        return;
    }
    const TCHAR* CommandLine = FCommandLine::Get();
    const FString MapName = MapShortName(*this);
    const bool bEntryMap = MapName == TEXT("Entry");
    FString Ignored;
    VT_LOG(LogStandIn, Log, TEXT("Session launcher: %s is up"), *MapName);

    if (bEntryMap)
    {
        // Runs once per process, so coming back to the entry map after travel does not search
        // again.
        if (FParser::Param(CommandLine, TEXT("QVXJoin")) && !State().bJoinStarted)
        {
            StartJoining(*this);
        }
        return;
    }

    if (FParser::Param(CommandLine, TEXT("QVXAdvertise")))
    {
        StartAdvertising(*World, MapName);
    }
    // Counted whether or not the quit flag is given, so it is the second play map in the process
    // that triggers the exit.
    ++State().PlayLevelsUp;
    // The flag works as a bare switch or with a delay value; Ignored only tests that the key= form
    // is present.
    if (State().PlayLevelsUp >= 2 && (FParser::Param(CommandLine, TEXT("QVXQuitAfterRestart")) || FParser::Value(CommandLine, TEXT("QVXQuitAfterRestart="), Ignored)) && !State().bQuitRequested)
    {
        State().bQuitRequested = true;
        float Delay = 0.f;
        FParser::Value(CommandLine, TEXT("QVXQuitAfterRestart="), Delay);
        // A missing or negative delay becomes 0, so exit is requested as soon as the ticker runs.
        Delay = Delay > 0.f ? Delay : 0.f;
        VT_LOG(LogStandIn, Log, TEXT("Session launcher: %s restarted, quitting in %.1f s"), *MapName, Delay);
        FCoreTicker::Get().AddTicker(FTickerDelegate::CreateLambda([](float) {
            VT_LOG(LogStandIn, Log, TEXT("Session launcher: quitting"));
            FPlatformMisc::RequestExit(false);
            return false;
        }), Delay);
    }
}

VT_IMPLEMENT_CLASS(ABP_Session_Launcher_C, UObject)
