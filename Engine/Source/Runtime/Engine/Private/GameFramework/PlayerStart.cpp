#include "GameFramework/PlayerStart.h"

#include "Engine/World.h"
#include "GameFramework/GameMode.h"
#include "UObject/ReflectionTraits.h"

APlayerStart::APlayerStart(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

void APlayerStart::PostInitializeComponents()
{
    Super::PostInitializeComponents();
    UWorld* World = GetWorld();
    if (!IsPendingKill() && World != nullptr && World->AuthorityGameMode != nullptr)
    {
        World->AuthorityGameMode->AddPlayerStart(this);
    }
}

void APlayerStart::PostUnregisterAllComponents()
{
    Super::PostUnregisterAllComponents();
    UWorld* World = GetWorld();
    if (World != nullptr && World->AuthorityGameMode != nullptr)
    {
        World->AuthorityGameMode->RemovePlayerStart(this);
    }
}

VT_IMPLEMENT_CLASS(APlayerStart, UObject,
    VT_PROPERTY(PlayerStartTag, CPF_Edit))

APlayerStartPIE::APlayerStartPIE(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

VT_IMPLEMENT_CLASS(APlayerStartPIE, UObject)
