/*
 * Defines the RHI-wide globals: the active back-end pointer, capability flags and size limits
 * whose defaults stand until other code overwrites them, texture memory counters, per-frame draw
 * counters, and vendor checks against GGPUVendorId.
 */
#include "RHIGlobals.h"
#include "DynamicRHI.h"
#include "RenderBackEnd.h"

FDynamicRHI* GDynamicRHI = nullptr;
bool GCannotRenderApplication = false;

bool GNullRenderInterfaceInUse = false;
std::atomic<bool> GRenderInterfaceInitialized{false};
uint32 GGPUVendorId = 0;
bool GSupportsTextureStreaming = false;

int32 GMaxFeatureLevel = ERHIFeatureLevel::SM5;
int32 GMaxShaderPlatform = SP_PCD3D_SM5;
// Every feature level starts at SP_NumPlatforms, the value ShaderFormatToShaderPlatform also
// returns for no match, meaning no platform assigned.
int32 GFeatureLevelShaderPlatforms[ERHIFeatureLevel::Num] = { SP_NumPlatforms, SP_NumPlatforms, SP_NumPlatforms, SP_NumPlatforms };

int32 GTextureMipCountLimit = 14;
int32 GTexture2DSizeLimit = 2048;
int32 GTextureCubeSizeLimit = 2048;
int32 GTextureArrayLayerLimit = 256;
int32 GShadowDepthBufferSizeLimitX = 2048;
int32 GShadowDepthBufferSizeLimitY = 2048;
bool GDepthReadWhileTestingSupported = true;
bool GPerTargetBlendSupported = false;
int32 GRenderingGPUCount = 1;
bool GAsyncTextureCreationSupported = false;
bool GDepthBoundsTestSupported = false;
bool GFirstInstanceSupported = false;

// Atomic, so several threads can add and subtract without a lock.
std::atomic<int32> GTextureMemoryKB{0};
std::atomic<int32> GRenderTargetMemoryKB{0};
int64 GStreamingPoolSize = 0;
int32 GPoolSizeVRAMPercentage = 0;

int32 GNumDrawCallsRHI = 0;
int32 GNumPrimitivesDrawnRHI = 0;

FInputLatencyProbe GInputLatencyProbe;

// Only the two draw counters are cleared; every other global keeps its value across frames.
void ResetRHIFrameCounters()
{
    GNumDrawCallsRHI = 0;
    GNumPrimitivesDrawnRHI = 0;
}

bool IsGPUVendorAMD()
{
    // GGPUVendorId starts at 0, so all three vendor checks return false until it is set.
    return GGPUVendorId == 0x1002;
}

bool IsGPUVendorIntel()
{
    return GGPUVendorId == 0x8086;
}

bool IsGPUVendorNVIDIA()
{
    return GGPUVendorId == 0x10DE;
}
