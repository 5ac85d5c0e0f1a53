// The level: the container of one map's actors, the persistent level of a world or a
// streamed-in one. So far it holds what ticking needs: its tick list and its visibility.
#pragma once

#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"

class UWorld;
struct FLevelTickList;

class ULevel : public UObject
{
    VT_DECLARE_CLASS(ULevel, UObject, 0, 0, "/Script/Engine", "Engine")
public:
    // Allocates the level's tick list from the tick task manager.
    explicit ULevel(const FObjectInitializer& ObjectInitializer);
    // Gives the tick list back.
    virtual ~ULevel();

    // The world this level belongs to.
    UWorld* OwningWorld = nullptr;
    // Only visible levels are scanned for tick functions.
    bool bIsVisible = false;

    // The level's tick list, owned by the tick task manager.
    FLevelTickList* TickTaskLevel = nullptr;
};
