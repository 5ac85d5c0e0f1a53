// A local player's part in map loading: its controller in each new world and the hand-over of
// a lost connection to the engine.
#include "Engine/LocalPlayer.h"
#include "Engine/Engine.h"
#include "Engine/World.h"
#include "EngineGlobals.h"
#include "GameFramework/PlayerController.h"

bool ULocalPlayer::SpawnPlayActor(const FString& URL, FString& OutError, UWorld* InWorld)
{
    OutError.Empty();
    if (InWorld == nullptr)
    {
        OutError = TEXT("No world to spawn the player in");
        return false;
    }
    // A network client gets its controller from the server.
    if (InWorld->GetNetMode() == NM_Client)
    {
        return true;
    }
    if (InWorld->AuthorityGameMode == nullptr)
    {
        OutError = TEXT("The world has no game mode to log the player in");
        return false;
    }
    // The game mode admits the local player as it admits a remote one.
    const FURL PlayerURL(nullptr, *URL, TRAVEL_Absolute);
    if (!PlayerURL.Valid)
    {
        OutError = FString::Printf(TEXT("Invalid player URL %s"), *URL);
        return false;
    }
    const FUniqueNetIdRepl UniqueId;
    APlayerController* Controller =
        InWorld->SpawnPlayerControllerFor(this, ROLE_SimulatedProxy, PlayerURL, UniqueId, OutError, 0);
    if (Controller == nullptr)
    {
        if (OutError.IsEmpty())
        {
            OutError = TEXT("The player controller could not be spawned");
        }
        return false;
    }
    return true;
}

void ULocalPlayer::HandleDisconnect(UWorld* InWorld, UNetDriver* NetDriver)
{
    if (GEngine != nullptr)
    {
        GEngine->HandleDisconnect(InWorld, NetDriver);
    }
}
