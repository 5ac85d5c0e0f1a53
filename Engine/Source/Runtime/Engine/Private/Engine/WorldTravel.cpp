// The world's side of changing maps: a server travel is validated here and handed to the game
// mode, a seamless travel is handed to the context's seamless travel handler, and a prepared map
// change is forwarded to the engine. SpawnGameMode chooses the game mode class a map runs with.
#include "Engine/World.h"

#include "Engine/Engine.h"
#include "Engine/GameEngine.h"
#include "EngineGlobals.h"
#include "EngineStaticNames.h"
#include "GameFramework/GameMode.h"
#include "GameFramework/WorldSettings.h"
#include "GameMapsSettings.h"

#include "Internationalization/Text.h"
#include "Logging/LogMacros.h"
#include "Misc/AutomationTest.h"
#include "Misc/Paths.h"
#include "UObject/AsyncLoading.h"
#include "UObject/Class.h"
#include "UObject/LoadFlags.h"
#include "UObject/PackageName.h"
#include "UObject/UObjectGlobals.h"

VT_DEFINE_LOG_CATEGORY_STATIC(LogWorldTravel, Log, VeryVerbose);

namespace
{
// The longest game parameter SpawnGameMode takes from a URL.
constexpr int32 MaxGameParameterLength = 256;

// A game mode class of that name, or null when none loads.
UClass* LoadGameModeClass(const FString& ClassName)
{
    // An empty name returns null without attempting a load; otherwise only a class derived from
    // AGameMode is loaded, quietly and without warnings.
    if (ClassName.IsEmpty())
    {
        return nullptr;
    }
    return LoadClassOfBase(AGameMode::StaticClass(), nullptr, *ClassName, nullptr, LoadFlag_Quiet | LoadFlag_NoWarn, nullptr);
}

// The same linear search as the tick code's context lookup, but it returns a mutable context.
FWorldContext* ContextOf(const UWorld* World)
{
    if (GEngine == nullptr)
    {
        return nullptr;
    }
    for (FWorldContext* Context : GEngine->GetWorldContexts())
    {
        if (Context->World() == World)
        {
            return Context;
        }
    }
    return nullptr;
}
}

// ---- server travel ----

void UWorld::BeginServerTravel(const FString& URL, bool bAbsolute, bool bShouldSkipGameNotify)
{
    // Any '%' rejects the URL outright, before the map name is taken from it.
    if (URL.Contains(TEXT("%"), ESearchCase::CaseSensitive))
    {
        return;
    }
    // The map is the text before the first '?', so "/Maps/Arena?listen" gives "/Maps/Arena". Only
    // map names starting with '/' are validated as long package names; others pass unchecked.
    const int32 OptionsAt = URL.Find(TEXT("?"), ESearchCase::CaseSensitive);
    const FString MapName = OptionsAt == INDEX_NONE ? URL : URL.Left(OptionsAt);
    if (MapName.StartsWith(TEXT("/"), ESearchCase::CaseSensitive) && !FPackageName::ValidateLongPackageName(MapName, false))
    {
        return;
    }
    if (AuthorityGameMode != nullptr && AuthorityGameMode->MatchState == EngineNames::MatchState::Aborted)
    {
        return;
    }

    // The travel type is stored even when the request below is dropped.
    ServerTravelType = bAbsolute ? TRAVEL_Absolute : TRAVEL_Relative;

    const FWorldContext* Context = ContextOf(this);
    const bool bSeamlessUnderWay = Context != nullptr && Context->SeamlessTravel.IsTravelling();
    // A request is accepted only while no travel URL is already waiting, and during a seamless
    // travel only when game notification is skipped. Without a game mode the countdown is zeroed;
    // with bShouldSkipGameNotify the URL is stored but the game mode is not told.
    if (NextTravelURL.IsEmpty() && (!bSeamlessUnderWay || bShouldSkipGameNotify))
    {
        NextTravelURL = URL;
        if (AuthorityGameMode == nullptr)
        {
            ServerTravelCountdown = 0.0f;
        }
        else if (!bShouldSkipGameNotify)
        {
            AuthorityGameMode->ProcessServerTravel(URL, bAbsolute);
        }
    }
}

// ---- the game mode of a map ----

bool UWorld::SpawnGameMode(const FURL& InURL)
{
    // The demo driver stands in when there is no net driver. A world whose driver is not a server,
    // or one that already has a game mode, spawns none and returns false.
    UNetDriver* Driver = NetDriver != nullptr ? NetDriver : DemoNetDriver;
    if ((Driver != nullptr && !Driver->IsServer()) || AuthorityGameMode != nullptr)
    {
        return false;
    }

    FString Options;
    FString GameParameter;
    // Options are rebuilt as ?A?B from the URL's options, and the last GAME= option (matched
    // ignoring case) wins. Mid(5) drops the five characters of "GAME=", so "Game=Duel" gives
    // "Duel", and the result is cut to MaxGameParameterLength characters.
    for (const FString& Option : InURL.Op)
    {
        Options += TEXT("?");
        Options += Option;
        if (Option.StartsWith(TEXT("GAME="), ESearchCase::IgnoreCase))
        {
            GameParameter = Option.Mid(5).Left(MaxGameParameterLength);
        }
    }

    UClass* GameModeClass = nullptr;
    AWorldSettings* Settings = GetWorldSettings();
    // Order of choice: the world settings' default (only if it derives from AGameMode), replaced
    // by a GAME= class that loads. Only when neither yields a class are the map-prefix table, the
    // automation base class or the global default consulted.
    if (Settings != nullptr && Settings->DefaultGameMode != nullptr && Settings->DefaultGameMode->IsChildOf(AGameMode::StaticClass()))
    {
        GameModeClass = Settings->DefaultGameMode;
    }

    UGameEngine* GameEngine = Cast<UGameEngine>(GEngine);
    if (!GameParameter.IsEmpty())
    {
        const FString ClassName = AGameMode::GetFullGameClassName(GameParameter);
        if (GameEngine != nullptr)
        {
            GameEngine->LoadPackagesFully(this, FULLYLOAD_Game_PreLoadClass, ClassName);
        }
        if (UClass* Named = LoadGameModeClass(ClassName))
        {
            GameModeClass = Named;
        }
        else
        {
            // A GAME= class that fails to load leaves the world settings' choice in place.
            VT_LOG(LogWorldTravel, Warning, TEXT("Game mode %s of the URL does not load"), *ClassName);
        }
    }

    const FString MapName = FPathHelpers::GetBaseFilename(InURL.Map);
    bool bAskClassForMap = true;
    if (GameModeClass == nullptr)
    {
        if (Settings != nullptr)
        {
            // The first entry whose non-empty prefix starts the map's base name (case-sensitive)
            // decides. If its class fails to load, later entries are not tried and the defaults
            // below apply.
            for (const FGameModeForPrefix& Entry : Settings->DefaultMapPrefixes)
            {
                if (!Entry.Prefix.IsEmpty() && MapName.StartsWith(Entry.Prefix, ESearchCase::CaseSensitive))
                {
                    GameModeClass = LoadGameModeClass(Entry.GameMode);
                    break;
                }
            }
        }
    }
    if (GameModeClass == nullptr)
    {
        // Automation runs use the base class and skip the configured global default, but still ask
        // that class for a per-map choice.
        if (GAutomationTestingActive)
        {
            GameModeClass = AGameMode::StaticClass();
        }
        else
        {
            GameModeClass = LoadGameModeClass(UGameMapsSettings::GetGlobalDefaultGameMode().ToString());
            if (GameModeClass == nullptr)
            {
                GameModeClass = AGameMode::StaticClass();
                // Only this last fallback skips asking the class for a per-map choice.
                bAskClassForMap = false;
            }
        }
    }

    if (bAskClassForMap)
    {
        // The chosen class's default object may name another class for this map; that class is
        // taken only when it derives from AGameMode.
        UClass* ForMap = GameModeClass->GetDefaultObject<AGameMode>()->GetGameModeClass(MapName, Options, InURL.Portal);
        if (ForMap != nullptr && ForMap->IsChildOf(AGameMode::StaticClass()))
        {
            GameModeClass = ForMap;
        }
    }

    if (GameEngine != nullptr)
    {
        // Packages are loaded for the final class, and for the shared LoadForAllGameModes key,
        // before the game mode is spawned.
        GameEngine->LoadPackagesFully(this, FULLYLOAD_Game_PostLoadClass, GameModeClass->GetPathName());
        GameEngine->LoadPackagesFully(this, FULLYLOAD_Game_PostLoadClass, TEXT("LoadForAllGameModes"));
    }

    AuthorityGameMode = Cast<AGameMode>(SpawnActor(GameModeClass, nullptr, nullptr, FActorSpawnSettings()));
    // True only when the spawned actor exists and casts to AGameMode; otherwise AuthorityGameMode
    // stays null.
    return AuthorityGameMode != nullptr;
}

// ---- seamless travel ----

void UWorld::TravelSeamlessly(const FString& URL, bool bAbsolute, FGuid MapPackageGuid)
{
    if (GEngine == nullptr)
    {
        return;
    }
    FWorldContext& Context = GEngine->GetWorldContextFromWorldChecked(this);
    // On a client the text comes from the server: its options never touch this machine's ini.
    const EURLSource Source = GetNetMode() == NM_Client ? EURLSource::Peer : EURLSource::Local;
    FURL NewURL(&Context.LastURL, *URL, bAbsolute ? TRAVEL_Absolute : TRAVEL_Relative, Source);
    // A Restart option replaces the whole URL with the context's last URL.
    if (NewURL.Valid && NewURL.ContainsOption(TEXT("Restart")))
    {
        NewURL = Context.LastURL;
    }

    FSeamlessTravelHandler& Handler = Context.SeamlessTravel;
    // A failed BeginTravel counts as a failure only when no seamless travel is running; while one
    // is running, the new request is dropped without a failure event.
    const bool bFailed = !NewURL.Valid || (!Handler.BeginTravel(this, NewURL, MapPackageGuid) && !Handler.IsTravelling());
    if (bFailed)
    {
        const FText Error = FText::Format(FText::CreateLocalizedText(TEXT("Invalid URL: {0}"), TEXT("Engine"), TEXT("InvalidUrl")),
                                          FText::FromString(URL));
        GEngine->TravelFailureEvent.Broadcast(this, ETravelFailure::InvalidURL, Error.ToString());
    }
}

// ---- prepared map changes ----

bool UWorld::BeginMapChange(const TArray<FName>& LevelNames)
{
    // False without an engine; otherwise whatever PrepareMapChange reports.
    return GEngine != nullptr && GEngine->PrepareMapChange(GEngine->GetWorldContextFromWorldChecked(this), LevelNames);
}

bool UWorld::FinishMapChange()
{
    if (GEngine == nullptr)
    {
        return false;
    }
    FWorldContext& Context = GEngine->GetWorldContextFromWorldChecked(this);
    // Commits only while a change is being prepared; with nothing prepared it returns false
    // without calling CommitMapChange.
    return GEngine->IsPreparingMapChange(Context) && GEngine->CommitMapChange(Context);
}

bool UWorld::IsMapChangePending()
{
    return GEngine != nullptr && GEngine->IsPreparingMapChange(GEngine->GetWorldContextFromWorldChecked(this));
}

void UWorld::AbortMapChange()
{
    if (GEngine == nullptr)
    {
        return;
    }
    FWorldContext& Context = GEngine->GetWorldContextFromWorldChecked(this);
    // The loads of the cancelled change land first: arriving later, they would count as levels
    // of the next change, which could then never commit.
    if (GEngine->IsPreparingMapChange(Context))
    {
        WaitForAsyncLoading();
    }
    // The cancel request is made whether or not a change was being prepared.
    GEngine->CancelPendingMapChange(Context);
}
