#include "Engine/Level.h"

#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "GameFramework/WorldSettings.h"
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

void ULevel::BeginDestroy() { Super::BeginDestroy(); }
bool ULevel::IsReadyForFinishDestroy() { return RemoveFromSceneFence.IsFenceComplete(); }
bool ULevel::IsWorldsPersistentLevel() const { return OwningWorld != nullptr && OwningWorld->PersistentLevel == this; }
AWorldSettings* ULevel::FirstActorAsWorldSettings() const { return nullptr; }
void ULevel::InitializeLevelActors() {}
void ULevel::PrepareActorsForNetwork() {}
void ULevel::OrderActorsByNetRole() {}
void ULevel::QueueAutoReceiveInput(AActor* Actor, int32 PlayerIndex) { PendingAutoReceiveInputActors.Emplace(Actor, PlayerIndex); }

FPendingAutoReceiveInputActor::FPendingAutoReceiveInputActor(AActor* InActor, int32 InPlayerIndex)
    : Actor(InActor)
    , PlayerIndex(InPlayerIndex)
{
}
