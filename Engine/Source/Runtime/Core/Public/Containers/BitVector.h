// TBitVector: a growable array of bits, 128 of them inline before any heap block.
// Bit i lives in word i / 32 at position i % 32 (least significant bit first). Bits at or
// beyond the bit count may hold stale values; every reader stops at the bit count.
#pragma once

#include "CoreTypes.h"
#include "HAL/Memory.h"
#include "Misc/AssertionMacros.h"
#include "Containers/ContainerAllocation.h"

class TBitVector;

// A reference to one bit of a TBitVector.
class FBitReference
{
public:
    FORCEINLINE FBitReference(uint32& InWord, uint32 InMask)
        : Word(InWord)
        , Mask(InMask)
    {
    }
    FORCEINLINE operator bool() const { return (Word & Mask) != 0; }
    FORCEINLINE FBitReference& operator=(bool bValue)
    {
        Word = bValue ? (Word | Mask) : (Word & ~Mask);
        return *this;
    }
    FORCEINLINE FBitReference& operator=(const FBitReference& Other) { return *this = bool(Other); }

private:
    uint32& Word;
    uint32 Mask;
};

class TBitVector
{
public:
    enum { NumInlineWords = 4, BitsPerWord = 32 };

    TBitVector()
        : NumBits(0)
        , MaxBits(0)
    {
    }

    TBitVector(bool bValue, int32 Count)
        : TBitVector()
    {
        Init(bValue, Count);
    }

    TBitVector(const TBitVector& Other)
        : TBitVector()
    {
        *this = Other;
    }

    TBitVector(TBitVector&& Other)
        : TBitVector()
    {
        *this = static_cast<TBitVector&&>(Other);
    }

    // Capacity = the other's bit count exactly; the bits in use are copied.
    TBitVector& operator=(const TBitVector& Other)
    {
        if (this != &Other)
        {
            Empty(Other.NumBits);
            NumBits = Other.NumBits;
            FMemory::Memcpy(GetData(), Other.GetData(), SIZE_T(NumWordsFor(NumBits)) * sizeof(uint32));
        }
        return *this;
    }

    TBitVector& operator=(TBitVector&& Other)
    {
        if (this != &Other)
        {
            Words.ResizeAllocation(0, 0, sizeof(uint32));
            Words.MoveToEmpty(Other.Words);
            NumBits = Other.NumBits;
            MaxBits = Other.MaxBits;
            Other.NumBits = 0;
            Other.MaxBits = 0;
        }
        return *this;
    }

    FORCEINLINE int32 Num() const { return NumBits; }
    FORCEINLINE int32 Max() const { return MaxBits; }
    FORCEINLINE uint32* GetData() { return Words.GetAllocation(); }
    FORCEINLINE const uint32* GetData() const { return Words.GetAllocation(); }

    FORCEINLINE bool operator[](int32 Index) const
    {
        VT_ARRAY_RANGE_CHECK(Index >= 0 && Index < NumBits);
        return (GetData()[Index / BitsPerWord] & (1u << (Index & (BitsPerWord - 1)))) != 0;
    }
    FORCEINLINE FBitReference operator[](int32 Index)
    {
        VT_ARRAY_RANGE_CHECK(Index >= 0 && Index < NumBits);
        return FBitReference(GetData()[Index / BitsPerWord], 1u << (Index & (BitsPerWord - 1)));
    }

    // Appends one bit; returns its index.
    int32 Add(bool bValue)
    {
        const int32 Index = NumBits;
        if (Index + 1 > MaxBits)
        {
            const int32 WordsNeeded = NumWordsFor(Index + 1);
            const int32 CurrentWords = NumWordsFor(MaxBits);
            const int32 NewWords = WordsNeeded <= NumInlineWords
                ? int32(NumInlineWords)
                : CalculateArraySlack(WordsNeeded, CurrentWords, sizeof(uint32));
            ResizeWords(NewWords);
            MaxBits = NewWords * BitsPerWord;
        }
        ++NumBits;
        (*this)[Index] = bValue;
        return Index;
    }

    // Count bits of value bValue. The capacity becomes exactly Count when it differs; every
    // word of the storage is filled, so bits beyond the count take the value too.
    void Init(bool bValue, int32 Count)
    {
        VT_CHECK(Count >= 0);
        NumBits = 0;
        if (Count != MaxBits)
        {
            MaxBits = Count;
            ReplaceWords(NumWordsFor(Count));
        }
        if (Count != 0)
        {
            NumBits = Count;
            FMemory::Memset(GetData(), bValue ? 0xFF : 0x00, SIZE_T(NumWordsFor(MaxBits)) * sizeof(uint32));
        }
    }

    // No bits; when Slack differs from the capacity, the capacity becomes Slack with zeroed words.
    void Empty(int32 Slack = 0)
    {
        VT_CHECK(Slack >= 0);
        NumBits = 0;
        if (Slack != MaxBits)
        {
            MaxBits = Slack;
            ReplaceWords(NumWordsFor(Slack));
        }
    }

    // Removes Count bits from Index by copying every later bit down; the storage keeps its size.
    void RemoveAt(int32 Index, int32 Count = 1)
    {
        VT_CHECK(Index >= 0 && Count >= 0 && Index + Count <= NumBits);
        uint32* Data = GetData();
        for (int32 From = Index + Count; From < NumBits; ++From)
        {
            const int32 To = From - Count;
            const bool bBit = (Data[From / BitsPerWord] >> (From & (BitsPerWord - 1))) & 1u;
            const uint32 Mask = 1u << (To & (BitsPerWord - 1));
            Data[To / BitsPerWord] = bBit ? (Data[To / BitsPerWord] | Mask) : (Data[To / BitsPerWord] & ~Mask);
        }
        NumBits -= Count;
    }

    FORCEINLINE static int32 NumWordsFor(int32 Bits) { return int32((uint32(Bits) + 31u) / 32u); }

private:
    // Resizes to NewWords, keeping the words in use and zeroing the rest.
    void ResizeWords(int32 NewWords)
    {
        const int32 UsedWords = NumWordsFor(NumBits);
        Words.ResizeAllocation(UsedWords, NewWords, sizeof(uint32));
        const int32 StorageWords = NewWords > NumInlineWords ? NewWords : int32(NumInlineWords);
        FMemory::Memzero(GetData() + UsedWords, SIZE_T(StorageWords - UsedWords) * sizeof(uint32));
    }

    // Drops the contents and makes NewWords zeroed words of storage.
    void ReplaceWords(int32 NewWords)
    {
        Words.ResizeAllocation(0, 0, sizeof(uint32));
        Words.ResizeAllocation(0, NewWords, sizeof(uint32));
        const int32 StorageWords = NewWords > NumInlineWords ? NewWords : int32(NumInlineWords);
        FMemory::Memzero(GetData(), SIZE_T(StorageWords) * sizeof(uint32));
    }

    TInlineStorageAllocator<NumInlineWords>::ForElementType<uint32> Words;
    int32 NumBits;
    int32 MaxBits;
};

// Visits the set bits of a TBitVector in ascending order, from a start bit.
class FSetBitIterator
{
public:
    explicit FSetBitIterator(const TBitVector& InArray, int32 StartIndex = 0)
        : WordIndex(StartIndex / TBitVector::BitsPerWord)
        , CurrentBitMask(1u << (StartIndex & (TBitVector::BitsPerWord - 1)))
        , Array(InArray)
        , UnvisitedBitMask(~0u << (StartIndex & (TBitVector::BitsPerWord - 1)))
        , CurrentBitIndex(StartIndex)
        , BaseBitIndex(StartIndex & ~(TBitVector::BitsPerWord - 1))
    {
        VT_CHECK(StartIndex >= 0 && StartIndex <= InArray.Num());
        if (StartIndex != Array.Num())
        {
            AdvanceToNextSetBit();
        }
    }

    FORCEINLINE FSetBitIterator& operator++()
    {
        UnvisitedBitMask &= ~CurrentBitMask;
        AdvanceToNextSetBit();
        return *this;
    }

    // True while the current index is a set bit below the bit count.
    FORCEINLINE explicit operator bool() const { return CurrentBitIndex < Array.Num(); }
    FORCEINLINE int32 GetIndex() const { return CurrentBitIndex; }

    // Moves to the lowest set bit not yet visited, or to the bit count when there is none.
    void AdvanceToNextSetBit()
    {
        const uint32* Data = Array.GetData();
        const int32 LastWordIndex = (Array.Num() - 1) / TBitVector::BitsPerWord;
        uint32 RemainingBits = Data[WordIndex] & UnvisitedBitMask;
        while (!RemainingBits)
        {
            ++WordIndex;
            BaseBitIndex += TBitVector::BitsPerWord;
            if (WordIndex > LastWordIndex)
            {
                CurrentBitIndex = Array.Num();
                return;
            }
            RemainingBits = Data[WordIndex];
            UnvisitedBitMask = ~0u;
        }
        CurrentBitMask = RemainingBits & (0u - RemainingBits);
        CurrentBitIndex = BaseBitIndex + __builtin_ctz(CurrentBitMask);
    }

private:
    int32 WordIndex;
    uint32 CurrentBitMask;
    const TBitVector& Array;
    uint32 UnvisitedBitMask;
    int32 CurrentBitIndex;
    int32 BaseBitIndex;
};
