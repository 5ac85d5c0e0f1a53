/*
 * Tests the object index table and the permanent object memory pool, using plain records that
 * carry only flags and an index. The table tests move records through AllocateIndex and FreeIndex.
 * While the permanent range is open, indices are handed out in order and a freed one is not
 * reused. Once ClosePermanentRange runs, freed collected indices come back last freed first, and
 * create and delete listeners hear about each event. The allocator test follows the pool tail and
 * the required pool size as requests are placed in the pool, sent to the heap or kept out of it.
 */
#include "UObject/UObjectAllocator.h"
#include "HAL/Memory.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectBaseUtility.h"

#include <gtest/gtest.h>

namespace
{
// A bare base record that takes no index by itself.
class FTestRecord : public UObjectBaseUtility
{
public:
    FTestRecord() : UObjectBaseUtility(RF_NoFlags) {}
};

// Records each deleted index. With bRemoveSelf set, it unregisters itself from inside the
// callback, which the listener test uses to check removal during a notification.
class FRecordingDeleteListener : public FObjectDeleteListener
{
public:
    FRecordingDeleteListener(FObjectTable& InTable, bool bInRemoveSelf) : Table(InTable), bRemoveSelf(bInRemoveSelf) {}
    void OnObjectDeleted(const UObjectBase* Object, int32 Index) override
    {
        Indices.Add(Index);
        if (bRemoveSelf)
        {
            Table.RemoveDeleteListener(this);
        }
    }
    FObjectTable& Table;
    bool bRemoveSelf;
    TArray<int32> Indices;
};

class FRecordingCreateListener : public FObjectCreateListener
{
public:
    void OnObjectCreated(const UObjectBase* Object, int32 Index) override { Indices.Add(Index); }
    TArray<int32> Indices;
};
}

TEST(ObjectArrayTest, PermanentRangeGrowsPastTheConfiguredCountAndIsNeverReused)
{
    FObjectTable Table;
    // The configured count is 3, yet all five allocations made while the range is open take
    // indices 0 to 4. So the last permanent index is 4 and collection starts at 5.
    Table.InitializeCollectedRange(3);
    FTestRecord Records[8];
    for (int32 Index = 0; Index < 5; ++Index)
    {
        Table.AllocateIndex(&Records[Index]);
        EXPECT_EQ(Records[Index].GetObjectIndex(), Index);
    }
    EXPECT_EQ(Table.GetLastPermanentIndex(), 4);
    EXPECT_EQ(Table.GetFirstCollectedIndex(), 5);
    EXPECT_TRUE(Table.IsPermanent(&Records[2]));

    // A freed permanent slot stays empty for ever.
    Table.FreeIndex(&Records[2]);
    EXPECT_EQ(Table.GetObject(2), nullptr);
    // The freed permanent slot never reaches the free list, so the count stays 0.
    EXPECT_EQ(Table.GetNumFreeIndices(), 0);

    Table.ClosePermanentRange();
    EXPECT_FALSE(Table.IsPermanentRangeOpen());
    // Closing leaves the boundary where the allocations put it, so the next record takes 5, the
    // first collected index.
    EXPECT_EQ(Table.GetFirstCollectedIndex(), 5);
    Table.AllocateIndex(&Records[5]);
    EXPECT_EQ(Records[5].GetObjectIndex(), 5);
    EXPECT_FALSE(Table.IsPermanent(&Records[5]));
}

TEST(ObjectArrayTest, CollectedIndicesAreReusedLastFreedFirst)
{
    FObjectTable Table;
    Table.ClosePermanentRange();
    EXPECT_EQ(Table.GetFirstCollectedIndex(), 0);
    FTestRecord Records[12];
    for (int32 Index = 0; Index < 10; ++Index)
    {
        Table.AllocateIndex(&Records[Index]);
    }
    Table.FreeIndex(&Records[7]);
    Table.FreeIndex(&Records[9]);
    FTestRecord& First = Records[10];
    FTestRecord& Second = Records[11];
    Table.AllocateIndex(&First);
    Table.AllocateIndex(&Second);
    // Freeing 7 and then 9 hands them back as 9 and then 7. Num stays 10 because both slots are
    // filled again.
    EXPECT_EQ(First.GetObjectIndex(), 9);
    EXPECT_EQ(Second.GetObjectIndex(), 7);
    EXPECT_EQ(Table.GetObject(9), &First);
    EXPECT_EQ(Table.Num(), 10);
}

TEST(ObjectArrayTest, ListenersAreToldOnceEvenWhenOneRemovesItself)
{
    FObjectTable Table;
    Table.ClosePermanentRange();
    FRecordingCreateListener Created;
    FRecordingDeleteListener SelfRemoving(Table, true);
    FRecordingDeleteListener Staying(Table, false);
    Table.AddCreateListener(&Created);
    Table.AddDeleteListener(&SelfRemoving);
    Table.AddDeleteListener(&Staying);

    FTestRecord A, B;
    Table.AllocateIndex(&A);
    Table.AllocateIndex(&B);
    Table.FreeIndex(&A);
    Table.FreeIndex(&B);

    ASSERT_EQ(Created.Indices.Num(), 2);
    EXPECT_EQ(Created.Indices[1], 1);
    // SelfRemoving dropped out during A's free (index 0), while Staying still heard B's free
    // (index 1).
    ASSERT_EQ(SelfRemoving.Indices.Num(), 1);
    EXPECT_EQ(SelfRemoving.Indices[0], 0);
    ASSERT_EQ(Staying.Indices.Num(), 2);
    EXPECT_EQ(Staying.Indices[1], 1);

    // Removing an absent listener is ignored.
    Table.RemoveDeleteListener(&SelfRemoving);
}

TEST(ObjectArrayTest, ClearingAnyFlagMasksTheUndefinedBits)
{
    struct FCase
    {
        uint32 Start;
        EObjectFlags Cleared;
        uint32 Expected;
    };
    const FCase Cases[] = {
        {0xFF001000u, RF_NeedPostLoad, 0x0u},
        {0xFF000041u, RF_Public, 0x40u},
        {0x00FFFFFFu, RF_NoFlags, 0x00FFFFFFu},
    };
    // Each case loads a raw start value into a fresh record, clears one flag and compares the
    // whole raw word, so every other bit is checked too.
    for (const FCase& Case : Cases)
    {
        FTestRecord Record;
        Record.SetFlags(EObjectFlags(Case.Start));
        Record.ClearFlags(Case.Cleared);
        EXPECT_EQ(uint32(Record.GetFlags()), Case.Expected) << std::hex << Case.Start;
    }
}

TEST(ObjectArrayTest, PoolPlacesRequestsOnSixteenBytesAndFallsBackToTheHeap)
{
    FObjectMemoryAllocator Allocator;
    Allocator.AllocatePermanentObjectPool(128);
    const uint8* Start = Allocator.GetPoolStart();
    ASSERT_EQ(UPTRINT(Start) % 16, 0u);

    void* First = Allocator.Allocate(8, 8, true);
    EXPECT_EQ(First, Start);
    // The 8-byte block ends at offset 8, but the next request starts at the next 16-byte boundary,
    // 16, and ends at 16 + 40 = 56.
    void* Second = Allocator.Allocate(40, 8, true);
    EXPECT_EQ(static_cast<uint8*>(Second), Start + 16);
    EXPECT_EQ(Allocator.GetPoolTail(), Start + 56);
    EXPECT_TRUE(Allocator.ResidesInPermanentPool(Second));

    // Too large for the rest of the pool: heap memory, only the exceeded tail moves.
    void* Heap = Allocator.Allocate(100, 8, true);
    EXPECT_FALSE(Allocator.ResidesInPermanentPool(Heap));
    EXPECT_EQ(Allocator.GetPoolTail(), Start + 56);
    // Only 128 - 56 = 72 bytes remain, too few for 100, so the block comes from the heap and the
    // tail stays put. The required size is the tail rounded up to 64 plus 100, giving 164.
    EXPECT_EQ(Allocator.GetRequiredPoolSize(), SIZE_T(64 + 100));

    // Without permission the pool is never used.
    void* NotPermanent = Allocator.Allocate(8, 8, false);
    EXPECT_FALSE(Allocator.ResidesInPermanentPool(NotPermanent));

    Allocator.Free(Second);
    // Freeing a pool block does not move the tail back.
    EXPECT_EQ(Allocator.GetPoolTail(), Start + 56);
    Allocator.Free(Heap);
    Allocator.Free(NotPermanent);
    // The allocator never gives its pool back; this one is the test's own.
    FMemory::Free(const_cast<uint8*>(Start));
}
