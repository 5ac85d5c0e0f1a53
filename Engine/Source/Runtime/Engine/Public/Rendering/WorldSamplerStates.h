// The engine's shared wrap and clamp sampler states of world textures. They need a render
// back end that creates sampler states; the null one creates none, so there is nothing yet.
#pragma once

void CreateWorldSamplerStates();
