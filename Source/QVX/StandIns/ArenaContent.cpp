/*
 * These helpers are called by the arena content macro body: one makes a static mesh named Mesh the
 * actor's root, and the others write placement, visibility and removal lines to LogStandIn.
 */
#include "StandIns/ArenaContent.h"

#include "Components/StaticMeshComponent.h"
#include "StandIns/ContentStandIn.h"
#include "UObject/ObjectInitializer.h"

namespace QVXArenaContent
{
    void CreateRootMesh(AActor& Actor, const FObjectInitializer& ObjectInitializer)
    {
        Actor.AssignRootComponent(
            ObjectInitializer.CreateDefaultSubobject<UStaticMeshComponent>(&Actor, FName(TEXT("Mesh"))));
    }

    void LogPlaced(const AActor& Actor)
    {
        // An actor without a root component logs the origin rather than reading through null.
        const FVector Location = Actor.GetRootComponent() != nullptr ? Actor.GetRootComponent()->GetComponentLocation()
                                                                       : FVector(0.f, 0.f, 0.f);
        VT_LOG(LogStandIn, Log, TEXT("%s: placed at X=%.1f Y=%.1f Z=%.1f"), *Actor.GetName(), Location.X, Location.Y,
               Location.Z);
    }

    void LogVisibility(const AActor& Actor, bool bNewHidden)
    {
        VT_LOG(LogStandIn, Log, TEXT("%s: %s"), *Actor.GetName(), bNewHidden ? TEXT("hidden") : TEXT("shown"));
    }

    void LogRemoved(const AActor& Actor)
    {
        VT_LOG(LogStandIn, Log, TEXT("%s: removed"), *Actor.GetName());
    }
}
