/*
 * Hook for caching rendering console variables; its body is empty.
 */
#include "Rendering/RenderingSettingsCache.h"

void InitializeRenderingCVarsCaching()
{
}
