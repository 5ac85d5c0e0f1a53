// The world: one running world with its persistent level and the levels added to it. So far
// it holds what ticking needs: its own tick list, its level array and its timer manager.
#pragma once

#include "Containers/Array.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"

class FTimerManager;
class ULevel;
struct FLevelTickList;

class UWorld : public UObject
{
    VT_DECLARE_CLASS(UWorld, UObject, 0, 0, "/Script/Engine", "Engine")
public:
    // Allocates the world's own tick list and makes its timer manager.
    explicit UWorld(const FObjectInitializer& ObjectInitializer);
    // Gives the tick list back and deletes the timer manager.
    virtual void FinishDestroy() override;

    // The level the world was created or loaded with.
    ULevel* PersistentLevel = nullptr;
    // The persistent level first, then every level added to the world.
    TArray<ULevel*> Levels;

    int32 GetNumLevels() const { return Levels.Num(); }
    ULevel* GetLevel(int32 Index) const { return Levels[Index]; }
    FTimerManager& GetTimerManager() const { return *Timers; }

    // The world's own tick list (the physics stages and other world-level functions).
    FLevelTickList* TickList = nullptr;
    FTimerManager* Timers = nullptr;

    // Network hooks of the world tick: receiving at its start, sending at its end, and after
    // the send. Net drivers bind to them.
    FMulticastDelegate<void(float)> OnTickDispatch;
    FMulticastDelegate<void(float)> OnTickFlush;
    FMulticastDelegate<void()> OnPostTickFlush;
};
