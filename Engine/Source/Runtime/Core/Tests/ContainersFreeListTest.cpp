// TBitVector, FSetBitIterator and TFreeListArray.
#include "Containers/BitVector.h"
#include "Containers/FreeListArray.h"
#include "ContainersTestTypes.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    // Collects the indices FSetBitIterator visits from Start upward; the iterator turns false once
    // no set bit remains below Num, so bits left set past the count never show up.
    std::vector<int32> SetBits(const TBitVector& Bits, int32 Start = 0)
    {
        std::vector<int32> Indices;
        for (FSetBitIterator It(Bits, Start); It; ++It)
        {
            Indices.push_back(It.GetIndex());
        }
        return Indices;
    }

    // Gathers the slot indices the const iterator visits, ascending; freed slots are skipped, so
    // the result lists only slots that hold an element.
    template <typename T>
    std::vector<int32> LiveIndices(const TFreeListArray<T>& Array)
    {
        std::vector<int32> Indices;
        for (typename TFreeListArray<T>::TConstIterator It(Array); It; ++It)
        {
            Indices.push_back(It.GetIndex());
        }
        return Indices;
    }
}

TEST(ContainersBitVector, InitFillsWholeWords)
{
    TBitVector Bits;
    Bits.Init(true, 33);
    EXPECT_EQ(Bits.Num(), 33);
    EXPECT_EQ(Bits.Max(), 33);
    EXPECT_EQ(Bits.GetData()[0], 0xFFFFFFFFu);
    EXPECT_EQ(Bits.GetData()[1], 0xFFFFFFFFu); // 64 bits set for a count of 33

    FSetBitIterator It(Bits);
    int32 Visited = 0;
    for (; It; ++It)
    {
        EXPECT_EQ(It.GetIndex(), Visited);
        ++Visited;
    }
    EXPECT_EQ(Visited, 33);
    // The loop ends at Num rather than at the last set bit of the second word, so the iterator
    // rests at index 33 afterwards.
    EXPECT_EQ(It.GetIndex(), 33);

    Bits.Init(false, 33);
    EXPECT_EQ(Bits.GetData()[1], 0u);
    EXPECT_TRUE(SetBits(Bits).empty());
    Bits.Init(false, 0);
    EXPECT_EQ(Bits.Num(), 0);
    EXPECT_EQ(Bits.Max(), 0);
}

TEST(ContainersBitVector, AddGrowsByWords)
{
    TBitVector Bits;
    // The first Add into an empty vector returns index 0 and reserves 128 bits, four words, at
    // once.
    EXPECT_EQ(Bits.Add(true), 0);
    EXPECT_EQ(Bits.Max(), 128);
    for (int32 Index = 1; Index < 128; ++Index)
    {
        Bits.Add(Index % 3 == 0);
    }
    EXPECT_EQ(Bits.Max(), 128);
    EXPECT_EQ(Bits.Add(true), 128);
    // 5 words needed beyond the 4 inline ones: 5 + 5 * 3 / 8 + 16 words.
    EXPECT_EQ(Bits.Max(), 22 * 32);
    EXPECT_EQ(Bits.Num(), 129);
    for (int32 Index = 0; Index < 128; ++Index)
    {
        ASSERT_EQ(Bits[Index], Index % 3 == 0) << Index;
    }
    EXPECT_TRUE(Bits[128]);

    // After an exact Init, one more bit grows to whole words again.
    TBitVector Exact(false, 33);
    Exact.Add(true);
    EXPECT_EQ(Exact.Max(), 128);
    EXPECT_EQ(SetBits(Exact), (std::vector<int32>{ 33 }));
    Exact[5] = true;
    Exact[33] = false;
    EXPECT_EQ(SetBits(Exact), (std::vector<int32>{ 5 }));
}

TEST(ContainersBitVector, RemoveAtEmptyAndIteration)
{
    TBitVector Bits;
    const int32 Pattern[] = { 1, 0, 0, 1, 1, 0, 1, 0, 1, 1 };
    for (int32 Bit : Pattern)
    {
        Bits.Add(Bit != 0);
    }
    EXPECT_EQ(SetBits(Bits), (std::vector<int32>{ 0, 3, 4, 6, 8, 9 }));
    // Start is inclusive: from 4 the set bit 4 itself is visited, from 5 the walk skips ahead to
    // 6, and a Start equal to Num, 10, yields nothing.
    EXPECT_EQ(SetBits(Bits, 4), (std::vector<int32>{ 4, 6, 8, 9 }));
    EXPECT_EQ(SetBits(Bits, 5), (std::vector<int32>{ 6, 8, 9 }));
    EXPECT_TRUE(SetBits(Bits, 10).empty());

    // Removes bits 1 to 3 (0, 0, 1) and shifts the rest down by three, so set bits 4, 6, 8 and 9
    // become 1, 3, 5 and 6; Max stays 128 because the removal keeps its words.
    Bits.RemoveAt(1, 3);
    EXPECT_EQ(Bits.Num(), 7);
    EXPECT_EQ(SetBits(Bits), (std::vector<int32>{ 0, 1, 3, 5, 6 }));
    EXPECT_EQ(Bits.Max(), 128);

    // Iteration across words and past set bits beyond the count.
    TBitVector Wide(false, 100);
    Wide[31] = true;
    Wide[32] = true;
    Wide[99] = true;
    Wide.RemoveAt(90, 5); // bit 99 moves to 94; the stale bit stays beyond the count
    EXPECT_EQ(SetBits(Wide), (std::vector<int32>{ 31, 32, 94 }));
    // Bits 31 and 32 sit in different words, and starting at 33 the walk finds nothing more in the
    // second word and crosses into the third for 94.
    EXPECT_EQ(SetBits(Wide, 33), (std::vector<int32>{ 94 }));

    Wide.Empty(10);
    EXPECT_EQ(Wide.Num(), 0);
    EXPECT_EQ(Wide.Max(), 10);
    Wide.Add(false);
    EXPECT_TRUE(SetBits(Wide).empty());

    TBitVector Copy(Bits);
    EXPECT_EQ(SetBits(Copy), SetBits(Bits));
    EXPECT_EQ(Copy.Max(), 7);
}

TEST(ContainersFreeList, FreedSlotsAreReusedNewestFirst)
{
    TFreeListArray<int32> Array;
    for (int32 Index = 0; Index < 10; ++Index)
    {
        EXPECT_EQ(Array.Add(Index * 10), Index);
    }
    Array.FreeSlots(5, 3);
    EXPECT_EQ(Array.Num(), 7);
    // FreeSlots(5, 3) frees 5, 6 and 7, and the last one freed, 7, heads the free list.
    EXPECT_EQ(Array.GetFirstFreeIndex(), 7);
    EXPECT_EQ(LiveIndices(Array), (std::vector<int32>{ 0, 1, 2, 3, 4, 8, 9 }));

    std::vector<int32> Reused;
    for (int32 Round = 0; Round < 4; ++Round)
    {
        Reused.push_back(Array.AllocateSlot().Index);
    }
    // AllocateSlot pops the list head each time, giving 7, 6, 5, and once the list is empty it
    // appends a new slot at 10.
    EXPECT_EQ(Reused, (std::vector<int32>{ 7, 6, 5, 10 }));
    EXPECT_EQ(Array.GetFirstFreeIndex(), -1);
    EXPECT_EQ(Array.GetNumFreeIndices(), 0);

    // Separate frees chain the same way, and a slot taken from the middle of the list keeps
    // the rest linked.
    Array.FreeSlots(2);
    Array.FreeSlots(9);
    Array.FreeSlots(0);
    // Frees of 2, 9 and 0 leave the list 0, 9, 2; taking 0, freeing 4 and taking again gives 4,
    // then 9 and 2, and with the list empty the next slot is 11.
    EXPECT_EQ(Array.AllocateSlot().Index, 0);
    Array.FreeSlots(4);
    EXPECT_EQ(Array.AllocateSlot().Index, 4);
    EXPECT_EQ(Array.AllocateSlot().Index, 9);
    EXPECT_EQ(Array.AllocateSlot().Index, 2);
    EXPECT_EQ(Array.AllocateSlot().Index, 11);
}

TEST(ContainersFreeList, EmptyCompactAndShrink)
{
    FCountedItem::ResetCounters();
    {
        TFreeListArray<FCountedItem> Array;
        for (int32 Index = 0; Index < 12; ++Index)
        {
            Array.Emplace(Index);
        }
        Array.RemoveAt(2);
        Array.RemoveAt(9, 3);
        Array.RemoveAt(5);
        // Removing 2, 9 to 11 and 5 brings Destroyed to five while GetMaxIndex stays 12: the slots
        // are freed, not dropped.
        EXPECT_EQ(FCountedItem::Counters.Destroyed, 5);
        EXPECT_EQ(Array.Num(), 7);
        EXPECT_EQ(Array.GetMaxIndex(), 12);

        // Shrink drops the free slots after the highest live element (8) and keeps the rest.
        Array.Shrink();
        EXPECT_EQ(Array.GetMaxIndex(), 9);
        EXPECT_EQ(Array.Max(), 9);
        EXPECT_EQ(Array.GetNumFreeIndices(), 2);
        EXPECT_EQ(Array.GetAllocationFlags().Num(), 9);
        EXPECT_EQ(LiveIndices(Array), (std::vector<int32>{ 0, 1, 3, 4, 6, 7, 8 }));
        EXPECT_EQ(Array.AllocateSlot().Index, 5);
        // The newest free slot, 5, comes back unconstructed, so the test builds the element in
        // place.
        new (&Array[5]) FCountedItem(50);
        EXPECT_EQ(Array.Emplace(20), 2);
        EXPECT_EQ(Array.Emplace(90), 9);

        TFreeListArray<FCountedItem> Copy(Array);
        EXPECT_EQ(LiveIndices(Copy), LiveIndices(Array));

        Array.RemoveAt(0);
        Array.RemoveAt(6);
        Array.Compact();
        // After removing 0 and 6, Compact packs the eight survivors into 0 to 7 in their old index
        // order and trims Max to match, leaving no free slots.
        EXPECT_EQ(Array.Num(), 8);
        EXPECT_EQ(Array.GetMaxIndex(), 8);
        EXPECT_EQ(Array.Max(), 8);
        EXPECT_EQ(Array.GetNumFreeIndices(), 0);
        const int32 Expected[] = { 1, 20, 3, 4, 50, 7, 8, 90 };
        for (int32 Index = 0; Index < 8; ++Index)
        {
            EXPECT_EQ(Array[Index].Value, Expected[Index]);
        }

        // Empty destroys only the live elements, in index order.
        const int32 DestroyedBefore = FCountedItem::Counters.Destroyed;
        Array.Empty(3);
        ASSERT_EQ(FCountedItem::Counters.Destroyed, DestroyedBefore + 8);
        for (int32 Index = 0; Index < 8; ++Index)
        {
            EXPECT_EQ(FCountedItem::Counters.DestroyedValues[DestroyedBefore + Index], Expected[Index]);
        }
        EXPECT_EQ(Array.Num(), 0);
        EXPECT_EQ(Array.Max(), 3);
        // Empty(3) drops every slot, sets Max to the slack of 3 and resets the free list, so the
        // next Emplace starts again at 0.
        EXPECT_EQ(Array.GetFirstFreeIndex(), -1);
        EXPECT_EQ(Array.Emplace(1), 0);

        // A shrink with only holes above the last element empties the slots.
        Array.RemoveAt(0);
        Array.Shrink();
        EXPECT_EQ(Array.GetMaxIndex(), 0);
        EXPECT_EQ(Array.Max(), 0);
        EXPECT_EQ(Array.GetNumFreeIndices(), 0);
        EXPECT_EQ(Array.Emplace(2), 0);
    }
    // Leaving the scope destroys the one remaining item, so every constructed item has now been
    // destroyed.
    EXPECT_EQ(FCountedItem::Counters.Live(), 0);
}

TEST(ContainersFreeList, FlagsStayInlineForSmallArrays)
{
    TFreeListArray<int32> Array;
    for (int32 Index = 0; Index < 200; ++Index)
    {
        Array.Add(Index);
    }
    for (int32 Index = 0; Index < 200; Index += 2)
    {
        Array.RemoveAt(Index);
    }
    int32 Count = 0;
    for (int32 Value : Array)
    {
        EXPECT_EQ(Value % 2, 1);
        ++Count;
    }
    EXPECT_EQ(Count, 100);
    // The 129th Add took the flags from four words to 22, the same TBitVector growth traced above,
    // which covers all 200 slots; the removals left that capacity unchanged.
    EXPECT_EQ(Array.GetAllocationFlags().Max(), 22 * 32);
}
