// Tests of the grapheme, line and word boundary iterators over mixed scripts, and of the
// pool that owns their ICU iterators. The pool is process-wide: each test makes sure one
// exists, and the test that tears it down makes a new one before it ends.
#include "CoreTestHelpers.h"

#include "Containers/Array.h"
#include "Internationalization/BreakIteratorPool.h"
#include "Internationalization/IcuBoundaryIterator.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
    class BreakIterator : public testing::Test
    {
    protected:
        void SetUp() override
        {
            CreateBreakIteratorPool();
            ASSERT_NE(FBreakIteratorPool::Get(), nullptr);
        }
    };

    // Every boundary from the start, the start itself included.
    TArray<int32> Boundaries(FIcuBoundaryIterator& Iterator, const FString& Text)
    {
        TArray<int32> Result;
        Iterator.SetString(Text);
        for (int32 Position = Iterator.ResetToBeginning(); Position != INDEX_NONE; Position = Iterator.MoveToNext())
        {
            Result.Add(Position);
        }
        return Result;
    }

    std::string Describe(const TArray<int32>& Positions)
    {
        std::string Result;
        for (int32 Position : Positions)
        {
            Result += std::to_string(Position) + " ";
        }
        return Result;
    }
}

TEST_F(BreakIterator, GraphemesOverMixedScripts)
{
    TSharedPtr<FIcuBoundaryIterator> Iterator = FIcuBoundaryIterator::MakeGraphemeIterator();
    ASSERT_TRUE(Iterator.IsValid());
    struct FCase { const TCHAR* Text; TArray<int32> Expected; };
    const FCase Cases[] = {
        { TEXT("abc"), { 0, 1, 2, 3 } },
        { TEXT("e\u0301x"), { 0, 2, 3 } },                         // combining accent
        { TEXT("a\U0001F600b"), { 0, 1, 3, 4 } },                   // surrogate pair
        { TEXT("\u1100\u1161\u11A8z"), { 0, 3, 4 } },               // Hangul jamo syllable
        { TEXT("\U0001F1E9\U0001F1EA!"), { 0, 4, 5 } },             // regional-indicator flag
        { TEXT("\r\nq"), { 0, 2, 3 } },
        { TEXT(""), { 0 } },
    };
    for (const FCase& C : Cases)
    {
        const TArray<int32> Actual = Boundaries(*Iterator, FString(C.Text));
        EXPECT_EQ(Actual, C.Expected) << Describe(Actual);
    }
}

TEST_F(BreakIterator, WordsOverMixedScripts)
{
    TSharedPtr<FIcuBoundaryIterator> Iterator = FIcuBoundaryIterator::MakeWordIterator();
    struct FCase { const TCHAR* Text; TArray<int32> Expected; };
    const FCase Cases[] = {
        { TEXT("Hello world"), { 0, 5, 6, 11 } },
        { TEXT("can't stop."), { 0, 5, 6, 10, 11 } },
        { TEXT("\u041F\u0440\u0438\u0432\u0435\u0442 \u043C\u0438\u0440"), { 0, 6, 7, 10 } },   // Cyrillic
        { TEXT("abc \u0645\u0631\u062D\u0628\u0627 1.5"), { 0, 3, 4, 9, 10, 13 } },               // Arabic, number
    };
    for (const FCase& C : Cases)
    {
        const TArray<int32> Actual = Boundaries(*Iterator, FString(C.Text));
        EXPECT_EQ(Actual, C.Expected) << Describe(Actual);
    }
}

TEST_F(BreakIterator, LineBreakOpportunities)
{
    TSharedPtr<FIcuBoundaryIterator> Iterator = FIcuBoundaryIterator::MakeLineIterator();
    struct FCase { const TCHAR* Text; TArray<int32> Expected; };
    const FCase Cases[] = {
        { TEXT("Hello world"), { 0, 6, 11 } },
        { TEXT("\u65E5\u672C\u8A9E"), { 0, 1, 2, 3 } },             // each ideograph may break
        { TEXT("well-known"), { 0, 5, 10 } },
        { TEXT("ab\u00A0cd ef"), { 0, 6, 8 } },                      // no break at a no-break space
    };
    for (const FCase& C : Cases)
    {
        const TArray<int32> Actual = Boundaries(*Iterator, FString(C.Text));
        EXPECT_EQ(Actual, C.Expected) << Describe(Actual);
    }
}

TEST_F(BreakIterator, MovesAroundPositions)
{
    TSharedPtr<FIcuBoundaryIterator> Iterator = FIcuBoundaryIterator::MakeWordIterator();
    Iterator->SetString(FString(TEXT("one two three")));
    EXPECT_EQ(Iterator->GetCurrentPosition(), 0);
    EXPECT_EQ(Iterator->ResetToEnd(), 13);
    EXPECT_EQ(Iterator->MoveToPrevious(), 8);
    EXPECT_EQ(Iterator->MoveToCandidateBefore(5), 4);
    EXPECT_EQ(Iterator->GetCurrentPosition(), 4);
    EXPECT_EQ(Iterator->MoveToCandidateAfter(5), 7);
    EXPECT_EQ(Iterator->MoveToCandidateAfter(13), INDEX_NONE);
    EXPECT_EQ(Iterator->ResetToBeginning(), 0);
    EXPECT_EQ(Iterator->MoveToPrevious(), INDEX_NONE);

    // The iterator walks its own copy: the caller's string may go away.
    {
        FString Temporary(TEXT("ab cd"));
        Iterator->SetString(Temporary);
    }
    EXPECT_EQ(Iterator->MoveToCandidateAfter(0), 2);

    Iterator->ClearString();
    EXPECT_EQ(Iterator->ResetToBeginning(), 0);
    EXPECT_EQ(Iterator->MoveToNext(), INDEX_NONE);
}

TEST_F(BreakIterator, EachIteratorHasItsOwnIcuIterator)
{
    FBreakIteratorPool* Pool = FBreakIteratorPool::Get();
    const int32 Before = Pool->Num();
    TSharedPtr<FIcuBoundaryIterator> First = FIcuBoundaryIterator::MakeWordIterator();
    TSharedPtr<FIcuBoundaryIterator> Second = FIcuBoundaryIterator::MakeWordIterator();
    EXPECT_EQ(Pool->Num(), Before + 2);

    First->SetString(FString(TEXT("alpha beta")));
    Second->SetString(FString(TEXT("x y")));
    EXPECT_EQ(First->MoveToCandidateAfter(0), 5) << "texts are not shared";

    First.Reset();
    EXPECT_EQ(Pool->Num(), Before + 1);
    EXPECT_TRUE(Second->IsAlive());
    EXPECT_EQ(Second->MoveToCandidateAfter(0), 1);
    Second.Reset();
    EXPECT_EQ(Pool->Num(), Before);
}

TEST_F(BreakIterator, IteratorOutlivesThePool)
{
    TSharedPtr<FIcuBoundaryIterator> Iterator = FIcuBoundaryIterator::MakeLineIterator();
    Iterator->SetString(FString(TEXT("a b")));
    ASSERT_TRUE(Iterator->IsAlive());

    DestroyBreakIteratorPool();
    EXPECT_EQ(FBreakIteratorPool::Get(), nullptr);
    EXPECT_FALSE(Iterator->IsAlive());
    EXPECT_EQ(Iterator->ResetToBeginning(), INDEX_NONE);
    EXPECT_EQ(Iterator->MoveToNext(), INDEX_NONE);
    DestroyBreakIteratorPool();   // nothing to destroy

    // Without a pool a factory still gives an iterator, one that finds nothing.
    TSharedPtr<FIcuBoundaryIterator> Orphan = FIcuBoundaryIterator::MakeWordIterator();
    ASSERT_TRUE(Orphan.IsValid());
    EXPECT_EQ(Orphan->ResetToBeginning(), INDEX_NONE);

    // A handle from the old pool never reaches an iterator of a new one.
    CreateBreakIteratorPool();
    TSharedPtr<FIcuBoundaryIterator> Fresh = FIcuBoundaryIterator::MakeLineIterator();
    EXPECT_FALSE(Iterator->IsAlive());
    EXPECT_TRUE(Fresh->IsAlive());
    const int32 Count = FBreakIteratorPool::Get()->Num();
    Iterator.Reset();
    Orphan.Reset();
    EXPECT_EQ(FBreakIteratorPool::Get()->Num(), Count) << "stale destructors remove nothing";
}

TEST_F(BreakIterator, FactoriesAndDestructorsOnSeveralThreads)
{
    FBreakIteratorPool* Pool = FBreakIteratorPool::Get();
    const int32 Before = Pool->Num();
    std::vector<std::thread> Threads;
    for (int32 ThreadIndex = 0; ThreadIndex < 4; ++ThreadIndex)
    {
        Threads.emplace_back([]
        {
            for (int32 Round = 0; Round < 25; ++Round)
            {
                TSharedPtr<FIcuBoundaryIterator> Grapheme = FIcuBoundaryIterator::MakeGraphemeIterator();
                TSharedPtr<FIcuBoundaryIterator> Word = FIcuBoundaryIterator::MakeWordIterator();
                Word->SetString(FString(TEXT("ab cd")));
                EXPECT_EQ(Word->MoveToCandidateAfter(0), 2);
            }
        });
    }
    for (std::thread& Thread : Threads)
    {
        Thread.join();
    }
    EXPECT_EQ(Pool->Num(), Before);
}
