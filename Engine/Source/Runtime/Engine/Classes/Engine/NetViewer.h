// Where one connection views the world from, for relevancy and priority: its player
// controller, the actor it views from, and the view's location and direction.
#pragma once

#include "Math/Vector.h"
#include "UObject/ObjectMacros.h"

class AActor;
class APlayerController;
class UNetConnection;

struct FNetViewer
{
    APlayerController* InViewer = nullptr;
    AActor* Viewer = nullptr;
    FVector ViewLocation = FVector(0.f, 0.f, 0.f);
    // Unit vector of the controller's view rotation; zero without a controller.
    FVector ViewDir = FVector(0.f, 0.f, 0.f);

    FNetViewer() = default;
    // The view of Connection. On every odd ViewTickCount the location is moved ahead along the
    // viewer's velocity (0.4 s or 0.9 s, alternating) up to the first blocking hit.
    explicit FNetViewer(UNetConnection* Connection);
};
VT_REFLECTED_STRUCT(FNetViewer)
