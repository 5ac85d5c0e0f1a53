#include "Engine/World.h"

#include "Engine/Level.h"
#include "Tick/TickTaskManager.h"
#include "TimerManager.h"
#include "UObject/ReflectionTraits.h"

UWorld::UWorld(const FObjectInitializer& ObjectInitializer)
    : UObject(ObjectInitializer)
{
    TickList = FTickTaskManager::Get().AllocateLevelList();
    Timers = new FTimerManager();
}

void UWorld::FinishDestroy()
{
    FTickTaskManager::Get().FreeLevelList(TickList);
    TickList = nullptr;
    delete Timers;
    Timers = nullptr;
    Super::FinishDestroy();
}

VT_IMPLEMENT_CLASS(UWorld, UObject,
    VT_PROPERTY(PersistentLevel, 0)
    VT_PROPERTY(Levels, 0))
