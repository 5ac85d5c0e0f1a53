// Capacity policy and storage allocators shared by every container.
//
// Elements are relocated with raw byte moves (reallocation, memmove), so every element
// type must stay valid when moved bytewise; no element may keep a pointer into itself.
// Every block comes from FMemory::Realloc(Ptr, Bytes, 0) and goes back through FMemory::Free.
#pragma once

#include "CoreTypes.h"
#include "HAL/Memory.h"
#include "Misc/AssertionMacros.h"

#include <new>
#include <type_traits>

// New capacity for an array that needs room for ElementCount elements (growth) or that
// may give back room after a removal (shrink). All arithmetic is 32-bit.
//  - growth (count >= capacity): 0 for a count of 0 or less; 4 for a first allocation of at
//    most 4 elements; else count + 3 * count / 8 + 16, or 2147483647 when that overflows;
//  - shrink (count < capacity): keeps the capacity while little would be gained, else the
//    exact count (0 releases the storage).
// Index checks of element access: fatal in builds with assertions, free in release builds.
#if defined(NDEBUG)
#define VT_ARRAY_RANGE_CHECK(Expr) ((void)0)
#else
#define VT_ARRAY_RANGE_CHECK(Expr) VT_CHECK(Expr)
#endif

int32 CalculateArraySlack(int32 ElementCount, int32 CurrentCapacity, SIZE_T ElementSize);

// Resizes a heap block to Count elements of ElementSize bytes. A null block stays null
// for a count of 0; a count of 0 frees the block. Returns the new block.
void* ResizeContainerBlock(void* Data, int32 Count, SIZE_T ElementSize);

// The default allocator: one heap block.
class FHeapAllocator
{
public:
    template <typename ElementType>
    class ForElementType
    {
    public:
        ForElementType() = default;
        ForElementType(const ForElementType&) = delete;
        ForElementType& operator=(const ForElementType&) = delete;
        ~ForElementType()
        {
            if (Data)
            {
                FMemory::Free(Data);
            }
        }

        FORCEINLINE ElementType* GetAllocation() const { return Data; }
        FORCEINLINE bool HasAllocation() const { return Data != nullptr; }

        // Live elements (the first NumLive) keep their bytes across the resize.
        void ResizeAllocation(int32 NumLive, int32 NewCapacity, SIZE_T ElementSize)
        {
            (void)NumLive;
            Data = static_cast<ElementType*>(ResizeContainerBlock(Data, NewCapacity, ElementSize));
        }

        // Takes Other's storage; this allocator must hold nothing.
        void MoveToEmpty(ForElementType& Other)
        {
            Data = Other.Data;
            Other.Data = nullptr;
        }

    private:
        ElementType* Data = nullptr;
    };
};

// N elements of inline storage followed by a heap pointer. While the heap pointer is null
// the data lives inline; once it is set, the data lives on the heap and the inline bytes
// hold nothing.
template <int32 NumInlineElements>
class TInlineStorageAllocator
{
public:
    template <typename ElementType>
    class ForElementType
    {
    public:
        ForElementType() = default;
        ForElementType(const ForElementType&) = delete;
        ForElementType& operator=(const ForElementType&) = delete;
        ~ForElementType()
        {
            if (HeapData)
            {
                FMemory::Free(HeapData);
            }
        }

        FORCEINLINE ElementType* GetAllocation() const
        {
            return HeapData ? HeapData : const_cast<ElementType*>(reinterpret_cast<const ElementType*>(InlineData));
        }
        // Inline storage always exists; the heap block is what "allocation" tracks.
        FORCEINLINE bool HasAllocation() const { return HeapData != nullptr; }
        FORCEINLINE bool IsInline() const { return HeapData == nullptr; }

        // A capacity above N moves the data to (or keeps it on) the heap; N or less brings
        // the live elements back inline and frees the heap block. The caller's live count
        // never exceeds N when it shrinks into inline storage.
        void ResizeAllocation(int32 NumLive, int32 NewCapacity, SIZE_T ElementSize)
        {
            if (NewCapacity > NumInlineElements)
            {
                if (!HeapData)
                {
                    HeapData = static_cast<ElementType*>(ResizeContainerBlock(nullptr, NewCapacity, ElementSize));
                    FMemory::Memcpy(HeapData, InlineData, SIZE_T(NumLive) * ElementSize);
                }
                else
                {
                    HeapData = static_cast<ElementType*>(ResizeContainerBlock(HeapData, NewCapacity, ElementSize));
                }
            }
            else if (HeapData)
            {
                FMemory::Memcpy(InlineData, HeapData, SIZE_T(NumLive) * ElementSize);
                FMemory::Free(HeapData);
                HeapData = nullptr;
            }
        }

        // Takes Other's storage; this allocator must hold nothing. Inline contents are
        // relocated bytewise.
        void MoveToEmpty(ForElementType& Other)
        {
            if (Other.HeapData)
            {
                HeapData = Other.HeapData;
                Other.HeapData = nullptr;
            }
            else
            {
                FMemory::Memcpy(InlineData, Other.InlineData, sizeof(InlineData));
            }
        }

    private:
        // Zeroed at construction, so that moving an empty allocator never copies indeterminate bytes.
        alignas(ElementType) uint8 InlineData[sizeof(ElementType) * NumInlineElements] = {};
        ElementType* HeapData = nullptr;
    };
};

template <typename AllocatorType>
struct TAllocatorTraits
{
    enum { InlineElements = 0 };
};

template <int32 N>
struct TAllocatorTraits<TInlineStorageAllocator<N>>
{
    enum { InlineElements = N };
};
