// ALevelScriptActor: the actor that runs a level's script. A level's script takes player input
// for every local player at once; this class holds that switch until level scripts come.
#pragma once

#include "GameFramework/Actor.h"

class ALevelScriptActor : public AActor
{
    VT_DECLARE_CLASS(ALevelScriptActor, AActor, 0, 0, "/Script/Engine", "Engine")
public:
    explicit ALevelScriptActor(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // The script's input component takes part in every local player controller's input stack.
    bool bInputEnabled = true;

    // Switch the script's input for all player controllers at once; the argument is ignored.
    void EnableInput(APlayerController* PlayerController) override;
    void DisableInput(APlayerController* PlayerController) override;
};
