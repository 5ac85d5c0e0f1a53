#include "StandIns/BP_TeslaCanon_C.h"

#include "UObject/ReflectionTraits.h"

VT_IMPLEMENT_CLASS(ABP_TeslaCanon_C, UObject)
