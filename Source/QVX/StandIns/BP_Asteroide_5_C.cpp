/*
 * Registers ABP_Asteroide_5_C with the reflection system under UObject.
 */
#include "StandIns/BP_Asteroide_5_C.h"

#include "UObject/ReflectionTraits.h"

VT_IMPLEMENT_CLASS(ABP_Asteroide_5_C, UObject)
