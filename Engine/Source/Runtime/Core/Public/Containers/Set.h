// TSet: a hashed set over a TFreeListArray of elements.
//
// Every element stores its masked hash (bucket index) and the index of the next element in
// its bucket. The buckets hold the index of each chain's head (-1 when empty); one bucket
// lives inline, so sets below 4 elements allocate no bucket storage. The bucket count
// grows only on insertion and shrinks only when an Empty with slack allows it. Element
// indices stay valid while other elements come and go.
//
// Keys are hashed with GetTypeHash (found by argument-dependent lookup) and compared with
// operator==, unless the set is given other key functions.
#pragma once

#include "CoreTypes.h"
#include "HAL/Memory.h"
#include "Misc/AssertionMacros.h"
#include "Containers/ContainerAllocation.h"
#include "Containers/FreeListArray.h"
#include "Templates/TypeHash.h"

#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

// Bucket count for a number of elements: 1 below 4 elements, otherwise the smallest power
// of two that is at least Count / 2 + 8.
int32 TSetBucketCount(int32 ElementCount);

// Key functions of a set whose elements are their own keys.
template <typename ElementType>
struct DefaultKeyFuncs
{
    typedef ElementType KeyType;

    static FORCEINLINE const KeyType& GetSetKey(const ElementType& Element) { return Element; }
    static FORCEINLINE bool Matches(const KeyType& A, const KeyType& B) { return A == B; }
    static FORCEINLINE uint32 GetKeyHash(const KeyType& Key) { return GetTypeHash(Key); }
};

// One element of a set: the value, then its chain link and its bucket.
template <typename InElementType>
struct TSetElement
{
    InElementType Value;
    int32 HashNextId;
    int32 HashIndex;

    template <typename... ArgsType>
        requires(!(sizeof...(ArgsType) == 1 && (std::is_same_v<std::remove_cvref_t<ArgsType>, TSetElement> && ...)))
    explicit TSetElement(ArgsType&&... Args)
        : Value(std::forward<ArgsType>(Args)...)
        , HashNextId(-1)
        , HashIndex(0)
    {
    }
};

template <typename InElementType, typename KeyFuncs = DefaultKeyFuncs<InElementType>>
class TSet
{
public:
    typedef InElementType ElementType;
    typedef typename KeyFuncs::KeyType KeyType;
    typedef TSetElement<ElementType> SetElementType;

protected:
    typedef TFreeListArray<SetElementType> ElementArrayType;

public:
    TSet()
        : HashSize(0)
    {
    }

    TSet(const TSet& Other)
        : TSet()
    {
        *this = Other;
    }

    TSet(TSet&& Other)
        : TSet()
    {
        *this = std::move(Other);
    }

    TSet(std::initializer_list<ElementType> List)
        : TSet()
    {
        for (const ElementType& Element : List)
        {
            Add(Element);
        }
    }

    ~TSet() = default;

    // Key functions that allow duplicate keys (a multimap's) keep every element on copy.
    static constexpr bool AllowsDuplicateKeys()
    {
        if constexpr (requires { KeyFuncs::bAllowDuplicateKeys; })
        {
            return KeyFuncs::bAllowDuplicateKeys;
        }
        else
        {
            return false;
        }
    }

    // Empty(source count), then a copy of every source element in ascending source index
    // order. Nothing happens for self-assignment.
    TSet& operator=(const TSet& Other)
    {
        if (this != &Other)
        {
            Empty(Other.Num());
            for (typename ElementArrayType::TConstIterator It(Other.Elements); It; ++It)
            {
                if constexpr (AllowsDuplicateKeys())
                {
                    EmplaceWithoutMatching(It->Value);
                }
                else
                {
                    Emplace(It->Value);
                }
            }
        }
        return *this;
    }

    TSet& operator=(TSet&& Other)
    {
        if (this != &Other)
        {
            Elements = std::move(Other.Elements);
            Hash.ResizeAllocation(0, 0, sizeof(int32));
            Hash.MoveToEmpty(Other.Hash);
            HashSize = Other.HashSize;
            Other.HashSize = 0;
        }
        return *this;
    }

    FORCEINLINE int32 Num() const { return Elements.Num(); }
    FORCEINLINE bool IsEmpty() const { return Elements.Num() == 0; }
    // One past the highest element index in use.
    FORCEINLINE int32 GetMaxIndex() const { return Elements.GetMaxIndex(); }
    FORCEINLINE int32 GetBucketCount() const { return HashSize; }
    FORCEINLINE bool IsValidId(int32 Index) const { return Elements.IsValidIndex(Index); }
    // The element array beneath the set (slots, free list, allocation flags).
    FORCEINLINE const TFreeListArray<SetElementType>& GetElementArray() const { return Elements; }

    FORCEINLINE ElementType& operator[](int32 Index) { return Elements[Index].Value; }
    FORCEINLINE const ElementType& operator[](int32 Index) const { return Elements[Index].Value; }

    // Adds the value, or replaces the element with an equal key (its key and value are
    // destroyed and the new ones moved over them). The new element's slot is taken first,
    // so the slot array may grow even when the key is present. Returns the element index.
    template <typename ArgType>
    int32 Emplace(ArgType&& Arg, bool* bIsAlreadyInSetPtr = nullptr)
    {
        const FFreeListAllocation Allocation = Elements.AllocateSlot();
        SetElementType& NewElement = *new (Allocation.Pointer) SetElementType(std::forward<ArgType>(Arg));

        const int32 ExistingIndex = FindElementIndex(KeyFuncs::GetSetKey(NewElement.Value));
        const bool bIsAlreadyInSet = ExistingIndex != -1;
        int32 ResultIndex = Allocation.Index;
        if (bIsAlreadyInSet)
        {
            SetElementType& Existing = Elements[ExistingIndex];
            Existing.Value.~ElementType();
            FMemory::Memcpy((void*)&Existing.Value, &NewElement.Value, sizeof(ElementType));
            Elements.FreeSlots(Allocation.Index, 1);
            ResultIndex = ExistingIndex;
        }
        else if (!RehashIfNeeded(Elements.Num(), false))
        {
            LinkElement(Allocation.Index, NewElement, KeyFuncs::GetKeyHash(KeyFuncs::GetSetKey(NewElement.Value)));
        }

        if (bIsAlreadyInSetPtr)
        {
            *bIsAlreadyInSetPtr = bIsAlreadyInSet;
        }
        return ResultIndex;
    }

    // Adds the value without looking for an equal key (several elements may then share a
    // key, as in a multimap). Returns the element index.
    template <typename ArgType>
    int32 EmplaceWithoutMatching(ArgType&& Arg)
    {
        const FFreeListAllocation Allocation = Elements.AllocateSlot();
        SetElementType& NewElement = *new (Allocation.Pointer) SetElementType(std::forward<ArgType>(Arg));
        if (!RehashIfNeeded(Elements.Num(), false))
        {
            LinkElement(Allocation.Index, NewElement, KeyFuncs::GetKeyHash(KeyFuncs::GetSetKey(NewElement.Value)));
        }
        return Allocation.Index;
    }

    FORCEINLINE int32 Add(const ElementType& Element, bool* bIsAlreadyInSetPtr = nullptr) { return Emplace(Element, bIsAlreadyInSetPtr); }
    FORCEINLINE int32 Add(ElementType&& Element, bool* bIsAlreadyInSetPtr = nullptr) { return Emplace(std::move(Element), bIsAlreadyInSetPtr); }

    // Index of the element with this key, or -1.
    int32 FindElementIndex(const KeyType& Key) const
    {
        if (HashSize == 0)
        {
            return -1;
        }
        for (int32 Index = FirstIndexInChain(Key); Index != -1; Index = Elements[Index].HashNextId)
        {
            if (KeyFuncs::Matches(KeyFuncs::GetSetKey(Elements[Index].Value), Key))
            {
                return Index;
            }
        }
        return -1;
    }

    // Chain walking: the head of the chain Key hashes to (-1 when empty or without a hash),
    // and the element after Index in its chain. Chains also hold elements of other keys.
    FORCEINLINE int32 FirstIndexInChain(const KeyType& Key) const
    {
        return HashSize == 0 ? -1 : GetBuckets()[KeyFuncs::GetKeyHash(Key) & uint32(HashSize - 1)];
    }
    FORCEINLINE int32 NextIndexInChain(int32 Index) const { return Elements[Index].HashNextId; }

    FORCEINLINE ElementType* Find(const KeyType& Key)
    {
        const int32 Index = FindElementIndex(Key);
        return Index != -1 ? &Elements[Index].Value : nullptr;
    }
    FORCEINLINE const ElementType* Find(const KeyType& Key) const
    {
        const int32 Index = FindElementIndex(Key);
        return Index != -1 ? &Elements[Index].Value : nullptr;
    }
    FORCEINLINE bool Contains(const KeyType& Key) const { return FindElementIndex(Key) != -1; }

    // Removes the element with this key; 1, or 0 when there is none.
    int32 Remove(const KeyType& Key)
    {
        const int32 Index = FindElementIndex(Key);
        if (Index == -1)
        {
            return 0;
        }
        RemoveById(Index);
        return 1;
    }

    // Unlinks the element from its chain, destroys it and frees its slot. The bucket count
    // never changes.
    void RemoveById(int32 Index)
    {
        SetElementType& Element = Elements[Index];
        if (HashSize != 0)
        {
            int32* Link = &GetBuckets()[Element.HashIndex];
            while (*Link != -1)
            {
                if (*Link == Index)
                {
                    *Link = Element.HashNextId;
                    break;
                }
                Link = &Elements[*Link].HashNextId;
            }
        }
        Elements.RemoveAt(Index, 1);
    }

    // Destroys every element; the bucket count follows Slack (shrinking allowed). When it
    // does not change, the buckets are cleared and keep their storage.
    void Empty(int32 Slack = 0)
    {
        Elements.Empty(Slack);
        if (!RehashIfNeeded(Slack, true))
        {
            int32* Buckets = GetBuckets();
            for (int32 Bucket = 0; Bucket < HashSize; ++Bucket)
            {
                Buckets[Bucket] = -1;
            }
        }
    }

    // Rehashes to TSetBucketCount(ElementCount) when there is no hash yet, when it is
    // smaller, or when it is larger and shrinking is allowed. Returns whether it rehashed.
    bool RehashIfNeeded(int32 ElementCount, bool bAllowShrinking)
    {
        if (ElementCount <= 0)
        {
            return false;
        }
        const int32 Desired = TSetBucketCount(ElementCount);
        if (HashSize == 0 || HashSize < Desired || (HashSize > Desired && bAllowShrinking))
        {
            HashSize = Desired;
            Rehash();
            return true;
        }
        return false;
    }

    // Rebuilds every chain from the live elements in ascending index order, so each chain
    // lists its elements from the highest index to the lowest.
    void Rehash()
    {
        Hash.ResizeAllocation(0, 0, sizeof(int32));
        if (HashSize != 0)
        {
            Hash.ResizeAllocation(0, HashSize, sizeof(int32));
            int32* Buckets = GetBuckets();
            for (int32 Bucket = 0; Bucket < HashSize; ++Bucket)
            {
                Buckets[Bucket] = -1;
            }
            for (typename ElementArrayType::TIterator It(Elements); It; ++It)
            {
                LinkElement(It.GetIndex(), *It, KeyFuncs::GetKeyHash(KeyFuncs::GetSetKey(It->Value)));
            }
        }
    }

    // Values in ascending element index order.
    template <bool bConst>
    class TBaseIterator
    {
        typedef std::conditional_t<bConst, const TSet, TSet> SetType;
        typedef std::conditional_t<bConst, typename ElementArrayType::TConstIterator, typename ElementArrayType::TIterator> InnerIteratorType;
        typedef std::conditional_t<bConst, const ElementType, ElementType> ItemType;

    public:
        explicit TBaseIterator(SetType& InSet)
            : Inner(InSet.Elements)
        {
        }
        FORCEINLINE TBaseIterator& operator++()
        {
            ++Inner;
            return *this;
        }
        FORCEINLINE explicit operator bool() const { return bool(Inner); }
        FORCEINLINE int32 GetId() const { return Inner.GetIndex(); }
        FORCEINLINE ItemType& operator*() const { return (*Inner).Value; }
        FORCEINLINE ItemType* operator->() const { return &(*Inner).Value; }

        struct FEnd {};
        FORCEINLINE bool operator!=(FEnd) const { return bool(Inner); }

    private:
        InnerIteratorType Inner;
    };
    typedef TBaseIterator<false> TIterator;
    typedef TBaseIterator<true> TConstIterator;

    FORCEINLINE TIterator CreateIterator() { return TIterator(*this); }
    FORCEINLINE TConstIterator CreateConstIterator() const { return TConstIterator(*this); }
    FORCEINLINE TIterator begin() { return TIterator(*this); }
    FORCEINLINE TConstIterator begin() const { return TConstIterator(*this); }
    FORCEINLINE typename TIterator::FEnd end() { return {}; }
    FORCEINLINE typename TConstIterator::FEnd end() const { return {}; }

protected:
    FORCEINLINE int32* GetBuckets() const { return Hash.GetAllocation(); }

    // Makes the element the head of its bucket's chain.
    FORCEINLINE void LinkElement(int32 Index, SetElementType& Element, uint32 KeyHash)
    {
        Element.HashIndex = int32(KeyHash & uint32(HashSize - 1));
        int32& Head = GetBuckets()[Element.HashIndex];
        Element.HashNextId = Head;
        Head = Index;
    }

    ElementArrayType Elements;
    TInlineStorageAllocator<1>::ForElementType<int32> Hash;
    int32 HashSize;
};
