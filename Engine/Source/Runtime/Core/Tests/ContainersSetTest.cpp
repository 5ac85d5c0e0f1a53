// TSet, TMap and TMultiMap: bucket rules, chains, slot reuse and key replacement.
#include "Containers/Map.h"
#include "Containers/Set.h"
#include "Containers/String.h"
#include "Templates/TypeHash.h"
#include "ContainersTestTypes.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    // Element indices of the chain that Key hashes to, head first.
    template <typename SetType, typename KeyType>
    std::vector<int32> ChainOf(const SetType& Set, const KeyType& Key)
    {
        std::vector<int32> Chain;
        // -1 ends a chain, so an empty bucket gives an empty vector.
        for (int32 Index = Set.FirstIndexInChain(Key); Index != -1; Index = Set.NextIndexInChain(Index))
        {
            Chain.push_back(Index);
        }
        return Chain;
    }
}

TEST(ContainersHash, PointerAndIntegerHashes)
{
    // Reference values of the 96-bit mix computed independently.
    EXPECT_EQ(HashPointer(nullptr, 0), 3175731469u);
    EXPECT_EQ(HashPointer(reinterpret_cast<void*>(UPTRINT(0x1000)), 0), 2547363989u);
    EXPECT_EQ(HashPointer(reinterpret_cast<void*>(UPTRINT(0x1000)), 12345), 3041393480u);
    EXPECT_EQ(HashPointer(reinterpret_cast<void*>(UPTRINT(0x7ffff7a01010)), 0), 823455979u);
    int32 Object = 0;
    // A pointer's type hash is HashPointer with 0 as the second argument.
    EXPECT_EQ(GetTypeHash(&Object), HashPointer(&Object, 0));

    // For these integers the hash is the value itself as uint32: -1 gives all ones and a uint16 is
    // zero-extended.
    EXPECT_EQ(GetTypeHash(int32(-1)), 0xFFFFFFFFu);
    EXPECT_EQ(GetTypeHash(uint16(0xBEEF)), 0xBEEFu);
    EXPECT_EQ(GetTypeHash(int32(123456)), 123456u);
}

TEST(ContainersSet, BucketCountTable)
{
    struct FCase { int32 Count; int32 Buckets; };
    const FCase Cases[] = {
        { 0, 1 }, { 1, 1 }, { 3, 1 }, { 4, 16 }, { 17, 16 }, { 18, 32 }, { 49, 32 },
        { 50, 64 }, { 113, 64 }, { 114, 128 }, { 1000, 512 },
    };
    // The rows pair the counts on either side of each step: 3 and 4 move from 1 to 16 buckets, 17
    // and 18 to 32, 49 and 50 to 64, 113 and 114 to 128, while 1000 gets 512.
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(TSetBucketCount(C.Count), C.Buckets) << C.Count;
    }
}

TEST(ContainersSet, BucketsGrowOnAddAndNeverShrinkOnRemove)
{
    TSet<int32> Set;
    // An empty set has no buckets, and Find and Remove on it just report a miss.
    EXPECT_EQ(Set.GetBucketCount(), 0);
    EXPECT_EQ(Set.Find(1), nullptr);
    EXPECT_EQ(Set.Remove(1), 0);

    std::vector<int32> Seen;
    for (int32 Value = 0; Value < 60; ++Value)
    {
        Set.Add(Value * 7);
        // Seen[i] is the bucket count after i + 1 elements, so the checks below follow the table's
        // steps at the 4th, 18th and 50th element.
        Seen.push_back(Set.GetBucketCount());
    }
    EXPECT_EQ(Seen[0], 1);
    EXPECT_EQ(Seen[2], 1);  // 3 elements
    EXPECT_EQ(Seen[3], 16); // the 4th
    EXPECT_EQ(Seen[16], 16);
    EXPECT_EQ(Seen[17], 32); // the 18th
    EXPECT_EQ(Seen[48], 32);
    EXPECT_EQ(Seen[49], 64);

    for (int32 Value = 0; Value < 60; ++Value)
    {
        ASSERT_TRUE(Set.Contains(Value * 7)) << Value;
        ASSERT_FALSE(Set.Contains(Value * 7 + 1)) << Value;
    }
    for (int32 Value = 0; Value < 58; ++Value)
    {
        EXPECT_EQ(Set.Remove(Value * 7), 1);
    }
    EXPECT_EQ(Set.Num(), 2);
    // Removing 58 of the 60 elements keeps all 64 buckets.
    EXPECT_EQ(Set.GetBucketCount(), 64);
    EXPECT_TRUE(Set.Contains(58 * 7));
    EXPECT_TRUE(Set.Contains(59 * 7));

    // Empty(0) keeps the bucket storage with every bucket cleared.
    Set.Empty();
    EXPECT_EQ(Set.Num(), 0);
    EXPECT_EQ(Set.GetBucketCount(), 64);
    // Keys 0 to 63 hash to themselves, and after Empty none of those hashes finds a chain head.
    for (int32 Key = 0; Key < 64; ++Key)
    {
        EXPECT_EQ(Set.FirstIndexInChain(Key), -1);
    }
    // An Empty with slack follows the slack both ways.
    Set.Empty(4);
    // Slack 4 gets 16 buckets, as a count of 4 does in the table, and slack 100 gets 64 with the
    // element array reserving exactly 100.
    EXPECT_EQ(Set.GetBucketCount(), 16);
    Set.Empty(100);
    EXPECT_EQ(Set.GetBucketCount(), 64);
    EXPECT_EQ(Set.GetElementArray().Max(), 100);
    Set.Add(5);
    EXPECT_TRUE(Set.Contains(5));
}

TEST(ContainersSet, ChainsListNewestFirst)
{
    TSet<int32> Set;
    for (int32 Value = 0; Value < 6; ++Value)
    {
        Set.Add(Value * 16); // all in bucket 0 of 16
    }
    ASSERT_EQ(Set.GetBucketCount(), 16);
    // The rehash at the 4th element linked 0..3 highest index first; 4 and 5 came later.
    EXPECT_EQ(ChainOf(Set, 0), (std::vector<int32>{ 5, 4, 3, 2, 1, 0 }));
    // Removing 32, element 2, unlinks it from the middle of the chain without moving the other
    // elements.
    Set.Remove(32);
    EXPECT_EQ(ChainOf(Set, 0), (std::vector<int32>{ 5, 4, 3, 1, 0 }));
    Set.Rehash();
    // Rehash rebuilds the chain in the same highest-index-first order.
    EXPECT_EQ(ChainOf(Set, 0), (std::vector<int32>{ 5, 4, 3, 1, 0 }));
    // 48 keeps index 3 after the removal, and the removed key is no longer found.
    EXPECT_EQ(Set.FindElementIndex(48), 3);
    EXPECT_EQ(Set.FindElementIndex(32), -1);
}

TEST(ContainersSet, IndicesStayAndFreedSlotsAreReused)
{
    TSet<int32> Set;
    for (int32 Value = 0; Value < 10; ++Value)
    {
        // Add returns the element index, here the insertion order 0 to 9.
        EXPECT_EQ(Set.Add(Value + 100), Value);
    }
    const int32 Index = Set.FindElementIndex(105);
    Set.RemoveById(Index);
    Set.Remove(102);
    EXPECT_EQ(Set.FindElementIndex(109), 9);
    // The free list is newest first: 102's slot 2 is reused before 105's slot 5, and only then
    // does Add append at 10.
    EXPECT_EQ(Set.Add(200), 2); // the slot freed last
    EXPECT_EQ(Set.Add(201), 5);
    EXPECT_EQ(Set.Add(202), 10);
    EXPECT_EQ(Set[2], 200);

    std::vector<int32> Values;
    for (int32 Value : Set)
    {
        Values.push_back(Value);
    }
    // Iteration runs in index order, so 200 and 201 sit where 102 and 105 were and 202 comes last.
    EXPECT_EQ(Values, (std::vector<int32>{ 100, 101, 200, 103, 104, 201, 106, 107, 108, 109, 202 }));
}

TEST(ContainersSet, EmplacingAnExistingKeyTakesASlotFirst)
{
    FCountedItem::ResetCounters();
    {
        TSet<FCountedItem> Set;
        for (int32 Value = 0; Value < 4; ++Value)
        {
            Set.Emplace(FCountedItem(Value));
        }
        ASSERT_EQ(Set.GetMaxIndex(), 4);
        ASSERT_EQ(Set.GetElementArray().Max(), 4);
        const int32 LiveBefore = FCountedItem::Counters.Live();
        const int32 DestroyedBefore = FCountedItem::Counters.Destroyed;

        bool bAlreadyInSet = false;
        // An equal key returns the existing index 2 and sets bAlreadyInSet.
        EXPECT_EQ(Set.Emplace(FCountedItem(2), &bAlreadyInSet), 2);
        EXPECT_TRUE(bAlreadyInSet);
        EXPECT_EQ(Set.Num(), 4);
        // The slot array grew by one slot, which stays on the free list.
        EXPECT_EQ(Set.GetMaxIndex(), 5);
        EXPECT_EQ(Set.GetElementArray().GetFirstFreeIndex(), 4);
        EXPECT_EQ(Set.GetElementArray().GetNumFreeIndices(), 1);
        // The old value was destroyed once and the new one moved over it bytewise; the
        // caller's temporary was destroyed too.
        EXPECT_EQ(FCountedItem::Counters.Live(), LiveBefore);
        EXPECT_EQ(FCountedItem::Counters.Destroyed - DestroyedBefore, 2);

        EXPECT_EQ(Set.Emplace(FCountedItem(9), &bAlreadyInSet), 4);
        EXPECT_FALSE(bAlreadyInSet);
        // The new key 9 takes slot 4, left free by the previous Emplace, so GetMaxIndex stays 5.
        EXPECT_EQ(Set.GetMaxIndex(), 5);
    }
    EXPECT_EQ(FCountedItem::Counters.Live(), 0);
}

TEST(ContainersSet, CopyAndMove)
{
    TSet<int32> Source;
    for (int32 Value = 0; Value < 20; ++Value)
    {
        Source.Add(Value);
    }
    Source.Remove(3);
    Source.Remove(11);

    TSet<int32> Copy;
    Copy.Add(1000);
    // Assignment discards the copy's 1000 and rebuilds from the source.
    Copy = Source;
    EXPECT_EQ(Copy.Num(), 18);
    EXPECT_FALSE(Copy.Contains(1000));
    EXPECT_FALSE(Copy.Contains(3));
    // The copy has no holes: source elements in source index order.
    EXPECT_EQ(Copy.GetMaxIndex(), 18);
    // With 3 skipped, index 3 holds 4.
    EXPECT_EQ(Copy[3], 4);
    // 18 elements give 32 buckets, as in the table.
    EXPECT_EQ(Copy.GetBucketCount(), TSetBucketCount(18));

    const TSet<int32>& Self = Copy;
    // Self-assignment leaves the 18 elements in place.
    Copy = Self;
    EXPECT_EQ(Copy.Num(), 18);

    TSet<int32> Moved(std::move(Copy));
    // The moved-from set is empty yet still usable: a later Add is found.
    EXPECT_EQ(Copy.Num(), 0);
    EXPECT_FALSE(Copy.Contains(4));
    EXPECT_TRUE(Moved.Contains(4));
    Copy.Add(4);
    EXPECT_TRUE(Copy.Contains(4));

    // A set small enough for its inline bucket moves too.
    TSet<int32> Small{ 1, 2 };
    TSet<int32> SmallMoved(std::move(Small));
    EXPECT_TRUE(SmallMoved.Contains(2));
    // Two elements stay within the single bucket that counts up to 3 get.
    EXPECT_EQ(SmallMoved.GetBucketCount(), 1);

    int32 Objects[3];
    // Pointer keys hash through HashPointer, and the unstored &Objects[1] is a miss.
    TSet<int32*> Pointers{ &Objects[0], &Objects[2] };
    EXPECT_TRUE(Pointers.Contains(&Objects[2]));
    EXPECT_FALSE(Pointers.Contains(&Objects[1]));
}

TEST(ContainersMap, AddFindAndRemove)
{
    TMap<int32, int32> Map;
    // Add yields the value it stored, here 10.
    EXPECT_EQ(Map.Add(1, 10), 10);
    Map.Add(2, 20);
    Map.Emplace(3, 30);
    EXPECT_EQ(Map.Num(), 3);
    ASSERT_NE(Map.Find(2), nullptr);
    EXPECT_EQ(*Map.Find(2), 20);
    EXPECT_EQ(Map.Find(4), nullptr);
    // FindRef returns a default-constructed value, 0, on a miss instead of a pointer.
    EXPECT_EQ(Map.FindRef(4), 0);
    EXPECT_TRUE(Map.Contains(3));

    Map.Add(2, 22); // replaces
    EXPECT_EQ(Map.Num(), 3);
    EXPECT_EQ(Map.FindChecked(2), 22);

    Map.FindOrAdd(4) = 40;
    // FindOrAdd returns a reference to the value, so assigning gives key 4 the value 40 and +=
    // turns key 1's 10 into 11.
    Map.FindOrAdd(1) += 1;
    EXPECT_EQ(Map.FindRef(4), 40);
    EXPECT_EQ(Map.FindRef(1), 11);
    ASSERT_NE(Map.FindKey(40), nullptr);
    // FindKey searches by value and returns a pointer to the key.
    EXPECT_EQ(*Map.FindKey(40), 4);

    EXPECT_EQ(Map.Remove(1), 1);
    // Remove returns the number of pairs removed, 0 once the key is gone.
    EXPECT_EQ(Map.Remove(1), 0);
    int32 Removed = 0;
    // RemoveAndCopyValue copies the value out before removing the pair and returns true when the
    // key was there.
    EXPECT_TRUE(Map.RemoveAndCopyValue(3, Removed));
    EXPECT_EQ(Removed, 30);

    int32 KeySum = 0;
    int32 ValueSum = 0;
    for (const auto& Pair : Map)
    {
        KeySum += Pair.Key;
        ValueSum += Pair.Value;
    }
    EXPECT_EQ(KeySum, 2 + 4);
    EXPECT_EQ(ValueSum, 22 + 40);

    TMap<int32, int32> Copy;
    Copy = Map;
    Map.Empty();
    // The copy owns its pairs, so emptying the source leaves it intact.
    EXPECT_EQ(Copy.FindRef(4), 40);
}

TEST(ContainersMap, KeyDifferingInCaseReplacesThePair)
{
    TMap<FCaseInsensitiveKey, int32> Map;
    Map.Add(FCaseInsensitiveKey("Alpha"), 1);
    Map.Add(FCaseInsensitiveKey("beta"), 2);
    Map.Add(FCaseInsensitiveKey("ALPHA"), 3);
    // The "ALPHA" Add matches "Alpha" and replaces the whole pair in slot 0, key text included,
    // rather than adding a third pair.
    EXPECT_EQ(Map.Num(), 2);
    EXPECT_EQ(Map.FindRef(FCaseInsensitiveKey("alpha")), 3);
    const int32 Index = Map.GetPairs().FindElementIndex(FCaseInsensitiveKey("aLpHa"));
    ASSERT_EQ(Index, 0);
    EXPECT_STREQ(Map.GetPairs()[Index].Key.Text, "ALPHA");
}

TEST(ContainersMap, StringKeysIgnoreCase)
{
    TMap<FString, int32> Map;
    Map.Add(FString(TEXT("Section")), 1);
    Map.Add(FString(TEXT("Other")), 2);
    Map.Add(FString(TEXT("SECTION")), 3);
    EXPECT_EQ(Map.Num(), 2);
    EXPECT_EQ(Map.FindRef(FString(TEXT("section"))), 3);
    const int32 Index = Map.GetPairs().FindElementIndex(FString(TEXT("sEcTiOn")));
    ASSERT_EQ(Index, 0);
    // FString keys compare without regard to case, and the replacing Add stores the new spelling.
    EXPECT_TRUE(Map.GetPairs()[Index].Key.Equals(FString(TEXT("SECTION")), ESearchCase::CaseSensitive));

    // A string without characters is the empty text.
    Map.Add(FString(), 4);
    EXPECT_EQ(Map.FindRef(FString(TEXT(""))), 4);
    // Removal also ignores case.
    EXPECT_EQ(Map.Remove(FString(TEXT("OTHER"))), 1);
    EXPECT_EQ(Map.Num(), 2);
}

TEST(ContainersMultiMap, MultiFindAndCounts)
{
    TMultiMap<int32, int32> Map;
    Map.Add(1, 10);
    Map.Add(17, 170); // same bucket as 1 once there are 16 buckets
    Map.Add(1, 11);
    Map.Add(2, 20);
    Map.Add(1, 12);
    Map.Add(1, 11);
    // Equal pairs, (1, 11) twice, are both kept.
    EXPECT_EQ(Map.Num(), 6);
    EXPECT_EQ(Map.Num(1), 4);
    EXPECT_EQ(Map.Num(17), 1);
    EXPECT_EQ(Map.Num(3), 0);

    TArray<int32> Values;
    Map.MultiFind(1, Values);
    EXPECT_EQ(Values, (TArray<int32>{ 11, 12, 11, 10 })); // chain order, newest first

    TArray<int32> Ordered{ -1 };
    Ordered.Reserve(40);
    Map.MultiFind(1, Ordered, true);
    // With the order flag MultiFind appends after the existing -1 in insertion order and trims the
    // reserved slack, so Max equals the five elements.
    EXPECT_EQ(Ordered, (TArray<int32>{ -1, 10, 11, 12, 11 }));
    EXPECT_EQ(Ordered.Max(), 5);

    TArray<int32> Untouched{ 7, 8 };
    Untouched.Reserve(10);
    Map.MultiFind(5, Untouched, true);
    EXPECT_EQ(Untouched, (TArray<int32>{ 7, 8 }));
    // With no match the array keeps both its contents and its reserved capacity of 10.
    EXPECT_EQ(Untouched.Max(), 10);

    ASSERT_NE(Map.FindPair(1, 12), nullptr);
    EXPECT_EQ(*Map.FindPair(1, 12), 12);
    // FindPair needs both key and value to match; 170 is stored under 17, not 1.
    EXPECT_EQ(Map.FindPair(1, 170), nullptr);
    // FindPair returns a pointer to the stored value, the same one Find gives for 17.
    EXPECT_EQ(Map.FindPair(17, 170), Map.Find(17));
}

TEST(ContainersMultiMap, RemoveByKeyAndValue)
{
    TMultiMap<int32, FCountedItem> Map;
    FCountedItem::ResetCounters();
    for (int32 Index = 0; Index < 8; ++Index)
    {
        Map.Add(Index % 2, FCountedItem(Index % 4)); // key 0: 0,2,0,2; key 1: 1,3,1,3
    }
    const int32 DestroyedBefore = FCountedItem::Counters.Destroyed;
    EXPECT_EQ(Map.Remove(0, FCountedItem(2)), 2);
    EXPECT_EQ(FCountedItem::Counters.Destroyed - DestroyedBefore, 2 + 1); // two pairs and the argument
    EXPECT_EQ(Map.Num(0), 2);
    EXPECT_EQ(Map.Remove(0, FCountedItem(2)), 0);
    // RemoveSingle removes only one of the two (1, 3) pairs and returns 1.
    EXPECT_EQ(Map.RemoveSingle(1, FCountedItem(3)), 1);
    EXPECT_EQ(Map.Num(1), 3);
    EXPECT_EQ(Map.RemoveSingle(1, FCountedItem(7)), 0);
    // Remove by key alone drops the remaining three pairs of key 1.
    EXPECT_EQ(Map.Remove(1), 3);
    EXPECT_EQ(Map.Num(), 2);
    EXPECT_EQ(Map.Num(1), 0);
    EXPECT_NE(Map.FindPair(0, FCountedItem(0)), nullptr);

    Map.Add(1, FCountedItem(5)); // reuses a freed slot and is found again
    EXPECT_EQ(Map.Num(1), 1);
    Map.Empty();
    // Empty destroys every remaining value.
    EXPECT_EQ(FCountedItem::Counters.Live(), 0);
}

TEST(ContainersMultiMap, CopyKeepsPairsThatShareAKey)
{
    TMultiMap<int32, int32> Map;
    Map.Add(1, 10);
    Map.Add(1, 11);
    Map.Add(2, 20);

    // Copy construction keeps pairs that share a key.
    TMultiMap<int32, int32> Copy(Map);
    EXPECT_EQ(Copy.Num(), 3);
    EXPECT_EQ(Copy.Num(1), 2);
    EXPECT_NE(Copy.FindPair(1, 10), nullptr);
    EXPECT_NE(Copy.FindPair(1, 11), nullptr);

    TMultiMap<int32, int32> Assigned;
    Assigned.Add(5, 50);
    Assigned = Map;
    EXPECT_EQ(Assigned.Num(), 3);
    EXPECT_EQ(Assigned.Num(1), 2);
    // Assignment discards the earlier (5, 50) pair.
    EXPECT_EQ(Assigned.Num(5), 0);

    // A map still replaces on copy: one pair per key.
    TMap<int32, int32> Plain;
    Plain.Add(1, 10);
    Plain.Add(1, 11);
    TMap<int32, int32> PlainCopy(Plain);
    EXPECT_EQ(PlainCopy.Num(), 1);
    // The second Add replaced the first pair, so the copy holds just (1, 11).
    EXPECT_EQ(PlainCopy.FindRef(1), 11);
}
