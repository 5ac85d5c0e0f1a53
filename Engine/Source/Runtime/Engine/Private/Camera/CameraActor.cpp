/*
 * An actor whose root is a camera component made as a default subobject, so the actor's transform
 * is the camera's.
 */
#include "Camera/CameraActor.h"

#include "Camera/CameraComponent.h"
#include "UObject/ReflectionTraits.h"

ACameraActor::ACameraActor(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
    CameraComponent = ObjectInitializer.CreateDefaultSubobject<UCameraComponent>(this, FName(TEXT("CameraComponent")));
    RootComponent = CameraComponent;
}

VT_IMPLEMENT_CLASS(ACameraActor, UObject,
    VT_PROPERTY(CameraComponent, 0))
