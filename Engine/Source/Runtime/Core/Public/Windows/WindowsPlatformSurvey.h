// The hardware survey: a report producer writes a text report describing the machine
// ("dxdiag.txt" in the saved directory); the survey polls for it on later fetches, parses it
// and adds what the system answers directly. The result is one fixed-size record. Game
// thread only.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Misc/SynthBenchmark.h"

class FPlatformThread;
class FHardwareReportBody;

// Characters of a survey text including its terminating zero.
constexpr int32 HardwareSurveyTextLength = 260;
constexpr int32 HardwareSurveyMaxDisplays = 8;

namespace EHardwareSurveyFlags
{
    enum : uint32
    {
        // A long-term battery: treated as a laptop.
        HasLongTermBattery = 0x01,
        RemoteSession = 0x02,
    };
}

struct FSurveyDisplayRecord
{
    int32 ModeWidth;
    int32 ModeHeight;
    TCHAR AdapterName[HardwareSurveyTextLength];
    int32 DedicatedMemoryMB;
    TCHAR DriverVersionText[HardwareSurveyTextLength];
};

struct FHardwareSurveyRecord
{
    TCHAR PlatformName[HardwareSurveyTextLength];
    TCHAR OSVersionText[HardwareSurveyTextLength];
    TCHAR OSSubVersionText[HardwareSurveyTextLength];
    int32 OSBitWidth;
    TCHAR OSLocaleText[HardwareSurveyTextLength];
    TCHAR DirectXVersionText[HardwareSurveyTextLength];
    // GiB of the drive holding the executable; -1 when unknown.
    int32 ExecutableDriveGB;
    // -1 when unknown.
    int32 AvailableMemoryMB;
    float CPUScore;
    float GPUScore;
    float MemoryScore;
    // EHardwareSurveyFlags.
    uint32 Flags;
    int32 LogicalProcessorCount;
    float CPUClockGHz;
    TCHAR CPUVendorText[HardwareSurveyTextLength];
    TCHAR CPUNameText[HardwareSurveyTextLength];
    uint32 CPUSignature;
    int32 DisplayCount;
    FSurveyDisplayRecord Displays[HardwareSurveyMaxDisplays];
    // Every problem met counts; only the last one's texts are kept.
    int32 ErrorCount;
    TCHAR LastErrorText[HardwareSurveyTextLength];
    TCHAR LastErrorDetailText[HardwareSurveyTextLength];
    TCHAR LastScoreErrorText[HardwareSurveyTextLength];
    TCHAR LastScoreErrorDetailText[HardwareSurveyTextLength];
    FSynthBenchmarkStats BenchmarkResults;
};

// Starts writing the report at a path. It must write under another name and rename the
// file into place when the report is whole, so that a report seen under its own name is
// complete.
class IHardwareReportProducer
{
public:
    virtual ~IHardwareReportProducer() = default;
    // False when the producer could not be started.
    virtual bool StartReport(const FString& ReportPath) = 0;
};

// The producer the survey uses by default: a thread of its own describes this machine from
// the system's facts.
class FHardwareReportProducer : public IHardwareReportProducer
{
public:
    FHardwareReportProducer();
    ~FHardwareReportProducer() override;
    bool StartReport(const FString& ReportPath) override;
    // Returns when the last started report has been written (or failed).
    void WaitUntilDone();

    // The report text describing this machine.
    static FString BuildReportText();
    // Writes the report to ReportPath + ".tmp" and renames it to ReportPath. False on failure
    // (nothing is left under ReportPath then).
    static bool WriteReport(const FString& ReportPath);

private:
    FHardwareReportBody* Body;
    FPlatformThread* Thread;
};

struct FWindowsPlatformSurvey
{
    // Drives the survey (begins it, or checks for the report) and copies the record out when
    // it is complete. With bWait, checks every 2 s while the survey is in progress. False
    // while incomplete and for good once the survey has failed.
    static bool FetchSurveyResults(FHardwareSurveyRecord& OutResults, bool bWait);
    // Starts the report producer. A begin while a survey is in progress fails the survey.
    static void BeginSurveyHardware();
    // Fails the survey 300 s after its start; otherwise, once a complete report is there,
    // fills Record from it and from the system and completes the survey.
    static void TickSurveyHardware(FHardwareSurveyRecord& Record);
    // <saved directory>/HardwareSurvey/dxdiag.txt as a full path.
    static FString GetDxDiagReportPath();

    // The content lines of the first section named SectionName: a name line between two
    // lines starting with "---". True when at least one line was appended (Out is emptied
    // first).
    static bool ExtractReportSection(const TArray<FString>& Lines, const TCHAR* SectionName, TArray<FString>& OutLines);
    // The rest of the line after the Occurrence-th (0 = first) line containing Prefix
    // (ignoring case). False, Out unchanged, without such a line or when the rest is empty.
    static bool FindValueAfterPrefix(const TCHAR* Prefix, const TArray<FString>& Lines, FString& OutValue, int32 Occurrence);
    // Operating-system label and sub-label, and the problems met while asking for them.
    static void FillOSVersionTexts(FHardwareSurveyRecord& Record);
    // At most 259 characters and a zero into a 260-unit field that is zero-filled first.
    static void CopyToFixedText(TCHAR* Destination, const FString& Source);

    // Reads a report file as 8-bit lines (characters above 127 become '?'). The file is
    // untrusted: files above 4 MiB, more than 20000 lines or lines above 1024 characters
    // are refused. False when it cannot be read or is refused.
    static bool LoadReportLines(const FString& ReportPath, TArray<FString>& OutLines);
    // True when the report ends with its closing section ("End of Report"), so a cut-off
    // file is never taken for a whole one.
    static bool IsReportComplete(const TArray<FString>& Lines);
    // Zeroes Record, then fills the platform name, memory, DirectX version, processor name
    // and displays from the report lines, recording every problem.
    static void FillRecordFromReport(const TArray<FString>& Lines, FHardwareSurveyRecord& Record);
    // The fields the system answers directly: processors, benchmark, clock, vendor and
    // signature, drive, OS texts, bit width, locale, assessment scores, battery, session.
    static void FillRecordFromSystem(FHardwareSurveyRecord& Record);
    // Counts a problem and keeps its texts as the latest.
    static void RecordProblem(FHardwareSurveyRecord& Record, const FString& Text, const FString& Detail);

    // What the survey runs on; tests replace them. Null members take the defaults: the
    // platform clock, the platform sleep, the thread producer and GetDxDiagReportPath.
    struct FEnvironment
    {
        double (*Seconds)() = nullptr;
        void (*Sleep)(float Seconds) = nullptr;
        IHardwareReportProducer* Producer = nullptr;
        FString ReportPath;
    };
    // Installs Environment and returns the survey to idle with an empty record.
    static void ResetSurvey(const FEnvironment& Environment);
    static bool IsSurveyInProgress();
    static bool IsSurveyComplete();
    static bool IsSurveyFailed();
};

typedef FWindowsPlatformSurvey FPlatformSurvey;
