#include "Engine/ActorChannel.h"

#include "GameFramework/Actor.h"
#include "Net/DataBunch.h"
#include "UObject/ReflectionTraits.h"

VT_IMPLEMENT_CLASS(UActorChannel, UObject,
    VT_PROPERTY(Actor, 0))

UActorChannel::UActorChannel(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
{
    ChType = EChannelType::Actor;
}
