/*
 * Implements the three player test classes and gives the test pawn a default scene subobject,
 * named Root, as its root component.
 */
#include "PlayerTestSupport.h"

#include "UObject/ObjectInitializer.h"
#include "UObject/ReflectionTraits.h"

VT_IMPLEMENT_CLASS(APlayerTestController, UObject)
VT_IMPLEMENT_CLASS(APlayerTestGameMode, UObject)
VT_IMPLEMENT_CLASS(APlayerTestPawn, UObject)

APlayerTestPawn::APlayerTestPawn(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    RootComponent = ObjectInitializer.CreateDefaultSubobject<USceneComponent>(this, FName(TEXT("Root")));
}
