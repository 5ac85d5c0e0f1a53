// Services that another program may register and this one never does. The Find getters
// return the registered service or null; the Get getters treat a missing service as a
// fatal error reported at the caller's source location.
#pragma once

#include "CoreTypes.h"

class IDerivedDataCache;
class ITargetPlatformManager;

IDerivedDataCache* FindDerivedDataCache();
IDerivedDataCache* GetDerivedDataCache(const ANSICHAR* File = __builtin_FILE(), int32 Line = __builtin_LINE());
ITargetPlatformManager* FindTargetPlatformManager();
ITargetPlatformManager* GetTargetPlatformManager(const ANSICHAR* File = __builtin_FILE(), int32 Line = __builtin_LINE());

// Sets (or, with null, clears) the service the getters return.
void RegisterDerivedDataCache(IDerivedDataCache* Service);
void RegisterTargetPlatformManager(ITargetPlatformManager* Service);
