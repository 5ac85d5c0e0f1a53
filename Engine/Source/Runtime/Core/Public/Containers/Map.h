// TMap and TMultiMap: sets of (key, value) pairs hashed and compared by the key alone.
// A map holds one pair per key: adding an existing key replaces the whole pair, key
// included. A multimap keeps every pair it is given; queries walk the key's chain.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Set.h"
#include "Templates/TypeHash.h"

#include <utility>

template <typename KeyType, typename ValueType>
struct TPair
{
    KeyType Key;
    ValueType Value;

    TPair() = default;
    template <typename KeyArgType, typename ValueArgType>
    TPair(KeyArgType&& InKey, ValueArgType&& InValue)
        : Key(std::forward<KeyArgType>(InKey))
        , Value(std::forward<ValueArgType>(InValue))
    {
    }

    bool operator==(const TPair& Other) const { return Key == Other.Key && Value == Other.Value; }
};

// Key functions of a map: hash and compare the pair's key.
template <typename InKeyType, typename ValueType, bool bInAllowDuplicateKeys = false>
struct TDefaultMapKeyFuncs
{
    // A multimap's copy must keep pairs that share a key.
    static constexpr bool bAllowDuplicateKeys = bInAllowDuplicateKeys;
    typedef InKeyType KeyType;
    typedef TPair<InKeyType, ValueType> ElementType;

    static FORCEINLINE const KeyType& GetSetKey(const ElementType& Element) { return Element.Key; }
    static FORCEINLINE bool Matches(const KeyType& A, const KeyType& B) { return A == B; }
    static FORCEINLINE uint32 GetKeyHash(const KeyType& Key) { return GetTypeHash(Key); }
};

// What TMap and TMultiMap share: the pair set, look-up by key, iteration over pairs.
template <typename InKeyType, typename InValueType, typename KeyFuncs>
class TMapBase
{
public:
    typedef InKeyType KeyType;
    typedef InValueType ValueType;
    typedef TPair<KeyType, ValueType> ElementType;
    typedef TSet<ElementType, KeyFuncs> ElementSetType;

    FORCEINLINE int32 Num() const { return Pairs.Num(); }
    FORCEINLINE bool IsEmpty() const { return Pairs.Num() == 0; }
    FORCEINLINE void Empty(int32 Slack = 0) { Pairs.Empty(Slack); }
    FORCEINLINE const ElementSetType& GetPairs() const { return Pairs; }

    // The value of the (first) pair with this key, or null.
    FORCEINLINE ValueType* Find(const KeyType& Key)
    {
        ElementType* Pair = Pairs.Find(Key);
        return Pair ? &Pair->Value : nullptr;
    }
    FORCEINLINE const ValueType* Find(const KeyType& Key) const
    {
        const ElementType* Pair = Pairs.Find(Key);
        return Pair ? &Pair->Value : nullptr;
    }
    // A copy of the value, or a default-constructed value when the key is absent.
    FORCEINLINE ValueType FindRef(const KeyType& Key) const
    {
        const ValueType* Value = Find(Key);
        return Value ? *Value : ValueType();
    }
    // The value; the key must be present.
    FORCEINLINE ValueType& FindChecked(const KeyType& Key)
    {
        ValueType* Value = Find(Key);
        VT_CHECK(Value != nullptr);
        return *Value;
    }
    FORCEINLINE const ValueType& FindChecked(const KeyType& Key) const
    {
        const ValueType* Value = Find(Key);
        VT_CHECK(Value != nullptr);
        return *Value;
    }
    FORCEINLINE bool Contains(const KeyType& Key) const { return Pairs.Contains(Key); }

    // The key of the first pair (in index order) whose value equals Value, or null.
    const KeyType* FindKey(const ValueType& Value) const
    {
        for (const ElementType& Pair : Pairs)
        {
            if (Pair.Value == Value)
            {
                return &Pair.Key;
            }
        }
        return nullptr;
    }

    // Pairs in ascending element index order.
    FORCEINLINE typename ElementSetType::TIterator CreateIterator() { return Pairs.CreateIterator(); }
    FORCEINLINE typename ElementSetType::TConstIterator CreateConstIterator() const { return Pairs.CreateConstIterator(); }
    FORCEINLINE auto begin() { return Pairs.begin(); }
    FORCEINLINE auto begin() const { return Pairs.begin(); }
    FORCEINLINE auto end() { return Pairs.end(); }
    FORCEINLINE auto end() const { return Pairs.end(); }

protected:
    ElementSetType Pairs;
};

template <typename InKeyType, typename InValueType, typename KeyFuncs = TDefaultMapKeyFuncs<InKeyType, InValueType>>
class TMap : public TMapBase<InKeyType, InValueType, KeyFuncs>
{
    typedef TMapBase<InKeyType, InValueType, KeyFuncs> Super;

public:
    typedef InKeyType KeyType;
    typedef InValueType ValueType;
    typedef typename Super::ElementType ElementType;

    // Stores the pair, replacing a pair with an equal key (the stored key takes the new
    // key's form). Returns the stored value.
    template <typename KeyArgType, typename ValueArgType>
    ValueType& Add(KeyArgType&& Key, ValueArgType&& Value)
    {
        const int32 Index = this->Pairs.Emplace(ElementType(std::forward<KeyArgType>(Key), std::forward<ValueArgType>(Value)));
        return this->Pairs[Index].Value;
    }
    template <typename KeyArgType>
    ValueType& Add(KeyArgType&& Key)
    {
        return Add(std::forward<KeyArgType>(Key), ValueType());
    }
    template <typename KeyArgType, typename ValueArgType>
    FORCEINLINE ValueType& Emplace(KeyArgType&& Key, ValueArgType&& Value)
    {
        return Add(std::forward<KeyArgType>(Key), std::forward<ValueArgType>(Value));
    }

    // The stored value, added default-constructed when the key is absent.
    ValueType& FindOrAdd(const KeyType& Key)
    {
        if (ValueType* Existing = this->Find(Key))
        {
            return *Existing;
        }
        return Add(Key, ValueType());
    }

    // Removes the pair with this key; 1, or 0 when absent.
    FORCEINLINE int32 Remove(const KeyType& Key) { return this->Pairs.Remove(Key); }

    // Removes the pair and hands out its value; false when the key is absent.
    bool RemoveAndCopyValue(const KeyType& Key, ValueType& OutValue)
    {
        const int32 Index = this->Pairs.FindElementIndex(Key);
        if (Index == -1)
        {
            return false;
        }
        OutValue = std::move(this->Pairs[Index].Value);
        this->Pairs.RemoveById(Index);
        return true;
    }
};

template <typename InKeyType, typename InValueType, typename KeyFuncs = TDefaultMapKeyFuncs<InKeyType, InValueType, true>>
class TMultiMap : public TMapBase<InKeyType, InValueType, KeyFuncs>
{
    typedef TMapBase<InKeyType, InValueType, KeyFuncs> Super;
    typedef typename Super::ElementSetType ElementSetType;

public:
    typedef InKeyType KeyType;
    typedef InValueType ValueType;
    typedef typename Super::ElementType ElementType;

    // Stores the pair without looking for an equal key. Returns the stored value.
    template <typename KeyArgType, typename ValueArgType>
    ValueType& Add(KeyArgType&& Key, ValueArgType&& Value)
    {
        const int32 Index = this->Pairs.EmplaceWithoutMatching(ElementType(std::forward<KeyArgType>(Key), std::forward<ValueArgType>(Value)));
        return this->Pairs[Index].Value;
    }
    template <typename KeyArgType, typename ValueArgType>
    FORCEINLINE ValueType& Emplace(KeyArgType&& Key, ValueArgType&& Value)
    {
        return Add(std::forward<KeyArgType>(Key), std::forward<ValueArgType>(Value));
    }

    // The stored value of the first pair in the key's chain whose value equals Value.
    ValueType* FindPair(const KeyType& Key, const ValueType& Value)
    {
        this->Pairs.RehashIfNeeded(this->Pairs.Num(), false);
        for (FChainWalker It(this->Pairs, Key); It; It.Next())
        {
            if (It.Pair().Value == Value)
            {
                return &It.Pair().Value;
            }
        }
        return nullptr;
    }

    // Appends the value of every pair with this key in chain order (newest first). With
    // bMaintainOrder the appended values are reversed into insertion order and the array's
    // capacity is fitted to its count. An absent key leaves the array as it is.
    template <typename AllocatorType>
    void MultiFind(const KeyType& Key, TArray<ValueType, AllocatorType>& OutValues, bool bMaintainOrder = false)
    {
        this->Pairs.RehashIfNeeded(this->Pairs.Num(), false);
        const int32 FirstAppended = OutValues.Num();
        for (FChainWalker It(this->Pairs, Key); It; It.Next())
        {
            OutValues.Add(It.Pair().Value);
        }
        if (bMaintainOrder && OutValues.Num() > FirstAppended)
        {
            for (int32 Low = FirstAppended, High = OutValues.Num() - 1; Low < High; ++Low, --High)
            {
                OutValues.Swap(Low, High);
            }
            OutValues.Shrink();
        }
    }

    // The number of pairs with this key.
    int32 Num(const KeyType& Key)
    {
        this->Pairs.RehashIfNeeded(this->Pairs.Num(), false);
        int32 Count = 0;
        for (FChainWalker It(this->Pairs, Key); It; It.Next())
        {
            ++Count;
        }
        return Count;
    }
    FORCEINLINE int32 Num() const { return Super::Num(); }

    // Removes every pair with this key and value; returns the number removed.
    int32 Remove(const KeyType& Key, const ValueType& Value)
    {
        return RemoveMatching(Key, &Value, false);
    }

    // Removes every pair with this key; returns the number removed.
    int32 Remove(const KeyType& Key)
    {
        return RemoveMatching(Key, nullptr, false);
    }

    // Removes the first pair with this key and value; 1, or 0 when none.
    int32 RemoveSingle(const KeyType& Key, const ValueType& Value)
    {
        return RemoveMatching(Key, &Value, true);
    }

private:
    // Walks a key's chain, stopping only at pairs whose key is equal.
    class FChainWalker
    {
    public:
        FChainWalker(ElementSetType& InPairs, const KeyType& InKey)
            : Pairs(InPairs)
            , Key(InKey)
            , Index(InPairs.FirstIndexInChain(InKey))
        {
            SkipOtherKeys();
        }
        FORCEINLINE explicit operator bool() const { return Index != -1; }
        FORCEINLINE int32 GetIndex() const { return Index; }
        FORCEINLINE ElementType& Pair() const { return Pairs[Index]; }
        // Continues from a saved successor (after the current pair was removed).
        FORCEINLINE void MoveTo(int32 SavedNext)
        {
            Index = SavedNext;
            SkipOtherKeys();
        }
        FORCEINLINE void Next() { MoveTo(Pairs.NextIndexInChain(Index)); }

    private:
        void SkipOtherKeys()
        {
            while (Index != -1 && !KeyFuncs::Matches(KeyFuncs::GetSetKey(Pairs[Index]), Key))
            {
                Index = Pairs.NextIndexInChain(Index);
            }
        }

        ElementSetType& Pairs;
        const KeyType& Key;
        int32 Index;
    };

    int32 RemoveMatching(const KeyType& Key, const ValueType* Value, bool bOnlyFirst)
    {
        this->Pairs.RehashIfNeeded(this->Pairs.Num(), false);
        int32 NumRemoved = 0;
        FChainWalker It(this->Pairs, Key);
        while (It)
        {
            const int32 SavedNext = this->Pairs.NextIndexInChain(It.GetIndex());
            if (!Value || It.Pair().Value == *Value)
            {
                this->Pairs.RemoveById(It.GetIndex());
                ++NumRemoved;
                if (bOnlyFirst)
                {
                    break;
                }
            }
            It.MoveTo(SavedNext);
        }
        return NumRemoved;
    }
};
