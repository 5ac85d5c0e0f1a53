#include "UObject/WeakObjectPtr.h"
#include "UObject/WeakObjectPtrTemplates.h"
#include "UObject/UObjectAnnotation.h"
#include "UObject/UObjectMarks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

// A private manager: the numbering starts fresh and the process-wide one stays untouched.
TEST(ObjectSerialNumbers, AllocatesFromAfterStartAndResetsOnDelete)
{
    FObjectSerialNumbers Serials;
    EXPECT_EQ(Serials.Get(5), 0);                 // no block yet
    EXPECT_EQ(Serials.GetOrAllocate(5), 1001);
    EXPECT_EQ(Serials.GetOrAllocate(7), 1002);
    EXPECT_EQ(Serials.GetOrAllocate(5), 1001);    // stable while the object lives
    EXPECT_EQ(Serials.Get(6), 0);                 // block exists, entry does not

    Serials.OnObjectDeleted(nullptr, 5);
    EXPECT_EQ(Serials.Get(5), 0);
    EXPECT_EQ(Serials.GetOrAllocate(5), 1003);    // never reused
    Serials.OnObjectDeleted(nullptr, 20000000);   // no block there: nothing happens
    EXPECT_EQ(Serials.Get(20000000), 0);
}

TEST(ObjectSerialNumbers, LargestIndexWorks)
{
    FObjectSerialNumbers Serials;
    const int32 Largest = 4096 * 16384 - 1;
    EXPECT_EQ(Serials.GetOrAllocate(Largest), 1001);
    EXPECT_EQ(Serials.Get(Largest), 1001);
}

TEST(ObjectSerialNumbersDeathTest, IndexPastTheLastBlockIsFatal)
{
    FObjectSerialNumbers Serials;
    EXPECT_EXIT(Serials.GetOrAllocate(4096 * 16384), testing::ExitedWithCode(3),
                "Index:67108864\\] exceeds maximum number of UObjects, \\[Block:4096\\]");
    EXPECT_EXIT(Serials.Get(4096 * 16384), testing::ExitedWithCode(3), "increase MAX_SERIAL_NUMBER_BLOCKS");
    EXPECT_EXIT(Serials.OnObjectDeleted(nullptr, -1), testing::ExitedWithCode(3), "exceeds maximum number");
}

// Threads racing on the same indices must agree on one serial number per index and never
// hand out the same number twice.
TEST(ObjectSerialNumbers, ConcurrentAllocationAgrees)
{
    FObjectSerialNumbers Serials;
    constexpr int32 NumThreads = 4;
    constexpr int32 NumIndices = 2000;
    std::vector<std::vector<int32>> Results(NumThreads, std::vector<int32>(NumIndices));
    std::atomic<int32> Ready{0};
    std::vector<std::thread> Threads;
    for (int32 T = 0; T < NumThreads; ++T)
    {
        Threads.emplace_back([&, T]() {
            Ready.fetch_add(1);
            while (Ready.load() < NumThreads)
            {
            }
            for (int32 I = 0; I < NumIndices; ++I)
            {
                // Spread over several blocks so the block installation races too.
                Results[T][I] = Serials.GetOrAllocate(I * 50);
            }
        });
    }
    for (std::thread& Thread : Threads)
    {
        Thread.join();
    }
    // A thread that loses the race for a slot discards the number it drew, so numbers may
    // be skipped; they are never given to two slots.
    std::set<int32> Seen;
    for (int32 I = 0; I < NumIndices; ++I)
    {
        for (int32 T = 1; T < NumThreads; ++T)
        {
            ASSERT_EQ(Results[T][I], Results[0][I]) << "index " << I * 50;
        }
        const int32 Serial = Results[0][I];
        ASSERT_GT(Serial, 1000);
        ASSERT_LE(Serial, 1000 + NumIndices * NumThreads);
        ASSERT_TRUE(Seen.insert(Serial).second) << "serial " << Serial << " given twice";
    }
}

TEST(WeakObjectPtr, NeverSetPointerIsNullAndNotDangling)
{
    FWeakObjectPtr Ptr;
    EXPECT_EQ(Ptr.Get(), nullptr);
    EXPECT_FALSE(Ptr.IsValid());
    EXPECT_FALSE(Ptr.IsValid(true, true));
    EXPECT_FALSE(Ptr.IsDangling());
    EXPECT_EQ(sizeof(FWeakObjectPtr), 8u);
    EXPECT_EQ(sizeof(TWeakObjectPtr<UObject>), 8u);
}

// Annotations keyed by address only compare the pointers, so these tests use addresses
// of plain storage that stands for objects.
namespace
{
    struct FFakeObjects
    {
        alignas(16) unsigned char Storage[4][16];
        const UObjectBase* Get(int32 Index) const { return reinterpret_cast<const UObjectBase*>(Storage[Index]); }
    };
}

TEST(ObjectMarks, SetClearAndClearAll)
{
    FFakeObjects Objects{};
    const UObjectBase* A = Objects.Get(0);
    const UObjectBase* B = Objects.Get(1);
    ClearMarksOnAllObjects();
    EXPECT_EQ(GetNumMarkedObjects(), 0);

    SetObjectMarks(A, 16);
    EXPECT_TRUE(HasAnyObjectMarks(A, 16));
    EXPECT_FALSE(HasAnyObjectMarks(B, 16));
    ClearObjectMarks(A, 16);
    EXPECT_FALSE(HasAnyObjectMarks(A, 16));
    EXPECT_EQ(GetNumMarkedObjects(), 0);   // the entry is gone, not kept with 0

    SetObjectMarks(A, 1 | 4);
    SetObjectMarks(B, 4);
    ClearMarksOnAllObjects(4);
    EXPECT_EQ(GetObjectMarks(A), 1u);
    EXPECT_FALSE(HasAnyObjectMarks(B, OBJECTMARK_ALLMARKS));
    EXPECT_EQ(GetNumMarkedObjects(), 1);
    ClearMarksOnAllObjects();
    EXPECT_EQ(GetNumMarkedObjects(), 0);
    EXPECT_EQ(GetObjectMarks(A), 0u);      // the cached answer was dropped too
}

TEST(ObjectAnnotation, SparseAddRemoveAndTake)
{
    FFakeObjects Objects{};
    FObjectAnnotationSparse<uint32> Annotation;
    Annotation.AddAnnotation(Objects.Get(0), 7u);
    EXPECT_EQ(Annotation.GetAnnotation(Objects.Get(0)), 7u);
    EXPECT_EQ(Annotation.GetAnnotation(Objects.Get(1)), 0u);
    Annotation.AddAnnotation(Objects.Get(0), 0u);   // the default removes the entry
    EXPECT_EQ(Annotation.GetAnnotationMap().Num(), 0);
    Annotation.AddAnnotation(Objects.Get(1), 3u);
    EXPECT_EQ(Annotation.GetAndRemoveAnnotation(Objects.Get(1)), 3u);
    EXPECT_EQ(Annotation.GetAndRemoveAnnotation(Objects.Get(1)), 0u);
}

TEST(ObjectAnnotation, SearchableFindsTheHolderOfAValue)
{
    FFakeObjects Objects{};
    FObjectAnnotationSparseSearchable<uint32> Annotation;
    Annotation.AddAnnotation(Objects.Get(0), 11u);
    Annotation.AddAnnotation(Objects.Get(1), 12u);
    EXPECT_EQ(Annotation.Find(11u), Objects.Get(0));
    EXPECT_EQ(Annotation.Find(12u), Objects.Get(1));

    Annotation.AddAnnotation(Objects.Get(0), 13u);  // replaced: the old value finds nothing
    EXPECT_EQ(Annotation.Find(11u), nullptr);
    EXPECT_EQ(Annotation.Find(13u), Objects.Get(0));

    Annotation.OnObjectDeleted(Objects.Get(1), 0);
    EXPECT_EQ(Annotation.Find(12u), nullptr);
    EXPECT_EQ(Annotation.GetAnnotation(Objects.Get(1)), 0u);

    Annotation.RemoveAllAnnotations();
    EXPECT_EQ(Annotation.Find(13u), nullptr);
}

TEST(ObjectAnnotation, DenseGrowsOnlyForValues)
{
    FObjectAnnotationDense<int32> Annotation;
    Annotation.AddAnnotation(4, 0);        // default beyond the end: no growth
    EXPECT_EQ(Annotation.Num(), 0);
    Annotation.AddAnnotation(4, 9);
    EXPECT_EQ(Annotation.Num(), 5);
    EXPECT_EQ(Annotation.GetAnnotation(4), 9);
    EXPECT_EQ(Annotation.GetAnnotation(2), 0);
    EXPECT_EQ(Annotation.GetAnnotation(100), 0);
    Annotation.OnObjectDeleted(nullptr, 4);
    EXPECT_EQ(Annotation.GetAnnotation(4), 0);
    Annotation.OnObjectDeleted(nullptr, 100);  // outside the array: ignored
    EXPECT_EQ(Annotation.Num(), 5);
}
