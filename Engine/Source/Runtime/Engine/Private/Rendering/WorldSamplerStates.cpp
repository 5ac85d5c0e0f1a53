/*
 * Hook for creating world sampler states; its body is empty.
 */
#include "Rendering/WorldSamplerStates.h"

void CreateWorldSamplerStates()
{
}
