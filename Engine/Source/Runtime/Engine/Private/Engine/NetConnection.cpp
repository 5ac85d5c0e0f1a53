#include "Engine/NetConnection.h"

#include "UObject/ReflectionTraits.h"

VT_IMPLEMENT_CLASS(UNetConnection, UPlayer)
