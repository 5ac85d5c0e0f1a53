// Admission of joining players: the game mode's login steps and the controller's test whether
// its client has loaded the world.

#include "GameFramework/GameMode.h"

#include "Engine/NetConnection.h"
#include "Engine/World.h"
#include "GameFramework/PlayerController.h"
#include "UObject/Class.h"
#include "UObject/Package.h"

void AGameMode::PreLogin(const FString& Options, const FString& Address, const FUniqueNetIdRepl& UniqueId,
                         FString& ErrorMessage)
{
    (void)Options;
    (void)Address;
    (void)UniqueId;
    (void)ErrorMessage;
}

APlayerController* AGameMode::Login(UPlayer* NewPlayer, const FString& Portal, const FString& Options,
                                    const FUniqueNetIdRepl& UniqueId, FString& ErrorMessage)
{
    (void)NewPlayer;
    (void)Portal;
    (void)Options;
    (void)UniqueId;
    UWorld* World = GetWorld();
    UClass* ControllerClass = PlayerControllerClass != nullptr ? PlayerControllerClass : APlayerController::StaticClass();
    APlayerController* Controller =
        World != nullptr ? static_cast<APlayerController*>(World->SpawnActor(ControllerClass, nullptr, nullptr)) : nullptr;
    if (Controller == nullptr)
    {
        ErrorMessage = FString::Printf(TEXT("Couldn't spawn player controller of class %s"), *ControllerClass->GetName());
    }
    return Controller;
}

bool APlayerController::HasClientLoadedCurrentWorld()
{
    UNetConnection* Connection = Cast<UNetConnection>(Player);
    UWorld* World = GetWorld();
    if (Connection == nullptr || World == nullptr)
    {
        return true;
    }
    return Connection->ClientWorldPackageName == World->GetOutermost()->GetFName();
}
