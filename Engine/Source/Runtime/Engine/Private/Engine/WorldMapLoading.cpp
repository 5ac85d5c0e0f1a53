// What a map load asks of the world beyond set-up and play: the record of the world kind a
// map is being loaded for, the level-removed event and the game mode the URL chooses.
#include "Engine/World.h"

#include "GameFramework/GameMode.h"
#include "GameFramework/WorldSettings.h"
#include "Logging/LogMacros.h"
#include "UObject/Class.h"
#include "UObject/LoadFlags.h"
#include "UObject/UObjectGlobals.h"

VT_DEFINE_LOG_CATEGORY_STATIC(LogWorldMapLoading, Log, VeryVerbose);

TMap<FName, uint8> UWorld::WorldTypePreLoadMap;
FWorldDelegates::FLevelRemovedEvent FWorldDelegates::LevelRemovedFromWorld;

bool UWorld::SetGameMode(const FURL& InURL)
{
    if (!IsServer() || AuthorityGameMode != nullptr)
    {
        return false;
    }
    UClass* GameModeClass = nullptr;
    // The option may have come from a server's welcome: a name that does not load, or a class
    // that is no game mode, falls back to the map's default.
    const TCHAR* GameOption = InURL.FindOptionValue(TEXT("Game="), nullptr);
    if (GameOption != nullptr && *GameOption != 0)
    {
        GameModeClass = LoadClassOfBase(AGameMode::StaticClass(), nullptr, GameOption, nullptr, LoadFlag_Quiet | LoadFlag_NoWarn, nullptr);
        if (GameModeClass == nullptr)
        {
            VT_LOG(LogWorldMapLoading, Warning, TEXT("Game mode class %s of the URL does not load; using the map's default"), GameOption);
        }
    }
    if (GameModeClass == nullptr)
    {
        if (AWorldSettings* Settings = GetWorldSettings())
        {
            if (Settings->DefaultGameMode != nullptr && Settings->DefaultGameMode->IsChildOf(AGameMode::StaticClass()))
            {
                GameModeClass = Settings->DefaultGameMode;
            }
        }
    }
    if (GameModeClass == nullptr)
    {
        GameModeClass = AGameMode::StaticClass();
    }
    FActorSpawnSettings SpawnSettings;
    SpawnSettings.OverrideLevel = PersistentLevel;
    AuthorityGameMode = Cast<AGameMode>(SpawnActor(GameModeClass, nullptr, nullptr, SpawnSettings));
    return AuthorityGameMode != nullptr;
}
