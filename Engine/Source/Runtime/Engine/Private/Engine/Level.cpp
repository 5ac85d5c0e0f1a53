#include "Engine/Level.h"

#include "Engine/World.h"
#include "Tick/TickTaskManager.h"
#include "UObject/ReflectionTraits.h"

ULevel::ULevel(const FObjectInitializer& ObjectInitializer)
    : UObject(ObjectInitializer)
{
    TickTaskLevel = FTickTaskManager::Get().AllocateLevelList();
}

ULevel::~ULevel()
{
    FTickTaskManager::Get().FreeLevelList(TickTaskLevel);
    TickTaskLevel = nullptr;
}

VT_IMPLEMENT_CLASS(ULevel, UObject,
    VT_PROPERTY(OwningWorld, 0)
    VT_PROPERTY(bIsVisible, 0))
