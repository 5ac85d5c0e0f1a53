// A local player's part in map loading: its controller in each new world.
#include "Engine/LocalPlayer.h"
#include "Engine/World.h"

bool ULocalPlayer::SpawnPlayActor(const FString& URL, FString& OutError, UWorld* InWorld)
{
    OutError.Empty();
    if (InWorld == nullptr)
    {
        OutError = TEXT("No world to spawn the player in");
        return false;
    }
    if (SpawnPlayerController(URL, OutError, InWorld))
    {
        return true;
    }
    if (OutError.IsEmpty())
    {
        OutError = TEXT("The player controller could not be spawned");
    }
    return false;
}
