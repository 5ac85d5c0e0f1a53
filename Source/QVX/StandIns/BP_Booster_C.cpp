/*
 * Registers ABP_Booster_C with the reflection system under UObject.
 */
#include "StandIns/BP_Booster_C.h"

#include "UObject/ReflectionTraits.h"

VT_IMPLEMENT_CLASS(ABP_Booster_C, UObject)
