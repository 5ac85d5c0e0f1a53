// ACameraActor: a camera placed in a level. One set to activate for a player lists itself
// with its world when it begins play.
#pragma once

#include "GameFramework/Actor.h"

class UCameraComponent;

class ACameraActor : public AActor
{
    VT_DECLARE_CLASS(ACameraActor, AActor, 0, 0, "/Script/Engine", "Engine")
public:
    explicit ACameraActor(const FObjectInitializer& ObjectInitializer);

    // Gives the actor's view; also the root.
    UCameraComponent* CameraComponent = nullptr;
    // The index of the local player whose view this camera takes when play begins; -1: none.
    int32 AutoActivatePlayerIndex = -1;
    int32 GetAutoActivatePlayerIndex() const { return AutoActivatePlayerIndex; }
};
