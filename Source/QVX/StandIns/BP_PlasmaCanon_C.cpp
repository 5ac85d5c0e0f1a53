#include "StandIns/BP_PlasmaCanon_C.h"

#include "UObject/ReflectionTraits.h"

VT_IMPLEMENT_CLASS(ABP_PlasmaCanon_C, UObject)
