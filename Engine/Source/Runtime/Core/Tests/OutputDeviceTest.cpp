// The line format, the printf writers, the date-time text of the time prefix and the
// concrete devices. The time prefix reads a clock the tests fix through GLogLineClock.
#include "CoreGlobals.h"
#include "CoreTestHelpers.h"
#include "GlobalLogTestHelpers.h"
#include "HAL/OutputDevices.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformTime.h"
#include "Misc/CommandLine.h"
#include "Misc/DateTime.h"
#include "Misc/FatalError.h"
#include "Windows/ConsoleWindowDevice.h"

#include <cstdlib>
#include <string>
#include <thread>

namespace
{
    // Records each line it receives, with its verbosity and category, in arrival order so a test
    // can compare what a writer or log delivered. The constructor flag is the only thing
    // IsUsableFromAnyThread reports, and the fatal-error child test sets it to true.
    class FCaptureDevice : public FOutputDevice
    {
    public:
        explicit FCaptureDevice(bool bInAnyThread = false) : bAnyThread(bInAnyThread) {}

        virtual void Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override
        {
            // Each call appends one FBufferedLogLine built from the three arguments, so index
            // order in Lines is write order.
            Lines.Emplace(Text, Verbosity, Category);
        }
        virtual bool IsUsableFromAnyThread() const override { return bAnyThread; }

        TArray<FBufferedLogLine> Lines;
        // Returned as is by IsUsableFromAnyThread; false unless the constructor is given true.
        bool bAnyThread;
    };

    // An any-thread device that prints every line to standard error, for death tests.
    class FStdErrDevice : public FOutputDevice
    {
    public:
        virtual void Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override
        {
            // Each line is tagged "[device] " and given its own newline so the death-test regular
            // expressions can pick it out of the child's output.
            FPlatformMisc::WriteToDebugger(*(FString(TEXT("[device] ")) + Text + TEXT("\n")));
        }
        virtual bool IsUsableFromAnyThread() const override { return true; }
    };

    // The wall-clock time every UTC prefix prints while the fixture is active, seen in the
    // expectations as "[2015.05.28-12.34.56:789]".
    FDateTime FixedUtcNow() { return FDateTime(2015, 5, 28, 12, 34, 56, 789); }
    // Twelve and a half seconds after GStartTime, which the since-start prefix prints as
    // "[0012.50]".
    double FixedSeconds() { return GStartTime + 12.5; }

    // Fixes the prefix clock and the global log's master thread, and restores the globals
    // the tests change.
    class FLogGlobalsFixture : public testing::Test
    {
    protected:
        // ResetGlobalLogForTest runs first so lines held back by earlier tests are dropped. Every
        // global the tests touch is saved before the clock hooks are redirected, so TearDown can
        // put back what the process had.
        virtual void SetUp() override
        {
            ResetGlobalLogForTest();
            SavedClock = GLogLineClock;
            SavedFrame = GFrameCounter;
            SavedTimes = GLogTimes;
            // A command line may not exist yet; only an existing one is copied, and TearDown then
            // sets an empty one instead.
            bHadCommandLine = FCommandLine::IsInitialized();
            if (bHadCommandLine)
            {
                SavedCommandLine = FCommandLine::Get();
            }
            // Both hooks take plain function pointers, so the two free functions above replace the
            // platform clock for the whole test.
            GLogLineClock.UtcNow = &FixedUtcNow;
            GLogLineClock.Seconds = &FixedSeconds;
        }
        virtual void TearDown() override
        {
            GLogLineClock = SavedClock;
            GFrameCounter = SavedFrame;
            GLogTimes = SavedTimes;
            FCommandLine::Set(bHadCommandLine ? *SavedCommandLine : TEXT(""));
        }

        FLogLineClock SavedClock;
        uint64 SavedFrame = 0;
        ELogTimes::Type SavedTimes = ELogTimes::None;
        bool bHadCommandLine = false;
        FString SavedCommandLine;
    };

    // Widens each byte of captured standard output into one TCHAR. This matches the printed text
    // only while it is ASCII, which holds for the lines these tests print; a multibyte UTF-8
    // sequence would become several characters.
    FString Utf8ToText(const std::string& Utf8)
    {
        FString Out;
        for (char C : Utf8)
        {
            // The cast to unsigned char keeps bytes above 0x7F from sign-extending into large
            // TCHAR values.
            Out.AppendChar(TCHAR(static_cast<unsigned char>(C)));
        }
        return Out;
    }
}

// Only the low four bits choose the name. 21 is 0x15 and 0x45 also ends in 5, so both read "Log";
// 64 ends in 0 and reads "NoLogging"; 0x83 reads "Warning". Low values 8 to 15 fall to
// "UknownVerbosity", spelled as the function returns it.
TEST(OutputDeviceFormat, VerbosityNamesUseTheLowFourBits)
{
    struct FCase { uint32 Verbosity; const TCHAR* Expected; };
    const FCase Cases[] = {
        { 0, TEXT("NoLogging") }, { 1, TEXT("Fatal") }, { 2, TEXT("Error") }, { 3, TEXT("Warning") },
        { 4, TEXT("Display") }, { 5, TEXT("Log") }, { 6, TEXT("Verbose") }, { 7, TEXT("VeryVerbose") },
        { 8, TEXT("UknownVerbosity") }, { 9, TEXT("UknownVerbosity") }, { 15, TEXT("UknownVerbosity") },
        { 21, TEXT("Log") }, { 0x45, TEXT("Log") }, { 64, TEXT("NoLogging") }, { 0x83, TEXT("Warning") },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_TEXT_EQ(LogVerbosityToString(ELogVerbosity::Type(C.Verbosity)), C.Expected) << C.Verbosity;
    }
}

// Layout shown by the cases: a time mode adds "[time][frame]", with the frame column being
// GFrameCounter modulo 1000 padded to three places (1007 gives "  7", 999 gives "999", 1000 gives
// "  0"). A category adds "Category: ", a non-Log verbosity adds "Name: ", together they join as
// "LogInit:Error: ", and a null text prints as empty.
TEST_F(FLogGlobalsFixture, LineFormatPerVerbosityCategoryAndTimeMode)
{
    const FName LogInit(TEXT("LogInit"));
    struct FCase { ELogTimes::Type Mode; uint64 Frame; uint32 Verbosity; FName Category; const TCHAR* Text; const TCHAR* Expected; };
    const FCase Cases[] = {
        { ELogTimes::None, 0, 5, FName(), TEXT("Engine ready"), TEXT("Engine ready") },
        { ELogTimes::None, 0, 5, FName(), TEXT(""), TEXT("") },
        { ELogTimes::None, 0, 5, FName(), nullptr, TEXT("") },
        { ELogTimes::None, 0, 3, FName(), TEXT("Engine ready"), TEXT("Warning: Engine ready") },
        { ELogTimes::None, 0, 3, FName(), nullptr, TEXT("Warning: ") },
        { ELogTimes::None, 0, 5, LogInit, TEXT("Engine ready"), TEXT("LogInit: Engine ready") },
        { ELogTimes::None, 0, 2, LogInit, TEXT("Engine ready"), TEXT("LogInit:Error: Engine ready") },
        // Flag bits make the verbosity differ from Log, but never show in the name.
        { ELogTimes::None, 0, 0x45, LogInit, TEXT("Engine ready"), TEXT("LogInit:Log: Engine ready") },
        { ELogTimes::None, 0, 0x45, FName(), TEXT("x"), TEXT("Log: x") },
        { ELogTimes::UTC, 1007, 4, LogInit, TEXT("Engine ready"), TEXT("[2015.05.28-12.34.56:789][  7]LogInit:Display: Engine ready") },
        { ELogTimes::UTC, 1005, 5, FName(), TEXT("x"), TEXT("[2015.05.28-12.34.56:789][  5]x") },
        { ELogTimes::UTC, 999, 3, FName(), TEXT("x"), TEXT("[2015.05.28-12.34.56:789][999]Warning: x") },
        { ELogTimes::SinceGStartTime, 1007, 5, LogInit, TEXT("Engine ready"), TEXT("[0012.50][  7]LogInit: Engine ready") },
        { ELogTimes::SinceGStartTime, 1000, 5, FName(), nullptr, TEXT("[0012.50][  0]") },
        // Any other mode prints no prefix (3 is the one other value the enumeration can hold).
        { ELogTimes::Type(3), 3, 5, FName(), TEXT("x"), TEXT("x") },
    };
    for (const FCase& C : Cases)
    {
        // FormatLogLinePrefix reads the frame from the global, so it is set per case; the fixture
        // restores it afterwards.
        GFrameCounter = C.Frame;
        EXPECT_TEXT_EQ(FormatLogLinePrefix(ELogVerbosity::Type(C.Verbosity), C.Category, C.Text, C.Mode), C.Expected);
    }
}

// ChooseLogTimes is checked as a pure function of a configured mode and a command line.
// InitLogTimes then reads the process command line into GLogTimes, which the fixture restores.
TEST_F(FLogGlobalsFixture, TimeModeFromTheSwitches)
{
    struct FCase { const TCHAR* CommandLine; ELogTimes::Type Configured; ELogTimes::Type Expected; };
    const FCase Cases[] = {
        { TEXT(""), ELogTimes::SinceGStartTime, ELogTimes::SinceGStartTime },
        { TEXT("Map -LOGTIMES"), ELogTimes::None, ELogTimes::UTC },
        { TEXT("Map -nologtimes"), ELogTimes::UTC, ELogTimes::None },
        { TEXT("-LOGTIMESINCESTART"), ELogTimes::None, ELogTimes::SinceGStartTime },
        // "LOGTIMES" wins over the others; a switch must be a word of its own.
        { TEXT("-NOLOGTIMES -LOGTIMES"), ELogTimes::None, ELogTimes::UTC },
        { TEXT("-LOGTIMESINCESTART -NOLOGTIMES"), ELogTimes::UTC, ELogTimes::None },
        { TEXT("-LOGTIMESX"), ELogTimes::UTC, ELogTimes::UTC },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(ChooseLogTimes(C.Configured, C.CommandLine), C.Expected) << testing::PrintToString(FString(C.CommandLine));
    }

    FCommandLine::Set(TEXT("Game -LOGTIMESINCESTART"));
    InitLogTimes();
    EXPECT_EQ(GLogTimes, ELogTimes::SinceGStartTime);
    // A command line with no time switch gives None, so the SinceGStartTime left in GLogTimes by
    // the previous call is not carried over.
    FCommandLine::Set(TEXT("Game"));
    InitLogTimes();
    EXPECT_EQ(GLogTimes, ELogTimes::None);
}

// Logf and LogfAt format with printf rules, and LogfCategorized also carries its category. LogText
// accepts a plain string, an empty FString or a null pointer, and each of the last two arrives as
// "" at Log with no category.
TEST(OutputDeviceWriters, CarryVerbosityAndCategory)
{
    FCaptureDevice Device;
    const FName Category(TEXT("LogTemp"));
    Device.LogText(TEXT("plain"));
    Device.LogText(FString());
    Device.LogText(static_cast<const TCHAR*>(nullptr));
    Device.Logf(TEXT("%d-%s"), 7, TEXT("x"));
    Device.LogfAt(ELogVerbosity::Warning, TEXT("w%d"), 1);
    Device.LogfCategorized(Category, ELogVerbosity::Display, TEXT("c%s"), TEXT("!"));
    // The plain-text writers never read their text as a format.
    Device.LogTextAt(ELogVerbosity::Error, TEXT("100%s"));
    Device.LogTextAt(ELogVerbosity::Verbose, FString());
    Device.LogText(FString(TEXT("%d%%")));

    struct FExpected { const TCHAR* Text; ELogVerbosity::Type Verbosity; FName Category; };
    const FExpected Expected[] = {
        { TEXT("plain"), ELogVerbosity::Log, FName() },
        { TEXT(""), ELogVerbosity::Log, FName() },
        { TEXT(""), ELogVerbosity::Log, FName() },
        { TEXT("7-x"), ELogVerbosity::Log, FName() },
        { TEXT("w1"), ELogVerbosity::Warning, FName() },
        { TEXT("c!"), ELogVerbosity::Display, Category },
        { TEXT("100%s"), ELogVerbosity::Error, FName() },
        { TEXT(""), ELogVerbosity::Verbose, FName() },
        { TEXT("%d%%"), ELogVerbosity::Log, FName() },
    };
    // ASSERT rather than EXPECT, so the index loop below never reads past either array.
    ASSERT_EQ(Device.Lines.Num(), int32(ARRAY_COUNT(Expected)));
    for (int32 Index = 0; Index < Device.Lines.Num(); ++Index)
    {
        EXPECT_TEXT_EQ(Device.Lines[Index].Text, Expected[Index].Text) << Index;
        EXPECT_EQ(Device.Lines[Index].Verbosity, Expected[Index].Verbosity) << Index;
        EXPECT_EQ(Device.Lines[Index].Category, Expected[Index].Category) << Index;
    }
}

TEST(OutputDeviceWriters, LongFormattedLinesArriveWhole)
{
    // Around the stack buffer's limit and far beyond the first heap buffer.
    for (int32 Length : { 510, 511, 512, 1023, 1024, 5000 })
    {
        FString Text;
        for (int32 Index = 0; Index < Length; ++Index)
        {
            Text.AppendChar(TCHAR('a' + Index % 26));
        }
        FCaptureDevice Device;
        // Both forms must deliver all Length characters. The second wraps them in angle brackets
        // to show that format text around a long argument survives.
        Device.Logf(TEXT("%s"), *Text);
        Device.LogfCategorized(FName(TEXT("LogTemp")), ELogVerbosity::Error, TEXT("<%s>"), *Text);
        ASSERT_EQ(Device.Lines.Num(), 2);
        EXPECT_EQ(Device.Lines[0].Text.Len(), Length);
        EXPECT_TEXT_EQ(Device.Lines[0].Text, Text);
        EXPECT_TEXT_EQ(Device.Lines[1].Text, FString(TEXT("<")) + Text + TEXT(">"));
    }
}

TEST(OutputDeviceWriters, FormatIntoBufferStopsAt1023Characters)
{
    for (int32 Length : { 0, 1022, 1023, 1024, 3000 })
    {
        FString Text;
        for (int32 Index = 0; Index < Length; ++Index)
        {
            Text.AppendChar(TCHAR('a' + Index % 26));
        }
        // FORMAT_INTO_BUFFER_LENGTH is one more than the 1023 characters that fit, leaving room
        // for the terminator.
        TCHAR Buffer[FORMAT_INTO_BUFFER_LENGTH];
        const int32 Result = FormatIntoBuffer(Buffer, TEXT("%s"), *Text);
        // Traced: Length 0 returns 0 with an empty buffer, 1023 fits and returns 1023, and 1024
        // returns -1 and keeps only 1023 characters.
        const bool bFits = Length < FORMAT_INTO_BUFFER_LENGTH;
        EXPECT_EQ(Result, bFits ? Length : -1) << Length;
        // A cut text keeps its first 1023 characters, terminated.
        EXPECT_TEXT_EQ(FString(Buffer), bFits ? Text : Text.Left(FORMAT_INTO_BUFFER_LENGTH - 1)) << Length;
    }
}

TEST(OutputDeviceWriters, MsgLogfWritesToTheGlobalLog)
{
    // Reset first so lines held from earlier tests do not reach the capture device.
    ResetGlobalLogForTest();
    FCaptureDevice Device;
    GetGlobalLog()->AddDevice(&Device);
    FMsg::Logf(__FILE__, __LINE__, FName(TEXT("LogTemp")), ELogVerbosity::Warning, TEXT("value %d"), 42);
    // Flush before removing the device, so a line the global log holds back is delivered while the
    // device is still attached.
    GetGlobalLog()->Flush();
    GetGlobalLog()->RemoveDevice(&Device);

    ASSERT_EQ(Device.Lines.Num(), 1);
    EXPECT_TEXT_EQ(Device.Lines[0].Text, TEXT("value 42"));
    EXPECT_EQ(Device.Lines[0].Verbosity, ELogVerbosity::Warning);
    EXPECT_EQ(Device.Lines[0].Category, FName(TEXT("LogTemp")));
}

// EXPECT_EXIT runs the call in a child process. The child must exit with code 3, and its standard
// error must show a "LowLevelFatalError" line followed by the formatted message on a later line.
TEST(OutputDeviceFatal, FatalLogLineEndsTheProcess)
{
    EXPECT_EXIT(FMsg::Logf(__FILE__, __LINE__, FName(TEXT("LogTemp")), ELogVerbosity::Fatal, TEXT("broken %s"), TEXT("state")),
        testing::ExitedWithCode(3), "LowLevelFatalError.*\n.*broken state");
}

TEST(OutputDeviceFatal, FatalErrorPanicFlushesWorkerLines)
{
    // A line held back from a worker reaches the any-thread devices before the process ends.
    EXPECT_EXIT(
        {
            ResetGlobalLogForTest();
            FStdErrDevice Device;
            GetGlobalLog()->AddDevice(&Device);
            std::thread Worker([] { GetGlobalLog()->Write(TEXT("held worker line"), ELogVerbosity::Log, FName()); });
            Worker.join();
            LowLevelFatalError(__FILE__, __LINE__, TEXT("stop %d"), 9);
        },
        testing::ExitedWithCode(3), "\\[device\\] held worker line(.|\n)*stop 9");
}

// The child's exit code carries the verdict. It is 0 only if the first call set GIsCriticalError,
// cleared GIsRunning and nulled GConsoleLogDevice, and the second call left GIsRunning as set and
// delivered nothing to the any-thread capture device.
TEST(OutputDeviceFatal, ProcessFatalErrorRunsOnce)
{
    // Runs in a child: the first call changes process-wide state. The child inherits the
    // parent's log, so it first drops what earlier tests left held back there.
    EXPECT_EXIT(
        {
            ResetGlobalLogForTest();
            FErrorDevice Device;
            FCaptureDevice AnyThread(true);
            GetGlobalLog()->AddDevice(&AnyThread);
            GIsRunning = true;
            Device.ProcessFatalError();
            const bool bFirstDone = GIsCriticalError && !GIsRunning && GConsoleLogDevice == nullptr;
            std::thread Worker([] { GetGlobalLog()->Write(TEXT("after"), ELogVerbosity::Log, FName()); });
            Worker.join();
            GIsRunning = true;
            Device.ProcessFatalError();
            // The second call neither clears the flag nor panic-flushes the new line.
            std::exit(bFirstDone && GIsRunning && AnyThread.Lines.Num() == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(OutputDeviceDateTime, PartsAndPatterns)
{
    const FDateTime Time(2015, 5, 28, 12, 34, 56, 789);
    // Ticks count from 1 January of year 1 (the next test checks that this day is tick 0), so this
    // one number pins the date, the time and the milliseconds together.
    EXPECT_EQ(Time.GetTicks(), 635684132967890000LL);
    struct FCase { const TCHAR* Pattern; const TCHAR* Expected; };
    // Traced for 28 May 2015 12:34:56.789: %y gives 15, %D the day of year 148 (31+28+31+30+28),
    // %h the 12-hour 12, and %a and %A the lower- and upper-case meridiem. %% prints one percent,
    // an unknown letter prints itself, a lone trailing percent prints nothing, and a null pattern
    // gives "".
    const FCase Cases[] = {
        { TEXT("%Y.%m.%d-%H.%M.%S:%s"), TEXT("2015.05.28-12.34.56:789") },
        { TEXT("%y/%D/%h/%a/%A"), TEXT("15/148/12/pm/PM") },
        { TEXT("100%%"), TEXT("100%") },
        { TEXT("%x"), TEXT("x") },
        { TEXT("end%"), TEXT("end") },
        { nullptr, TEXT("") },
    };
    for (const FCase& C : Cases)
    {
        EXPECT_TEXT_EQ(Time.ToString(C.Pattern), C.Expected);
    }
    // Without a pattern ToString drops the milliseconds. The next line checks that each field is
    // zero-padded, with milliseconds padded to three digits.
    EXPECT_TEXT_EQ(Time.ToString(), TEXT("2015.05.28-12.34.56"));
    EXPECT_TEXT_EQ(FDateTime(2015, 5, 28, 1, 2, 3, 4).ToString(TEXT("%Y.%m.%d-%H.%M.%S:%s")), TEXT("2015.05.28-01.02.03:004"));
}

TEST(OutputDeviceDateTime, CalendarEdges)
{
    EXPECT_EQ(FDateTime(1, 1, 1).GetTicks(), 0);
    struct FCase { int32 Year, Month, Day, Hour, Minute; int32 DayOfYear, Hour12; bool bMorning; };
    // Hour 0 shows as 12 and counts as morning, hour 12 shows as 12 and is not morning, and 13
    // shows as 1. 2000 and 1600 are divisible by 400 and so are leap years, making 29 February day
    // 60; 2016 ends on day 366.
    const FCase Cases[] = {
        { 1, 1, 1, 0, 30, 1, 12, true },
        { 2000, 2, 29, 11, 59, 60, 11, true },
        { 1600, 2, 29, 12, 0, 60, 12, false },
        { 2016, 12, 31, 13, 30, 366, 1, false },
        { 2015, 12, 31, 23, 59, 365, 11, false },
        { 9999, 12, 31, 23, 59, 365, 11, false },
    };
    for (const FCase& C : Cases)
    {
        const FDateTime Time(C.Year, C.Month, C.Day, C.Hour, C.Minute, 59, 999);
        int32 Year, Month, Day;
        Time.GetDate(Year, Month, Day);
        EXPECT_EQ(Year, C.Year);
        EXPECT_EQ(Month, C.Month);
        EXPECT_EQ(Day, C.Day);
        EXPECT_EQ(Time.GetHour(), C.Hour);
        EXPECT_EQ(Time.GetMinute(), C.Minute);
        EXPECT_EQ(Time.GetSecond(), 59);
        EXPECT_EQ(Time.GetMillisecond(), 999);
        EXPECT_EQ(Time.GetDayOfYear(), C.DayOfYear) << C.Year;
        EXPECT_EQ(Time.GetHour12(), C.Hour12) << C.Hour;
        EXPECT_EQ(Time.IsMorning(), C.bMorning) << C.Hour;
    }
    // 1900 is divisible by 100 but not by 400, so its February has 28 days.
    EXPECT_EQ(FDateTime::DaysInMonth(1900, 2), 28);
    EXPECT_EQ(FDateTime::DaysInMonth(2000, 2), 29);
}

TEST_F(FLogGlobalsFixture, StdOutDeviceFiltersByVerbosity)
{
    // No time prefix, so the expected text is just "\n" plus the bare FormatLogLinePrefix output.
    GLogTimes = ELogTimes::None;
    struct FCase { uint32 Verbosity; bool bPrintedWithoutAllow; bool bPrintedWithAllow; };
    // Without the switch, verbosities 0 to 4 print; the switch adds Log (5) only. Verbose,
    // VeryVerbose and 0x40 never print, even though 0x40 has the same low four bits as NoLogging,
    // which does print.
    const FCase Cases[] = {
        { 0, true, true }, { 1, true, true }, { 2, true, true }, { 3, true, true }, { 4, true, true },
        { 5, false, true }, { 6, false, false }, { 7, false, false }, { 0x40, false, false },
    };
    for (bool bAllow : { false, true })
    {
        // The switch is read from the command line when the device is made.
        FCommandLine::Set(bAllow ? TEXT("Game -AllowStdOutLogVerbosity") : TEXT("Game"));
        FStdOutDevice Device;
        for (const FCase& C : Cases)
        {
            testing::internal::CaptureStdout();
            Device.Write(TEXT("text"), ELogVerbosity::Type(C.Verbosity), FName(TEXT("LogTemp")));
            const FString Printed = Utf8ToText(testing::internal::GetCapturedStdout());
            const bool bExpected = bAllow ? C.bPrintedWithAllow : C.bPrintedWithoutAllow;
            if (bExpected)
            {
                // The device starts each line with a newline rather than ending it.
                const FString Line = FString(TEXT("\n")) + FormatLogLinePrefix(ELogVerbosity::Type(C.Verbosity), FName(TEXT("LogTemp")), TEXT("text"), ELogTimes::None);
                EXPECT_TEXT_EQ(Printed, Line) << C.Verbosity;
            }
            else
            {
                EXPECT_TEXT_EQ(Printed, TEXT("")) << C.Verbosity << " allow " << bAllow;
            }
        }
    }

    FCommandLine::Set(TEXT("Game"));
    testing::internal::CaptureStdout();
    // Given false, the one-argument constructor still prints a warning with the same newline-first
    // layout.
    FStdOutDevice(false).Write(TEXT("careful"), ELogVerbosity::Warning, FName());
    EXPECT_TEXT_EQ(Utf8ToText(testing::internal::GetCapturedStdout()), TEXT("\nWarning: careful"));
}

TEST(OutputDeviceBuffer, KeepsCopiesAndReplaysInOrder)
{
    FLineBufferDevice Buffer;
    TCHAR Text[] = TEXT("first");
    Buffer.Write(Text, ELogVerbosity::Log, FName());
    // Changing the caller's buffer after Write must not change the replay, so the device holds its
    // own copy of each line.
    Text[0] = 'F';
    // A null text is stored as an empty line that keeps its verbosity and category.
    Buffer.Write(nullptr, ELogVerbosity::Warning, FName(TEXT("LogTemp")));
    Buffer.Logf(TEXT("third %d"), 3);

    FCaptureDevice Target;
    // Replay hands lines to the target in the order they were written.
    Buffer.Replay(Target);
    ASSERT_EQ(Target.Lines.Num(), 3);
    EXPECT_TEXT_EQ(Target.Lines[0].Text, TEXT("first"));
    EXPECT_TEXT_EQ(Target.Lines[1].Text, TEXT(""));
    EXPECT_EQ(Target.Lines[1].Verbosity, ELogVerbosity::Warning);
    EXPECT_EQ(Target.Lines[1].Category, FName(TEXT("LogTemp")));
    EXPECT_TEXT_EQ(Target.Lines[2].Text, TEXT("third 3"));
}

TEST_F(FLogGlobalsFixture, ConsoleWindowPrintsOnlyWhileOpen)
{
    GLogTimes = ELogTimes::None;
    FConsoleWindowDevice Console;
    // A new console device starts hidden. Lines written while hidden are dropped rather than kept,
    // so only "shown" is printed, ended by a carriage return and line feed.
    EXPECT_FALSE(Console.IsShown());

    testing::internal::CaptureStdout();
    Console.Write(TEXT("hidden"), ELogVerbosity::Log, FName());
    Console.Show(true);
    EXPECT_TRUE(Console.IsShown());
    Console.Write(TEXT("shown"), ELogVerbosity::Warning, FName(TEXT("LogTemp")));
    Console.Show(false);
    Console.Write(TEXT("hidden again"), ELogVerbosity::Log, FName());
    EXPECT_TEXT_EQ(Utf8ToText(testing::internal::GetCapturedStdout()), TEXT("LogTemp:Warning: shown\r\n"));
    EXPECT_FALSE(Console.IsShown());
}

TEST_F(FLogGlobalsFixture, ConsoleWindowColours)
{
    struct FCase { const TCHAR* Code; uint16 Attribute; };
    // SetColor turns each code into the text attribute read back below; the empty code gives the
    // default attribute 7.
    const FCase Cases[] = {
        { TEXT(""), 7 }, { TEXT("1001"), 12 }, { TEXT("1101"), 14 }, { TEXT("1"), 4 },
        { TEXT("00000001"), 128 }, { TEXT("11111111x"), 255 }, { TEXT("0x00"), 2 },
    };
    FConsoleWindowDevice Console;
    for (const FCase& C : Cases)
    {
        Console.SetColor(C.Code);
        EXPECT_EQ(Console.GetTextAttribute(), C.Attribute) << testing::PrintToString(FString(C.Code));
    }

    // An error line prints in bright red and restores plain white after itself; while a
    // colour line overrides the colour, errors keep it; an empty colour line ends that.
    GLogTimes = ELogTimes::None;
    testing::internal::CaptureStdout();
    Console.Show(true);
    Console.Write(TEXT("e"), ELogVerbosity::Error, FName());
    EXPECT_EQ(Console.GetTextAttribute(), 7);
    // A SetColor line changes the colour through the write path and prints no text; the captured
    // output holds only the two error lines.
    Console.Write(TEXT("0100"), ELogVerbosity::SetColor, FName());
    Console.Write(TEXT("e"), ELogVerbosity::Error, FName());
    EXPECT_EQ(Console.GetTextAttribute(), 2);
    Console.Write(TEXT(""), ELogVerbosity::SetColor, FName());
    EXPECT_EQ(Console.GetTextAttribute(), 7);
    Console.Show(false);
    EXPECT_TEXT_EQ(Utf8ToText(testing::internal::GetCapturedStdout()), TEXT("Error: e\r\nError: e\r\n"));
}

TEST_F(FLogGlobalsFixture, ConsoleWindowCutsLongLines)
{
    GLogTimes = ELogTimes::None;
    FConsoleWindowDevice Console;
    Console.Show(true);
    for (int32 Length : { 1021, 1022, 2000 })
    {
        FString Text;
        for (int32 Index = 0; Index < Length; ++Index)
        {
            Text.AppendChar('a');
        }
        testing::internal::CaptureStdout();
        Console.Write(*Text, ELogVerbosity::Log, FName());
        const FString Printed = Utf8ToText(testing::internal::GetCapturedStdout());
        // The printed line, end included, stops at 1023 characters. 1021 'a's fit with "\r\n",
        // 1022 keep only the "\r", and 2000 keep 1023 'a's and no line end.
        const FString Expected = (Text + TEXT("\r\n")).Left(1023);
        EXPECT_TEXT_EQ(Printed, Expected) << Length;
    }
    Console.Show(false);
}

TEST_F(FLogGlobalsFixture, FeedbackDevicePrintsAndForwards)
{
    // Supplies the context text the device puts before a raised line, as "Package.Asset : ".
    class FNamedContext : public IFeedbackContextSource
    {
    public:
        virtual FString GetContextText() const override { return TEXT("Package.Asset"); }
    };

    FConsoleFeedbackDevice Feedback;
    FCaptureDevice Aux;
    FCaptureDevice Global;
    Feedback.AuxOut = &Aux;
    GetGlobalLog()->AddDevice(&Global);
    // GRunningCommandlet is process-wide, so it is saved here and restored right after the writes.
    const bool bSavedCommandlet = GRunningCommandlet;
    GRunningCommandlet = true;

    testing::internal::CaptureStdout();
    Feedback.Write(TEXT("plain"), ELogVerbosity::Warning, FName());
    // With bTreatWarningsAsErrors set, a warning is raised to Error, printed after the context
    // text and stored in Errors. A Log line prints nothing, while a Display line prints and is
    // stored in Warnings after the first, unraised warning.
    Feedback.bTreatWarningsAsErrors = true;
    FNamedContext Context;
    Feedback.SetContext(&Context);
    Feedback.Write(TEXT("raised"), ELogVerbosity::Warning, FName(TEXT("LogTemp")));
    Feedback.SetContext(nullptr);
    Feedback.Write(TEXT("quiet"), ELogVerbosity::Log, FName());
    Feedback.Write(TEXT("shown"), ELogVerbosity::Display, FName());
    const FString Printed = Utf8ToText(testing::internal::GetCapturedStdout());

    GRunningCommandlet = bSavedCommandlet;
    // Flush so any line the global log holds back reaches Global before it is removed.
    GetGlobalLog()->Flush();
    GetGlobalLog()->RemoveDevice(&Global);

    EXPECT_TEXT_EQ(Printed, TEXT("Warning: plain\nPackage.Asset : LogTemp:Error: raised\nDisplay: shown\n"));
    ASSERT_EQ(Feedback.Errors.Num(), 1);
    EXPECT_TEXT_EQ(Feedback.Errors[0], TEXT("Package.Asset : LogTemp:Error: raised"));
    ASSERT_EQ(Feedback.Warnings.Num(), 2);
    EXPECT_TEXT_EQ(Feedback.Warnings[1], TEXT("Display: shown"));

    // Every line goes on, with the raised verbosity, to the global log and the aux device.
    for (const FCaptureDevice* Device : { &Aux, &Global })
    {
        ASSERT_EQ(Device->Lines.Num(), 4);
        EXPECT_TEXT_EQ(Device->Lines[1].Text, TEXT("raised"));
        EXPECT_EQ(Device->Lines[1].Verbosity, ELogVerbosity::Error);
        EXPECT_EQ(Device->Lines[2].Verbosity, ELogVerbosity::Log);
    }

    // A log that holds the device does not get the line back from it.
    GetGlobalLog()->AddDevice(&Feedback);
    GetGlobalLog()->AddDevice(&Global);
    testing::internal::CaptureStdout();
    Feedback.Write(TEXT("once"), ELogVerbosity::Log, FName());
    testing::internal::GetCapturedStdout();
    GetGlobalLog()->RemoveDevice(&Feedback);
    GetGlobalLog()->RemoveDevice(&Global);
    // Global keeps its four earlier lines, so "once" did not travel from the feedback device back
    // into the log that holds it.
    EXPECT_EQ(Global.Lines.Num(), 4);
}

TEST(OutputDeviceFeedback, YesNoAnswersYesOutsideAClient)
{
    const bool bSaved = GRunsAsClient;
    GRunsAsClient = false;
    testing::internal::CaptureStdout();
    // Outside a client YesNo answers true without prompting, so nothing reaches standard output.
    EXPECT_TRUE(GetConsoleFeedbackDevice()->YesNo(TEXT("Continue?")));
    EXPECT_TEXT_EQ(Utf8ToText(testing::internal::GetCapturedStdout()), TEXT(""));
    GRunsAsClient = bSaved;
}

TEST_F(FLogGlobalsFixture, InstallLogDevicesHonoursNoConsole)
{
    FConsoleWindowDevice Console;
    FConsoleWindowDevice* SavedConsole = GConsoleLogDevice;
    GConsoleLogDevice = &Console;
    FLogRedirector* Log = GetGlobalLog();

    FCommandLine::Set(TEXT("Game -NOCONSOLE"));
    // With -NOCONSOLE the log file device is still added but the console is left out; the second
    // call, without the switch, adds the console.
    InstallLogDevices();
    EXPECT_TRUE(Log->HasDevice(GetLogFileDevice()));
    EXPECT_FALSE(Log->HasDevice(&Console));

    FCommandLine::Set(TEXT("Game"));
    InstallLogDevices();
    EXPECT_TRUE(Log->HasDevice(&Console));

    // The console object lives on this stack frame, so it and the file device are removed before
    // the saved global pointer is put back.
    Log->RemoveDevice(&Console);
    Log->RemoveDevice(GetLogFileDevice());
    GConsoleLogDevice = SavedConsole;
}

TEST(OutputDeviceLogFile, CutsItsName)
{
    TCHAR LongName[1500];
    for (int32 Index = 0; Index < 1499; ++Index)
    {
        LongName[Index] = 'n';
    }
    LongName[1499] = 0;
    // The 1499-character name is cut to 1023 characters.
    FLogFileDevice Device(LongName, false);
    EXPECT_EQ(FCharStringOps::Strlen(Device.GetFilename()), 1023);
    EXPECT_TRUE(Device.IsUsableFromAnyThread());
}
