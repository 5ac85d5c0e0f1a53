// Reference-counted lock-free stacks, the pool of their links, and pools of same-size blocks.
//
// A stack is one head word (std::atomic<FLockFreeLink*>) holding its top link. A thread that
// reads a head takes a reference on that link before it looks inside, so a link is never
// recycled while another thread is between reading a head and swapping it: a disposed link
// goes back to the link pool's spare stack only once every holder has let go. Links are never
// freed while the program runs; once the spare stack is warm, no stack operation allocates.
// A list can be closed by storing the pool's closed marker in its head: pushes that honour the
// marker then fail and pops give null.
//
// A thread that uses the stacks heavily (the task graph's threads) can keep a cache of its
// own: spare links, and blocks of the pools made with a per-thread cache, are then taken from
// and given back to that cache, and reach the shared spare stacks only in batches. Other
// threads use the shared stacks directly.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"

#include <atomic>

struct FLockFreeLink
{
    std::atomic<FLockFreeLink*> Next;
    void* Item;
    std::atomic<int32> RefCount;
    std::atomic<int32> FreePending;

    static void Push(FLockFreeLink* Link, std::atomic<FLockFreeLink*>& Head);
    // False, without pushing, when the head is Marker (a closed list).
    static bool PushIfHeadNotEqual(FLockFreeLink* Link, std::atomic<FLockFreeLink*>& Head, FLockFreeLink* Marker);
    // The top link, or null when the list is empty or its head is Marker.
    static FLockFreeLink* Pop(std::atomic<FLockFreeLink*>& Head, FLockFreeLink* Marker = nullptr);
    // Pops a link, disposes it and returns its item; null when the list is empty or closed.
    static void* PopItem(std::atomic<FLockFreeLink*>& Head);
    // Gives a link back to the spare stack once no other thread holds it.
    static void Dispose(FLockFreeLink* Link);
    // Replaces the whole list with NewValue (null, or the closed marker) and returns the former
    // links, newest first. A closed list is left closed and gives null.
    static FLockFreeLink* SwapHead(std::atomic<FLockFreeLink*>& Head, FLockFreeLink* NewValue);
    // Empties the list (TakeAll) or empties and closes it (TakeAllAndClose), appending the items
    // newest first.
    static void TakeAll(std::atomic<FLockFreeLink*>& Head, TArray<void*>& OutItems);
    static void TakeAllAndClose(std::atomic<FLockFreeLink*>& Head, TArray<void*>& OutItems);

    // The current head with a reference taken on it (give it up with ReleaseReference); null,
    // or Marker, without a reference.
    static FLockFreeLink* AcquireHead(std::atomic<FLockFreeLink*>& Head, FLockFreeLink* Marker = nullptr);
    // Gives up a reference; the last holder of a disposed link recycles it.
    static void ReleaseReference(FLockFreeLink* Link);

private:
    static bool PushUnlessMarker(FLockFreeLink* Link, std::atomic<FLockFreeLink*>& Head, FLockFreeLink* Marker);
};

// The spare links of every stack of the program. Every stack calls Get before its own first use,
// so that the pool outlives them all.
class FLockFreeLinkPool
{
public:
    static FLockFreeLinkPool& Get();

    // Gives the calling thread its own cache of spare links and blocks, until
    // DisableThreadCache or the end of the thread (both give the cache back to the shared
    // stacks).
    static void EnableThreadCache();
    static void DisableThreadCache();

    // A link carrying Item: a spare one, else a new zeroed link from FMemory.
    FLockFreeLink* Allocate(void* Item);
    // Stored in a head, marks that list as closed. Never pushed anywhere.
    FLockFreeLink* GetClosedMarker() { return &ClosedMarker; }

    ~FLockFreeLinkPool();

private:
    friend struct FLockFreeLink;
    friend struct FLockFreeLinkCaches;

    FLockFreeLinkPool();

    // Batches of spare links: each link on the stack heads a batch chained through Item.
    std::atomic<FLockFreeLink*> SpareLinks;
    FLockFreeLink ClosedMarker;
};

// Spare blocks of one size on a lock-free stack: freed blocks are kept, never returned to the
// allocator while the program runs.
class FLockFreeBlockPool
{
public:
    // With bPerThreadCache, threads that have a cache (EnableThreadCache) keep some spare
    // blocks of this pool to themselves. Only a pool that lives until process exit may have
    // one; blocks must hold at least a pointer.
    explicit FLockFreeBlockPool(SIZE_T InBlockSize, bool bPerThreadCache = false);
    // Frees every spare block.
    ~FLockFreeBlockPool();

    FLockFreeBlockPool(const FLockFreeBlockPool&) = delete;
    FLockFreeBlockPool& operator=(const FLockFreeBlockPool&) = delete;

    // A spare block, else a new one from FMemory.
    void* Allocate();
    // A spare block, or null when there is none.
    void* AllocateSpare();
    // Keeps the block for a later Allocate.
    void Free(void* Block);

    SIZE_T GetBlockSize() const { return BlockSize; }

private:
    friend struct FLockFreeLinkCaches;

    // Pushes a batch of blocks chained through their first word.
    void PushBatch(void* FirstBlock);

    SIZE_T BlockSize;
    // Spare blocks; in a pool with a per-thread cache each link carries a batch of blocks
    // chained through their first word.
    std::atomic<FLockFreeLink*> Head;
    // Index of the pool's slot in each thread's cache; -1 without a per-thread cache.
    int32 CacheSlot = -1;
};
