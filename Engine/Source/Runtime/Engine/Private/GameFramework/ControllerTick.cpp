// When a controller's per-frame tick runs: never while only viewports tick, so a controller
// does not advance then, and never once it is pending kill.
#include "GameFramework/Controller.h"

void AController::TickActor(float DeltaTime, ELevelTickType TickType, FActorTickFunction& ThisTickFunction)
{
    (void)ThisTickFunction;
    if (TickType == LEVELTICK_ViewportsOnly || IsPendingKill())
    {
        return;
    }
    Tick(DeltaTime);
}
