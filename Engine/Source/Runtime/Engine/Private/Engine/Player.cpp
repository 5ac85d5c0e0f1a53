// The player base: its controller link and the fixed chain a typed command is offered to.
#include "Engine/Player.h"
#include "Engine/GameInstance.h"
#include "Engine/World.h"
#include "Camera/PlayerCameraManager.h"
#include "GameFramework/CheatManager.h"
#include "GameFramework/GameMode.h"
#include "GameFramework/HUD.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerInput.h"

#include "UObject/DefaultPropertiesImport.h"
#include "UObject/ReflectionTraits.h"

namespace
{
    // An object's console-callable functions, with Executor as the calling pawn.
    bool RunConsoleFunction(UObject* Object, const TCHAR* Cmd, FOutputDevice& Ar, UObject* Executor)
    {
        return Object != nullptr && CallFunctionByNameWithArguments(Object, Cmd, Ar, Executor);
    }
}

void UPlayer::SwitchController(APlayerController* NewController)
{
    if (PlayerController != nullptr)
    {
        PlayerController->Player = nullptr;
    }
    if (NewController != nullptr)
    {
        NewController->Player = this;
    }
    PlayerController = NewController;
}

bool UPlayer::Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar)
{
    APlayerController* const Controller = PlayerController;
    if (Controller == nullptr)
    {
        return false;
    }
    UWorld* const World = Controller->GetWorld();
    APawn* const ControlledPawn = Controller->GetControlledOrSpectator();

    // The world has no console commands of its own yet: a game viewport would hand them to it,
    // and a connection's player or a local player without a viewport client would ask it here.
    if (Controller->PlayerInput != nullptr && Controller->PlayerInput->Exec(World, Cmd, Ar))
    {
        return true;
    }
    if (RunConsoleFunction(Controller, Cmd, Ar, ControlledPawn)
        || RunConsoleFunction(ControlledPawn, Cmd, Ar, ControlledPawn)
        || RunConsoleFunction(Controller->MyHUD, Cmd, Ar, ControlledPawn))
    {
        return true;
    }
    if (World != nullptr && World->OwningGameInstance != nullptr && World->OwningGameInstance->Exec(World, Cmd, Ar))
    {
        return true;
    }
    return (World != nullptr && RunConsoleFunction(World->AuthorityGameMode, Cmd, Ar, ControlledPawn))
        || RunConsoleFunction(Controller->CheatManager, Cmd, Ar, ControlledPawn)
        || (World != nullptr && RunConsoleFunction(World->GameState, Cmd, Ar, ControlledPawn))
        || RunConsoleFunction(Controller->PlayerCameraManager, Cmd, Ar, ControlledPawn);
}

VT_IMPLEMENT_CLASS(UPlayer, UObject,
    VT_PROPERTY(PlayerController, CPF_Transient)
    VT_PROPERTY(CurrentNetSpeed, 0)
    VT_PROPERTY(ConfiguredInternetSpeed, CPF_Config | CPF_GlobalConfig)
    VT_PROPERTY(ConfiguredLanSpeed, CPF_Config | CPF_GlobalConfig))
