// Tests of the grapheme, line and word boundary iterators over mixed scripts, and of the
// manager that owns their ICU iterators. The manager is process-wide: each test makes sure one
// exists, and the test that tears it down makes a new one before it ends.
#include "CoreTestHelpers.h"

#include "Containers/Array.h"
#include "Internationalization/IcuBoundaryIteratorManager.h"
#include "Internationalization/Culture.h"
#include "Internationalization/IcuBoundaryIterator.h"
#include "Internationalization/Text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
    // SetUp runs before every test, including after a test that destroyed the manager; ASSERT_NE
    // stops a test that would otherwise run with no manager.
    class BreakIterator : public testing::Test
    {
    protected:
        void SetUp() override
        {
            CreateBoundaryIteratorManager();
            ASSERT_NE(FIcuBoundaryIteratorManager::Get(), nullptr);
        }
    };

    // Every boundary from the start, the start itself included.
    TArray<int32> Boundaries(FIcuBoundaryIterator& Iterator, const FString& Text)
    {
        TArray<int32> Result;
        Iterator.SetText(Text);
        // MoveToStart gives the first position and MoveNext gives the later ones until INDEX_NONE,
        // so even empty text yields the single boundary 0.
        for (int32 Position = Iterator.MoveToStart(); Position != INDEX_NONE; Position = Iterator.MoveNext())
        {
            Result.Add(Position);
        }
        return Result;
    }

    // Turns positions into "0 3 7 " for failure messages.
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
    // Positions count UTF-16 code units: the surrogate pair takes 2, so its cluster runs from 1 to
    // 3; the flag's two indicators take 4; CR LF forms one cluster.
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
    // Word boundaries also surround spaces and punctuation: "can't" stays whole (0 to 5), and the
    // number 1.5 is one segment from 10 to 13.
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
    // A break opportunity falls after the trailing space, not before the next word: "Hello " ends
    // at 6, and after the hyphen the break is at 5.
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

TEST_F(BreakIterator, OneMixedScriptText)
{
    // Latin, Cyrillic, Arabic, a combining accent and punctuation in one text:
    // H0 i1 _2 m3 i4 r5 _6 (Arabic 7-11) _12 e13 accent14 !15
    const FString Text(TEXT("Hi \u043C\u0438\u0440 \u0645\u0631\u062D\u0628\u0627 e\u0301!"));
    struct FCase { const char* Kind; TSharedPtr<FIcuBoundaryIterator> Iterator; TArray<int32> Expected; };
    // Grapheme boundaries skip 14 because the accent joins the e at 13; line breaks fall after
    // each space, at 3, 7 and 13; 16 is the end.
    const FCase Cases[] = {
        { "grapheme", FIcuBoundaryIterator::MakeGraphemeIterator(), { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16 } },
        { "word",     FIcuBoundaryIterator::MakeWordIterator(),     { 0, 2, 3, 6, 7, 12, 13, 15, 16 } },
        { "line",     FIcuBoundaryIterator::MakeLineIterator(),     { 0, 3, 7, 13, 16 } },
    };
    for (const FCase& C : Cases)
    {
        const TArray<int32> Actual = Boundaries(*C.Iterator, Text);
        EXPECT_EQ(Actual, C.Expected) << C.Kind << ": " << Describe(Actual);
    }
}

TEST_F(BreakIterator, EveryTextFormIsCopiedWhole)
{
    TSharedPtr<FIcuBoundaryIterator> Iterator = FIcuBoundaryIterator::MakeWordIterator();

    // The length only sizes the copy: the iterator still sees the text up to its terminator.
    TCHAR Buffer[] = TEXT("ab cd ef");
    // Changing Buffer after SetText has no effect: the end stays at 8, the full text length, not 2
    // or 0.
    Iterator->SetText(Buffer, 2);
    Buffer[0] = TEXT('X');
    Buffer[1] = 0;
    EXPECT_EQ(Iterator->GetPosition(), 0);
    EXPECT_EQ(Iterator->MoveToEnd(), 8);

    Iterator->SetText(FText::FromString(FString(TEXT("one two"))));
    EXPECT_EQ(Iterator->GetPosition(), 0);
    // The first word "one" ends at 3.
    EXPECT_EQ(Iterator->MoveToBoundaryAfter(0), 3);
    EXPECT_EQ(Iterator->MoveToEnd(), 7);

    // Null with zero length acts as empty text: a start at 0 and nothing after it.
    Iterator->SetText(nullptr, 0);
    EXPECT_EQ(Iterator->MoveToStart(), 0);
    EXPECT_EQ(Iterator->MoveNext(), INDEX_NONE);

    // New text starts the iterator over, wherever it stood.
    Iterator->SetText(FString(TEXT("xy z")));
    Iterator->MoveToEnd();
    Iterator->SetText(FString(TEXT("pq rs")));
    EXPECT_EQ(Iterator->GetPosition(), 0);
    Iterator->MoveToEnd();
    Iterator->ClearText();
    EXPECT_EQ(Iterator->GetPosition(), 0);
}

TEST_F(BreakIterator, MovesAroundPositions)
{
    TSharedPtr<FIcuBoundaryIterator> Iterator = FIcuBoundaryIterator::MakeWordIterator();
    // In "one two three" the end is 13, the last word starts at 8, "two" starts at 4 and ends at
    // 7; nothing lies after the end or before the start.
    Iterator->SetText(FString(TEXT("one two three")));
    EXPECT_EQ(Iterator->GetPosition(), 0);
    EXPECT_EQ(Iterator->MoveToEnd(), 13);
    EXPECT_EQ(Iterator->MovePrevious(), 8);
    EXPECT_EQ(Iterator->MoveToBoundaryBefore(5), 4);
    EXPECT_EQ(Iterator->GetPosition(), 4);
    EXPECT_EQ(Iterator->MoveToBoundaryAfter(5), 7);
    EXPECT_EQ(Iterator->MoveToBoundaryAfter(13), INDEX_NONE);
    EXPECT_EQ(Iterator->MoveToStart(), 0);
    EXPECT_EQ(Iterator->MovePrevious(), INDEX_NONE);

    // The iterator walks its own copy: the caller's string may go away.
    {
        FString Temporary(TEXT("ab cd"));
        Iterator->SetText(Temporary);
    }
    EXPECT_EQ(Iterator->MoveToBoundaryAfter(0), 2);

    Iterator->ClearText();
    EXPECT_EQ(Iterator->MoveToStart(), 0);
    EXPECT_EQ(Iterator->MoveNext(), INDEX_NONE);
}

TEST_F(BreakIterator, EachIteratorHasItsOwnIcuIterator)
{
    FIcuBoundaryIteratorManager* Manager = FIcuBoundaryIteratorManager::Get();
    // Num counts the manager's live ICU iterators: each factory call adds one and destroying an
    // iterator removes it.
    const int32 Before = Manager->Num();
    TSharedPtr<FIcuBoundaryIterator> First = FIcuBoundaryIterator::MakeWordIterator();
    TSharedPtr<FIcuBoundaryIterator> Second = FIcuBoundaryIterator::MakeWordIterator();
    EXPECT_EQ(Manager->Num(), Before + 2);

    First->SetText(FString(TEXT("alpha beta")));
    Second->SetText(FString(TEXT("x y")));
    EXPECT_EQ(First->MoveToBoundaryAfter(0), 5) << "texts are not shared";

    // Dropping the only reference destroys First, which takes its entry off the manager without
    // touching Second's.
    First.Reset();
    EXPECT_EQ(Manager->Num(), Before + 1);
    EXPECT_TRUE(Second->IsAlive());
    EXPECT_EQ(Second->MoveToBoundaryAfter(0), 1);
    Second.Reset();
    EXPECT_EQ(Manager->Num(), Before);
}

TEST_F(BreakIterator, IteratorOutlivesTheManager)
{
    TSharedPtr<FIcuBoundaryIterator> Iterator = FIcuBoundaryIterator::MakeLineIterator();
    Iterator->SetText(FString(TEXT("a b")));
    ASSERT_TRUE(Iterator->IsAlive());

    // After the manager goes, the handle is dead and every move gives INDEX_NONE; the second
    // destroy call finds nothing and is allowed.
    DestroyBoundaryIteratorManager();
    EXPECT_EQ(FIcuBoundaryIteratorManager::Get(), nullptr);
    EXPECT_FALSE(Iterator->IsAlive());
    EXPECT_EQ(Iterator->MoveToStart(), INDEX_NONE);
    EXPECT_EQ(Iterator->MoveNext(), INDEX_NONE);
    DestroyBoundaryIteratorManager();   // nothing to destroy

    // Without a manager a factory still gives an iterator, one that finds nothing.
    TSharedPtr<FIcuBoundaryIterator> Orphan = FIcuBoundaryIterator::MakeWordIterator();
    ASSERT_TRUE(Orphan.IsValid());
    EXPECT_EQ(Orphan->MoveToStart(), INDEX_NONE);

    // A handle from the old manager never reaches an iterator of a new one.
    CreateBoundaryIteratorManager();
    TSharedPtr<FIcuBoundaryIterator> Fresh = FIcuBoundaryIterator::MakeLineIterator();
    EXPECT_FALSE(Iterator->IsAlive());
    EXPECT_TRUE(Fresh->IsAlive());
    // Count is taken before the stale iterators are destroyed, so an equal count afterwards shows
    // that their destructors left the new manager's entries alone.
    const int32 Count = FIcuBoundaryIteratorManager::Get()->Num();
    Iterator.Reset();
    Orphan.Reset();
    EXPECT_EQ(FIcuBoundaryIteratorManager::Get()->Num(), Count) << "stale destructors remove nothing";
}

TEST_F(BreakIterator, FactoriesAndDestructorsOnSeveralThreads)
{
    FIcuBoundaryIteratorManager* Manager = FIcuBoundaryIteratorManager::Get();
    const int32 Before = Manager->Num();
    std::vector<std::thread> Threads;
    for (int32 ThreadIndex = 0; ThreadIndex < 4; ++ThreadIndex)
    {
        // Four threads each create and destroy 50 iterators; once all threads are joined, every
        // registration must have been removed again.
        Threads.emplace_back([]
        {
            for (int32 Round = 0; Round < 25; ++Round)
            {
                TSharedPtr<FIcuBoundaryIterator> Grapheme = FIcuBoundaryIterator::MakeGraphemeIterator();
                TSharedPtr<FIcuBoundaryIterator> Word = FIcuBoundaryIterator::MakeWordIterator();
                Word->SetText(FString(TEXT("ab cd")));
                EXPECT_EQ(Word->MoveToBoundaryAfter(0), 2);
            }
        });
    }
    for (std::thread& Thread : Threads)
    {
        Thread.join();
    }
    EXPECT_EQ(Manager->Num(), Before);
}

TEST(BreakIteratorDeathTest, CultureServiceOwnsTheManager)
{
    // In a child process: shutting the culture service down must not disturb other tests.
    EXPECT_EXIT(
        {
            bool bOk = FCultureService::Get()->IsReady() && FIcuBoundaryIteratorManager::Get() != nullptr;
            TSharedPtr<FIcuBoundaryIterator> Iterator = FIcuBoundaryIterator::MakeLineIterator();
            bOk = bOk && Iterator->IsAlive();
            FCultureService::Shutdown();
            bOk = bOk && FIcuBoundaryIteratorManager::Get() == nullptr && !Iterator->IsAlive();
            bOk = bOk && FCultureService::Get()->IsReady() && FIcuBoundaryIteratorManager::Get() != nullptr;
            Iterator = FIcuBoundaryIterator::MakeLineIterator();
            Iterator->SetText(FString(TEXT("a b")));
            bOk = bOk && Iterator->MoveNext() == 2;
            std::exit(bOk ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
