/*
 * Defines a spawn marker: an actor rooted in a capsule that has no collision and is drawn only
 * when selected. It adds itself to the world's authority game mode once its components are
 * initialized, and removes itself when they are unregistered.
 */
#include "GameFramework/PlayerStart.h"

#include "Components/CapsuleComponent.h"
#include "Engine/World.h"
#include "GameFramework/GameMode.h"
#include "UObject/ReflectionTraits.h"

APlayerStart::APlayerStart(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    CapsuleComponent = ObjectInitializer.CreateDefaultSubobject<UCapsuleComponent>(this, FName(TEXT("CollisionCapsule")));
    CapsuleComponent->ShapeColor = FColor(255, 138, 5, 255);
    CapsuleComponent->bDrawOnlyIfSelected = true;
    CapsuleComponent->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    CapsuleComponent->Mobility = EComponentMobility::Static;
    CapsuleComponent->SetCapsuleSize(40.0f, 92.0f);
    RootComponent = CapsuleComponent;
}

void APlayerStart::PostInitializeComponents()
{
    Super::PostInitializeComponents();
    UWorld* World = GetWorld();
    // Only a world with an authority game mode keeps the list, and a start that is already pending
    // kill is never added.
    if (!IsPendingKill() && World != nullptr && World->AuthorityGameMode != nullptr)
    {
        World->AuthorityGameMode->AddPlayerStart(this);
    }
}

void APlayerStart::PostUnregisterAllComponents()
{
    Super::PostUnregisterAllComponents();
    UWorld* World = GetWorld();
    // There is no pending-kill check here, so a start being destroyed is still taken out of the
    // list.
    if (World != nullptr && World->AuthorityGameMode != nullptr)
    {
        World->AuthorityGameMode->RemovePlayerStart(this);
    }
}

VT_IMPLEMENT_CLASS(APlayerStart, UObject,
    VT_PROPERTY(CapsuleComponent, CPF_ExportObject)
    VT_PROPERTY(PlayerStartTag, CPF_Edit))

APlayerStartPIE::APlayerStartPIE(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

VT_IMPLEMENT_CLASS(APlayerStartPIE, UObject)
