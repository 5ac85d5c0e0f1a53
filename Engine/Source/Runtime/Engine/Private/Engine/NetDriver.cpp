#include "Engine/NetDriver.h"

#include "UObject/ReflectionTraits.h"

VT_IMPLEMENT_CLASS(UNetDriver, UObject,
    VT_PROPERTY(NetDriverName, 0)
    VT_PROPERTY(MaxInternetClientRate, CPF_Config)
    VT_PROPERTY(MaxClientRate, CPF_Config)
    VT_PROPERTY(ServerTravelPause, CPF_Config))
