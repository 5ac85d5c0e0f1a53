// The task graph's queue of tasks for any worker: first in, first out, for any number of
// pushing and taking threads.
//
// A ring of cells, each with a sequence number that says whose turn it is. The pusher that
// claims position P (by advancing EnqueuePos) writes its item and then stores P + 1 in the
// cell; the taker that claims P (by advancing DequeuePos) reads the item and stores
// P + capacity, handing the cell to the pusher of the next round. A push or a take is one
// compare-and-swap on a position and one store into the cell: no links to allocate or
// recycle, no reference counts, and takers do not fight over a list head.
//
// When the ring is full, items go to an overflow array under a lock, and keep going there
// until takers have emptied it. Takers take from the overflow only once every item pushed
// into the ring has been taken, so items leave in the order they came whatever the load.
//
// An item counts as queued once it is published: its cell holds P + 1 (stored sequentially
// consistent), or it sits in the overflow (counted with a sequentially consistent
// increment). A pusher that then reads another shared word and a thread that writes that
// word and then asks HasItems always meet: one of them sees the other's write.
#pragma once

#include "CoreTypes.h"
#include "HAL/CriticalSection.h"
#include "HAL/Memory.h"
#include "Misc/AssertionMacros.h"

#include <atomic>

class FAnyThreadTaskQueue
{
public:
    // Capacity of the ring (a power of two at least 2); further items overflow.
    explicit FAnyThreadTaskQueue(uint32 InRingCapacity = 2048)
        : Mask(InRingCapacity - 1)
    {
        VT_CHECKF(InRingCapacity >= 2 && (InRingCapacity & Mask) == 0, TEXT("The ring capacity must be a power of two"));
        Cells = static_cast<FCell*>(FMemory::Malloc(sizeof(FCell) * InRingCapacity, CacheLineSize));
        for (uint32 Index = 0; Index < InRingCapacity; ++Index)
        {
            new (&Cells[Index]) FCell();
            Cells[Index].Sequence.store(Index, std::memory_order_relaxed);
        }
    }

    ~FAnyThreadTaskQueue()
    {
        FMemory::Free(Cells);
        FMemory::Free(Overflow);
    }

    FAnyThreadTaskQueue(const FAnyThreadTaskQueue&) = delete;
    FAnyThreadTaskQueue& operator=(const FAnyThreadTaskQueue&) = delete;

    void Push(void* Item)
    {
        if (OverflowCount.load(std::memory_order_relaxed) == 0)
        {
            uint64 Pos = EnqueuePos.load(std::memory_order_relaxed);
            for (;;)
            {
                FCell& Cell = Cells[Pos & Mask];
                const int64 Turn = int64(Cell.Sequence.load(std::memory_order_acquire) - Pos);
                if (Turn == 0)
                {
                    if (EnqueuePos.compare_exchange_weak(Pos, Pos + 1, std::memory_order_relaxed))
                    {
                        Cell.Item = Item;
                        Cell.Sequence.store(Pos + 1, std::memory_order_seq_cst);
                        return;
                    }
                }
                else if (Turn < 0)
                {
                    // The cell still holds the item of the previous round: the ring is full.
                    break;
                }
                else
                {
                    Pos = EnqueuePos.load(std::memory_order_relaxed);
                }
            }
        }

        FScopeLock Lock(&OverflowLock);
        if (OverflowTail == OverflowCapacity)
        {
            GrowOverflow();
        }
        Overflow[OverflowTail++] = Item;
        OverflowCount.fetch_add(1, std::memory_order_seq_cst);
    }

    // The oldest published item, or null when there is none.
    void* Pop()
    {
        uint64 Pos = DequeuePos.load(std::memory_order_relaxed);
        for (;;)
        {
            FCell& Cell = Cells[Pos & Mask];
            const int64 Turn = int64(Cell.Sequence.load(std::memory_order_acquire) - (Pos + 1));
            if (Turn == 0)
            {
                if (DequeuePos.compare_exchange_weak(Pos, Pos + 1, std::memory_order_relaxed))
                {
                    void* Item = Cell.Item;
                    Cell.Sequence.store(Pos + Mask + 1, std::memory_order_release);
                    return Item;
                }
            }
            else if (Turn < 0)
            {
                // Not published yet: the ring is empty up to here.
                break;
            }
            else
            {
                Pos = DequeuePos.load(std::memory_order_relaxed);
            }
        }

        return PopOverflow(Pos);
    }

    // The oldest item of the overflow, once every item pushed into the ring before it has
    // been taken (Pos: the taker's view of DequeuePos, with the ring seen empty there).
    void* PopOverflow(uint64 Pos)
    {
        if (OverflowCount.load(std::memory_order_acquire) == 0)
        {
            return nullptr;
        }
        if (EnqueuePos.load(std::memory_order_acquire) != Pos)
        {
            // A push into the ring is still being written; it came before the overflow's
            // items, so they wait until it is published and taken.
            return nullptr;
        }
        FScopeLock Lock(&OverflowLock);
        if (OverflowHead == OverflowTail)
        {
            return nullptr;
        }
        // Look again under the lock: the check above may predate a push into the ring whose
        // pusher then overflowed its next item. That pusher advanced EnqueuePos before it took
        // this lock, so here its ring item shows as claimed and not yet taken.
        if (EnqueuePos.load(std::memory_order_acquire) != DequeuePos.load(std::memory_order_acquire))
        {
            return nullptr;
        }
        void* Item = Overflow[OverflowHead++];
        if (OverflowHead == OverflowTail)
        {
            OverflowHead = 0;
            OverflowTail = 0;
        }
        OverflowCount.fetch_sub(1, std::memory_order_seq_cst);
        return Item;
    }

    // Takes up to MaxItems of the oldest published items at once, in order, into Items;
    // answers how many (0 when there is none). Only the ring is taken from in a batch: once
    // it is drained, the overflow gives one item at a time, as Pop does.
    int32 PopBatch(void** Items, int32 MaxItems)
    {
        uint64 Pos = DequeuePos.load(std::memory_order_relaxed);
        for (;;)
        {
            int32 Count = 0;
            int64 Turn = 0;
            while (Count < MaxItems)
            {
                Turn = int64(Cells[(Pos + Count) & Mask].Sequence.load(std::memory_order_acquire) - (Pos + Count + 1));
                if (Turn != 0)
                {
                    break;
                }
                ++Count;
            }
            if (Count == 0)
            {
                if (Turn < 0)
                {
                    break;
                }
                // Taken since DequeuePos was read: look again.
                Pos = DequeuePos.load(std::memory_order_relaxed);
                continue;
            }
            if (DequeuePos.compare_exchange_weak(Pos, Pos + Count, std::memory_order_relaxed))
            {
                for (int32 Index = 0; Index < Count; ++Index)
                {
                    FCell& Cell = Cells[(Pos + Index) & Mask];
                    Items[Index] = Cell.Item;
                    Cell.Sequence.store(Pos + Index + Mask + 1, std::memory_order_release);
                }
                return Count;
            }
        }

        void* Item = PopOverflow(Pos);
        if (Item == nullptr)
        {
            return 0;
        }
        Items[0] = Item;
        return 1;
    }

    // True when an item is published and not yet taken. Sequentially consistent reads.
    bool HasItems() const
    {
        if (OverflowCount.load() != 0)
        {
            return true;
        }
        for (;;)
        {
            const uint64 Pos = DequeuePos.load();
            const int64 Turn = int64(Cells[Pos & Mask].Sequence.load() - (Pos + 1));
            if (Turn == 0)
            {
                return true;
            }
            if (Turn < 0)
            {
                return false;
            }
            // Taken since DequeuePos was read: look again.
        }
    }

private:
    static constexpr uint32 CacheLineSize = 64;

    // One cell a cache line: a pusher writing a cell does not take the line from a taker
    // that is reading or releasing the cell before it.
    struct alignas(CacheLineSize) FCell
    {
        std::atomic<uint64> Sequence{0};
        void* Item = nullptr;
    };

    void GrowOverflow()
    {
        if (OverflowHead > 0)
        {
            FMemory::Memmove(Overflow, Overflow + OverflowHead, SIZE_T(OverflowTail - OverflowHead) * sizeof(void*));
            OverflowTail -= OverflowHead;
            OverflowHead = 0;
            if (OverflowTail < OverflowCapacity)
            {
                return;
            }
        }
        const int32 NewCapacity = OverflowCapacity == 0 ? 1024 : OverflowCapacity * 2;
        void** NewOverflow = static_cast<void**>(FMemory::Malloc(SIZE_T(NewCapacity) * sizeof(void*)));
        if (OverflowTail > 0)
        {
            FMemory::Memcpy(NewOverflow, Overflow, SIZE_T(OverflowTail) * sizeof(void*));
        }
        FMemory::Free(Overflow);
        Overflow = NewOverflow;
        OverflowCapacity = NewCapacity;
    }

    // Pushers and takers each write their own position; neither shares a line with the other.
    alignas(CacheLineSize) std::atomic<uint64> EnqueuePos{0};
    alignas(CacheLineSize) std::atomic<uint64> DequeuePos{0};
    alignas(CacheLineSize) std::atomic<int32> OverflowCount{0};
    FCell* Cells = nullptr;
    uint64 Mask;
    FCriticalSection OverflowLock;
    // Items [OverflowHead, OverflowTail) of Overflow, oldest first; under OverflowLock.
    void** Overflow = nullptr;
    int32 OverflowHead = 0;
    int32 OverflowTail = 0;
    int32 OverflowCapacity = 0;
};
