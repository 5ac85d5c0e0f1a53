// The null back end's operations.
#include "NullRHI.h"
#include "RenderResource.h"
#include "RHIGlobals.h"
#include "PixelFormat.h"

#include "HAL/CriticalSection.h"
#include "HAL/Memory.h"
#include "Logging/LogMacros.h"
#include "Misc/ShaderFormatNames.h"
#include "Modules/ModuleManager.h"
#include "UObject/NameTypes.h"

#include <sys/mman.h>
#include <unistd.h>

// Registers the null back end so it can be loaded as a module by name.
VT_IMPLEMENT_MODULE(FNullDynamicRHIModule, NullDrv)

namespace
{
    VT_DECLARE_LOG_CATEGORY_EXTERN(LogNullRHI, Log, VeryVerbose)
    VT_DEFINE_LOG_CATEGORY(LogNullRHI)

    constexpr uint64 ScratchBufferSize = 64ull * 1024 * 1024;
    // Requests above 4 GiB are refused with null.
    constexpr uint64 MaxScratchRequest = 0x100000000ull;

    // The 64 MiB block, made on first need and kept until the process ends.
    std::atomic<void*> GScratchBuffer{nullptr};
    // The block for requests above 64 MiB. Replaced by a larger one when a larger request
    // comes, but never freed: earlier callers may still write into it.
    void* GLargeScratchBuffer = nullptr;
    // The size of GLargeScratchBuffer, 0 until the first large request. Both are read and written
    // only under the lock in GetScratchBuffer.
    uint64 GLargeScratchSize = 0;

    // Callers write a few bytes at the start of the block at most, so the block is kept on
    // small pages: a huge page would make the first write clear 2 MiB.
    void AdviseSmallPages(void* Block, uint64 Size)
    {
        const uintptr_t PageSize = uintptr_t(sysconf(_SC_PAGESIZE));
        // Start is rounded up and End rounded down to whole pages, because madvise needs a
        // page-aligned start. With 4096-byte pages, a block at 0x1010 of 0x3000 bytes gives Start
        // 0x2000 and End 0x4000, so one 0x2000-byte range gets the advice.
        const uintptr_t Start = (reinterpret_cast<uintptr_t>(Block) + PageSize - 1) & ~(PageSize - 1);
        const uintptr_t End = (reinterpret_cast<uintptr_t>(Block) + Size) & ~(PageSize - 1);
        // A block that holds no whole page after rounding gets no advice.
        if (End > Start)
        {
            // Advice only: the block works the same either way.
            madvise(reinterpret_cast<void*>(Start), End - Start, MADV_NOHUGEPAGE);
        }
    }
}

FDynamicRHI* FNullDynamicRHIModule::CreateDynamicRHI()
{
    // The shader platform is fixed from the null shader format name before the back end object
    // exists.
    GMaxShaderPlatform = ShaderFormatToShaderPlatform(FName(GetNullShaderFormatName()));
    return new FNullDynamicRHI();
}

// Every caller gets the same memory: one block for requests up to 64 MiB, another for larger ones.
// Data written during one lock is therefore not kept for a later one. A request of 0 bytes gets
// the 64 MiB block.
void* FNullDynamicRHI::GetScratchBuffer(uint64 Size)
{
    if (Size <= ScratchBufferSize)
    {
        void* Buffer = GScratchBuffer.load();
        if (Buffer == nullptr)
        {
            void* NewBuffer = FMemory::Malloc(SIZE_T(ScratchBufferSize), 16);
            // Several threads may allocate at once, but only one block is installed. On failure,
            // compare_exchange_strong loads the winner's block into Buffer, so the losing thread
            // frees its own block and returns the winner's.
            if (GScratchBuffer.compare_exchange_strong(Buffer, NewBuffer))
            {
                AdviseSmallPages(NewBuffer, ScratchBufferSize);
                Buffer = NewBuffer;
            }
            else
            {
                FMemory::Free(NewBuffer);
            }
        }
        return Buffer;
    }
    if (Size > MaxScratchRequest)
    {
        VT_LOG(LogNullRHI, Error, TEXT("Refusing %llu bytes of scratch memory"), (unsigned long long)Size);
        return nullptr;
    }
    // The function-local lock is built on first use, and that construction is itself thread-safe.
    static FCriticalSection Lock;
    FScopeLock ScopeLock(&Lock);
    if (GLargeScratchSize < Size)
    {
        // Sizes double from 128 MiB. A first request of 200 MiB gets 256 MiB, and a later one of
        // 300 MiB gets 512 MiB. Every size is 128 MiB times a power of two and requests stop at 4
        // GiB, so NewSize never passes 4 GiB.
        uint64 NewSize = GLargeScratchSize > 0 ? GLargeScratchSize * 2 : ScratchBufferSize * 2;
        while (NewSize < Size)
        {
            NewSize *= 2;
        }
        GLargeScratchBuffer = FMemory::Malloc(SIZE_T(NewSize), 16);
        GLargeScratchSize = NewSize;
    }
    return GLargeScratchBuffer;
}

uint64 FNullDynamicRHI::MipBytes(uint32 SizeX, uint32 SizeY, uint32 SizeZ, uint8 Format, uint32 MipIndex)
{
    // An unknown format, or one without a positive block size, gives 0 bytes, which
    // GetScratchBuffer serves from the 64 MiB block.
    const FPixelFormatEntry* Entry = FindPixelFormatEntry(Format);
    if (Entry == nullptr || Entry->BlockSizeX <= 0 || Entry->BlockSizeY <= 0)
    {
        return 0;
    }
    // Shifting a 32-bit value by 32 or more is undefined in C++, so such mips count as size 0 and
    // end up as one block.
    const uint64 MipX = MipIndex < 32 ? SizeX >> MipIndex : 0;
    const uint64 MipY = MipIndex < 32 ? SizeY >> MipIndex : 0;
    // Each side is rounded up to whole blocks. A 100 by 60 texture at mip 2 is 25 by 15, which
    // with 4 by 4 blocks is 7 by 4 blocks.
    const uint64 BlocksX = (MipX + Entry->BlockSizeX - 1) / Entry->BlockSizeX;
    const uint64 BlocksY = (MipY + Entry->BlockSizeY - 1) / Entry->BlockSizeY;
    // Formats whose block bytes only a real back end knows count as the widest texel.
    const uint64 BlockBytes = Entry->BlockBytes > 0 ? uint64(Entry->BlockBytes) : 16;
    // A side smaller than one block still takes a whole block, and a depth of 0 counts as 1. With
    // 8-byte blocks the example above gives 7 × 4 × 8 = 224 bytes.
    return (BlocksX > 0 ? BlocksX : 1) * (BlocksY > 0 ? BlocksY : 1) * BlockBytes * (SizeZ > 0 ? SizeZ : 1);
}

// The null back end uploads no initial data, so the caller's resource array gets its Discard call
// here.
void FNullDynamicRHI::DiscardInitialContents(FRHIResourceCreateInfo& CreateInfo)
{
    if (CreateInfo.ResourceArray != nullptr)
    {
        CreateInfo.ResourceArray->Discard();
    }
}

// Two full passes over the global list: every resource gets InitDynamicRHI before any resource
// gets InitRHI.
void FNullDynamicRHI::InitializeGlobalResources()
{
    for (FRenderResource* Resource = FRenderResource::GetGlobalResourceList(); Resource != nullptr; Resource = Resource->GetNextResource())
    {
        Resource->InitDynamicRHI();
    }
    for (FRenderResource* Resource = FRenderResource::GetGlobalResourceList(); Resource != nullptr; Resource = Resource->GetNextResource())
    {
        Resource->InitRHI();
    }
}

void FNullDynamicRHI::Init()
{
    GFeatureLevelShaderPlatforms[ERHIFeatureLevel::ES2] = SP_PCD3D_ES2;
    // ES3_1 gets the count of platforms rather than a real platform.
    GFeatureLevelShaderPlatforms[ERHIFeatureLevel::ES3_1] = SP_NumPlatforms;
    GFeatureLevelShaderPlatforms[ERHIFeatureLevel::SM4] = SP_PCD3D_SM4;
    GFeatureLevelShaderPlatforms[ERHIFeatureLevel::SM5] = SP_PCD3D_SM5;
    InitializeGlobalResources();
    // The flag is set only after the global resources are built.
    GRenderInterfaceInitialized = true;
}

void FNullDynamicRHI::Shutdown()
{
}

void FNullDynamicRHI::RHIGPUTimeBegin(uint32 Hash, bool bIsCompute)
{
}

void FNullDynamicRHI::RHIGPUTimeEnd(uint32 Hash, bool bIsCompute)
{
}

// Like the other creators below, this ignores the initializer and returns a fresh empty object, so
// nothing described by the arguments can be read back.
FRHISamplerStateRef FNullDynamicRHI::RHICreateSamplerState(const FSamplerStateInitializerRHI& Initializer)
{
    return new FRHISamplerState();
}

FRHIRasterizerStateRef FNullDynamicRHI::RHICreateRasterizerState(const FRasterizerStateInitializerRHI& Initializer)
{
    return new FRHIRasterizerState();
}

FRHIDepthStencilStateRef FNullDynamicRHI::RHICreateDepthStencilState(const FDepthStencilStateInitializerRHI& Initializer)
{
    return new FRHIDepthStencilState();
}

FRHIBlendStateRef FNullDynamicRHI::RHICreateBlendState(const FBlendStateInitializerRHI& Initializer)
{
    return new FRHIBlendState();
}

FRHIVertexDeclarationRef FNullDynamicRHI::RHICreateVertexDeclaration(const FVertexDeclarationElementList& Elements)
{
    return new FRHIVertexDeclaration();
}

FRHIPixelShaderRef FNullDynamicRHI::RHICreatePixelShader(const TArray<uint8>& Code)
{
    return new FRHIPixelShader();
}

FRHIVertexShaderRef FNullDynamicRHI::RHICreateVertexShader(const TArray<uint8>& Code)
{
    return new FRHIVertexShader();
}

FRHIHullShaderRef FNullDynamicRHI::RHICreateHullShader(const TArray<uint8>& Code)
{
    return new FRHIHullShader();
}

FRHIDomainShaderRef FNullDynamicRHI::RHICreateDomainShader(const TArray<uint8>& Code)
{
    return new FRHIDomainShader();
}

FRHIGeometryShaderRef FNullDynamicRHI::RHICreateGeometryShader(const TArray<uint8>& Code)
{
    return new FRHIGeometryShader();
}

FRHIGeometryShaderRef FNullDynamicRHI::RHICreateGeometryShaderWithStreamOutput(const TArray<uint8>& Code, const FStreamOutElementList& ElementList, uint32 NumStrides, const uint32* Strides, int32 RasterizedStream)
{
    return new FRHIGeometryShader();
}

FRHIComputeShaderRef FNullDynamicRHI::RHICreateComputeShader(const TArray<uint8>& Code)
{
    return new FRHIComputeShader();
}

FRHIBoundShaderStateRef FNullDynamicRHI::RHICreateBoundShaderState(FRHIVertexDeclaration* VertexDeclaration, FRHIVertexShader* VertexShader, FRHIHullShader* HullShader, FRHIDomainShader* DomainShader, FRHIPixelShader* PixelShader, FRHIGeometryShader* GeometryShader)
{
    return new FRHIBoundShaderState();
}

void FNullDynamicRHI::RHISetComputeShader(FRHIComputeShader* ComputeShader)
{
}

void FNullDynamicRHI::RHIDispatchComputeShader(uint32 ThreadGroupCountX, uint32 ThreadGroupCountY, uint32 ThreadGroupCountZ)
{
}

void FNullDynamicRHI::RHIDispatchIndirectComputeShader(FRHIVertexBuffer* ArgumentBuffer, uint32 ArgumentOffset)
{
}

void FNullDynamicRHI::RHISetMultipleViewports(uint32 Count, const FViewportBounds* Data)
{
}

FRHIUniformBufferRef FNullDynamicRHI::RHICreateUniformBuffer(const void* Contents, const FRHIUniformBufferLayout& Layout, int32 Usage)
{
    // Of all the arguments, only the layout is kept. The contents are not stored.
    return new FRHIUniformBuffer(Layout);
}

FRHIIndexBufferRef FNullDynamicRHI::RHICreateIndexBuffer(uint32 Stride, uint32 Size, uint32 InUsage, FRHIResourceCreateInfo& CreateInfo)
{
    DiscardInitialContents(CreateInfo);
    // The buffer keeps its stride, size and usage, so those can still be queried even though it
    // holds no data.
    return new FRHIIndexBuffer(Stride, Size, InUsage);
}

void* FNullDynamicRHI::RHILockIndexBuffer(FRHIIndexBuffer* IndexBuffer, uint32 Offset, uint32 Size, EResourceLockMode LockMode)
{
    // Offset and lock mode are ignored. The returned memory is shared with every other lock.
    return GetScratchBuffer(Size);
}

void FNullDynamicRHI::RHIUnlockIndexBuffer(FRHIIndexBuffer* IndexBuffer)
{
}

FRHIVertexBufferRef FNullDynamicRHI::RHICreateVertexBuffer(uint32 Size, uint32 InUsage, FRHIResourceCreateInfo& CreateInfo)
{
    DiscardInitialContents(CreateInfo);
    return new FRHIVertexBuffer(Size, InUsage);
}

void* FNullDynamicRHI::RHILockVertexBuffer(FRHIVertexBuffer* VertexBuffer, uint32 Offset, uint32 SizeRHI, EResourceLockMode LockMode)
{
    return GetScratchBuffer(SizeRHI);
}

void FNullDynamicRHI::RHIUnlockVertexBuffer(FRHIVertexBuffer* VertexBuffer)
{
}

void FNullDynamicRHI::RHICopyVertexBuffer(FRHIVertexBuffer* SourceBuffer, FRHIVertexBuffer* DestBuffer)
{
}

FRHIStructuredBufferRef FNullDynamicRHI::RHICreateStructuredBuffer(uint32 Stride, uint32 Size, uint32 InUsage, FRHIResourceCreateInfo& CreateInfo)
{
    DiscardInitialContents(CreateInfo);
    return new FRHIStructuredBuffer(Stride, Size, InUsage);
}

void* FNullDynamicRHI::RHILockStructuredBuffer(FRHIStructuredBuffer* StructuredBuffer, uint32 Offset, uint32 SizeRHI, EResourceLockMode LockMode)
{
    return GetScratchBuffer(SizeRHI);
}

void FNullDynamicRHI::RHIUnlockStructuredBuffer(FRHIStructuredBuffer* StructuredBuffer)
{
}

FRHIUnorderedAccessViewRef FNullDynamicRHI::RHICreateUnorderedAccessView(FRHIVertexBuffer* VertexBuffer, uint8 Format)
{
    return new FRHIUnorderedAccessView();
}

FRHIUnorderedAccessViewRef FNullDynamicRHI::RHICreateUnorderedAccessView(FRHITexture* Texture)
{
    return new FRHIUnorderedAccessView();
}

FRHIUnorderedAccessViewRef FNullDynamicRHI::RHICreateUnorderedAccessView(FRHIStructuredBuffer* StructuredBuffer, bool bUseUAVCounter, bool bAppendBuffer)
{
    return new FRHIUnorderedAccessView();
}

FRHIShaderResourceViewRef FNullDynamicRHI::RHICreateShaderResourceView(FRHITexture2D* Texture2D, uint8 FirstMipLevel, uint8 NumMipLevels, uint8 Format)
{
    return new FRHIShaderResourceView();
}

FRHIShaderResourceViewRef FNullDynamicRHI::RHICreateShaderResourceView(FRHITexture2D* Texture2D, uint8 MipLevel)
{
    return new FRHIShaderResourceView();
}

FRHIShaderResourceViewRef FNullDynamicRHI::RHICreateShaderResourceView(FRHIVertexBuffer* VertexBuffer, uint32 Stride, uint8 Format)
{
    return new FRHIShaderResourceView();
}

FRHIShaderResourceViewRef FNullDynamicRHI::RHICreateShaderResourceView(FRHIStructuredBuffer* StructuredBuffer)
{
    return new FRHIShaderResourceView();
}

void FNullDynamicRHI::RHIClearUAV(FRHIUnorderedAccessView* UnorderedAccessView, const uint32* Values)
{
}

uint64 FNullDynamicRHI::RHICalcTexture2DPlatformSize(uint32 SizeX, uint32 SizeY, uint8 Format, uint32 NumMips, uint32 NumSamples, uint32 Flags, uint32& OutAlign)
{
    // Every platform size query reports 0 bytes with an alignment of 0.
    OutAlign = 0;
    return 0;
}

uint64 FNullDynamicRHI::RHICalcTexture3DPlatformSize(uint32 SizeX, uint32 SizeY, uint32 SizeZ, uint8 Format, uint32 NumMips, uint32 Flags, uint32& OutAlign)
{
    OutAlign = 0;
    return 0;
}

uint64 FNullDynamicRHI::RHICalcTextureCubePlatformSize(uint32 Size, uint8 Format, uint32 NumMips, uint32 Flags, uint32& OutAlign)
{
    OutAlign = 0;
    return 0;
}

void FNullDynamicRHI::RHIGetTextureMemoryStats(FTextureMemoryStats& OutStats)
{
}

FRHITextureReferenceRef FNullDynamicRHI::RHICreateTextureReference(FLastRenderTimeContainer* LastRenderTime)
{
    return new FRHITextureReference(LastRenderTime);
}

void FNullDynamicRHI::RHIUpdateTextureReference(FRHITextureReference* TextureRef, FRHITexture* NewTexture)
{
    // A null reference is ignored. Otherwise the reference is pointed at the new texture, which
    // may itself be null.
    if (TextureRef != nullptr)
    {
        TextureRef->SetReferencedTexture(NewTexture);
    }
}

FRHITexture2DRef FNullDynamicRHI::RHICreateTexture2D(uint32 SizeX, uint32 SizeY, uint8 Format, uint32 NumMips, uint32 NumSamples, uint32 Flags, FRHIResourceCreateInfo& CreateInfo)
{
    return new FRHITexture2D(SizeX, SizeY, NumMips, NumSamples, Format, Flags);
}

FRHITexture2DRef FNullDynamicRHI::RHIAsyncCreateTexture2D(uint32 SizeX, uint32 SizeY, uint8 Format, uint32 NumMips, uint32 Flags, void** InitialMipData, uint32 NumInitialMips)
{
    // Asynchronous creation returns an empty reference, not a texture.
    return FRHITexture2DRef();
}

void FNullDynamicRHI::RHICopySharedMips(FRHITexture2D* DestTexture2D, FRHITexture2D* SrcTexture2D)
{
}

FRHITexture2DArrayRef FNullDynamicRHI::RHICreateTexture2DArray(uint32 SizeX, uint32 SizeY, uint32 SizeZ, uint8 Format, uint32 NumMips, uint32 Flags, FRHIResourceCreateInfo& CreateInfo)
{
    return new FRHITexture2DArray(SizeX, SizeY, SizeZ, NumMips, Format, Flags);
}

FRHITexture3DRef FNullDynamicRHI::RHICreateTexture3D(uint32 SizeX, uint32 SizeY, uint32 SizeZ, uint8 Format, uint32 NumMips, uint32 Flags, FRHIResourceCreateInfo& CreateInfo)
{
    return new FRHITexture3D(SizeX, SizeY, SizeZ, NumMips, Format, Flags);
}

void FNullDynamicRHI::RHIGetResourceInfo(FRHITexture* Ref, FRHIResourceInfo& OutInfo)
{
}

void FNullDynamicRHI::RHIGenerateMips(FRHITexture* Texture)
{
}

uint32 FNullDynamicRHI::RHIComputeMemorySize(FRHITexture* TextureRHI)
{
    return 0;
}

FRHITexture2DRef FNullDynamicRHI::RHIAsyncReallocateTexture2D(FRHITexture2D* Texture2D, int32 NewMipCount, int32 NewSizeX, int32 NewSizeY, std::atomic<int32>* RequestStatus)
{
    // The new texture takes the new size and mip count but keeps the format and flags of the old
    // one. RequestStatus is left untouched.
    return new FRHITexture2D(uint32(NewSizeX), uint32(NewSizeY), uint32(NewMipCount), 1, Texture2D->GetFormat(), Texture2D->GetFlags());
}

uint32 FNullDynamicRHI::RHIFinalizeAsyncReallocateTexture2D(FRHITexture2D* Texture2D, bool bBlockUntilCompleted)
{
    return 0;
}

uint32 FNullDynamicRHI::RHICancelAsyncReallocateTexture2D(FRHITexture2D* Texture2D, bool bBlockUntilCompleted)
{
    return 0;
}

void* FNullDynamicRHI::RHILockTexture2D(FRHITexture2D* Texture, uint32 MipIndex, EResourceLockMode LockMode, uint32& DestStride, bool bLockWithinMiptail)
{
    DestStride = 0;
    // A stride of 0 is reported. The size is that of the requested mip, and a null texture asks
    // for 0 bytes.
    return GetScratchBuffer(Texture != nullptr ? MipBytes(Texture->GetSizeX(), Texture->GetSizeY(), 1, Texture->GetFormat(), MipIndex) : 0);
}

void FNullDynamicRHI::RHIUnlockTexture2D(FRHITexture2D* Texture, uint32 MipIndex, bool bLockWithinMiptail)
{
}

void* FNullDynamicRHI::RHILockTexture2DArray(FRHITexture2DArray* Texture, uint32 TextureIndex, uint32 MipIndex, EResourceLockMode LockMode, uint32& DestStride, bool bLockWithinMiptail)
{
    DestStride = 0;
    // TextureIndex is ignored, so every slice gets the same memory.
    return GetScratchBuffer(Texture != nullptr ? MipBytes(Texture->GetSizeX(), Texture->GetSizeY(), 1, Texture->GetFormat(), MipIndex) : 0);
}

void FNullDynamicRHI::RHIUnlockTexture2DArray(FRHITexture2DArray* Texture, uint32 TextureIndex, uint32 MipIndex, bool bLockWithinMiptail)
{
}

void FNullDynamicRHI::RHIUpdateTexture2D(FRHITexture2D* Texture, uint32 MipIndex, const FUpdateTextureRegion2D& UpdateRegion, uint32 SourcePitch, const uint8* SourceData)
{
}

void FNullDynamicRHI::RHIUpdateTexture3D(FRHITexture3D* Texture, uint32 MipIndex, const FUpdateTextureRegion3D& UpdateRegion, uint32 SourceRowPitch, uint32 SourceDepthPitch, const uint8* SourceData)
{
}

FRHITextureCubeRef FNullDynamicRHI::RHICreateTextureCube(uint32 Size, uint8 Format, uint32 NumMips, uint32 Flags, FRHIResourceCreateInfo& CreateInfo)
{
    return new FRHITextureCube(Size, NumMips, Format, Flags);
}

FRHITextureCubeRef FNullDynamicRHI::RHICreateTextureCubeArray(uint32 Size, uint32 ArraySize, uint8 Format, uint32 NumMips, uint32 Flags, FRHIResourceCreateInfo& CreateInfo)
{
    // ArraySize is dropped, so a cube array is made exactly like a single cube.
    return new FRHITextureCube(Size, NumMips, Format, Flags);
}

void* FNullDynamicRHI::RHILockTextureCubeFace(FRHITextureCube* Texture, uint32 FaceIndex, uint32 ArrayIndex, uint32 MipIndex, EResourceLockMode LockMode, uint32& DestStride, bool bLockWithinMiptail)
{
    DestStride = 0;
    // Cube faces are square, so the one edge length serves as both width and height. Face and
    // array index are ignored.
    return GetScratchBuffer(Texture != nullptr ? MipBytes(Texture->GetSize(), Texture->GetSize(), 1, Texture->GetFormat(), MipIndex) : 0);
}

void FNullDynamicRHI::RHIUnlockTextureCubeFace(FRHITextureCube* Texture, uint32 FaceIndex, uint32 ArrayIndex, uint32 MipIndex, bool bLockWithinMiptail)
{
}

void FNullDynamicRHI::RHICopyToResolveTarget(FRHITexture* SourceTexture, FRHITexture* DestTexture, bool bKeepOriginalSurface, const FResolveParams& ResolveParams)
{
}

void FNullDynamicRHI::RHIBindDebugLabelName(FRHITexture* Texture, const TCHAR* Name)
{
}

void FNullDynamicRHI::RHIReadSurfaceData(FRHITexture* Texture, FIntRect Rect, TArray<FColor>& OutData, FReadSurfaceDataFlags InFlags)
{
    const int64 Width = Rect.Width();
    const int64 Height = Rect.Height();
    // The sizes are taken in 64 bits so the product cannot wrap. The check keeps the total count
    // within int32: with 10 entries already present, a 100 by 50 rectangle appends 5000 zeroed
    // colours, for 5010 in all. An empty or inverted rectangle appends nothing.
    if (Width > 0 && Height > 0 && Width * Height <= int64(0x7FFFFFFF) - OutData.Num())
    {
        OutData.AddZeroed(int32(Width * Height));
    }
}

void FNullDynamicRHI::RHIMapStagingSurface(FRHITexture* Texture, void*& OutData, int32& OutWidth, int32& OutHeight)
{
}

void FNullDynamicRHI::RHIUnmapStagingSurface(FRHITexture* Texture)
{
}

void FNullDynamicRHI::RHIReadSurfaceFloatData(FRHITexture* Texture, FIntRect Rect, TArray<FFloat16Color>& OutData, int32 CubeFace, int32 ArrayIndex, int32 MipIndex)
{
}

void FNullDynamicRHI::RHIRead3DSurfaceFloatData(FRHITexture* Texture, FIntRect Rect, FIntPoint ZMinMax, TArray<FFloat16Color>& OutData)
{
}

FRHIRenderQueryRef FNullDynamicRHI::RHICreateRenderQuery(int32 QueryType)
{
    return new FRHIRenderQuery();
}

void FNullDynamicRHI::RHIResetRenderQuery(FRHIRenderQuery* RenderQuery)
{
}

void FNullDynamicRHI::RHIBeginRenderQuery(FRHIRenderQuery* RenderQuery)
{
}

void FNullDynamicRHI::RHIEndRenderQuery(FRHIRenderQuery* RenderQuery)
{
}

bool FNullDynamicRHI::RHIGetRenderQueryResult(FRHIRenderQuery* RenderQuery, uint64& OutResult, bool bWait)
{
    // Results always count as ready, and OutResult is left as the caller set it.
    return true;
}

void FNullDynamicRHI::RHIBeginDrawingViewport(FRHIViewport* Viewport, FRHITexture* RenderTargetRHI)
{
}

void FNullDynamicRHI::RHIEndDrawingViewport(FRHIViewport* Viewport, bool bPresent, bool bLockToVsync)
{
}

FRHITexture2DRef FNullDynamicRHI::RHIGetViewportBackBuffer(FRHIViewport* Viewport)
{
    // Each call makes a new 1 by 1 B8G8R8A8 render target.
    return new FRHITexture2D(1, 1, 1, 1, PF_B8G8R8A8, TexCreate_RenderTarget);
}

void FNullDynamicRHI::RHIBeginFrame()
{
}

void FNullDynamicRHI::RHIEndFrame()
{
}

void FNullDynamicRHI::RHIBeginScene()
{
}

void FNullDynamicRHI::RHIEndScene()
{
}

void FNullDynamicRHI::RHIAcquireThreadOwnership()
{
}

void FNullDynamicRHI::RHIReleaseThreadOwnership()
{
}

void FNullDynamicRHI::RHIFlushResources()
{
}

uint32 FNullDynamicRHI::RHIGetGPUFrameCycles()
{
    // No GPU timing exists, so every frame reports 0 cycles.
    return 0;
}

FRHIViewportRef FNullDynamicRHI::RHICreateViewport(void* WindowHandle, uint32 SizeX, uint32 SizeY, bool bIsFullscreen)
{
    return new FRHIViewport();
}

void FNullDynamicRHI::RHIResizeViewport(FRHIViewport* Viewport, uint32 SizeX, uint32 SizeY, bool bIsFullscreen)
{
}

void FNullDynamicRHI::RHITick(float DeltaTime)
{
}

void FNullDynamicRHI::RHISetStreamSource(uint32 StreamIndex, FRHIVertexBuffer* VertexBuffer, uint32 Stride, uint32 Offset)
{
}

void FNullDynamicRHI::RHISetStreamOutTargets(uint32 NumTargets, FRHIVertexBuffer* const* VertexBuffers, const uint32* Offsets)
{
}

void FNullDynamicRHI::RHISetRasterizerState(FRHIRasterizerState* NewState)
{
}

void FNullDynamicRHI::RHISetViewport(uint32 MinX, uint32 MinY, float MinZ, uint32 MaxX, uint32 MaxY, float MaxZ)
{
}

void FNullDynamicRHI::RHISetScissorRect(bool bEnable, uint32 MinX, uint32 MinY, uint32 MaxX, uint32 MaxY)
{
}

void FNullDynamicRHI::RHISetBoundShaderState(FRHIBoundShaderState* BoundShaderState)
{
}

void FNullDynamicRHI::RHISetShaderTexture(FRHIComputeShader* Shader, uint32 TextureIndex, FRHITexture* NewTexture)
{
}

void FNullDynamicRHI::RHISetShaderTexture(FRHIPixelShader* Shader, uint32 TextureIndex, FRHITexture* NewTexture)
{
}

void FNullDynamicRHI::RHISetShaderTexture(FRHIGeometryShader* Shader, uint32 TextureIndex, FRHITexture* NewTexture)
{
}

void FNullDynamicRHI::RHISetShaderTexture(FRHIDomainShader* Shader, uint32 TextureIndex, FRHITexture* NewTexture)
{
}

void FNullDynamicRHI::RHISetShaderTexture(FRHIHullShader* Shader, uint32 TextureIndex, FRHITexture* NewTexture)
{
}

void FNullDynamicRHI::RHISetShaderTexture(FRHIVertexShader* Shader, uint32 TextureIndex, FRHITexture* NewTexture)
{
}

void FNullDynamicRHI::RHISetShaderSampler(FRHIPixelShader* Shader, uint32 SamplerIndex, FRHISamplerState* NewState)
{
}

void FNullDynamicRHI::RHISetShaderSampler(FRHIHullShader* Shader, uint32 SamplerIndex, FRHISamplerState* NewState)
{
}

void FNullDynamicRHI::RHISetShaderSampler(FRHIDomainShader* Shader, uint32 SamplerIndex, FRHISamplerState* NewState)
{
}

void FNullDynamicRHI::RHISetShaderSampler(FRHIGeometryShader* Shader, uint32 SamplerIndex, FRHISamplerState* NewState)
{
}

void FNullDynamicRHI::RHISetShaderSampler(FRHIVertexShader* Shader, uint32 SamplerIndex, FRHISamplerState* NewState)
{
}

void FNullDynamicRHI::RHISetShaderSampler(FRHIComputeShader* Shader, uint32 SamplerIndex, FRHISamplerState* NewState)
{
}

void FNullDynamicRHI::RHISetUAVParameter(FRHIComputeShader* Shader, uint32 UAVIndex, FRHIUnorderedAccessView* UAV, uint32 InitialCount)
{
}

void FNullDynamicRHI::RHISetUAVParameter(FRHIComputeShader* Shader, uint32 UAVIndex, FRHIUnorderedAccessView* UAV)
{
}

void FNullDynamicRHI::RHISetShaderResourceViewParameter(FRHIGeometryShader* Shader, uint32 SamplerIndex, FRHIShaderResourceView* SRV)
{
}

void FNullDynamicRHI::RHISetShaderResourceViewParameter(FRHIDomainShader* Shader, uint32 SamplerIndex, FRHIShaderResourceView* SRV)
{
}

void FNullDynamicRHI::RHISetShaderResourceViewParameter(FRHIHullShader* Shader, uint32 SamplerIndex, FRHIShaderResourceView* SRV)
{
}

void FNullDynamicRHI::RHISetShaderResourceViewParameter(FRHIComputeShader* Shader, uint32 SamplerIndex, FRHIShaderResourceView* SRV)
{
}

void FNullDynamicRHI::RHISetShaderResourceViewParameter(FRHIVertexShader* Shader, uint32 SamplerIndex, FRHIShaderResourceView* SRV)
{
}

void FNullDynamicRHI::RHISetShaderResourceViewParameter(FRHIPixelShader* Shader, uint32 SamplerIndex, FRHIShaderResourceView* SRV)
{
}

void FNullDynamicRHI::RHISetShaderUniformBuffer(FRHIComputeShader* Shader, uint32 BufferIndex, FRHIUniformBuffer* Buffer)
{
}

void FNullDynamicRHI::RHISetShaderUniformBuffer(FRHIPixelShader* Shader, uint32 BufferIndex, FRHIUniformBuffer* Buffer)
{
}

void FNullDynamicRHI::RHISetShaderUniformBuffer(FRHIGeometryShader* Shader, uint32 BufferIndex, FRHIUniformBuffer* Buffer)
{
}

void FNullDynamicRHI::RHISetShaderUniformBuffer(FRHIDomainShader* Shader, uint32 BufferIndex, FRHIUniformBuffer* Buffer)
{
}

void FNullDynamicRHI::RHISetShaderUniformBuffer(FRHIHullShader* Shader, uint32 BufferIndex, FRHIUniformBuffer* Buffer)
{
}

void FNullDynamicRHI::RHISetShaderUniformBuffer(FRHIVertexShader* Shader, uint32 BufferIndex, FRHIUniformBuffer* Buffer)
{
}

void FNullDynamicRHI::RHISetShaderParameter(FRHIComputeShader* Shader, uint32 BufferIndex, uint32 BaseIndex, uint32 NumBytes, const void* NewValue)
{
}

void FNullDynamicRHI::RHISetShaderParameter(FRHIGeometryShader* Shader, uint32 BufferIndex, uint32 BaseIndex, uint32 NumBytes, const void* NewValue)
{
}

void FNullDynamicRHI::RHISetShaderParameter(FRHIDomainShader* Shader, uint32 BufferIndex, uint32 BaseIndex, uint32 NumBytes, const void* NewValue)
{
}

void FNullDynamicRHI::RHISetShaderParameter(FRHIHullShader* Shader, uint32 BufferIndex, uint32 BaseIndex, uint32 NumBytes, const void* NewValue)
{
}

void FNullDynamicRHI::RHISetShaderParameter(FRHIPixelShader* Shader, uint32 BufferIndex, uint32 BaseIndex, uint32 NumBytes, const void* NewValue)
{
}

void FNullDynamicRHI::RHISetShaderParameter(FRHIVertexShader* Shader, uint32 BufferIndex, uint32 BaseIndex, uint32 NumBytes, const void* NewValue)
{
}

void FNullDynamicRHI::RHISetDepthStencilState(FRHIDepthStencilState* NewState, uint32 StencilRef)
{
}

void FNullDynamicRHI::RHISetBlendState(FRHIBlendState* NewState, const FLinearColor& BlendFactor)
{
}

void FNullDynamicRHI::RHISetRenderTargets(uint32 NumSimultaneousRenderTargets, const FRHIRenderTargetView* NewRenderTargets, FRHITexture* NewDepthStencilTarget, uint32 NumUAVs, FRHIUnorderedAccessView* const* UAVs)
{
}

void FNullDynamicRHI::RHIDiscardRenderTargets(bool bDepth, bool bStencil, uint32 ColorBitMask)
{
}

void FNullDynamicRHI::RHISetRenderTargetsAndClear(const FRHISetRenderTargetsInfo& RenderTargetsInfo)
{
}

void FNullDynamicRHI::RHIDrawPrimitive(uint32 PrimitiveType, uint32 BaseVertexIndex, uint32 NumPrimitives, uint32 NumInstances)
{
}

void FNullDynamicRHI::RHIDrawPrimitiveIndirect(uint32 PrimitiveType, FRHIVertexBuffer* ArgumentBuffer, uint32 ArgumentOffset)
{
}

void FNullDynamicRHI::RHIDrawIndexedIndirect(FRHIIndexBuffer* IndexBuffer, uint32 PrimitiveType, FRHIStructuredBuffer* ArgumentsBuffer, int32 DrawArgumentsIndex, uint32 NumInstances)
{
}

void FNullDynamicRHI::RHIDrawIndexedPrimitive(FRHIIndexBuffer* IndexBuffer, uint32 PrimitiveType, int32 BaseVertexIndex, uint32 FirstInstance, uint32 NumVertices, uint32 StartIndex, uint32 NumPrimitives, uint32 NumInstances)
{
}

void FNullDynamicRHI::RHIDrawIndexedPrimitiveIndirect(uint32 PrimitiveType, FRHIIndexBuffer* IndexBuffer, FRHIVertexBuffer* ArgumentBuffer, uint32 ArgumentOffset)
{
}

void FNullDynamicRHI::RHIBeginDrawPrimitiveUP(uint32 PrimitiveType, uint32 NumPrimitives, uint32 NumVertices, uint32 VertexDataStride, void*& OutVertexData)
{
    // The count is widened before multiplying so the product cannot wrap in 32 bits.
    OutVertexData = GetScratchBuffer(uint64(NumVertices) * VertexDataStride);
}

void FNullDynamicRHI::RHIEndDrawPrimitiveUP()
{
}

void FNullDynamicRHI::RHIBeginDrawIndexedPrimitiveUP(uint32 PrimitiveType, uint32 NumPrimitives, uint32 NumVertices, uint32 VertexDataStride, void*& OutVertexData, uint32 MinVertexIndex, uint32 NumIndices, uint32 IndexDataStride, void*& OutIndexData)
{
    const uint64 VertexBytes = uint64(NumVertices) * VertexDataStride;
    const uint64 IndexBytes = uint64(NumIndices) * IndexDataStride;
    // Vertex and index pointers share one block sized for the larger of the two. For 1000 vertices
    // of 32 bytes and 3000 indices of 2 bytes, that is 32000 bytes.
    OutVertexData = GetScratchBuffer(VertexBytes > IndexBytes ? VertexBytes : IndexBytes);
    OutIndexData = OutVertexData;
}

void FNullDynamicRHI::RHIEndDrawIndexedPrimitiveUP()
{
}

void FNullDynamicRHI::RHIClear(bool bClearColor, const FLinearColor& Color, bool bClearDepth, float Depth, bool bClearStencil, uint32 Stencil, FIntRect ExcludeRect)
{
}

void FNullDynamicRHI::RHIClearMRT(bool bClearColor, int32 NumClearColors, const FLinearColor* ColorArray, bool bClearDepth, float Depth, bool bClearStencil, uint32 Stencil, FIntRect ExcludeRect)
{
}

void FNullDynamicRHI::RHIWaitForGPUIdle()
{
}

bool FNullDynamicRHI::RHIGetAvailableResolutions(FScreenResolutionArray& Resolutions, bool bIgnoreRefreshRate)
{
    // No resolution list is offered.
    return false;
}

void FNullDynamicRHI::RHIGetSupportedResolution(uint32& Width, uint32& Height)
{
}

void FNullDynamicRHI::RHISetPendingTextureFirstMip(FRHITexture2D* Texture, int32 FirstMip)
{
}

void FNullDynamicRHI::RHISetTextureFirstMip(FRHITexture2D* Texture, int32 FirstMip)
{
}

void FNullDynamicRHI::RHIEnableDepthBoundsTest(bool bEnable, float MinDepth, float MaxDepth)
{
}

void* FNullDynamicRHI::RHIGetNativeDevice()
{
    // There is no native device to hand out.
    return nullptr;
}

void FNullDynamicRHI::RHIPushEvent(const TCHAR* Name)
{
}

void FNullDynamicRHI::RHIPopEvent()
{
}
