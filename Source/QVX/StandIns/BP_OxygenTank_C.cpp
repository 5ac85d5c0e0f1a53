#include "StandIns/BP_OxygenTank_C.h"

#include "UObject/ReflectionTraits.h"

VT_IMPLEMENT_CLASS(ABP_OxygenTank_C, UObject)
