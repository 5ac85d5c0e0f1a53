// TArray: a contiguous array of elements with one capacity policy (CalculateArraySlack).
//
// Storage comes from the allocator (one heap block, or inline storage first). Elements
// are relocated with raw byte moves: growth reallocates, removal memmoves the tail down.
// An element type must therefore stay valid when moved bytewise.
#pragma once

#include "CoreTypes.h"
#include "HAL/Memory.h"
#include "Misc/AssertionMacros.h"
#include "Containers/ContainerAllocation.h"
#include "Containers/Sort.h"

#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

template <typename InElementType, typename InAllocatorType = FHeapAllocator>
class TArray
{
public:
    typedef InElementType ElementType;
    typedef InAllocatorType AllocatorType;
    typedef typename AllocatorType::template ForElementType<ElementType> ElementAllocatorType;

    enum { InlineCapacity = TAllocatorTraits<AllocatorType>::InlineElements };

    TArray()
        : ArrayNum(0)
        , ArrayMax(InlineCapacity)
    {
    }

    TArray(const TArray& Other)
        : TArray()
    {
        CopyFrom(Other, 0);
    }

    TArray(const TArray& Other, int32 ExtraSlack)
        : TArray()
    {
        CopyFrom(Other, ExtraSlack);
    }

    TArray(TArray&& Other)
        : TArray()
    {
        TakeFrom(Other);
    }

    TArray(std::initializer_list<ElementType> List)
        : TArray()
    {
        CopyFrom(List.begin(), int32(List.size()), 0);
    }

    TArray(const ElementType* Items, int32 Count)
        : TArray()
    {
        CopyFrom(Items, Count, 0);
    }

    // Destroys each element in index order, then frees the storage.
    ~TArray()
    {
        DestructItems(0, ArrayNum);
    }

    // Destroys the own elements, then copies with no extra slack; nothing for self-assignment.
    TArray& operator=(const TArray& Other)
    {
        if (this != &Other)
        {
            DestructItems(0, ArrayNum);
            ArrayNum = 0;
            CopyFrom(Other, 0);
        }
        return *this;
    }

    // Frees the own storage and takes Other's; Other is left empty.
    TArray& operator=(TArray&& Other)
    {
        if (this != &Other)
        {
            DestructItems(0, ArrayNum);
            ArrayNum = 0;
            ResizeStorage(0);
            TakeFrom(Other);
        }
        return *this;
    }

    TArray& operator=(std::initializer_list<ElementType> List)
    {
        DestructItems(0, ArrayNum);
        ArrayNum = 0;
        CopyFrom(List.begin(), int32(List.size()), 0);
        return *this;
    }

    // Copies Source into this empty array: capacity = source count + extra slack exactly.
    void CopyFrom(const TArray& Source, int32 ExtraSlack)
    {
        CopyFrom(Source.GetData(), Source.Num(), ExtraSlack);
    }

    void CopyFrom(const ElementType* Items, int32 Count, int32 ExtraSlack)
    {
        VT_CHECK(ArrayNum == 0);
        ResizeStorage(Count + ExtraSlack);
        ElementType* Data = GetData();
        for (int32 Index = 0; Index < Count; ++Index)
        {
            new (Data + Index) ElementType(Items[Index]);
        }
        ArrayNum = Count;
    }

    FORCEINLINE int32 Num() const { return ArrayNum; }
    FORCEINLINE int32 Max() const { return ArrayMax; }
    FORCEINLINE bool IsEmpty() const { return ArrayNum == 0; }
    FORCEINLINE ElementType* GetData() { return AllocatorInstance.GetAllocation(); }
    FORCEINLINE const ElementType* GetData() const { return AllocatorInstance.GetAllocation(); }
    FORCEINLINE static constexpr SIZE_T GetTypeSize() { return sizeof(ElementType); }
    FORCEINLINE SIZE_T GetAllocatedSize() const { return SIZE_T(ArrayMax) * sizeof(ElementType); }
    FORCEINLINE int32 GetSlack() const { return ArrayMax - ArrayNum; }
    FORCEINLINE bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < ArrayNum; }

    FORCEINLINE ElementType& operator[](int32 Index)
    {
        VT_ARRAY_RANGE_CHECK(Index >= 0 && Index < ArrayNum);
        return GetData()[Index];
    }
    FORCEINLINE const ElementType& operator[](int32 Index) const
    {
        VT_ARRAY_RANGE_CHECK(Index >= 0 && Index < ArrayNum);
        return GetData()[Index];
    }

    // The element IndexFromTheEnd places before the end (0 is the last).
    FORCEINLINE ElementType& Last(int32 IndexFromTheEnd = 0)
    {
        VT_ARRAY_RANGE_CHECK(IndexFromTheEnd >= 0 && IndexFromTheEnd < ArrayNum);
        return GetData()[ArrayNum - IndexFromTheEnd - 1];
    }
    FORCEINLINE const ElementType& Last(int32 IndexFromTheEnd = 0) const
    {
        VT_ARRAY_RANGE_CHECK(IndexFromTheEnd >= 0 && IndexFromTheEnd < ArrayNum);
        return GetData()[ArrayNum - IndexFromTheEnd - 1];
    }
    FORCEINLINE ElementType& Top() { return Last(); }
    FORCEINLINE const ElementType& Top() const { return Last(); }

    // Appends Count elements whose bytes are left as they are; returns the first index.
    int32 AddUnconstructed(int32 Count = 1)
    {
        VT_CHECK(Count >= 0);
        const int32 OldNum = ArrayNum;
        const int32 NewNum = OldNum + Count;
        if (NewNum > ArrayMax)
        {
            ResizeStorage(CalculateArraySlack(NewNum, ArrayMax, sizeof(ElementType)));
        }
        ArrayNum = NewNum;
        return OldNum;
    }
    FORCEINLINE int32 AddUninitialized(int32 Count = 1) { return AddUnconstructed(Count); }

    // Appends Count zero-filled elements; returns the first index.
    int32 AddZeroed(int32 Count = 1)
    {
        const int32 Index = AddUnconstructed(Count);
        if (Count > 0)
        {
            // An empty array has no storage: memset of a null pointer is undefined even for 0 bytes.
            FMemory::Memzero(GetData() + Index, SIZE_T(Count) * sizeof(ElementType));
        }
        return Index;
    }
    FORCEINLINE int32 AppendZeroes(int32 Count) { return AddZeroed(Count); }

    // Constructs a new last element from Args; returns its index. Args may refer to an
    // element of this array: on growth the element is built before the storage moves.
    template <typename... ArgsType>
    FORCEINLINE int32 Emplace(ArgsType&&... Args)
    {
        const int32 Index = ArrayNum;
        if (VT_LIKELY(ArrayNum < ArrayMax))
        {
            new (GetData() + Index) ElementType(std::forward<ArgsType>(Args)...);
            ++ArrayNum;
            return Index;
        }
        return EmplaceGrowing(std::forward<ArgsType>(Args)...);
    }

    FORCEINLINE int32 Add(const ElementType& Item) { return Emplace(Item); }
    FORCEINLINE int32 Add(ElementType&& Item) { return Emplace(std::move(Item)); }
    FORCEINLINE void Push(const ElementType& Item) { Emplace(Item); }
    FORCEINLINE void Push(ElementType&& Item) { Emplace(std::move(Item)); }

    // Appends Item unless an equal element is present; returns the index of either.
    int32 AddUnique(const ElementType& Item)
    {
        const int32 Existing = Find(Item);
        return Existing != INDEX_NONE ? Existing : Add(Item);
    }

    void Append(const ElementType* Items, int32 Count)
    {
        VT_CHECK(Count >= 0);
        if (Count == 0)
        {
            return;
        }
        // Items may lie inside this array; copy them in place before growing would move them.
        if (ArrayNum + Count > ArrayMax && Items >= GetData() && Items < GetData() + ArrayNum)
        {
            TArray Copy(Items, Count);
            Append(Copy.GetData(), Count);
            return;
        }
        const int32 Index = AddUnconstructed(Count);
        ElementType* Data = GetData();
        for (int32 Offset = 0; Offset < Count; ++Offset)
        {
            new (Data + Index + Offset) ElementType(Items[Offset]);
        }
    }
    FORCEINLINE void Append(const TArray& Source) { Append(Source.GetData(), Source.Num()); }
    void Append(TArray&& Source)
    {
        if (ArrayNum == 0)
        {
            *this = std::move(Source);
            return;
        }
        const int32 Count = Source.Num();
        const int32 Index = AddUnconstructed(Count);
        FMemory::Memcpy((void*)(GetData() + Index), Source.GetData(), SIZE_T(Count) * sizeof(ElementType));
        Source.ArrayNum = 0; // relocated, not destroyed
        Source.Empty();
    }
    FORCEINLINE void Append(std::initializer_list<ElementType> List) { Append(List.begin(), int32(List.size())); }
    FORCEINLINE TArray& operator+=(const TArray& Source) { Append(Source); return *this; }
    FORCEINLINE TArray& operator+=(TArray&& Source) { Append(std::move(Source)); return *this; }

    // Opens Count unconstructed elements at Index, moving the tail up.
    void InsertUninitialized(int32 Index, int32 Count = 1)
    {
        VT_CHECK(Index >= 0 && Index <= ArrayNum && Count >= 0);
        const int32 OldNum = AddUnconstructed(Count);
        ElementType* Data = GetData();
        FMemory::Memmove(Data + Index + Count, Data + Index, SIZE_T(OldNum - Index) * sizeof(ElementType));
    }

    void InsertZeroed(int32 Index, int32 Count = 1)
    {
        InsertUninitialized(Index, Count);
        FMemory::Memzero(GetData() + Index, SIZE_T(Count) * sizeof(ElementType));
    }

    // Constructs an element at Index from Args; Args may refer to an element of this array.
    template <typename... ArgsType>
    void EmplaceAt(int32 Index, ArgsType&&... Args)
    {
        alignas(ElementType) uint8 Built[sizeof(ElementType)];
        new (Built) ElementType(std::forward<ArgsType>(Args)...);
        InsertUninitialized(Index, 1);
        FMemory::Memcpy((void*)(GetData() + Index), Built, sizeof(ElementType));
    }
    FORCEINLINE int32 Insert(const ElementType& Item, int32 Index) { EmplaceAt(Index, Item); return Index; }
    FORCEINLINE int32 Insert(ElementType&& Item, int32 Index) { EmplaceAt(Index, std::move(Item)); return Index; }

    // Destroys Count elements from Index, moves the tail down with one memmove; with
    // shrinking allowed the capacity may drop (CalculateArraySlack).
    void RemoveAt(int32 Index, int32 Count = 1, bool bAllowShrinking = true)
    {
        if (Count == 0)
        {
            return;
        }
        VT_CHECK(Index >= 0 && Count > 0 && Index <= ArrayNum - Count);
        DestructItems(Index, Count);
        const int32 NumToMove = ArrayNum - Index - Count;
        if (NumToMove)
        {
            ElementType* Data = GetData();
            FMemory::Memmove(Data + Index, Data + Index + Count, SIZE_T(NumToMove) * sizeof(ElementType));
        }
        ArrayNum -= Count;
        if (bAllowShrinking)
        {
            ShrinkIfAllowed();
        }
    }

    // Removes the element at Index by moving the last elements into the hole; order changes.
    void RemoveAtSwap(int32 Index, int32 Count = 1, bool bAllowShrinking = true)
    {
        if (Count == 0)
        {
            return;
        }
        VT_CHECK(Index >= 0 && Count > 0 && Index <= ArrayNum - Count);
        DestructItems(Index, Count);
        const int32 NumAfter = ArrayNum - Index - Count;
        const int32 NumToMove = NumAfter < Count ? NumAfter : Count;
        if (NumToMove)
        {
            ElementType* Data = GetData();
            FMemory::Memcpy((void*)(Data + Index), Data + ArrayNum - NumToMove, SIZE_T(NumToMove) * sizeof(ElementType));
        }
        ArrayNum -= Count;
        if (bAllowShrinking)
        {
            ShrinkIfAllowed();
        }
    }

    // Removes the last element and returns it.
    ElementType Pop(bool bAllowShrinking = true)
    {
        ElementType Result(std::move(Last()));
        RemoveAt(ArrayNum - 1, 1, bAllowShrinking);
        return Result;
    }

    // Removes every element for which Predicate holds, keeping the order of the others.
    // Works over runs: each kept run moves down with one memmove, each removed run is
    // destroyed in place. The capacity never changes. Returns the number removed.
    template <typename PredicateType>
    int32 RemoveAll(const PredicateType& Predicate)
    {
        const int32 OriginalNum = ArrayNum;
        if (OriginalNum == 0)
        {
            return 0;
        }
        ElementType* Data = GetData();
        int32 WriteIndex = 0;
        int32 ReadIndex = 0;
        bool bRemoveRun = Predicate(Data[0]);
        while (ReadIndex < OriginalNum)
        {
            const int32 RunStart = ReadIndex;
            ++ReadIndex;
            while (ReadIndex < OriginalNum && bool(Predicate(Data[ReadIndex])) == bRemoveRun)
            {
                ++ReadIndex;
            }
            const int32 RunLength = ReadIndex - RunStart;
            if (bRemoveRun)
            {
                DestructItems(RunStart, RunLength);
            }
            else
            {
                if (RunStart != WriteIndex)
                {
                    FMemory::Memmove(Data + WriteIndex, Data + RunStart, SIZE_T(RunLength) * sizeof(ElementType));
                }
                WriteIndex += RunLength;
            }
            bRemoveRun = !bRemoveRun;
        }
        ArrayNum = WriteIndex;
        return OriginalNum - ArrayNum;
    }

    // Removes every element equal to Item; returns the number removed.
    int32 Remove(const ElementType& Item)
    {
        // Item may be an element of this array, which the removal destroys or moves:
        // compare against a copy then.
        if (&Item >= GetData() && &Item < GetData() + ArrayNum)
        {
            const ElementType Key(Item);
            return RemoveAll([&Key](const ElementType& Element) { return Element == Key; });
        }
        return RemoveAll([&Item](const ElementType& Element) { return Element == Item; });
    }

    // Removes the first element equal to Item; returns 1, or 0 when none.
    int32 RemoveSingle(const ElementType& Item, bool bAllowShrinking = true)
    {
        const int32 Index = Find(Item);
        if (Index == INDEX_NONE)
        {
            return 0;
        }
        RemoveAt(Index, 1, bAllowShrinking);
        return 1;
    }

    // Grows with zero-filled (then default-constructed) elements, or removes the tail.
    void SetNum(int32 NewNum, bool bAllowShrinking = true)
    {
        VT_CHECK(NewNum >= 0);
        if (NewNum > ArrayNum)
        {
            const int32 Index = AddZeroed(NewNum - ArrayNum);
            if constexpr (!std::is_trivially_default_constructible_v<ElementType>)
            {
                ElementType* Data = GetData();
                for (int32 Offset = Index; Offset < NewNum; ++Offset)
                {
                    new (Data + Offset) ElementType;
                }
            }
        }
        else if (NewNum < ArrayNum)
        {
            RemoveAt(NewNum, ArrayNum - NewNum, bAllowShrinking);
        }
    }

    void SetNumZeroed(int32 NewNum, bool bAllowShrinking = true)
    {
        VT_CHECK(NewNum >= 0);
        if (NewNum > ArrayNum)
        {
            AddZeroed(NewNum - ArrayNum);
        }
        else if (NewNum < ArrayNum)
        {
            RemoveAt(NewNum, ArrayNum - NewNum, bAllowShrinking);
        }
    }

    void SetNumUninitialized(int32 NewNum, bool bAllowShrinking = true)
    {
        VT_CHECK(NewNum >= 0);
        if (NewNum > ArrayNum)
        {
            AddUnconstructed(NewNum - ArrayNum);
        }
        else if (NewNum < ArrayNum)
        {
            RemoveAt(NewNum, ArrayNum - NewNum, bAllowShrinking);
        }
    }

    // Destroys every element; when Slack differs from the capacity, the storage is
    // reallocated to exactly Slack elements (freed for 0).
    void Empty(int32 Slack = 0)
    {
        VT_CHECK(Slack >= 0);
        DestructItems(0, ArrayNum);
        ArrayNum = 0;
        if (Slack != ArrayMax)
        {
            ResizeStorage(Slack);
        }
    }

    // Empty(NewNum), then NewNum elements whose bytes are left as they are (for element
    // types without a constructor; others are default-constructed).
    void Reset(int32 NewNum = 0)
    {
        Empty(NewNum);
        if constexpr (!std::is_trivially_default_constructible_v<ElementType>)
        {
            ElementType* Data = GetData();
            for (int32 Index = 0; Index < NewNum; ++Index)
            {
                new (Data + Index) ElementType;
            }
        }
        ArrayNum = NewNum;
    }

    // Makes room for at least Count elements (exactly Count when it grows).
    void Reserve(int32 Count)
    {
        if (Count > ArrayMax)
        {
            ResizeStorage(Count);
        }
    }

    // Capacity = count exactly.
    void Shrink()
    {
        if (ArrayMax != ArrayNum)
        {
            ResizeStorage(ArrayNum);
        }
    }

    // Linear searches with operator==.
    int32 Find(const ElementType& Item) const
    {
        const ElementType* Data = GetData();
        for (int32 Index = 0; Index < ArrayNum; ++Index)
        {
            if (Data[Index] == Item)
            {
                return Index;
            }
        }
        return INDEX_NONE;
    }
    FORCEINLINE bool Find(const ElementType& Item, int32& OutIndex) const
    {
        OutIndex = Find(Item);
        return OutIndex != INDEX_NONE;
    }
    int32 FindLast(const ElementType& Item) const
    {
        const ElementType* Data = GetData();
        for (int32 Index = ArrayNum - 1; Index >= 0; --Index)
        {
            if (Data[Index] == Item)
            {
                return Index;
            }
        }
        return INDEX_NONE;
    }
    FORCEINLINE bool Contains(const ElementType& Item) const { return Find(Item) != INDEX_NONE; }

    template <typename KeyType>
    int32 IndexOfByKey(const KeyType& Key) const
    {
        const ElementType* Data = GetData();
        for (int32 Index = 0; Index < ArrayNum; ++Index)
        {
            if (Data[Index] == Key)
            {
                return Index;
            }
        }
        return INDEX_NONE;
    }
    template <typename PredicateType>
    int32 IndexOfByPredicate(const PredicateType& Predicate) const
    {
        const ElementType* Data = GetData();
        for (int32 Index = 0; Index < ArrayNum; ++Index)
        {
            if (Predicate(Data[Index]))
            {
                return Index;
            }
        }
        return INDEX_NONE;
    }
    // The first matching element, or null.
    template <typename KeyType>
    ElementType* FindByKey(const KeyType& Key)
    {
        const int32 Index = IndexOfByKey(Key);
        return Index != INDEX_NONE ? GetData() + Index : nullptr;
    }
    template <typename KeyType>
    const ElementType* FindByKey(const KeyType& Key) const
    {
        const int32 Index = IndexOfByKey(Key);
        return Index != INDEX_NONE ? GetData() + Index : nullptr;
    }
    template <typename PredicateType>
    ElementType* FindByPredicate(const PredicateType& Predicate)
    {
        const int32 Index = IndexOfByPredicate(Predicate);
        return Index != INDEX_NONE ? GetData() + Index : nullptr;
    }
    template <typename PredicateType>
    const ElementType* FindByPredicate(const PredicateType& Predicate) const
    {
        const int32 Index = IndexOfByPredicate(Predicate);
        return Index != INDEX_NONE ? GetData() + Index : nullptr;
    }
    template <typename KeyType>
    FORCEINLINE bool ContainsByKey(const KeyType& Key) const { return IndexOfByKey(Key) != INDEX_NONE; }
    template <typename PredicateType>
    FORCEINLINE bool ContainsByPredicate(const PredicateType& Predicate) const { return IndexOfByPredicate(Predicate) != INDEX_NONE; }

    // Not stable. Predicate(A, B) tells whether A sorts before B.
    template <typename PredicateType>
    FORCEINLINE void Sort(const PredicateType& Predicate)
    {
        ::Sort(GetData(), ArrayNum, Predicate);
    }
    FORCEINLINE void Sort() { ::Sort(GetData(), ArrayNum, TLess<ElementType>()); }

    // Swaps two elements bytewise.
    FORCEINLINE void Swap(int32 A, int32 B)
    {
        VT_ARRAY_RANGE_CHECK(IsValidIndex(A) && IsValidIndex(B));
        if (A != B)
        {
            SwapBytewise(GetData()[A], GetData()[B]);
        }
    }

    bool operator==(const TArray& Other) const
    {
        if (ArrayNum != Other.ArrayNum)
        {
            return false;
        }
        const ElementType* A = GetData();
        const ElementType* B = Other.GetData();
        for (int32 Index = 0; Index < ArrayNum; ++Index)
        {
            if (!(A[Index] == B[Index]))
            {
                return false;
            }
        }
        return true;
    }
    FORCEINLINE bool operator!=(const TArray& Other) const { return !(*this == Other); }

    // Range-for over the live elements; the array must not change size while iterating.
    FORCEINLINE ElementType* begin() { return GetData(); }
    FORCEINLINE ElementType* end() { return GetData() + ArrayNum; }
    FORCEINLINE const ElementType* begin() const { return GetData(); }
    FORCEINLINE const ElementType* end() const { return GetData() + ArrayNum; }

private:
    // Emplace when the storage is full: the element is built aside first, then relocated.
    template <typename... ArgsType>
    FORCENOINLINE int32 EmplaceGrowing(ArgsType&&... Args)
    {
        const int32 Index = ArrayNum;
        alignas(ElementType) uint8 Built[sizeof(ElementType)];
        new (Built) ElementType(std::forward<ArgsType>(Args)...);
        AddUnconstructed(1);
        FMemory::Memcpy((void*)(GetData() + Index), Built, sizeof(ElementType));
        return Index;
    }

    // Reallocates to exactly NewMax elements (never below the inline capacity).
    void ResizeStorage(int32 NewMax)
    {
        if (NewMax < int32(InlineCapacity))
        {
            NewMax = InlineCapacity;
        }
        if (NewMax != ArrayMax)
        {
            AllocatorInstance.ResizeAllocation(ArrayNum, NewMax, sizeof(ElementType));
            ArrayMax = NewMax;
        }
    }

    void ShrinkIfAllowed()
    {
        const int32 NewMax = CalculateArraySlack(ArrayNum, ArrayMax, sizeof(ElementType));
        if (NewMax != ArrayMax)
        {
            ResizeStorage(NewMax);
        }
    }

    void DestructItems(int32 Index, int32 Count)
    {
        if constexpr (!std::is_trivially_destructible_v<ElementType>)
        {
            ElementType* Data = GetData() + Index;
            for (int32 Offset = 0; Offset < Count; ++Offset)
            {
                Data[Offset].~ElementType();
            }
        }
    }

    // Takes Other's storage, count and capacity; this array holds nothing.
    void TakeFrom(TArray& Other)
    {
        AllocatorInstance.MoveToEmpty(Other.AllocatorInstance);
        ArrayNum = Other.ArrayNum;
        ArrayMax = Other.ArrayMax;
        Other.ArrayNum = 0;
        Other.ArrayMax = InlineCapacity;
    }

    template <typename, typename> friend class TArray;

    ElementAllocatorType AllocatorInstance;
    int32 ArrayNum;
    int32 ArrayMax;
};

// An array whose first N elements live inside the array object.
template <typename ElementType, int32 N>
using TInlineArray = TArray<ElementType, TInlineStorageAllocator<N>>;
