#include "GameFramework/GameMode.h"

#include "Engine/World.h"
#include "GameFramework/WorldSettings.h"
#include "UObject/ReflectionTraits.h"

AGameMode::AGameMode(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

void AGameMode::InitGame(const FString& MapName, const FString& Options, FString& ErrorMessage)
{
    (void)MapName;
    (void)Options;
    (void)ErrorMessage;
}

void AGameMode::StartGamePlay()
{
    if (UWorld* World = GetWorld())
    {
        if (AWorldSettings* Settings = World->GetWorldSettings())
        {
            Settings->BeginPlayForAllActors();
        }
    }
}

VT_IMPLEMENT_CLASS(AGameMode, UObject,
    VT_PROPERTY(NumPlayers, 0))
