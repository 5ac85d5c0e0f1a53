#include "Engine/Player.h"

#include "UObject/ReflectionTraits.h"

VT_IMPLEMENT_CLASS(UPlayer, UObject,
    VT_PROPERTY(CurrentNetSpeed, 0)
    VT_PROPERTY(ConfiguredInternetSpeed, CPF_Config)
    VT_PROPERTY(ConfiguredLanSpeed, CPF_Config))
