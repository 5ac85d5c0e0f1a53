// The back end for runs without a GPU ("-nullrhi", servers, tools, tests): every operation
// succeeds without a graphics API. Creation hands out inert objects that carry only their
// description, locks and draws from user memory hand out shared scratch memory whose
// contents mean nothing, and everything that would draw, bind, clear or present does
// nothing.
#pragma once

#include "CoreTypes.h"
#include "DynamicRHI.h"
#include "RenderBackEnd.h"

// Each override stands in for a graphics-API call: objects are created with their sizes, formats
// and flags recorded, and every lock or user-pointer draw is pointed at memory from
// GetScratchBuffer. Classes may derive from it and override single methods; the command-list tests
// do this to record which calls reach the back end while every other call keeps the null
// behaviour.
class FNullDynamicRHI : public FDynamicRHI
{
public:
    void Init() override;
    // DestroyRenderInterface leaves this back end installed in GDynamicRHI, so later tests in the
    // same process still reach the same object; the start-up test checks that the pointer is
    // unchanged.
    void Shutdown() override;
    void RHIGPUTimeBegin(uint32 Hash, bool bIsCompute) override;
    void RHIGPUTimeEnd(uint32 Hash, bool bIsCompute) override;
    // The states returned here are inert, yet they are reference counted like any other; a state
    // recorded into a command list is held by that list until the list is replayed, after which
    // the caller's reference is the only one left.
    FRHISamplerStateRef RHICreateSamplerState(const FSamplerStateInitializerRHI& Initializer) override;
    FRHIRasterizerStateRef RHICreateRasterizerState(const FRasterizerStateInitializerRHI& Initializer) override;
    FRHIDepthStencilStateRef RHICreateDepthStencilState(const FDepthStencilStateInitializerRHI& Initializer) override;
    FRHIBlendStateRef RHICreateBlendState(const FBlendStateInitializerRHI& Initializer) override;
    FRHIVertexDeclarationRef RHICreateVertexDeclaration(const FVertexDeclarationElementList& Elements) override;
    FRHIPixelShaderRef RHICreatePixelShader(const TArray<uint8>& Code) override;
    FRHIVertexShaderRef RHICreateVertexShader(const TArray<uint8>& Code) override;
    FRHIHullShaderRef RHICreateHullShader(const TArray<uint8>& Code) override;
    FRHIDomainShaderRef RHICreateDomainShader(const TArray<uint8>& Code) override;
    FRHIGeometryShaderRef RHICreateGeometryShader(const TArray<uint8>& Code) override;
    FRHIGeometryShaderRef RHICreateGeometryShaderWithStreamOutput(const TArray<uint8>& Code, const FStreamOutElementList& ElementList, uint32 NumStrides, const uint32* Strides, int32 RasterizedStream) override;
    FRHIComputeShaderRef RHICreateComputeShader(const TArray<uint8>& Code) override;
    FRHIBoundShaderStateRef RHICreateBoundShaderState(FRHIVertexDeclaration* VertexDeclaration, FRHIVertexShader* VertexShader, FRHIHullShader* HullShader, FRHIDomainShader* DomainShader, FRHIPixelShader* PixelShader, FRHIGeometryShader* GeometryShader) override;
    void RHISetComputeShader(FRHIComputeShader* ComputeShader) override;
    void RHIDispatchComputeShader(uint32 ThreadGroupCountX, uint32 ThreadGroupCountY, uint32 ThreadGroupCountZ) override;
    void RHIDispatchIndirectComputeShader(FRHIVertexBuffer* ArgumentBuffer, uint32 ArgumentOffset) override;
    void RHISetMultipleViewports(uint32 Count, const FViewportBounds* Data) override;
    FRHIUniformBufferRef RHICreateUniformBuffer(const void* Contents, const FRHIUniformBufferLayout& Layout, int32 Usage) override;
    // The returned buffer keeps Stride, Size and usage for later queries (an index buffer made
    // with stride 2 reports 2), though it owns no storage of that size.
    FRHIIndexBufferRef RHICreateIndexBuffer(uint32 Stride, uint32 Size, uint32 InUsage, FRHIResourceCreateInfo& CreateInfo) override;
    // Lock calls return the shared scratch pointer, as the vertex-buffer lock does. In the tests,
    // a 128-byte index lock, a 256-byte vertex lock, a 64-byte structured lock and a texture lock
    // all return the same address. Writes through one lock can therefore overwrite data written
    // through another.
    void* RHILockIndexBuffer(FRHIIndexBuffer* IndexBuffer, uint32 Offset, uint32 Size, EResourceLockMode LockMode) override;
    void RHIUnlockIndexBuffer(FRHIIndexBuffer* IndexBuffer) override;
    // Initial data in CreateInfo is not uploaded anywhere: the caller's resource array comes back
    // empty.
    FRHIVertexBufferRef RHICreateVertexBuffer(uint32 Size, uint32 InUsage, FRHIResourceCreateInfo& CreateInfo) override;
    void* RHILockVertexBuffer(FRHIVertexBuffer* VertexBuffer, uint32 Offset, uint32 SizeRHI, EResourceLockMode LockMode) override;
    void RHIUnlockVertexBuffer(FRHIVertexBuffer* VertexBuffer) override;
    void RHICopyVertexBuffer(FRHIVertexBuffer* SourceBuffer, FRHIVertexBuffer* DestBuffer) override;
    FRHIStructuredBufferRef RHICreateStructuredBuffer(uint32 Stride, uint32 Size, uint32 InUsage, FRHIResourceCreateInfo& CreateInfo) override;
    void* RHILockStructuredBuffer(FRHIStructuredBuffer* StructuredBuffer, uint32 Offset, uint32 SizeRHI, EResourceLockMode LockMode) override;
    void RHIUnlockStructuredBuffer(FRHIStructuredBuffer* StructuredBuffer) override;
    FRHIUnorderedAccessViewRef RHICreateUnorderedAccessView(FRHIVertexBuffer* VertexBuffer, uint8 Format) override;
    FRHIUnorderedAccessViewRef RHICreateUnorderedAccessView(FRHITexture* Texture) override;
    FRHIUnorderedAccessViewRef RHICreateUnorderedAccessView(FRHIStructuredBuffer* StructuredBuffer, bool bUseUAVCounter, bool bAppendBuffer) override;
    FRHIShaderResourceViewRef RHICreateShaderResourceView(FRHITexture2D* Texture2D, uint8 FirstMipLevel, uint8 NumMipLevels, uint8 Format) override;
    FRHIShaderResourceViewRef RHICreateShaderResourceView(FRHITexture2D* Texture2D, uint8 MipLevel) override;
    FRHIShaderResourceViewRef RHICreateShaderResourceView(FRHIVertexBuffer* VertexBuffer, uint32 Stride, uint8 Format) override;
    FRHIShaderResourceViewRef RHICreateShaderResourceView(FRHIStructuredBuffer* StructuredBuffer) override;
    void RHIClearUAV(FRHIUnorderedAccessView* UnorderedAccessView, const uint32* Values) override;
    // The result is 0 and OutAlign is set to 0 (a seeded 9 comes back as 0), so size budgets built
    // on these figures count null textures as free.
    uint64 RHICalcTexture2DPlatformSize(uint32 SizeX, uint32 SizeY, uint8 Format, uint32 NumMips, uint32 NumSamples, uint32 Flags, uint32& OutAlign) override;
    uint64 RHICalcTexture3DPlatformSize(uint32 SizeX, uint32 SizeY, uint32 SizeZ, uint8 Format, uint32 NumMips, uint32 Flags, uint32& OutAlign) override;
    uint64 RHICalcTextureCubePlatformSize(uint32 Size, uint8 Format, uint32 NumMips, uint32 Flags, uint32& OutAlign) override;
    void RHIGetTextureMemoryStats(FTextureMemoryStats& OutStats) override;
    FRHITextureReferenceRef RHICreateTextureReference(FLastRenderTimeContainer* LastRenderTime) override;
    // The reference takes a hold on NewTexture and drops its hold on the texture it named before.
    // In the test the first texture's count goes from 2 back to 1 once the reference is pointed at
    // another texture.
    void RHIUpdateTextureReference(FRHITextureReference* TextureRef, FRHITexture* NewTexture) override;
    // The texture remembers SizeX, SizeY, Format, NumMips and Flags; for example, a 256x128 DXT5
    // texture with 9 mips reports those values.
    FRHITexture2DRef RHICreateTexture2D(uint32 SizeX, uint32 SizeY, uint8 Format, uint32 NumMips, uint32 NumSamples, uint32 Flags, FRHIResourceCreateInfo& CreateInfo) override;
    // Returns an invalid reference (IsValid() is false), unlike the synchronous creators, so
    // callers of the asynchronous path get no texture back.
    FRHITexture2DRef RHIAsyncCreateTexture2D(uint32 SizeX, uint32 SizeY, uint8 Format, uint32 NumMips, uint32 Flags, void** InitialMipData, uint32 NumInitialMips) override;
    void RHICopySharedMips(FRHITexture2D* DestTexture2D, FRHITexture2D* SrcTexture2D) override;
    FRHITexture2DArrayRef RHICreateTexture2DArray(uint32 SizeX, uint32 SizeY, uint32 SizeZ, uint8 Format, uint32 NumMips, uint32 Flags, FRHIResourceCreateInfo& CreateInfo) override;
    FRHITexture3DRef RHICreateTexture3D(uint32 SizeX, uint32 SizeY, uint32 SizeZ, uint8 Format, uint32 NumMips, uint32 Flags, FRHIResourceCreateInfo& CreateInfo) override;
    void RHIGetResourceInfo(FRHITexture* Ref, FRHIResourceInfo& OutInfo) override;
    void RHIGenerateMips(FRHITexture* Texture) override;
    uint32 RHIComputeMemorySize(FRHITexture* TextureRHI) override;
    // The new texture takes NewSizeX, NewSizeY and NewMipCount but keeps the old format and flags.
    // For example, reallocating 256x128 DXT5 SRGB to 4 mips at 32x16 gives 32x16, 4 mips, DXT5,
    // SRGB. A null RequestStatus is accepted.
    FRHITexture2DRef RHIAsyncReallocateTexture2D(FRHITexture2D* Texture2D, int32 NewMipCount, int32 NewSizeX, int32 NewSizeY, std::atomic<int32>* RequestStatus) override;
    uint32 RHIFinalizeAsyncReallocateTexture2D(FRHITexture2D* Texture2D, bool bBlockUntilCompleted) override;
    uint32 RHICancelAsyncReallocateTexture2D(FRHITexture2D* Texture2D, bool bBlockUntilCompleted) override;
    // Returns the shared scratch pointer and sets DestStride to 0 whatever it held before, so a
    // caller stepping rows by DestStride writes every row to the same place.
    void* RHILockTexture2D(FRHITexture2D* Texture, uint32 MipIndex, EResourceLockMode LockMode, uint32& DestStride, bool bLockWithinMiptail) override;
    void RHIUnlockTexture2D(FRHITexture2D* Texture, uint32 MipIndex, bool bLockWithinMiptail) override;
    void* RHILockTexture2DArray(FRHITexture2DArray* Texture, uint32 TextureIndex, uint32 MipIndex, EResourceLockMode LockMode, uint32& DestStride, bool bLockWithinMiptail) override;
    void RHIUnlockTexture2DArray(FRHITexture2DArray* Texture, uint32 TextureIndex, uint32 MipIndex, bool bLockWithinMiptail) override;
    void RHIUpdateTexture2D(FRHITexture2D* Texture, uint32 MipIndex, const FUpdateTextureRegion2D& UpdateRegion, uint32 SourcePitch, const uint8* SourceData) override;
    void RHIUpdateTexture3D(FRHITexture3D* Texture, uint32 MipIndex, const FUpdateTextureRegion3D& UpdateRegion, uint32 SourceRowPitch, uint32 SourceDepthPitch, const uint8* SourceData) override;
    FRHITextureCubeRef RHICreateTextureCube(uint32 Size, uint8 Format, uint32 NumMips, uint32 Flags, FRHIResourceCreateInfo& CreateInfo) override;
    FRHITextureCubeRef RHICreateTextureCubeArray(uint32 Size, uint32 ArraySize, uint8 Format, uint32 NumMips, uint32 Flags, FRHIResourceCreateInfo& CreateInfo) override;
    void* RHILockTextureCubeFace(FRHITextureCube* Texture, uint32 FaceIndex, uint32 ArrayIndex, uint32 MipIndex, EResourceLockMode LockMode, uint32& DestStride, bool bLockWithinMiptail) override;
    void RHIUnlockTextureCubeFace(FRHITextureCube* Texture, uint32 FaceIndex, uint32 ArrayIndex, uint32 MipIndex, bool bLockWithinMiptail) override;
    void RHICopyToResolveTarget(FRHITexture* SourceTexture, FRHITexture* DestTexture, bool bKeepOriginalSurface, const FResolveParams& ResolveParams) override;
    void RHIBindDebugLabelName(FRHITexture* Texture, const TCHAR* Name) override;
    // Appends black, zero-alpha colours to OutData, one per pixel of Rect, and keeps what OutData
    // already held. For example, one existing entry plus Rect (2,3)-(6,5) gives 1 + 4*2 = 9
    // entries, and entry 8 is (0,0,0,0). An inverted rect such as (6,5)-(2,3) appends nothing. The
    // texture may be null.
    void RHIReadSurfaceData(FRHITexture* Texture, FIntRect Rect, TArray<FColor>& OutData, FReadSurfaceDataFlags InFlags) override;
    void RHIMapStagingSurface(FRHITexture* Texture, void*& OutData, int32& OutWidth, int32& OutHeight) override;
    void RHIUnmapStagingSurface(FRHITexture* Texture) override;
    void RHIReadSurfaceFloatData(FRHITexture* Texture, FIntRect Rect, TArray<FFloat16Color>& OutData, int32 CubeFace, int32 ArrayIndex, int32 MipIndex) override;
    void RHIRead3DSurfaceFloatData(FRHITexture* Texture, FIntRect Rect, FIntPoint ZMinMax, TArray<FFloat16Color>& OutData) override;
    FRHIRenderQueryRef RHICreateRenderQuery(int32 QueryType) override;
    void RHIResetRenderQuery(FRHIRenderQuery* RenderQuery) override;
    void RHIBeginRenderQuery(FRHIRenderQuery* RenderQuery) override;
    void RHIEndRenderQuery(FRHIRenderQuery* RenderQuery) override;
    // Reports success immediately even with bWait true, and leaves OutResult as the caller set it:
    // a seeded 1234 is still 1234 afterwards.
    bool RHIGetRenderQueryResult(FRHIRenderQuery* RenderQuery, uint64& OutResult, bool bWait) override;
    void RHIBeginDrawingViewport(FRHIViewport* Viewport, FRHITexture* RenderTargetRHI) override;
    void RHIEndDrawingViewport(FRHIViewport* Viewport, bool bPresent, bool bLockToVsync) override;
    // Each call makes a new 1x1 B8G8R8A8 texture flagged as a render target, so two calls return
    // two different objects; a null viewport is accepted.
    FRHITexture2DRef RHIGetViewportBackBuffer(FRHIViewport* Viewport) override;
    void RHIBeginFrame() override;
    void RHIEndFrame() override;
    void RHIBeginScene() override;
    void RHIEndScene() override;
    void RHIAcquireThreadOwnership() override;
    void RHIReleaseThreadOwnership() override;
    void RHIFlushResources() override;
    uint32 RHIGetGPUFrameCycles() override;
    // A null window handle is accepted. The viewport reports DoNotDeferDelete as true, so
    // releasing it is not queued behind deferred deletion.
    FRHIViewportRef RHICreateViewport(void* WindowHandle, uint32 SizeX, uint32 SizeY, bool bIsFullscreen) override;
    void RHIResizeViewport(FRHIViewport* Viewport, uint32 SizeX, uint32 SizeY, bool bIsFullscreen) override;
    void RHITick(float DeltaTime) override;
    void RHISetStreamSource(uint32 StreamIndex, FRHIVertexBuffer* VertexBuffer, uint32 Stride, uint32 Offset) override;
    void RHISetStreamOutTargets(uint32 NumTargets, FRHIVertexBuffer* const* VertexBuffers, const uint32* Offsets) override;
    void RHISetRasterizerState(FRHIRasterizerState* NewState) override;
    void RHISetViewport(uint32 MinX, uint32 MinY, float MinZ, uint32 MaxX, uint32 MaxY, float MaxZ) override;
    void RHISetScissorRect(bool bEnable, uint32 MinX, uint32 MinY, uint32 MaxX, uint32 MaxY) override;
    void RHISetBoundShaderState(FRHIBoundShaderState* BoundShaderState) override;
    void RHISetShaderTexture(FRHIComputeShader* Shader, uint32 TextureIndex, FRHITexture* NewTexture) override;
    void RHISetShaderTexture(FRHIPixelShader* Shader, uint32 TextureIndex, FRHITexture* NewTexture) override;
    void RHISetShaderTexture(FRHIGeometryShader* Shader, uint32 TextureIndex, FRHITexture* NewTexture) override;
    void RHISetShaderTexture(FRHIDomainShader* Shader, uint32 TextureIndex, FRHITexture* NewTexture) override;
    void RHISetShaderTexture(FRHIHullShader* Shader, uint32 TextureIndex, FRHITexture* NewTexture) override;
    void RHISetShaderTexture(FRHIVertexShader* Shader, uint32 TextureIndex, FRHITexture* NewTexture) override;
    void RHISetShaderSampler(FRHIPixelShader* Shader, uint32 SamplerIndex, FRHISamplerState* NewState) override;
    void RHISetShaderSampler(FRHIHullShader* Shader, uint32 SamplerIndex, FRHISamplerState* NewState) override;
    void RHISetShaderSampler(FRHIDomainShader* Shader, uint32 SamplerIndex, FRHISamplerState* NewState) override;
    void RHISetShaderSampler(FRHIGeometryShader* Shader, uint32 SamplerIndex, FRHISamplerState* NewState) override;
    void RHISetShaderSampler(FRHIVertexShader* Shader, uint32 SamplerIndex, FRHISamplerState* NewState) override;
    void RHISetShaderSampler(FRHIComputeShader* Shader, uint32 SamplerIndex, FRHISamplerState* NewState) override;
    void RHISetUAVParameter(FRHIComputeShader* Shader, uint32 UAVIndex, FRHIUnorderedAccessView* UAV, uint32 InitialCount) override;
    void RHISetUAVParameter(FRHIComputeShader* Shader, uint32 UAVIndex, FRHIUnorderedAccessView* UAV) override;
    void RHISetShaderResourceViewParameter(FRHIGeometryShader* Shader, uint32 SamplerIndex, FRHIShaderResourceView* SRV) override;
    void RHISetShaderResourceViewParameter(FRHIDomainShader* Shader, uint32 SamplerIndex, FRHIShaderResourceView* SRV) override;
    void RHISetShaderResourceViewParameter(FRHIHullShader* Shader, uint32 SamplerIndex, FRHIShaderResourceView* SRV) override;
    void RHISetShaderResourceViewParameter(FRHIComputeShader* Shader, uint32 SamplerIndex, FRHIShaderResourceView* SRV) override;
    void RHISetShaderResourceViewParameter(FRHIVertexShader* Shader, uint32 SamplerIndex, FRHIShaderResourceView* SRV) override;
    void RHISetShaderResourceViewParameter(FRHIPixelShader* Shader, uint32 SamplerIndex, FRHIShaderResourceView* SRV) override;
    void RHISetShaderUniformBuffer(FRHIComputeShader* Shader, uint32 BufferIndex, FRHIUniformBuffer* Buffer) override;
    void RHISetShaderUniformBuffer(FRHIPixelShader* Shader, uint32 BufferIndex, FRHIUniformBuffer* Buffer) override;
    void RHISetShaderUniformBuffer(FRHIGeometryShader* Shader, uint32 BufferIndex, FRHIUniformBuffer* Buffer) override;
    void RHISetShaderUniformBuffer(FRHIDomainShader* Shader, uint32 BufferIndex, FRHIUniformBuffer* Buffer) override;
    void RHISetShaderUniformBuffer(FRHIHullShader* Shader, uint32 BufferIndex, FRHIUniformBuffer* Buffer) override;
    void RHISetShaderUniformBuffer(FRHIVertexShader* Shader, uint32 BufferIndex, FRHIUniformBuffer* Buffer) override;
    void RHISetShaderParameter(FRHIComputeShader* Shader, uint32 BufferIndex, uint32 BaseIndex, uint32 NumBytes, const void* NewValue) override;
    void RHISetShaderParameter(FRHIGeometryShader* Shader, uint32 BufferIndex, uint32 BaseIndex, uint32 NumBytes, const void* NewValue) override;
    void RHISetShaderParameter(FRHIDomainShader* Shader, uint32 BufferIndex, uint32 BaseIndex, uint32 NumBytes, const void* NewValue) override;
    void RHISetShaderParameter(FRHIHullShader* Shader, uint32 BufferIndex, uint32 BaseIndex, uint32 NumBytes, const void* NewValue) override;
    void RHISetShaderParameter(FRHIPixelShader* Shader, uint32 BufferIndex, uint32 BaseIndex, uint32 NumBytes, const void* NewValue) override;
    void RHISetShaderParameter(FRHIVertexShader* Shader, uint32 BufferIndex, uint32 BaseIndex, uint32 NumBytes, const void* NewValue) override;
    void RHISetDepthStencilState(FRHIDepthStencilState* NewState, uint32 StencilRef) override;
    void RHISetBlendState(FRHIBlendState* NewState, const FLinearColor& BlendFactor) override;
    void RHISetRenderTargets(uint32 NumSimultaneousRenderTargets, const FRHIRenderTargetView* NewRenderTargets, FRHITexture* NewDepthStencilTarget, uint32 NumUAVs, FRHIUnorderedAccessView* const* UAVs) override;
    void RHIDiscardRenderTargets(bool bDepth, bool bStencil, uint32 ColorBitMask) override;
    void RHISetRenderTargetsAndClear(const FRHISetRenderTargetsInfo& RenderTargetsInfo) override;
    void RHIDrawPrimitive(uint32 PrimitiveType, uint32 BaseVertexIndex, uint32 NumPrimitives, uint32 NumInstances) override;
    void RHIDrawPrimitiveIndirect(uint32 PrimitiveType, FRHIVertexBuffer* ArgumentBuffer, uint32 ArgumentOffset) override;
    void RHIDrawIndexedIndirect(FRHIIndexBuffer* IndexBuffer, uint32 PrimitiveType, FRHIStructuredBuffer* ArgumentsBuffer, int32 DrawArgumentsIndex, uint32 NumInstances) override;
    void RHIDrawIndexedPrimitive(FRHIIndexBuffer* IndexBuffer, uint32 PrimitiveType, int32 BaseVertexIndex, uint32 FirstInstance, uint32 NumVertices, uint32 StartIndex, uint32 NumPrimitives, uint32 NumInstances) override;
    void RHIDrawIndexedPrimitiveIndirect(uint32 PrimitiveType, FRHIIndexBuffer* IndexBuffer, FRHIVertexBuffer* ArgumentBuffer, uint32 ArgumentOffset) override;
    // OutVertexData is scratch memory of at least NumVertices * VertexDataStride bytes. For
    // example, 3 vertices of 12 bytes gets the shared first block, and 1<<20 vertices of 64 bytes
    // is exactly 64 MiB and still gets that block. With 1<<20 vertices of 100 bytes (100 MiB) the
    // pointer is a different, larger block. 0xFFFFFFFF vertices of 0xFFFF bytes gives null, so the
    // product must not wrap in 32 bits.
    void RHIBeginDrawPrimitiveUP(uint32 PrimitiveType, uint32 NumPrimitives, uint32 NumVertices, uint32 VertexDataStride, void*& OutVertexData) override;
    void RHIEndDrawPrimitiveUP() override;
    // OutVertexData and OutIndexData both point at the start of the same scratch memory, so index
    // bytes and vertex bytes overlap. After a larger draw, a small request still gets the original
    // first block.
    void RHIBeginDrawIndexedPrimitiveUP(uint32 PrimitiveType, uint32 NumPrimitives, uint32 NumVertices, uint32 VertexDataStride, void*& OutVertexData, uint32 MinVertexIndex, uint32 NumIndices, uint32 IndexDataStride, void*& OutIndexData) override;
    void RHIEndDrawIndexedPrimitiveUP() override;
    void RHIClear(bool bClearColor, const FLinearColor& Color, bool bClearDepth, float Depth, bool bClearStencil, uint32 Stencil, FIntRect ExcludeRect) override;
    void RHIClearMRT(bool bClearColor, int32 NumClearColors, const FLinearColor* ColorArray, bool bClearDepth, float Depth, bool bClearStencil, uint32 Stencil, FIntRect ExcludeRect) override;
    void RHIWaitForGPUIdle() override;
    bool RHIGetAvailableResolutions(FScreenResolutionArray& Resolutions, bool bIgnoreRefreshRate) override;
    void RHIGetSupportedResolution(uint32& Width, uint32& Height) override;
    void RHISetPendingTextureFirstMip(FRHITexture2D* Texture, int32 FirstMip) override;
    void RHISetTextureFirstMip(FRHITexture2D* Texture, int32 FirstMip) override;
    void RHIEnableDepthBoundsTest(bool bEnable, float MinDepth, float MaxDepth) override;
    void* RHIGetNativeDevice() override;
    void RHIPushEvent(const TCHAR* Name) override;
    void RHIPopEvent() override;

    // The start of the scratch memory, at least Size bytes long. The first 64 MiB block is
    // kept for the whole run, so every request up to that size gets the same pointer; a
    // larger request gets a larger block (also kept). Null, with a log line, past 4 GiB.
    static void* GetScratchBuffer(uint64 Size);

private:
    static uint64 MipBytes(uint32 SizeX, uint32 SizeY, uint32 SizeZ, uint8 Format, uint32 MipIndex);
    // Empties the resource array behind CreateInfo: a vertex buffer created from a two-element
    // uint16 array leaves that array with 0 elements.
    static void DiscardInitialContents(FRHIResourceCreateInfo& CreateInfo);
    static void InitializeGlobalResources();
};

// Chosen when the command line carries -nullrhi, as the test suite's start-up does; after creation
// GNullRenderInterfaceInUse is set and GMaxShaderPlatform equals SP_PCD3D_SM5.
class FNullDynamicRHIModule : public IRenderBackEndModule
{
public:
    bool CanReloadDynamically() override { return false; }
    bool CanShutDownAutomatically() override { return true; }
    bool IsGameCode() override { return false; }
    // Unconditionally true: no device, driver or window system is queried, so this module can be
    // chosen on any machine.
    bool IsSupported() override { return true; }
    // Also sets GMaxShaderPlatform to the null shader format's platform.
    FDynamicRHI* CreateDynamicRHI() override;
};
