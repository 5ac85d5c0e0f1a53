/*
 * Tests FString and the string converters, mostly from case tables compared with EXPECT_TEXT_EQ,
 * and often checks the character array behind a string as well. Those array checks pin the storage
 * rules: a string built from an empty literal has no storage, a nonempty string holds its length
 * plus one zero terminator, and a Printf result is allocated at exactly that size. Repeated builds
 * inputs and Joined flattens split results into one '|'-separated value. The converter tests tell
 * inline from heap storage by checking whether the returned pointer lies inside the object's own
 * bytes.
 */
#include "Containers/String.h"
#include "Containers/StringConv.h"
#include "CoreTestHelpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace
{
    // Appends Character Count times; a Count of 0 or less gives an empty string.
    FString Repeated(TCHAR Character, int32 Count)
    {
        FString Result;
        for (int32 Index = 0; Index < Count; ++Index)
        {
            Result.AppendChar(Character);
        }
        return Result;
    }

    // The pieces joined with '|' so that a whole split reads as one value.
    FString Joined(const TArray<FString>& Pieces)
    {
        FString Result;
        for (int32 Index = 0; Index < Pieces.Num(); ++Index)
        {
            // '|' goes only between pieces, so {"a", "", "b"} gives "a||b" and an empty array
            // gives an empty string.
            if (Index > 0)
            {
                Result += TEXT("|");
            }
            Result += Pieces[Index];
        }
        return Result;
    }
}

TEST(String, EmptyForms)
{
    const FString Default;
    // A null pointer, an empty literal, the default and a lone terminator must all behave as the
    // same empty string.
    const FString FromNull(static_cast<const TCHAR*>(nullptr));
    const FString FromEmpty(TEXT(""));
    FString TerminatorOnly;
    // An array holding only the zero character: length 0 even though the array is not empty.
    TerminatorOnly.GetCharArray().Add(0);
    const FString* Forms[] = { &Default, &FromNull, &FromEmpty, &TerminatorOnly };
    for (const FString* S : Forms)
    {
        EXPECT_TRUE(S->IsEmpty());
        EXPECT_EQ(S->Len(), 0);
        // Dereferencing yields a valid pointer to a zero even when no storage exists.
        ASSERT_NE(**S, nullptr);
        EXPECT_EQ((**S)[0], 0);
        // Every empty form hashes like the case-insensitive hash of an empty literal.
        EXPECT_EQ(GetTypeHash(*S), FChecksums::StringHashIgnoreCase(TEXT("")));
    }
    EXPECT_EQ(FromEmpty.GetCharArray().Num(), 0); // no storage for the empty text
    EXPECT_EQ(FromEmpty.GetCharArray().Max(), 0);
}

TEST(String, ConstructionAndAccess)
{
    FString S(TEXT("Hello"));
    EXPECT_EQ(S.Len(), 5);
    // Five characters plus the terminator.
    EXPECT_EQ(S.GetCharArray().Num(), 6);
    EXPECT_EQ(S[1], TCHAR('e'));
    S[0] = 'J';
    EXPECT_TEXT_EQ(S, TEXT("Jello"));

    EXPECT_TEXT_EQ(FString("ascii"), TEXT("ascii"));
    // The count form takes only the first 3 characters; a count of 0 gives empty.
    EXPECT_TEXT_EQ(FString(3, TEXT("abcdef")), TEXT("abc"));
    EXPECT_TRUE(FString(0, TEXT("abc")).IsEmpty());

    // Copies are deep; moving leaves the source empty.
    FString Copy = S;
    Copy[0] = 'H';
    EXPECT_TEXT_EQ(S, TEXT("Jello"));
    FString Moved = std::move(Copy);
    EXPECT_TEXT_EQ(Moved, TEXT("Hello"));
    EXPECT_TRUE(Copy.IsEmpty());

    S = TEXT("other");
    EXPECT_TEXT_EQ(S, TEXT("other"));
    // The source points into S's own buffer, two characters in, and the result must still be
    // "her".
    S = *S + 2; // assigning a part of itself
    EXPECT_TEXT_EQ(S, TEXT("her"));
    // Assigning a null pointer empties the string.
    S = static_cast<const TCHAR*>(nullptr);
    EXPECT_TRUE(S.IsEmpty());
}

TEST(String, AppendAndConcatenate)
{
    FString S;
    S += TEXT("ab");
    S += FString(TEXT("cd"));
    S += TCHAR('e');
    S.AppendChar(0); // the zero character appends nothing
    // The count takes only 2 of the 3 characters.
    S.Append(TEXT("fgh"), 2);
    EXPECT_TEXT_EQ(S, TEXT("abcdefg"));
    // Seven characters plus one terminator: 8 entries.
    EXPECT_EQ(S.GetCharArray().Num(), 8);
    EXPECT_EQ(S.GetCharArray().Last(), 0);

    S.Append(*S, S.Len()); // appending itself survives the reallocation
    EXPECT_TEXT_EQ(S, TEXT("abcdefgabcdefg"));

    EXPECT_TEXT_EQ(FString(TEXT("x")) + FString(TEXT("y")), TEXT("xy"));
    EXPECT_TEXT_EQ(FString(TEXT("x")) + TEXT("y"), TEXT("xy"));
    EXPECT_TEXT_EQ(TEXT("x") + FString(TEXT("y")), TEXT("xy"));
    EXPECT_TEXT_EQ(FString() + TEXT(""), TEXT(""));

    FString Reserved;
    // Reserving 100 characters gives room for at least 101 entries, the extra one for the
    // terminator.
    Reserved.Reserve(100);
    EXPECT_GE(Reserved.GetCharArray().Max(), 101);
    Reserved += TEXT("z");
    Reserved.Reset();
    EXPECT_TRUE(Reserved.IsEmpty());
    // Empty releases all storage, so capacity drops to 0.
    Reserved.Empty();
    EXPECT_EQ(Reserved.GetCharArray().Max(), 0);
}

TEST(String, Substrings)
{
    const FString S(TEXT("abcdef"));
    struct FCase { FString Actual; const TCHAR* Expected; };
    // Out-of-range arguments clamp: negative counts give empty, counts past the end stop at the
    // end, and a negative start becomes 0 with the count unchanged, so Mid(-5, 2) gives "ab".
    const FCase Cases[] = {
        { S.Left(2), TEXT("ab") }, { S.Left(0), TEXT("") }, { S.Left(-3), TEXT("") }, { S.Left(99), TEXT("abcdef") },
        { S.Right(2), TEXT("ef") }, { S.Right(99), TEXT("abcdef") }, { S.Right(-1), TEXT("") },
        { S.Mid(2), TEXT("cdef") }, { S.Mid(2, 2), TEXT("cd") }, { S.Mid(-5, 2), TEXT("ab") }, { S.Mid(6), TEXT("") },
        { S.Mid(99, 3), TEXT("") }, { S.Mid(4, 99), TEXT("ef") }, { FString().Mid(1, 1), TEXT("") },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_TEXT_EQ(C.Actual, C.Expected);
    }
}

TEST(String, ComparisonsAndHash)
{
    const FString A(TEXT("Door"));
    const FString B(TEXT("dOOR"));
    // == ignores case, so "Door" equals "dOOR", "DOOR" and "door"; Equals and Compare take the
    // case mode as an argument.
    EXPECT_TRUE(A == B);
    EXPECT_TRUE(A == TEXT("DOOR"));
    EXPECT_TRUE(TEXT("door") == A);
    EXPECT_TRUE(A != TEXT("Doors"));
    EXPECT_TRUE(A.Equals(B, ESearchCase::IgnoreCase));
    EXPECT_FALSE(A.Equals(B, ESearchCase::CaseSensitive));
    EXPECT_TRUE(A.Equals(FString(TEXT("Door"))));
    // Strings equal when case is ignored must hash the same, so the hash ignores case too.
    EXPECT_EQ(GetTypeHash(A), GetTypeHash(B));
    EXPECT_NE(GetTypeHash(A), GetTypeHash(FString(TEXT("Doors"))));
    EXPECT_LT(A.Compare(FString(TEXT("Dp"))), 0);
    EXPECT_LT(A.Compare(B, ESearchCase::CaseSensitive), 0); // 'D' sorts before 'd'
    EXPECT_EQ(A.Compare(B, ESearchCase::IgnoreCase), 0);

    // Sorting agrees with equality: case does not order.
    TArray<FString> Names = { FString(TEXT("beta")), FString(TEXT("Alpha")), FString(TEXT("gamma")), FString(TEXT("ALPHB")) };
    // Ignoring case, "Alpha" sorts before "ALPHB" because 'a' precedes 'b' at the fifth letter; a
    // case-sensitive sort would put "ALPHB" first.
    Names.Sort();
    EXPECT_EQ(Joined(Names), FString(TEXT("Alpha|ALPHB|beta|gamma")));
    EXPECT_TRUE(Names.Contains(FString(TEXT("BETA"))));
}

TEST(String, PrintfGrowsPastTheStackBuffer)
{
    // Lengths around the 512-character stack buffer and the doubling heap buffers.
    for (const int32 Length : { 0, 1, 510, 511, 512, 600, 1023, 1024, 1500, 5000 })
    {
        const FString Body = Repeated('x', Length);
        const FString Result = FString::Printf(TEXT("<%s>"), *Body);
        // The two brackets add 2 to the length.
        ASSERT_EQ(Result.Len(), Length + 2) << Length;
        EXPECT_EQ(Result.GetCharArray().Num(), Length + 3) << Length;
        EXPECT_EQ(Result.GetCharArray().Max(), Length + 3) << Length; // exactly length + 1
        EXPECT_EQ(Result[0], TCHAR('<'));
        EXPECT_EQ(Result[Length + 1], TCHAR('>'));
        EXPECT_EQ(Result.FindChar('y'), INDEX_NONE);
    }
    // An empty result has no storage at all.
    EXPECT_TRUE(FString::Printf(TEXT("")).IsEmpty());
    EXPECT_EQ(FString::Printf(TEXT("")).GetCharArray().Num(), 0);
    // %s takes a wide string and %hs a narrow one.
    EXPECT_TEXT_EQ(FString::Printf(TEXT("%d-%s-%hs-%.2f"), 42, TEXT("w"), "n", 2.5), TEXT("42-w-n-2.50"));
    // Arguments after a long field are read correctly in every pass.
    const FString Long = Repeated('a', 1500);
    EXPECT_TEXT_EQ(FString::Printf(TEXT("%s%d%s"), *Long, 7, TEXT("!")).Right(2), TEXT("7!"));
}

TEST(String, FromCharAppendIntFromFloat)
{
    EXPECT_TEXT_EQ(FString::FromChar('q'), TEXT("q"));
    // FromChar(0) gives empty, as AppendChar(0) appends nothing.
    EXPECT_TRUE(FString::FromChar(0).IsEmpty());

    struct FIntCase { int32 Value; const TCHAR* Expected; };
    // INT32_MIN is the one value whose magnitude does not fit in int32.
    const FIntCase IntCases[] = {
        { 0, TEXT("n0") }, { 7, TEXT("n7") }, { -7, TEXT("n-7") }, { 1234567, TEXT("n1234567") },
        { INT32_MAX, TEXT("n2147483647") }, { INT32_MIN, TEXT("n-2147483648") },
    };
    for (const FIntCase& C : IntCases)
    {
        FString S(TEXT("n"));
        S.AppendInt(C.Value);
        EXPECT_TEXT_EQ(S, C.Expected);
    }

    struct FFloatCase { double Value; const TCHAR* Expected; };
    // Negative zero prints without a sign, whole numbers keep one decimal, 1e-7 prints as "0.0",
    // and 123456.000001 keeps its six decimals.
    const FFloatCase FloatCases[] = {
        { -0.0, TEXT("0.0") }, { 0.0, TEXT("0.0") }, { 2.0, TEXT("2.0") }, { 1.5, TEXT("1.5") }, { 100.0, TEXT("100.0") },
        { -3.25, TEXT("-3.25") }, { 0.1, TEXT("0.1") }, { 1e-7, TEXT("0.0") }, { 123456.000001, TEXT("123456.000001") },
    };
    for (const FFloatCase& C : FloatCases)
    {
        EXPECT_TEXT_EQ(FString::FromFloat(C.Value), C.Expected) << C.Value;
    }
}

TEST(String, ParseBool)
{
    struct FCase { const TCHAR* Text; bool bExpected; };
    // "true", "yes" and "on" match in any case; numbers are true when nonzero, so "2" and "-1" are
    // true and "0" false, while "", "banana" and "Truee" are false.
    const FCase Cases[] = {
        { TEXT("True"), true }, { TEXT("yes"), true }, { TEXT("ON"), true }, { TEXT("1"), true }, { TEXT("2"), true },
        { TEXT("-1"), true }, { TEXT("False"), false }, { TEXT("NO"), false }, { TEXT("off"), false }, { TEXT("0"), false },
        { TEXT(""), false }, { TEXT("banana"), false }, { TEXT("Truee"), false },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(FString(C.Text).ParseBool(), C.bExpected) << testing::PrintToString(FString(C.Text));
    }
}

TEST(String, Find)
{
    const FString S(TEXT("abcb"));
    struct FCase { const TCHAR* Text; ESearchCase::Type Case; ESearchDir::Type Dir; int32 Start; int32 Expected; };
    // FromEnd looks at text before Start, so the match must end before index Start: from 3, "b"
    // gives 1 and "cb" gives nothing; -1 searches the whole string. FromStart accepts a match at
    // Start or later, so from 2, "b" gives 3.
    const FCase Cases[] = {
        { TEXT("b"), ESearchCase::CaseSensitive, ESearchDir::FromEnd, -1, 3 },
        { TEXT("b"), ESearchCase::CaseSensitive, ESearchDir::FromEnd, 3, 1 },
        { TEXT("b"), ESearchCase::CaseSensitive, ESearchDir::FromEnd, 1, -1 },
        { TEXT("B"), ESearchCase::IgnoreCase, ESearchDir::FromEnd, -1, 3 },
        { TEXT("B"), ESearchCase::CaseSensitive, ESearchDir::FromEnd, -1, -1 },
        { TEXT("cb"), ESearchCase::CaseSensitive, ESearchDir::FromEnd, -1, 2 },
        { TEXT("cb"), ESearchCase::CaseSensitive, ESearchDir::FromEnd, 3, -1 },
        { TEXT(""), ESearchCase::CaseSensitive, ESearchDir::FromEnd, -1, 3 }, // first candidate
        { TEXT("b"), ESearchCase::CaseSensitive, ESearchDir::FromEnd, 100, 3 }, // clamped to the length
        { TEXT("b"), ESearchCase::CaseSensitive, ESearchDir::FromStart, -1, 1 },
        { TEXT("b"), ESearchCase::CaseSensitive, ESearchDir::FromStart, 2, 3 },
        { TEXT("b"), ESearchCase::CaseSensitive, ESearchDir::FromStart, -7, 1 }, // clamped to 0
        { TEXT("b"), ESearchCase::CaseSensitive, ESearchDir::FromStart, 100, 3 }, // clamped to the last character
        { TEXT("BC"), ESearchCase::IgnoreCase, ESearchDir::FromStart, -1, 1 },
        { TEXT("BC"), ESearchCase::CaseSensitive, ESearchDir::FromStart, -1, -1 },
        { TEXT("abcbx"), ESearchCase::IgnoreCase, ESearchDir::FromStart, -1, -1 },
        { TEXT(""), ESearchCase::CaseSensitive, ESearchDir::FromStart, -1, 0 },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(S.Find(C.Text, C.Case, C.Dir, C.Start), C.Expected)
            << testing::PrintToString(FString(C.Text)) << " case " << C.Case << " dir " << C.Dir << " start " << C.Start;
    }
    // A null substring finds nothing.
    EXPECT_EQ(S.Find(static_cast<const TCHAR*>(nullptr)), INDEX_NONE);
    // An empty string with a start index stays inside its empty text.
    EXPECT_EQ(FString().Find(TEXT("a"), ESearchCase::CaseSensitive, ESearchDir::FromStart, 5), INDEX_NONE);
    EXPECT_EQ(FString().Find(TEXT("a"), ESearchCase::CaseSensitive, ESearchDir::FromEnd, 5), INDEX_NONE);
    // Contains ignores case unless told otherwise.
    EXPECT_TRUE(S.Contains(TEXT("CB")));
    EXPECT_FALSE(S.Contains(TEXT("CB"), ESearchCase::CaseSensitive));
    EXPECT_EQ(S.FindChar('b'), 1);
    EXPECT_EQ(S.FindLastChar('b'), 3);
    EXPECT_EQ(S.FindChar('z'), INDEX_NONE);
}

TEST(String, StartsWithEndsWith)
{
    const FString S(TEXT("GameMode"));
    EXPECT_TRUE(S.StartsWith(TEXT("game")));
    EXPECT_FALSE(S.StartsWith(TEXT("game"), ESearchCase::CaseSensitive));
    EXPECT_TRUE(S.StartsWith(TEXT("Game"), ESearchCase::CaseSensitive));
    EXPECT_FALSE(S.StartsWith(TEXT("GameModes")));
    EXPECT_TRUE(S.EndsWith(TEXT("MODE")));
    EXPECT_FALSE(S.EndsWith(TEXT("MODE"), ESearchCase::CaseSensitive));
    EXPECT_FALSE(S.EndsWith(TEXT("xGameMode")));
    EXPECT_TRUE(S.EndsWith(S));
    // An empty or null prefix or suffix never matches, not even on an empty string.
    for (const TCHAR* Empty : { TEXT(""), static_cast<const TCHAR*>(nullptr) })
    {
        EXPECT_FALSE(S.StartsWith(Empty));
        EXPECT_FALSE(S.EndsWith(Empty));
        EXPECT_FALSE(FString().StartsWith(Empty));
        EXPECT_FALSE(FString().EndsWith(Empty));
    }
}

TEST(String, IsNumeric)
{
    struct FCase { const TCHAR* Text; bool bExpected; };
    // Digits with at most one '.' and an optional leading sign pass, even a lone sign or dot;
    // empty text, exponents, inner spaces, a trailing sign and a character outside ASCII fail.
    const FCase Cases[] = {
        { TEXT("-"), true }, { TEXT("+"), true }, { TEXT("."), true }, { TEXT(".5"), true }, { TEXT("1.2.3"), false },
        { TEXT(""), false }, { TEXT("42"), true }, { TEXT("-3.75"), true }, { TEXT("1e5"), false }, { TEXT(" 1"), false },
        { TEXT("1-"), false }, { TEXT("+."), true }, { TEXT("..1"), false }, { TEXT("\u0661"), false },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(FString(C.Text).IsNumeric(), C.bExpected) << testing::PrintToString(FString(C.Text));
    }
}

TEST(String, MatchesPattern)
{
    struct FCase { const TCHAR* Text; const TCHAR* Pattern; ESearchCase::Type Case; bool bExpected; };
    // '*' matches any run; '?' matches one character or none, so "ab?c" matches "abc" and "?"
    // matches "" but not "abc".
    const FCase Cases[] = {
        { TEXT("abc"), TEXT("a?c"), ESearchCase::IgnoreCase, true },
        { TEXT("abc"), TEXT("a*"), ESearchCase::IgnoreCase, true },
        { TEXT("abc"), TEXT("*c"), ESearchCase::IgnoreCase, true },
        { TEXT("abc"), TEXT("ab?c"), ESearchCase::IgnoreCase, true }, // "?" may match nothing
        { TEXT("abc"), TEXT("*"), ESearchCase::IgnoreCase, true },
        { TEXT("abc"), TEXT("b*"), ESearchCase::IgnoreCase, false },
        { TEXT("abc"), TEXT("ABC"), ESearchCase::IgnoreCase, true },
        { TEXT("abc"), TEXT("ABC"), ESearchCase::CaseSensitive, false },
        { TEXT("abc"), TEXT("A*"), ESearchCase::CaseSensitive, false },
        { TEXT("abc"), TEXT("*C"), ESearchCase::CaseSensitive, false },
        { TEXT("abc"), TEXT("a*b*c"), ESearchCase::IgnoreCase, true },
        { TEXT("abc"), TEXT("a??"), ESearchCase::IgnoreCase, true },
        { TEXT("abc"), TEXT("?"), ESearchCase::IgnoreCase, false },
        { TEXT("a"), TEXT("?"), ESearchCase::IgnoreCase, true },
        { TEXT(""), TEXT("?"), ESearchCase::IgnoreCase, true },
        { TEXT("abcd"), TEXT("a*d*"), ESearchCase::IgnoreCase, true },
        { TEXT("abcd"), TEXT("a*x*"), ESearchCase::IgnoreCase, false },
        { TEXT("Map_01.vmap"), TEXT("Map_*.vmap"), ESearchCase::IgnoreCase, true },
        { TEXT("Map_01.vmap"), TEXT("Map_?.vmap"), ESearchCase::IgnoreCase, false },
        { TEXT("ab"), TEXT("abc*"), ESearchCase::IgnoreCase, false },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(FString(C.Text).MatchesPattern(FString(C.Pattern), C.Case), C.bExpected)
            << testing::PrintToString(FString(C.Text)) << " ~ " << testing::PrintToString(FString(C.Pattern));
    }
}

TEST(String, Split)
{
    const FString S(TEXT("key=value=more"));
    FString Left, Right;
    // Splits at the first match by default, dropping the separator and leaving "key" and
    // "value=more".
    EXPECT_TRUE(S.Split(FString(TEXT("=")), &Left, &Right));
    EXPECT_TEXT_EQ(Left, TEXT("key"));
    EXPECT_TEXT_EQ(Right, TEXT("value=more"));
    EXPECT_TRUE(S.Split(FString(TEXT("=")), &Left, &Right, ESearchCase::IgnoreCase, ESearchDir::FromEnd));
    EXPECT_TEXT_EQ(Left, TEXT("key=value"));
    EXPECT_TEXT_EQ(Right, TEXT("more"));
    // The default search ignores case, so "VALUE" is found; a null output is simply not written.
    EXPECT_TRUE(S.Split(FString(TEXT("VALUE")), nullptr, &Right));
    EXPECT_TEXT_EQ(Right, TEXT("=more"));
    Left = TEXT("unchanged");
    // Case-sensitive finds no match, so the call returns false and leaves Left as it was.
    EXPECT_FALSE(S.Split(FString(TEXT("VALUE")), &Left, nullptr, ESearchCase::CaseSensitive));
    EXPECT_TEXT_EQ(Left, TEXT("unchanged"));
}

TEST(String, Replace)
{
    struct FCase { const TCHAR* Text; const TCHAR* From; const TCHAR* To; ESearchCase::Type Case; const TCHAR* Expected; int32 Count; };
    // Matches are taken left to right and the search resumes after each written replacement, so a
    // replacement containing From, as in "abab", is not searched again; an empty From, or a From
    // equal to To, counts 0.
    const FCase Cases[] = {
        { TEXT("a.b.c"), TEXT("."), TEXT("/"), ESearchCase::CaseSensitive, TEXT("a/b/c"), 2 },          // same length
        { TEXT("a.b.c"), TEXT("."), TEXT("::"), ESearchCase::CaseSensitive, TEXT("a::b::c"), 2 },      // longer
        { TEXT("a::b::c"), TEXT("::"), TEXT(""), ESearchCase::CaseSensitive, TEXT("abc"), 2 },          // shorter
        { TEXT("aaaa"), TEXT("aa"), TEXT("b"), ESearchCase::CaseSensitive, TEXT("bb"), 2 },             // no overlap
        { TEXT("aaa"), TEXT("aa"), TEXT("ab"), ESearchCase::CaseSensitive, TEXT("aba"), 1 },            // after the written text
        { TEXT("Foo foo FOO"), TEXT("foo"), TEXT("bar"), ESearchCase::IgnoreCase, TEXT("bar bar bar"), 3 },
        { TEXT("Foo foo FOO"), TEXT("foo"), TEXT("bar"), ESearchCase::CaseSensitive, TEXT("Foo bar FOO"), 1 },
        { TEXT("abc"), TEXT("x"), TEXT("yy"), ESearchCase::CaseSensitive, TEXT("abc"), 0 },
        { TEXT("abc"), TEXT(""), TEXT("yy"), ESearchCase::CaseSensitive, TEXT("abc"), 0 },
        { TEXT("abc"), TEXT("b"), TEXT("b"), ESearchCase::CaseSensitive, TEXT("abc"), 0 },
        { TEXT(""), TEXT("a"), TEXT("b"), ESearchCase::CaseSensitive, TEXT(""), 0 },
        { TEXT("abab"), TEXT("ab"), TEXT("abab"), ESearchCase::CaseSensitive, TEXT("abababab"), 2 },
    };
    for (const FCase& C : Cases)
    {
        const FString Original(C.Text);
        EXPECT_TEXT_EQ(Original.Replace(C.From, C.To, C.Case), C.Expected);
        FString InPlace(C.Text);
        // ReplaceInline returns how many replacements it made.
        EXPECT_EQ(InPlace.ReplaceInline(C.From, C.To, C.Case), C.Count) << testing::PrintToString(Original);
        EXPECT_TEXT_EQ(InPlace, C.Expected);
    }
    FString S(TEXT("abc"));
    // A null replacement: ReplaceInline leaves the string as it is and returns 0, while Replace
    // removes the match.
    EXPECT_EQ(S.ReplaceInline(TEXT("b"), nullptr), 0);
    EXPECT_TEXT_EQ(S.Replace(TEXT("b"), nullptr), TEXT("ac"));
}

TEST(String, CaseTrimAndQuotes)
{
    // Only ASCII letters change case; the accented letter stays as it is.
    EXPECT_TEXT_EQ(FString(TEXT("MiXeD 1\u00C9")).ToLower(), TEXT("mixed 1\u00C9"));
    EXPECT_TEXT_EQ(FString(TEXT("MiXeD 1\u00E9")).ToUpper(), TEXT("MIXED 1\u00E9"));

    FString S(TEXT(" \t padded \r\n"));
    // Trim removes leading whitespace only, changes the string in place and also returns the
    // result.
    const FString Returned = S.Trim();
    EXPECT_TEXT_EQ(Returned, TEXT("padded \r\n"));
    EXPECT_TEXT_EQ(S, TEXT("padded \r\n")); // the string itself changed
    const FString Tail = S.TrimTrailing();
    EXPECT_TEXT_EQ(Tail, TEXT("padded"));
    EXPECT_TEXT_EQ(S, TEXT("padded"));
    FString Blank(TEXT("   "));
    EXPECT_TRUE(Blank.Trim().IsEmpty());
    EXPECT_TRUE(Blank.IsEmpty());

    struct FQuoteCase { const TCHAR* Text; const TCHAR* Expected; bool bRemoved; };
    // One quote at either end is removed even when unmatched, and bRemoved reports whether any
    // was.
    const FQuoteCase QuoteCases[] = {
        { TEXT("\""), TEXT(""), true },
        { TEXT("\"\""), TEXT(""), true },
        { TEXT("\"abc\""), TEXT("abc"), true },
        { TEXT("\"abc"), TEXT("abc"), true },
        { TEXT("abc\""), TEXT("abc"), true },
        { TEXT("a\"b"), TEXT("a\"b"), false },
        { TEXT(""), TEXT(""), false },
        { TEXT("\"\"x\"\""), TEXT("\"x\""), true }, // only one quote on each side
    };
    for (const FQuoteCase& C : QuoteCases)
    {
        // Starts as the opposite of the expected value, so the call must write it.
        bool bRemoved = !C.bRemoved;
        EXPECT_TEXT_EQ(FString(C.Text).StripQuotes(&bRemoved), C.Expected);
        EXPECT_EQ(bRemoved, C.bRemoved) << testing::PrintToString(FString(C.Text));
    }
}

TEST(String, InPlaceEdits)
{
    FString Zeroed(TEXT("abcdef"));
    Zeroed[3] = 0;
    // Keeps 3 characters plus the terminator: 4 entries.
    Zeroed.CutAtFirstZero();
    EXPECT_TEXT_EQ(Zeroed, TEXT("abc"));
    EXPECT_EQ(Zeroed.GetCharArray().Num(), 4);
    Zeroed[0] = 0;
    Zeroed.CutAtFirstZero();
    // Cutting to nothing frees all entries, like the empty-literal form.
    EXPECT_TRUE(Zeroed.IsEmpty());
    EXPECT_EQ(Zeroed.GetCharArray().Num(), 0);

    struct FReverseCase { const TCHAR* Text; const TCHAR* Expected; };
    const FReverseCase ReverseCases[] = {
        { TEXT("abc"), TEXT("cba") }, { TEXT("abcd"), TEXT("dcba") }, { TEXT("a"), TEXT("a") }, { TEXT(""), TEXT("") },
    };
    for (const FReverseCase& C : ReverseCases)
    {
        FString S(C.Text);
        S.Reverse();
        EXPECT_TEXT_EQ(S, C.Expected);
        // Reverse must leave the terminator at the end rather than move it to the front.
        if (!S.IsEmpty())
        {
            EXPECT_EQ(S.GetCharArray().Last(), 0);
        }
    }

    FString Path(TEXT("../Game/Content"));
    // An empty prefix returns false and changes nothing.
    EXPECT_FALSE(Path.RemovePrefix(TEXT("")));
    EXPECT_FALSE(Path.RemovePrefix(TEXT("../GAME"), ESearchCase::CaseSensitive));
    // The default ignores case, so "../GAME" removes "../Game".
    EXPECT_TRUE(Path.RemovePrefix(TEXT("../GAME")));
    EXPECT_TEXT_EQ(Path, TEXT("/Content"));
    EXPECT_TRUE(Path.RemovePrefix(TEXT("/Content")));
    EXPECT_TRUE(Path.IsEmpty());

    EXPECT_TEXT_EQ(FString(TEXT("ab")).PadLeft(5), TEXT("   ab"));
    EXPECT_TEXT_EQ(FString(TEXT("ab")).PadRight(5), TEXT("ab   "));
    // Padding never truncates: a width below the length returns the string unchanged.
    EXPECT_TEXT_EQ(FString(TEXT("abcdef")).PadLeft(3), TEXT("abcdef"));
    EXPECT_TEXT_EQ(FString().PadRight(2), TEXT("  "));
}

TEST(String, Escaping)
{
    const FString Plain(TEXT("a\\b\n\r\t'\"z"));
    // Without a list, backslash, newline, carriage return, tab and both quote kinds are escaped,
    // and unescaping restores the original.
    const FString Escaped = Plain.EscapeCharacters();
    EXPECT_TEXT_EQ(Escaped, TEXT("a\\\\b\\n\\r\\t\\'\\\"z"));
    EXPECT_TEXT_EQ(Escaped.UnescapeCharacters(), Plain);

    TArray<TCHAR> OnlyNewline;
    OnlyNewline.Add('\n');
    // With a list, only the listed characters are escaped.
    EXPECT_TEXT_EQ(Plain.EscapeCharacters(&OnlyNewline), TEXT("a\\b\\n\r\t'\"z"));
    const TArray<TCHAR> None;
    EXPECT_TEXT_EQ(Plain.EscapeCharacters(&None), Plain);
    // Unescaping with a list undoes only those: the escaped newline is restored, the rest stay
    // escaped.
    EXPECT_TEXT_EQ(Escaped.UnescapeCharacters(&OnlyNewline), TEXT("a\\\\b\n\\r\\t\\'\\\"z"));

    struct FCase { const TCHAR* Text; const TCHAR* Expected; };
    // A backslash is added before each unescaped double quote: after an odd run of backslashes the
    // quote is already escaped and left alone, after an even run it gets escaped.
    const FCase QuoteCases[] = {
        { TEXT("say \"hi\""), TEXT("say \\\"hi\\\"") },
        { TEXT("already \\\"ok\\\""), TEXT("already \\\"ok\\\"") },
        { TEXT("\\\\\"x"), TEXT("\\\\\\\"x") }, // an escaped backslash does not escape the quote
        { TEXT("none"), TEXT("none") },
    };
    for (const FCase& C : QuoteCases)
    {
        EXPECT_TEXT_EQ(FString(C.Text).EscapeQuotes(), C.Expected);
    }
}

TEST(String, ParseIntoArray)
{
    struct FCase { const TCHAR* Text; const TCHAR* Delimiter; bool bCull; const TCHAR* Expected; int32 Count; };
    // Delimiters match case-sensitively; without culling, empty pieces before, between and after
    // delimiters are kept, so "a,,b," gives 4. Empty text or an empty delimiter gives 0 pieces.
    const FCase Cases[] = {
        { TEXT("a,,b,"), TEXT(","), false, TEXT("a||b|"), 4 },
        { TEXT("a,,b,"), TEXT(","), true, TEXT("a|b"), 2 },
        { TEXT(",a"), TEXT(","), false, TEXT("|a"), 2 },
        { TEXT("abc"), TEXT(","), false, TEXT("abc"), 1 },
        { TEXT("a::b"), TEXT("::"), false, TEXT("a|b"), 2 },
        { TEXT("a,A"), TEXT("A"), false, TEXT("a,|"), 2 }, // case-sensitive
        { TEXT(""), TEXT(","), false, TEXT(""), 0 },
        { TEXT("abc"), TEXT(""), false, TEXT(""), 0 },
        { TEXT(",,,"), TEXT(","), true, TEXT(""), 0 },
    };
    for (const FCase& C : Cases)
    {
        TArray<FString> Out;
        // The stale entry shows the output array is cleared before parsing.
        Out.Add(FString(TEXT("stale")));
        EXPECT_EQ(FString(C.Text).ParseIntoArray(Out, C.Delimiter, C.bCull), C.Count) << testing::PrintToString(FString(C.Text));
        EXPECT_EQ(Out.Num(), C.Count);
        EXPECT_TEXT_EQ(Joined(Out), C.Expected);
    }
}

TEST(String, ParseIntoArrayMultiAndWhitespace)
{
    struct FCase { const TCHAR* Text; const TCHAR* Extra; const TCHAR* Expected; };
    // Runs of space, tab, CR and LF separate pieces; a double-quoted run, closed or not, stays one
    // piece with its quotes; a non-empty Extra also splits, while an empty one adds nothing.
    const FCase Cases[] = {
        { TEXT("  a b\t\tc\r\nd  "), nullptr, TEXT("a|b|c|d") },
        { TEXT("-map \"My Level\" -game"), nullptr, TEXT("-map|\"My Level\"|-game") },
        { TEXT("\"a b c\""), nullptr, TEXT("\"a b c\"") },
        { TEXT("\"unterminated run"), nullptr, TEXT("\"unterminated run") },
        { TEXT("\"q\" next \"r s\""), nullptr, TEXT("\"q\"|next|\"r s\"") }, // a closed quote stays one piece
        { TEXT("a,b c"), TEXT(","), TEXT("a|b|c") },
        { TEXT("a,b c"), TEXT(""), TEXT("a,b|c") },
        { TEXT(""), nullptr, TEXT("") },
        { TEXT(" \t "), nullptr, TEXT("") },
    };
    for (const FCase& C : Cases)
    {
        TArray<FString> Out;
        FString(C.Text).ParseIntoArrayWhitespace(Out, C.Extra);
        EXPECT_TEXT_EQ(Joined(Out), C.Expected);
    }

    // Multi-character delimiters compare ignoring case.
    const TCHAR* Delimiters[] = { TEXT("AND"), TEXT(";"), TEXT("") };
    TArray<FString> Out;
    // "AND" and ";" split "xandy;zANDw" into 4 pieces and the empty delimiter is ignored; 3 is the
    // number of entries in Delimiters.
    EXPECT_EQ(FString(TEXT("xandy;zANDw")).ParseIntoArrayMulti(Out, Delimiters, 3), 4);
    EXPECT_TEXT_EQ(Joined(Out), TEXT("x|y|z|w"));
}

TEST(String, RemoveEmptyStringsAndArrays)
{
    TArray<FString> Strings = { FString(TEXT("a")), FString(), FString(TEXT("b")), FString(TEXT("")), FString(TEXT("c")) };
    // Returns the count left, 3; the default and the empty-literal forms are both removed.
    EXPECT_EQ(FString::RemoveEmptyStrings(Strings), 3);
    EXPECT_TEXT_EQ(Joined(Strings), TEXT("a|b|c"));

    TArray<FString> Copy;
    Copy.CopyFrom(Strings, 0);
    Copy[0] += TEXT("!");
    EXPECT_TEXT_EQ(Strings[0], TEXT("a")); // each string duplicated
    // Removes two entries from index 0, leaving "c".
    Copy.RemoveAt(0, 2);
    EXPECT_TEXT_EQ(Joined(Copy), TEXT("c"));
}

TEST(StringConv, AnsiToWide)
{
    // A null source gives a null pointer and length 0.
    const FAnsiToWide Null(nullptr);
    EXPECT_EQ(Null.Get(), nullptr);
    EXPECT_EQ(Null.Length(), 0);

    const FAnsiToWide Short("short");
    EXPECT_TEXT_EQ(Short.Get(), TEXT("short"));
    EXPECT_EQ(Short.Length(), 5);
    // Up to 128 characters with the terminator stay in the object.
    const std::string Fits(127, 'a');
    // Whether the pointer lies inside the object tells inline storage from a heap allocation.
    const FAnsiToWide Inline(Fits.c_str());
    EXPECT_TRUE(reinterpret_cast<const char*>(Inline.Get()) >= reinterpret_cast<const char*>(&Inline)
        && reinterpret_cast<const char*>(Inline.Get()) < reinterpret_cast<const char*>(&Inline) + sizeof(Inline));
    const std::string Long(128, 'b');
    // 128 characters need 129 entries, one over the inline limit, so the text lives outside the
    // object.
    const FAnsiToWide Heap(Long.c_str());
    EXPECT_FALSE(reinterpret_cast<const char*>(Heap.Get()) >= reinterpret_cast<const char*>(&Heap)
        && reinterpret_cast<const char*>(Heap.Get()) < reinterpret_cast<const char*>(&Heap) + sizeof(Heap));
    EXPECT_EQ(Heap.Length(), 128);
    EXPECT_EQ(Heap.Get()[127], TCHAR('b'));
    // The heap copy is terminated right after its 128 characters.
    EXPECT_EQ(Heap.Get()[128], 0);

    testing::internal::CaptureStderr();
    // A byte above 0x7F becomes '?', and the converter reports it on standard error in the form
    // "caf[0xE9]".
    const FAnsiToWide Accented("caf\xE9");
    const std::string Report = testing::internal::GetCapturedStderr();
    EXPECT_TEXT_EQ(Accented.Get(), TEXT("caf?"));
    EXPECT_NE(Report.find("caf[0xE9]"), std::string::npos) << Report;

    testing::internal::CaptureStderr();
    // FString's narrow constructor goes through the same conversion and report.
    const FString FromBytes("x\x80y");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("x[0x80]y"), std::string::npos);
    EXPECT_TEXT_EQ(FromBytes, TEXT("x?y"));
}

TEST(StringConv, WideToAnsi)
{
    const FWideToAnsi Null(static_cast<const TCHAR*>(nullptr));
    EXPECT_EQ(Null.Get(), nullptr);

    testing::internal::CaptureStderr();
    // A character with no narrow form becomes '?'; its report is captured and discarded.
    const FWideToAnsi Euro(TEXT("5\u20AC"));
    testing::internal::GetCapturedStderr();
    EXPECT_STREQ(Euro.Get(), "5?");
    EXPECT_EQ(Euro.Length(), 2);

    const FWideToAnsi Part(TEXT("abcdef"), 3);
    EXPECT_STREQ(Part.Get(), "abc");
    EXPECT_EQ(Part.Length(), 3);

    // %0200d pads to 200 characters, zeros then '1', enough to need the heap.
    const FString Long = FString::Printf(TEXT("%0200d"), 1);
    const FWideToAnsi Heap(*Long);
    EXPECT_EQ(Heap.Length(), 200);
    EXPECT_EQ(std::strlen(Heap.Get()), 200u);
    EXPECT_EQ(Heap.Get()[199], '1');
}

TEST(StringConv, WideToUtf8)
{
    struct FCase { const TCHAR* Text; const char* Bytes; };
    // The rows cross the one-, two- and three-byte UTF-8 boundaries; U+FFFD encodes normally while
    // U+FFFE and U+FFFF become '?'.
    const FCase Cases[] = {
        { TEXT("\u00E9\u20AC"), "\xC3\xA9\xE2\x82\xAC" },
        { TEXT("A\u007F\u0080\u07FF\u0800"), "A\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80" },
        { TEXT("\uFFFD\uFFFE\uFFFF"), "\xEF\xBF\xBD??" },
        { TEXT(""), "" },
    };
    for (const FCase& C : Cases)
    {
        // Strlen counts characters without the terminator; the third argument 1 adds room for it.
        const int32 Length = FCharStringOps::Strlen(C.Text);
        const FWideToUtf8 Utf8(C.Text, Length, 1);
        EXPECT_EQ(Utf8.Length(), int32(std::strlen(C.Bytes)));
        EXPECT_STREQ(Utf8.Get(), C.Bytes);
    }

    // A surrogate pair is one four-byte sequence; a lone surrogate keeps its three-byte form.
    const TCHAR Pair[] = { 0xD83D, 0xDE00, 0 };
    // Two units in, four bytes out.
    const FWideToUtf8 Surrogates(Pair, 2, 1);
    EXPECT_EQ(Surrogates.Length(), 4);
    EXPECT_STREQ(Surrogates.Get(), "\xF0\x9F\x98\x80");
    const TCHAR Lone[] = { 0xDE00, 0xD83D, 0 };
    // Reversed, the low surrogate comes first, so neither pairs and each is encoded alone in three
    // bytes.
    const FWideToUtf8 LoneSurrogates(Lone, 2, 1);
    EXPECT_EQ(LoneSurrogates.Length(), 6);
    EXPECT_STREQ(LoneSurrogates.Get(), "\xED\xB8\x80\xED\xA0\xBD");

    // U+00E9 takes 2 bytes and U+20AC takes 3, so 5 bytes, followed by a zero.
    const FWideToUtf8 Short(TEXT("\u00E9\u20AC"), 2, 1);
    EXPECT_EQ(Short.Length(), 5);
    EXPECT_EQ(Short.Get()[5], 0);
    // 128 ASCII characters need 129 bytes with the terminator: heap.
    const FString Ascii = Repeated('q', 128);
    const FWideToUtf8 Heap(*Ascii, Ascii.Len(), 1);
    EXPECT_EQ(Heap.Length(), 128);
    EXPECT_EQ(std::strlen(Heap.Get()), 128u);
    EXPECT_FALSE(Heap.Get() >= reinterpret_cast<const char*>(&Heap) && Heap.Get() < reinterpret_cast<const char*>(&Heap) + sizeof(Heap));
    const FString Fits = Repeated('q', 127);
    // 127 bytes plus the terminator fit inside the object.
    const FWideToUtf8 Inline(*Fits, Fits.Len(), 1);
    EXPECT_TRUE(Inline.Get() >= reinterpret_cast<const char*>(&Inline) && Inline.Get() < reinterpret_cast<const char*>(&Inline) + sizeof(Inline));

    // Without the extra unit only the counted bytes are written.
    const FWideToUtf8 NoTerminator(TEXT("abc"), 2, 0);
    // A count of 2 takes "ab" of "abc"; only those two bytes are compared because no terminator is
    // written.
    EXPECT_EQ(NoTerminator.Length(), 2);
    EXPECT_EQ(std::string(NoTerminator.Get(), 2), "ab");
}

TEST(String, PrintsAsUtf8InTests)
{
    // gtest prints an FString as quoted UTF-8, so U+00E9 appears as its two bytes.
    EXPECT_EQ(testing::PrintToString(FString(TEXT("caf\u00E9"))), "\"caf\xC3\xA9\"");
}
