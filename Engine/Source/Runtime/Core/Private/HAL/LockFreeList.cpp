// Heads are read and swapped sequentially consistently: the task graph relies on a push to
// one stack followed by a read of another being seen in that order by every thread. Reference
// counts use acquire/release, which is all the recycling handshake needs; a link's Next is
// published by the swap of the head that makes the link reachable.
//
// Per-thread caches. A thread with a cache recycles spare links and blocks into fixed arrays
// of its own and takes from them first; when an array is full, its older half goes to the
// shared stack as one batch (one push), and a thread with nothing left takes one batch back
// (one pop). So the shared heads see one operation per batch instead of one per link. A
// batch of links is chained through their Item fields; only the first link of a batch is
// ever reachable from a shared head, so the rest need no reference counting while they
// travel together. A batch taken back is handed out straight from its chain: each link is
// first read when it is handed out, instead of in one walk of dependent reads.
//
// A batch of blocks is listed in its first block: the addresses of the others, followed by
// null when they do not fill it. Taking a batch reads that one block, and the others are
// handed out without being read: blocks usually arrive from another thread's cache, and a
// read of each (to find the next) would wait for its cache line every time, where the
// caller's first writes to it need not wait.
#include "HAL/LockFreeList.h"

#include "HAL/Memory.h"

#include <new>

namespace
{
    constexpr int32 LinkCacheCapacity = 128;
    constexpr int32 LinkBatchSize = 64;
    constexpr int32 MaxCachedBlockPools = 4;
    constexpr int32 BlockCacheCapacity = 32;
    constexpr int32 BlockBatchSize = 16;

    struct FBlockCache
    {
        void* Blocks[BlockCacheCapacity];
        int32 Num;
    };

    // Trivially constructed and destroyed, so it can be read at any time during the thread's
    // life, its exit included.
    struct FThreadCaches
    {
        FLockFreeLink* Links[LinkCacheCapacity];
        int32 NumLinks;
        // The rest of a batch taken from the shared stack, chained through Item.
        FLockFreeLink* LinkChain;
        bool bEnabled;
        bool bFlushAtExitRegistered;
        FBlockCache BlockCaches[MaxCachedBlockPools];
    };
    thread_local FThreadCaches GThreadCaches;

    // Its destructor, run when the thread ends, gives the thread's cache back.
    struct FThreadCacheFlusher
    {
        ~FThreadCacheFlusher();
        void Register() {}
    };
    thread_local FThreadCacheFlusher GThreadCacheFlusher;

    // The pools with a per-thread cache, by slot; cleared when a pool is destroyed.
    std::atomic<FLockFreeBlockPool*> GCachedBlockPools[MaxCachedBlockPools];
    std::atomic<int32> GNumCachedBlockPools{0};

    // Blocks in one batch of a pool with blocks of BlockSize bytes.
    int32 GetBlockBatchSize(SIZE_T BlockSize)
    {
        const SIZE_T Words = BlockSize / sizeof(void*);
        return Words < SIZE_T(BlockBatchSize) ? int32(Words) : BlockBatchSize;
    }

    // Lists Blocks[1 .. Count) in Blocks[0]; Count is at most the pool's batch size.
    void WriteBlockBatch(void* const* Blocks, int32 Count, SIZE_T BlockSize)
    {
        void** List = static_cast<void**>(Blocks[0]);
        for (int32 Index = 1; Index < Count; ++Index)
        {
            List[Index - 1] = Blocks[Index];
        }
        if (SIZE_T(Count - 1) < BlockSize / sizeof(void*))
        {
            List[Count - 1] = nullptr;
        }
    }

    // Appends the blocks of the batch headed by First to OutBlocks; answers their number.
    int32 ReadBlockBatch(void* First, void** OutBlocks, SIZE_T BlockSize)
    {
        void* const* List = static_cast<void* const*>(First);
        const int32 MaxOthers = GetBlockBatchSize(BlockSize) - 1;
        int32 Count = 0;
        OutBlocks[Count++] = First;
        for (int32 Index = 0; Index < MaxOthers && List[Index] != nullptr; ++Index)
        {
            OutBlocks[Count++] = List[Index];
        }
        return Count;
    }
}

// The per-thread cache operations; a friend of the pools.
struct FLockFreeLinkCaches
{
    // Gives a spare link (reference count 1, no holders but transient readers) back.
    static void RecycleLink(FLockFreeLink* Link)
    {
        FThreadCaches& Caches = GThreadCaches;
        if (!Caches.bEnabled)
        {
            Link->Item = nullptr;
            FLockFreeLink::Push(Link, FLockFreeLinkPool::Get().SpareLinks);
            return;
        }
        if (Caches.NumLinks == LinkCacheCapacity)
        {
            FlushLinks(Caches, LinkBatchSize);
        }
        Caches.Links[Caches.NumLinks++] = Link;
    }

    // A spare link, or null when there is none anywhere.
    static FLockFreeLink* TakeSpareLink()
    {
        FThreadCaches& Caches = GThreadCaches;
        if (Caches.bEnabled)
        {
            if (Caches.NumLinks > 0)
            {
                return Caches.Links[--Caches.NumLinks];
            }
            if (FLockFreeLink* Link = Caches.LinkChain)
            {
                Caches.LinkChain = static_cast<FLockFreeLink*>(Link->Item);
                Link->Item = nullptr;
                return Link;
            }
        }
        FLockFreeLink* Batch = FLockFreeLink::Pop(FLockFreeLinkPool::Get().SpareLinks);
        if (Batch == nullptr)
        {
            return nullptr;
        }
        FLockFreeLink* Rest = static_cast<FLockFreeLink*>(Batch->Item);
        Batch->Item = nullptr;
        if (Caches.bEnabled)
        {
            Caches.LinkChain = Rest;
        }
        else if (Rest != nullptr)
        {
            // Rest was never reachable from a shared head, so it may head a batch now.
            FLockFreeLink::Push(Rest, FLockFreeLinkPool::Get().SpareLinks);
        }
        return Batch;
    }

    // Sends the Count oldest cached links to the shared spare stack as one batch.
    static void FlushLinks(FThreadCaches& Caches, int32 Count)
    {
        if (Count == 0)
        {
            return;
        }
        for (int32 Index = 0; Index < Count - 1; ++Index)
        {
            Caches.Links[Index]->Item = Caches.Links[Index + 1];
        }
        Caches.Links[Count - 1]->Item = nullptr;
        FLockFreeLink::Push(Caches.Links[0], FLockFreeLinkPool::Get().SpareLinks);
        Caches.NumLinks -= Count;
        FMemory::Memmove(Caches.Links, Caches.Links + Count, SIZE_T(Caches.NumLinks) * sizeof(FLockFreeLink*));
    }

    static FBlockCache* GetBlockCache(const FLockFreeBlockPool& Pool)
    {
        FThreadCaches& Caches = GThreadCaches;
        return Pool.CacheSlot >= 0 && Caches.bEnabled ? &Caches.BlockCaches[Pool.CacheSlot] : nullptr;
    }

    // Sends the Count oldest cached blocks to the pool as one batch.
    static void FlushBlocks(FLockFreeBlockPool& Pool, FBlockCache& Cache, int32 Count)
    {
        if (Count == 0)
        {
            return;
        }
        WriteBlockBatch(Cache.Blocks, Count, Pool.BlockSize);
        Pool.PushBatch(Cache.Blocks[0]);
        Cache.Num -= Count;
        FMemory::Memmove(Cache.Blocks, Cache.Blocks + Count, SIZE_T(Cache.Num) * sizeof(void*));
    }

    static void Flush()
    {
        FThreadCaches& Caches = GThreadCaches;
        if (!Caches.bEnabled)
        {
            return;
        }
        for (int32 Slot = 0; Slot < MaxCachedBlockPools; ++Slot)
        {
            FBlockCache& Cache = Caches.BlockCaches[Slot];
            FLockFreeBlockPool* Pool = GCachedBlockPools[Slot].load();
            if (Pool != nullptr)
            {
                const int32 BatchSize = GetBlockBatchSize(Pool->BlockSize);
                while (Cache.Num > 0)
                {
                    FlushBlocks(*Pool, Cache, Cache.Num < BatchSize ? Cache.Num : BatchSize);
                }
            }
            Cache.Num = 0;
        }
        // Disabled before the links go, so that links freed by flushing blocks above or by
        // anything later go straight to the shared stack.
        Caches.bEnabled = false;
        while (Caches.NumLinks > 0)
        {
            FlushLinks(Caches, Caches.NumLinks < LinkBatchSize ? Caches.NumLinks : LinkBatchSize);
        }
        if (Caches.LinkChain != nullptr)
        {
            FLockFreeLink::Push(Caches.LinkChain, FLockFreeLinkPool::Get().SpareLinks);
            Caches.LinkChain = nullptr;
        }
    }
};

namespace
{
    FThreadCacheFlusher::~FThreadCacheFlusher()
    {
        FLockFreeLinkCaches::Flush();
    }
}

void FLockFreeLink::ReleaseReference(FLockFreeLink* Link)
{
    if (Link->RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1 && Link->FreePending.exchange(0, std::memory_order_acq_rel) != 0)
    {
        Link->RefCount.fetch_add(1, std::memory_order_relaxed);
        FLockFreeLinkCaches::RecycleLink(Link);
    }
}

FLockFreeLink* FLockFreeLink::AcquireHead(std::atomic<FLockFreeLink*>& Head, FLockFreeLink* Marker)
{
    for (;;)
    {
        FLockFreeLink* Link = Head.load();
        if (Link == nullptr || Link == Marker)
        {
            return Link;
        }
        // The increment orders before the second read of the head (both are seen in that
        // order by a thread that pops the link and then releases its own reference).
        Link->RefCount.fetch_add(1, std::memory_order_acq_rel);
        if (Head.load() == Link)
        {
            return Link;
        }
        ReleaseReference(Link);
    }
}

// A push never looks inside the top link, so it needs no reference on it: should the top
// have been popped, recycled and pushed back meanwhile, the new link still points at what
// the head holds when the swap succeeds.
bool FLockFreeLink::PushUnlessMarker(FLockFreeLink* Link, std::atomic<FLockFreeLink*>& Head, FLockFreeLink* Marker)
{
    FLockFreeLink* Top = Head.load();
    for (;;)
    {
        if (Top != nullptr && Top == Marker)
        {
            Link->Next.store(nullptr, std::memory_order_relaxed);
            return false;
        }
        Link->Next.store(Top, std::memory_order_relaxed);
        // On failure Top is reloaded with the current head.
        if (Head.compare_exchange_weak(Top, Link))
        {
            return true;
        }
    }
}

namespace
{
    void TakeAllWithHead(std::atomic<FLockFreeLink*>& Head, FLockFreeLink* NewValue, TArray<void*>& OutItems)
    {
        FLockFreeLink* Link = FLockFreeLink::SwapHead(Head, NewValue);
        while (Link != nullptr)
        {
            FLockFreeLink* Next = Link->Next.load(std::memory_order_relaxed);
            OutItems.Add(Link->Item);
            FLockFreeLink::Dispose(Link);
            Link = Next;
        }
    }
}

void FLockFreeLink::Push(FLockFreeLink* Link, std::atomic<FLockFreeLink*>& Head)
{
    PushUnlessMarker(Link, Head, nullptr);
}

bool FLockFreeLink::PushIfHeadNotEqual(FLockFreeLink* Link, std::atomic<FLockFreeLink*>& Head, FLockFreeLink* Marker)
{
    return PushUnlessMarker(Link, Head, Marker);
}

FLockFreeLink* FLockFreeLink::Pop(std::atomic<FLockFreeLink*>& Head, FLockFreeLink* Marker)
{
    for (;;)
    {
        FLockFreeLink* Top = AcquireHead(Head, Marker);
        if (Top == nullptr || Top == Marker)
        {
            return nullptr;
        }
        // The reference keeps Top from being recycled, so its Next is still its successor
        // whenever the head still holds Top.
        FLockFreeLink* Expected = Top;
        if (Head.compare_exchange_strong(Expected, Top->Next.load(std::memory_order_relaxed)))
        {
            Top->Next.store(nullptr, std::memory_order_relaxed);
            ReleaseReference(Top);
            return Top;
        }
        ReleaseReference(Top);
    }
}

void* FLockFreeLink::PopItem(std::atomic<FLockFreeLink*>& Head)
{
    FLockFreeLink* Link = Pop(Head, FLockFreeLinkPool::Get().GetClosedMarker());
    if (Link == nullptr)
    {
        return nullptr;
    }
    void* Item = Link->Item;
    Dispose(Link);
    return Item;
}

void FLockFreeLink::Dispose(FLockFreeLink* Link)
{
    Link->Item = nullptr;
    Link->Next.store(nullptr, std::memory_order_relaxed);
    // Only the caller's reference left: nobody else can take one any more (the link is on no
    // list), and a thread that read it from a head earlier and takes its reference late gives
    // it back without recycling, since it does not bring the count to 0.
    if (Link->RefCount.load(std::memory_order_acquire) == 1)
    {
        FLockFreeLinkCaches::RecycleLink(Link);
        return;
    }
    Link->FreePending.fetch_add(1, std::memory_order_acq_rel);
    ReleaseReference(Link);
}

// Like a push, a swap of the whole list does not look inside the top link before the swap,
// and afterwards the taken links belong to the caller.
FLockFreeLink* FLockFreeLink::SwapHead(std::atomic<FLockFreeLink*>& Head, FLockFreeLink* NewValue)
{
    FLockFreeLink* const Marker = FLockFreeLinkPool::Get().GetClosedMarker();
    FLockFreeLink* Top = Head.load();
    for (;;)
    {
        if (Top != nullptr && Top == Marker)
        {
            return nullptr;
        }
        if (Head.compare_exchange_weak(Top, NewValue))
        {
            return Top;
        }
    }
}

void FLockFreeLink::TakeAll(std::atomic<FLockFreeLink*>& Head, TArray<void*>& OutItems)
{
    TakeAllWithHead(Head, nullptr, OutItems);
}

void FLockFreeLink::TakeAllAndClose(std::atomic<FLockFreeLink*>& Head, TArray<void*>& OutItems)
{
    TakeAllWithHead(Head, FLockFreeLinkPool::Get().GetClosedMarker(), OutItems);
}

// ---------------------------------------------------------------- link pool

FLockFreeLinkPool& FLockFreeLinkPool::Get()
{
    static FLockFreeLinkPool Pool;
    return Pool;
}

void FLockFreeLinkPool::EnableThreadCache()
{
    Get();
    FThreadCaches& Caches = GThreadCaches;
    if (!Caches.bFlushAtExitRegistered)
    {
        // The first use of the flusher constructs it, which schedules its destructor for
        // the end of this thread.
        GThreadCacheFlusher.Register();
        Caches.bFlushAtExitRegistered = true;
    }
    Caches.bEnabled = true;
}

void FLockFreeLinkPool::DisableThreadCache()
{
    FLockFreeLinkCaches::Flush();
}

FLockFreeLinkPool::FLockFreeLinkPool()
    : SpareLinks(nullptr)
{
    ClosedMarker.Next.store(nullptr);
    ClosedMarker.Item = nullptr;
    ClosedMarker.RefCount.store(1);
    ClosedMarker.FreePending.store(0);
}

FLockFreeLinkPool::~FLockFreeLinkPool()
{
    while (FLockFreeLink* Batch = FLockFreeLink::Pop(SpareLinks))
    {
        for (FLockFreeLink* Link = Batch; Link != nullptr;)
        {
            FLockFreeLink* Next = static_cast<FLockFreeLink*>(Link->Item);
            Link->~FLockFreeLink();
            FMemory::Free(Link);
            Link = Next;
        }
    }
}

FLockFreeLink* FLockFreeLinkPool::Allocate(void* Item)
{
    FLockFreeLink* Link = FLockFreeLinkCaches::TakeSpareLink();
    if (Link == nullptr)
    {
        Link = new (FMemory::Malloc(sizeof(FLockFreeLink))) FLockFreeLink;
        Link->Next.store(nullptr, std::memory_order_relaxed);
        Link->RefCount.store(1, std::memory_order_relaxed);
        Link->FreePending.store(0, std::memory_order_relaxed);
    }
    Link->Item = Item;
    return Link;
}

// ---------------------------------------------------------------- block pool

FLockFreeBlockPool::FLockFreeBlockPool(SIZE_T InBlockSize, bool bPerThreadCache)
    : BlockSize(InBlockSize)
    , Head(nullptr)
{
    // Constructed before this pool, so destroyed after it.
    FLockFreeLinkPool::Get();
    if (bPerThreadCache && BlockSize >= sizeof(void*))
    {
        const int32 Slot = GNumCachedBlockPools.fetch_add(1);
        if (Slot < MaxCachedBlockPools)
        {
            CacheSlot = Slot;
            GCachedBlockPools[Slot].store(this);
        }
    }
}

FLockFreeBlockPool::~FLockFreeBlockPool()
{
    if (CacheSlot >= 0)
    {
        // Blocks still cached by the destroying thread are freed; threads that ended gave
        // theirs back already.
        GCachedBlockPools[CacheSlot].store(nullptr);
        FBlockCache& Cache = GThreadCaches.BlockCaches[CacheSlot];
        for (int32 Index = 0; Index < Cache.Num; ++Index)
        {
            FMemory::Free(Cache.Blocks[Index]);
        }
        Cache.Num = 0;
    }
    while (FLockFreeLink* Link = FLockFreeLink::Pop(Head))
    {
        void* Blocks[BlockBatchSize];
        const int32 Count = CacheSlot >= 0 ? ReadBlockBatch(Link->Item, Blocks, BlockSize) : 1;
        Blocks[0] = Link->Item;
        for (int32 Index = 0; Index < Count; ++Index)
        {
            FMemory::Free(Blocks[Index]);
        }
        FLockFreeLink::Dispose(Link);
    }
}

void* FLockFreeBlockPool::Allocate()
{
    if (void* Block = AllocateSpare())
    {
        return Block;
    }
    return FMemory::Malloc(BlockSize);
}

void* FLockFreeBlockPool::AllocateSpare()
{
    if (CacheSlot < 0)
    {
        return FLockFreeLink::PopItem(Head);
    }
    FBlockCache* Cache = FLockFreeLinkCaches::GetBlockCache(*this);
    if (Cache != nullptr && Cache->Num > 0)
    {
        void* Block = Cache->Blocks[--Cache->Num];
        if (Cache->Num > 0)
        {
            // The caller writes the next block handed out; start fetching its line now.
            __builtin_prefetch(Cache->Blocks[Cache->Num - 1], 1);
        }
        return Block;
    }
    void* First = FLockFreeLink::PopItem(Head);
    if (First == nullptr)
    {
        return nullptr;
    }
    void* Blocks[BlockBatchSize];
    const int32 Count = ReadBlockBatch(First, Blocks, BlockSize);
    if (Cache != nullptr)
    {
        // Handed out from the end: the batch's first block, just read, goes first.
        for (int32 Index = 1; Index < Count; ++Index)
        {
            Cache->Blocks[Index - 1] = Blocks[Count - Index];
        }
        Cache->Num = Count - 1;
    }
    else if (Count > 1)
    {
        WriteBlockBatch(Blocks + 1, Count - 1, BlockSize);
        PushBatch(Blocks[1]);
    }
    return First;
}

void FLockFreeBlockPool::Free(void* Block)
{
    if (CacheSlot < 0)
    {
        FLockFreeLink::Push(FLockFreeLinkPool::Get().Allocate(Block), Head);
        return;
    }
    FBlockCache* Cache = FLockFreeLinkCaches::GetBlockCache(*this);
    if (Cache == nullptr)
    {
        WriteBlockBatch(&Block, 1, BlockSize);
        PushBatch(Block);
        return;
    }
    if (Cache->Num == BlockCacheCapacity)
    {
        FLockFreeLinkCaches::FlushBlocks(*this, *Cache, GetBlockBatchSize(BlockSize));
    }
    Cache->Blocks[Cache->Num++] = Block;
}

void FLockFreeBlockPool::PushBatch(void* FirstBlock)
{
    FLockFreeLink::Push(FLockFreeLinkPool::Get().Allocate(FirstBlock), Head);
}
