// A chunked stack allocator for short-lived, frame-scoped data. Allocation moves a pointer
// forward inside the top chunk; everything allocated after a mark is released at once when
// the mark is popped. Each thread has its own stack (ForThisThread); a stack is used only
// by the thread that owns it.
//
// A stack starts with one 1 KiB chunk; every later chunk is a multiple of 64 KiB. Chunks of
// exactly 1 KiB and 64 KiB come from and go back to the process-wide chunk pools, larger
// ones from and to the allocator.
#pragma once

#include "CoreTypes.h"
#include "Misc/AssertionMacros.h"

class FMemoryStackMark;

// A chunk's header, in front of its usable bytes. The chunks of a stack form a list from the
// newest (top) chunk down.
struct FMemoryStackChunk
{
    FMemoryStackChunk* Next;
    // Usable bytes after the header.
    uint32 DataSize;
    // Keeps the usable bytes 16-byte aligned.
    uint32 Padding;

    uint8* GetData() { return reinterpret_cast<uint8*>(this + 1); }
};

static_assert(sizeof(FMemoryStackChunk) == 16, "The chunk header must keep the usable bytes 16-byte aligned");

class FMemoryStack
{
public:
    static constexpr uint32 ChunkHeaderSize = sizeof(FMemoryStackChunk);

    // InMinMarksToAllocate: how many marks must be pushed before Allocate may be called.
    explicit FMemoryStack(int32 InMinMarksToAllocate = 1);
    // Releases every chunk.
    ~FMemoryStack();

    FMemoryStack(const FMemoryStack&) = delete;
    FMemoryStack& operator=(const FMemoryStack&) = delete;

    // The calling thread's stack (needing one mark to allocate), made on its first request.
    static FMemoryStack& ForThisThread();

    // Size bytes aligned to Alignment (a power of two). Size must stay below 4 GiB.
    FORCEINLINE void* Allocate(SIZE_T Size, SIZE_T Alignment)
    {
        VT_CHECKF(NumMarks >= MinMarksToAllocate, TEXT("Allocating from a memory stack needs %d mark(s); it has %d"), MinMarksToAllocate, NumMarks);
        UPTRINT Result = AlignUp(UPTRINT(Top), Alignment);
        if (VT_UNLIKELY(Result + Size > UPTRINT(End)))
        {
            AllocateNewChunk(Size + Alignment);
            Result = AlignUp(UPTRINT(Top), Alignment);
        }
        Top = reinterpret_cast<uint8*>(Result + Size);
        return reinterpret_cast<void*>(Result);
    }

    // Makes a chunk with at least MinSize usable bytes the top chunk.
    void AllocateNewChunk(SIZE_T MinSize);
    // Releases chunks from the top until KeepChunk (null: all) is the top chunk, then points
    // the free space at the whole of that chunk. KeepChunk must be one of the stack's chunks.
    void FreeChunks(FMemoryStackChunk* KeepChunk);
    // True when Pointer lies in the usable bytes of one of the stack's chunks.
    bool OwnsPointer(const void* Pointer) const;

    int32 GetNumMarks() const { return NumMarks; }

private:
    friend class FMemoryStackMark;

    static FORCEINLINE UPTRINT AlignUp(UPTRINT Value, SIZE_T Alignment)
    {
        return (Value + Alignment - 1) & ~UPTRINT(Alignment - 1);
    }

    // Next free byte of the top chunk, and one past its usable bytes; both null without chunks.
    uint8* Top = nullptr;
    uint8* End = nullptr;
    FMemoryStackChunk* TopChunk = nullptr;
    // The innermost mark, or null.
    FMemoryStackMark* TopMark = nullptr;
    int32 NumMarks = 0;
    int32 MinMarksToAllocate;
};

// Saves the stack's position; popping it (or destroying it unpopped) releases everything
// allocated since. Marks nest strictly: the innermost is popped first.
class FMemoryStackMark
{
public:
    explicit FMemoryStackMark(FMemoryStack& InStack);
    ~FMemoryStackMark() { Pop(); }

    FMemoryStackMark(const FMemoryStackMark&) = delete;
    FMemoryStackMark& operator=(const FMemoryStackMark&) = delete;

    // Releases back to the mark; nothing the second time.
    void Pop();

private:
    FMemoryStack& Stack;
    uint8* SavedTop;
    FMemoryStackChunk* SavedChunk;
    FMemoryStackMark* PreviousTopMark;
    bool bPopped = false;
};
