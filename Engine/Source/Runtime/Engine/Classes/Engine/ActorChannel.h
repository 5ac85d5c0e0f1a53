// The channel of one replicated actor. So far only what other channels look at: the actor it
// carries. Its bunches' meaning comes with actor replication; until then the class is not
// registered for its channel type, so no peer can open one.
#pragma once

#include "Engine/Channel.h"

class AActor;

class UActorChannel : public UChannel
{
    VT_DECLARE_CLASS(UActorChannel, UChannel, CLASS_Abstract | CLASS_Transient | CLASS_Config, 0, "/Script/Engine", "Engine")
public:
    explicit UActorChannel(const FObjectInitializer& ObjectInitializer);

    // The actor this channel replicates; null before it is known.
    AActor* Actor = nullptr;
};
