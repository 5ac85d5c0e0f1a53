// TFreeListArray: a sparse array whose holes form a doubly linked free list.
//
// Each slot is as large as the element or as two int32 links, whichever is larger. A free
// slot holds (previous free index, next free index) in its first 8 bytes; -1 ends the list
// at either side. One allocation bit per slot marks the live elements. Indices of live
// elements never change while others are added and removed; only Compact renumbers.
#pragma once

#include "CoreTypes.h"
#include "HAL/Memory.h"
#include "Misc/AssertionMacros.h"
#include "Containers/Array.h"
#include "Containers/BitVector.h"

#include <new>
#include <type_traits>
#include <utility>

// Where a new slot is: its index and its uninitialized storage.
struct FFreeListAllocation
{
    int32 Index;
    void* Pointer;
};

template <typename InElementType>
class TFreeListArray
{
public:
    typedef InElementType ElementType;

private:
    struct FFreeLinks
    {
        int32 PrevFreeIndex;
        int32 NextFreeIndex;
    };

    struct alignas(alignof(ElementType) > alignof(FFreeLinks) ? alignof(ElementType) : alignof(FFreeLinks)) FSlot
    {
        uint8 Bytes[sizeof(ElementType) > sizeof(FFreeLinks) ? sizeof(ElementType) : sizeof(FFreeLinks)];

        FORCEINLINE ElementType& Element() { return *reinterpret_cast<ElementType*>(Bytes); }
        FORCEINLINE const ElementType& Element() const { return *reinterpret_cast<const ElementType*>(Bytes); }
        FORCEINLINE FFreeLinks& Links() { return *reinterpret_cast<FFreeLinks*>(Bytes); }
    };

public:
    TFreeListArray()
        : FirstFreeIndex(-1)
        , NumFreeIndices(0)
    {
    }

    TFreeListArray(const TFreeListArray& Other)
        : TFreeListArray()
    {
        *this = Other;
    }

    TFreeListArray(TFreeListArray&& Other)
        : Slots(std::move(Other.Slots))
        , AllocationFlags(std::move(Other.AllocationFlags))
        , FirstFreeIndex(Other.FirstFreeIndex)
        , NumFreeIndices(Other.NumFreeIndices)
    {
        Other.FirstFreeIndex = -1;
        Other.NumFreeIndices = 0;
    }

    ~TFreeListArray()
    {
        DestructLiveElements();
    }

    // Copies every slot: live elements are copy-constructed, holes keep their links, so
    // indices and the free list match the source.
    TFreeListArray& operator=(const TFreeListArray& Other)
    {
        if (this != &Other)
        {
            Empty(Other.GetMaxIndex());
            Slots.AddUnconstructed(Other.GetMaxIndex());
            FSlot* Dest = Slots.GetData();
            const FSlot* Source = Other.Slots.GetData();
            for (int32 Index = 0; Index < Other.GetMaxIndex(); ++Index)
            {
                if (Other.IsAllocated(Index))
                {
                    new (&Dest[Index].Element()) ElementType(Source[Index].Element());
                }
                else
                {
                    FMemory::Memcpy(&Dest[Index], &Source[Index], sizeof(FFreeLinks));
                }
            }
            AllocationFlags = Other.AllocationFlags;
            FirstFreeIndex = Other.FirstFreeIndex;
            NumFreeIndices = Other.NumFreeIndices;
        }
        return *this;
    }

    TFreeListArray& operator=(TFreeListArray&& Other)
    {
        if (this != &Other)
        {
            DestructLiveElements();
            Slots = std::move(Other.Slots);
            AllocationFlags = std::move(Other.AllocationFlags);
            FirstFreeIndex = Other.FirstFreeIndex;
            NumFreeIndices = Other.NumFreeIndices;
            Other.FirstFreeIndex = -1;
            Other.NumFreeIndices = 0;
        }
        return *this;
    }

    // Live elements.
    FORCEINLINE int32 Num() const { return Slots.Num() - NumFreeIndices; }
    // Slot count: one past the highest index ever handed out and not dropped.
    FORCEINLINE int32 GetMaxIndex() const { return Slots.Num(); }
    // Slot capacity.
    FORCEINLINE int32 Max() const { return Slots.Max(); }
    FORCEINLINE int32 GetNumFreeIndices() const { return NumFreeIndices; }
    FORCEINLINE int32 GetFirstFreeIndex() const { return FirstFreeIndex; }
    FORCEINLINE const TBitVector& GetAllocationFlags() const { return AllocationFlags; }

    FORCEINLINE bool IsAllocated(int32 Index) const
    {
        return (AllocationFlags.GetData()[Index / 32] >> (Index & 31)) & 1u;
    }
    FORCEINLINE bool IsValidIndex(int32 Index) const
    {
        return Index >= 0 && Index < Slots.Num() && IsAllocated(Index);
    }

    FORCEINLINE ElementType& operator[](int32 Index)
    {
        VT_ARRAY_RANGE_CHECK(IsValidIndex(Index));
        return Slots.GetData()[Index].Element();
    }
    FORCEINLINE const ElementType& operator[](int32 Index) const
    {
        VT_ARRAY_RANGE_CHECK(IsValidIndex(Index));
        return Slots.GetData()[Index].Element();
    }

    // Takes the most recently freed slot, or appends one. The caller constructs the element.
    FFreeListAllocation AllocateSlot()
    {
        int32 Index;
        if (NumFreeIndices)
        {
            Index = FirstFreeIndex;
            FSlot* Data = Slots.GetData();
            FirstFreeIndex = Data[Index].Links().NextFreeIndex;
            --NumFreeIndices;
            if (NumFreeIndices)
            {
                Data[FirstFreeIndex].Links().PrevFreeIndex = -1;
            }
        }
        else
        {
            Index = Slots.AddUnconstructed(1);
            AllocationFlags.Add(false);
        }
        AllocationFlags.GetData()[Index / 32] |= 1u << (Index & 31);
        return FFreeListAllocation{ Index, &Slots.GetData()[Index] };
    }

    template <typename... ArgsType>
    int32 Emplace(ArgsType&&... Args)
    {
        const FFreeListAllocation Allocation = AllocateSlot();
        new (Allocation.Pointer) ElementType(std::forward<ArgsType>(Args)...);
        return Allocation.Index;
    }
    FORCEINLINE int32 Add(const ElementType& Element) { return Emplace(Element); }
    FORCEINLINE int32 Add(ElementType&& Element) { return Emplace(std::move(Element)); }

    // Puts Count slots from Index on the free list, in ascending order, without destroying
    // anything: the slot freed last is reused first.
    void FreeSlots(int32 Index, int32 Count = 1)
    {
        VT_CHECK(Index >= 0 && Count >= 0 && Index + Count <= Slots.Num());
        FSlot* Data = Slots.GetData();
        uint32* Flags = AllocationFlags.GetData();
        for (int32 SlotIndex = Index; SlotIndex < Index + Count; ++SlotIndex)
        {
            VT_ARRAY_RANGE_CHECK(IsAllocated(SlotIndex));
            if (NumFreeIndices)
            {
                Data[FirstFreeIndex].Links().PrevFreeIndex = SlotIndex;
            }
            FFreeLinks& Links = Data[SlotIndex].Links();
            Links.PrevFreeIndex = -1;
            Links.NextFreeIndex = NumFreeIndices ? FirstFreeIndex : -1;
            ++NumFreeIndices;
            FirstFreeIndex = SlotIndex;
            Flags[SlotIndex / 32] &= ~(1u << (SlotIndex & 31));
        }
    }

    // Destroys Count live elements from Index and frees their slots.
    void RemoveAt(int32 Index, int32 Count = 1)
    {
        if constexpr (!std::is_trivially_destructible_v<ElementType>)
        {
            for (int32 SlotIndex = Index; SlotIndex < Index + Count; ++SlotIndex)
            {
                (*this)[SlotIndex].~ElementType();
            }
        }
        FreeSlots(Index, Count);
    }

    // Destroys every live element (ascending index), then empties the slots and the flags
    // to a capacity of exactly Slack.
    void Empty(int32 Slack = 0)
    {
        DestructLiveElements();
        Slots.Empty(Slack);
        FirstFreeIndex = -1;
        NumFreeIndices = 0;
        AllocationFlags.Empty(Slack);
    }

    // Renumbers the live elements 0 .. Num - 1 in their order; holes vanish.
    void Compact()
    {
        TFreeListArray Compacted;
        Compacted.Empty(Num());
        for (TConstIterator It(*this); It; ++It)
        {
            Compacted.Emplace(*It);
        }
        Swap(Compacted);
    }

    // Drops the free slots after the highest live index, then fits the capacity to the slot
    // count. Holes below the highest live element stay.
    void Shrink()
    {
        int32 HighestLive = -1;
        for (int32 Index = Slots.Num() - 1; Index >= 0; --Index)
        {
            if (IsAllocated(Index))
            {
                HighestLive = Index;
                break;
            }
        }
        const int32 FirstDropped = HighestLive + 1;
        const int32 NumDropped = Slots.Num() - FirstDropped;
        if (NumDropped > 0)
        {
            FSlot* Data = Slots.GetData();
            for (int32 Index = FirstDropped; Index < Slots.Num(); ++Index)
            {
                const FFreeLinks Links = Data[Index].Links();
                if (Links.PrevFreeIndex != -1)
                {
                    Data[Links.PrevFreeIndex].Links().NextFreeIndex = Links.NextFreeIndex;
                }
                else
                {
                    FirstFreeIndex = Links.NextFreeIndex;
                }
                if (Links.NextFreeIndex != -1)
                {
                    Data[Links.NextFreeIndex].Links().PrevFreeIndex = Links.PrevFreeIndex;
                }
                --NumFreeIndices;
            }
            Slots.RemoveAt(FirstDropped, NumDropped, true);
            AllocationFlags.RemoveAt(FirstDropped, NumDropped);
        }
        Slots.Shrink();
    }

    void Swap(TFreeListArray& Other)
    {
        TFreeListArray Temp(std::move(Other));
        Other = std::move(*this);
        *this = std::move(Temp);
    }

    // Live elements in ascending index order.
    template <bool bConst>
    class TBaseIterator
    {
        typedef std::conditional_t<bConst, const TFreeListArray, TFreeListArray> ArrayType;
        typedef std::conditional_t<bConst, const ElementType, ElementType> ItemType;

    public:
        explicit TBaseIterator(ArrayType& InArray, int32 StartIndex = 0)
            : Array(InArray)
            , BitIterator(InArray.AllocationFlags, StartIndex)
        {
        }
        FORCEINLINE TBaseIterator& operator++()
        {
            ++BitIterator;
            return *this;
        }
        FORCEINLINE explicit operator bool() const { return bool(BitIterator); }
        FORCEINLINE int32 GetIndex() const { return BitIterator.GetIndex(); }
        FORCEINLINE ItemType& operator*() const { return Array[BitIterator.GetIndex()]; }
        FORCEINLINE ItemType* operator->() const { return &Array[BitIterator.GetIndex()]; }

        // Range-for ends when the bits run out.
        struct FEnd {};
        FORCEINLINE bool operator!=(FEnd) const { return bool(BitIterator); }

    private:
        ArrayType& Array;
        FSetBitIterator BitIterator;
    };
    typedef TBaseIterator<false> TIterator;
    typedef TBaseIterator<true> TConstIterator;

    FORCEINLINE TIterator CreateIterator() { return TIterator(*this); }
    FORCEINLINE TConstIterator CreateConstIterator() const { return TConstIterator(*this); }
    FORCEINLINE TIterator begin() { return TIterator(*this); }
    FORCEINLINE TConstIterator begin() const { return TConstIterator(*this); }
    FORCEINLINE typename TIterator::FEnd end() { return {}; }
    FORCEINLINE typename TConstIterator::FEnd end() const { return {}; }

private:
    void DestructLiveElements()
    {
        if constexpr (!std::is_trivially_destructible_v<ElementType>)
        {
            for (TIterator It(*this); It; ++It)
            {
                (*It).~ElementType();
            }
        }
    }

    TArray<FSlot> Slots;
    TBitVector AllocationFlags;
    int32 FirstFreeIndex;
    int32 NumFreeIndices;
};
