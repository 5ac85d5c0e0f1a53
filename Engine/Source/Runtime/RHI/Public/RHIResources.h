// Reference-counted, graphics-API-neutral GPU resources that every back end derives from,
// and the counted handle through which callers hold them.
//
// Counts change only by atomic operations, from any thread. Back-end caches of these objects
// take no locks, so an object is deleted on the thread that owns the RHI (the rendering
// thread while it runs, else the game thread) when that thread drops the last reference; a
// last reference dropped on any other thread queues the object for the next
// FlushPendingDeletes on the owning thread instead. Objects that ask not to be deferred
// (viewports) are deleted at once wherever their last reference goes.
#pragma once

#include "CoreTypes.h"
#include "RHIDefinitions.h"

#include <atomic>

class FRHIResource
{
public:
    explicit FRHIResource(bool bInDoNotDeferDelete = false)
        : bDoNotDeferDelete(bInDoNotDeferDelete)
    {
    }
    virtual ~FRHIResource() = default;

    FRHIResource(const FRHIResource&) = delete;
    FRHIResource& operator=(const FRHIResource&) = delete;

    // Both answer the new count.
    uint32 AddRef() const { return uint32(NumRefs.fetch_add(1) + 1); }
    uint32 Release() const;
    uint32 GetRefCount() const { return uint32(NumRefs.load()); }
    bool IsMarkedForDelete() const { return MarkedForDelete.load() != 0; }
    bool DoNotDeferDelete() const { return bDoNotDeferDelete; }

    // Replays the immediate command list, then deletes every queued object whose count is
    // still 0; one whose count rose again only loses its mark. Runs on the owning thread.
    static void FlushPendingDeletes();
    // Objects waiting in the pending-delete list.
    static int32 GetNumPendingDeletes();

private:
    mutable std::atomic<int32> NumRefs{0};
    mutable std::atomic<int32> MarkedForDelete{0};
    bool bDoNotDeferDelete;
};

// True on the thread that owns the RHI: the rendering thread while one runs and is not
// suspended, else the game thread.
bool IsOnRHIOwningThread();

// A counted handle. Assigning a new object adds a reference to it first and then releases
// the old one, so re-assigning the object a handle already holds keeps it alive.
template <typename ReferencedType>
class TRefCountHandle
{
public:
    TRefCountHandle() = default;
    TRefCountHandle(ReferencedType* InReference, bool bAddRef = true)
        : Reference(InReference)
    {
        if (Reference != nullptr && bAddRef)
        {
            Reference->AddRef();
        }
    }
    TRefCountHandle(const TRefCountHandle& Copy)
        : Reference(Copy.Reference)
    {
        if (Reference != nullptr)
        {
            Reference->AddRef();
        }
    }
    TRefCountHandle(TRefCountHandle&& Move)
        : Reference(Move.Reference)
    {
        Move.Reference = nullptr;
    }
    ~TRefCountHandle()
    {
        if (Reference != nullptr)
        {
            Reference->Release();
        }
    }

    TRefCountHandle& operator=(ReferencedType* InReference)
    {
        ReferencedType* OldReference = Reference;
        Reference = InReference;
        if (Reference != nullptr)
        {
            Reference->AddRef();
        }
        if (OldReference != nullptr)
        {
            OldReference->Release();
        }
        return *this;
    }
    TRefCountHandle& operator=(const TRefCountHandle& InHandle) { return *this = InHandle.Reference; }
    TRefCountHandle& operator=(TRefCountHandle&& InHandle)
    {
        if (this != &InHandle)
        {
            ReferencedType* OldReference = Reference;
            Reference = InHandle.Reference;
            InHandle.Reference = nullptr;
            if (OldReference != nullptr)
            {
                OldReference->Release();
            }
        }
        return *this;
    }

    ReferencedType* operator->() const { return Reference; }
    operator ReferencedType*() const { return Reference; }
    ReferencedType* GetReference() const { return Reference; }
    bool IsValid() const { return Reference != nullptr; }
    void SafeRelease() { *this = nullptr; }
    uint32 GetRefCount() const { return Reference != nullptr ? Reference->GetRefCount() : 0; }

private:
    ReferencedType* Reference = nullptr;
};

// ------------------------------------------------------------------ states and shaders

class FRHISamplerState : public FRHIResource {};
class FRHIRasterizerState : public FRHIResource {};
class FRHIDepthStencilState : public FRHIResource {};
class FRHIBlendState : public FRHIResource {};
class FRHIVertexDeclaration : public FRHIResource {};
class FRHIPixelShader : public FRHIResource {};
class FRHIVertexShader : public FRHIResource {};
class FRHIHullShader : public FRHIResource {};
class FRHIDomainShader : public FRHIResource {};
class FRHIGeometryShader : public FRHIResource {};
class FRHIComputeShader : public FRHIResource {};
class FRHIBoundShaderState : public FRHIResource {};

// ------------------------------------------------------------------ buffers

// The layout of a uniform buffer: constant bytes, where its resources start, their types and
// a hash of the whole.
struct FRHIUniformBufferLayout
{
    uint32 ConstantBufferSize = 0;
    uint32 ResourceOffset = 0;
    const uint8* ResourceTypes = nullptr;
    uint32 NumResources = 0;
    uint32 Hash = 0;
};

class FRHIUniformBuffer : public FRHIResource
{
public:
    explicit FRHIUniformBuffer(const FRHIUniformBufferLayout& InLayout) : Layout(InLayout) {}
    const FRHIUniformBufferLayout& GetLayout() const { return Layout; }

private:
    FRHIUniformBufferLayout Layout;
};

class FRHIIndexBuffer : public FRHIResource
{
public:
    FRHIIndexBuffer(uint32 InStride, uint32 InSize, uint32 InUsage) : Stride(InStride), Size(InSize), Usage(InUsage) {}
    uint32 GetStride() const { return Stride; }
    uint32 GetSize() const { return Size; }
    uint32 GetUsage() const { return Usage; }

private:
    uint32 Stride;
    uint32 Size;
    uint32 Usage;
};

class FRHIVertexBuffer : public FRHIResource
{
public:
    FRHIVertexBuffer(uint32 InSize, uint32 InUsage) : Size(InSize), Usage(InUsage) {}
    uint32 GetSize() const { return Size; }
    uint32 GetUsage() const { return Usage; }

private:
    uint32 Size;
    uint32 Usage;
};

class FRHIStructuredBuffer : public FRHIResource
{
public:
    FRHIStructuredBuffer(uint32 InStride, uint32 InSize, uint32 InUsage) : Stride(InStride), Size(InSize), Usage(InUsage) {}
    uint32 GetStride() const { return Stride; }
    uint32 GetSize() const { return Size; }
    uint32 GetUsage() const { return Usage; }

private:
    uint32 Stride;
    uint32 Size;
    uint32 Usage;
};

class FRHIUnorderedAccessView : public FRHIResource {};
class FRHIShaderResourceView : public FRHIResource {};
class FRHIRenderQuery : public FRHIResource {};

class FRHIViewport : public FRHIResource
{
public:
    // Viewports are deleted where their last reference goes, never deferred.
    FRHIViewport() : FRHIResource(true) {}
    // The back end's swap chain and window objects; null where there are none.
    virtual void* GetNativeSwapChain() const { return nullptr; }
    virtual void* GetNativeWindow() const { return nullptr; }
};

// ------------------------------------------------------------------ textures

// When a texture was last rendered (seconds of application time).
struct FLastRenderTimeContainer
{
    double LastRenderTime = -3.4028234663852886e+38;
};

// Two words that some back ends keep per texture; zero where unused.
struct FRHIResourceInfo
{
    uint32 Words[2] = { 0, 0 };
};

class FRHITexture2D;
class FRHITexture2DArray;
class FRHITexture3D;
class FRHITextureCube;
class FRHITextureReference;

class FRHITexture : public FRHIResource
{
public:
    // A null InLastRenderTime makes the texture use its own record.
    FRHITexture(uint32 InNumMips, uint32 InNumSamples, uint8 InFormat, uint32 InFlags, FLastRenderTimeContainer* InLastRenderTime)
        : NumMips(InNumMips)
        , NumSamples(InNumSamples)
        , Format(InFormat)
        , Flags(InFlags)
        , LastRenderTime(InLastRenderTime != nullptr ? InLastRenderTime : &DefaultLastRenderTime)
    {
    }

    virtual FRHITexture2D* GetTexture2D() { return nullptr; }
    virtual FRHITexture2DArray* GetTexture2DArray() { return nullptr; }
    virtual FRHITexture3D* GetTexture3D() { return nullptr; }
    virtual FRHITextureCube* GetTextureCube() { return nullptr; }
    virtual FRHITextureReference* GetTextureReference() { return nullptr; }
    // The back end's resource and shader view; null where there are none.
    virtual void* GetNativeResource() const { return nullptr; }
    virtual void* GetNativeShaderResourceView() const { return nullptr; }

    uint32 GetNumMips() const { return NumMips; }
    uint32 GetNumSamples() const { return NumSamples; }
    EPixelFormat GetFormat() const { return EPixelFormat(Format); }
    uint32 GetFlags() const { return Flags; }
    FLastRenderTimeContainer& GetLastRenderTimeContainer() const { return *LastRenderTime; }
    void SetLastRenderTime(double Time) { LastRenderTime->LastRenderTime = Time; }
    double GetLastRenderTime() const { return LastRenderTime->LastRenderTime; }
    FRHIResourceInfo& GetResourceInfo() { return ResourceInfo; }

private:
    uint32 NumMips;
    uint32 NumSamples;
    uint32 Format;
    uint32 Flags;
    FLastRenderTimeContainer* LastRenderTime;
    FLastRenderTimeContainer DefaultLastRenderTime;
    FRHIResourceInfo ResourceInfo;
};

class FRHITexture2D : public FRHITexture
{
public:
    FRHITexture2D(uint32 InSizeX, uint32 InSizeY, uint32 InNumMips, uint32 InNumSamples, uint8 InFormat, uint32 InFlags)
        : FRHITexture(InNumMips, InNumSamples, InFormat, InFlags, nullptr)
        , SizeX(InSizeX)
        , SizeY(InSizeY)
    {
    }
    FRHITexture2D* GetTexture2D() override { return this; }
    uint32 GetSizeX() const { return SizeX; }
    uint32 GetSizeY() const { return SizeY; }

private:
    uint32 SizeX;
    uint32 SizeY;
};

class FRHITexture2DArray : public FRHITexture
{
public:
    FRHITexture2DArray(uint32 InSizeX, uint32 InSizeY, uint32 InSizeZ, uint32 InNumMips, uint8 InFormat, uint32 InFlags)
        : FRHITexture(InNumMips, 1, InFormat, InFlags, nullptr)
        , SizeX(InSizeX)
        , SizeY(InSizeY)
        , SizeZ(InSizeZ)
    {
    }
    FRHITexture2DArray* GetTexture2DArray() override { return this; }
    uint32 GetSizeX() const { return SizeX; }
    uint32 GetSizeY() const { return SizeY; }
    uint32 GetSizeZ() const { return SizeZ; }

private:
    uint32 SizeX;
    uint32 SizeY;
    uint32 SizeZ;
};

class FRHITexture3D : public FRHITexture
{
public:
    FRHITexture3D(uint32 InSizeX, uint32 InSizeY, uint32 InSizeZ, uint32 InNumMips, uint8 InFormat, uint32 InFlags)
        : FRHITexture(InNumMips, 1, InFormat, InFlags, nullptr)
        , SizeX(InSizeX)
        , SizeY(InSizeY)
        , SizeZ(InSizeZ)
    {
    }
    FRHITexture3D* GetTexture3D() override { return this; }
    uint32 GetSizeX() const { return SizeX; }
    uint32 GetSizeY() const { return SizeY; }
    uint32 GetSizeZ() const { return SizeZ; }

private:
    uint32 SizeX;
    uint32 SizeY;
    uint32 SizeZ;
};

class FRHITextureCube : public FRHITexture
{
public:
    FRHITextureCube(uint32 InSize, uint32 InNumMips, uint8 InFormat, uint32 InFlags)
        : FRHITexture(InNumMips, 1, InFormat, InFlags, nullptr)
        , Size(InSize)
    {
    }
    FRHITextureCube* GetTextureCube() override { return this; }
    uint32 GetSize() const { return Size; }

private:
    uint32 Size;
};

// Stands for another texture that can be swapped without re-binding the reference.
class FRHITextureReference : public FRHITexture
{
public:
    explicit FRHITextureReference(FLastRenderTimeContainer* InLastRenderTime)
        : FRHITexture(0, 0, PF_Unknown, 0, InLastRenderTime)
    {
    }
    FRHITextureReference* GetTextureReference() override { return this; }
    FRHITexture* GetReferencedTexture() const { return ReferencedTexture.GetReference(); }
    void SetReferencedTexture(FRHITexture* InTexture) { ReferencedTexture = InTexture; }

private:
    TRefCountHandle<FRHITexture> ReferencedTexture;
};

// ------------------------------------------------------------------ handles

typedef TRefCountHandle<FRHISamplerState> FRHISamplerStateRef;
typedef TRefCountHandle<FRHIRasterizerState> FRHIRasterizerStateRef;
typedef TRefCountHandle<FRHIDepthStencilState> FRHIDepthStencilStateRef;
typedef TRefCountHandle<FRHIBlendState> FRHIBlendStateRef;
typedef TRefCountHandle<FRHIVertexDeclaration> FRHIVertexDeclarationRef;
typedef TRefCountHandle<FRHIPixelShader> FRHIPixelShaderRef;
typedef TRefCountHandle<FRHIVertexShader> FRHIVertexShaderRef;
typedef TRefCountHandle<FRHIHullShader> FRHIHullShaderRef;
typedef TRefCountHandle<FRHIDomainShader> FRHIDomainShaderRef;
typedef TRefCountHandle<FRHIGeometryShader> FRHIGeometryShaderRef;
typedef TRefCountHandle<FRHIComputeShader> FRHIComputeShaderRef;
typedef TRefCountHandle<FRHIBoundShaderState> FRHIBoundShaderStateRef;
typedef TRefCountHandle<FRHIUniformBuffer> FRHIUniformBufferRef;
typedef TRefCountHandle<FRHIIndexBuffer> FRHIIndexBufferRef;
typedef TRefCountHandle<FRHIVertexBuffer> FRHIVertexBufferRef;
typedef TRefCountHandle<FRHIStructuredBuffer> FRHIStructuredBufferRef;
typedef TRefCountHandle<FRHIUnorderedAccessView> FRHIUnorderedAccessViewRef;
typedef TRefCountHandle<FRHIShaderResourceView> FRHIShaderResourceViewRef;
typedef TRefCountHandle<FRHIRenderQuery> FRHIRenderQueryRef;
typedef TRefCountHandle<FRHIViewport> FRHIViewportRef;
typedef TRefCountHandle<FRHITexture> FRHITextureRef;
typedef TRefCountHandle<FRHITexture2D> FRHITexture2DRef;
typedef TRefCountHandle<FRHITexture2DArray> FRHITexture2DArrayRef;
typedef TRefCountHandle<FRHITexture3D> FRHITexture3DRef;
typedef TRefCountHandle<FRHITextureCube> FRHITextureCubeRef;
typedef TRefCountHandle<FRHITextureReference> FRHITextureReferenceRef;
