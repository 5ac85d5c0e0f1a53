// The global shader map: for each shader platform, the compiled shaders that belong to no
// material and no mesh, loaded from the platform's shader cache file. No cache file and no
// global shader type exist yet, so every platform's map is empty and is answered without
// reading a file.
#pragma once

#include "CoreTypes.h"
#include "RHIDefinitions.h"

class FGlobalShaderMap
{
public:
    // The number of compiled shaders the map holds.
    int32 Num() const { return 0; }
};

// The map of Platform; null for a number that names no shader platform.
FGlobalShaderMap* GetGlobalShaderMapFor(EShaderPlatform Platform);
