/*
 * Defines the test net driver's static switches and registers its class.
 */
#include "MapLoadTestSupport.h"

#include "UObject/ReflectionTraits.h"

bool UMapLoadTestNetDriver::bConnectSucceeds = true;
int32 UMapLoadTestNetDriver::ListenCount = 0;

VT_IMPLEMENT_CLASS(UMapLoadTestNetDriver, UObject)
