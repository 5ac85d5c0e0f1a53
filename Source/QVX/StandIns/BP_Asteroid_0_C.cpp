/*
 * Registers ABP_Asteroid_0_C with the reflection system under UObject.
 */
#include "StandIns/BP_Asteroid_0_C.h"

#include "UObject/ReflectionTraits.h"

VT_IMPLEMENT_CLASS(ABP_Asteroid_0_C, UObject)
