// In-place sort of a run of elements, not stable and without recursion: quicksort over an
// explicit stack of 32 ranges (the larger part is pushed, the smaller continued, so the
// depth stays below 32 for any int32 count), with selection sort for ranges of 8 or fewer.
// Elements are swapped bytewise, like every relocation in the containers.
#pragma once

#include "CoreTypes.h"
#include "HAL/Memory.h"

// Default ordering: operator<.
template <typename T>
struct TLess
{
    FORCEINLINE bool operator()(const T& A, const T& B) const { return A < B; }
};

template <typename T>
FORCEINLINE void SwapBytewise(T& A, T& B)
{
    alignas(T) uint8 Temp[sizeof(T)];
    FMemory::Memcpy(Temp, &A, sizeof(T));
    FMemory::Memcpy((void*)&A, &B, sizeof(T));
    FMemory::Memcpy((void*)&B, Temp, sizeof(T));
}

// Predicate(A, B) tells whether A sorts before B.
template <typename T, typename PredicateType>
void Sort(T* First, int32 Num, const PredicateType& Predicate)
{
    if (Num < 2)
    {
        return;
    }

    struct FRange
    {
        T* Min;
        T* Max; // inclusive
    };
    FRange Stack[32];
    FRange* Top = Stack;
    Top->Min = First;
    Top->Max = First + Num - 1;

    for (; Top >= Stack; --Top)
    {
        FRange Current = *Top;
        for (;;)
        {
            const PTRINT Count = Current.Max - Current.Min + 1;
            if (Count <= 8)
            {
                // Move the element that sorts last to the end, then shrink the range.
                while (Current.Max > Current.Min)
                {
                    T* ItemMax = Current.Min;
                    for (T* Item = Current.Min + 1; Item <= Current.Max; ++Item)
                    {
                        if (Predicate(*ItemMax, *Item))
                        {
                            ItemMax = Item;
                        }
                    }
                    SwapBytewise(*ItemMax, *Current.Max);
                    --Current.Max;
                }
                break;
            }

            // The middle element becomes the pivot at the front of the range.
            SwapBytewise(Current.Min[Count / 2], Current.Min[0]);
            T* Left = Current.Min;
            T* Right = Current.Max + 1;
            for (;;)
            {
                while (++Left <= Current.Max && !Predicate(*Current.Min, *Left))
                {
                }
                while (--Right > Current.Min && !Predicate(*Right, *Current.Min))
                {
                }
                if (Left > Right)
                {
                    break;
                }
                SwapBytewise(*Left, *Right);
            }
            SwapBytewise(*Current.Min, *Right);

            // Sub-ranges Min .. Right - 1 and Left .. Max.
            const bool bLowerHasMany = Current.Min + 1 < Right;
            const bool bUpperHasMany = Left < Current.Max;
            if ((Right - 1 - Current.Min) >= (Current.Max - Left))
            {
                if (bLowerHasMany)
                {
                    Top->Min = Current.Min;
                    Top->Max = Right - 1;
                    ++Top;
                }
                if (bUpperHasMany)
                {
                    Current.Min = Left;
                    continue;
                }
            }
            else
            {
                if (bUpperHasMany)
                {
                    Top->Min = Left;
                    Top->Max = Current.Max;
                    ++Top;
                }
                if (bLowerHasMany)
                {
                    Current.Max = Right - 1;
                    continue;
                }
            }
            break;
        }
    }
}

template <typename T>
FORCEINLINE void Sort(T* First, int32 Num)
{
    Sort(First, Num, TLess<T>());
}
