// Log categories, the suppression registry with its LOG command and boot settings, and
// the log macros.
//
// Most tests run on a registry of their own with categories made for the test, so that
// the process-wide categories keep their state; the tests that go through the process
// registry reset it afterwards.
#include "CoreTestHelpers.h"

#include "Logging/CoreLogCategories.h"
#include "Logging/LogCategory.h"
#include "Logging/LogMacros.h"
#include "Logging/LogSuppressionRegistry.h"
#include "Misc/AutoRegisteredExec.h"
#include "Misc/CharStringOps.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/LogRedirector.h"
#include "Misc/OutputDevice.h"

#include <atomic>
#include <thread>
#include <vector>

// Default level Log with a compile-time cap of Verbose, so VeryVerbose lines of this category are
// removed when compiling. The macro tests below depend on that cap: "all" can raise it only to
// Verbose, which is 6.
VT_DEFINE_LOG_CATEGORY_STATIC(LogCatTestMacro, Log, Verbose)
VT_DEFINE_LOG_CATEGORY_STATIC(LogCatTestCompiledOut, Log, NoLogging)

namespace
{
    // One line received by a capture device: its text, its verbosity and the name of the category
    // that wrote it.
    struct FCapturedLine
    {
        FString Text;
        ELogVerbosity::Type Verbosity;
        FName Category;
    };

    // An output device that keeps every line it is given, in arrival order. It serves as the
    // output of a LOG command passed to Exec, and as an extra device on the global log.
    class FCaptureDevice : public FOutputDevice
    {
    public:
        virtual void Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override
        {
            // A null text is stored as an empty string, so the line is still kept and counted.
            Lines.Add(FCapturedLine{ FString(Text ? Text : TEXT("")), Verbosity, Category });
        }

        // The texts of the captured lines, in order.
        TArray<FString> Texts() const
        {
            TArray<FString> Result;
            for (const FCapturedLine& Line : Lines)
            {
                Result.Add(Line.Text);
            }
            return Result;
        }

        // Public so tests can check the count directly, for example that a command nobody handled
        // wrote nothing.
        TArray<FCapturedLine> Lines;
    };

    // Captures the global log's lines while it exists.
    class FScopedLogCapture
    {
    public:
        // The device is attached for exactly the lifetime of this object.
        FScopedLogCapture() { GetGlobalLog()->AddDevice(&Device); }
        // The destructor body runs before the Device member is destroyed, so the log stops using
        // the device before it goes away.
        ~FScopedLogCapture() { GetGlobalLog()->RemoveDevice(&Device); }

        // Lines of one category, after the lines of other threads have come in.
        TArray<FCapturedLine> LinesOf(const FLogCategory& Category)
        {
            // Lines written by worker threads may still be queued when this is called. The
            // multi-threaded test relies on this flush to see all of them.
            GetGlobalLog()->FlushThreadedLines();
            TArray<FCapturedLine> Result;
            for (const FCapturedLine& Line : Device.Lines)
            {
                // Only this category's lines are kept, so lines from other categories written
                // during the capture do not disturb the counts.
                if (Line.Category == Category.GetCategoryName())
                {
                    Result.Add(Line);
                }
            }
            return Result;
        }

        FCaptureDevice Device;
    };

    // A row of the category list: name padded to 40, two blanks, level padded to 12,
    // two blanks, then the break marker.
    FString ListRow(const TCHAR* Name, const TCHAR* Level, bool bBreak)
    {
        // Worked example: ListRow("Global", "VeryVerbose", false) gives "Global" plus 34 blanks,
        // two blanks, "VeryVerbose" plus one blank, and two blanks, for 56 characters in all. A
        // name longer than 40 characters is not cut, because the loop simply does not run.
        FString Row = Name;
        while (Row.Len() < 40)
        {
            Row += TEXT(' ');
        }
        Row += TEXT("  ");
        FString LevelText = Level;
        while (LevelText.Len() < 12)
        {
            LevelText += TEXT(' ');
        }
        Row += LevelText;
        Row += TEXT("  ");
        // With the break flag set, the marker's own leading blank makes three blanks between the
        // padded level and the dash.
        Row += bBreak ? TEXT(" - DebugBreak") : TEXT("");
        return Row;
    }

    ELogVerbosity::Type WithBreak(ELogVerbosity::Type Level)
    {
        // Sets the break bit on top of the level bits, for example WithBreak(Log) keeps Log and
        // adds BreakOnLog. The construction test expects the category to separate the two again.
        return ELogVerbosity::Type(Level | ELogVerbosity::BreakOnLog);
    }

    // Compares rows case-sensitively (FString's operator== ignores case).
    testing::AssertionResult RowsEqual(const TArray<FString>& Actual, const TArray<FString>& Expected)
    {
        // Arrays of different lengths fail at once. Otherwise the loop stops at the first row that
        // differs.
        bool bEqual = Actual.Num() == Expected.Num();
        for (int32 Index = 0; bEqual && Index < Actual.Num(); ++Index)
        {
            bEqual = Actual[Index].Equals(Expected[Index], ESearchCase::CaseSensitive);
        }
        if (bEqual)
        {
            return testing::AssertionSuccess();
        }
        // On failure, both whole arrays are printed so a misplaced or badly padded row can be
        // seen.
        return testing::AssertionFailure() << "rows " << testing::PrintToString(Actual) << "\nexpected " << testing::PrintToString(Expected);
    }

    TArray<FString> Sorted(TArray<FString> Texts)
    {
        // Reports are compared after sorting, so the test does not depend on the order in which
        // the registry writes the changed categories.
        Texts.Sort([](const FString& A, const FString& B) { return A.Compare(B, ESearchCase::CaseSensitive) < 0; });
        return Texts;
    }
}

// The level is the lower of the default's level and the cap, and the break bit comes from the
// default alone. For example, default VeryVerbose (7) with a Warning cap (3) gives 3.
// WithBreak(Verbose) with an Error cap gives Error with the break flag on. GetDefaultVerbosity
// returns the default unchanged, break bit included. The name is expected to match a lowercase
// spelling.
TEST(LogCategory, ConstructionCapsTheDefaultAndSplitsTheBreakBit)
{
    struct FCase
    {
        ELogVerbosity::Type Default;
        ELogVerbosity::Type CompileTime;
        ELogVerbosity::Type ExpectedLevel;
        bool bExpectedBreak;
    };
    const FCase Cases[] = {
        { ELogVerbosity::Log, ELogVerbosity::VeryVerbose, ELogVerbosity::Log, false },
        { ELogVerbosity::VeryVerbose, ELogVerbosity::Warning, ELogVerbosity::Warning, false },
        { WithBreak(ELogVerbosity::Log), ELogVerbosity::VeryVerbose, ELogVerbosity::Log, true },
        { WithBreak(ELogVerbosity::Verbose), ELogVerbosity::Error, ELogVerbosity::Error, true },
        { ELogVerbosity::NoLogging, ELogVerbosity::VeryVerbose, ELogVerbosity::NoLogging, false },
    };
    for (const FCase& C : Cases)
    {
        // Each case's category is destroyed at the end of its iteration, before the next one with
        // the same name but another cap is built. The death test below shows that two live
        // namesakes with different caps end the process.
        FLogCategory Category(TEXT("LogCatTestConstruct"), C.Default, C.CompileTime);
        EXPECT_EQ(Category.GetVerbosity(), C.ExpectedLevel) << int(C.Default) << " / " << int(C.CompileTime);
        EXPECT_EQ(Category.GetDebugBreak(), C.bExpectedBreak) << int(C.Default);
        EXPECT_EQ(Category.GetDefaultVerbosity(), C.Default);
        EXPECT_EQ(Category.GetCategoryName(), FName(TEXT("logcattestconstruct")));
    }
}

// A line is suppressed when its level number is above the category's, and break bits count on
// neither side. With the category at Log (5), a Verbose line (6) is suppressed and a Fatal line
// (1) passes. At NoLogging (0), even Fatal is suppressed.
TEST(LogCategory, SuppressionComparesTheLevelBitsOnly)
{
    // The Verbose cap is what turns SetVerbosity(VeryVerbose) into 6, so a VeryVerbose line is
    // still suppressed in that case.
    FLogCategory Category(TEXT("LogCatTestFilter"), ELogVerbosity::Log, ELogVerbosity::Verbose);
    struct FCase
    {
        ELogVerbosity::Type CategoryLevel;
        ELogVerbosity::Type Line;
        bool bSuppressed;
    };
    const FCase Cases[] = {
        { ELogVerbosity::Log, ELogVerbosity::Fatal, false },
        { ELogVerbosity::Log, ELogVerbosity::Log, false },
        { ELogVerbosity::Log, ELogVerbosity::Verbose, true },
        { ELogVerbosity::Log, WithBreak(ELogVerbosity::Display), false },
        { ELogVerbosity::Log, WithBreak(ELogVerbosity::Verbose), true },
        { ELogVerbosity::Error, ELogVerbosity::Warning, true },
        { ELogVerbosity::NoLogging, ELogVerbosity::Fatal, true },
        // Capped at the compile-time verbosity.
        { ELogVerbosity::VeryVerbose, ELogVerbosity::VeryVerbose, true },
        { ELogVerbosity::VeryVerbose, ELogVerbosity::Verbose, false },
        // Only the low four bits of a requested level count.
        { WithBreak(ELogVerbosity::Error), ELogVerbosity::Warning, true },
    };
    for (const FCase& C : Cases)
    {
        // The same category is reused, so each case sets the level itself rather than relying on
        // the previous case.
        Category.SetVerbosity(C.CategoryLevel);
        EXPECT_EQ(Category.IsSuppressed(C.Line), C.bSuppressed) << int(C.CategoryLevel) << " / " << int(C.Line);
    }
}

// A registry of its own with a "Global" category, an ordinary one and one capped at
// Warning at compile time.
class LogSuppressionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The category named "Global" is the one whose changes spread to the others in the tests
        // below. The other two are ordinary.
        Registry.AssociateCategory(&Global);
        Registry.AssociateCategory(&Foo);
        Registry.AssociateCategory(&Capped);
    }

    // Runs "LOG <Arguments>" and returns the lines written.
    TArray<FString> Log(const TCHAR* Arguments)
    {
        FCaptureDevice Out;
        const FString Command = FString(TEXT("LOG ")) + Arguments;
        // The command must be handled. The lines it wrote are returned for the caller to check.
        EXPECT_TRUE(Registry.Exec(nullptr, *Command, Out)) << testing::PrintToString(Command);
        return Out.Texts();
    }

    FLogSuppressionRegistry Registry;
    FLogCategory Global{ TEXT("Global"), ELogVerbosity::VeryVerbose, ELogVerbosity::VeryVerbose };
    FLogCategory Foo{ TEXT("LogCatTestFoo"), ELogVerbosity::Log, ELogVerbosity::VeryVerbose };
    // Its default, Log (5), is above its cap, Warning (3), so it starts at Warning, as the test
    // below asserts.
    FLogCategory Capped{ TEXT("LogCatTestCapped"), ELogVerbosity::Log, ELogVerbosity::Warning };
};

// Traced levels: "off" and "none" give Fatal (1). A bare name toggles: from 2 it goes to 0, and
// from 0 back to 2. "break" toggles the flag and keeps the level. "verbose break" sets 6 and flips
// the flag back off. An unknown word or an unknown category changes nothing. A quoted list with
// "Log" prefixes and empty items still applies each item in order. Capped stays within 3.
TEST_F(LogSuppressionTest, CommandsChangeLevelsAndBreakFlagsInOrder)
{
    ASSERT_EQ(Foo.GetVerbosity(), ELogVerbosity::Log);
    ASSERT_EQ(Capped.GetVerbosity(), ELogVerbosity::Warning);

    // Each step runs on the state the previous steps left.
    struct FStep
    {
        const TCHAR* Command;
        int32 FooLevel;
        bool bFooBreak;
        int32 CappedLevel;
    };
    const FStep Steps[] = {
        { TEXT("LogCatTestFoo verbose"), 6, false, 3 },
        { TEXT("logcattestfoo ERROR"), 2, false, 3 },
        { TEXT("LogCatTestFoo off"), 1, false, 3 },
        // "on" resumes the last level that displayed something, not the Fatal of "off".
        { TEXT("LogCatTestFoo on"), 2, false, 3 },
        { TEXT("LogCatTestFoo"), 0, false, 3 },
        { TEXT("LogCatTestFoo"), 2, false, 3 },
        { TEXT("LogCatTestFoo all"), 7, false, 3 },
        { TEXT("LogCatTestFoo default"), 5, false, 3 },
        { TEXT("LogCatTestFoo break"), 5, true, 3 },
        { TEXT("LogCatTestFoo verbose break"), 6, false, 3 },
        { TEXT("LogCatTestFoo nonsense"), 6, false, 3 },
        { TEXT("LogCatTestCapped veryverbose"), 6, false, 3 },
        { TEXT("LogCatTestCapped error"), 6, false, 2 },
        { TEXT("\"  Log LogCatTestFoo warning ,, log LogCatTestCapped fatal \""), 3, false, 1 },
        { TEXT("LogCatTestFoo none"), 1, false, 1 },
        { TEXT("LogCatTestFoo on"), 3, false, 1 },
        { TEXT("LogCatTestFoo display, LogCatTestFoo"), 0, false, 1 },
        { TEXT("LogCatTestFoo break"), 0, true, 1 },
        // Toggling on keeps the break flag.
        { TEXT("LogCatTestFoo"), 4, true, 1 },
        { TEXT("LogCatTestNoSuchCategory verbose"), 4, true, 1 },
        { TEXT("  ,  , "), 4, true, 1 },
    };
    for (const FStep& Step : Steps)
    {
        // Commands are applied one at a time to the same registry, so each row of the table
        // depends on the rows before it.
        Registry.ProcessLogSuppressionCommand(Step.Command, false);
        EXPECT_EQ(Foo.GetVerbosity(), Step.FooLevel) << testing::PrintToString(FString(Step.Command));
        EXPECT_EQ(Foo.GetDebugBreak(), Step.bFooBreak) << testing::PrintToString(FString(Step.Command));
        EXPECT_EQ(Capped.GetVerbosity(), Step.CappedLevel) << testing::PrintToString(FString(Step.Command));
        EXPECT_FALSE(Capped.GetDebugBreak()) << testing::PrintToString(FString(Step.Command));
    }
}

// Traced: toggling Global from 7 sends all three categories to 0, and toggling again raises them
// to 7, with Capped limited to 3. After "LogCatTestFoo error", "Global log" takes Global to 5 and
// leaves Foo at 2. The first "Global break" turns all three flags on. The second turns all three
// off, even though Foo's flag was already off.
TEST_F(LogSuppressionTest, GlobalChangesSpreadToEveryCategory)
{
    struct FStep
    {
        const TCHAR* Command;
        int32 GlobalLevel;
        int32 FooLevel;
        int32 CappedLevel;
        bool bGlobalBreak;
        bool bFooBreak;
        bool bCappedBreak;
    };
    const FStep Steps[] = {
        // Toggling Global off lowers every category to 0 with it; on again raises each to
        // its compile-time cap.
        { TEXT("Global"), 0, 0, 0, false, false, false },
        { TEXT("Global"), 7, 7, 3, false, false, false },
        // "off" is Fatal, not 0.
        { TEXT("Global off"), 1, 1, 1, false, false, false },
        { TEXT("Global verbose"), 6, 6, 3, false, false, false },
        { TEXT("LogCatTestFoo error"), 6, 2, 3, false, false, false },
        // Lowering keeps levels already below the new one.
        { TEXT("Global log"), 5, 2, 3, false, false, false },
        { TEXT("Global break"), 5, 2, 3, true, true, true },
        { TEXT("LogCatTestFoo break"), 5, 2, 3, true, false, true },
        // Only a change of Global's break flag is spread.
        { TEXT("Global display"), 4, 2, 3, true, false, true },
        { TEXT("Global break"), 4, 2, 3, false, false, false },
    };
    for (const FStep& Step : Steps)
    {
        Registry.ProcessLogSuppressionCommand(Step.Command, false);
        const FString Label = FString(Step.Command);
        EXPECT_EQ(Global.GetVerbosity(), Step.GlobalLevel) << testing::PrintToString(Label);
        EXPECT_EQ(Foo.GetVerbosity(), Step.FooLevel) << testing::PrintToString(Label);
        EXPECT_EQ(Capped.GetVerbosity(), Step.CappedLevel) << testing::PrintToString(Label);
        EXPECT_EQ(Global.GetDebugBreak(), Step.bGlobalBreak) << testing::PrintToString(Label);
        EXPECT_EQ(Foo.GetDebugBreak(), Step.bFooBreak) << testing::PrintToString(Label);
        EXPECT_EQ(Capped.GetDebugBreak(), Step.bCappedBreak) << testing::PrintToString(Label);
    }
}

TEST_F(LogSuppressionTest, ResetReturnsToDefaultsAndGlobalSpreadsAfterIt)
{
    // The default carries the break bit, so the reset must turn the break flag back on even after
    // "all break" turned it off.
    FLogCategory Breaky(TEXT("LogCatTestBreaky"), WithBreak(ELogVerbosity::Display), ELogVerbosity::VeryVerbose);
    Registry.AssociateCategory(&Breaky);

    // The bare Global toggle drops every category to 0 first, so the reset has real changes to
    // undo.
    Registry.ProcessLogSuppressionCommand(TEXT("Global"), false);
    Registry.ProcessLogSuppressionCommand(TEXT("LogCatTestBreaky all break"), false);
    ASSERT_EQ(Foo.GetVerbosity(), ELogVerbosity::NoLogging);
    ASSERT_FALSE(Breaky.GetDebugBreak());

    Registry.ProcessLogSuppressionCommand(TEXT("reset"), false);
    EXPECT_EQ(Global.GetVerbosity(), ELogVerbosity::VeryVerbose);
    EXPECT_EQ(Foo.GetVerbosity(), ELogVerbosity::Log);
    EXPECT_EQ(Capped.GetVerbosity(), ELogVerbosity::Warning);
    EXPECT_EQ(Breaky.GetVerbosity(), ELogVerbosity::Display);
    EXPECT_TRUE(Breaky.GetDebugBreak());
    EXPECT_FALSE(Foo.GetDebugBreak());

    // After the reset Global stands at VeryVerbose again, so "off" is a lowering.
    Registry.ProcessLogSuppressionCommand(TEXT("Global off"), false);
    // Global is back at 7 after the reset, so "off" lowers each category to 1, whatever its own
    // default.
    EXPECT_EQ(Foo.GetVerbosity(), ELogVerbosity::Fatal);
    EXPECT_EQ(Capped.GetVerbosity(), ELogVerbosity::Fatal);
    EXPECT_EQ(Breaky.GetVerbosity(), ELogVerbosity::Fatal);
}

// A second category with an existing name takes on the live state, Error with break, instead of
// its own Verbose default. It also reports the first category's default, Log. Commands then move
// both categories.
TEST_F(LogSuppressionTest, NamesakesShareOneStateUntilForgotten)
{
    FLogCategory First(TEXT("LogCatTestTwin"), ELogVerbosity::Log, ELogVerbosity::VeryVerbose);
    Registry.AssociateCategory(&First);
    Registry.ProcessLogSuppressionCommand(TEXT("LogCatTestTwin error break"), false);

    FLogCategory Second(TEXT("LogCatTestTwin"), ELogVerbosity::Verbose, ELogVerbosity::VeryVerbose);
    Registry.AssociateCategory(&Second);
    EXPECT_EQ(Second.GetVerbosity(), ELogVerbosity::Error);
    EXPECT_TRUE(Second.GetDebugBreak());
    EXPECT_EQ(Second.GetDefaultVerbosity(), ELogVerbosity::Log);

    Registry.ProcessLogSuppressionCommand(TEXT("LogCatTestTwin verbose"), false);
    EXPECT_EQ(First.GetVerbosity(), ELogVerbosity::Verbose);
    EXPECT_EQ(Second.GetVerbosity(), ELogVerbosity::Verbose);
    // The filter "twin" matches "LogCatTestTwin" as a substring regardless of case, and each
    // namesake gets its own row.
    EXPECT_EQ(Log(TEXT("list twin")).Num(), 2);

    Registry.DisassociateCategory(&First);
    // A second disassociation of the same category is tolerated and does not end the process.
    Registry.DisassociateCategory(&First);
    // Once First is forgotten, only Second follows commands. Its row still shows the break flag
    // set by the earlier "error break".
    Registry.ProcessLogSuppressionCommand(TEXT("LogCatTestTwin display"), false);
    EXPECT_EQ(First.GetVerbosity(), ELogVerbosity::Verbose);
    EXPECT_EQ(Second.GetVerbosity(), ELogVerbosity::Display);
    EXPECT_TRUE(RowsEqual(Log(TEXT("list twin")), TArray<FString>({ ListRow(TEXT("LogCatTestTwin"), TEXT("Display"), true) })));
}

TEST(LogSuppressionDeathTest, RegisteringTwiceOrWithAnotherCapIsFatal)
{
    // Associating one category twice with the same registry exits with code 3. The message text is
    // matched as a regular expression, hence the escaped dot.
    EXPECT_EXIT(
        {
            FLogSuppressionRegistry Registry;
            FLogCategory Category(TEXT("LogCatTestDup"), ELogVerbosity::Log, ELogVerbosity::VeryVerbose);
            Registry.AssociateCategory(&Category);
            Registry.AssociateCategory(&Category);
        },
        testing::ExitedWithCode(3), "Log suppression category LogCatTestDup was somehow declared twice with the same data\\.");
    // No registry is named here, so constructing the two categories alone is enough to trigger the
    // check on their differing caps.
    EXPECT_EXIT(
        {
            FLogCategory First(TEXT("LogCatTestMismatch"), ELogVerbosity::Log, ELogVerbosity::VeryVerbose);
            FLogCategory Second(TEXT("LogCatTestMismatch"), ELogVerbosity::Log, ELogVerbosity::Warning);
        },
        testing::ExitedWithCode(3), "Log suppression category LogCatTestMismatch is defined multiple times with different compile time verbosity\\.");
}

// Each case applies key/value lines and then a "-LogCmds=" string to a fresh registry. For
// example, "global=warning" after "LogCatTestFoo=error" leaves everything at Warning (3).
// "LogCatTestFoo verbose, LogCatTestOther off" on the command line gives 6 and 1 over an ini
// "error". A "global" level also reaches categories registered later.
TEST(LogSuppression, BootSettingsSetDefaultsOfPresentAndLaterCategories)
{
    struct FCase
    {
        std::vector<std::pair<const TCHAR*, const TCHAR*>> Lines;
        int32 FooLevel;
        bool bFooBreak;
        int32 OtherLevel;
        int32 LaterLevel;
        // The command line's "-LogCmds=" list, applied after the lines.
        const TCHAR* CommandLine = TEXT("");
    };
    const FCase Cases[] = {
        // "global" is the default of every category without a line of its own; a line's
        // level words start from that default.
        { { { TEXT("global"), TEXT("verbose") }, { TEXT("LogCatTestFoo"), TEXT("error break") } }, 2, true, 6, 6 },
        // A "global" line first forgets every earlier line.
        { { { TEXT("LogCatTestFoo"), TEXT("error") }, { TEXT("Global"), TEXT("warning") } }, 3, false, 3, 3 },
        { { { TEXT("LogCatTestFoo"), TEXT("verbose") }, { TEXT("LogCatTestFoo"), TEXT("break") } }, 6, true, 5, 5 },
        // Lines without a level word leave the categories as they are.
        { { { TEXT("LogCatTestFoo"), TEXT("bogus") }, { TEXT("LogCatTestOther"), TEXT("") } }, 5, false, 5, 5 },
        { { { TEXT("global"), TEXT("bogus") }, { TEXT("LogCatTestOther"), TEXT("error") } }, 5, false, 2, 5 },
        { {}, 5, false, 5, 5 },
        // The command line overrides the ini lines, one comma-separated command each.
        { { { TEXT("LogCatTestFoo"), TEXT("error") } }, 6, false, 1, 5, TEXT("LogCatTestFoo verbose, LogCatTestOther off") },
        { { { TEXT("LogCatTestFoo"), TEXT("error") } }, 3, false, 3, 3, TEXT("global warning") },
        { {}, 6, true, 5, 5, TEXT("LogCatTestFoo verbose break") },
    };
    for (const FCase& C : Cases)
    {
        FLogSuppressionRegistry Registry;
        FLogCategory Foo(TEXT("LogCatTestFoo"), ELogVerbosity::Log, ELogVerbosity::VeryVerbose);
        FLogCategory Other(TEXT("LogCatTestOther"), ELogVerbosity::Log, ELogVerbosity::VeryVerbose);
        Registry.AssociateCategory(&Foo);
        Registry.AssociateCategory(&Other);

        TArray<TPair<FString, FString>> Section;
        FString Label;
        for (const auto& Line : C.Lines)
        {
            // The pairs stand in for the key/value lines of a config section, in their given
            // order.
            Section.Add(TPair<FString, FString>(FString(Line.first), FString(Line.second)));
            // The label records the whole input so that a failed case can be identified.
            Label += FString(Line.first) + TEXT("=") + Line.second + TEXT("; ");
        }
        Label += FString(TEXT("-LogCmds=")) + C.CommandLine;
        Registry.ApplyBootSettings(Section, FString(C.CommandLine));

        FLogCategory Later(TEXT("LogCatTestLater"), ELogVerbosity::Log, ELogVerbosity::VeryVerbose);
        // Registered only after the boot settings were applied, to show that a global default also
        // reaches late categories.
        Registry.AssociateCategory(&Later);

        EXPECT_EQ(Foo.GetVerbosity(), C.FooLevel) << testing::PrintToString(Label);
        EXPECT_EQ(Foo.GetDebugBreak(), C.bFooBreak) << testing::PrintToString(Label);
        EXPECT_EQ(Other.GetVerbosity(), C.OtherLevel) << testing::PrintToString(Label);
        EXPECT_EQ(Later.GetVerbosity(), C.LaterLevel) << testing::PrintToString(Label);

        // The boot settings became the defaults that "reset" returns to.
        Registry.ProcessLogSuppressionCommand(TEXT("LogCatTestFoo fatal, LogCatTestOther fatal"), false);
        // Forcing Fatal first ensures that the reset actually moves the categories. Returning to
        // the case's expected levels shows that the boot settings became the new defaults.
        Registry.ProcessLogSuppressionCommand(TEXT("Reset"), false);
        EXPECT_EQ(Foo.GetVerbosity(), C.FooLevel) << testing::PrintToString(Label);
        EXPECT_EQ(Foo.GetDebugBreak(), C.bFooBreak) << testing::PrintToString(Label);
        EXPECT_EQ(Other.GetVerbosity(), C.OtherLevel) << testing::PrintToString(Label);
    }
}

// The start-up reads "-LogCmds=" from the process command line, as the launcher writes it:
// the value quoted, or the whole argument quoted when it held a blank.
TEST(LogSuppression, BootSettingsTakeTheCommandLinesLogCmds)
{
    const FString SavedCommandLine = FCommandLine::IsInitialized() ? FString(FCommandLine::Get()) : FString();
    FConfigCacheIni* const SavedConfig = GConfig;
    // No config object is available to the argument-less ApplyBootSettings below. It is restored
    // after the loop.
    GConfig = nullptr;
    // The same commands are written in both quoting forms, and each form must give Verbose and
    // Error.
    const TCHAR* const CommandLines[] = {
        TEXT("QVX /Game/Maps/Entry -LogCmds=\"LogCatTestFoo verbose, LogCatTestOther error\" -stdout"),
        TEXT("QVX /Game/Maps/Entry \"-LogCmds=LogCatTestFoo verbose, LogCatTestOther error\" -stdout"),
    };
    for (const TCHAR* CommandLine : CommandLines)
    {
        FCommandLine::Set(CommandLine);
        FLogSuppressionRegistry Registry;
        FLogCategory Foo(TEXT("LogCatTestFoo"), ELogVerbosity::Log, ELogVerbosity::VeryVerbose);
        FLogCategory Other(TEXT("LogCatTestOther"), ELogVerbosity::Log, ELogVerbosity::VeryVerbose);
        Registry.AssociateCategory(&Foo);
        Registry.AssociateCategory(&Other);
        // The argument-less overload reads the process command line set just above.
        Registry.ApplyBootSettings();
        EXPECT_EQ(Foo.GetVerbosity(), ELogVerbosity::Verbose) << testing::PrintToString(FString(CommandLine));
        EXPECT_EQ(Other.GetVerbosity(), ELogVerbosity::Error) << testing::PrintToString(FString(CommandLine));
    }
    // Only EXPECT checks are used in the loop, so these restoring lines always run, and later
    // tests see the original command line and config.
    GConfig = SavedConfig;
    FCommandLine::Set(*SavedCommandLine);
}

// Only the whole word LOG is answered, in any case and with surrounding blanks. Longer words that
// merely begin or end with it, and the empty command, are declined and write nothing.
TEST_F(LogSuppressionTest, LogCommandAnswersOnlyItsOwnWord)
{
    struct FCase
    {
        const TCHAR* Command;
        bool bHandled;
    };
    const FCase Cases[] = {
        { TEXT("LOG"), true },
        { TEXT(" \tlog  "), true },
        { TEXT("Log list"), true },
        { TEXT("LOGX"), false },
        { TEXT("LOG2 list"), false },
        { TEXT("LISTLOG"), false },
        { TEXT(""), false },
    };
    for (const FCase& C : Cases)
    {
        FCaptureDevice Out;
        // Exec's result says whether the registry took the command. For declined commands, the
        // captured lines must be empty.
        EXPECT_EQ(Registry.Exec(nullptr, C.Command, Out), C.bHandled) << testing::PrintToString(FString(C.Command));
        if (!C.bHandled)
        {
            EXPECT_EQ(Out.Lines.Num(), 0);
        }
    }
}

TEST_F(LogSuppressionTest, BareLogPrintsTheUsage)
{
    // Only blanks follow the word, which counts as a bare LOG and prints the fixed 24-line usage
    // text.
    const TArray<FString> Lines = Log(TEXT("   "));
    ASSERT_EQ(Lines.Num(), 24);
    EXPECT_TEXT_EQ(Lines[0], TEXT("------- Log conventions"));
    EXPECT_TEXT_EQ(Lines[5], TEXT("Log list            - list all log categories"));
    EXPECT_TEXT_EQ(Lines[14], TEXT("-LogCmds=\"[arguments],[arguments]...\"           - applies a list of console commands at boot time"));
    EXPECT_TEXT_EQ(Lines[15], TEXT("-LogCmds=\"foo verbose, bar off\"         - turns on the foo category and turns off the bar category"));
    EXPECT_TEXT_EQ(Lines[18], TEXT("set VT-CmdLineArgs=\"-LogCmds=foo verbose breakon, bar off\""));
    EXPECT_TEXT_EQ(Lines[20], TEXT("[Core.Log]"));
    EXPECT_TEXT_EQ(Lines[23], TEXT("foo=verbose break"));
    // Nothing changed.
    EXPECT_EQ(Foo.GetVerbosity(), ELogVerbosity::Log);
}

// Sorting ignores case, so "logCatTestBravo" falls between Global and LogCatTestCapped. A
// case-sensitive order would put the lowercase 'l' after every capital and make it last. "LIST
// cAPPED" shows that the keyword and the filter both ignore case.
TEST_F(LogSuppressionTest, ListSortsIgnoringCaseAndFiltersBySubstring)
{
    FLogCategory Lower(TEXT("logCatTestBravo"), ELogVerbosity::Error, ELogVerbosity::VeryVerbose);
    Registry.AssociateCategory(&Lower);
    // Sets Capped's break flag so its row shows the DebugBreak marker.
    Registry.ProcessLogSuppressionCommand(TEXT("LogCatTestCapped break"), false);

    EXPECT_TRUE(RowsEqual(Log(TEXT("list")), TArray<FString>({
        ListRow(TEXT("Global"), TEXT("VeryVerbose"), false),
        ListRow(TEXT("logCatTestBravo"), TEXT("Error"), false),
        ListRow(TEXT("LogCatTestCapped"), TEXT("Warning"), true),
        ListRow(TEXT("LogCatTestFoo"), TEXT("Log"), false),
    })));
    EXPECT_TRUE(RowsEqual(Log(TEXT("LIST cAPPED")), TArray<FString>({ ListRow(TEXT("LogCatTestCapped"), TEXT("Warning"), true) })));
    EXPECT_EQ(Log(TEXT("list NoCategoryHasThis")).Num(), 0);
}

TEST_F(LogSuppressionTest, CommandReportsEachChangedCategoryOnce)
{
    // Foo changes twice, Capped once, Global not at all (its level was already 7).
    const TArray<FString> Report = Log(TEXT("LogCatTestFoo verbose, LogCatTestFoo error, LogCatTestCapped error, Global all"));
    // Foo moved to Verbose and then to Error but appears once, with its final level. Because
    // Global's level did not change, nothing spread and Foo keeps Error.
    EXPECT_TRUE(RowsEqual(Sorted(Report), Sorted(TArray<FString>({
        ListRow(TEXT("LogCatTestFoo"), TEXT("Error"), false),
        ListRow(TEXT("LogCatTestCapped"), TEXT("Error"), false),
    }))));

    // A change of the break flag alone is not reported; a Global change reports every
    // category it moved.
    EXPECT_EQ(Log(TEXT("LogCatTestFoo break")).Num(), 0);
    // Toggling Global from 7 to 0 moves all three categories and reports each. Foo's row keeps the
    // break flag set by the previous command.
    EXPECT_TRUE(RowsEqual(Sorted(Log(TEXT("Global"))), Sorted(TArray<FString>({
        ListRow(TEXT("Global"), TEXT("NoLogging"), false),
        ListRow(TEXT("LogCatTestFoo"), TEXT("NoLogging"), true),
        ListRow(TEXT("LogCatTestCapped"), TEXT("NoLogging"), false),
    }))));
    EXPECT_EQ(Log(TEXT("LogCatTestUnknown verbose")).Num(), 0);
}

// Tests on the process registry and its categories; each leaves the categories at their
// defaults.
class LogCategoryProcessTest : public testing::Test
{
protected:
    // gtest calls TearDown even after a failed ASSERT, so the process categories return to their
    // defaults for the tests that follow.
    void TearDown() override { ProcessLogSuppressionCommand(TEXT("Reset"), false); }

    TArray<FString> Dispatch(const TCHAR* Command)
    {
        FCaptureDevice Out;
        // This goes through every auto-registered console handler rather than a registry object,
        // so it tests that the process registry is among them.
        EXPECT_TRUE(FAutoRegisteredExec::DispatchAll(nullptr, Command, Out)) << testing::PrintToString(FString(Command));
        return Out.Texts();
    }
};

TEST_F(LogCategoryProcessTest, TheProgramsCategoriesAnswerTheConsole)
{
    const TArray<FString> All = Dispatch(TEXT("log list"));
    // Rows are found by exact text, so both the level and the padding must match.
    const int32 BootGlobalRow = All.Find(ListRow(TEXT("BootGlobal"), TEXT("VeryVerbose"), false));
    const int32 GlobalRow = All.Find(ListRow(TEXT("Global"), TEXT("VeryVerbose"), false));
    ASSERT_NE(BootGlobalRow, INDEX_NONE);
    ASSERT_NE(GlobalRow, INDEX_NONE);
    // Case-insensitive sorting puts "BootGlobal" before "Global".
    EXPECT_LT(BootGlobalRow, GlobalRow);
    EXPECT_NE(All.Find(ListRow(TEXT("LogMemory"), TEXT("Log"), false)), INDEX_NONE);
    // A category compiled out entirely never registers.
    EXPECT_EQ(Dispatch(TEXT("log list LogCatTestCompiledOut")).Num(), 0);

    // The filter is a substring ignoring case, so BootGlobal matches as well.
    EXPECT_TRUE(RowsEqual(Dispatch(TEXT("log list glob")), TArray<FString>({
        ListRow(TEXT("BootGlobal"), TEXT("VeryVerbose"), false),
        ListRow(TEXT("Global"), TEXT("VeryVerbose"), false),
    })));

    // Setting a process category reports one row and changes the live category object itself.
    EXPECT_TRUE(RowsEqual(Dispatch(TEXT("Log LogTemp Verbose")), TArray<FString>({ ListRow(TEXT("LogTemp"), TEXT("Verbose"), false) })));
    EXPECT_EQ(LogTemp.GetVerbosity(), ELogVerbosity::Verbose);
}

TEST_F(LogCategoryProcessTest, MacrosFilterByTheCategorysLevel)
{
    struct FCase
    {
        const TCHAR* Command;
        std::vector<ELogVerbosity::Type> Written;
    };
    const FCase Cases[] = {
        { TEXT("LogCatTestMacro error"), { ELogVerbosity::Error } },
        { TEXT("LogCatTestMacro log"), { ELogVerbosity::Error, ELogVerbosity::Warning, ELogVerbosity::Display, ELogVerbosity::Log } },
        // VeryVerbose lines are compiled out of this category.
        { TEXT("LogCatTestMacro all"), { ELogVerbosity::Error, ELogVerbosity::Warning, ELogVerbosity::Display, ELogVerbosity::Log, ELogVerbosity::Verbose } },
        { TEXT("LogCatTestMacro off"), {} },
        { TEXT("LogCatTestMacro"), {} },
    };
    for (const FCase& C : Cases)
    {
        ProcessLogSuppressionCommand(C.Command, false);
        // A new capture for each case, created after the command, so lines from earlier cases are
        // not counted.
        FScopedLogCapture Capture;
        VT_LOG(LogCatTestMacro, Error, TEXT("line %d"), 2);
        VT_LOG(LogCatTestMacro, Warning, TEXT("line %d"), 3);
        VT_LOG(LogCatTestMacro, Display, TEXT("line %d"), 4);
        VT_LOG(LogCatTestMacro, Log, TEXT("line %d"), 5);
        VT_LOG(LogCatTestMacro, Verbose, TEXT("line %d"), 6);
        VT_LOG(LogCatTestMacro, VeryVerbose, TEXT("line %d"), 7);

        const TArray<FCapturedLine> Lines = Capture.LinesOf(LogCatTestMacro);
        ASSERT_EQ(Lines.Num(), int32(C.Written.size())) << testing::PrintToString(FString(C.Command));
        for (int32 Index = 0; Index < Lines.Num(); ++Index)
        {
            EXPECT_EQ(Lines[Index].Verbosity, C.Written[Index]);
            // The expected text is rebuilt from the verbosity's number.
            EXPECT_TEXT_EQ(Lines[Index].Text, FString::Printf(TEXT("line %d"), int32(C.Written[Index])));
        }
    }
}

TEST_F(LogCategoryProcessTest, SuppressedAndCompiledOutLinesEvaluateNoArguments)
{
    // The compiled verbosity is a constant expression, which is why it can be checked at compile
    // time.
    static_assert(VT_LOG_COMPILED_VERBOSITY(LogCatTestMacro) == ELogVerbosity::Verbose);
    static_assert(VT_LOG_COMPILED_VERBOSITY(GGlobalLogCategory) == ELogVerbosity::VeryVerbose);

    int32 Evaluated = 0;
    // Each evaluation of this argument is counted, so any work done for a line that was not
    // written shows up.
    auto Count = [&Evaluated]() { return ++Evaluated; };

    ProcessLogSuppressionCommand(TEXT("LogCatTestMacro all"), false);
    // "all" is limited to the Verbose cap.
    EXPECT_EQ(LogCatTestMacro.GetVerbosity(), ELogVerbosity::Verbose);
    EXPECT_FALSE(VT_LOG_ACTIVE(LogCatTestMacro, VeryVerbose));
    EXPECT_TRUE(VT_LOG_ACTIVE(LogCatTestMacro, Verbose));
    // A category compiled as NoLogging is inactive even for Error.
    EXPECT_FALSE(VT_LOG_ACTIVE(LogCatTestCompiledOut, Error));

    FScopedLogCapture Capture;
    VT_LOG(LogCatTestMacro, VeryVerbose, TEXT("%d"), Count());
    VT_LOG(LogCatTestCompiledOut, Error, TEXT("%d"), Count());
    // Neither the compiled-out line nor the one removed by the cap evaluated its argument.
    EXPECT_EQ(Evaluated, 0);

    ProcessLogSuppressionCommand(TEXT("LogCatTestMacro warning"), false);
    EXPECT_FALSE(VT_LOG_ACTIVE(LogCatTestMacro, Display));
    VT_LOG(LogCatTestMacro, Display, TEXT("%d"), Count());
    // A line suppressed at run time also skips its arguments.
    EXPECT_EQ(Evaluated, 0);

    VT_LOG(LogCatTestMacro, Warning, TEXT("%s has %d"), TEXT("value"), Count());
    // The Warning line is written, so its argument is evaluated exactly once, giving "value has
    // 1".
    EXPECT_EQ(Evaluated, 1);
    const TArray<FCapturedLine> Lines = Capture.LinesOf(LogCatTestMacro);
    ASSERT_EQ(Lines.Num(), 1);
    EXPECT_TEXT_EQ(Lines[0].Text, TEXT("value has 1"));
    EXPECT_EQ(Lines[0].Verbosity, ELogVerbosity::Warning);
    EXPECT_TEXT_EQ(Lines[0].Category.ToString(), TEXT("LogCatTestMacro"));
}

// The bare name toggles the category off from its default. The suppression table above treats
// level 0 as suppressing even Fatal, yet the Fatal line still ends the process with code 3 and its
// formatted text.
TEST(LogCategoryDeathTest, FatalLinesEndTheProcessWhateverTheLevel)
{
    EXPECT_EXIT(
        {
            ProcessLogSuppressionCommand(TEXT("LogCatTestMacro"), false);
            VT_LOG(LogCatTestMacro, Fatal, TEXT("fatal line %d of %s"), 7, TEXT("seven"));
        },
        testing::ExitedWithCode(3), "fatal line 7 of seven");
}

TEST_F(LogCategoryProcessTest, MacrosWriteFromSeveralThreadsWhileTheLevelChanges)
{
    // Log lines pass at both levels the main thread switches between; Verbose lines pass
    // only at one of them; VeryVerbose lines are compiled out.
    constexpr int32 NumThreads = 4;
    // Four threads each write 200 Log lines, so 800 Log lines must arrive.
    constexpr int32 LinesPerThread = 200;
    ProcessLogSuppressionCommand(TEXT("LogCatTestMacro log"), false);

    FScopedLogCapture Capture;
    // Counts the workers still writing. The main thread keeps switching levels until it reaches 0.
    std::atomic<int32> Running{ NumThreads };
    std::vector<std::thread> Threads;
    for (int32 ThreadIndex = 0; ThreadIndex < NumThreads; ++ThreadIndex)
    {
        // Only the thread index is copied and the counter is referenced. The constexpr bounds are
        // used without being captured.
        Threads.emplace_back([ThreadIndex, &Running]() {
            for (int32 Index = 0; Index < LinesPerThread; ++Index)
            {
                VT_LOG(LogCatTestMacro, Log, TEXT("thread %d line %d"), ThreadIndex, Index);
                VT_LOG(LogCatTestMacro, Verbose, TEXT("verbose %d"), Index);
                VT_LOG(LogCatTestMacro, VeryVerbose, TEXT("very verbose %d"), Index);
            }
            // Decremented after a thread's last line, so the switching covers its whole run.
            Running.fetch_sub(1);
        });
    }
    bool bVerbose = false;
    while (Running.load() > 0)
    {
        bVerbose = !bVerbose;
        // Each switch goes through the same command path as the console, while the workers keep
        // reading the level.
        ProcessLogSuppressionCommand(bVerbose ? TEXT("LogCatTestMacro verbose") : TEXT("LogCatTestMacro log"), false);
    }
    for (std::thread& Thread : Threads)
    {
        Thread.join();
    }

    // LinesOf flushes lines queued by the workers before filtering.
    const TArray<FCapturedLine> Lines = Capture.LinesOf(LogCatTestMacro);
    TArray<int32> NextLine;
    // Holds, for each thread, the index its next Log line must carry, starting at 0.
    NextLine.AddZeroed(NumThreads);
    int32 NumVerbose = 0;
    for (const FCapturedLine& Line : Lines)
    {
        if (Line.Verbosity == ELogVerbosity::Verbose)
        {
            ++NumVerbose;
            continue;
        }
        ASSERT_EQ(Line.Verbosity, ELogVerbosity::Log) << testing::PrintToString(Line.Text);
        ASSERT_TRUE(Line.Text.StartsWith(TEXT("thread "), ESearchCase::CaseSensitive)) << testing::PrintToString(Line.Text);
        const TCHAR* End = nullptr;
        // Parsing starts at offset 7, the length of "thread ". End is left at the blank before "
        // line ", which is 6 characters long, and the line index follows it.
        const int32 ThreadIndex = FCharStringOps::Strtoi(*Line.Text + 7, &End, 10);
        ASSERT_EQ(FCharStringOps::Strncmp(End, TEXT(" line "), 6), 0) << testing::PrintToString(Line.Text);
        const int32 Index = FCharStringOps::Atoi(End + 6);
        ASSERT_TRUE(ThreadIndex >= 0 && ThreadIndex < NumThreads) << testing::PrintToString(Line.Text);
        // Each thread's lines arrive complete and in its own order.
        EXPECT_EQ(Index, NextLine[ThreadIndex]);
        NextLine[ThreadIndex] = Index + 1;
    }
    for (int32 ThreadIndex = 0; ThreadIndex < NumThreads; ++ThreadIndex)
    {
        // Reaching 200 for each thread shows that no Log line was lost.
        EXPECT_EQ(NextLine[ThreadIndex], LinesPerThread);
    }
    // How many Verbose lines pass depends on timing, so any count from 0 up to one per loop, 800,
    // is accepted.
    EXPECT_LE(NumVerbose, NumThreads * LinesPerThread);
}
