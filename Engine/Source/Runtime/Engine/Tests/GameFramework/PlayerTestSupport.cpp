#include "PlayerTestSupport.h"

#include "UObject/ReflectionTraits.h"

VT_IMPLEMENT_CLASS(APlayerTestController, UObject)
VT_IMPLEMENT_CLASS(APlayerTestGameMode, UObject)
