#include "Containers/String.h"
#include "CoreTestHelpers.h"
#include "Misc/CommandLine.h"
#include "Misc/Parser.h"

#include <gtest/gtest.h>

TEST(Parser, Param)
{
    struct FCase { const TCHAR* Stream; const TCHAR* Name; bool bExpected; };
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
    EXPECT_FALSE(FParser::Param(nullptr, TEXT("foo")));
    EXPECT_FALSE(FParser::Param(TEXT("-foo"), TEXT("")));
}

TEST(Parser, ParseBoolText)
{
    struct FCase { const TCHAR* Text; bool bExpected; };
    const FCase Cases[] = {
        { TEXT("on"), true }, { TEXT("YES"), true }, { TEXT("true"), true }, { TEXT("1"), true }, { TEXT("2"), true },
        { TEXT(" 3"), true }, { TEXT("off"), false }, { TEXT("No"), false }, { TEXT("FALSE"), false }, { TEXT("0"), false },
        { TEXT(""), false }, { TEXT("maybe"), false },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(ParseBoolText(C.Text), C.bExpected) << testing::PrintToString(FString(C.Text));
    }
}

TEST(CommandLineDeathTest, GetBeforeSetIsFatal)
{
    // A fresh process, so that no earlier test has set the command line.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FCommandLine::Get(), testing::ExitedWithCode(3),
        "Attempting to get the command line but it hasn't been initialized yet\\.");
}

TEST(CommandLine, SetAndGet)
{
    EXPECT_TRUE(FCommandLine::Set(TEXT("")));
    EXPECT_TRUE(FCommandLine::IsInitialized());
    EXPECT_TEXT_EQ(FCommandLine::Get(), TEXT(""));

    EXPECT_TRUE(FCommandLine::Set(TEXT("MyMap -nullrhi -Port=7777")));
    EXPECT_TEXT_EQ(FCommandLine::Get(), TEXT("MyMap -nullrhi -Port=7777"));
    EXPECT_TRUE(FParser::Param(FCommandLine::Get(), TEXT("NullRhi")));

    // 16383 characters are kept whole; beyond them the line is cut.
    for (const int32 Length : { 16383, 16384, 20000 })
    {
        FString Long;
        Long.Reserve(Length);
        for (int32 Index = 0; Index < Length; ++Index)
        {
            Long.AppendChar(TCHAR('a' + Index % 26));
        }
        EXPECT_TRUE(FCommandLine::Set(*Long));
        const FString Stored(FCommandLine::Get());
        EXPECT_EQ(Stored.Len(), 16383) << Length;
        EXPECT_TEXT_EQ(Stored, Long.Left(16383));
    }
    // A second Set replaces the whole line.
    FCommandLine::Set(TEXT("short"));
    EXPECT_TEXT_EQ(FCommandLine::Get(), TEXT("short"));
}

TEST(CommandLine, SubprocessArguments)
{
    const FString Before = FCommandLine::SubprocessArguments();
    FCommandLine::AddToSubprocessCommandline(TEXT("-Sandbox=Test"));
    FCommandLine::AddToSubprocessCommandline(TEXT(" -already"));
    FCommandLine::AddToSubprocessCommandline(TEXT(""));
    EXPECT_TEXT_EQ(FCommandLine::SubprocessArguments(), Before + TEXT(" -Sandbox=Test -already "));
}
