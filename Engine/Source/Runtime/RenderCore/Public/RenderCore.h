// The rendering thread with its render commands, fences and suspension, and render
// resources with the global resource list and the dynamic buffer pools.
#pragma once

#include "RenderingThread.h"
#include "RenderResource.h"
