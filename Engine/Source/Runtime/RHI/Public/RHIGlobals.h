// Values that start-up and the active back end set and the rest of the engine reads.
#pragma once

#include "CoreTypes.h"
#include "RHIDefinitions.h"

#include <atomic>

// Set when the null back end was created by InitNullRenderInterface.
extern bool GNullRenderInterfaceInUse;
// Set by the back end's Init and cleared by its Shutdown; render resources create RHI
// objects only while it is set.
extern std::atomic<bool> GRenderInterfaceInitialized;
// PCI vendor id of the adapter in use; 0 without one.
extern uint32 GGPUVendorId;
extern bool GSupportsTextureStreaming;

extern int32 GMaxFeatureLevel;
extern int32 GMaxShaderPlatform;
// The shader platform per feature level; SP_NumPlatforms where there is none.
extern int32 GFeatureLevelShaderPlatforms[ERHIFeatureLevel::Num];

extern int32 GTextureMipCountLimit;
extern int32 GTexture2DSizeLimit;
extern int32 GTextureCubeSizeLimit;
extern int32 GTextureArrayLayerLimit;
extern int32 GShadowDepthBufferSizeLimitX;
extern int32 GShadowDepthBufferSizeLimitY;
// A depth buffer can be sampled while bound read-only for depth testing.
extern bool GDepthReadWhileTestingSupported;
// Each colour target may have its own blend settings.
extern bool GPerTargetBlendSupported;
extern int32 GRenderingGPUCount;
// Textures may be created off the rendering thread.
extern bool GAsyncTextureCreationSupported;
extern bool GDepthBoundsTestSupported;
// Instanced draws may start at an instance other than 0.
extern bool GFirstInstanceSupported;

// Kibibytes of textures and of render targets; changed only atomically.
extern std::atomic<int32> GTextureMemoryKB;
extern std::atomic<int32> GRenderTargetMemoryKB;
// Bytes of the texture streaming pool, and its share of video memory in percent.
extern int64 GStreamingPoolSize;
extern int32 GPoolSizeVRAMPercentage;

// Per-frame draw and primitive counts, zeroed at every back end's frame begin.
extern int32 GNumDrawCallsRHI;
extern int32 GNumPrimitivesDrawnRHI;
void ResetRHIFrameCounters();

// Time from input to the end of a frame. The game thread arms it with a start time; the
// rendering thread's end of drawing stores the delta (performance-counter ticks).
struct FInputLatencyProbe
{
    std::atomic<bool> bGameThreadTrigger{false};
    std::atomic<bool> bRenderThreadTrigger{false};
    std::atomic<uint32> StartTime{0};
    std::atomic<uint32> DeltaTime{0};
};
extern FInputLatencyProbe GInputLatencyProbe;

bool IsGPUVendorAMD();
bool IsGPUVendorIntel();
bool IsGPUVendorNVIDIA();
