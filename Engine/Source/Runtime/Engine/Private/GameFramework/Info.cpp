#include "GameFramework/Info.h"

#include "UObject/ReflectionTraits.h"

AInfo::AInfo(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

VT_IMPLEMENT_CLASS(AInfo, UObject)
