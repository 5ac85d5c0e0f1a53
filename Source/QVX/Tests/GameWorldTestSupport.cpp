/*
 * Defines the test pawn's constructor, which gives it a scene component named Root as its root,
 * and registers the class with the object system.
 */
#include "GameWorldTestSupport.h"

#include "Components/SceneComponent.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ReflectionTraits.h"

AGameTestPawn::AGameTestPawn(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
{
    RootComponent = ObjectInitializer.CreateDefaultSubobject<USceneComponent>(this, FName(TEXT("Root")));
}

VT_IMPLEMENT_CLASS(AGameTestPawn, UObject)
