// TArray, its capacity policy and its sort.
#include "Containers/Array.h"
#include "ContainersTestTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

// Each row gives a count, the current capacity, the element size in bytes and the capacity
// CalculateArraySlack must return. The first block asks for room for as many or more elements than
// the capacity holds; the second asks for fewer.
TEST(ContainersArraySlack, GrowthAndShrinkTable)
{
    struct FCase { int32 Count; int32 Capacity; SIZE_T Size; int32 Expected; };
    // Growth rows follow Count + Count * 3 / 8 + 16 in int32 arithmetic. Two exceptions apply: a
    // count of 0 or less gives 0, and a first allocation of at most 4 elements gives 4. In the
    // wrapping row, 3 * 1500000000 becomes 205032704, / 8 gives 25629088, and 1500000000 +
    // 25629088 + 16 = 1525629104. In the next row the wrapped product is negative, the sum
    // 838129104 falls below the count, and the result is the int32 maximum.
    const FCase Cases[] = {
        // growth
        { 0, 0, 4, 0 },
        { -3, 0, 4, 0 },
        { 1, 0, 4, 4 },
        { 4, 0, 4, 4 },
        { 5, 0, 4, 22 },            // a first allocation above 4 elements
        { 3, 2, 4, 20 },            // not a first allocation: 3 + 1 + 16
        { 5, 4, 1000, 22 },         // the element size plays no part
        { 1500000000, 1400000000, 4, 1525629104 }, // 3 * count wraps in 32 bits
        { 1000000000, 900000000, 4, 2147483647 },  // the sum falls below the count
        { 2147483647, 2147483600, 1, 2147483647 },
        // shrink
        { 0, 10, 4, 0 },
        { 10, 100, 4, 10 },
        { 40, 100, 4, 100 },        // 60 spare elements, at most 64
        { 70, 100, 1000, 100 },     // 30000 spare bytes but only 30 spare elements
        { 200, 300, 4, 300 },       // two thirds used, under 16384 spare bytes
        { 150, 300, 4, 150 },
        { 100, 200, 200, 100 },     // 20000 spare bytes and 100 spare elements
        { 1000, 1100, 42949673, 1100 }, // the spare-byte product wraps to 4
        { 0, 64, 4, 0 },            // a count of 0 never keeps storage through the spare rule
    };
    // Shrink rows keep the capacity unless the count is 0, or more than 64 elements are spare and
    // fewer than two thirds of the capacity are used. So 150 of 300 drops to 150 while 200 of 300
    // stays. The row comments also weigh spare bytes: in the 42949673-byte row, 100 spare elements
    // make 4294967300 bytes, which wraps to 4.
    for (const FCase& C : Cases)
    {
        // The streamed count, capacity and size name the failing row, since the range loop carries
        // no index.
        EXPECT_EQ(CalculateArraySlack(C.Count, C.Capacity, C.Size), C.Expected)
            << "count " << C.Count << " capacity " << C.Capacity << " size " << C.Size;
    }
}

// Appends one int at a time and records each capacity change. After the first allocation of 4,
// each step is the count at growth plus 3/8 of it plus 16: 5 + 1 + 16 = 22, then 23 + 8 + 16 = 47,
// then 48 + 18 + 16 = 82.
TEST(ContainersArray, CapacitySequenceOfAppends)
{
    const int32 Expected[] = { 4, 22, 47, 82, 130, 196, 286, 410, 581, 816, 1139, 1583 };
    TArray<int32> Array;
    EXPECT_EQ(Array.Max(), 0);
    EXPECT_EQ(Array.GetData(), nullptr);
    std::vector<int32> Seen;
    // 1583 is the last expected capacity (1140 + 427 + 16), so the loop ends exactly full and no
    // further growth is recorded.
    for (int32 Index = 0; Index < 1583; ++Index)
    {
        const int32 OldMax = Array.Max();
        // Add returns the index of the new element, which equals Index because the array started
        // empty.
        EXPECT_EQ(Array.Add(Index), Index);
        if (Array.Max() != OldMax)
        {
            Seen.push_back(Array.Max());
        }
    }
    EXPECT_EQ(Seen, std::vector<int32>(std::begin(Expected), std::end(Expected)));
    // Every growth must relocate the old elements intact, so each value still matches its index.
    for (int32 Index = 0; Index < Array.Num(); ++Index)
    {
        ASSERT_EQ(Array[Index], Index);
    }
}

TEST(ContainersArray, AddFindAndContains)
{
    TArray<int32> Array{ 5, 7, 5, 9 };
    EXPECT_EQ(Array.Num(), 4);
    EXPECT_EQ(Array.Find(5), 0);
    EXPECT_EQ(Array.FindLast(5), 2);
    EXPECT_EQ(Array.Find(6), INDEX_NONE);
    EXPECT_TRUE(Array.Contains(9));
    EXPECT_FALSE(Array.Contains(4));
    // AddUnique finds the existing 7 and returns its index 1 without adding. 8 is absent, so it is
    // appended at index 4 and Num becomes 5.
    EXPECT_EQ(Array.AddUnique(7), 1);
    EXPECT_EQ(Array.AddUnique(8), 4);
    EXPECT_EQ(Array.Num(), 5);
    // The first element above 7 is the 9 at index 3; the 8 at index 4 comes later.
    EXPECT_EQ(Array.IndexOfByPredicate([](int32 V) { return V > 7; }), 3);
    ASSERT_NE(Array.FindByPredicate([](int32 V) { return V == 8; }), nullptr);
    EXPECT_EQ(Array.FindByPredicate([](int32 V) { return V == 100; }), nullptr);
    EXPECT_EQ(Array.FindByKey(9), &Array[3]);
    EXPECT_EQ(Array.Last(), 8);
    // Last(1) counts back one from the end: index 3, value 9.
    EXPECT_EQ(Array.Last(1), 9);
    EXPECT_TRUE(Array.IsValidIndex(4));
    EXPECT_FALSE(Array.IsValidIndex(5));
    EXPECT_FALSE(Array.IsValidIndex(-1));

    int32 Sum = 0;
    for (int32 Value : Array)
    {
        Sum += Value;
    }
    EXPECT_EQ(Sum, 5 + 7 + 5 + 9 + 8);
}

// The four emplaces fill the first allocation of 4 exactly, as the assert checks. The next Add
// therefore has to reallocate while its argument refers to element 1 of the old storage.
TEST(ContainersArray, AddingOwnElementWhileGrowing)
{
    TArray<FCountedItem> Array;
    for (int32 Index = 0; Index < 4; ++Index)
    {
        Array.Emplace(Index + 10);
    }
    ASSERT_EQ(Array.Num(), Array.Max());
    // The argument lives in the storage that growth moves.
    Array.Add(Array[1]);
    EXPECT_EQ(Array.Last().Value, 11);
    // Insert at 0 shifts every element up, so the expectations need the value 10 to be taken
    // before the shift moves it; both the new front and the old front must hold 10.
    Array.Insert(Array[0], 0);
    EXPECT_EQ(Array[0].Value, 10);
    EXPECT_EQ(Array[1].Value, 10);

    TArray<int32> Numbers{ 1, 2, 3, 4 };
    // Source and destination are the same array, so the four original values must be read before
    // the appended copies land.
    Numbers.Append(Numbers);
    EXPECT_EQ(Numbers, (TArray<int32>{ 1, 2, 3, 4, 1, 2, 3, 4 }));
}

TEST(ContainersArray, ZeroedAndUnconstructedAdds)
{
    TArray<uint8> Bytes;
    // AppendZeroes returns the index of the first new element: 0 here, then 3 on the next call.
    EXPECT_EQ(Bytes.AppendZeroes(3), 0);
    Bytes[1] = 7;
    EXPECT_EQ(Bytes.AppendZeroes(2), 3);
    EXPECT_EQ(Bytes, (TArray<uint8>{ 0, 7, 0, 0, 0 }));
    // 22 comes from two steps: 3 zeroes take the first allocation of 4, then a count of 5 grows to
    // 5 + 1 + 16.
    EXPECT_EQ(Bytes.Max(), 22);
    EXPECT_EQ(Bytes.AddUnconstructed(20), 5);
    EXPECT_EQ(Bytes.Num(), 25);
    // 25 exceeds 22, so the capacity becomes 25 + 9 + 16 = 50.
    EXPECT_EQ(Bytes.Max(), 25 + 25 * 3 / 8 + 16);

    // Reset(n) empties to exactly n, then holds n elements.
    Bytes.Reset(6);
    EXPECT_EQ(Bytes.Num(), 6);
    EXPECT_EQ(Bytes.Max(), 6);
    Bytes.Reset();
    EXPECT_EQ(Bytes.Num(), 0);
    // With no argument, Reset releases the storage.
    EXPECT_EQ(Bytes.GetData(), nullptr);
}

TEST(ContainersArray, InsertAndRemoveAtKeepOrder)
{
    TArray<int32> Array{ 1, 2, 3 };
    Array.Insert(9, 1);
    // Index 4 equals Num, so 8 goes at the end: {1, 9, 2, 3, 8}.
    Array.Insert(8, 4);
    // InsertZeroed takes the index first, then the count: two zeroes go at the front.
    Array.InsertZeroed(0, 2);
    EXPECT_EQ(Array, (TArray<int32>{ 0, 0, 1, 9, 2, 3, 8 }));
    // Removes three elements from index 1 (0, 1 and 9), leaving {0, 2, 3, 8}.
    Array.RemoveAt(1, 3);
    EXPECT_EQ(Array, (TArray<int32>{ 0, 2, 3, 8 }));
    // Remove returns how many matches it removed; RemoveSingle on a missing value returns 0.
    EXPECT_EQ(Array.Remove(3), 1);
    EXPECT_EQ(Array.RemoveSingle(42), 0);
    EXPECT_EQ(Array.Pop(), 8);
    EXPECT_EQ(Array, (TArray<int32>{ 0, 2 }));
    // RemoveAtSwap fills the hole with the last element instead of shifting, so order is not kept.
    // With two elements, the 2 moves to index 0.
    Array.RemoveAtSwap(0);
    EXPECT_EQ(Array, (TArray<int32>{ 2 }));

    // The item to remove may be one of the elements that go.
    TArray<FCountedItem> Items{ 3, 1, 3, 2 };
    // Items[0] is a 3 that is itself removed, so the value compared against must outlive its own
    // removal. Both 3s go, leaving 1 and 2.
    EXPECT_EQ(Items.Remove(Items[0]), 2);
    ASSERT_EQ(Items.Num(), 2);
    EXPECT_EQ(Items[0].Value, 1);
    EXPECT_EQ(Items[1].Value, 2);
}

TEST(ContainersArray, RemoveAtShrinksOnlyWhenAllowed)
{
    TArray<int32> Array;
    for (int32 Index = 0; Index < 100; ++Index)
    {
        Array.Add(Index);
    }
    // 100 adds end at capacity 130: the last growth was at count 83, giving 83 + 31 + 16.
    ASSERT_EQ(Array.Max(), 130);

    // The copy holds exactly 100 elements, so Reserve raises it to 130 to match Array.
    TArray<int32> Kept(Array);
    Kept.Reserve(130);
    // The false third argument forbids shrinking, so even 120 spare elements leave the capacity at
    // 130.
    Kept.RemoveAt(10, 90, false);
    EXPECT_EQ(Kept.Num(), 10);
    EXPECT_EQ(Kept.Max(), 130);

    // Removes indices 60 to 89, leaving 0..59 followed by 90..99.
    Array.RemoveAt(60, 30); // 70 of 130 left: 60 spare, kept
    EXPECT_EQ(Array.Max(), 130);
    // Indices 10 to 69 now hold 10..59 and 90..99, so only 0..9 remain, as the loop below checks.
    Array.RemoveAt(10, 60); // 10 of 130 left: shrinks to the count
    EXPECT_EQ(Array.Num(), 10);
    EXPECT_EQ(Array.Max(), 10);
    for (int32 Index = 0; Index < 10; ++Index)
    {
        EXPECT_EQ(Array[Index], Index);
    }
    // Reaching a count of 0 frees the storage entirely.
    Array.RemoveAt(0, 10);
    EXPECT_EQ(Array.Max(), 0);
    EXPECT_EQ(Array.GetData(), nullptr);
}

TEST(ContainersArray, RemoveAllWorksOverRuns)
{
    // keep, remove, remove, keep, keep, remove
    FCountedItem::ResetCounters();
    {
        TArray<FCountedItem> Array;
        const int32 Values[] = { 1, -2, -3, 4, 5, -6 };
        for (int32 Value : Values)
        {
            Array.Emplace(Value);
        }
        // Capacity and construction count are read after filling, so only RemoveAll's own effects
        // are measured.
        const int32 MaxBefore = Array.Max();
        const int32 ConstructedBefore = FCountedItem::Counters.Constructed;
        int32 Calls = 0;
        const int32 Removed = Array.RemoveAll([&Calls](const FCountedItem& Item) { ++Calls; return Item.Value < 0; });

        EXPECT_EQ(Removed, 3);
        EXPECT_EQ(Calls, 6); // each element asked once
        EXPECT_EQ(Array.Num(), 3);
        // RemoveAll leaves the capacity unchanged.
        EXPECT_EQ(Array.Max(), MaxBefore);
        EXPECT_EQ(FCountedItem::Counters.Destroyed, 3);
        // Removed elements are destroyed in index order.
        EXPECT_EQ(FCountedItem::Counters.DestroyedValues[0], -2);
        EXPECT_EQ(FCountedItem::Counters.DestroyedValues[1], -3);
        EXPECT_EQ(FCountedItem::Counters.DestroyedValues[2], -6);
        EXPECT_EQ(FCountedItem::Counters.Constructed, ConstructedBefore); // kept runs moved bytewise
        EXPECT_EQ(Array[0].Value, 1);
        EXPECT_EQ(Array[1].Value, 4);
        EXPECT_EQ(Array[2].Value, 5);
    }
    // Leaving the scope destroys the three kept elements, so every constructed item has been
    // destroyed.
    EXPECT_EQ(FCountedItem::Counters.Live(), 0);

    struct FCase { std::vector<int32> In; std::vector<int32> Out; };
    const FCase Cases[] = {
        { {}, {} },
        { { -1, -2, -3 }, {} },
        { { 1, 2, 3 }, { 1, 2, 3 } },
        { { -1, 2, -3, 4 }, { 2, 4 } },
        { { 1, -2, 3, -4, -5, 6, 7 }, { 1, 3, 6, 7 } },
    };
    for (const FCase& C : Cases)
    {
        // Built from a pointer and a count, the capacity equals the input size. The final check
        // relies on this, since RemoveAll does not shrink; the empty row expects 0.
        TArray<int32> Array(C.In.data(), int32(C.In.size()));
        const int32 Removed = Array.RemoveAll([](int32 V) { return V < 0; });
        EXPECT_EQ(Removed, int32(C.In.size() - C.Out.size()));
        EXPECT_EQ(std::vector<int32>(Array.begin(), Array.end()), C.Out);
        EXPECT_EQ(Array.Max(), int32(C.In.size()));
    }
}

TEST(ContainersArray, SetNumEmptyAndCapacities)
{
    TArray<int32> Array{ 1, 2 };
    // Growing from 2 to 6 fills the new slots with zeroes and applies the slack rule: 6 + 2 + 16 =
    // 24.
    Array.SetNum(6);
    EXPECT_EQ(Array, (TArray<int32>{ 1, 2, 0, 0, 0, 0 }));
    EXPECT_EQ(Array.Max(), 6 + 6 * 3 / 8 + 16);
    Array.SetNum(1);
    EXPECT_EQ(Array, (TArray<int32>{ 1 }));

    // Empty(7) drops the elements but leaves a capacity of exactly 7; a second Empty(7) after one
    // Add keeps 7 as well.
    Array.Empty(7);
    EXPECT_EQ(Array.Num(), 0);
    EXPECT_EQ(Array.Max(), 7);
    Array.Add(3);
    Array.Empty(7);
    EXPECT_EQ(Array.Max(), 7);
    Array.Empty();
    EXPECT_EQ(Array.Max(), 0);
    EXPECT_EQ(Array.GetData(), nullptr);

    // Copies get exactly the source count plus the extra slack.
    TArray<int32> Source{ 1, 2, 3, 4, 5, 6 };
    Source.Reserve(50);
    // Source's reserved 50 is not copied: 6 elements plus 10 extra give 16.
    TArray<int32> WithSlack(Source, 10);
    EXPECT_EQ(WithSlack.Max(), 16);
    TArray<int32> Assigned{ 9 };
    // Assignment sizes to the source's 6 elements, not to its capacity of 50.
    Assigned = Source;
    EXPECT_EQ(Assigned.Max(), 6);
    EXPECT_EQ(Assigned, Source);
    const TArray<int32>& Self = Assigned;
    // Self-assignment through a reference must leave the contents intact.
    Assigned = Self;
    EXPECT_EQ(Assigned, Source);
}

TEST(ContainersArray, ConstructionAndDestructionCounts)
{
    FCountedItem::ResetCounters();
    {
        TArray<FCountedItem> Array;
        for (int32 Index = 0; Index < 30; ++Index)
        {
            Array.Emplace(Index);
        }
        // Growth relocates bytewise: nothing is copied or destroyed.
        EXPECT_EQ(FCountedItem::Counters.Constructed, 30);
        EXPECT_EQ(FCountedItem::Counters.Destroyed, 0);

        // Copy construction runs the copy constructor once per element.
        TArray<FCountedItem> Copy(Array);
        EXPECT_EQ(FCountedItem::Counters.Copied, 30);

        // The move takes the buffer, so no constructor runs and the source is left empty with no
        // storage. Live 60 is the 30 originals plus the 30 copies.
        TArray<FCountedItem> Moved(std::move(Copy));
        EXPECT_EQ(Copy.Num(), 0);
        EXPECT_EQ(Copy.Max(), 0);
        EXPECT_EQ(Moved.Num(), 30);
        EXPECT_EQ(FCountedItem::Counters.Live(), 60);

        Moved = std::move(Array); // Moved's own 30 destroyed
        EXPECT_EQ(FCountedItem::Counters.Destroyed, 30);
        // Array's buffer now belongs to Moved.
        EXPECT_EQ(Array.Num(), 0);

        // SetNum(35) default-constructs 5 more elements; SetNum(5) then destroys 30, leaving 5
        // live.
        Moved.SetNum(35);
        EXPECT_EQ(FCountedItem::Counters.Live(), 35);
        Moved.SetNum(5);
        EXPECT_EQ(FCountedItem::Counters.Live(), 5);
        // Resetting here makes the destructor's work the only thing counted below. The survivors
        // are values 0 to 4 from the original Array.
        FCountedItem::ResetCounters();
    }
    // The destructor destroys in index order.
    EXPECT_EQ(FCountedItem::Counters.Destroyed, 5);
    for (int32 Index = 0; Index < 5; ++Index)
    {
        EXPECT_EQ(FCountedItem::Counters.DestroyedValues[Index], Index);
    }
}

TEST(ContainersArray, InlineStorageMovesToHeapAndBack)
{
    TInlineArray<int32, 4> Array;
    const void* Inline = Array.GetData();
    // Reports whether the data pointer lies inside the array object's own bytes, where the 4
    // inline slots are.
    const auto IsInline = [&Array]() {
        const uint8* Data = reinterpret_cast<const uint8*>(Array.GetData());
        const uint8* Self = reinterpret_cast<const uint8*>(&Array);
        return Data >= Self && Data < Self + sizeof(Array);
    };
    EXPECT_EQ(Array.Max(), 4);
    EXPECT_TRUE(IsInline());
    for (int32 Index = 0; Index < 4; ++Index)
    {
        Array.Add(Index);
    }
    EXPECT_TRUE(IsInline());
    // The fifth element exceeds the 4 inline slots, so storage moves to the heap with 5 + 1 + 16 =
    // 22.
    Array.Add(4);
    EXPECT_FALSE(IsInline());
    EXPECT_EQ(Array.Max(), 22);
    EXPECT_EQ(Array, (TInlineArray<int32, 4>{ 0, 1, 2, 3, 4 }));

    // Moving a heap array takes its buffer; the source falls back to empty inline storage with
    // capacity 4.
    TInlineArray<int32, 4> HeapMoved(std::move(Array));
    EXPECT_FALSE(HeapMoved.GetData() == Inline);
    EXPECT_EQ(Array.Num(), 0);
    EXPECT_EQ(Array.Max(), 4);
    EXPECT_TRUE(IsInline());

    HeapMoved.RemoveAt(3, 2); // 19 spare elements: kept on the heap
    EXPECT_EQ(HeapMoved.Max(), 22);
    HeapMoved.Shrink();       // back into the inline storage
    EXPECT_EQ(HeapMoved.Max(), 4);
    EXPECT_EQ(HeapMoved, (TInlineArray<int32, 4>{ 0, 1, 2 }));

    // The source is inline again, so its elements themselves have to be carried across.
    TInlineArray<int32, 4> InlineMoved(std::move(HeapMoved));
    EXPECT_EQ(InlineMoved, (TInlineArray<int32, 4>{ 0, 1, 2 }));
    // Empty(0) cannot go below the 4 inline slots.
    InlineMoved.Empty(0);
    EXPECT_EQ(InlineMoved.Max(), 4);
}

namespace
{
    // Runs the sort with a predicate that counts its calls and remembers the first one.
    struct FSortProbe
    {
        // Number of predicate calls the sort made.
        int32 Calls = 0;
        // Arguments of the first predicate call; both stay -1 until the predicate records them.
        int32 FirstLeft = -1;
        int32 FirstRight = -1;
    };
}

TEST(ContainersSort, EightElementsUseSelectionOnly)
{
    TArray<int32> Array{ 5, 3, 8, 1, 7, 2, 6, 4 };
    FSortProbe Probe;
    Array.Sort([&Probe](int32 A, int32 B) { ++Probe.Calls; return A < B; });
    EXPECT_EQ(Array, (TArray<int32>{ 1, 2, 3, 4, 5, 6, 7, 8 }));
    // Selection over 8, 7, ... 2 elements compares 7 + 6 + ... + 1 times.
    EXPECT_EQ(Probe.Calls, 28);
}

TEST(ContainersSort, NineElementsPartitionAroundTheMiddle)
{
    TArray<int32> Array{ 50, 10, 80, 30, 40, 90, 20, 70, 60 };
    FSortProbe Probe;
    Array.Sort([&Probe](int32 A, int32 B) {
        // Calls++ == 0 holds only on the first call, so later calls never overwrite the recorded
        // pair.
        if (Probe.Calls++ == 0)
        {
            Probe.FirstLeft = A;
            Probe.FirstRight = B;
        }
        return A < B;
    });
    EXPECT_EQ(Array, (TArray<int32>{ 10, 20, 30, 40, 50, 60, 70, 80, 90 }));
    // The element at index 4 became the pivot and was first compared with the element at
    // index 1, where the left cursor starts.
    EXPECT_EQ(Probe.FirstLeft, 40);
    EXPECT_EQ(Probe.FirstRight, 10);
}

TEST(ContainersSort, MatchesReferenceSort)
{
    // A fixed seed gives the same inputs on every run.
    std::mt19937 Random(1234);
    const int32 Sizes[] = { 0, 1, 2, 3, 9, 10, 17, 100, 1000, 20000 };
    for (int32 Size : Sizes)
    {
        // A range of 0 to 3 produces many duplicates; 0 to 1000000 produces few.
        for (int32 Range : { 3, 1000000 })
        {
            std::vector<int32> Reference(Size);
            std::uniform_int_distribution<int32> Dist(0, Range);
            for (int32& Value : Reference)
            {
                Value = Dist(Random);
            }
            TArray<int32> Array(Reference.data(), Size);
            Array.Sort();
            std::sort(Reference.begin(), Reference.end());
            ASSERT_EQ(std::vector<int32>(Array.begin(), Array.end()), Reference) << Size << " of 0.." << Range;
        }
    }

    // Already ordered, reversed and constant inputs, and a descending predicate.
    for (int32 Pattern = 0; Pattern < 3; ++Pattern)
    {
        TArray<int32> Array;
        for (int32 Index = 0; Index < 5000; ++Index)
        {
            // Pattern 0 ascends 0..4999, pattern 1 descends 5000..1, and pattern 2 is all 7. With
            // A > B the result must never increase.
            Array.Add(Pattern == 0 ? Index : Pattern == 1 ? 5000 - Index : 7);
        }
        Array.Sort([](int32 A, int32 B) { return A > B; });
        for (int32 Index = 1; Index < Array.Num(); ++Index)
        {
            ASSERT_GE(Array[Index - 1], Array[Index]) << "pattern " << Pattern;
        }
    }

    // Elements with destructors are swapped bytewise: none is copied or destroyed.
    FCountedItem::ResetCounters();
    {
        TArray<FCountedItem> Items;
        for (int32 Index = 0; Index < 200; ++Index)
        {
            // 37 and 200 share no factor, so (Index * 37) % 200 yields each of 0 to 199 once,
            // which lets the final loop expect Value == Index.
            Items.Emplace((Index * 37) % 200);
        }
        Items.Sort();
        EXPECT_EQ(FCountedItem::Counters.Constructed, 200);
        EXPECT_EQ(FCountedItem::Counters.Destroyed, 0);
        for (int32 Index = 0; Index < 200; ++Index)
        {
            ASSERT_EQ(Items[Index].Value, Index);
        }
    }
}

#if !defined(NDEBUG)
// Built only when NDEBUG is undefined. Writing past the 2 elements must end the process with exit
// code 3 and output matching Assertion failed.
TEST(ContainersArrayDeathTest, IndexOutOfRangeIsFatal)
{
    TArray<int32> Array{ 1, 2 };
    EXPECT_EXIT(Array[2] = 0, testing::ExitedWithCode(3), "Assertion failed");
}
#endif
