// The engine's client of the game's viewport. Drawing, input and the console come with the
// viewport code.
#pragma once

#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ClassFlags.h"

class FViewport;

class UGameViewportClient : public UObject
{
    VT_DECLARE_CLASS(UGameViewportClient, UObject, CLASS_Transient | CLASS_Config, 0, "/Script/Engine", "Engine")
public:
    explicit UGameViewportClient(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

    // The viewport this client draws into; null once the viewport has closed.
    FViewport* Viewport = nullptr;

    // Lets go of the viewport.
    virtual void DetachViewportClient() { Viewport = nullptr; }
};
