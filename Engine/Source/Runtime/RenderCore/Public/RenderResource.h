// Render resources: objects owned by game-thread code whose RHI objects are created and
// destroyed on the rendering thread (or on the game thread while rendering is not threaded),
// the global list through which a new back end initialises every resource that exists, and
// the pools of dynamic vertex and index buffers filled every frame.
//
// The resource list and the dynamic pools are touched only on the thread that owns the RHI,
// without locks. Game-thread owners use the Enqueue entries and keep a resource alive until
// its release has run.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "HAL/ThreadingBase.h"
#include "RHIResources.h"

// The texture streamer's mip-fading control; values below 0 turn fading off.
extern float GMipFadingControl;
// The application's current time in seconds, kept by the engine loop.
extern double CurrentAppTime;

// The rendering thread's clock: seconds advanced by the frame's delta on the rendering thread.
class FRenderingRealtimeClock
{
public:
    double GetCurrentTime() const { return CurrentTime; }
    void Tick(float DeltaSeconds) { CurrentTime += DeltaSeconds; }

private:
    double CurrentTime = 0.0;
};
extern FRenderingRealtimeClock GRenderingRealtimeClock;

class FRenderResource
{
public:
    // FeatureLevel ERHIFeatureLevel::Num means the highest level of the active back end.
    explicit FRenderResource(int32 InFeatureLevel = 4)
        : FeatureLevel(InFeatureLevel)
    {
    }
    // Fatal when the resource is still initialized, unless a fatal error is being reported.
    virtual ~FRenderResource();

    FRenderResource(const FRenderResource&) = delete;
    FRenderResource& operator=(const FRenderResource&) = delete;

    virtual void InitDynamicRHI() {}
    virtual void ReleaseDynamicRHI() {}
    virtual void InitRHI() {}
    virtual void ReleaseRHI() {}
    // Links the resource into the global list and, when a back end is initialised, creates
    // its RHI objects. Nothing when already initialized.
    virtual void InitResource();
    // Releases the RHI objects and unlinks the resource. Nothing when not initialized, or
    // while a fatal error is being reported.
    virtual void ReleaseResource();
    virtual FString GetFriendlyName() const { return TEXT("undefined"); }

    // Re-creates the RHI objects of an initialized resource.
    void UpdateRHI();

    bool IsInitialized() const { return bInitialized; }
    int32 GetFeatureLevel() const;
    FRenderResource* GetNextResource() const { return NextResource; }
    // The head of the global list; newest first.
    static FRenderResource* GetGlobalResourceList();

private:
    int32 FeatureLevel;
    FRenderResource* NextResource = nullptr;
    FRenderResource** PrevLink = nullptr;
    bool bInitialized = false;
};

FRenderResource* GetGlobalResourceList();

// Game-thread entries: run at once when rendering is not threaded and the caller is the game
// thread, else queue a render command that runs the operation.
void EnqueueInitResource(FRenderResource* Resource);
void EnqueueReleaseResource(FRenderResource* Resource);
void EnqueueUpdateRHI(FRenderResource* Resource);
// EnqueueReleaseResource, then FlushRenderingCommands.
void ReleaseResourceAndWait(FRenderResource* Resource);

// A resource of static storage duration: initialises itself at static initialisation (only
// linking it when no back end exists yet) and releases itself at exit.
template <typename ResourceType>
class TGlobalRenderResource : public ResourceType
{
public:
    template <typename... ArgTypes>
    explicit TGlobalRenderResource(ArgTypes&&... Args)
        : ResourceType(static_cast<ArgTypes&&>(Args)...)
    {
        InitGlobalResource();
    }
    ~TGlobalRenderResource() override { ResourceType::ReleaseResource(); }

private:
    void InitGlobalResource()
    {
        // No rendering thread exists at static initialisation.
        if (OnRenderThread())
        {
            ResourceType::InitResource();
        }
        else
        {
            EnqueueInitResource(this);
        }
    }
};

// ------------------------------------------------------------------ resource kinds

class FVertexBuffer : public FRenderResource
{
public:
    void ReleaseRHI() override { VertexBufferRHI.SafeRelease(); }
    FString GetFriendlyName() const override { return TEXT("FVertexBuffer"); }

    FRHIVertexBufferRef VertexBufferRHI;
};

class FIndexBuffer : public FRenderResource
{
public:
    void ReleaseRHI() override { IndexBufferRHI.SafeRelease(); }
    FString GetFriendlyName() const override { return TEXT("FIndexBuffer"); }

    FRHIIndexBufferRef IndexBufferRHI;
};

// The fade of a streamed texture's mip bias between mip counts.
struct FMipLevelFade
{
    float TotalMipCount = 0.0f;
    float MipCountDelta = 0.0f;
    float StartTime = 0.0f;
    float MipCountFadingRate = 0.0f;
    float BiasOffset = 0.0f;

    // Starts a fade from the current mip count towards TargetMipCount; FadeSetting 0 is the
    // slow fade, 1 the normal one.
    void UpdateMipCount(float ActualMipCount, float TargetMipCount, double LastRenderTime, int32 FadeSetting);
    // The mip bias now.
    float CalcMipBias() const;
    bool IsFading() const;
};

// (fade-in speed, fade-out speed) per fade setting.
struct FMipFadeSettings
{
    float FadeInSpeed;
    float FadeOutSpeed;
};
extern const FMipFadeSettings GMipFadeSettings[2];

class FTexture : public FRenderResource
{
public:
    virtual uint32 GetSizeX() const { return 0; }
    virtual uint32 GetSizeY() const { return 0; }
    void ReleaseRHI() override;
    FString GetFriendlyName() const override { return TEXT("FTexture"); }

    FRHITextureRef TextureRHI;
    FRHISamplerStateRef SamplerStateRHI;
    FRHISamplerStateRef DeferredPassSamplerStateRHI;
    double LastRenderTime = -3.4028234663852886e+38;
    FMipLevelFade MipBiasFade;
    bool bGreyScaleFormat = false;
    bool bIgnoreGammaConversions = false;
};

class FTextureReference : public FRenderResource
{
public:
    void InitRHI() override;
    void ReleaseRHI() override { TextureReferenceRHI.SafeRelease(); }
    FString GetFriendlyName() const override { return TEXT("FTextureReference"); }

    // Marks the reference initialized on the game thread, then queues its initialisation.
    void BeginInitOnGameThread();
    // Queues its release, then clears the game-thread mark.
    void BeginReleaseOnGameThread();
    void InvalidateLastRenderTime() { LastRenderTime.LastRenderTime = -3.4028234663852886e+38; }
    bool IsInitializedOnGameThread() const { return bInitializedOnGameThread; }

    FRHITextureReferenceRef TextureReferenceRHI;
    FLastRenderTimeContainer LastRenderTime;

private:
    bool bInitializedOnGameThread = false;
};

// ------------------------------------------------------------------ dynamic pools

// One buffer of a dynamic vertex pool.
class FDynamicVertexBuffer : public FRenderResource
{
public:
    explicit FDynamicVertexBuffer(uint32 InBufferSize) : BufferSize(InBufferSize) {}
    ~FDynamicVertexBuffer() override;
    void InitRHI() override;
    void ReleaseRHI() override;
    FString GetFriendlyName() const override { return TEXT("FDynamicVertexBuffer"); }

    FRHIVertexBufferRef VertexBufferRHI;
    uint8* MappedBuffer = nullptr;
    // A CPU copy, 16-byte aligned, filled by deferred allocations and uploaded on commit.
    uint8* StagingBuffer = nullptr;
    uint32 BufferSize;
    uint32 AllocatedByteCount = 0;
};

class FDynamicIndexBuffer : public FRenderResource
{
public:
    FDynamicIndexBuffer(uint32 InBufferSize, uint32 InStride) : BufferSize(InBufferSize), Stride(InStride) {}
    void InitRHI() override;
    void ReleaseRHI() override;
    FString GetFriendlyName() const override { return TEXT("FDynamicIndexBuffer"); }

    FRHIIndexBufferRef IndexBufferRHI;
    uint8* MappedBuffer = nullptr;
    uint32 BufferSize;
    uint32 AllocatedByteCount = 0;
    uint32 Stride;
};

class FGlobalDynamicVertexBuffer
{
public:
    struct FAllocation
    {
        uint8* Buffer = nullptr;
        FDynamicVertexBuffer* VertexBuffer = nullptr;
        // Byte offset in the buffer.
        uint32 VertexOffset = 0;

        bool IsValid() const { return Buffer != nullptr; }
    };

    static FGlobalDynamicVertexBuffer& Get();

    // SizeInBytes of the current frame's vertex memory. Without defer the memory is the locked
    // buffer itself; with defer a CPU copy uploaded by Commit. Empty (null buffer, log line)
    // for sizes a buffer cannot hold.
    FAllocation Allocate(uint32 SizeInBytes, bool bDefer = false);
    // Unlocks (or uploads) every buffer written this frame.
    void Commit();

    int32 GetNumBuffers() const { return Buffers.Num(); }
    const FDynamicVertexBuffer* GetBuffer(int32 Index) const { return Buffers[Index]; }

    ~FGlobalDynamicVertexBuffer();

private:
    FGlobalDynamicVertexBuffer() = default;

    TArray<FDynamicVertexBuffer*> Buffers;
    FDynamicVertexBuffer* CurrentBuffer = nullptr;
};

class FGlobalDynamicIndexBuffer
{
public:
    struct FAllocation
    {
        uint8* Buffer = nullptr;
        FDynamicIndexBuffer* IndexBuffer = nullptr;
        // The first index: byte offset / stride.
        uint32 FirstIndex = 0;

        bool IsValid() const { return Buffer != nullptr; }
    };

    static FGlobalDynamicIndexBuffer& Get();

    // NumIndices indices of IndexStride bytes (2 or 4). Any other stride, or a size a buffer
    // cannot hold, gives the empty allocation.
    FAllocation Allocate(uint32 NumIndices, uint32 IndexStride);
    void Commit();

    // Pool 0 holds 16-bit indices, pool 1 32-bit ones.
    int32 GetNumBuffers(int32 Pool) const { return Pools[Pool].Buffers.Num(); }
    const FDynamicIndexBuffer* GetBuffer(int32 Pool, int32 Index) const { return Pools[Pool].Buffers[Index]; }

    ~FGlobalDynamicIndexBuffer();

private:
    FGlobalDynamicIndexBuffer() = default;

    struct FPool
    {
        TArray<FDynamicIndexBuffer*> Buffers;
        FDynamicIndexBuffer* CurrentBuffer = nullptr;
    };
    FPool Pools[2];
};

// The capacity of a new dynamic buffer for a request of Size bytes: Size rounded up to a
// multiple of 64 KiB, 64 KiB for 0; 0 when the rounding would overflow.
uint32 CalcDynamicBufferCapacity(uint64 Size);

// ------------------------------------------------------------------ built-in resources

extern FTexture* GBlackTexture;
extern FTexture* GWhiteTexture;
extern FTexture* GBlackVolumeTexture;
extern FTexture* GBlackArrayTexture;
extern FTexture* GBlackCubeArrayTexture;
extern FTexture* GBlackTextureCube;
extern FTexture* GWhiteTextureCube;
// Initialised by its first user.
extern FTexture* GMipColorTexture;
extern FVertexBuffer* GWhiteColorVertexBuffer;

FRHIVertexDeclaration* GetVector3VertexDeclaration();
FRHIVertexDeclaration* GetVector4VertexDeclaration();

// "r.SimpleDynamicLighting" for the calling thread's copy; false when it is not registered.
bool IsSimpleDynamicLightingEnabled();
