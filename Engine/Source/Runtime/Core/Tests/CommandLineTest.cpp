/*
 * Checks the process command line. Reading it before any Set, or storing a line that holds an en
 * dash, ends the process with exit code 3. Set keeps at most 16383 characters, and FParser reads
 * switches and values from the stored line. SkipExecutableName returns a pointer into its input
 * past the program name, and subprocess arguments accumulate.
 */
#include "Containers/String.h"
#include "CoreTestHelpers.h"
#include "Misc/CommandLine.h"
#include "Misc/Parser.h"

#include <gtest/gtest.h>

namespace
{
    // Cycles through 'a' to 'z', so 28 gives the alphabet then "ab". A shorter result is always a
    // prefix of a longer one, which lets the cut-off cases compare against Exact.
    FString MakeLetters(int32 Length)
    {
        FString Text;
        Text.Reserve(Length);
        for (int32 Index = 0; Index < Length; ++Index)
        {
            Text.AppendChar(TCHAR('a' + Index % 26));
        }
        return Text;
    }

    // Restores the process command line after a test that replaces it.
    struct FCommandLineRestorer
    {
        // Member initializers capture the line when the restorer is declared. With no line set,
        // the destructor stores an empty one, so the command line stays initialized afterwards.
        bool bHadCommandLine = FCommandLine::IsInitialized();
        FString Saved = bHadCommandLine ? FString(FCommandLine::Get()) : FString();
        ~FCommandLineRestorer() { FCommandLine::Set(*Saved); }
    };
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
    FCommandLineRestorer Restorer;
    struct FCase { FString Given; FString Stored; };
    // The 16384- and 20000-letter inputs are cut to their first 16383 characters, which equal
    // Exact.
    const FString Exact = MakeLetters(16383);
    const FCase Cases[] = {
        { FString(), FString() },
        { FString(TEXT("MyMap -nullrhi -Port=7777 \"-Path=a b\"")), FString(TEXT("MyMap -nullrhi -Port=7777 \"-Path=a b\"")) },
        { FString(TEXT("-log -ini:Engine=x")), FString(TEXT("-log -ini:Engine=x")) },    // hyphen-minus is fine
        { Exact, Exact },
        { MakeLetters(16384), Exact },
        { MakeLetters(20000), Exact },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_TRUE(FCommandLine::Set(*C.Given));
        EXPECT_TRUE(FCommandLine::IsInitialized());
        const FString Stored(FCommandLine::Get());
        EXPECT_EQ(Stored.Len(), C.Stored.Len()) << C.Given.Len();
        EXPECT_TEXT_EQ(Stored, C.Stored) << C.Given.Len();
    }

    // A second Set replaces the whole line, and the readers search it.
    FCommandLine::Set(TEXT("Game -NullRhi -Port=7777 -UserDir=\"My Saves\""));
    // Param matches "-NullRhi" against "nullrhi", ignoring the dash and letter case. The quoted
    // UserDir value comes back without its quotes.
    EXPECT_TRUE(FParser::Param(FCommandLine::Get(), TEXT("nullrhi")));
    int32 Port = 0;
    EXPECT_TRUE(FParser::Value(FCommandLine::Get(), TEXT("Port="), Port));
    EXPECT_EQ(Port, 7777);
    FString UserDir;
    EXPECT_TRUE(FParser::Value(FCommandLine::Get(), TEXT("UserDir="), UserDir));
    EXPECT_TEXT_EQ(UserDir, TEXT("My Saves"));
}

TEST(CommandLineDeathTest, EnDashIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FCommandLineRestorer Restorer;
    const TCHAR EnDash = 0x2013;

    FString Pasted = TEXT("Game ");
    Pasted.AppendChar(EnDash);
    Pasted += TEXT("nullrhi");
    EXPECT_EXIT(FCommandLine::Set(*Pasted), testing::ExitedWithCode(3),
        "Error: Command-line contains an invalid '-' character, likely pasted from an email\\.\nCmdline = Game .*nullrhi");

    // Past the part that is kept, the dash is still found.
    FString Long = MakeLetters(16400);
    // The dash sits at index 16400, beyond the stored part, so the check scans the whole given
    // line.
    Long.AppendChar(EnDash);
    EXPECT_EXIT(FCommandLine::Set(*Long), testing::ExitedWithCode(3), "Cmdline = abcdefghij");
}

TEST(CommandLine, SkipExecutableName)
{
    struct FCase { const TCHAR* Raw; const TCHAR* Arguments; };
    const FCase Cases[] = {
        { TEXT("\"C:/Program Files/Game.exe\"  -log map"), TEXT("-log map") },
        { TEXT("Game.exe -log"), TEXT("-log") },
        { TEXT("Game.exe"), TEXT("") },
        { TEXT("\"C:/a b/Game\"Suffix -x"), TEXT("-x") },     // text after the closing quote belongs to the name
        { TEXT("\"never closed -x"), TEXT("") },
        { TEXT("Game.exe\t-x"), TEXT("") },                    // tabs do not separate
        { TEXT(""), TEXT("") },
        { TEXT("   -x"), TEXT("-x") },
    };
    for (const FCase& C : Cases)
    {
        const TCHAR* Arguments = FCommandLine::SkipExecutableName(C.Raw);
        ASSERT_NE(Arguments, nullptr);
        EXPECT_TEXT_EQ(FString(Arguments), C.Arguments) << testing::PrintToString(FString(C.Raw));
        // The result must point into the given buffer, somewhere between its start and its
        // terminating null.
        EXPECT_GE(Arguments, C.Raw);
        EXPECT_LE(Arguments, C.Raw + FCharStringOps::Strlen(C.Raw));
    }
}

TEST(CommandLine, SubprocessArguments)
{
    // The list is process-wide, so the expectation builds on Before. An argument that already
    // starts with a space gets none added, while the empty one adds a lone space, giving two
    // spaces before "last".
    const FString Before = FCommandLine::SubprocessArguments();
    FCommandLine::AddSubprocessArgument(TEXT("-Sandbox=Test"));
    FCommandLine::AddSubprocessArgument(TEXT(" -already"));
    FCommandLine::AddSubprocessArgument(TEXT(""));
    FCommandLine::AddSubprocessArgument(TEXT("last"));
    EXPECT_TEXT_EQ(FCommandLine::SubprocessArguments(), Before + TEXT(" -Sandbox=Test -already  last"));
}
