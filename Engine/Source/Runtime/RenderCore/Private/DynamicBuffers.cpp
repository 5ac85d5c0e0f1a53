// The process-wide pools of dynamic vertex and index buffers that the renderer fills every
// frame. Buffers are 64 KiB-granular, stay locked while a frame writes into them and never
// leave their pool, so a frame's allocations make no RHI objects once the pools have grown.
#include "RenderResource.h"
#include "RenderCorePrivate.h"

#include "DynamicRHI.h"
#include "RHICommandList.h"
#include "RHITypes.h"

#include "HAL/Memory.h"

#include <cstring>

namespace
{
    // Every pool buffer's size is a multiple of this many bytes.
    constexpr uint32 DynamicBufferGranularity = 65536;
    constexpr uint32 DynamicBufferUsage = BUF_Volatile;
}

// Rounds Size up to the granularity and treats 0 as one granule: 1 and 65536 both give 65536, and
// 65537 gives 131072. A result too big for 32 bits, such as 0xFFFF0001 rounding to 0x100000000,
// comes back as 0, which the allocators take as a refusal.
uint32 CalcDynamicBufferCapacity(uint64 Size)
{
    if (Size == 0)
    {
        return DynamicBufferGranularity;
    }
    const uint64 Capacity = (Size + DynamicBufferGranularity - 1) / DynamicBufferGranularity * DynamicBufferGranularity;
    return Capacity <= 0xFFFFFFFFull ? uint32(Capacity) : 0;
}

// ------------------------------------------------------------------ buffers

FDynamicVertexBuffer::~FDynamicVertexBuffer()
{
    // A deferred allocation whose frame was never committed leaves its staging memory to be freed
    // here.
    if (StagingBuffer != nullptr)
    {
        FMemory::Free(StagingBuffer);
    }
}

void FDynamicVertexBuffer::InitRHI()
{
    FRHIResourceCreateInfo CreateInfo;
    VertexBufferRHI = RHICreateVertexBuffer(BufferSize, DynamicBufferUsage, CreateInfo);
}

void FDynamicVertexBuffer::ReleaseRHI()
{
    VertexBufferRHI.SafeRelease();
    // The mapping belonged to the released RHI buffer, so the pointer is cleared along with it.
    MappedBuffer = nullptr;
}

void FDynamicIndexBuffer::InitRHI()
{
    FRHIResourceCreateInfo CreateInfo;
    IndexBufferRHI = RHICreateIndexBuffer(Stride, BufferSize, DynamicBufferUsage, CreateInfo);
}

void FDynamicIndexBuffer::ReleaseRHI()
{
    IndexBufferRHI.SafeRelease();
    MappedBuffer = nullptr;
}

// ------------------------------------------------------------------ vertex pool

FGlobalDynamicVertexBuffer& FGlobalDynamicVertexBuffer::Get()
{
    // A function-local static, built on first use and destroyed at exit, when its destructor
    // releases and deletes each buffer.
    static FGlobalDynamicVertexBuffer Pool;
    return Pool;
}

FGlobalDynamicVertexBuffer::~FGlobalDynamicVertexBuffer()
{
    for (FDynamicVertexBuffer* Buffer : Buffers)
    {
        Buffer->ReleaseResource();
        delete Buffer;
    }
}

FGlobalDynamicVertexBuffer::FAllocation FGlobalDynamicVertexBuffer::Allocate(uint32 SizeInBytes, bool bDefer)
{
    FAllocation Allocation;
    // A deferred write needs a buffer that is not locked, and a direct write needs one with no
    // staging copy, so within a frame each buffer serves only one mode. The room test runs in 64
    // bits so that AllocatedByteCount plus SizeInBytes cannot wrap.
    const auto Suits = [SizeInBytes, bDefer](const FDynamicVertexBuffer* Buffer)
    {
        const bool bModeFits = bDefer ? Buffer->MappedBuffer == nullptr : Buffer->StagingBuffer == nullptr;
        return bModeFits && uint64(Buffer->BufferSize) >= uint64(Buffer->AllocatedByteCount) + SizeInBytes;
    };

    // The buffer used last is tried first so that consecutive allocations pack together; otherwise
    // the first suitable buffer in creation order is taken.
    FDynamicVertexBuffer* Buffer = CurrentBuffer != nullptr && Suits(CurrentBuffer) ? CurrentBuffer : nullptr;
    for (int32 Index = 0; Buffer == nullptr && Index < Buffers.Num(); ++Index)
    {
        if (Suits(Buffers[Index]))
        {
            Buffer = Buffers[Index];
        }
    }
    if (Buffer == nullptr)
    {
        // A new buffer is sized for this request alone, rounded up: a 100000-byte request makes a
        // 131072-byte buffer.
        const uint32 Capacity = CalcDynamicBufferCapacity(SizeInBytes);
        if (Capacity == 0)
        {
            VT_LOG(LogRenderCore, Error, TEXT("Refusing a dynamic vertex allocation of %u bytes"), SizeInBytes);
            return Allocation;
        }
        Buffer = new FDynamicVertexBuffer(Capacity);
        Buffers.Add(Buffer);
        Buffer->InitResource();
    }

    if (!bDefer)
    {
        // The whole buffer is locked once and stays locked until Commit, so later allocations
        // reuse the mapping. An invalid RHI buffer is never locked, and the allocation then fails
        // below.
        if (Buffer->MappedBuffer == nullptr && Buffer->VertexBufferRHI.IsValid())
        {
            GetImmediateRHICommandList().ImmediateFlush();
            Buffer->MappedBuffer = static_cast<uint8*>(RHILockVertexBuffer(Buffer->VertexBufferRHI, 0, Buffer->BufferSize, RLM_WriteOnly));
        }
        if (Buffer->MappedBuffer == nullptr)
        {
            VT_LOG(LogRenderCore, Error, TEXT("A dynamic vertex buffer could not be locked"));
            return Allocation;
        }
    }
    else if (Buffer->StagingBuffer == nullptr)
    {
        // Deferred writes go to 16-byte-aligned CPU memory of the full buffer size, which Commit
        // copies into the RHI buffer.
        Buffer->StagingBuffer = static_cast<uint8*>(FMemory::Malloc(Buffer->BufferSize, 16));
    }

    CurrentBuffer = Buffer;
    // Bump allocation: with 100 bytes used and a request of 40, the pointer and VertexOffset sit
    // at 100 and the count becomes 140.
    Allocation.Buffer = (bDefer ? Buffer->StagingBuffer : Buffer->MappedBuffer) + Buffer->AllocatedByteCount;
    Allocation.VertexBuffer = Buffer;
    Allocation.VertexOffset = Buffer->AllocatedByteCount;
    Buffer->AllocatedByteCount += SizeInBytes;
    return Allocation;
}

void FGlobalDynamicVertexBuffer::Commit()
{
    // Suits keeps each buffer to one mode, so a buffer reaching this point is either locked or
    // staged, never both.
    for (FDynamicVertexBuffer* Buffer : Buffers)
    {
        if (Buffer->MappedBuffer != nullptr)
        {
            GetImmediateRHICommandList().ImmediateFlush();
            RHIUnlockVertexBuffer(Buffer->VertexBufferRHI);
            Buffer->MappedBuffer = nullptr;
            Buffer->AllocatedByteCount = 0;
        }
        else if (Buffer->StagingBuffer != nullptr)
        {
            if (Buffer->VertexBufferRHI.IsValid())
            {
                GetImmediateRHICommandList().ImmediateFlush();
                // Only the bytes written this frame are copied; if the RHI buffer is invalid, the
                // staged data is dropped along with its memory.
                void* Locked = RHILockVertexBuffer(Buffer->VertexBufferRHI, 0, Buffer->AllocatedByteCount, RLM_WriteOnly);
                if (Locked != nullptr)
                {
                    std::memcpy(Locked, Buffer->StagingBuffer, Buffer->AllocatedByteCount);
                }
                RHIUnlockVertexBuffer(Buffer->VertexBufferRHI);
            }
            FMemory::Free(Buffer->StagingBuffer);
            Buffer->StagingBuffer = nullptr;
            Buffer->AllocatedByteCount = 0;
        }
    }
    // The next frame starts its search from the first buffer.
    CurrentBuffer = nullptr;
}

// ------------------------------------------------------------------ index pools

FGlobalDynamicIndexBuffer& FGlobalDynamicIndexBuffer::Get()
{
    static FGlobalDynamicIndexBuffer Pools;
    return Pools;
}

FGlobalDynamicIndexBuffer::~FGlobalDynamicIndexBuffer()
{
    for (FPool& Pool : Pools)
    {
        for (FDynamicIndexBuffer* Buffer : Pool.Buffers)
        {
            Buffer->ReleaseResource();
            delete Buffer;
        }
    }
}

FGlobalDynamicIndexBuffer::FAllocation FGlobalDynamicIndexBuffer::Allocate(uint32 NumIndices, uint32 IndexStride)
{
    FAllocation Allocation;
    // Only 16- and 32-bit indices are served; any other stride gets an empty allocation.
    if (IndexStride != 2 && IndexStride != 4)
    {
        return Allocation;
    }
    // Any buffer that suits is at most 32 bits in size, and an oversized new one is refused, so
    // the uint32 cast below keeps the value.
    const uint64 SizeInBytes = uint64(NumIndices) * IndexStride;
    FPool& Pool = Pools[IndexStride == 2 ? 0 : 1];
    const auto Suits = [SizeInBytes](const FDynamicIndexBuffer* Buffer)
    {
        return uint64(Buffer->BufferSize) >= uint64(Buffer->AllocatedByteCount) + SizeInBytes;
    };

    FDynamicIndexBuffer* Buffer = Pool.CurrentBuffer != nullptr && Suits(Pool.CurrentBuffer) ? Pool.CurrentBuffer : nullptr;
    for (int32 Index = 0; Buffer == nullptr && Index < Pool.Buffers.Num(); ++Index)
    {
        if (Suits(Pool.Buffers[Index]))
        {
            Buffer = Pool.Buffers[Index];
        }
    }
    if (Buffer == nullptr)
    {
        const uint32 Capacity = CalcDynamicBufferCapacity(SizeInBytes);
        if (Capacity == 0)
        {
            VT_LOG(LogRenderCore, Error, TEXT("Refusing a dynamic index allocation of %u indices of %u bytes"), NumIndices, IndexStride);
            return Allocation;
        }
        Buffer = new FDynamicIndexBuffer(Capacity, IndexStride);
        Pool.Buffers.Add(Buffer);
        Buffer->InitResource();
    }

    // Index buffers have no staging mode: each is locked whole on first use in a frame and stays
    // locked until Commit.
    if (Buffer->MappedBuffer == nullptr && Buffer->IndexBufferRHI.IsValid())
    {
        GetImmediateRHICommandList().ImmediateFlush();
        Buffer->MappedBuffer = static_cast<uint8*>(RHILockIndexBuffer(Buffer->IndexBufferRHI, 0, Buffer->BufferSize, RLM_WriteOnly));
    }
    if (Buffer->MappedBuffer == nullptr)
    {
        VT_LOG(LogRenderCore, Error, TEXT("A dynamic index buffer could not be locked"));
        return Allocation;
    }

    Pool.CurrentBuffer = Buffer;
    Allocation.Buffer = Buffer->MappedBuffer + Buffer->AllocatedByteCount;
    Allocation.IndexBuffer = Buffer;
    // Every allocation in a pool is a whole number of indices, so the division is exact: 300 bytes
    // used in the 2-byte pool gives FirstIndex 150.
    Allocation.FirstIndex = Buffer->AllocatedByteCount / IndexStride;
    Buffer->AllocatedByteCount += uint32(SizeInBytes);
    return Allocation;
}

void FGlobalDynamicIndexBuffer::Commit()
{
    for (FPool& Pool : Pools)
    {
        for (FDynamicIndexBuffer* Buffer : Pool.Buffers)
        {
            if (Buffer->MappedBuffer != nullptr)
            {
                GetImmediateRHICommandList().ImmediateFlush();
                RHIUnlockIndexBuffer(Buffer->IndexBufferRHI);
                Buffer->MappedBuffer = nullptr;
                // Unlocking also rewinds the buffer for the next frame.
                Buffer->AllocatedByteCount = 0;
            }
        }
        Pool.CurrentBuffer = nullptr;
    }
}
