/*
 * Registers a tickable actor whose BeginPlay and Tick only defer to AActor, adding no behaviour of
 * its own.
 */
#include "Hangar.h"

#include "UObject/ReflectionTraits.h"

AHangar::AHangar(const FObjectInitializer& ObjectInitializer) : AActor(ObjectInitializer)
{
    PrimaryActorTick.bCanEverTick = true;
}

void AHangar::BeginPlay()
{
    Super::BeginPlay();
}

void AHangar::Tick(float DeltaSeconds)
{
    Super::Tick(DeltaSeconds);
}

VT_IMPLEMENT_CLASS(AHangar, UObject)
