#include "GameFramework/PlayerState.h"

#include "UObject/ReflectionTraits.h"

APlayerState::APlayerState(const FObjectInitializer& ObjectInitializer)
    : Super(ObjectInitializer)
{
}

VT_IMPLEMENT_CLASS(APlayerState, UObject,
    VT_PROPERTY(Ping, 0))
