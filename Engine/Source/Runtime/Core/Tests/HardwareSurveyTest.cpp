/*
 * Tests the survey code that turns a text hardware report into a fixed-size record, and the survey
 * state machine around it. Helpers build reports from a system section, a display section of card
 * entries and an end section, and SplitLines cuts them into the lines the parser takes. Parsing
 * tests call FillRecordFromReport, ExtractReportSection, FindValueAfterPrefix and CopyToFixedText
 * directly, and LoadReportLines with IsReportComplete is checked on files in a temporary folder.
 * State tests install, through ResetSurvey, an environment of a fake clock, an optional fake
 * sleep, a fake producer and a report path, then drive FetchSurveyResults; the last tests check
 * the synthetic benchmark's run counts and scores.
 */
#include "Windows/WindowsPlatformSurvey.h"

#include "Containers/StringConv.h"
#include "CoreTestHelpers.h"
#include "HAL/FileManager.h"
#include "Misc/FileContents.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
    // A directory of its own under the system's temporary folder, removed afterwards.
    class FSurveyTempDir
    {
    public:
        // Creates a unique folder under the temporary directory and keeps its name, widened from
        // UTF-8, in Path.
        FSurveyTempDir()
        {
            char Template[] = "/tmp/vantor-survey-XXXXXX";
            const char* Made = mkdtemp(Template);
            Path = FString(FUtf8ToWide(Made ? Made : "/tmp").Get());
        }
        ~FSurveyTempDir() { IFileManager::Get().RemoveDirectory(*Path, false, true); }
        // Joins with a slash, since Path has no trailing one.
        FString File(const TCHAR* Name) const { return Path + TEXT("/") + Name; }

        FString Path;
    };

    void WriteBytes(const FString& Path, const std::string& Bytes)
    {
        TArray<uint8> Data;
        for (char Character : Bytes)
        {
            Data.Add(static_cast<uint8>(Character));
        }
        // A fatal assert here returns from this helper only; the calling test goes on.
        ASSERT_TRUE(FFileContents::SaveBytes(Data, *Path));
    }

    // Splits on '\n' only, keeping any '\r', and always adds the last piece: "a\nb\n" gives "a",
    // "b" and an empty line, and empty text gives one empty line.
    TArray<FString> SplitLines(const char* Text)
    {
        TArray<FString> Lines;
        std::string Line;
        for (const char* Cursor = Text; *Cursor; ++Cursor)
        {
            if (*Cursor == '\n')
            {
                Lines.Add(FString(Line.c_str()));
                Line.clear();
            }
            else
            {
                Line += *Cursor;
            }
        }
        Lines.Add(FString(Line.c_str()));
        return Lines;
    }

    // Values follow padded prefixes such as "Processor:", as the parser expects to find them; the
    // 8192 MB here is the memory figure the table expects.
    const char* const SystemSection =
        "------------------\n"
        "System Information\n"
        "------------------\n"
        "          Processor: Test CPU 3.0GHz, 8 CPUs\n"
        "Available OS Memory: 8192MB RAM\n"
        "    DirectX Version: Test 11\n";

    const char* const EndSection =
        "-------------\n"
        "End of Report\n"
        "-------------\n";

    // Each entry ends with an empty line; the mode text is passed in so cases can vary its form.
    std::string DisplayEntry(const char* Name, const char* Mode, const char* Memory, const char* Driver)
    {
        return std::string("          Card name: ") + Name + "\n" + "   Dedicated Memory: " + Memory + "\n"
            + "       Current Mode: " + Mode + "\n" + "     Driver Version: " + Driver + "\n\n";
    }

    std::string DisplaySection(const std::string& Entries)
    {
        return "---------------\nDisplay Devices\n---------------\n" + Entries;
    }

    // Sections in report order: system, displays, then the closing block that marks the report
    // complete.
    std::string FullReport(const std::string& Entries)
    {
        return std::string(SystemSection) + DisplaySection(Entries) + EndSection;
    }
}

TEST(HardwareSurvey, ParsesFixtureReports)
{
    const std::string OneAdapter = DisplayEntry("Alpha GPU", "1920 x 1080 (32 bit) (60Hz)", "2048 MB", "1.2.3");
    const std::string TwoAdapters = OneAdapter + DisplayEntry("Beta GPU", "1280 x 720 pixels", "512 MB", "4.5");
    std::string TenAdapters;
    for (int Index = 0; Index < 10; ++Index)
    {
        TenAdapters += DisplayEntry("Many GPU", "800 x 600 pixels", "64 MB", "1");
    }

    struct FCase
    {
        const char* Name;
        std::string Report;
        int32 MemoryMB;
        int32 DisplayCount;
        int32 ErrorCount;
        const TCHAR* LastError;     // null: no problem expected
        const TCHAR* LastDetail;
        int32 Width0;
        int32 Height0;
    };
    // Ten cards are cut to eight with one problem counted; an empty display section reads like a
    // missing one; with no system section memory stays -1 with three problems, the Processor one
    // last; a memory line starting with "MB RAM" counts as missing the marker, while "lots MB RAM"
    // gives -1 with no problem; "2 x 3 x" reads width 2 and height 3, the height ending at the
    // next blank; with a bad mode and a bad memory value, the Dedicated Memory problem replaces
    // the mode text.
    const FCase Cases[] = {
        { "one adapter", FullReport(OneAdapter), 8192, 1, 0, nullptr, nullptr, 1920, 1080 },
        { "two adapters", FullReport(TwoAdapters), 8192, 2, 0, nullptr, nullptr, 1920, 1080 },
        { "ten adapters keep eight", FullReport(TenAdapters), 8192, 8, 1, TEXT("Dxdiag: display count 8"), TEXT(""), 800, 600 },
        { "no display section", std::string(SystemSection) + EndSection, 8192, 0, 1,
            TEXT("Dxdiag: can't find section beginning \"Display Devices\""), TEXT(""), 0, 0 },
        { "empty display section", std::string(SystemSection) + DisplaySection("") + EndSection, 8192, 0, 1,
            TEXT("Dxdiag: can't find section beginning \"Display Devices\""), TEXT(""), 0, 0 },
        { "display section without cards", std::string(SystemSection) + DisplaySection("  Monitor: none\n") + EndSection, 8192, 0, 1,
            TEXT("Dxdiag: display count zero"), TEXT(""), 0, 0 },
        { "no system section", DisplaySection(OneAdapter) + EndSection, -1, 1, 3,
            TEXT("Dxdiag: can't find line beginning \"Processor:\""), TEXT(""), 1920, 1080 },
        { "memory marker at the start",
            "Available OS Memory: MB RAM\nDirectX Version: 1\nProcessor: P\n" + DisplaySection(OneAdapter) + EndSection, -1, 1, 1,
            TEXT("Dxdiag: can't find \"MB RAM\" in line beginning \"Available OS Memory:\""), TEXT("MB RAM"), 1920, 1080 },
        { "memory not numeric",
            "Available OS Memory: lots MB RAM\nDirectX Version: 1\nProcessor: P\n" + DisplaySection(OneAdapter) + EndSection, -1, 1, 0,
            nullptr, nullptr, 1920, 1080 },
        { "mode without a blank after the height",
            FullReport(DisplayEntry("G", "1920 x 1080", "1 MB", "1")), 8192, 1, 1,
            TEXT("Dxdiag: can't find trailing space char in line beginning \"Current Mode:\" for display 0"), TEXT("1920 x 1080"), -1, -1 },
        { "mode without a cross",
            FullReport(DisplayEntry("G", "Unknown", "1 MB", "1")), 8192, 1, 1,
            TEXT("Dxdiag: can't find \" x \" in line beginning \"Current Mode:\" for display 0"), TEXT("Unknown"), -1, -1 },
        { "two problems keep the second text",
            FullReport(DisplayEntry("G", "Unknown", "big MB", "1")), 8192, 1, 2,
            TEXT("Dxdiag: can't parse integer in line beginning \"Dedicated Memory:\" for display 0"), TEXT("big MB"), -1, -1 },
        { "missing driver line",
            FullReport("          Card name: G\n   Dedicated Memory: 1 MB\n       Current Mode: 2 x 3 x\n"), 8192, 1, 1,
            TEXT("Dxdiag: can't find line beginning \"Driver Version:\" for display 0"), TEXT(""), 2, 3 },
    };

    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FHardwareSurveyRecord Record;
        // A non-zero count beforehand shows FillRecordFromReport resets the count rather than
        // adding to it.
        Record.ErrorCount = 77;
        FWindowsPlatformSurvey::FillRecordFromReport(SplitLines(Case.Report.c_str()), Record);

        EXPECT_TEXT_EQ(FString(Record.PlatformName), TEXT("Windows"));
        EXPECT_EQ(Record.AvailableMemoryMB, Case.MemoryMB);
        EXPECT_EQ(Record.DisplayCount, Case.DisplayCount);
        EXPECT_EQ(Record.ErrorCount, Case.ErrorCount);
        // A null LastError leaves the texts unchecked, since the problem-free cases say nothing
        // about them.
        if (Case.LastError)
        {
            EXPECT_TEXT_EQ(FString(Record.LastErrorText), Case.LastError);
            EXPECT_TEXT_EQ(FString(Record.LastErrorDetailText), Case.LastDetail);
        }
        // Displays[0] is only read when a display was counted.
        if (Case.DisplayCount > 0)
        {
            EXPECT_EQ(Record.Displays[0].ModeWidth, Case.Width0);
            EXPECT_EQ(Record.Displays[0].ModeHeight, Case.Height0);
        }
    }
}

TEST(HardwareSurvey, FillsDisplayFieldsInOrder)
{
    const std::string Report = FullReport(DisplayEntry("Alpha GPU", "1920 x 1080 (32 bit) (60Hz)", "2048 MB", "1.2.3")
        + DisplayEntry("Beta GPU", "1280 x 720 pixels", "512 MB", "4.5"));
    FHardwareSurveyRecord Record;
    FWindowsPlatformSurvey::FillRecordFromReport(SplitLines(Report.c_str()), Record);

    EXPECT_TEXT_EQ(FString(Record.CPUNameText), TEXT("Test CPU 3.0GHz, 8 CPUs"));
    EXPECT_TEXT_EQ(FString(Record.DirectXVersionText), TEXT("Test 11"));
    ASSERT_EQ(Record.DisplayCount, 2);
    EXPECT_TEXT_EQ(FString(Record.Displays[0].AdapterName), TEXT("Alpha GPU"));
    EXPECT_EQ(Record.Displays[0].DedicatedMemoryMB, 2048);
    EXPECT_TEXT_EQ(FString(Record.Displays[0].DriverVersionText), TEXT("1.2.3"));
    EXPECT_TEXT_EQ(FString(Record.Displays[1].AdapterName), TEXT("Beta GPU"));
    EXPECT_EQ(Record.Displays[1].ModeWidth, 1280);
    EXPECT_EQ(Record.Displays[1].ModeHeight, 720);
    EXPECT_EQ(Record.Displays[1].DedicatedMemoryMB, 512);
    EXPECT_TEXT_EQ(FString(Record.Displays[1].DriverVersionText), TEXT("4.5"));
}

TEST(HardwareSurvey, SectionsAndPrefixes)
{
    const TArray<FString> Lines = SplitLines(
        "---\nFirst\n---\na: 1\nb: 2\n---\nsecond section\n---\nA: 3\n---\ntrailing rule only");

    TArray<FString> Section;
    // The heading is matched regardless of case; the section is the lines after its closing rule
    // up to the rule that opens the next heading, here "a: 1" and "b: 2".
    EXPECT_TRUE(FWindowsPlatformSurvey::ExtractReportSection(Lines, TEXT("first"), Section));
    ASSERT_EQ(Section.Num(), 2);
    EXPECT_TEXT_EQ(Section[1], TEXT("b: 2"));
    // The last section runs to the end: the lone rule does not close it.
    EXPECT_TRUE(FWindowsPlatformSurvey::ExtractReportSection(Lines, TEXT("Second"), Section));
    EXPECT_EQ(Section.Num(), 3);
    // An absent heading returns false and empties Section.
    EXPECT_FALSE(FWindowsPlatformSurvey::ExtractReportSection(Lines, TEXT("Third"), Section));
    EXPECT_EQ(Section.Num(), 0);

    FString Value = TEXT("untouched");
    // The last argument picks which match to use, counting from 0 and ignoring case: "a: 1" is
    // match 0 and "A: 3" match 1, giving "3".
    EXPECT_TRUE(FWindowsPlatformSurvey::FindValueAfterPrefix(TEXT("a: "), Lines, Value, 1));
    EXPECT_TEXT_EQ(Value, TEXT("3"));
    // There is no match 2, so the call fails and Value is unchanged.
    EXPECT_FALSE(FWindowsPlatformSurvey::FindValueAfterPrefix(TEXT("a: "), Lines, Value, 2));
    EXPECT_TEXT_EQ(Value, TEXT("3"));
    // A prefix with nothing after it is no value, but the empty rest still replaces the output.
    EXPECT_FALSE(FWindowsPlatformSurvey::FindValueAfterPrefix(TEXT("b: 2"), Lines, Value, 0));
    EXPECT_TEXT_EQ(Value, TEXT(""));
}

TEST(HardwareSurvey, CopyToFixedTextCutsAt259)
{
    TCHAR Field[HardwareSurveyTextLength];
    FString Long;
    for (int32 Index = 0; Index < 300; ++Index)
    {
        Long.AppendChar(static_cast<TCHAR>(TEXT('a') + Index % 26));
    }
    // Copies at most 259 characters and ends the field with a zero, so the 300-character text
    // keeps its first 259.
    FWindowsPlatformSurvey::CopyToFixedText(Field, Long);
    EXPECT_TEXT_EQ(FString(Field), Long.Left(259));
    EXPECT_EQ(Field[259], 0);

    // A shorter text leaves no trace of the longer one.
    FWindowsPlatformSurvey::CopyToFixedText(Field, TEXT("short"));
    EXPECT_TEXT_EQ(FString(Field), TEXT("short"));
    // Every slot after "short" must be zero, so the copy clears the rest of the field.
    for (int32 Index = 5; Index < HardwareSurveyTextLength; ++Index)
    {
        ASSERT_EQ(Field[Index], 0) << Index;
    }
}

TEST(HardwareSurvey, ReportFilesAreReadWithLimits)
{
    FSurveyTempDir Dir;
    const FString Path = Dir.File(TEXT("report.txt"));
    const std::string Whole = FullReport(DisplayEntry("G", "1 x 1 p", "1 MB", "1"));

    struct FCase
    {
        const char* Name;
        std::string Bytes;
        bool bReadable;
        bool bComplete;
    };
    // CR LF endings read as the same report; a report cut before its closing rule loads but is not
    // complete; a 5000-character line or 30000 lines make the file unreadable.
    const FCase Cases[] = {
        { "whole report", Whole, true, true },
        { "whole report with CR LF", [&Whole] { std::string Out; for (char C : Whole) { if (C == '\n') Out += '\r'; Out += C; } return Out; }(), true, true },
        { "cut before the closing rule", Whole.substr(0, Whole.size() - 14), true, false },
        { "cut inside the display section", Whole.substr(0, Whole.size() / 2), true, false },
        { "hostile long line", std::string(SystemSection) + std::string(5000, 'A') + "\n" + EndSection, false, false },
        { "too many lines", std::string(30000, '\n') + EndSection, false, false },
        { "zero and high bytes", std::string("Processor: a\0b\xff", 15) + "\n" + EndSection, true, true },
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        WriteBytes(Path, Case.Bytes);
        TArray<FString> Lines;
        EXPECT_EQ(FWindowsPlatformSurvey::LoadReportLines(Path, Lines), Case.bReadable);
        // IsReportComplete is only asked for readable files; for the others the expectation is
        // simply false.
        EXPECT_EQ(Case.bReadable && FWindowsPlatformSurvey::IsReportComplete(Lines), Case.bComplete);
    }

    WriteBytes(Path, std::string("Processor: a\0b\xff", 15) + "\n");
    TArray<FString> Lines;
    ASSERT_TRUE(FWindowsPlatformSurvey::LoadReportLines(Path, Lines));
    // "Processor: " is 11 bytes, then a, a zero byte, b and 0xff make 15; the zero and the high
    // byte each read back as '?'.
    EXPECT_TEXT_EQ(Lines[0], TEXT("Processor: a?b?"));

    // A file far above the size limit is refused before it is read.
    WriteBytes(Path, std::string(5 * 1024 * 1024, 'x'));
    EXPECT_FALSE(FWindowsPlatformSurvey::LoadReportLines(Path, Lines));
}

namespace
{
    double GFakeNow = 0.0;
    // The fake clock; tests move GFakeNow forward to stand for elapsed time.
    double FakeSeconds() { return GFakeNow; }

    // Records the path it is asked for; the test decides when (and what) it writes.
    class FFakeProducer : public IHardwareReportProducer
    {
    public:
        // Counts the starts and records the path; bStarts decides whether the start succeeds.
        bool StartReport(const FString& ReportPath) override
        {
            ++StartCount;
            Path = ReportPath;
            return bStarts;
        }
        int32 StartCount = 0;
        bool bStarts = true;
        FString Path;
    };

    FFakeProducer* GSleepProducer = nullptr;
    int32 GSleepCount = 0;
    // Each wait step moves the clock; the second one finds the report written.
    void FakeSleep(float Seconds)
    {
        GFakeNow += Seconds;
        // Only the second wait writes the report, so a waiting fetch has to poll at least twice.
        if (++GSleepCount == 2)
        {
            WriteBytes(GSleepProducer->Path, FullReport(DisplayEntry("G", "1 x 1 p", "1 MB", "1")));
        }
    }

    class FHardwareSurveyState : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // The clock starts at 1000, so elapsed time is measured from a non-zero start.
            GFakeNow = 1000.0;
            FWindowsPlatformSurvey::FEnvironment Environment;
            Environment.Seconds = &FakeSeconds;
            Environment.Producer = &Producer;
            // The report sits in a subfolder that does not exist yet.
            Environment.ReportPath = Dir.File(TEXT("HardwareSurvey/dxdiag.txt"));
            FWindowsPlatformSurvey::ResetSurvey(Environment);
        }
        // Restores the default environment so no later test sees pointers to this fixture's
        // producer, which is destroyed with it.
        void TearDown() override { FWindowsPlatformSurvey::ResetSurvey(FWindowsPlatformSurvey::FEnvironment()); }

        FSurveyTempDir Dir;
        FFakeProducer Producer;
        FHardwareSurveyRecord Record;
    };
}

TEST_F(FHardwareSurveyState, CompletesOnlyOnAWholeReport)
{
    // A stale report from an earlier run is removed when the survey begins.
    WriteBytes(Dir.File(TEXT("HardwareSurvey/dxdiag.txt")), FullReport(""));
    // The first fetch starts the producer once and deletes the report already at the path, so its
    // size reads -1.
    EXPECT_FALSE(FWindowsPlatformSurvey::FetchSurveyResults(Record, false));
    EXPECT_EQ(Producer.StartCount, 1);
    EXPECT_TRUE(FWindowsPlatformSurvey::IsSurveyInProgress());
    EXPECT_EQ(IFileManager::Get().GetFileSize(*Producer.Path), -1);

    // A tick with no report stays in progress without starting the producer again.
    EXPECT_FALSE(FWindowsPlatformSurvey::FetchSurveyResults(Record, false));

    // Half a report under the final name is not taken, and not kept: the next tick looks again.
    const std::string Whole = FullReport(DisplayEntry("Whole GPU", "1 x 2 p", "3 MB", "4"));
    WriteBytes(Producer.Path, Whole.substr(0, Whole.size() / 2));
    EXPECT_FALSE(FWindowsPlatformSurvey::FetchSurveyResults(Record, false));
    EXPECT_TRUE(FWindowsPlatformSurvey::IsSurveyInProgress());

    WriteBytes(Producer.Path, Whole);
    ASSERT_TRUE(FWindowsPlatformSurvey::FetchSurveyResults(Record, false));
    EXPECT_TRUE(FWindowsPlatformSurvey::IsSurveyComplete());
    EXPECT_FALSE(FWindowsPlatformSurvey::IsSurveyInProgress());
    EXPECT_EQ(Record.DisplayCount, 1);
    EXPECT_TEXT_EQ(FString(Record.Displays[0].AdapterName), TEXT("Whole GPU"));

    // Complete is final: later fetches copy the same record without a new start.
    FHardwareSurveyRecord Again;
    ASSERT_TRUE(FWindowsPlatformSurvey::FetchSurveyResults(Again, false));
    EXPECT_EQ(Producer.StartCount, 1);
    EXPECT_TEXT_EQ(FString(Again.Displays[0].AdapterName), TEXT("Whole GPU"));
}

TEST_F(FHardwareSurveyState, FailsForGood)
{
    struct FCase
    {
        const char* Name;
        bool bProducerStarts;
        double SecondsBeforeTick;
        bool bSecondBegin;
    };
    const FCase Cases[] = {
        { "producer does not start", false, 0.0, false },
        { "no report after 300 s", true, 301.0, false },
        { "begin while in progress", true, 0.0, true },
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        // SetUp runs again at the start of each case for a fresh survey; Producer is the same
        // object throughout, so its start count keeps growing, which this test does not check.
        SetUp();
        Producer.bStarts = Case.bProducerStarts;
        // The first fetch begins the survey; with bStarts false that start fails.
        EXPECT_FALSE(FWindowsPlatformSurvey::FetchSurveyResults(Record, false));
        if (Case.bSecondBegin)
        {
            FWindowsPlatformSurvey::BeginSurveyHardware();
        }
        // 301 seconds passes the timeout; the other cases add no time.
        GFakeNow += Case.SecondsBeforeTick;
        FWindowsPlatformSurvey::FetchSurveyResults(Record, false);
        EXPECT_TRUE(FWindowsPlatformSurvey::IsSurveyFailed());

        // A whole report arriving later changes nothing.
        WriteBytes(Dir.File(TEXT("HardwareSurvey/dxdiag.txt")), FullReport(DisplayEntry("G", "1 x 1 p", "1 MB", "1")));
        // Once failed, the state stays failed: a whole report at the path is not read.
        EXPECT_FALSE(FWindowsPlatformSurvey::FetchSurveyResults(Record, false));
        EXPECT_FALSE(FWindowsPlatformSurvey::IsSurveyComplete());
    }
}

TEST_F(FHardwareSurveyState, TimeoutIsNotReachedAt300Seconds)
{
    EXPECT_FALSE(FWindowsPlatformSurvey::FetchSurveyResults(Record, false));
    // Exactly 300 seconds later is not yet past the timeout.
    GFakeNow += 300.0;
    EXPECT_FALSE(FWindowsPlatformSurvey::FetchSurveyResults(Record, false));
    EXPECT_FALSE(FWindowsPlatformSurvey::IsSurveyFailed());
    EXPECT_TRUE(FWindowsPlatformSurvey::IsSurveyInProgress());
}

TEST_F(FHardwareSurveyState, WaitingFetchPollsUntilTheReportIsThere)
{
    FWindowsPlatformSurvey::FEnvironment Environment;
    Environment.Seconds = &FakeSeconds;
    Environment.Sleep = &FakeSleep;
    Environment.Producer = &Producer;
    Environment.ReportPath = Dir.File(TEXT("HardwareSurvey/dxdiag.txt"));
    // The same environment as SetUp's but with FakeSleep, so a waiting fetch can wait without real
    // time passing.
    FWindowsPlatformSurvey::ResetSurvey(Environment);
    GSleepProducer = &Producer;
    GSleepCount = 0;

    // With the waiting flag true the fetch sleeps between polls, and the report written during the
    // second sleep ends the wait.
    ASSERT_TRUE(FWindowsPlatformSurvey::FetchSurveyResults(Record, true));
    EXPECT_EQ(GSleepCount, 2);
    // The two sleeps together move the clock 4 seconds from its start at 1000.
    EXPECT_DOUBLE_EQ(GFakeNow, 1004.0);
    EXPECT_EQ(Record.DisplayCount, 1);
}

TEST(HardwareSurvey, RecordOfThisMachine)
{
    FSurveyTempDir Dir;
    const FString Path = Dir.File(TEXT("HardwareSurvey/dxdiag.txt"));
    // A real producer, so this test depends on the machine it runs on.
    FHardwareReportProducer Producer;
    FWindowsPlatformSurvey::FEnvironment Environment;
    Environment.Producer = &Producer;
    Environment.ReportPath = Path;
    FWindowsPlatformSurvey::ResetSurvey(Environment);

    FHardwareSurveyRecord Record;
    FWindowsPlatformSurvey::FetchSurveyResults(Record, false);
    // Blocks until the producer has finished before the second fetch reads the report.
    Producer.WaitUntilDone();
    // The producer renamed its temporary file into place.
    EXPECT_EQ(IFileManager::Get().GetFileSize(*(Path + TEXT(".tmp"))), -1);
    const bool bFetched = FWindowsPlatformSurvey::FetchSurveyResults(Record, false);
    // The global state is reset before the assert, which would otherwise return and skip the
    // reset.
    FWindowsPlatformSurvey::ResetSurvey(FWindowsPlatformSurvey::FEnvironment());
    ASSERT_TRUE(bFetched);

    EXPECT_TEXT_EQ(FString(Record.PlatformName), TEXT("Windows"));
    EXPECT_GT(Record.AvailableMemoryMB, 64);
    EXPECT_GT(FString(Record.CPUNameText).Len(), 0);
    EXPECT_GT(FString(Record.CPUVendorText).Len(), 0);
    EXPECT_GT(Record.LogicalProcessorCount, 0);
    EXPECT_NE(Record.CPUSignature, 0u);
    EXPECT_GE(Record.DisplayCount, 1);
    EXPECT_LE(Record.DisplayCount, HardwareSurveyMaxDisplays);
    EXPECT_GT(FString(Record.Displays[0].AdapterName).Len(), 0);
    EXPECT_GT(Record.Displays[0].ModeWidth, 0);
    EXPECT_GT(Record.Displays[0].ModeHeight, 0);
    EXPECT_GE(Record.ExecutableDriveGB, 0);
    EXPECT_EQ(Record.OSBitWidth, 64);
    EXPECT_GT(FString(Record.OSVersionText).Len(), 0);
    EXPECT_GT(FString(Record.OSSubVersionText).Len(), 0);
    // No experience-index assessment exists here: the scores stay 0 and the last problem says so.
    EXPECT_EQ(Record.CPUScore, 0.0f);
    EXPECT_EQ(Record.GPUScore, 0.0f);
    EXPECT_EQ(Record.MemoryScore, 0.0f);
    EXPECT_GE(Record.ErrorCount, 1);
    EXPECT_TEXT_EQ(FString(Record.LastErrorText),
        TEXT("WinSAT assessment unavailable. User hasn't run Windows Experience Index Assessment."));
    // No flag other than these two may be set.
    EXPECT_EQ(Record.Flags & ~(EHardwareSurveyFlags::HasLongTermBattery | EHardwareSurveyFlags::RemoteSession), 0u);
    EXPECT_TEXT_EQ(FString(Record.BenchmarkResults.CPUStats[0].TestName), TEXT("RayIntersect"));
    EXPECT_GT(Record.BenchmarkResults.CPUStats[0].TimePerRun, 0.0f);
}

namespace
{
    // Counts the calls RunTimedTest makes to CountedTest; reset before each case.
    int32 GCountedRuns = 0;
    float CountedTest()
    {
        ++GCountedRuns;
        return 1.0f;
    }
}

TEST(SynthBenchmark, CPUTestsWithoutGPU)
{
    FSynthBenchmark Benchmark;
    FSynthBenchmarkStats Stats;
    // With false as the second argument the GPU tests are left out; the 10 passed last does not
    // raise the CPU run count.
    Benchmark.Run(Stats, false, 10.0f);

    struct FCase { const TCHAR* Name; float Reference; };
    const FCase Cases[] = { { TEXT("RayIntersect"), 0.02561f }, { TEXT("Fractal"), 0.0286f } };
    for (int32 Index = 0; Index < 2; ++Index)
    {
        const FBenchmarkTestResult& Result = Stats.CPUStats[Index];
        EXPECT_TEXT_EQ(FString(Result.TestName), Cases[Index].Name);
        EXPECT_FLOAT_EQ(Result.ReferenceTimePerRun, Cases[Index].Reference);
        EXPECT_TEXT_EQ(FString(Result.ValueUnit), TEXT("s/Run"));
        EXPECT_FLOAT_EQ(Result.Confidence, 90.0f);
        // Without the GPU part the work scale is 1: one run.
        EXPECT_GT(Result.TotalTime, 0.0f);
        EXPECT_FLOAT_EQ(Result.TimePerRun, Result.TotalTime);
    }
    // The GPU results stay in their default state: no name and a total time of -1.
    for (const FBenchmarkTestResult& Result : Stats.GPUStats)
    {
        EXPECT_EQ(Result.TestName, nullptr);
        EXPECT_FLOAT_EQ(Result.TotalTime, -1.0f);
    }

    FBenchmarkTestResult Reference;
    Reference.ReferenceTimePerRun = 0.02561f;
    Reference.TimePerRun = 0.02561f / 2.0f;
    // ComputePerfIndex is 100 times the reference over the measured time: 0.02561 / (0.02561 / 2)
    // = 2, giving 200.
    EXPECT_FLOAT_EQ(Reference.ComputePerfIndex(), 200.0f);
}

TEST(SynthBenchmark, RunCountsAndTestResults)
{
    struct FCase { float WorkScale; int32 Runs; };
    // Runs are the work scale rounded down, at least one: 2.9 gives 2, 1.5 gives 1, and 0 or a
    // negative scale still give 1.
    const FCase Cases[] = { { 10.0f, 10 }, { 2.9f, 2 }, { 1.5f, 1 }, { 0.0f, 1 }, { -5.0f, 1 } };
    for (const FCase& Case : Cases)
    {
        GCountedRuns = 0;
        float Total = 0.0f, PerRun = 0.0f;
        FSynthBenchmark::RunTimedTest(Total, PerRun, Case.WorkScale, &CountedTest);
        EXPECT_EQ(GCountedRuns, Case.Runs) << Case.WorkScale;
        // TimePerRun is the total divided by the run count.
        EXPECT_FLOAT_EQ(PerRun, Total / static_cast<float>(Case.Runs));
    }

    // The tests are fixed work: the same figure every time, inside its possible range.
    const float Hits = FSynthBenchmark::RayIntersectTest();
    EXPECT_GT(Hits, 0.0f);
    EXPECT_LT(Hits, 1.0f);
    // RayIntersectTest returns a fraction strictly between 0 and 1, and the same value on each
    // call.
    EXPECT_EQ(FSynthBenchmark::RayIntersectTest(), Hits);
    const float Escape = FSynthBenchmark::FractalTest();
    // FractalTest returns a value from 1 to 300.
    EXPECT_GE(Escape, 1.0f);
    EXPECT_LE(Escape, 300.0f);
}
