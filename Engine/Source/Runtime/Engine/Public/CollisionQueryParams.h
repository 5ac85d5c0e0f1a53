// What a world collision query asks: the trace channel, the query's parameters (a tag naming
// the query, complex or simple collision, actors to ignore) and how it responds per channel.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "UObject/NameTypes.h"

class AActor;

enum ECollisionChannel : uint8
{
    ECC_WorldStatic = 0,
    ECC_WorldDynamic = 1,
    ECC_Pawn = 2,
    ECC_Visibility = 3,
    ECC_Camera = 4,
    ECC_PhysicsBody = 5,
    ECC_Vehicle = 6,
    ECC_Destructible = 7,
};

struct FCollisionQueryParams
{
    // Names the query (for diagnostics and trace drawing).
    FName TraceTag;
    // Trace against complex (per-triangle) collision instead of the simple shapes.
    bool bTraceComplex = false;
    // Actors whose components the query skips.
    TArray<const AActor*> IgnoredActors;

    FCollisionQueryParams() = default;
    FCollisionQueryParams(FName InTraceTag, bool bInTraceComplex, const AActor* InIgnoreActor = nullptr)
        : TraceTag(InTraceTag), bTraceComplex(bInTraceComplex)
    {
        AddIgnoredActor(InIgnoreActor);
    }
    void AddIgnoredActor(const AActor* Actor)
    {
        if (Actor != nullptr)
        {
            IgnoredActors.AddUnique(Actor);
        }
    }
};

// Per-channel responses of a query; the default blocks on every channel.
struct FCollisionResponseParams
{
};
