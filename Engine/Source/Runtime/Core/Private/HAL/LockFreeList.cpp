// Every read-modify-write below is sequentially consistent.
#include "HAL/LockFreeList.h"

#include "HAL/Memory.h"

#include <new>

void FLockFreeLink::ReleaseReference(FLockFreeLink* Link)
{
    if (Link->RefCount.fetch_sub(1) == 1 && Link->FreePending.exchange(0) != 0)
    {
        Link->RefCount.fetch_add(1);
        Push(Link, FLockFreeLinkPool::Get().SpareLinks);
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
        Link->RefCount.fetch_add(1);
        if (Head.load() == Link)
        {
            return Link;
        }
        ReleaseReference(Link);
    }
}

bool FLockFreeLink::PushUnlessMarker(FLockFreeLink* Link, std::atomic<FLockFreeLink*>& Head, FLockFreeLink* Marker)
{
    for (;;)
    {
        FLockFreeLink* Top = AcquireHead(Head, Marker);
        if (Top != nullptr && Top == Marker)
        {
            return false;
        }
        Link->Next.store(Top);
        FLockFreeLink* Expected = Top;
        if (Head.compare_exchange_strong(Expected, Link))
        {
            if (Top != nullptr)
            {
                ReleaseReference(Top);
            }
            return true;
        }
        Link->Next.store(nullptr);
        if (Top != nullptr)
        {
            ReleaseReference(Top);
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
            FLockFreeLink* Next = Link->Next.load();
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
        if (Head.compare_exchange_strong(Expected, Top->Next.load()))
        {
            Top->Next.store(nullptr);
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
    Link->Next.store(nullptr);
    Link->FreePending.fetch_add(1);
    ReleaseReference(Link);
}

FLockFreeLink* FLockFreeLink::SwapHead(std::atomic<FLockFreeLink*>& Head, FLockFreeLink* NewValue)
{
    FLockFreeLink* const Marker = FLockFreeLinkPool::Get().GetClosedMarker();
    for (;;)
    {
        FLockFreeLink* Top = AcquireHead(Head, Marker);
        if (Top != nullptr && Top == Marker)
        {
            return nullptr;
        }
        FLockFreeLink* Expected = Top;
        const bool bSwapped = Head.compare_exchange_strong(Expected, NewValue);
        if (Top != nullptr)
        {
            ReleaseReference(Top);
        }
        if (bSwapped)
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
    while (FLockFreeLink* Link = FLockFreeLink::Pop(SpareLinks))
    {
        Link->~FLockFreeLink();
        FMemory::Free(Link);
    }
}

FLockFreeLink* FLockFreeLinkPool::Allocate(void* Item)
{
    FLockFreeLink* Link = FLockFreeLink::Pop(SpareLinks);
    if (Link == nullptr)
    {
        Link = new (FMemory::Malloc(sizeof(FLockFreeLink))) FLockFreeLink;
        Link->Next.store(nullptr);
        Link->RefCount.store(1);
        Link->FreePending.store(0);
    }
    Link->Item = Item;
    return Link;
}

// ---------------------------------------------------------------- block pool

FLockFreeBlockPool::FLockFreeBlockPool(SIZE_T InBlockSize)
    : BlockSize(InBlockSize)
    , Head(nullptr)
{
    // Constructed before this pool, so destroyed after it.
    FLockFreeLinkPool::Get();
}

FLockFreeBlockPool::~FLockFreeBlockPool()
{
    while (FLockFreeLink* Link = FLockFreeLink::Pop(Head))
    {
        FMemory::Free(Link->Item);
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
    return FLockFreeLink::PopItem(Head);
}

void FLockFreeBlockPool::Free(void* Block)
{
    FLockFreeLink::Push(FLockFreeLinkPool::Get().Allocate(Block), Head);
}
