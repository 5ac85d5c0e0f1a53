/*
 * Registers ABP_Asteroid_1_C with the reflection system under UObject.
 */
#include "StandIns/BP_Asteroid_1_C.h"

#include "UObject/ReflectionTraits.h"

VT_IMPLEMENT_CLASS(ABP_Asteroid_1_C, UObject)
