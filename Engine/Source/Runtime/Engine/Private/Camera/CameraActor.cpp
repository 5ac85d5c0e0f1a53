#include "Camera/CameraActor.h"

#include "UObject/ReflectionTraits.h"

ACameraActor::ACameraActor(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

VT_IMPLEMENT_CLASS(ACameraActor, UObject)
