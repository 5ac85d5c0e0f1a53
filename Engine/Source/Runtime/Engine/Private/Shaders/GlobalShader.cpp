/*
 * Returns a static global shader map for each platform, or null when the platform is out of range.
 */
#include "Shaders/GlobalShader.h"

FGlobalShaderMap* GetGlobalShaderMapFor(EShaderPlatform Platform)
{
    static FGlobalShaderMap Maps[SP_NumPlatforms];
    return Platform >= 0 && Platform < SP_NumPlatforms ? &Maps[Platform] : nullptr;
}
