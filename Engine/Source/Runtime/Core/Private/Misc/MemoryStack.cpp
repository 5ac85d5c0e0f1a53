/*
 * Implements a chunked bump allocator. Each FMemoryStack hands out memory from a linked list of
 * chunks, and the newest chunk holds the Top and End cursors. FMemoryStackMark records those
 * cursors so that Pop can release every chunk added since and rewind Top. Chunks come from the
 * small or large page pools or from the heap, and FreeChunks tells them apart only by their stored
 * DataSize. Marks form a stack through TopMark and must be popped innermost first, and
 * ForThisThread gives each thread its own stack.
 */
#include "Misc/MemoryStack.h"

#include "HAL/ChunkPagePools.h"
#include "HAL/Memory.h"
#include "HAL/PerThreadSingletons.h"
#include "HAL/PlatformTLS.h"

namespace
{
    constexpr uint32 LargeChunkDataSize = FChunkPagePools::LargeChunkSize - FMemoryStack::ChunkHeaderSize;
    constexpr uint32 SmallChunkDataSize = FChunkPagePools::SmallChunkSize - FMemoryStack::ChunkHeaderSize;
    // Usable bytes must fit the header's 32-bit size.
    constexpr SIZE_T MaxChunkSize = SIZE_T(0x100000000ull) - FChunkPagePools::LargeChunkSize;

    // A thread's stack with the id of the thread that owns it.
    struct FThreadMemoryStack
    {
        // Each per-thread stack is built with a MinMarksToAllocate of 1.
        explicit FThreadMemoryStack(uint32 InThreadId)
            : ThreadId(InThreadId)
            , Stack(1)
        {
        }

        static FThreadMemoryStack* Create() { return new FThreadMemoryStack(FPlatformTLS::GetCurrentThreadId()); }

        uint32 ThreadId;
        FMemoryStack Stack;
    };
}

FMemoryStack::FMemoryStack(int32 InMinMarksToAllocate)
    : MinMarksToAllocate(InMinMarksToAllocate)
{
}

FMemoryStack::~FMemoryStack()
{
    // Passing nullptr as the chunk to keep returns every chunk to the pool or heap it came from.
    FreeChunks(nullptr);
}

FMemoryStack& FMemoryStack::ForThisThread()
{
    return TPerThreadSingleton<FThreadMemoryStack>::Get()->Stack;
}

void FMemoryStack::AllocateNewChunk(SIZE_T MinSize)
{
    VT_CHECKF(MinSize < MaxChunkSize, TEXT("Memory stack allocation of %llu bytes is too large"), (unsigned long long)MinSize);
    const SIZE_T Needed = MinSize + ChunkHeaderSize;

    FMemoryStackChunk* Chunk;
    SIZE_T ChunkSize;
    // Only the first chunk of an empty stack may come from the small pool, and only if the request
    // plus header fits; later chunks are always at least large-chunk sized.
    if (TopChunk != nullptr || Needed > FChunkPagePools::SmallChunkSize)
    {
        // Rounds up to a multiple of LargeChunkSize, which the mask needs to be a power of two;
        // with a LargeChunkSize of 65536, a need of 70000 bytes becomes 131072 and comes from the
        // heap, while any need up to 65536 takes one pooled large chunk.
        ChunkSize = (Needed + FChunkPagePools::LargeChunkSize - 1) & ~SIZE_T(FChunkPagePools::LargeChunkSize - 1);
        void* Memory = ChunkSize == FChunkPagePools::LargeChunkSize ? FChunkPagePools::GetLargePool().Allocate() : FMemory::Malloc(ChunkSize);
        Chunk = static_cast<FMemoryStackChunk*>(Memory);
    }
    else
    {
        ChunkSize = FChunkPagePools::SmallChunkSize;
        Chunk = static_cast<FMemoryStackChunk*>(FChunkPagePools::GetSmallPool().Allocate());
    }

    // DataSize also records where the chunk came from, and FreeChunks reads it back to pick the
    // matching free call.
    Chunk->DataSize = uint32(ChunkSize - ChunkHeaderSize);
    Chunk->Padding = 0;
    Chunk->Next = TopChunk;
    TopChunk = Chunk;
    Top = Chunk->GetData();
    End = Top + Chunk->DataSize;
}

void FMemoryStack::FreeChunks(FMemoryStackChunk* KeepChunk)
{
    // KeepChunk must be nullptr or a chunk in this list; otherwise the walk runs off the end and
    // the check fires.
    while (TopChunk != KeepChunk)
    {
        VT_CHECKF(TopChunk != nullptr, TEXT("Memory stack chunk to keep is not one of the stack's chunks"));
        FMemoryStackChunk* Removed = TopChunk;
        TopChunk = Removed->Next;
        if (Removed->DataSize == LargeChunkDataSize)
        {
            FChunkPagePools::GetLargePool().Free(Removed);
        }
        else if (Removed->DataSize == SmallChunkDataSize)
        {
            FChunkPagePools::GetSmallPool().Free(Removed);
        }
        else
        {
            FMemory::Free(Removed);
        }
    }

    // The kept chunk is treated as empty, so a caller that needs a position inside it, such as
    // Pop, must set Top afterwards.
    Top = nullptr;
    End = nullptr;
    if (TopChunk != nullptr)
    {
        Top = TopChunk->GetData();
        End = Top + TopChunk->DataSize;
    }
}

bool FMemoryStack::OwnsPointer(const void* Pointer) const
{
    const uint8* Byte = static_cast<const uint8*>(Pointer);
    // Tests each chunk's whole data range, including bytes above Top that are not yet handed out.
    for (FMemoryStackChunk* Chunk = TopChunk; Chunk != nullptr; Chunk = Chunk->Next)
    {
        const uint8* Data = Chunk->GetData();
        if (Byte >= Data && Byte < Data + Chunk->DataSize)
        {
            return true;
        }
    }
    return false;
}

FMemoryStackMark::FMemoryStackMark(FMemoryStack& InStack)
    : Stack(InStack)
    , SavedTop(InStack.Top)
    , SavedChunk(InStack.TopChunk)
    , PreviousTopMark(InStack.TopMark)
{
    // The new mark becomes the innermost, and the previous one is restored when this mark pops.
    Stack.TopMark = this;
    ++Stack.NumMarks;
}

void FMemoryStackMark::Pop()
{
    // A repeated Pop returns at once without touching the stack.
    if (bPopped)
    {
        return;
    }
    VT_CHECKF(Stack.TopMark == this, TEXT("Memory stack marks must be popped innermost first"));
    bPopped = true;
    --Stack.NumMarks;
    // Chunks pushed after the mark was taken are freed first because FreeChunks resets Top;
    // SavedTop then restores the exact position inside SavedChunk, and End is left at that chunk's
    // end.
    if (Stack.TopChunk != SavedChunk)
    {
        Stack.FreeChunks(SavedChunk);
    }
    Stack.Top = SavedTop;
    Stack.TopMark = PreviousTopMark;
}
