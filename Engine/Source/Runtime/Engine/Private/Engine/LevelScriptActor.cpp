/*
 * Enabling or disabling input only sets or clears bInputEnabled, whatever controller is passed,
 * and that flag is registered for reflection.
 */
#include "Engine/LevelScriptActor.h"

#include "UObject/ReflectionTraits.h"

void ALevelScriptActor::EnableInput(APlayerController* PlayerController)
{
    (void)PlayerController;
    bInputEnabled = true;
}

void ALevelScriptActor::DisableInput(APlayerController* PlayerController)
{
    (void)PlayerController;
    bInputEnabled = false;
}

VT_IMPLEMENT_CLASS(ALevelScriptActor, UObject,
    VT_PROPERTY(bInputEnabled, 0))
