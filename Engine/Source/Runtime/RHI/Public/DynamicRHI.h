// The interface a rendering back end implements, and the RHI wrapper functions through
// which every caller reaches the active back end (GDynamicRHI). Creation operations return
// handles that already hold one reference; lock operations return a data pointer.
//
// Render code flushes the immediate command list before it calls a wrapper directly, so
// recorded commands and direct calls reach the back end in program order.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Math/Color.h"
#include "Math/IntPoint.h"
#include "Math/IntRect.h"
#include "RHIDefinitions.h"
#include "RHIResources.h"
#include "RHITypes.h"

#include <atomic>

// Every member is pure virtual, so a back end must override each one before it can be created.
// Each wrapper below makes one virtual call through GDynamicRHI and adds no logic of its own. Init
// and Shutdown have no wrapper and are called on GDynamicRHI directly.
class FDynamicRHI
{
public:
    // Virtual, so deleting a back end through an FDynamicRHI pointer runs the derived destructor.
    virtual ~FDynamicRHI() = default;

    // Start-up and shutdown.
    virtual void Init() = 0;
    virtual void Shutdown() = 0;

    // Brackets for an optional GPU performance-counter library.
    virtual void RHIGPUTimeBegin(uint32 Hash, bool bIsCompute) = 0;
    virtual void RHIGPUTimeEnd(uint32 Hash, bool bIsCompute) = 0;

    // State and shader creation. Shader code is the compiled byte array of a shader.
    virtual FRHISamplerStateRef RHICreateSamplerState(const FSamplerStateInitializerRHI& Initializer) = 0;
    virtual FRHIRasterizerStateRef RHICreateRasterizerState(const FRasterizerStateInitializerRHI& Initializer) = 0;
    virtual FRHIDepthStencilStateRef RHICreateDepthStencilState(const FDepthStencilStateInitializerRHI& Initializer) = 0;
    virtual FRHIBlendStateRef RHICreateBlendState(const FBlendStateInitializerRHI& Initializer) = 0;
    virtual FRHIVertexDeclarationRef RHICreateVertexDeclaration(const FVertexDeclarationElementList& Elements) = 0;
    virtual FRHIPixelShaderRef RHICreatePixelShader(const TArray<uint8>& Code) = 0;
    virtual FRHIVertexShaderRef RHICreateVertexShader(const TArray<uint8>& Code) = 0;
    virtual FRHIHullShaderRef RHICreateHullShader(const TArray<uint8>& Code) = 0;
    virtual FRHIDomainShaderRef RHICreateDomainShader(const TArray<uint8>& Code) = 0;
    virtual FRHIGeometryShaderRef RHICreateGeometryShader(const TArray<uint8>& Code) = 0;
    // Strides must point to NumStrides values.
    virtual FRHIGeometryShaderRef RHICreateGeometryShaderWithStreamOutput(const TArray<uint8>& Code, const FStreamOutElementList& ElementList, uint32 NumStrides, const uint32* Strides, int32 RasterizedStream) = 0;
    virtual FRHIComputeShaderRef RHICreateComputeShader(const TArray<uint8>& Code) = 0;
    // Returns one handle for the whole set of stages, of the type RHISetBoundShaderState accepts.
    virtual FRHIBoundShaderStateRef RHICreateBoundShaderState(FRHIVertexDeclaration* VertexDeclaration, FRHIVertexShader* VertexShader, FRHIHullShader* HullShader, FRHIDomainShader* DomainShader, FRHIPixelShader* PixelShader, FRHIGeometryShader* GeometryShader) = 0;

    // Compute.
    virtual void RHISetComputeShader(FRHIComputeShader* ComputeShader) = 0;
    virtual void RHIDispatchComputeShader(uint32 ThreadGroupCountX, uint32 ThreadGroupCountY, uint32 ThreadGroupCountZ) = 0;
    virtual void RHIDispatchIndirectComputeShader(FRHIVertexBuffer* ArgumentBuffer, uint32 ArgumentOffset) = 0;

    // Data must point to Count viewport bounds.
    virtual void RHISetMultipleViewports(uint32 Count, const FViewportBounds* Data) = 0;

    // Buffers. Create info may carry initial contents, which the back end consumes.
    virtual FRHIUniformBufferRef RHICreateUniformBuffer(const void* Contents, const FRHIUniformBufferLayout& Layout, int32 Usage) = 0;
    virtual FRHIIndexBufferRef RHICreateIndexBuffer(uint32 Stride, uint32 Size, uint32 InUsage, FRHIResourceCreateInfo& CreateInfo) = 0;
    virtual void* RHILockIndexBuffer(FRHIIndexBuffer* IndexBuffer, uint32 Offset, uint32 Size, EResourceLockMode LockMode) = 0;
    virtual void RHIUnlockIndexBuffer(FRHIIndexBuffer* IndexBuffer) = 0;
    virtual FRHIVertexBufferRef RHICreateVertexBuffer(uint32 Size, uint32 InUsage, FRHIResourceCreateInfo& CreateInfo) = 0;
    virtual void* RHILockVertexBuffer(FRHIVertexBuffer* VertexBuffer, uint32 Offset, uint32 SizeRHI, EResourceLockMode LockMode) = 0;
    virtual void RHIUnlockVertexBuffer(FRHIVertexBuffer* VertexBuffer) = 0;
    virtual void RHICopyVertexBuffer(FRHIVertexBuffer* SourceBuffer, FRHIVertexBuffer* DestBuffer) = 0;
    virtual FRHIStructuredBufferRef RHICreateStructuredBuffer(uint32 Stride, uint32 Size, uint32 InUsage, FRHIResourceCreateInfo& CreateInfo) = 0;
    virtual void* RHILockStructuredBuffer(FRHIStructuredBuffer* StructuredBuffer, uint32 Offset, uint32 SizeRHI, EResourceLockMode LockMode) = 0;
    virtual void RHIUnlockStructuredBuffer(FRHIStructuredBuffer* StructuredBuffer) = 0;

    // Views.
    virtual FRHIUnorderedAccessViewRef RHICreateUnorderedAccessView(FRHIVertexBuffer* VertexBuffer, uint8 Format) = 0;
    virtual FRHIUnorderedAccessViewRef RHICreateUnorderedAccessView(FRHITexture* Texture) = 0;
    virtual FRHIUnorderedAccessViewRef RHICreateUnorderedAccessView(FRHIStructuredBuffer* StructuredBuffer, bool bUseUAVCounter, bool bAppendBuffer) = 0;
    virtual FRHIShaderResourceViewRef RHICreateShaderResourceView(FRHITexture2D* Texture2D, uint8 FirstMipLevel, uint8 NumMipLevels, uint8 Format) = 0;
    virtual FRHIShaderResourceViewRef RHICreateShaderResourceView(FRHITexture2D* Texture2D, uint8 MipLevel) = 0;
    virtual FRHIShaderResourceViewRef RHICreateShaderResourceView(FRHIVertexBuffer* VertexBuffer, uint32 Stride, uint8 Format) = 0;
    virtual FRHIShaderResourceViewRef RHICreateShaderResourceView(FRHIStructuredBuffer* StructuredBuffer) = 0;
    virtual void RHIClearUAV(FRHIUnorderedAccessView* UnorderedAccessView, const uint32* Values) = 0;

    // Texture sizing and memory.
    virtual uint64 RHICalcTexture2DPlatformSize(uint32 SizeX, uint32 SizeY, uint8 Format, uint32 NumMips, uint32 NumSamples, uint32 Flags, uint32& OutAlign) = 0;
    virtual uint64 RHICalcTexture3DPlatformSize(uint32 SizeX, uint32 SizeY, uint32 SizeZ, uint8 Format, uint32 NumMips, uint32 Flags, uint32& OutAlign) = 0;
    virtual uint64 RHICalcTextureCubePlatformSize(uint32 Size, uint8 Format, uint32 NumMips, uint32 Flags, uint32& OutAlign) = 0;
    virtual void RHIGetTextureMemoryStats(FTextureMemoryStats& OutStats) = 0;

    // Textures.
    virtual FRHITextureReferenceRef RHICreateTextureReference(FLastRenderTimeContainer* LastRenderTime) = 0;
    virtual void RHIUpdateTextureReference(FRHITextureReference* TextureRef, FRHITexture* NewTexture) = 0;
    virtual FRHITexture2DRef RHICreateTexture2D(uint32 SizeX, uint32 SizeY, uint8 Format, uint32 NumMips, uint32 NumSamples, uint32 Flags, FRHIResourceCreateInfo& CreateInfo) = 0;
    virtual FRHITexture2DRef RHIAsyncCreateTexture2D(uint32 SizeX, uint32 SizeY, uint8 Format, uint32 NumMips, uint32 Flags, void** InitialMipData, uint32 NumInitialMips) = 0;
    virtual void RHICopySharedMips(FRHITexture2D* DestTexture2D, FRHITexture2D* SrcTexture2D) = 0;
    virtual FRHITexture2DArrayRef RHICreateTexture2DArray(uint32 SizeX, uint32 SizeY, uint32 SizeZ, uint8 Format, uint32 NumMips, uint32 Flags, FRHIResourceCreateInfo& CreateInfo) = 0;
    virtual FRHITexture3DRef RHICreateTexture3D(uint32 SizeX, uint32 SizeY, uint32 SizeZ, uint8 Format, uint32 NumMips, uint32 Flags, FRHIResourceCreateInfo& CreateInfo) = 0;
    virtual void RHIGetResourceInfo(FRHITexture* Ref, FRHIResourceInfo& OutInfo) = 0;
    virtual void RHIGenerateMips(FRHITexture* Texture) = 0;
    virtual uint32 RHIComputeMemorySize(FRHITexture* TextureRHI) = 0;
    virtual FRHITexture2DRef RHIAsyncReallocateTexture2D(FRHITexture2D* Texture2D, int32 NewMipCount, int32 NewSizeX, int32 NewSizeY, std::atomic<int32>* RequestStatus) = 0;
    virtual uint32 RHIFinalizeAsyncReallocateTexture2D(FRHITexture2D* Texture2D, bool bBlockUntilCompleted) = 0;
    virtual uint32 RHICancelAsyncReallocateTexture2D(FRHITexture2D* Texture2D, bool bBlockUntilCompleted) = 0;
    // DestStride is an out parameter that the back end fills.
    virtual void* RHILockTexture2D(FRHITexture2D* Texture, uint32 MipIndex, EResourceLockMode LockMode, uint32& DestStride, bool bLockWithinMiptail) = 0;
    virtual void RHIUnlockTexture2D(FRHITexture2D* Texture, uint32 MipIndex, bool bLockWithinMiptail) = 0;
    virtual void* RHILockTexture2DArray(FRHITexture2DArray* Texture, uint32 TextureIndex, uint32 MipIndex, EResourceLockMode LockMode, uint32& DestStride, bool bLockWithinMiptail) = 0;
    virtual void RHIUnlockTexture2DArray(FRHITexture2DArray* Texture, uint32 TextureIndex, uint32 MipIndex, bool bLockWithinMiptail) = 0;
    virtual void RHIUpdateTexture2D(FRHITexture2D* Texture, uint32 MipIndex, const FUpdateTextureRegion2D& UpdateRegion, uint32 SourcePitch, const uint8* SourceData) = 0;
    virtual void RHIUpdateTexture3D(FRHITexture3D* Texture, uint32 MipIndex, const FUpdateTextureRegion3D& UpdateRegion, uint32 SourceRowPitch, uint32 SourceDepthPitch, const uint8* SourceData) = 0;
    virtual FRHITextureCubeRef RHICreateTextureCube(uint32 Size, uint8 Format, uint32 NumMips, uint32 Flags, FRHIResourceCreateInfo& CreateInfo) = 0;
    virtual FRHITextureCubeRef RHICreateTextureCubeArray(uint32 Size, uint32 ArraySize, uint8 Format, uint32 NumMips, uint32 Flags, FRHIResourceCreateInfo& CreateInfo) = 0;
    virtual void* RHILockTextureCubeFace(FRHITextureCube* Texture, uint32 FaceIndex, uint32 ArrayIndex, uint32 MipIndex, EResourceLockMode LockMode, uint32& DestStride, bool bLockWithinMiptail) = 0;
    virtual void RHIUnlockTextureCubeFace(FRHITextureCube* Texture, uint32 FaceIndex, uint32 ArrayIndex, uint32 MipIndex, bool bLockWithinMiptail) = 0;

    // Resolve and read-back.
    virtual void RHICopyToResolveTarget(FRHITexture* SourceTexture, FRHITexture* DestTexture, bool bKeepOriginalSurface, const FResolveParams& ResolveParams) = 0;
    virtual void RHIBindDebugLabelName(FRHITexture* Texture, const TCHAR* Name) = 0;
    virtual void RHIReadSurfaceData(FRHITexture* Texture, FIntRect Rect, TArray<FColor>& OutData, FReadSurfaceDataFlags InFlags) = 0;
    virtual void RHIMapStagingSurface(FRHITexture* Texture, void*& OutData, int32& OutWidth, int32& OutHeight) = 0;
    virtual void RHIUnmapStagingSurface(FRHITexture* Texture) = 0;
    virtual void RHIReadSurfaceFloatData(FRHITexture* Texture, FIntRect Rect, TArray<FFloat16Color>& OutData, int32 CubeFace, int32 ArrayIndex, int32 MipIndex) = 0;
    virtual void RHIRead3DSurfaceFloatData(FRHITexture* Texture, FIntRect Rect, FIntPoint ZMinMax, TArray<FFloat16Color>& OutData) = 0;

    // Queries.
    virtual FRHIRenderQueryRef RHICreateRenderQuery(int32 QueryType) = 0;
    virtual void RHIResetRenderQuery(FRHIRenderQuery* RenderQuery) = 0;
    virtual void RHIBeginRenderQuery(FRHIRenderQuery* RenderQuery) = 0;
    virtual void RHIEndRenderQuery(FRHIRenderQuery* RenderQuery) = 0;
    virtual bool RHIGetRenderQueryResult(FRHIRenderQuery* RenderQuery, uint64& OutResult, bool bWait) = 0;

    // Frames and viewports.
    virtual void RHIBeginDrawingViewport(FRHIViewport* Viewport, FRHITexture* RenderTargetRHI) = 0;
    virtual void RHIEndDrawingViewport(FRHIViewport* Viewport, bool bPresent, bool bLockToVsync) = 0;
    virtual FRHITexture2DRef RHIGetViewportBackBuffer(FRHIViewport* Viewport) = 0;
    virtual void RHIBeginFrame() = 0;
    virtual void RHIEndFrame() = 0;
    virtual void RHIBeginScene() = 0;
    virtual void RHIEndScene() = 0;
    virtual void RHIAcquireThreadOwnership() = 0;
    virtual void RHIReleaseThreadOwnership() = 0;
    virtual void RHIFlushResources() = 0;
    virtual uint32 RHIGetGPUFrameCycles() = 0;
    virtual FRHIViewportRef RHICreateViewport(void* WindowHandle, uint32 SizeX, uint32 SizeY, bool bIsFullscreen) = 0;
    virtual void RHIResizeViewport(FRHIViewport* Viewport, uint32 SizeX, uint32 SizeY, bool bIsFullscreen) = 0;
    virtual void RHITick(float DeltaTime) = 0;

    // Pipeline state.
    virtual void RHISetStreamSource(uint32 StreamIndex, FRHIVertexBuffer* VertexBuffer, uint32 Stride, uint32 Offset) = 0;
    virtual void RHISetStreamOutTargets(uint32 NumTargets, FRHIVertexBuffer* const* VertexBuffers, const uint32* Offsets) = 0;
    virtual void RHISetRasterizerState(FRHIRasterizerState* NewState) = 0;
    virtual void RHISetViewport(uint32 MinX, uint32 MinY, float MinZ, uint32 MaxX, uint32 MaxY, float MaxZ) = 0;
    virtual void RHISetScissorRect(bool bEnable, uint32 MinX, uint32 MinY, uint32 MaxX, uint32 MaxY) = 0;
    virtual void RHISetBoundShaderState(FRHIBoundShaderState* BoundShaderState) = 0;

    // Per-stage bindings.
    virtual void RHISetShaderTexture(FRHIComputeShader* Shader, uint32 TextureIndex, FRHITexture* NewTexture) = 0;
    virtual void RHISetShaderTexture(FRHIPixelShader* Shader, uint32 TextureIndex, FRHITexture* NewTexture) = 0;
    virtual void RHISetShaderTexture(FRHIGeometryShader* Shader, uint32 TextureIndex, FRHITexture* NewTexture) = 0;
    virtual void RHISetShaderTexture(FRHIDomainShader* Shader, uint32 TextureIndex, FRHITexture* NewTexture) = 0;
    virtual void RHISetShaderTexture(FRHIHullShader* Shader, uint32 TextureIndex, FRHITexture* NewTexture) = 0;
    virtual void RHISetShaderTexture(FRHIVertexShader* Shader, uint32 TextureIndex, FRHITexture* NewTexture) = 0;
    virtual void RHISetShaderSampler(FRHIPixelShader* Shader, uint32 SamplerIndex, FRHISamplerState* NewState) = 0;
    virtual void RHISetShaderSampler(FRHIHullShader* Shader, uint32 SamplerIndex, FRHISamplerState* NewState) = 0;
    virtual void RHISetShaderSampler(FRHIDomainShader* Shader, uint32 SamplerIndex, FRHISamplerState* NewState) = 0;
    virtual void RHISetShaderSampler(FRHIGeometryShader* Shader, uint32 SamplerIndex, FRHISamplerState* NewState) = 0;
    virtual void RHISetShaderSampler(FRHIVertexShader* Shader, uint32 SamplerIndex, FRHISamplerState* NewState) = 0;
    virtual void RHISetShaderSampler(FRHIComputeShader* Shader, uint32 SamplerIndex, FRHISamplerState* NewState) = 0;
    virtual void RHISetUAVParameter(FRHIComputeShader* Shader, uint32 UAVIndex, FRHIUnorderedAccessView* UAV, uint32 InitialCount) = 0;
    virtual void RHISetUAVParameter(FRHIComputeShader* Shader, uint32 UAVIndex, FRHIUnorderedAccessView* UAV) = 0;
    virtual void RHISetShaderResourceViewParameter(FRHIGeometryShader* Shader, uint32 SamplerIndex, FRHIShaderResourceView* SRV) = 0;
    virtual void RHISetShaderResourceViewParameter(FRHIDomainShader* Shader, uint32 SamplerIndex, FRHIShaderResourceView* SRV) = 0;
    virtual void RHISetShaderResourceViewParameter(FRHIHullShader* Shader, uint32 SamplerIndex, FRHIShaderResourceView* SRV) = 0;
    virtual void RHISetShaderResourceViewParameter(FRHIComputeShader* Shader, uint32 SamplerIndex, FRHIShaderResourceView* SRV) = 0;
    virtual void RHISetShaderResourceViewParameter(FRHIVertexShader* Shader, uint32 SamplerIndex, FRHIShaderResourceView* SRV) = 0;
    virtual void RHISetShaderResourceViewParameter(FRHIPixelShader* Shader, uint32 SamplerIndex, FRHIShaderResourceView* SRV) = 0;
    virtual void RHISetShaderUniformBuffer(FRHIComputeShader* Shader, uint32 BufferIndex, FRHIUniformBuffer* Buffer) = 0;
    virtual void RHISetShaderUniformBuffer(FRHIPixelShader* Shader, uint32 BufferIndex, FRHIUniformBuffer* Buffer) = 0;
    virtual void RHISetShaderUniformBuffer(FRHIGeometryShader* Shader, uint32 BufferIndex, FRHIUniformBuffer* Buffer) = 0;
    virtual void RHISetShaderUniformBuffer(FRHIDomainShader* Shader, uint32 BufferIndex, FRHIUniformBuffer* Buffer) = 0;
    virtual void RHISetShaderUniformBuffer(FRHIHullShader* Shader, uint32 BufferIndex, FRHIUniformBuffer* Buffer) = 0;
    virtual void RHISetShaderUniformBuffer(FRHIVertexShader* Shader, uint32 BufferIndex, FRHIUniformBuffer* Buffer) = 0;
    virtual void RHISetShaderParameter(FRHIComputeShader* Shader, uint32 BufferIndex, uint32 BaseIndex, uint32 NumBytes, const void* NewValue) = 0;
    virtual void RHISetShaderParameter(FRHIGeometryShader* Shader, uint32 BufferIndex, uint32 BaseIndex, uint32 NumBytes, const void* NewValue) = 0;
    virtual void RHISetShaderParameter(FRHIDomainShader* Shader, uint32 BufferIndex, uint32 BaseIndex, uint32 NumBytes, const void* NewValue) = 0;
    virtual void RHISetShaderParameter(FRHIHullShader* Shader, uint32 BufferIndex, uint32 BaseIndex, uint32 NumBytes, const void* NewValue) = 0;
    virtual void RHISetShaderParameter(FRHIPixelShader* Shader, uint32 BufferIndex, uint32 BaseIndex, uint32 NumBytes, const void* NewValue) = 0;
    virtual void RHISetShaderParameter(FRHIVertexShader* Shader, uint32 BufferIndex, uint32 BaseIndex, uint32 NumBytes, const void* NewValue) = 0;

    // Output state.
    virtual void RHISetDepthStencilState(FRHIDepthStencilState* NewState, uint32 StencilRef) = 0;
    virtual void RHISetBlendState(FRHIBlendState* NewState, const FLinearColor& BlendFactor) = 0;
    // NewRenderTargets must hold NumSimultaneousRenderTargets views, and UAVs must hold NumUAVs
    // pointers.
    virtual void RHISetRenderTargets(uint32 NumSimultaneousRenderTargets, const FRHIRenderTargetView* NewRenderTargets, FRHITexture* NewDepthStencilTarget, uint32 NumUAVs, FRHIUnorderedAccessView* const* UAVs) = 0;
    virtual void RHIDiscardRenderTargets(bool bDepth, bool bStencil, uint32 ColorBitMask) = 0;
    virtual void RHISetRenderTargetsAndClear(const FRHISetRenderTargetsInfo& RenderTargetsInfo) = 0;

    // Draws. The user-pointer draws hand out memory the caller fills before the matching end.
    virtual void RHIDrawPrimitive(uint32 PrimitiveType, uint32 BaseVertexIndex, uint32 NumPrimitives, uint32 NumInstances) = 0;
    virtual void RHIDrawPrimitiveIndirect(uint32 PrimitiveType, FRHIVertexBuffer* ArgumentBuffer, uint32 ArgumentOffset) = 0;
    virtual void RHIDrawIndexedIndirect(FRHIIndexBuffer* IndexBuffer, uint32 PrimitiveType, FRHIStructuredBuffer* ArgumentsBuffer, int32 DrawArgumentsIndex, uint32 NumInstances) = 0;
    virtual void RHIDrawIndexedPrimitive(FRHIIndexBuffer* IndexBuffer, uint32 PrimitiveType, int32 BaseVertexIndex, uint32 FirstInstance, uint32 NumVertices, uint32 StartIndex, uint32 NumPrimitives, uint32 NumInstances) = 0;
    virtual void RHIDrawIndexedPrimitiveIndirect(uint32 PrimitiveType, FRHIIndexBuffer* IndexBuffer, FRHIVertexBuffer* ArgumentBuffer, uint32 ArgumentOffset) = 0;
    // The back end writes OutVertexData; FRHICommandDrawPrimitiveUP checks it for null, copies
    // NumVertices times VertexDataStride bytes into it, and then calls the end.
    virtual void RHIBeginDrawPrimitiveUP(uint32 PrimitiveType, uint32 NumPrimitives, uint32 NumVertices, uint32 VertexDataStride, void*& OutVertexData) = 0;
    virtual void RHIEndDrawPrimitiveUP() = 0;
    // Two separate out pointers are written, one for vertex data and one for index data.
    virtual void RHIBeginDrawIndexedPrimitiveUP(uint32 PrimitiveType, uint32 NumPrimitives, uint32 NumVertices, uint32 VertexDataStride, void*& OutVertexData, uint32 MinVertexIndex, uint32 NumIndices, uint32 IndexDataStride, void*& OutIndexData) = 0;
    virtual void RHIEndDrawIndexedPrimitiveUP() = 0;

    // Clears.
    virtual void RHIClear(bool bClearColor, const FLinearColor& Color, bool bClearDepth, float Depth, bool bClearStencil, uint32 Stencil, FIntRect ExcludeRect) = 0;
    // ColorArray must point to NumClearColors colours.
    virtual void RHIClearMRT(bool bClearColor, int32 NumClearColors, const FLinearColor* ColorArray, bool bClearDepth, float Depth, bool bClearStencil, uint32 Stencil, FIntRect ExcludeRect) = 0;

    virtual void RHIWaitForGPUIdle() = 0;

    // Display modes.
    virtual bool RHIGetAvailableResolutions(FScreenResolutionArray& Resolutions, bool bIgnoreRefreshRate) = 0;
    virtual void RHIGetSupportedResolution(uint32& Width, uint32& Height) = 0;

    // Hints from texture streaming.
    virtual void RHISetPendingTextureFirstMip(FRHITexture2D* Texture, int32 FirstMip) = 0;
    virtual void RHISetTextureFirstMip(FRHITexture2D* Texture, int32 FirstMip) = 0;

    // Depth bounds, the native device and named GPU events.
    virtual void RHIEnableDepthBoundsTest(bool bEnable, float MinDepth, float MaxDepth) = 0;
    virtual void* RHIGetNativeDevice() = 0;
    virtual void RHIPushEvent(const TCHAR* Name) = 0;
    virtual void RHIPopEvent() = 0;
};

// The active back end: null until one is created, null again after DestroyRenderInterface.
extern FDynamicRHI* GDynamicRHI;

// ------------------------------------------------------------------ wrappers

inline void RHIGPUTimeBegin(uint32 Hash, bool bIsCompute)
{
    // GDynamicRHI is dereferenced without a check, as in every wrapper here, so none of them may
    // be called while no back end is active.
    GDynamicRHI->RHIGPUTimeBegin(Hash, bIsCompute);
}

// Hash and bIsCompute pass through unchanged; matching a begin with its end is left to the back
// end.
inline void RHIGPUTimeEnd(uint32 Hash, bool bIsCompute)
{
    GDynamicRHI->RHIGPUTimeEnd(Hash, bIsCompute);
}

// The handle comes straight from the back end; the wrapper neither caches nor shares states.
inline FRHISamplerStateRef RHICreateSamplerState(const FSamplerStateInitializerRHI& Initializer)
{
    return GDynamicRHI->RHICreateSamplerState(Initializer);
}

// The FRHIRasterizerStateRef returned here is the type that FRHICommandSetRasterizerState holds
// until replay.
inline FRHIRasterizerStateRef RHICreateRasterizerState(const FRasterizerStateInitializerRHI& Initializer)
{
    return GDynamicRHI->RHICreateRasterizerState(Initializer);
}

// The initializer is passed by const reference, so the caller's copy is not changed through this
// call.
inline FRHIDepthStencilStateRef RHICreateDepthStencilState(const FDepthStencilStateInitializerRHI& Initializer)
{
    return GDynamicRHI->RHICreateDepthStencilState(Initializer);
}

inline FRHIBlendStateRef RHICreateBlendState(const FBlendStateInitializerRHI& Initializer)
{
    return GDynamicRHI->RHICreateBlendState(Initializer);
}

// Elements is passed by const reference and is not changed here.
inline FRHIVertexDeclarationRef RHICreateVertexDeclaration(const FVertexDeclarationElementList& Elements)
{
    return GDynamicRHI->RHICreateVertexDeclaration(Elements);
}

// Code is the caller's byte array, passed by const reference and handed on unchecked.
inline FRHIPixelShaderRef RHICreatePixelShader(const TArray<uint8>& Code)
{
    return GDynamicRHI->RHICreatePixelShader(Code);
}

inline FRHIVertexShaderRef RHICreateVertexShader(const TArray<uint8>& Code)
{
    return GDynamicRHI->RHICreateVertexShader(Code);
}

inline FRHIHullShaderRef RHICreateHullShader(const TArray<uint8>& Code)
{
    return GDynamicRHI->RHICreateHullShader(Code);
}

inline FRHIDomainShaderRef RHICreateDomainShader(const TArray<uint8>& Code)
{
    return GDynamicRHI->RHICreateDomainShader(Code);
}

inline FRHIGeometryShaderRef RHICreateGeometryShader(const TArray<uint8>& Code)
{
    return GDynamicRHI->RHICreateGeometryShader(Code);
}

// The wrapper does not check that Strides holds NumStrides values.
inline FRHIGeometryShaderRef RHICreateGeometryShaderWithStreamOutput(const TArray<uint8>& Code, const FStreamOutElementList& ElementList, uint32 NumStrides, const uint32* Strides, int32 RasterizedStream)
{
    return GDynamicRHI->RHICreateGeometryShaderWithStreamOutput(Code, ElementList, NumStrides, Strides, RasterizedStream);
}

inline FRHIComputeShaderRef RHICreateComputeShader(const TArray<uint8>& Code)
{
    return GDynamicRHI->RHICreateComputeShader(Code);
}

// Each stage pointer is handed on as given; the wrapper fills in nothing for absent stages.
inline FRHIBoundShaderStateRef RHICreateBoundShaderState(FRHIVertexDeclaration* VertexDeclaration, FRHIVertexShader* VertexShader, FRHIHullShader* HullShader, FRHIDomainShader* DomainShader, FRHIPixelShader* PixelShader, FRHIGeometryShader* GeometryShader)
{
    return GDynamicRHI->RHICreateBoundShaderState(VertexDeclaration, VertexShader, HullShader, DomainShader, PixelShader, GeometryShader);
}

inline void RHISetComputeShader(FRHIComputeShader* ComputeShader)
{
    GDynamicRHI->RHISetComputeShader(ComputeShader);
}

// The three group counts are passed unchanged and are not tested for zero.
inline void RHIDispatchComputeShader(uint32 ThreadGroupCountX, uint32 ThreadGroupCountY, uint32 ThreadGroupCountZ)
{
    GDynamicRHI->RHIDispatchComputeShader(ThreadGroupCountX, ThreadGroupCountY, ThreadGroupCountZ);
}

// ArgumentOffset is passed unchecked against the size of ArgumentBuffer.
inline void RHIDispatchIndirectComputeShader(FRHIVertexBuffer* ArgumentBuffer, uint32 ArgumentOffset)
{
    GDynamicRHI->RHIDispatchIndirectComputeShader(ArgumentBuffer, ArgumentOffset);
}

// Count is not checked against Data here.
inline void RHISetMultipleViewports(uint32 Count, const FViewportBounds* Data)
{
    GDynamicRHI->RHISetMultipleViewports(Count, Data);
}

// Contents is an untyped pointer, handed on together with Layout.
inline FRHIUniformBufferRef RHICreateUniformBuffer(const void* Contents, const FRHIUniformBufferLayout& Layout, int32 Usage)
{
    return GDynamicRHI->RHICreateUniformBuffer(Contents, Layout, Usage);
}

// CreateInfo is a non-const reference, so the back end may change the caller's object.
inline FRHIIndexBufferRef RHICreateIndexBuffer(uint32 Stride, uint32 Size, uint32 InUsage, FRHIResourceCreateInfo& CreateInfo)
{
    return GDynamicRHI->RHICreateIndexBuffer(Stride, Size, InUsage, CreateInfo);
}

// Whatever pointer the back end returns is passed back, null included.
inline void* RHILockIndexBuffer(FRHIIndexBuffer* IndexBuffer, uint32 Offset, uint32 Size, EResourceLockMode LockMode)
{
    return GDynamicRHI->RHILockIndexBuffer(IndexBuffer, Offset, Size, LockMode);
}

// Takes only the buffer; offset and size are not repeated at unlock.
inline void RHIUnlockIndexBuffer(FRHIIndexBuffer* IndexBuffer)
{
    GDynamicRHI->RHIUnlockIndexBuffer(IndexBuffer);
}

// CreateInfo is a non-const reference, as for index buffers.
inline FRHIVertexBufferRef RHICreateVertexBuffer(uint32 Size, uint32 InUsage, FRHIResourceCreateInfo& CreateInfo)
{
    return GDynamicRHI->RHICreateVertexBuffer(Size, InUsage, CreateInfo);
}

// Offset and SizeRHI are passed unchecked against the buffer's size.
inline void* RHILockVertexBuffer(FRHIVertexBuffer* VertexBuffer, uint32 Offset, uint32 SizeRHI, EResourceLockMode LockMode)
{
    return GDynamicRHI->RHILockVertexBuffer(VertexBuffer, Offset, SizeRHI, LockMode);
}

inline void RHIUnlockVertexBuffer(FRHIVertexBuffer* VertexBuffer)
{
    GDynamicRHI->RHIUnlockVertexBuffer(VertexBuffer);
}

// Source comes first and destination second; swapping the arguments reverses the copy.
inline void RHICopyVertexBuffer(FRHIVertexBuffer* SourceBuffer, FRHIVertexBuffer* DestBuffer)
{
    GDynamicRHI->RHICopyVertexBuffer(SourceBuffer, DestBuffer);
}

// CreateInfo is a non-const reference, as for the other buffers.
inline FRHIStructuredBufferRef RHICreateStructuredBuffer(uint32 Stride, uint32 Size, uint32 InUsage, FRHIResourceCreateInfo& CreateInfo)
{
    return GDynamicRHI->RHICreateStructuredBuffer(Stride, Size, InUsage, CreateInfo);
}

// Offset and SizeRHI are passed unchecked.
inline void* RHILockStructuredBuffer(FRHIStructuredBuffer* StructuredBuffer, uint32 Offset, uint32 SizeRHI, EResourceLockMode LockMode)
{
    return GDynamicRHI->RHILockStructuredBuffer(StructuredBuffer, Offset, SizeRHI, LockMode);
}

inline void RHIUnlockStructuredBuffer(FRHIStructuredBuffer* StructuredBuffer)
{
    GDynamicRHI->RHIUnlockStructuredBuffer(StructuredBuffer);
}

// Overloads are chosen by the pointer type of the first argument: vertex buffer, texture or
// structured buffer.
inline FRHIUnorderedAccessViewRef RHICreateUnorderedAccessView(FRHIVertexBuffer* VertexBuffer, uint8 Format)
{
    return GDynamicRHI->RHICreateUnorderedAccessView(VertexBuffer, Format);
}

inline FRHIUnorderedAccessViewRef RHICreateUnorderedAccessView(FRHITexture* Texture)
{
    return GDynamicRHI->RHICreateUnorderedAccessView(Texture);
}

inline FRHIUnorderedAccessViewRef RHICreateUnorderedAccessView(FRHIStructuredBuffer* StructuredBuffer, bool bUseUAVCounter, bool bAppendBuffer)
{
    return GDynamicRHI->RHICreateUnorderedAccessView(StructuredBuffer, bUseUAVCounter, bAppendBuffer);
}

// The four-argument overload takes a mip range and a format; the two-argument overload below takes
// one mip level.
inline FRHIShaderResourceViewRef RHICreateShaderResourceView(FRHITexture2D* Texture2D, uint8 FirstMipLevel, uint8 NumMipLevels, uint8 Format)
{
    return GDynamicRHI->RHICreateShaderResourceView(Texture2D, FirstMipLevel, NumMipLevels, Format);
}

inline FRHIShaderResourceViewRef RHICreateShaderResourceView(FRHITexture2D* Texture2D, uint8 MipLevel)
{
    return GDynamicRHI->RHICreateShaderResourceView(Texture2D, MipLevel);
}

// Stride and Format describe how the vertex buffer is viewed; both pass through unchanged.
inline FRHIShaderResourceViewRef RHICreateShaderResourceView(FRHIVertexBuffer* VertexBuffer, uint32 Stride, uint8 Format)
{
    return GDynamicRHI->RHICreateShaderResourceView(VertexBuffer, Stride, Format);
}

inline FRHIShaderResourceViewRef RHICreateShaderResourceView(FRHIStructuredBuffer* StructuredBuffer)
{
    return GDynamicRHI->RHICreateShaderResourceView(StructuredBuffer);
}

// Values is an untyped pointer; how many values are read is up to the back end.
inline void RHIClearUAV(FRHIUnorderedAccessView* UnorderedAccessView, const uint32* Values)
{
    GDynamicRHI->RHIClearUAV(UnorderedAccessView, Values);
}

// Unlike ComputeTextureSizeInBytes, which sums table-based uint32 sizes, this asks the back end,
// returns a uint64 and writes the required alignment to OutAlign.
inline uint64 RHICalcTexture2DPlatformSize(uint32 SizeX, uint32 SizeY, uint8 Format, uint32 NumMips, uint32 NumSamples, uint32 Flags, uint32& OutAlign)
{
    return GDynamicRHI->RHICalcTexture2DPlatformSize(SizeX, SizeY, Format, NumMips, NumSamples, Flags, OutAlign);
}

// Same contract as the 2D form, with a depth and without a sample count.
inline uint64 RHICalcTexture3DPlatformSize(uint32 SizeX, uint32 SizeY, uint32 SizeZ, uint8 Format, uint32 NumMips, uint32 Flags, uint32& OutAlign)
{
    return GDynamicRHI->RHICalcTexture3DPlatformSize(SizeX, SizeY, SizeZ, Format, NumMips, Flags, OutAlign);
}

// A single Size is given because cube faces are square.
inline uint64 RHICalcTextureCubePlatformSize(uint32 Size, uint8 Format, uint32 NumMips, uint32 Flags, uint32& OutAlign)
{
    return GDynamicRHI->RHICalcTextureCubePlatformSize(Size, Format, NumMips, Flags, OutAlign);
}

// OutStats is filled by the back end.
inline void RHIGetTextureMemoryStats(FTextureMemoryStats& OutStats)
{
    GDynamicRHI->RHIGetTextureMemoryStats(OutStats);
}

inline FRHITextureReferenceRef RHICreateTextureReference(FLastRenderTimeContainer* LastRenderTime)
{
    return GDynamicRHI->RHICreateTextureReference(LastRenderTime);
}

inline void RHIUpdateTextureReference(FRHITextureReference* TextureRef, FRHITexture* NewTexture)
{
    GDynamicRHI->RHIUpdateTextureReference(TextureRef, NewTexture);
}

// CreateInfo is a non-const reference that the back end may change.
inline FRHITexture2DRef RHICreateTexture2D(uint32 SizeX, uint32 SizeY, uint8 Format, uint32 NumMips, uint32 NumSamples, uint32 Flags, FRHIResourceCreateInfo& CreateInfo)
{
    return GDynamicRHI->RHICreateTexture2D(SizeX, SizeY, Format, NumMips, NumSamples, Flags, CreateInfo);
}

// InitialMipData must point to NumInitialMips mip pointers.
inline FRHITexture2DRef RHIAsyncCreateTexture2D(uint32 SizeX, uint32 SizeY, uint8 Format, uint32 NumMips, uint32 Flags, void** InitialMipData, uint32 NumInitialMips)
{
    return GDynamicRHI->RHIAsyncCreateTexture2D(SizeX, SizeY, Format, NumMips, Flags, InitialMipData, NumInitialMips);
}

// Destination comes first and source second, the reverse of RHICopyVertexBuffer.
inline void RHICopySharedMips(FRHITexture2D* DestTexture2D, FRHITexture2D* SrcTexture2D)
{
    GDynamicRHI->RHICopySharedMips(DestTexture2D, SrcTexture2D);
}

inline FRHITexture2DArrayRef RHICreateTexture2DArray(uint32 SizeX, uint32 SizeY, uint32 SizeZ, uint8 Format, uint32 NumMips, uint32 Flags, FRHIResourceCreateInfo& CreateInfo)
{
    return GDynamicRHI->RHICreateTexture2DArray(SizeX, SizeY, SizeZ, Format, NumMips, Flags, CreateInfo);
}

inline FRHITexture3DRef RHICreateTexture3D(uint32 SizeX, uint32 SizeY, uint32 SizeZ, uint8 Format, uint32 NumMips, uint32 Flags, FRHIResourceCreateInfo& CreateInfo)
{
    return GDynamicRHI->RHICreateTexture3D(SizeX, SizeY, SizeZ, Format, NumMips, Flags, CreateInfo);
}

inline void RHIGetResourceInfo(FRHITexture* Ref, FRHIResourceInfo& OutInfo)
{
    GDynamicRHI->RHIGetResourceInfo(Ref, OutInfo);
}

inline void RHIGenerateMips(FRHITexture* Texture)
{
    GDynamicRHI->RHIGenerateMips(Texture);
}

inline uint32 RHIComputeMemorySize(FRHITexture* TextureRHI)
{
    return GDynamicRHI->RHIComputeMemorySize(TextureRHI);
}

// RequestStatus is an atomic that the back end can update while the request is outstanding; the
// finalize and cancel calls below take the same texture.
inline FRHITexture2DRef RHIAsyncReallocateTexture2D(FRHITexture2D* Texture2D, int32 NewMipCount, int32 NewSizeX, int32 NewSizeY, std::atomic<int32>* RequestStatus)
{
    return GDynamicRHI->RHIAsyncReallocateTexture2D(Texture2D, NewMipCount, NewSizeX, NewSizeY, RequestStatus);
}

// The uint32 result is the back end's and is not interpreted here.
inline uint32 RHIFinalizeAsyncReallocateTexture2D(FRHITexture2D* Texture2D, bool bBlockUntilCompleted)
{
    return GDynamicRHI->RHIFinalizeAsyncReallocateTexture2D(Texture2D, bBlockUntilCompleted);
}

inline uint32 RHICancelAsyncReallocateTexture2D(FRHITexture2D* Texture2D, bool bBlockUntilCompleted)
{
    return GDynamicRHI->RHICancelAsyncReallocateTexture2D(Texture2D, bBlockUntilCompleted);
}

// DestStride is written by the back end.
inline void* RHILockTexture2D(FRHITexture2D* Texture, uint32 MipIndex, EResourceLockMode LockMode, uint32& DestStride, bool bLockWithinMiptail)
{
    return GDynamicRHI->RHILockTexture2D(Texture, MipIndex, LockMode, DestStride, bLockWithinMiptail);
}

// The unlock repeats the mip index and miptail flag that were given to the lock.
inline void RHIUnlockTexture2D(FRHITexture2D* Texture, uint32 MipIndex, bool bLockWithinMiptail)
{
    GDynamicRHI->RHIUnlockTexture2D(Texture, MipIndex, bLockWithinMiptail);
}

// Like the 2D lock, with TextureIndex picking the array slice.
inline void* RHILockTexture2DArray(FRHITexture2DArray* Texture, uint32 TextureIndex, uint32 MipIndex, EResourceLockMode LockMode, uint32& DestStride, bool bLockWithinMiptail)
{
    return GDynamicRHI->RHILockTexture2DArray(Texture, TextureIndex, MipIndex, LockMode, DestStride, bLockWithinMiptail);
}

// Repeats the slice, mip and miptail flag given to the lock.
inline void RHIUnlockTexture2DArray(FRHITexture2DArray* Texture, uint32 TextureIndex, uint32 MipIndex, bool bLockWithinMiptail)
{
    GDynamicRHI->RHIUnlockTexture2DArray(Texture, TextureIndex, MipIndex, bLockWithinMiptail);
}

// UpdateRegion is passed by const reference and SourceData as a raw byte pointer.
inline void RHIUpdateTexture2D(FRHITexture2D* Texture, uint32 MipIndex, const FUpdateTextureRegion2D& UpdateRegion, uint32 SourcePitch, const uint8* SourceData)
{
    GDynamicRHI->RHIUpdateTexture2D(Texture, MipIndex, UpdateRegion, SourcePitch, SourceData);
}

// Takes two separate pitches for the source data, one for rows and one for depth slices.
inline void RHIUpdateTexture3D(FRHITexture3D* Texture, uint32 MipIndex, const FUpdateTextureRegion3D& UpdateRegion, uint32 SourceRowPitch, uint32 SourceDepthPitch, const uint8* SourceData)
{
    GDynamicRHI->RHIUpdateTexture3D(Texture, MipIndex, UpdateRegion, SourceRowPitch, SourceDepthPitch, SourceData);
}

inline FRHITextureCubeRef RHICreateTextureCube(uint32 Size, uint8 Format, uint32 NumMips, uint32 Flags, FRHIResourceCreateInfo& CreateInfo)
{
    return GDynamicRHI->RHICreateTextureCube(Size, Format, NumMips, Flags, CreateInfo);
}

// ArraySize is passed alongside Size; both go through unchanged.
inline FRHITextureCubeRef RHICreateTextureCubeArray(uint32 Size, uint32 ArraySize, uint8 Format, uint32 NumMips, uint32 Flags, FRHIResourceCreateInfo& CreateInfo)
{
    return GDynamicRHI->RHICreateTextureCubeArray(Size, ArraySize, Format, NumMips, Flags, CreateInfo);
}

// DestStride is written by the back end.
inline void* RHILockTextureCubeFace(FRHITextureCube* Texture, uint32 FaceIndex, uint32 ArrayIndex, uint32 MipIndex, EResourceLockMode LockMode, uint32& DestStride, bool bLockWithinMiptail)
{
    return GDynamicRHI->RHILockTextureCubeFace(Texture, FaceIndex, ArrayIndex, MipIndex, LockMode, DestStride, bLockWithinMiptail);
}

// The unlock repeats face, array index, mip and miptail flag.
inline void RHIUnlockTextureCubeFace(FRHITextureCube* Texture, uint32 FaceIndex, uint32 ArrayIndex, uint32 MipIndex, bool bLockWithinMiptail)
{
    GDynamicRHI->RHIUnlockTextureCubeFace(Texture, FaceIndex, ArrayIndex, MipIndex, bLockWithinMiptail);
}

inline void RHICopyToResolveTarget(FRHITexture* SourceTexture, FRHITexture* DestTexture, bool bKeepOriginalSurface, const FResolveParams& ResolveParams)
{
    GDynamicRHI->RHICopyToResolveTarget(SourceTexture, DestTexture, bKeepOriginalSurface, ResolveParams);
}

// Name is handed on as a raw pointer.
inline void RHIBindDebugLabelName(FRHITexture* Texture, const TCHAR* Name)
{
    GDynamicRHI->RHIBindDebugLabelName(Texture, Name);
}

// OutData is filled by the back end; Rect and InFlags are passed by value.
inline void RHIReadSurfaceData(FRHITexture* Texture, FIntRect Rect, TArray<FColor>& OutData, FReadSurfaceDataFlags InFlags)
{
    GDynamicRHI->RHIReadSurfaceData(Texture, Rect, OutData, InFlags);
}

// All three out parameters are written by the back end.
inline void RHIMapStagingSurface(FRHITexture* Texture, void*& OutData, int32& OutWidth, int32& OutHeight)
{
    GDynamicRHI->RHIMapStagingSurface(Texture, OutData, OutWidth, OutHeight);
}

inline void RHIUnmapStagingSurface(FRHITexture* Texture)
{
    GDynamicRHI->RHIUnmapStagingSurface(Texture);
}

// CubeFace, ArrayIndex and MipIndex are signed and passed unchecked.
inline void RHIReadSurfaceFloatData(FRHITexture* Texture, FIntRect Rect, TArray<FFloat16Color>& OutData, int32 CubeFace, int32 ArrayIndex, int32 MipIndex)
{
    GDynamicRHI->RHIReadSurfaceFloatData(Texture, Rect, OutData, CubeFace, ArrayIndex, MipIndex);
}

// ZMinMax is passed by value.
inline void RHIRead3DSurfaceFloatData(FRHITexture* Texture, FIntRect Rect, FIntPoint ZMinMax, TArray<FFloat16Color>& OutData)
{
    GDynamicRHI->RHIRead3DSurfaceFloatData(Texture, Rect, ZMinMax, OutData);
}

inline FRHIRenderQueryRef RHICreateRenderQuery(int32 QueryType)
{
    return GDynamicRHI->RHICreateRenderQuery(QueryType);
}

inline void RHIResetRenderQuery(FRHIRenderQuery* RenderQuery)
{
    GDynamicRHI->RHIResetRenderQuery(RenderQuery);
}

inline void RHIBeginRenderQuery(FRHIRenderQuery* RenderQuery)
{
    GDynamicRHI->RHIBeginRenderQuery(RenderQuery);
}

inline void RHIEndRenderQuery(FRHIRenderQuery* RenderQuery)
{
    GDynamicRHI->RHIEndRenderQuery(RenderQuery);
}

// Returns the back end's bool and writes OutResult.
inline bool RHIGetRenderQueryResult(FRHIRenderQuery* RenderQuery, uint64& OutResult, bool bWait)
{
    return GDynamicRHI->RHIGetRenderQueryResult(RenderQuery, OutResult, bWait);
}

inline void RHIBeginDrawingViewport(FRHIViewport* Viewport, FRHITexture* RenderTargetRHI)
{
    GDynamicRHI->RHIBeginDrawingViewport(Viewport, RenderTargetRHI);
}

inline void RHIEndDrawingViewport(FRHIViewport* Viewport, bool bPresent, bool bLockToVsync)
{
    GDynamicRHI->RHIEndDrawingViewport(Viewport, bPresent, bLockToVsync);
}

// The back buffer comes back as a handle returned by value.
inline FRHITexture2DRef RHIGetViewportBackBuffer(FRHIViewport* Viewport)
{
    return GDynamicRHI->RHIGetViewportBackBuffer(Viewport);
}

inline void RHIBeginFrame()
{
    GDynamicRHI->RHIBeginFrame();
}

inline void RHIEndFrame()
{
    GDynamicRHI->RHIEndFrame();
}

inline void RHIBeginScene()
{
    GDynamicRHI->RHIBeginScene();
}

inline void RHIEndScene()
{
    GDynamicRHI->RHIEndScene();
}

inline void RHIAcquireThreadOwnership()
{
    GDynamicRHI->RHIAcquireThreadOwnership();
}

inline void RHIReleaseThreadOwnership()
{
    GDynamicRHI->RHIReleaseThreadOwnership();
}

inline void RHIFlushResources()
{
    GDynamicRHI->RHIFlushResources();
}

// The cycle count comes from the back end unchanged.
inline uint32 RHIGetGPUFrameCycles()
{
    return GDynamicRHI->RHIGetGPUFrameCycles();
}

// WindowHandle is an untyped pointer handed on unchanged.
inline FRHIViewportRef RHICreateViewport(void* WindowHandle, uint32 SizeX, uint32 SizeY, bool bIsFullscreen)
{
    return GDynamicRHI->RHICreateViewport(WindowHandle, SizeX, SizeY, bIsFullscreen);
}

inline void RHIResizeViewport(FRHIViewport* Viewport, uint32 SizeX, uint32 SizeY, bool bIsFullscreen)
{
    GDynamicRHI->RHIResizeViewport(Viewport, SizeX, SizeY, bIsFullscreen);
}

// DeltaTime passes through unchanged.
inline void RHITick(float DeltaTime)
{
    GDynamicRHI->RHITick(DeltaTime);
}

inline void RHISetStreamSource(uint32 StreamIndex, FRHIVertexBuffer* VertexBuffer, uint32 Stride, uint32 Offset)
{
    GDynamicRHI->RHISetStreamSource(StreamIndex, VertexBuffer, Stride, Offset);
}

inline void RHISetStreamOutTargets(uint32 NumTargets, FRHIVertexBuffer* const* VertexBuffers, const uint32* Offsets)
{
    GDynamicRHI->RHISetStreamOutTargets(NumTargets, VertexBuffers, Offsets);
}

// FRHICommandSetRasterizerState makes this call when a recorded list replays.
inline void RHISetRasterizerState(FRHIRasterizerState* NewState)
{
    GDynamicRHI->RHISetRasterizerState(NewState);
}

// X and Y are unsigned integers and Z is float.
inline void RHISetViewport(uint32 MinX, uint32 MinY, float MinZ, uint32 MaxX, uint32 MaxY, float MaxZ)
{
    GDynamicRHI->RHISetViewport(MinX, MinY, MinZ, MaxX, MaxY, MaxZ);
}

inline void RHISetScissorRect(bool bEnable, uint32 MinX, uint32 MinY, uint32 MaxX, uint32 MaxY)
{
    GDynamicRHI->RHISetScissorRect(bEnable, MinX, MinY, MaxX, MaxY);
}

inline void RHISetBoundShaderState(FRHIBoundShaderState* BoundShaderState)
{
    GDynamicRHI->RHISetBoundShaderState(BoundShaderState);
}

// Six overloads, one per shader stage, are picked by the static type of Shader; a bare nullptr
// would be ambiguous, so a null shader has to be typed.
inline void RHISetShaderTexture(FRHIComputeShader* Shader, uint32 TextureIndex, FRHITexture* NewTexture)
{
    GDynamicRHI->RHISetShaderTexture(Shader, TextureIndex, NewTexture);
}

inline void RHISetShaderTexture(FRHIPixelShader* Shader, uint32 TextureIndex, FRHITexture* NewTexture)
{
    GDynamicRHI->RHISetShaderTexture(Shader, TextureIndex, NewTexture);
}

inline void RHISetShaderTexture(FRHIGeometryShader* Shader, uint32 TextureIndex, FRHITexture* NewTexture)
{
    GDynamicRHI->RHISetShaderTexture(Shader, TextureIndex, NewTexture);
}

inline void RHISetShaderTexture(FRHIDomainShader* Shader, uint32 TextureIndex, FRHITexture* NewTexture)
{
    GDynamicRHI->RHISetShaderTexture(Shader, TextureIndex, NewTexture);
}

inline void RHISetShaderTexture(FRHIHullShader* Shader, uint32 TextureIndex, FRHITexture* NewTexture)
{
    GDynamicRHI->RHISetShaderTexture(Shader, TextureIndex, NewTexture);
}

inline void RHISetShaderTexture(FRHIVertexShader* Shader, uint32 TextureIndex, FRHITexture* NewTexture)
{
    GDynamicRHI->RHISetShaderTexture(Shader, TextureIndex, NewTexture);
}

// Uses the same per-stage overload scheme for samplers.
inline void RHISetShaderSampler(FRHIPixelShader* Shader, uint32 SamplerIndex, FRHISamplerState* NewState)
{
    GDynamicRHI->RHISetShaderSampler(Shader, SamplerIndex, NewState);
}

inline void RHISetShaderSampler(FRHIHullShader* Shader, uint32 SamplerIndex, FRHISamplerState* NewState)
{
    GDynamicRHI->RHISetShaderSampler(Shader, SamplerIndex, NewState);
}

inline void RHISetShaderSampler(FRHIDomainShader* Shader, uint32 SamplerIndex, FRHISamplerState* NewState)
{
    GDynamicRHI->RHISetShaderSampler(Shader, SamplerIndex, NewState);
}

inline void RHISetShaderSampler(FRHIGeometryShader* Shader, uint32 SamplerIndex, FRHISamplerState* NewState)
{
    GDynamicRHI->RHISetShaderSampler(Shader, SamplerIndex, NewState);
}

inline void RHISetShaderSampler(FRHIVertexShader* Shader, uint32 SamplerIndex, FRHISamplerState* NewState)
{
    GDynamicRHI->RHISetShaderSampler(Shader, SamplerIndex, NewState);
}

inline void RHISetShaderSampler(FRHIComputeShader* Shader, uint32 SamplerIndex, FRHISamplerState* NewState)
{
    GDynamicRHI->RHISetShaderSampler(Shader, SamplerIndex, NewState);
}

// One overload passes InitialCount and the other omits it.
inline void RHISetUAVParameter(FRHIComputeShader* Shader, uint32 UAVIndex, FRHIUnorderedAccessView* UAV, uint32 InitialCount)
{
    GDynamicRHI->RHISetUAVParameter(Shader, UAVIndex, UAV, InitialCount);
}

inline void RHISetUAVParameter(FRHIComputeShader* Shader, uint32 UAVIndex, FRHIUnorderedAccessView* UAV)
{
    GDynamicRHI->RHISetUAVParameter(Shader, UAVIndex, UAV);
}

inline void RHISetShaderResourceViewParameter(FRHIGeometryShader* Shader, uint32 SamplerIndex, FRHIShaderResourceView* SRV)
{
    GDynamicRHI->RHISetShaderResourceViewParameter(Shader, SamplerIndex, SRV);
}

inline void RHISetShaderResourceViewParameter(FRHIDomainShader* Shader, uint32 SamplerIndex, FRHIShaderResourceView* SRV)
{
    GDynamicRHI->RHISetShaderResourceViewParameter(Shader, SamplerIndex, SRV);
}

inline void RHISetShaderResourceViewParameter(FRHIHullShader* Shader, uint32 SamplerIndex, FRHIShaderResourceView* SRV)
{
    GDynamicRHI->RHISetShaderResourceViewParameter(Shader, SamplerIndex, SRV);
}

inline void RHISetShaderResourceViewParameter(FRHIComputeShader* Shader, uint32 SamplerIndex, FRHIShaderResourceView* SRV)
{
    GDynamicRHI->RHISetShaderResourceViewParameter(Shader, SamplerIndex, SRV);
}

inline void RHISetShaderResourceViewParameter(FRHIVertexShader* Shader, uint32 SamplerIndex, FRHIShaderResourceView* SRV)
{
    GDynamicRHI->RHISetShaderResourceViewParameter(Shader, SamplerIndex, SRV);
}

inline void RHISetShaderResourceViewParameter(FRHIPixelShader* Shader, uint32 SamplerIndex, FRHIShaderResourceView* SRV)
{
    GDynamicRHI->RHISetShaderResourceViewParameter(Shader, SamplerIndex, SRV);
}

// Uses the per-stage overload scheme for uniform buffers.
inline void RHISetShaderUniformBuffer(FRHIComputeShader* Shader, uint32 BufferIndex, FRHIUniformBuffer* Buffer)
{
    GDynamicRHI->RHISetShaderUniformBuffer(Shader, BufferIndex, Buffer);
}

inline void RHISetShaderUniformBuffer(FRHIPixelShader* Shader, uint32 BufferIndex, FRHIUniformBuffer* Buffer)
{
    GDynamicRHI->RHISetShaderUniformBuffer(Shader, BufferIndex, Buffer);
}

inline void RHISetShaderUniformBuffer(FRHIGeometryShader* Shader, uint32 BufferIndex, FRHIUniformBuffer* Buffer)
{
    GDynamicRHI->RHISetShaderUniformBuffer(Shader, BufferIndex, Buffer);
}

inline void RHISetShaderUniformBuffer(FRHIDomainShader* Shader, uint32 BufferIndex, FRHIUniformBuffer* Buffer)
{
    GDynamicRHI->RHISetShaderUniformBuffer(Shader, BufferIndex, Buffer);
}

inline void RHISetShaderUniformBuffer(FRHIHullShader* Shader, uint32 BufferIndex, FRHIUniformBuffer* Buffer)
{
    GDynamicRHI->RHISetShaderUniformBuffer(Shader, BufferIndex, Buffer);
}

inline void RHISetShaderUniformBuffer(FRHIVertexShader* Shader, uint32 BufferIndex, FRHIUniformBuffer* Buffer)
{
    GDynamicRHI->RHISetShaderUniformBuffer(Shader, BufferIndex, Buffer);
}

// NewValue must point to at least NumBytes bytes.
inline void RHISetShaderParameter(FRHIComputeShader* Shader, uint32 BufferIndex, uint32 BaseIndex, uint32 NumBytes, const void* NewValue)
{
    GDynamicRHI->RHISetShaderParameter(Shader, BufferIndex, BaseIndex, NumBytes, NewValue);
}

inline void RHISetShaderParameter(FRHIGeometryShader* Shader, uint32 BufferIndex, uint32 BaseIndex, uint32 NumBytes, const void* NewValue)
{
    GDynamicRHI->RHISetShaderParameter(Shader, BufferIndex, BaseIndex, NumBytes, NewValue);
}

inline void RHISetShaderParameter(FRHIDomainShader* Shader, uint32 BufferIndex, uint32 BaseIndex, uint32 NumBytes, const void* NewValue)
{
    GDynamicRHI->RHISetShaderParameter(Shader, BufferIndex, BaseIndex, NumBytes, NewValue);
}

inline void RHISetShaderParameter(FRHIHullShader* Shader, uint32 BufferIndex, uint32 BaseIndex, uint32 NumBytes, const void* NewValue)
{
    GDynamicRHI->RHISetShaderParameter(Shader, BufferIndex, BaseIndex, NumBytes, NewValue);
}

inline void RHISetShaderParameter(FRHIPixelShader* Shader, uint32 BufferIndex, uint32 BaseIndex, uint32 NumBytes, const void* NewValue)
{
    GDynamicRHI->RHISetShaderParameter(Shader, BufferIndex, BaseIndex, NumBytes, NewValue);
}

inline void RHISetShaderParameter(FRHIVertexShader* Shader, uint32 BufferIndex, uint32 BaseIndex, uint32 NumBytes, const void* NewValue)
{
    GDynamicRHI->RHISetShaderParameter(Shader, BufferIndex, BaseIndex, NumBytes, NewValue);
}

inline void RHISetDepthStencilState(FRHIDepthStencilState* NewState, uint32 StencilRef)
{
    GDynamicRHI->RHISetDepthStencilState(NewState, StencilRef);
}

// BlendFactor is passed by const reference.
inline void RHISetBlendState(FRHIBlendState* NewState, const FLinearColor& BlendFactor)
{
    GDynamicRHI->RHISetBlendState(NewState, BlendFactor);
}

// The counts are not checked against the arrays here.
inline void RHISetRenderTargets(uint32 NumSimultaneousRenderTargets, const FRHIRenderTargetView* NewRenderTargets, FRHITexture* NewDepthStencilTarget, uint32 NumUAVs, FRHIUnorderedAccessView* const* UAVs)
{
    GDynamicRHI->RHISetRenderTargets(NumSimultaneousRenderTargets, NewRenderTargets, NewDepthStencilTarget, NumUAVs, UAVs);
}

inline void RHIDiscardRenderTargets(bool bDepth, bool bStencil, uint32 ColorBitMask)
{
    GDynamicRHI->RHIDiscardRenderTargets(bDepth, bStencil, ColorBitMask);
}

// The whole target set arrives in one const reference.
inline void RHISetRenderTargetsAndClear(const FRHISetRenderTargetsInfo& RenderTargetsInfo)
{
    GDynamicRHI->RHISetRenderTargetsAndClear(RenderTargetsInfo);
}

inline void RHIDrawPrimitive(uint32 PrimitiveType, uint32 BaseVertexIndex, uint32 NumPrimitives, uint32 NumInstances)
{
    GDynamicRHI->RHIDrawPrimitive(PrimitiveType, BaseVertexIndex, NumPrimitives, NumInstances);
}

inline void RHIDrawPrimitiveIndirect(uint32 PrimitiveType, FRHIVertexBuffer* ArgumentBuffer, uint32 ArgumentOffset)
{
    GDynamicRHI->RHIDrawPrimitiveIndirect(PrimitiveType, ArgumentBuffer, ArgumentOffset);
}

inline void RHIDrawIndexedIndirect(FRHIIndexBuffer* IndexBuffer, uint32 PrimitiveType, FRHIStructuredBuffer* ArgumentsBuffer, int32 DrawArgumentsIndex, uint32 NumInstances)
{
    GDynamicRHI->RHIDrawIndexedIndirect(IndexBuffer, PrimitiveType, ArgumentsBuffer, DrawArgumentsIndex, NumInstances);
}

inline void RHIDrawIndexedPrimitive(FRHIIndexBuffer* IndexBuffer, uint32 PrimitiveType, int32 BaseVertexIndex, uint32 FirstInstance, uint32 NumVertices, uint32 StartIndex, uint32 NumPrimitives, uint32 NumInstances)
{
    GDynamicRHI->RHIDrawIndexedPrimitive(IndexBuffer, PrimitiveType, BaseVertexIndex, FirstInstance, NumVertices, StartIndex, NumPrimitives, NumInstances);
}

inline void RHIDrawIndexedPrimitiveIndirect(uint32 PrimitiveType, FRHIIndexBuffer* IndexBuffer, FRHIVertexBuffer* ArgumentBuffer, uint32 ArgumentOffset)
{
    GDynamicRHI->RHIDrawIndexedPrimitiveIndirect(PrimitiveType, IndexBuffer, ArgumentBuffer, ArgumentOffset);
}

// FRHICommandDrawPrimitiveUP calls this on replay and copies NumVertices times VertexDataStride
// bytes into the returned pointer when it is non-null.
inline void RHIBeginDrawPrimitiveUP(uint32 PrimitiveType, uint32 NumPrimitives, uint32 NumVertices, uint32 VertexDataStride, void*& OutVertexData)
{
    GDynamicRHI->RHIBeginDrawPrimitiveUP(PrimitiveType, NumPrimitives, NumVertices, VertexDataStride, OutVertexData);
}

// Called after the copy, even when the begin produced no buffer.
inline void RHIEndDrawPrimitiveUP()
{
    GDynamicRHI->RHIEndDrawPrimitiveUP();
}

// Both OutVertexData and OutIndexData are written by the back end.
inline void RHIBeginDrawIndexedPrimitiveUP(uint32 PrimitiveType, uint32 NumPrimitives, uint32 NumVertices, uint32 VertexDataStride, void*& OutVertexData, uint32 MinVertexIndex, uint32 NumIndices, uint32 IndexDataStride, void*& OutIndexData)
{
    GDynamicRHI->RHIBeginDrawIndexedPrimitiveUP(PrimitiveType, NumPrimitives, NumVertices, VertexDataStride, OutVertexData, MinVertexIndex, NumIndices, IndexDataStride, OutIndexData);
}

inline void RHIEndDrawIndexedPrimitiveUP()
{
    GDynamicRHI->RHIEndDrawIndexedPrimitiveUP();
}

inline void RHIClear(bool bClearColor, const FLinearColor& Color, bool bClearDepth, float Depth, bool bClearStencil, uint32 Stencil, FIntRect ExcludeRect)
{
    GDynamicRHI->RHIClear(bClearColor, Color, bClearDepth, Depth, bClearStencil, Stencil, ExcludeRect);
}

// ColorArray must point to NumClearColors colours.
inline void RHIClearMRT(bool bClearColor, int32 NumClearColors, const FLinearColor* ColorArray, bool bClearDepth, float Depth, bool bClearStencil, uint32 Stencil, FIntRect ExcludeRect)
{
    GDynamicRHI->RHIClearMRT(bClearColor, NumClearColors, ColorArray, bClearDepth, Depth, bClearStencil, Stencil, ExcludeRect);
}

inline void RHIWaitForGPUIdle()
{
    GDynamicRHI->RHIWaitForGPUIdle();
}

// Fills Resolutions and returns the back end's bool.
inline bool RHIGetAvailableResolutions(FScreenResolutionArray& Resolutions, bool bIgnoreRefreshRate)
{
    return GDynamicRHI->RHIGetAvailableResolutions(Resolutions, bIgnoreRefreshRate);
}

// Width and Height are non-const references, so the back end may change both.
inline void RHIGetSupportedResolution(uint32& Width, uint32& Height)
{
    GDynamicRHI->RHIGetSupportedResolution(Width, Height);
}

inline void RHISetPendingTextureFirstMip(FRHITexture2D* Texture, int32 FirstMip)
{
    GDynamicRHI->RHISetPendingTextureFirstMip(Texture, FirstMip);
}

inline void RHISetTextureFirstMip(FRHITexture2D* Texture, int32 FirstMip)
{
    GDynamicRHI->RHISetTextureFirstMip(Texture, FirstMip);
}

inline void RHIEnableDepthBoundsTest(bool bEnable, float MinDepth, float MaxDepth)
{
    GDynamicRHI->RHIEnableDepthBoundsTest(bEnable, MinDepth, MaxDepth);
}

// Returns the back end's device as void*, so the caller has to know which back end is active to
// use it.
inline void* RHIGetNativeDevice()
{
    return GDynamicRHI->RHIGetNativeDevice();
}

// Name is handed on as a raw pointer.
inline void RHIPushEvent(const TCHAR* Name)
{
    GDynamicRHI->RHIPushEvent(Name);
}

inline void RHIPopEvent()
{
    GDynamicRHI->RHIPopEvent();
}
