// The game mode's steps around travel and map changes: server travel (seamless or on the next
// travel tick), telling the clients where to go, the actors that move with a seamless travel,
// and the choice of the game mode class a map runs with.
#include "GameFramework/GameMode.h"

#include "Engine/Engine.h"
#include "Engine/NetConnection.h"
#include "Engine/World.h"
#include "EngineGlobals.h"
#include "GameFramework/PlayerController.h"

#include "Logging/LogMacros.h"
#include "UObject/Package.h"
#include "UObject/Class.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/ScriptStruct.h"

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

void AGameMode::ProcessServerTravel(const FString& URL, bool bAbsolute)
{
    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return;
    }

    FString NextMapName;
    if (URL.ToUpper().Contains(TEXT("?RESTART"), ESearchCase::CaseSensitive))
    {
        NextMapName = World->GetOutermost()->GetName();
    }
    else
    {
        const int32 OptionsAt = URL.Find(TEXT("?"), ESearchCase::CaseSensitive);
        NextMapName = OptionsAt == INDEX_NONE ? URL : URL.Left(OptionsAt);
    }
    // Refused before the match leaves its map: a travel that cannot happen must not end the
    // match, nor stay recorded for the travel tick to carry out.
    if (!NextMapName.StartsWith(TEXT("/"), ESearchCase::CaseSensitive))
    {
        VT_LOG(LogGameModeTravel, Warning, TEXT("ProcessServerTravel: %s: Short package names are not supported."), *URL);
        if (World->NextTravelURL == URL)
        {
            World->NextTravelURL.Empty();
        }
        return;
    }

    EnterLeavingMap();
    const bool bSeamless = bUseSeamlessTravel && World->GetTimeSeconds() < MaxSeamlessTravelGameTime;
    const FGuid NextMapGuid = GEngine != nullptr ? GEngine->GetPackageGuid(FName(*NextMapName)) : FGuid();

    FString ClientURL = URL;
    ProcessClientTravel(ClientURL, NextMapGuid, bSeamless, bAbsolute);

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

APlayerController* AGameMode::ProcessClientTravel(FString& URL, FGuid NextMapGuid, bool bSeamless, bool bAbsolute)
{
    APlayerController* LocalController = nullptr;
    UWorld* World = GetWorld();
    if (World == nullptr)
    {
        return nullptr;
    }
    // ClientTravel may change the list; walk a copy.
    const TArray<TWeakObjectPtr<APlayerController>> Controllers = World->PlayerControllerRefs;
    for (const TWeakObjectPtr<APlayerController>& Weak : Controllers)
    {
        APlayerController* Controller = Weak.Get();
        if (Controller == nullptr)
        {
            continue;
        }
        if (Cast<UNetConnection>(Controller->Player) != nullptr)
        {
            Controller->ClientTravel(URL, TRAVEL_Relative, bSeamless, NextMapGuid);
        }
        else
        {
            LocalController = Controller;
            Controller->BeforeClientTravel(URL, bAbsolute ? TRAVEL_Absolute : TRAVEL_Relative, bSeamless);
        }
    }
    return LocalController;
}

void AGameMode::SendPlayerToURL(APlayerController* Controller, const FString& URL)
{
    if (Controller != nullptr)
    {
        Controller->ClientTravel(URL, TRAVEL_Relative, false, FGuid());
    }
}

UClass* AGameMode::GetGameModeClass(const FString& MapName, const FString& Options, const FString& Portal) const
{
    return GetClass();
}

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

void AGameMode::CollectTravellingActors(bool bToTransition, TArray<AActor*>& ActorList)
{
}

void AGameMode::ResumeAfterSeamlessTravel()
{
}
