#include "Engine/PendingNetGame.h"
#include "Engine/NetDriver.h"

#include "UObject/ReflectionTraits.h"

VT_IMPLEMENT_CLASS(UPendingNetGame, UObject,
    VT_PROPERTY(NetDriver, 0))
