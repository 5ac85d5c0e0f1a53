/*
 * Exercises FParser's readers of command lines and text through case tables. These cover switches,
 * key=value lookups into strings, numbers, names and text, booleans, commands, tokens, physical
 * and logical lines, localized text macros and screen resolutions, plus FValueTextHelper's
 * whitespace and float checks. Each row checks both the returned flag and what was written to the
 * output, or that the output was left untouched, using outputs seeded beforehand. Stream readers
 * take a pointer to the caller's pointer and are also checked for where they leave it. The boolean
 * test rewrites words in the shared localization registry and writes them back before any check.
 */
#include "Containers/String.h"
#include "CoreTestHelpers.h"
#include "Internationalization/Text.h"
#include "Misc/Parser.h"
#include "UObject/NameTypes.h"

// The localized "Core" words are rewritten in place through the registry, the only way
// to show a translated display string before localization resources exist.
#include "../Private/Internationalization/LocalizedTextRegistry.h"

#include <gtest/gtest.h>

TEST(Parser, Param)
{
    struct FCase { const TCHAR* Stream; const TCHAR* Name; bool bExpected; };
    // A switch is '-' or '/' plus the name, matched in any case, and must end at whitespace or the
    // end of text, so "-nullrhiX" and "-Foo=1" fail. A later "-foo" is still found after "-foox",
    // and a hyphen inside a word ("x-foo") starts a switch while "-myfoo" holds none.
    const FCase Cases[] = {
        { TEXT("-nullrhi"), TEXT("nullrhi"), true },
        { TEXT("/NULLRHI"), TEXT("nullrhi"), true },
        { TEXT("-nullrhiX"), TEXT("nullrhi"), false },
        { TEXT("nullrhi"), TEXT("nullrhi"), false },
        { TEXT("map -nullrhi"), TEXT("nullrhi"), true },
        { TEXT("-Foo"), TEXT("foo"), true },
        { TEXT("Foo"), TEXT("foo"), false },
        { TEXT("-Foo=1"), TEXT("foo"), false },
        { TEXT(""), TEXT("foo"), false },
        { TEXT("-foo\t-bar"), TEXT("foo"), true },
        { TEXT("-foo -bar"), TEXT("bar"), true },
        { TEXT("-bar -foox -foo"), TEXT("foo"), true },       // a later match after a longer word
        { TEXT("-foo=1 -foo"), TEXT("foo"), true },
        { TEXT("x-foo"), TEXT("foo"), true },                  // the hyphen still starts a word
        { TEXT("-myfoo"), TEXT("foo"), false },                // not at a word start
        { TEXT("_foo"), TEXT("foo"), false },                  // no switch prefix
        { TEXT("--foo"), TEXT("foo"), true },
        { TEXT("-nothreading -stdout"), TEXT("NOTHREADING"), true },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(FParser::Param(C.Stream, C.Name), C.bExpected)
            << testing::PrintToString(FString(C.Stream)) << " / " << testing::PrintToString(FString(C.Name));
    }
    // A null stream or an empty name never matches.
    EXPECT_FALSE(FParser::Param(nullptr, TEXT("foo")));
    EXPECT_FALSE(FParser::Param(TEXT("-foo"), TEXT("")));
}

TEST(Parser, ValueIntoString)
{
    struct FCase { const TCHAR* Stream; const TCHAR* Key; bool bStopOnComma; bool bFound; const TCHAR* Expected; };
    // The key must start a word: "Port=" skips the one inside "-MyPort=" and finds the later
    // "Port=2". Keys match in any case, and a value ends at whitespace or, with bStopOnComma, at a
    // comma. Quotes around the value, or around the whole pair, keep its spaces and commas, and an
    // unclosed quote takes the rest.
    const FCase Cases[] = {
        { TEXT("-MyPort=1 Port=2"), TEXT("Port="), true, true, TEXT("2") },
        { TEXT("-UserDir=C:/Saves -log"), TEXT("userdir="), true, true, TEXT("C:/Saves") },
        { TEXT("-List=a,b"), TEXT("List="), true, true, TEXT("a") },
        { TEXT("-List=a,b"), TEXT("List="), false, true, TEXT("a,b") },
        { TEXT("-Path=\"a b, c\" -x"), TEXT("Path="), true, true, TEXT("a b, c") },     // quoted value
        { TEXT("\"-Path=a b, c\" -x"), TEXT("Path="), true, true, TEXT("a b, c") },     // quoted pair with hyphen
        { TEXT("\"Path=a b\" -x"), TEXT("Path="), true, true, TEXT("a b") },            // quoted pair
        { TEXT("-Path=\"never closed"), TEXT("Path="), true, true, TEXT("never closed") },
        { TEXT("-A=1\t-B=2"), TEXT("A="), true, true, TEXT("1") },
        { TEXT("-A=1\r\n-B=2"), TEXT("A="), true, true, TEXT("1") },
        { TEXT("-Key= value"), TEXT("Key="), true, true, TEXT("") },
        { TEXT("-MyPort=1"), TEXT("Port="), true, false, nullptr },
        { TEXT(""), TEXT("Port="), true, false, nullptr },
    };
    for (const FCase& C : Cases)
    {
        // Seeded so a miss can be seen to leave the output unchanged.
        FString Value = TEXT("untouched");
        EXPECT_EQ(FParser::Value(C.Stream, C.Key, Value, C.bStopOnComma), C.bFound) << testing::PrintToString(FString(C.Stream));
        EXPECT_TEXT_EQ(Value, C.bFound ? C.Expected : TEXT("untouched")) << testing::PrintToString(FString(C.Stream));
    }

    // The buffer form keeps Size - 1 characters and always terminates.
    TCHAR Buffer[5] = { 'x', 'x', 'x', 'x', 'x' };
    EXPECT_TRUE(FParser::Value(TEXT("-Name=abcdefgh"), TEXT("Name="), Buffer, 5));
    EXPECT_TEXT_EQ(FString(Buffer), TEXT("abcd"));
    // A long value through the string form is cut at 4095 characters.
    FString Long = TEXT("-K=");
    for (int32 Index = 0; Index < 5000; ++Index)
    {
        Long.AppendChar('v');
    }
    FString LongValue;
    EXPECT_TRUE(FParser::Value(*Long, TEXT("K="), LongValue));
    EXPECT_EQ(LongValue.Len(), 4095);
}

TEST(Parser, ValueIntoNumbersAndNames)
{
    struct FIntCase { const TCHAR* Stream; bool bFound; int32 Expected; };
    // Digits are read after optional blanks and a sign and stop at the first non-digit, so "-17x"
    // gives -17. A key that is found but has no digits gives 0, and a missing key leaves the 99 in
    // place.
    const FIntCase IntCases[] = {
        { TEXT("-MyPort=1 Port=2"), true, 2 },
        { TEXT("Port=-17x"), true, -17 },
        { TEXT("Port= 42"), true, 42 },
        { TEXT("Port=abc"), true, 0 },
        { TEXT("MyPort=5"), false, 99 },
    };
    for (const FIntCase& C : IntCases)
    {
        int32 Value = 99;
        EXPECT_EQ(FParser::Value(C.Stream, TEXT("Port="), Value), C.bFound) << testing::PrintToString(FString(C.Stream));
        EXPECT_EQ(Value, C.Expected) << testing::PrintToString(FString(C.Stream));
    }

    // The 8-bit form stores its value even when it answers false.
    struct FByteCase { const TCHAR* Stream; bool bResult; uint8 Expected; };
    // Traced: 300 keeps its low eight bits, 300 - 256 = 44. The answer is false only when the
    // value read is 0 and no digit directly follows the key, as with "N=x" and "N= 0"; "N=0" and
    // "N=256" answer true.
    const FByteCase ByteCases[] = {
        { TEXT("N=0"), true, 0 },
        { TEXT("N=x"), false, 0 },
        { TEXT("N=7"), true, 7 },
        { TEXT("N=256"), true, 0 },      // low 8 bits, but a digit follows the key
        { TEXT("N=300"), true, 44 },
        { TEXT("N= 5"), true, 5 },
        { TEXT("N= 0"), false, 0 },
    };
    for (const FByteCase& C : ByteCases)
    {
        uint8 Value = 99;
        EXPECT_EQ(FParser::Value(C.Stream, TEXT("N="), Value), C.bResult) << testing::PrintToString(FString(C.Stream));
        EXPECT_EQ(Value, C.Expected) << testing::PrintToString(FString(C.Stream));
    }
    // Only a missing key leaves the 8-bit output unchanged.
    uint8 Untouched = 99;
    EXPECT_FALSE(FParser::Value(TEXT("M=1"), TEXT("N="), Untouched));
    EXPECT_EQ(Untouched, 99);

    struct FUnsignedCase { const TCHAR* Stream; uint32 Expected; };
    // Negative text wraps round (-1 gives 0xFFFFFFFF, -2 gives 0xFFFFFFFE), a value beyond 32 bits
    // saturates at 0xFFFFFFFF, and a leading plus is accepted.
    const FUnsignedCase UnsignedCases[] = {
        { TEXT("N=4000000000"), 4000000000u },
        { TEXT("N=-1"), 0xFFFFFFFFu },
        { TEXT("N=-2"), 0xFFFFFFFEu },
        { TEXT("N=99999999999"), 0xFFFFFFFFu },
        { TEXT("N=+12"), 12u },
    };
    for (const FUnsignedCase& C : UnsignedCases)
    {
        uint32 Value = 0;
        EXPECT_TRUE(FParser::Value(C.Stream, TEXT("N="), Value));
        EXPECT_EQ(Value, C.Expected) << testing::PrintToString(FString(C.Stream));
    }

    float Float = -1.0f;
    EXPECT_TRUE(FParser::Value(TEXT("-Scale=2.5 -x"), TEXT("Scale="), Float));
    EXPECT_FLOAT_EQ(Float, 2.5f);
    // A missing key leaves the float at its earlier 2.5.
    EXPECT_FALSE(FParser::Value(TEXT("-Rate=2"), TEXT("Scale="), Float));
    EXPECT_FLOAT_EQ(Float, 2.5f);

    // Names stop at a comma and are added to the name table.
    FName Name;
    EXPECT_TRUE(FParser::Value(TEXT("-Map=ParserTestMapName,Other"), TEXT("Map="), Name));
    EXPECT_TEXT_EQ(Name.ToString(), TEXT("ParserTestMapName"));
    // Find mode only looks a name up, so a non-None result shows the Value call added it to the
    // table.
    EXPECT_FALSE(FName(TEXT("ParserTestMapName"), ENameFindMode::Find).IsNone());
    // On a miss the name keeps its earlier value.
    EXPECT_FALSE(FParser::Value(TEXT("-Level=x"), TEXT("Map="), Name));
    EXPECT_TEXT_EQ(Name.ToString(), TEXT("ParserTestMapName"));
}

TEST(Parser, BoolAndToBool)
{
    struct FCase { const TCHAR* Text; bool bExpected; };
    // ToBool accepts on, yes and true in any case, and any text that reads as a nonzero integer,
    // including " 3" and "-1". Everything else, such as "maybe" or "", gives false.
    // FString::ParseBool must agree on every row.
    const FCase Cases[] = {
        { TEXT("on"), true }, { TEXT("YES"), true }, { TEXT("true"), true }, { TEXT("1"), true }, { TEXT("2"), true },
        { TEXT(" 3"), true }, { TEXT("off"), false }, { TEXT("No"), false }, { TEXT("FALSE"), false }, { TEXT("0"), false },
        { TEXT(""), false }, { TEXT("maybe"), false }, { TEXT("-1"), true },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(FParser::ToBool(C.Text), C.bExpected) << testing::PrintToString(FString(C.Text));
        EXPECT_EQ(FString(C.Text).ParseBool(), C.bExpected) << testing::PrintToString(FString(C.Text));
    }

    struct FBoolCase { const TCHAR* Stream; bool bFound; bool bExpected; };
    // The value is cut at a comma and unquoted before it is judged as a boolean; a missing key
    // leaves the flag as it was.
    const FBoolCase BoolCases[] = {
        { TEXT("-Fast=True"), true, true },
        { TEXT("-Fast=off -x"), true, false },
        { TEXT("-Fast=yes,no"), true, true },          // cut at the comma
        { TEXT("-Fast=\"false\""), true, false },
        { TEXT("-Faster=0"), false, true },            // untouched
    };
    for (const FBoolCase& C : BoolCases)
    {
        bool bValue = true;
        EXPECT_EQ(FParser::Bool(C.Stream, TEXT("Fast="), bValue), C.bFound) << testing::PrintToString(FString(C.Stream));
        EXPECT_EQ(bValue, C.bExpected) << testing::PrintToString(FString(C.Stream));
    }
}

TEST(Parser, ToBoolUsesTheLocalizedWords)
{
    struct FWord { const TCHAR* Key; const TCHAR* Translation; };
    // The four Core entries whose display strings ToBool compares against; each key doubles as its
    // source text.
    const FWord Words[] = { { TEXT("True"), TEXT("Wahr") }, { TEXT("Yes"), TEXT("Ja") }, { TEXT("False"), TEXT("Falsch") }, { TEXT("No"), TEXT("Nein") } };
    TArray<FTextDisplayStringRef> Displays;
    for (const FWord& Word : Words)
    {
        const FString Source(Word.Key);
        // Writing through the returned display-string reference is what changes the word ToBool
        // sees for this entry.
        FTextDisplayStringRef Display = FLocalizedTextRegistry::Get().FindOrAddDisplayString(TEXT("Core"), Source, &Source);
        ASSERT_TRUE(Display.IsValid());
        *Display = Word.Translation;
        Displays.Add(Display);
    }
    // Translated words match in any case, and the source "True" is still accepted alongside its
    // translation.
    const bool bWahr = FParser::ToBool(TEXT("wahr"));
    const bool bJa = FParser::ToBool(TEXT("JA"));
    const bool bFalsch = FParser::ToBool(TEXT("Falsch"));
    const bool bNein = FParser::ToBool(TEXT("nein"));
    const bool bStillTrue = FParser::ToBool(TEXT("True"));
    // Results are kept in locals and the source words written back before any expectation runs, so
    // later tests see the registry as it was.
    for (int32 Index = 0; Index < Displays.Num(); ++Index)
    {
        *Displays[Index] = Words[Index].Key;
    }
    EXPECT_TRUE(bWahr);
    EXPECT_TRUE(bJa);
    EXPECT_FALSE(bFalsch);
    EXPECT_FALSE(bNein);
    EXPECT_TRUE(bStillTrue);
    // Back in the source culture the translated words are plain text again (integer 0).
    EXPECT_FALSE(FParser::ToBool(TEXT("wahr")));
}

TEST(Parser, Command)
{
    struct FCase { const TCHAR* Stream; const TCHAR* Word; bool bExpected; const TCHAR* Rest; };
    // Leading blanks are skipped and the word must match in any case; the cases show that an
    // underscore ends the word while a further letter does not. On a match, blanks after the word
    // are skipped too. On a miss, the stream stays just past the leading blanks.
    const FCase Cases[] = {
        { TEXT("  stat fps"), TEXT("stat"), true, TEXT("fps") },
        { TEXT("\tSTAT\t fps"), TEXT("stat"), true, TEXT("fps") },
        { TEXT("  stat fps"), TEXT("statistics"), false, TEXT("stat fps") },   // the leading blanks stay skipped
        { TEXT("  stats fps"), TEXT("stat"), false, TEXT("stats fps") },       // only the start of a longer word
        { TEXT("stat_x"), TEXT("stat"), true, TEXT("_x") },                    // an underscore ends the word
        { TEXT("stat"), TEXT("stat"), true, TEXT("") },
        { TEXT(" log list"), TEXT("list"), false, TEXT("log list") },
    };
    for (const FCase& C : Cases)
    {
        // Command advances the pointer it is given, so a copy of the case text is passed.
        const TCHAR* Stream = C.Stream;
        EXPECT_EQ(FParser::Command(&Stream, C.Word), C.bExpected) << testing::PrintToString(FString(C.Stream));
        EXPECT_TEXT_EQ(FString(Stream), C.Rest) << testing::PrintToString(FString(C.Stream));
    }
}

TEST(Parser, SkipWhitespaceAndComments)
{
    struct FCase { const TCHAR* Stream; const TCHAR* Rest; };
    // A ';' starts a comment that runs to the end of its line. Skipping stops at the first other
    // character, so a comment after a value stays in the rest.
    const FCase Cases[] = {
        { TEXT(" \t\r\n value"), TEXT("value") },
        { TEXT("; comment\r\n  ; another\nvalue ; tail"), TEXT("value ; tail") },
        { TEXT("   ; only a comment"), TEXT("") },
        { TEXT(""), TEXT("") },
    };
    for (const FCase& C : Cases)
    {
        const TCHAR* Stream = C.Stream;
        FParser::SkipWhitespaceAndComments(&Stream);
        EXPECT_TEXT_EQ(FString(Stream), C.Rest) << testing::PrintToString(FString(C.Stream));
    }
}

TEST(Parser, Token)
{
    struct FCase { const TCHAR* Stream; bool bUseEscape; bool bExpected; const TCHAR* Token; const TCHAR* Rest; };
    // A quoted token loses its quotes, and with bUseEscape a backslash takes the next character
    // literally ("\n" gives "n"). An unclosed quote takes the rest, and a trailing lone backslash
    // is dropped. An unquoted token runs to whitespace and keeps any quoted part whole, quotes
    // included. An empty quoted token, or only blanks, answers false.
    const FCase Cases[] = {
        { TEXT("  first second"), false, true, TEXT("first"), TEXT(" second") },
        { TEXT("\"a b\" c"), false, true, TEXT("a b"), TEXT(" c") },
        { TEXT("\"say \\\"hi\\\"\" x"), true, true, TEXT("say \"hi\""), TEXT(" x") },
        { TEXT("\"a\\nb\""), true, true, TEXT("anb"), TEXT("") },                  // escapes are literal
        { TEXT("\"a\\\\b\""), true, true, TEXT("a\\b"), TEXT("") },
        { TEXT("\"a\\nb\""), false, true, TEXT("a\\nb"), TEXT("") },
        { TEXT("\"never closed"), false, true, TEXT("never closed"), TEXT("") },
        { TEXT("\"ends in \\"), true, true, TEXT("ends in "), TEXT("") },
        { TEXT("-Path=\"a b\" next"), false, true, TEXT("-Path=\"a b\""), TEXT(" next") },
        { TEXT("-V=\"a\\\" b\" next"), true, true, TEXT("-V=\"a\\\" b\""), TEXT(" next") },
        { TEXT("a\\b c"), true, true, TEXT("a\\b"), TEXT(" c") },                   // escapes only inside quotes
        { TEXT("\"\" rest"), false, false, TEXT(""), TEXT(" rest") },
        { TEXT("   "), false, false, TEXT(""), TEXT("") },
    };
    for (const FCase& C : Cases)
    {
        const TCHAR* Stream = C.Stream;
        FString Token = TEXT("stale");
        EXPECT_EQ(FParser::Token(&Stream, Token, C.bUseEscape), C.bExpected) << testing::PrintToString(FString(C.Stream));
        EXPECT_TEXT_EQ(Token, C.Token) << testing::PrintToString(FString(C.Stream));
        EXPECT_TEXT_EQ(FString(Stream), C.Rest) << testing::PrintToString(FString(C.Stream));

        // The buffer and returning forms must agree with the FString form on the token; the buffer
        // form must also leave its stream at the same place.
        const TCHAR* BufferStream = C.Stream;
        TCHAR Buffer[64];
        EXPECT_EQ(FParser::Token(&BufferStream, Buffer, 64, C.bUseEscape), C.bExpected);
        EXPECT_TEXT_EQ(FString(Buffer), C.Token) << testing::PrintToString(FString(C.Stream));
        EXPECT_EQ(BufferStream, Stream) << testing::PrintToString(FString(C.Stream));

        const TCHAR* NewStringStream = C.Stream;
        EXPECT_TEXT_EQ(FParser::Token(&NewStringStream, C.bUseEscape), C.Token);
    }

    // A cut quoted token leaves its rest in the stream; a cut unquoted one is consumed whole.
    TCHAR Small[4];
    const TCHAR* Quoted = TEXT("\"abcdef\" x");
    EXPECT_TRUE(FParser::Token(&Quoted, Small, 4, false));
    EXPECT_TEXT_EQ(FString(Small), TEXT("abc"));
    EXPECT_TEXT_EQ(FString(Quoted), TEXT("def\" x"));
    const TCHAR* Unquoted = TEXT("abcdef x");
    EXPECT_TRUE(FParser::Token(&Unquoted, Small, 4, false));
    EXPECT_TEXT_EQ(FString(Small), TEXT("abc"));
    EXPECT_TEXT_EQ(FString(Unquoted), TEXT(" x"));
}

TEST(Parser, IdentifierTokenAndHexValue)
{
    // Letters, digits and underscores form the identifier, after leading blanks; the '-' ends it.
    const TCHAR* Stream = TEXT("  My_Name2-rest");
    FString Identifier = TEXT("stale");
    EXPECT_TRUE(FParser::IdentifierToken(&Stream, Identifier));
    EXPECT_TEXT_EQ(Identifier, TEXT("My_Name2"));
    EXPECT_TEXT_EQ(FString(Stream), TEXT("-rest"));
    // No identifier starts at '-', so the call fails and clears the output rather than leaving
    // "My_Name2".
    EXPECT_FALSE(FParser::IdentifierToken(&Stream, Identifier));
    EXPECT_TEXT_EQ(Identifier, TEXT(""));

    struct FCase { const TCHAR* Text; uint32 Expected; };
    // "1G" gives 16, so the G still shifts the 1 by one hex place. Nine digits overflow 32 bits,
    // and the leading 1 drops out to leave 0x23456789.
    const FCase Cases[] = {
        { TEXT("ff"), 0xFFu }, { TEXT("DeadBeef"), 0xDEADBEEFu }, { TEXT("1G"), 16u }, { TEXT(""), 0u },
        { TEXT("123456789"), 0x23456789u },   // wraps at 2^32
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(FParser::HexValue(C.Text), C.Expected) << testing::PrintToString(FString(C.Text));
    }
}

TEST(Parser, ReadLine)
{
    // Lines has room for four entries, and those a case leaves out are null. At the first null,
    // the loop checks that the read fails with an empty line and then stops.
    struct FCase { const TCHAR* Stream; bool bExact; const TCHAR* Lines[4]; };
    const FCase Cases[] = {
        { TEXT("a //b\nc"), false, { TEXT("a "), TEXT("c") } },
        { TEXT("a|b"), false, { TEXT("a"), TEXT("b") } },
        { TEXT("\"x|y\"|z"), false, { TEXT("\"x|y\""), TEXT("z") } },               // a bar inside quotes stays
        { TEXT("one\r\n\r\n|two\r\n"), false, { TEXT("one"), TEXT("two") } },       // empty lines and bars skipped
        { TEXT("a|b //c\r\nd"), true, { TEXT("a|b //c"), TEXT("d") } },
        { TEXT("one\r\n\r\ntwo"), true, { TEXT("one"), TEXT(""), TEXT("two") } },
        { TEXT("http://x"), false, { TEXT("http:") } },
    };
    for (const FCase& C : Cases)
    {
        const TCHAR* Stream = C.Stream;
        const TCHAR* BufferStream = C.Stream;
        for (const TCHAR* Expected : C.Lines)
        {
            FString Line = TEXT("stale");
            TCHAR Buffer[64];
            const bool bRead = FParser::ReadLine(&Stream, Line, C.bExact);
            // The buffer form reads its own copy of the stream and must give the same answer, text
            // and end position.
            EXPECT_EQ(FParser::ReadLine(&BufferStream, Buffer, 64, C.bExact), bRead);
            if (Expected == nullptr)
            {
                EXPECT_FALSE(bRead) << testing::PrintToString(FString(C.Stream));
                EXPECT_TEXT_EQ(Line, TEXT(""));
                break;
            }
            EXPECT_TRUE(bRead) << testing::PrintToString(FString(C.Stream));
            EXPECT_TEXT_EQ(Line, Expected) << testing::PrintToString(FString(C.Stream));
            EXPECT_TEXT_EQ(FString(Buffer), Expected) << testing::PrintToString(FString(C.Stream));
            EXPECT_EQ(BufferStream, Stream);
        }
    }

    // A line longer than the buffer leaves its rest for the next call; comment characters
    // count towards the limit though they are not stored.
    const TCHAR* Stream = TEXT("abcdefg\nh");
    TCHAR Buffer[4];
    EXPECT_TRUE(FParser::ReadLine(&Stream, Buffer, 4));
    EXPECT_TEXT_EQ(FString(Buffer), TEXT("abc"));
    EXPECT_TRUE(FParser::ReadLine(&Stream, Buffer, 4));
    EXPECT_TEXT_EQ(FString(Buffer), TEXT("def"));
    EXPECT_TRUE(FParser::ReadLine(&Stream, Buffer, 4));
    EXPECT_TEXT_EQ(FString(Buffer), TEXT("g"));
    EXPECT_TEXT_EQ(FString(Stream), TEXT("h"));
    const TCHAR* Commented = TEXT("a//bcdef");
    // 'a', '/' and '/' fill the three counted places, so only "a" is stored and the stream resumes
    // at "bcdef".
    EXPECT_TRUE(FParser::ReadLine(&Commented, Buffer, 4));
    EXPECT_TEXT_EQ(FString(Buffer), TEXT("a"));
    EXPECT_TEXT_EQ(FString(Commented), TEXT("bcdef"));
}

TEST(Parser, ReadLogicalLine)
{
    struct FCase { const TCHAR* Stream; bool bExact; const TCHAR* Line; int32 Lines; const TCHAR* Rest; bool bExpected; };
    // An open brace joins the following lines until its closing brace, and a trailing backslash
    // joins the next line. Braces and the backslash are dropped and each joined break becomes one
    // space, so "x {\n y\n}\nz" gives "x   y ". Lines counts physical line ends consumed: 3 there,
    // 0 when '|' ends the line. In exact mode only one break is consumed, so "\r\nb" remains.
    const FCase Cases[] = {
        { TEXT("x {\n y\n}\nz"), false, TEXT("x   y "), 3, TEXT("z"), true },
        { TEXT("a \\\r\nb\nc"), false, TEXT("a  b"), 2, TEXT("c"), true },              // CR LF after a backslash is one break
        { TEXT("a\r\n\r\nb"), false, TEXT("a"), 2, TEXT("b"), true },
        { TEXT("a\n\rb"), false, TEXT("a"), 1, TEXT("b"), true },                       // LF CR is one line end
        { TEXT("a|b"), false, TEXT("a"), 0, TEXT("b"), true },
        { TEXT("a //x\nb"), false, TEXT("a "), 1, TEXT("b"), true },
        { TEXT("\"{\"\nb"), false, TEXT("\"{\""), 1, TEXT("b"), true },                 // braces in quotes are text
        { TEXT("a}b"), false, TEXT("a}b"), 1, TEXT(""), true },                         // a closing brace at depth 0 stays
        { TEXT("a\r\n\r\nb"), true, TEXT("a"), 1, TEXT("\r\nb"), true },
        { TEXT("last"), false, TEXT("last"), 1, TEXT(""), true },
        { TEXT(""), false, TEXT(""), 0, TEXT(""), false },
    };
    for (const FCase& C : Cases)
    {
        const TCHAR* Stream = C.Stream;
        FString Line = TEXT("stale");
        // Seeded with -1 so the count must be written on every path, including the empty stream.
        int32 Lines = -1;
        EXPECT_EQ(FParser::ReadLogicalLine(&Stream, Line, Lines, C.bExact), C.bExpected) << testing::PrintToString(FString(C.Stream));
        EXPECT_TEXT_EQ(Line, C.Line) << testing::PrintToString(FString(C.Stream));
        EXPECT_EQ(Lines, C.Lines) << testing::PrintToString(FString(C.Stream));
        EXPECT_TEXT_EQ(FString(Stream), C.Rest) << testing::PrintToString(FString(C.Stream));
    }
}

TEST(Parser, LocalizedText)
{
    struct FCase { const TCHAR* Text; const TCHAR* Namespace; bool bExpected; const TCHAR* Display; };
    const FCase Cases[] = {
        { TEXT("NSLOCTEXT(\"ParserTestNs\", \"Unregistered\", \"Hello\")"), nullptr, true, TEXT("Hello") },
        { TEXT("  NSLOCTEXT ( \"N\" , \"K\" , \"a\\tb\\n\\\"c\\\"\\\\\" , ) tail"), nullptr, true, TEXT("a\tb\n\"c\"\\") },
        { TEXT("LOCTEXT(\"Key\", \"Source\")"), TEXT("ParserTestNs"), true, TEXT("Source") },
        { TEXT("LOCTEXT(\"Key\", \"Source\")"), nullptr, false, nullptr },              // no namespace given
        { TEXT("NSLOCTEXT(\"N\", \"K\", \"bad \\q\")"), nullptr, false, nullptr },      // unknown escape
        { TEXT("NSLOCTEXT(\"N\", \"K\", \"has ) inside\")"), nullptr, false, nullptr },
        { TEXT("NSLOCTEXT(\"N\", \"K\")"), nullptr, false, nullptr },                   // too few strings
        { TEXT("NSLOCTEXT(\"N\", \"K\", \"S\", \"extra\")"), nullptr, false, nullptr },
        { TEXT("NSLOCTEXT(\"N\" \"K\", \"S\")"), nullptr, false, nullptr },             // missing comma
        { TEXT("NSLOCTEXT(\"N\", \"K\", \"S\""), nullptr, false, nullptr },             // never closed
        { TEXT("NSLOCTEXT(\"N\", \"\", \"S\")"), nullptr, false, nullptr },             // empty key with a namespace
        { TEXT("NSLOCTEXT(\"\", \"\", \"S\")"), nullptr, true, TEXT("S") },
        { TEXT("NSLOCTEXT(\"N\", K, \"S\")"), nullptr, false, nullptr },
        { TEXT("nsloctext(\"N\", \"K\", \"S\")"), nullptr, false, nullptr },            // the word is case-sensitive
        { TEXT("NSLOCTEXT \"N\""), nullptr, false, nullptr },
        { TEXT("NSLOCTEXT("), nullptr, false, nullptr },
    };
    for (const FCase& C : Cases)
    {
        // Seeded so a failed parse can be seen to leave the text as it was.
        FText Text = FText::FromString(TEXT("untouched"));
        EXPECT_EQ(FParser::LocalizedText(C.Text, Text, C.Namespace), C.bExpected) << testing::PrintToString(FString(C.Text));
        EXPECT_TEXT_EQ(Text.ToString(), C.bExpected ? C.Display : TEXT("untouched")) << testing::PrintToString(FString(C.Text));
        if (C.bExpected)
        {
            EXPECT_TRUE(Text.IsCultureInvariant()) << testing::PrintToString(FString(C.Text));
        }
    }

    // A registered key gives the localized text of the registry (its display string then
    // follows the registry's rules for the given source), not a culture-invariant copy.
    const FText Registered = FText::CreateLocalizedText(TEXT("Registered display"), TEXT("ParserTestNs"), TEXT("Known"));
    FText Found;
    EXPECT_TRUE(FParser::LocalizedText(TEXT("NSLOCTEXT(\"ParserTestNs\", \"Known\", \"Registered display\")"), Found));
    EXPECT_TEXT_EQ(Found.ToString(), TEXT("Registered display"));
    EXPECT_FALSE(Found.IsCultureInvariant());
    FText FromValue;
    // Value finds the key, then reads the rest as localized text with the given namespace; a
    // missing key answers false.
    EXPECT_TRUE(FParser::Value(TEXT("-Title=LOCTEXT(\"Known\", \"Registered display\")"), TEXT("Title="), FromValue, TEXT("ParserTestNs")));
    EXPECT_TEXT_EQ(FromValue.ToString(), TEXT("Registered display"));
    EXPECT_FALSE(FromValue.IsCultureInvariant());
    EXPECT_FALSE(FParser::Value(TEXT("-Name=LOCTEXT(\"Known\", \"x\")"), TEXT("Title="), FromValue, TEXT("ParserTestNs")));
}

TEST(Parser, ScreenResolution)
{
    struct FCase { const TCHAR* Text; bool bExpected; uint32 Width; uint32 Height; int32 Mode; };
    const int32 CallerMode = 7;
    // Suffixes set Mode as the table shows: f gives 0, wf gives 1, w gives 2 and wm gives 3, in
    // any case, while no suffix keeps the caller's 7. Blanks and a capital X are allowed, a
    // negative part reads as 0, fractions truncate, and a part beyond 32 bits saturates. A missing
    // or non-numeric height, or an unknown suffix, fails and leaves all three outputs alone.
    const FCase Cases[] = {
        { TEXT("1280x720"), true, 1280, 720, CallerMode },
        { TEXT("1920x1080f"), true, 1920, 1080, 0 },
        { TEXT("1920x1080wf"), true, 1920, 1080, 1 },
        { TEXT("800x600w"), true, 800, 600, 2 },
        { TEXT("800x600WM"), true, 800, 600, 3 },
        { TEXT("  1024 X 768 w "), true, 1024, 768, 2 },
        { TEXT("-5x10"), true, 0, 10, CallerMode },
        { TEXT("640x-480"), true, 640, 0, CallerMode },
        { TEXT("640.7x480.2"), true, 640, 480, CallerMode },
        { TEXT("1280"), false, 0, 0, 0 },
        { TEXT(""), false, 0, 0, 0 },
        { TEXT("1280x"), false, 0, 0, 0 },
        { TEXT("1280x720q"), false, 0, 0, 0 },
        { TEXT("1280xabc"), false, 0, 0, 0 },
        { TEXT("99999999999x1"), true, 0xFFFFFFFFu, 1, CallerMode },    // saturates
    };
    for (const FCase& C : Cases)
    {
        uint32 Width = 11;
        uint32 Height = 22;
        int32 Mode = CallerMode;
        EXPECT_EQ(FParser::ScreenResolution(C.Text, Width, Height, Mode), C.bExpected) << testing::PrintToString(FString(C.Text));
        EXPECT_EQ(Width, C.bExpected ? C.Width : 11u) << testing::PrintToString(FString(C.Text));
        EXPECT_EQ(Height, C.bExpected ? C.Height : 22u) << testing::PrintToString(FString(C.Text));
        EXPECT_EQ(Mode, C.bExpected ? C.Mode : CallerMode) << testing::PrintToString(FString(C.Text));

        uint32 Width2 = 0;
        uint32 Height2 = 0;
        // The overload without Mode must accept and reject the same texts.
        EXPECT_EQ(FParser::ScreenResolution(C.Text, Width2, Height2), C.bExpected) << testing::PrintToString(FString(C.Text));
    }
}

TEST(ValueTextHelper, WhitespaceAndFloats)
{
    const TCHAR Mixed[] = { ' ', 'a', '\t', 'b', 0x2028, 'c', 0x85, 0x2029, '\v', 'd', 0 };
    const TCHAR Stripped[] = { 'a', 'b', 'c', 'd', 0 };
    EXPECT_TEXT_EQ(FValueTextHelper::RemoveWhitespace(FString(Mixed)), FString(Stripped));
    EXPECT_TEXT_EQ(FValueTextHelper::RemoveWhitespace(FString()), TEXT(""));

    const TCHAR* Text = TEXT("  x");
    const TCHAR* Start = Text;
    // SkipWhitespace moves Start past blanks and answers true only when it stops on another
    // character before End. With End at Text + 2 it reaches End first, so it answers false and
    // leaves Start there.
    EXPECT_TRUE(FValueTextHelper::SkipWhitespace(Start, Text + 3));
    EXPECT_EQ(Start, Text + 2);
    Start = Text;
    EXPECT_FALSE(FValueTextHelper::SkipWhitespace(Start, Text + 2));   // the end bounds the walk
    EXPECT_EQ(Start, Text + 2);

    struct FCase { const TCHAR* Text; bool bExpected; };
    const FCase Cases[] = {
        { TEXT("1.5"), true }, { TEXT(" -2.0e+3f "), true }, { TEXT("+ 7"), true }, { TEXT("."), true },
        { TEXT("e5"), true }, { TEXT("f"), true }, { TEXT("10F"), true }, { TEXT("1E-2"), true },
        { TEXT(""), false }, { TEXT("   "), false }, { TEXT("-"), false }, { TEXT("1.2.3"), false },
        { TEXT("1 2"), false }, { TEXT("abc"), false }, { TEXT("1ff"), false }, { TEXT("0x10"), false },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(FValueTextHelper::IsValidFloat(FString(C.Text)), C.bExpected) << testing::PrintToString(FString(C.Text));
    }
    // The range form stops at its end, not at the terminator.
    const TCHAR* Number = TEXT("12x");
    // With End at Number + 2 only "12" is judged; Number + 3 takes in the 'x'.
    EXPECT_TRUE(FValueTextHelper::IsValidFloat(Number, Number + 2));
    EXPECT_FALSE(FValueTextHelper::IsValidFloat(Number, Number + 3));
}
