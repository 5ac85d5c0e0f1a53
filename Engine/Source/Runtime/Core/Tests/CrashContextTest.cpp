/*
 * Tests the crash-reporting code: the crash context's XML description, which is kept in one static
 * shared buffer, the minidump writer that stores that buffer as a user stream, and the helpers
 * that build report-client and Pendry commands, texts and error-report submissions. Many of these
 * read process-wide state (command line, GLastFailureMessage, unattended flag, GUseReportClient,
 * GRunningCommandlet), so each test that changes such state saves it first and restores it at the
 * end. The fixture does this for the command line and failure text and clears the shared buffer
 * around each test. Output is turned into ASCII std::string by Narrow, so gtest compares and
 * prints plain strings.
 */
#include "Windows/WindowsPlatformCrashContext.h"

#include "GlobalLogTestHelpers.h"

#include "CoreGlobals.h"
#include "Containers/StringConv.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "Misc/AppInfo.h"
#include "Misc/CharStringOps.h"
#include "Misc/CommandLine.h"
#include "Misc/EngineVersion.h"
#include "Misc/FatalError.h"
#include "Misc/LogRedirector.h"
#include "Misc/Paths.h"

#include "DbgHelp.h"
#include "MiniDump.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
    // Maps each UTF-16 unit below 0x80 to its char and any other unit to '?', one char per unit,
    // so "aé" becomes "a?"; it only serves to compare against ASCII expectations.
    std::string Narrow(const FString& Text)
    {
        std::string Result;
        for (int32 Index = 0; Index < Text.Len(); ++Index)
        {
            Result.push_back(Text[Index] < 0x80 ? static_cast<char>(Text[Index]) : '?');
        }
        return Result;
    }

    // Passes the explicit length and the char16_t pointer straight to FString, so this compiles
    // only where TCHAR is a 16-bit character type.
    std::string Narrow(const std::u16string& Text)
    {
        return Narrow(FString(static_cast<int32>(Text.size()), Text.c_str()));
    }

    // Restores the command line and the failure text a test changes.
    class FCrashContextTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // Before any test sets it the command line may be uninitialized; the empty text saved
            // then is what TearDown restores.
            SavedCommandLine = FCommandLine::IsInitialized() ? FCommandLine::Get() : TEXT("");
            // Copying through a "%s" format keeps any '%' in the saved message literal; the copy
            // is bounded by MAX_ERROR_MESSAGE_LENGTH.
            FCharStringOps::Snprintf(SavedFailure, MAX_ERROR_MESSAGE_LENGTH, TEXT("%s"), GLastFailureMessage);
            // The buffer is static and shared by every context, so without this reset text from
            // earlier tests would precede this test's output and break the exact-buffer
            // comparisons.
            FCrashContext::ResetBuffer();
        }
        void TearDown() override
        {
            FCommandLine::Set(*SavedCommandLine);
            FCharStringOps::Snprintf(GLastFailureMessage, MAX_ERROR_MESSAGE_LENGTH, TEXT("%s"), SavedFailure);
            FCrashContext::ResetBuffer();
        }

        FString SavedCommandLine;
        TCHAR SavedFailure[MAX_ERROR_MESSAGE_LENGTH];
    };

    // The element names of the description, one per line, in order.
    std::vector<std::string> ElementNames(const std::string& Xml)
    {
        // Splits on CRLF; a line counts as an element when it starts with '<' not followed by '?'
        // (the declaration) or '/' (a closing tag), and its name runs to the first '>'.
        // "<Version>1</Version>" yields "Version".
        std::vector<std::string> Names;
        std::size_t Start = 0;
        while (Start < Xml.size())
        {
            std::size_t End = Xml.find("\r\n", Start);
            if (End == std::string::npos)
            {
                End = Xml.size();
            }
            const std::string Line = Xml.substr(Start, End - Start);
            if (Line.size() > 2 && Line[0] == '<' && Line[1] != '?' && Line[1] != '/')
            {
                // When a line has no '>', find returns npos and substr takes the rest of the line.
                Names.push_back(Line.substr(1, Line.find('>') - 1));
            }
            // Skips the two-character CRLF; on a last line without CRLF, End is the size, so Start
            // passes it and the loop ends.
            Start = End + 2;
        }
        return Names;
    }

    // Returns the text between the first "<Name>" and the next "</Name>"; the "<missing>" result
    // differs from an empty value, so a test can tell an absent element from an empty one.
    std::string ElementValue(const std::string& Xml, const std::string& Name)
    {
        const std::string Open = "<" + Name + ">";
        const std::size_t Start = Xml.find(Open);
        if (Start == std::string::npos)
        {
            return "<missing>";
        }
        const std::size_t ValueStart = Start + Open.size();
        return Xml.substr(ValueStart, Xml.find("</" + Name + ">", ValueStart) - ValueStart);
    }
}

// Every XML special character appears in both the command line and the failure message, so each
// must come out as an entity; the test also checks the header, the exact element order and the
// trailing platform section.
TEST_F(FCrashContextTest, DescriptionEscapesHostileValuesAndKeepsOrder)
{
    FCommandLine::Set(TEXT("-map=\"a b\" -x=<y>&z 'q'"));
    FCharStringOps::Snprintf(GLastFailureMessage, MAX_ERROR_MESSAGE_LENGTH, TEXT("Check failed: a < b && c > \"d\""));
    FCrashContext Context;
    Context.Serialize();
    const std::string Xml = Narrow(FCrashContext::GetBuffer());

    // rfind with position 0 can only match at the start, so it returns 0 exactly when Xml begins
    // with this prefix.
    EXPECT_EQ(Xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<RuntimeCrashDescription>\r\n", 0), 0u);
    EXPECT_EQ(ElementValue(Xml, "CommandLine"), "-map=&quot;a b&quot; -x=&lt;y&gt;&amp;z &apos;q&apos;");
    EXPECT_EQ(ElementValue(Xml, "ErrorMessage"), "Check failed: a &lt; b &amp;&amp; c &gt; &quot;d&quot;");
    EXPECT_EQ(ElementValue(Xml, "Version"), "1");
    EXPECT_EQ(ElementValue(Xml, "GameName"), "VT4-" + Narrow(FString(GProcessGameName)));
    EXPECT_EQ(ElementValue(Xml, "EngineVersion"), "4.7.3-2479750+" + Narrow(GCurrentEngineVersion.Branch));
    EXPECT_EQ(ElementValue(Xml, "ProcessId"), std::to_string(getpid()));

    const std::vector<std::string> Expected = {"RuntimeCrashDescription", "Version", "ProcessId", "GameName",
        "PlatformName", "EngineMode", "EngineVersion", "CommandLine", "LanguageLCID", "IsVT4Release", "BaseDir",
        "MachineId", "TarnwellAccountId", "CallStack", "SourceContext", "UserDescription", "ErrorMessage",
        "Misc.NumberOfCores", "Misc.NumberOfCoresIncludingHyperthreads", "Misc.Is64bitOperatingSystem",
        "Misc.CPUVendor", "Misc.CPUBrand", "Misc.PrimaryGPUBrand", "Misc.OSVersion", "MemoryStats.TotalPhysical",
        "MemoryStats.TotalVirtual", "MemoryStats.PageSize", "MemoryStats.TotalPhysicalGB",
        "PlatformSpecificProperties", "Platform.IsRunningWindows"};
    // The last two names come after the closing RuntimeCrashDescription tag; ElementNames lists
    // them too because it skips only closing tags.
    EXPECT_EQ(ElementNames(Xml), Expected);
    EXPECT_NE(Xml.find("</RuntimeCrashDescription>\r\n<PlatformSpecificProperties>\r\n"), std::string::npos);
    // 31 is the length of the closing tag (29 characters) plus CRLF, so the platform section must
    // end the buffer.
    EXPECT_EQ(Xml.substr(Xml.size() - 31), "</PlatformSpecificProperties>\r\n");
}

TEST_F(FCrashContextTest, PropertyValuesOfAnyOriginAreEscaped)
{
    // The user name and other cached facts go through the same writer as the command line.
    FCrashContext Context;
    // AddProperty appends "<Key>value</Key>" and CRLF straight into the shared buffer, escaping
    // values whatever their source; an empty value yields an empty element pair.
    Context.AddProperty(TEXT("UserName"), TEXT("O'Brien <admin> & \"co\""));
    Context.AddProperty(TEXT("Empty"), TEXT(""));
    EXPECT_EQ(Narrow(FCrashContext::GetBuffer()),
        "<UserName>O&apos;Brien &lt;admin&gt; &amp; &quot;co&quot;</UserName>\r\n<Empty></Empty>\r\n");
}

TEST_F(FCrashContextTest, SharedBufferIsReservedOnceAndReused)
{
    FCrashContext First;
    // Capacity is read after only constructing a context, so construction must already have
    // reserved at least SharedBufferCapacity.
    const int32 Capacity = FCrashContext::GetBuffer().GetCharArray().Max();
    EXPECT_GE(Capacity, FCrashContext::SharedBufferCapacity);
    First.AddProperty(TEXT("A"), TEXT("1"));
    FCrashContext Second;
    Second.AddProperty(TEXT("B"), TEXT("2"));
    // Both contexts append to the one buffer in call order.
    EXPECT_EQ(Narrow(FCrashContext::GetBuffer()), "<A>1</A>\r\n<B>2</B>\r\n");
    // An unchanged capacity shows that the second context and both appends did not reallocate.
    EXPECT_EQ(FCrashContext::GetBuffer().GetCharArray().Max(), Capacity);
}

TEST_F(FCrashContextTest, ErrorMessageIsEmptyWithoutFatalError)
{
    // With an empty failure message the ErrorMessage element still appears, just empty, not
    // "<missing>".
    GLastFailureMessage[0] = 0;
    FCrashContext Context;
    Context.Serialize();
    EXPECT_EQ(ElementValue(Narrow(FCrashContext::GetBuffer()), "ErrorMessage"), "");
}

TEST_F(FCrashContextTest, DumpRoundTripCarriesExactlyTheDescription)
{
    FCommandLine::Set(TEXT("-dump \"<&>\""));
    // mkdtemp rewrites the XXXXXX suffix in place, so the template must be a writable char array.
    char Directory[] = "/tmp/crashcontextXXXXXX";
    ASSERT_NE(mkdtemp(Directory), nullptr);
    const std::string DumpPath = std::string(Directory) + "/test.dmp";
    const FString WidePath(DumpPath.c_str());

    CONTEXT Context{};
    // The captured registers give a real stack and instruction pointer for the dump; Rip also
    // serves as the fake exception address.
    RtlCaptureContext(&Context);
    EXCEPTION_RECORD Record{};
    Record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    Record.ExceptionAddress = reinterpret_cast<void*>(Context.Rip);
    Record.NumberParameters = 2;
    // For an access violation the first value flags the access kind and the second holds the
    // faulting address, read back below.
    Record.ExceptionInformation[0] = 1;
    Record.ExceptionInformation[1] = 0x1234;
    EXCEPTION_POINTERS Pointers{&Record, &Context};

    // Writing the dump serializes the crash context, which is why the shared buffer is non-empty
    // afterwards.
    ASSERT_TRUE(WriteMinidump(*WidePath, &Pointers));
    const FString Text = FCrashContext::GetBuffer();
    ASSERT_FALSE(Text.IsEmpty());

    FMiniDumpContents Dump;
    ASSERT_TRUE(MiniDumpReadFile(DumpPath.c_str(), Dump));
    ASSERT_EQ(Dump.UserStreams.size(), 1u);
    EXPECT_EQ(Dump.UserStreams[0].Type, 0x10000u);
    // Only the text: no terminator, no spare capacity of the shared buffer.
    ASSERT_EQ(Dump.UserStreams[0].Data.size(), static_cast<std::size_t>(Text.Len()) * sizeof(TCHAR));
    EXPECT_EQ(std::memcmp(Dump.UserStreams[0].Data.data(), *Text, Dump.UserStreams[0].Data.size()), 0);

    ASSERT_FALSE(Dump.Threads.empty());
    EXPECT_EQ(Dump.Threads[0].Flags, MiniDumpThreadCrashed);
    // The crashed thread's saved registers must match the captured stack and instruction pointers.
    EXPECT_EQ(Dump.Threads[0].Registers[4], Context.Rsp);
    EXPECT_EQ(Dump.Threads[0].Registers[16], Context.Rip);
    ASSERT_TRUE(Dump.bHasException);
    EXPECT_EQ(uint32(Dump.Exception.ExceptionCode), EXCEPTION_ACCESS_VIOLATION);
    EXPECT_EQ(uint64(Dump.Exception.ExceptionInformation[1]), 0x1234u);
    // The dumped stack range starts at the captured stack pointer.
    EXPECT_EQ(Dump.Stack.StartAddress, Context.Rsp);
    EXPECT_GT(Dump.StackBytes.size(), 0u);

    unlink(DumpPath.c_str());
    rmdir(Directory);
}

TEST_F(FCrashContextTest, WriteMinidumpFailsWhenFileCannotBeCreated)
{
    // The directory does not exist, so the file cannot be created and the call must return false;
    // null exception pointers are passed.
    EXPECT_FALSE(WriteMinidump(TEXT("/nonexistent-directory/for/dump.dmp"), nullptr));
}

TEST(CrashReportTest, CommandlineParameterCleansTheMessage)
{
    const FString Saved = FCommandLine::IsInitialized() ? FCommandLine::Get() : TEXT("");
    FCommandLine::Set(TEXT("-game"));
    // The parameter is "!", the command line, "!AssertLog=" and the quoted cleaned message: double
    // quotes become single quotes and CR and LF each become '#', so "\r\n" gives "##".
    EXPECT_EQ(Narrow(CrashReportDetail::MakeCommandlineParameter(TEXT("Assertion \"x\"\r\nfailed\n"))),
        "!-game!AssertLog=\"Assertion 'x'##failed#\"");

    // 1999 'm' characters plus a terminator; cleaning caps the message at 1023 characters.
    TCHAR Long[2000];
    for (int32 Index = 0; Index < 1999; ++Index)
    {
        Long[Index] = TEXT('m');
    }
    Long[1999] = 0;
    EXPECT_EQ(CrashReportDetail::CleanErrorMessage(Long).Len(), 1023);
    FCommandLine::Set(*Saved);
}

TEST(CrashReportTest, ReportClientRecognisedInAnyCase)
{
    struct FCase
    {
        const TCHAR* Name;
        bool bExpected;
    };
    // Matching is a case-insensitive substring search for "Mellick", so "MyMeLLickTool" matches
    // and "Mellic", lacking the final k, does not.
    const FCase Cases[] = {
        {TEXT("Mellick"), true},
        {TEXT("mellick"), true},
        {TEXT("MELLICK-Win64-Debug"), true},
        {TEXT("MyMeLLickTool"), true},
        {TEXT("Mellic"), false},
        {TEXT("CoreTests"), false},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(CrashReportDetail::IsReportClientName(Case.Name), Case.bExpected) << Narrow(FString(Case.Name));
    }
}

TEST(CrashReportTest, PendryReportTextsAndArguments)
{
    const FString Saved = FCommandLine::IsInitialized() ? FCommandLine::Get() : TEXT("");
    const bool bSavedCommandlet = GRunningCommandlet;

    FCommandLine::Set(TEXT("-gABC=123456 -other"));
    GRunningCommandlet = true;
    // MakePendryReportTexts fills exactly thirteen slots by index.
    FString Texts[13];
    CrashReportDetail::MakePendryReportTexts(TEXT("history\r\ntext"), Texts);
    EXPECT_EQ(Narrow(Texts[0]), "3");
    EXPECT_EQ(Texts[1], FString(FPlatformProcess::GetHostComputerName()));
    EXPECT_EQ(Narrow(Texts[3]), Narrow(GCurrentEngineVersion.Branch) + " " + Narrow(FString(GProcessGameName)));
    EXPECT_EQ(Narrow(Texts[4]), "PC 32-bit");
    EXPECT_EQ(Texts[6].Len(), 19); // %Y.%m.%d-%H.%M.%S
    EXPECT_EQ(Texts[7], GCurrentEngineVersion.ToString());
    // With "-gABC=" on the command line its value fills slot 8; without it, as below, the
    // changelist number does.
    EXPECT_EQ(Narrow(Texts[8]), "123456");
    EXPECT_EQ(Narrow(Texts[9]), "-gABC=123456 -other");
    EXPECT_EQ(Texts[10], FString(FPlatformProcess::GetExecutableDir()));
    EXPECT_EQ(Narrow(Texts[11]), "history\r\ntext");
    // Slot 12 is "Commandlet" while GRunningCommandlet is set and "Game" otherwise.
    EXPECT_EQ(Narrow(Texts[12]), "Commandlet");

    FCommandLine::Set(TEXT("-other"));
    GRunningCommandlet = false;
    CrashReportDetail::MakePendryReportTexts(TEXT(""), Texts);
    EXPECT_EQ(Texts[8], FString::Printf(TEXT("%u"), GCurrentEngineVersion.ChangelistNumber()));
    EXPECT_EQ(Narrow(Texts[12]), "Game");

    TArray<FString> Arguments;
    CrashReportDetail::MakePendryArguments(TEXT("/logs/report \"1\".txt"), TEXT("/logs/Game.Log"), TEXT(""),
        TEXT("/logs/vantor-v1-x.dmp"), TEXT("/logs/CrashVideo.avi"), Arguments);
    // Six arguments: the process id first, then the five paths in order, which are not quoted at
    // this stage.
    ASSERT_EQ(Arguments.Num(), 6);
    EXPECT_EQ(Arguments[0], FString::Printf(TEXT("%u"), static_cast<uint32>(getpid())));
    EXPECT_EQ(Narrow(Arguments[1]), "/logs/report \"1\".txt");
    EXPECT_EQ(Narrow(Arguments[4]), "/logs/vantor-v1-x.dmp");

    FCommandLine::Set(*Saved);
    GRunningCommandlet = bSavedCommandlet;
}

TEST(CrashReportTest, LoggedCommandLineQuotesEachArgument)
{
    TArray<FString> Arguments;
    Arguments.Add(TEXT("12"));
    Arguments.Add(TEXT("C:\\a b\\"));
    Arguments.Add(TEXT("say \"hi\""));
    Arguments.Add(TEXT(""));
    // Plain arguments stay bare; those with spaces or quotes are wrapped in quotes, inner quotes
    // become \" and a trailing backslash is doubled before the closing quote, so "C:\a b\" ends in
    // \\"; an empty argument becomes "".
    EXPECT_EQ(Narrow(CrashReportDetail::JoinCommandLine(TEXT("../x/Pendry.exe"), Arguments)),
        "../x/Pendry.exe 12 \"C:\\a b\\\\\" \"say \\\"hi\\\"\" \"\"");
}

TEST(CrashReportTest, ReportClientCommand)
{
    // The command reads the command line: the test runs with an empty one.
    const FString Saved = FCommandLine::IsInitialized() ? FCommandLine::Get() : TEXT("");
    FCommandLine::Set(TEXT(""));
    const bool bSavedUnattended = FAppInfo::RunsUnattended();
    // In unattended mode "-Unattended" must lead the arguments; "-AppName=" always comes last.
    FAppInfo::SetUnattended(true);
    FString Program;
    TArray<FString> Arguments;
    CrashReportDetail::MakeReportClientCommand(TEXT("VT4-Game"), Program, Arguments);
    EXPECT_EQ(Narrow(Program), "..\\..\\..\\Engine\\Binaries/Win32/Mellick.exe");
    ASSERT_GE(Arguments.Num(), 2);
    EXPECT_EQ(Narrow(Arguments[0]), "-Unattended");
    EXPECT_EQ(Narrow(Arguments.Last()), "-AppName=VT4-Game");
    FAppInfo::SetUnattended(bSavedUnattended);
    FCommandLine::Set(*Saved);
}

TEST(CrashReportTest, ProductVersionWithoutResourceIsZero)
{
    TCHAR Text[16];
    GetProductVersionText(TEXT("CoreTests"), Text, 16);
    EXPECT_EQ(Narrow(FString(Text)), "0.0.0.0");
    TCHAR Short[4];
    // A four-character buffer truncates it to "0.0" plus the terminator.
    GetProductVersionText(TEXT("CoreTests"), Short, 4);
    EXPECT_EQ(Narrow(FString(Short)), "0.0");
}

TEST(CrashReportTest, SubmittedReportCarriesParametersAndFiles)
{
    const FString Saved = FCommandLine::IsInitialized() ? FCommandLine::Get() : TEXT("");
    const bool bSavedUnattended = FAppInfo::RunsUnattended();
    FCommandLine::Set(TEXT("-run"));
    FAppInfo::SetUnattended(true);
    // Clears earlier recorded submissions so the last one read below is this test's.
    Win32Compat::WerResetSubmittedReports();
    FCrashContext::ResetBuffer();

    CONTEXT Context{};
    RtlCaptureContext(&Context);
    EXCEPTION_RECORD Record{};
    Record.ExceptionCode = EXCEPTION_INT_DIVIDE_BY_ZERO;
    Record.ExceptionAddress = reinterpret_cast<void*>(Context.Rip);
    EXCEPTION_POINTERS Pointers{&Record, &Context};
    SubmitCrashReport(&Pointers, TEXT("bad \"thing\"\nhappened"));

    Win32Compat::FWerSubmittedReport Report;
    ASSERT_TRUE(Win32Compat::WerGetLastSubmittedReport(Report));
    EXPECT_EQ(Narrow(Report.EventType), "APPCRASH");
    EXPECT_EQ(Report.Type, WerReportCritical);
    EXPECT_EQ(Narrow(Report.ApplicationName), "VT4-" + Narrow(FString(GProcessGameName)));
    EXPECT_EQ(Narrow(Report.Description), "The application crashed while running the game");
    EXPECT_EQ(Report.SubmitFlags, WER_SUBMIT_QUEUE | WER_SUBMIT_BYPASS_DATA_THROTTLING);
    EXPECT_EQ(Narrow(Report.ParameterNames[6]), "Exception Code");
    // The exception code is written as lowercase hex without a prefix.
    EXPECT_EQ(Narrow(Report.ParameterValues[6]), "c0000094");
    EXPECT_EQ(Narrow(Report.ParameterValues[1]), "0.0.0.0");
    EXPECT_EQ(Narrow(Report.ParameterValues[3]), Narrow(FString(FPlatformProcess::ExecutableName(false))));
    // Slot 8 reuses the AssertLog parameter format, so the quotes and newline in the message are
    // cleaned the same way.
    EXPECT_EQ(Narrow(Report.ParameterValues[8]), "!-run!AssertLog=\"bad 'thing'#happened\"");
    EXPECT_EQ(Narrow(Report.ParameterValues[9]), Narrow(GCurrentEngineVersion.Branch) + "!"
        + Narrow(FString(FPlatformProcess::GetExecutableDir())) + "!Game!2479750");

    // The log and the video are attached whether or not they exist; the dump when written.
    ASSERT_GE(Report.Files.size(), 2u);
    const std::size_t Count = Report.Files.size();
    EXPECT_NE(Narrow(Report.Files[Count - 2]).find(Narrow(FString(GProcessGameName)) + ".log"), std::string::npos);
    EXPECT_NE(Narrow(Report.Files[Count - 1]).find("CrashVideo.avi"), std::string::npos);
    // A third file appears only when the dump was written, and then it comes first.
    if (Count == 3)
    {
        EXPECT_EQ(Report.FileTypes[0], WerFileTypeMinidump);
        FMiniDumpContents Dump;
        const std::string DumpPath = Narrow(Report.Files[0]);
        EXPECT_TRUE(MiniDumpReadFile(DumpPath.c_str(), Dump));
        // The dump lands outside the test's folders, so it is removed here.
        unlink(DumpPath.c_str());
    }

    FCrashContext::ResetBuffer();
    FAppInfo::SetUnattended(bSavedUnattended);
    FCommandLine::Set(*Saved);
}

TEST(CrashReportTest, PendryReportDoesNothingWithCrashForOrrinOrReportClient)
{
    const FString Saved = FCommandLine::IsInitialized() ? FCommandLine::Get() : TEXT("");
    // The log folder is found through the command line, so one must be set before.
    FCommandLine::Set(*Saved);
    const bool bSavedClient = GUseReportClient;
    const FString LogDirectory = FPathHelpers::GameLogDir();
    TArray<FString> Before;
    // The count of Pendry dump files before and after shows whether LaunchPendryReport wrote one.
    IFileManager::Get().FindNames(Before, *(LogDirectory + TEXT("VantorPendryDump*.txt")), true, false);

    FCommandLine::Set(TEXT("-CrashForOrrin"));
    GUseReportClient = false;
    // Neither "-CrashForOrrin" nor an enabled report client should let a Pendry dump file be
    // written.
    LaunchPendryReport(TEXT("history"));
    FCommandLine::Set(TEXT("-game"));
    GUseReportClient = true;
    LaunchPendryReport(TEXT("history"));

    TArray<FString> After;
    IFileManager::Get().FindNames(After, *(LogDirectory + TEXT("VantorPendryDump*.txt")), true, false);
    EXPECT_EQ(After.Num(), Before.Num());

    GUseReportClient = bSavedClient;
    FCommandLine::Set(*Saved);
}

namespace
{
    // Records the text of every log line, ignoring verbosity and category, so the test can search
    // what LaunchPendryReport logged.
    class FCaptureDevice : public FOutputDevice
    {
    public:
        virtual void Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category) override
        {
            Lines.Add(FString(Text));
        }
        TArray<FString> Lines;
    };
}

TEST(CrashReportTest, PendryReportWritesThirteenTextsAndLogsTheCommandLine)
{
    const FString Saved = FCommandLine::IsInitialized() ? FCommandLine::Get() : TEXT("");
    // The log folder is found through the command line, so one must be set before.
    FCommandLine::Set(*Saved);
    const bool bSavedClient = GUseReportClient;
    const bool bSavedUnattended = FAppInfo::RunsUnattended();
    const FString LogDirectory = FPathHelpers::GameLogDir();
    // Creates the log folder and any missing parents so the file listing below works on a fresh
    // tree.
    IFileManager::Get().MakeDirectory(*LogDirectory, true);
    TArray<FString> Before;
    IFileManager::Get().FindNames(Before, *(LogDirectory + TEXT("VantorPendryDump*.txt")), true, false);

    // Another test may have left the log with another master thread or suppressed categories.
    ResetGlobalLogForTest();
    FCaptureDevice Capture;
    GLogRedirector->AddDevice(&Capture);
    // The "-gABC" value must reach slot 8, and the quoted LOG value checks that quotes survive.
    FCommandLine::Set(TEXT("-gABC=77 LOG=My \"Log\".txt"));
    FAppInfo::SetUnattended(true);
    GUseReportClient = false;
    LaunchPendryReport(TEXT("first line\r\nsecond"));
    // Flushing before removing the device makes queued lines reach the capture.
    GLogRedirector->Flush();
    GLogRedirector->RemoveDevice(&Capture);

    TArray<FString> After;
    IFileManager::Get().FindNames(After, *(LogDirectory + TEXT("VantorPendryDump*.txt")), true, false);
    FString Created;
    for (const FString& Name : After)
    {
        // The new dump is the name absent from the earlier listing; if several are new, the last
        // one is kept.
        if (!Before.Contains(Name))
        {
            Created = Name;
        }
    }
    ASSERT_FALSE(Created.IsEmpty());
    const std::string Path = Narrow(IFileManager::Get().ToExternalReadPath(*(LogDirectory + Created)));
    FILE* File = std::fopen(Path.c_str(), "rb");
    ASSERT_NE(File, nullptr);
    std::u16string Contents;
    char16_t Unit;
    // The file holds raw 16-bit units: thirteen texts back to back, each ending in a zero unit.
    while (std::fread(&Unit, sizeof(Unit), 1, File) == 1)
    {
        Contents.push_back(Unit);
    }
    std::fclose(File);
    std::vector<std::string> Texts;
    std::size_t Start = 0;
    // Each zero ends one text; afterwards Start sits just past the last terminator.
    for (std::size_t Zero; (Zero = Contents.find(u'\0', Start)) != std::u16string::npos; Start = Zero + 1)
    {
        Texts.push_back(Narrow(Contents.substr(Start, Zero - Start)));
    }
    // Start equal to the size means nothing trails the last terminator.
    EXPECT_EQ(Start, Contents.size());
    ASSERT_EQ(Texts.size(), 13u);
    EXPECT_EQ(Texts[0], "3");
    EXPECT_EQ(Texts[8], "77");
    EXPECT_EQ(Texts[11], "first line\r\nsecond");
    std::remove(Path.c_str());

    bool bLogged = false;
    for (const FString& Line : Capture.Lines)
    {
        const std::string Text = Narrow(Line);
        if (Text.find("Pendry.exe") != std::string::npos)
        {
            bLogged = true;
            // The process id must appear as its own space-separated argument in the logged Pendry
            // command line.
            EXPECT_NE(Text.find(" " + std::to_string(getpid()) + " "), std::string::npos) << Text;
            EXPECT_NE(Text.find("VantorPendryDump"), std::string::npos) << Text;
        }
    }
    EXPECT_TRUE(bLogged);

    GUseReportClient = bSavedClient;
    FAppInfo::SetUnattended(bSavedUnattended);
    FCommandLine::Set(*Saved);
}
