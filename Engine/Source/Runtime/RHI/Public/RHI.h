// The render hardware interface: graphics-API-neutral resources, the dynamic RHI interface
// with its wrappers, command lists, pixel formats, GPU profiler events and back-end start-up.
#pragma once

#include "RHIDefinitions.h"
#include "RHIResources.h"
#include "RHITypes.h"
#include "RHIGlobals.h"
#include "DynamicRHI.h"
#include "RHICommandList.h"
#include "PixelFormat.h"
#include "GPUProfiler.h"
#include "RenderBackEnd.h"
