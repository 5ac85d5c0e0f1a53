#include "Engine/NetDriver.h"

#include "UObject/ReflectionTraits.h"

VT_IMPLEMENT_CLASS(UNetDriver, UObject,
    VT_PROPERTY(NetDriverName, 0))
