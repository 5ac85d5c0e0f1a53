/*
 * Registers ABP_GatlingGun_C with the reflection system under UObject.
 */
#include "StandIns/BP_GatlingGun_C.h"

#include "UObject/ReflectionTraits.h"

VT_IMPLEMENT_CLASS(ABP_GatlingGun_C, UObject)
