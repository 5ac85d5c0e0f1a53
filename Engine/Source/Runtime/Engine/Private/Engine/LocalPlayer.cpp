#include "Engine/LocalPlayer.h"

#include "UObject/ReflectionTraits.h"

VT_IMPLEMENT_CLASS(ULocalPlayer, UObject)
