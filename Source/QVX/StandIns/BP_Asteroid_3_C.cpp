/*
 * Registers ABP_Asteroid_3_C with the reflection system under UObject.
 */
#include "StandIns/BP_Asteroid_3_C.h"

#include "UObject/ReflectionTraits.h"

VT_IMPLEMENT_CLASS(ABP_Asteroid_3_C, UObject)
