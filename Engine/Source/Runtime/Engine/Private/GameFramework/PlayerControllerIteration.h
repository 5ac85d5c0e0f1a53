// Visiting the player controllers of a world while the visit may change the world's list.
#pragma once

#include "Containers/Array.h"
#include "Engine/World.h"
#include "GameFramework/PlayerController.h"
#include "UObject/WeakObjectPtrTemplates.h"

// Calls Visit with every player controller of World that is still alive when its turn comes. A
// copy of the list is walked, so Visit may spawn or destroy controllers.
template <typename FunctorType>
void ForEachPlayerController(const UWorld* World, FunctorType&& Visit)
{
    const TArray<TWeakObjectPtr<APlayerController>> Controllers = World->PlayerControllerRefs;
    for (const TWeakObjectPtr<APlayerController>& Ref : Controllers)
    {
        if (APlayerController* const Controller = Ref.Get())
        {
            Visit(Controller);
        }
    }
}
