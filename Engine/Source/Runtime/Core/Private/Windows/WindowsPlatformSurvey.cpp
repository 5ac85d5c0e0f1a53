// The hardware survey and its report producer.
//
// The producer runs on a thread of its own (the survey must not block the game thread) and
// writes the report under a temporary name, renaming it into place when it is whole. The
// survey takes a report only when it exists under its own name and ends with its closing
// section, so a report that is still being written, or was cut off, is never parsed.
//
// The report is read as untrusted text: its size, line count and line lengths are bounded
// before any parsing, and every value lands in fixed-size fields.
#include "Windows/WindowsPlatformSurvey.h"

#include "Containers/StringConv.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformThread.h"
#include "HAL/PlatformTime.h"
#include "HAL/ThreadBody.h"
#include "HAL/Event.h"
#include "Internationalization/Culture.h"
#include "Logging/LogMacros.h"
#include "Misc/CharStringOps.h"
#include "Misc/FileContents.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "Win32System.h"
#include "Win32User.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

// Gathers a hardware record by running a report producer on its own thread and then parsing the
// text report it writes, together with facts read straight from the system. A caller starts the
// survey with FetchSurveyResults or BeginSurveyHardware, and then TickSurveyHardware polls until
// the report file is present and complete or the timeout passes. A completed report is parsed into
// the record, and system queries then add their fields to the same record. All survey progress
// lives in one shared state object, whose environment hooks can replace the clock, the sleep, the
// producer and the report path.
VT_DEFINE_LOG_CATEGORY_STATIC(LogHardwareSurvey, Log, VeryVerbose);

namespace
{
    // Measured from the moment the producer starts; a tick after 300 seconds marks the survey
    // failed, with or without a report.
    constexpr double SurveyTimeoutSeconds = 300.0;
    // With real time, a waiting fetch makes about 150 sleep-and-tick rounds before the timeout
    // ends it.
    constexpr float SurveyWaitStepSeconds = 2.0f;
    // Bounds for the report text, checked in LoadReportLines before any parsing.
    constexpr int64 MaxReportBytes = 4 * 1024 * 1024;
    constexpr int32 MaxReportLines = 20000;
    constexpr int32 MaxReportLineLength = 1024;
    // Shared by the writer, which closes the report with this name between two rules, and by
    // IsReportComplete, which looks for it.
    const TCHAR* const ReportEndName = TEXT("End of Report");

    // Progress flags for the one survey. Only one of bInProgress, bComplete and bFailed is set
    // after any begin or tick, and a failed survey stays failed until ResetSurvey.
    struct FSurveyState
    {
        bool bInProgress = false;
        bool bComplete = false;
        bool bFailed = false;
        double StartTime = 0.0;
        FHardwareSurveyRecord Record;
        // Optional hooks that replace the clock, the sleep, the producer and the report path; an
        // empty member means the platform default is used.
        FWindowsPlatformSurvey::FEnvironment Environment;
    };

    // Created on first use and shared by every survey entry point and helper below.
    FSurveyState& SurveyState()
    {
        // Never destroyed: the producer thread may outlive static destruction.
        static FSurveyState* State = new FSurveyState();
        return *State;
    }

    double SurveySeconds()
    {
        FSurveyState& State = SurveyState();
        // Uses the injected clock when ResetSurvey supplied one, so tests can step time past the
        // timeout.
        return State.Environment.Seconds ? State.Environment.Seconds() : FPlatformTime::Seconds();
    }

    void SurveySleep(float Seconds)
    {
        FSurveyState& State = SurveyState();
        if (State.Environment.Sleep)
        {
            State.Environment.Sleep(Seconds);
        }
        else
        {
            FPlatformProcess::SleepSeconds(Seconds);
        }
    }

    // An injected producer takes priority; otherwise one default producer is created once and kept
    // for the life of the process.
    IHardwareReportProducer& SurveyProducer()
    {
        FSurveyState& State = SurveyState();
        if (State.Environment.Producer)
        {
            return *State.Environment.Producer;
        }
        static FHardwareReportProducer* DefaultProducer = new FHardwareReportProducer();
        return *DefaultProducer;
    }

    FString SurveyReportPath()
    {
        FSurveyState& State = SurveyState();
        // An empty path in the environment means the default path under the saved directory.
        return State.Environment.ReportPath.IsEmpty() ? FWindowsPlatformSurvey::GetDxDiagReportPath() : State.Environment.ReportPath;
    }

    // For example, 5000000000 becomes INT32_MAX, so parsed sizes never wrap into negative numbers
    // in the 32-bit record fields.
    int32 ClampToInt32(int64 Value)
    {
        return Value > INT32_MAX ? INT32_MAX : (Value < INT32_MIN ? INT32_MIN : static_cast<int32>(Value));
    }

    // ---------------------------------------------------------------- Linux facts

    // The first line of a small system file, without its line end; empty when unreadable.
    FString ReadFirstLine(const char* Path)
    {
        // Reads at most 511 bytes, which is enough for the one-value files under /sys and /proc
        // that this reads.
        FILE* File = std::fopen(Path, "r");
        if (!File)
        {
            return FString();
        }
        char Buffer[512] = {};
        const bool bRead = std::fgets(Buffer, sizeof(Buffer), File) != nullptr;
        std::fclose(File);
        if (!bRead)
        {
            return FString();
        }
        // Cuts at the first CR or LF, so "connected\n" compares equal to "connected".
        Buffer[std::strcspn(Buffer, "\r\n")] = 0;
        return FString(FUtf8ToWide(Buffer).Get());
    }

    // Report values stay on one line of printable 8-bit text.
    FString ReportSafe(const FString& Value)
    {
        FString Result;
        for (int32 Index = 0; Index < Value.Len() && Index < 256; ++Index)
        {
            const TCHAR Character = Value[Index];
            Result.AppendChar(Character < 32 || Character == 127 ? TEXT(' ') : Character);
        }
        return Result.Trim().TrimTrailing();
    }

    // One adapter as the report writer sees it. A width or height of -1 means no mode is known,
    // and the report then prints the mode as unknown.
    struct FAdapterFacts
    {
        FString Name;
        FString Manufacturer;
        int64 DedicatedMemoryMB = 0;
        int32 ModeWidth = -1;
        int32 ModeHeight = -1;
        FString DriverVersion;
    };

    // Maps a PCI vendor id to a display name, with a generic name for ids that are not in the
    // list.
    const TCHAR* PciVendorName(uint32 VendorId)
    {
        switch (VendorId)
        {
        case 0x10DE: return TEXT("NVIDIA");
        case 0x1002: return TEXT("AMD");
        case 0x1022: return TEXT("AMD");
        case 0x8086: return TEXT("Intel");
        case 0x1AF4: return TEXT("Red Hat VirtIO");
        case 0x1234: return TEXT("QEMU");
        case 0x15AD: return TEXT("VMware");
        case 0x80EE: return TEXT("VirtualBox");
        case 0x1A03: return TEXT("ASPEED");
        case 0x102B: return TEXT("Matrox");
        default: return TEXT("Unknown vendor");
        }
    }

    // The first mode of a connected connector of the card ("1920x1080").
    bool ReadConnectedMode(const char* CardName, int32& OutWidth, int32& OutHeight)
    {
        // Connector entries are named after their card, such as "card0-HDMI-A-1". The card name
        // plus a '-' must match, so "card1" does not take the connectors of "card10".
        DIR* Directory = opendir("/sys/class/drm");
        if (!Directory)
        {
            return false;
        }
        const size_t CardLength = std::strlen(CardName);
        bool bFound = false;
        while (dirent* Entry = readdir(Directory))
        {
            if (std::strncmp(Entry->d_name, CardName, CardLength) != 0 || Entry->d_name[CardLength] != '-')
            {
                continue;
            }
            char Path[512];
            std::snprintf(Path, sizeof(Path), "/sys/class/drm/%s/status", Entry->d_name);
            // Connectors whose status is not "connected" are skipped, so a mode is only taken from
            // an attached screen.
            if (ReadFirstLine(Path) != TEXT("connected"))
            {
                continue;
            }
            std::snprintf(Path, sizeof(Path), "/sys/class/drm/%s/modes", Entry->d_name);
            int Width = 0, Height = 0;
            FWideToAnsi Mode(*ReadFirstLine(Path));
            // Only the first mode listed for the connector is used, for example "1920x1080" gives
            // 1920 and 1080. The first connected connector in directory order wins.
            if (std::sscanf(Mode.Get(), "%dx%d", &Width, &Height) == 2 && Width > 0 && Height > 0)
            {
                OutWidth = Width;
                OutHeight = Height;
                bFound = true;
                break;
            }
        }
        closedir(Directory);
        return bFound;
    }

    // The graphics adapters the kernel's DRM drivers know (card0, card1, ...).
    TArray<FAdapterFacts> ReadDrmAdapters()
    {
        TArray<FAdapterFacts> Adapters;
        DIR* Directory = opendir("/sys/class/drm");
        if (!Directory)
        {
            return Adapters;
        }
        TArray<int32> CardNumbers;
        while (dirent* Entry = readdir(Directory))
        {
            int Number = -1;
            char Rest = 0;
            // A match count of exactly 1 keeps bare "cardN" entries only: "card0-DP-1" also fills
            // Rest, gives 2 and is dropped.
            if (std::sscanf(Entry->d_name, "card%d%c", &Number, &Rest) == 1 && Number >= 0)
            {
                CardNumbers.Add(Number);
            }
        }
        closedir(Directory);
        // The numbers are sorted, so card0 comes first and its facts become the first display in
        // the report.
        CardNumbers.Sort();

        utsname Uname = {};
        const FString KernelRelease = uname(&Uname) == 0 ? FString(FUtf8ToWide(Uname.release).Get()) : FString(TEXT("unknown"));

        for (int32 Number : CardNumbers)
        {
            // Stops at the display limit of the record, so the report never lists more adapters
            // than the parser can store.
            if (Adapters.Num() >= HardwareSurveyMaxDisplays)
            {
                break;
            }
            char Card[32];
            std::snprintf(Card, sizeof(Card), "card%d", Number);
            char Path[512];
            std::snprintf(Path, sizeof(Path), "/sys/class/drm/%s/device/vendor", Card);
            const FString VendorText = ReadFirstLine(Path);
            std::snprintf(Path, sizeof(Path), "/sys/class/drm/%s/device/device", Card);
            const FString DeviceText = ReadFirstLine(Path);
            // A card without a readable vendor file is skipped. A missing device file only gives a
            // device id of 0.
            if (VendorText.IsEmpty())
            {
                continue;
            }
            const uint32 VendorId = static_cast<uint32>(FCharStringOps::Strtoi64(*VendorText, nullptr, 16));
            const uint32 DeviceId = static_cast<uint32>(FCharStringOps::Strtoi64(*DeviceText, nullptr, 16));

            FAdapterFacts Adapter;
            Adapter.Manufacturer = PciVendorName(VendorId);
            Adapter.Name = FString::Printf(TEXT("%s graphics adapter (PCI %04x:%04x)"), PciVendorName(VendorId), VendorId, DeviceId);

            std::snprintf(Path, sizeof(Path), "/sys/class/drm/%s/device/mem_info_vram_total", Card);
            const FString VramText = ReadFirstLine(Path);
            if (!VramText.IsEmpty() && VramText.IsNumeric())
            {
                // The file holds bytes; shifting by 20 gives MB, for example 8589934592 becomes
                // 8192.
                Adapter.DedicatedMemoryMB = FCharStringOps::Atoi64(*VramText) >> 20;
            }

            std::snprintf(Path, sizeof(Path), "/sys/class/drm/%s/device/driver", Card);
            char Target[256] = {};
            // The driver link is read with room for the terminator, and only its last path part,
            // the module name, is kept.
            const ssize_t TargetLength = readlink(Path, Target, sizeof(Target) - 1);
            if (TargetLength > 0)
            {
                Target[TargetLength] = 0;
                const char* Driver = std::strrchr(Target, '/');
                Driver = Driver ? Driver + 1 : Target;
                std::snprintf(Path, sizeof(Path), "/sys/module/%s/version", Driver);
                const FString ModuleVersion = ReadFirstLine(Path);
                // The text is the module name and its version, or the kernel release when the
                // module publishes no version.
                Adapter.DriverVersion = FString(FUtf8ToWide(Driver).Get()) + TEXT(" ")
                    + (ModuleVersion.IsEmpty() ? KernelRelease : ModuleVersion);
            }
            else
            {
                Adapter.DriverVersion = TEXT("Unknown");
            }

            int32 Width = -1, Height = -1;
            if (ReadConnectedMode(Card, Width, Height))
            {
                Adapter.ModeWidth = Width;
                Adapter.ModeHeight = Height;
            }
            Adapters.Add(Adapter);
        }
        return Adapters;
    }

    // Maximum clock of the first processor in MHz, 0 when the system does not say.
    double ReadMaxProcessorMHz()
    {
        const FString MaxKHz = ReadFirstLine("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
        if (!MaxKHz.IsEmpty() && MaxKHz.IsNumeric())
        {
            // The file is in kHz, so 3600000 becomes 3600.0 MHz.
            return static_cast<double>(FCharStringOps::Atoi64(*MaxKHz)) / 1000.0;
        }
        // Without cpufreq, the first "cpu MHz" line of /proc/cpuinfo is used, which gives the
        // current clock and not the maximum.
        FILE* File = std::fopen("/proc/cpuinfo", "r");
        if (!File)
        {
            return 0.0;
        }
        double MHz = 0.0;
        char Line[512];
        while (std::fgets(Line, sizeof(Line), File))
        {
            if (std::strncmp(Line, "cpu MHz", 7) == 0)
            {
                const char* Colon = std::strchr(Line, ':');
                MHz = Colon ? std::strtod(Colon + 1, nullptr) : 0.0;
                break;
            }
        }
        std::fclose(File);
        return MHz;
    }

    // A battery that the power-supply class reports as present.
    bool HasBattery()
    {
        DIR* Directory = opendir("/sys/class/power_supply");
        if (!Directory)
        {
            return false;
        }
        bool bBattery = false;
        while (dirent* Entry = readdir(Directory))
        {
            if (Entry->d_name[0] == '.')
            {
                continue;
            }
            char Path[512];
            std::snprintf(Path, sizeof(Path), "/sys/class/power_supply/%s/type", Entry->d_name);
            if (ReadFirstLine(Path) != TEXT("Battery"))
            {
                continue;
            }
            std::snprintf(Path, sizeof(Path), "/sys/class/power_supply/%s/present", Entry->d_name);
            const FString Present = ReadFirstLine(Path);
            // A battery with no "present" file is counted as present; one whose file holds any
            // value other than "1" is skipped.
            if (Present.IsEmpty() || Present == TEXT("1"))
            {
                bBattery = true;
                break;
            }
        }
        closedir(Directory);
        return bBattery;
    }

    bool IsRemoteSession()
    {
        if (GetSystemMetrics(SM_REMOTESESSION) != 0)
        {
            return true;
        }
        // Also counts a session as remote when either SSH variable is set and not empty.
        const char* Connection = std::getenv("SSH_CONNECTION");
        const char* Tty = std::getenv("SSH_TTY");
        return (Connection && *Connection) || (Tty && *Tty);
    }

    uint32 ReadProcessorSignature()
    {
#if defined(__x86_64__) || defined(__i386__)
        unsigned int Eax = 0, Ebx = 0, Ecx = 0, Edx = 0;
        // Returns EAX of CPUID leaf 1. It returns 0 when the leaf is unsupported or the build is
        // not for x86.
        if (__get_cpuid(1, &Eax, &Ebx, &Ecx, &Edx))
        {
            return Eax;
        }
#endif
        return 0;
    }
}

// ---------------------------------------------------------------- report producer

class FHardwareReportBody : public FThreadBody, public FThreadTickInterface
{
public:
    FString ReportPath;
    FEvent* DoneEvent = nullptr;
    // Starts true so that Tick does nothing until StartReport asks for a report.
    bool bDone = true;

    uint32 Run() override
    {
        Produce();
        return 0;
    }

    void Tick() override
    {
        if (!bDone)
        {
            Produce();
        }
    }

    FThreadTickInterface* GetTickInterface() override { return this; }

private:
    // Sets the done flag and triggers the event even when the write failed, so WaitUntilDone never
    // blocks on a report that failed.
    void Produce()
    {
        if (!FHardwareReportProducer::WriteReport(ReportPath))
        {
            VT_LOG(LogHardwareSurvey, Warning, TEXT("Could not write the hardware report %s"), *ReportPath);
        }
        bDone = true;
        DoneEvent->Trigger();
    }
};

FHardwareReportProducer::FHardwareReportProducer()
    : Body(new FHardwareReportBody())
    , Thread(nullptr)
{
    // The event starts signalled to match bDone being true before any report is started.
    Body->DoneEvent = FPlatformProcess::CreateSynchEvent(true);
    Body->DoneEvent->Trigger();
}

FHardwareReportProducer::~FHardwareReportProducer()
{
    // The running write has to end before its thread, event and body are deleted. The thread goes
    // first because it runs the body.
    WaitUntilDone();
    delete Thread;
    delete Body->DoneEvent;
    delete Body;
}

bool FHardwareReportProducer::StartReport(const FString& ReportPath)
{
    // Only one write runs at a time, and the thread of the previous write is freed before a new
    // one is made.
    WaitUntilDone();
    delete Thread;
    Thread = nullptr;

    Body->ReportPath = ReportPath;
    Body->bDone = false;
    // The flag and the event are reset before the thread exists, so a fast thread cannot trigger
    // the event before it is reset.
    Body->DoneEvent->Reset();
    Thread = FPlatformThread::Create(Body, TEXT("HardwareSurveyReport"));
    if (!Thread)
    {
        // Restores the finished state, so a later WaitUntilDone or StartReport does not wait for a
        // thread that never ran.
        Body->bDone = true;
        Body->DoneEvent->Trigger();
        return false;
    }
    return true;
}

void FHardwareReportProducer::WaitUntilDone()
{
    // With no thread there is nothing to wait for. Otherwise the body's signal comes first, then
    // the thread's own end.
    if (Thread)
    {
        Body->DoneEvent->Wait();
        Thread->WaitUntilDone();
    }
}

// Lays out the report as the parser expects it: a system section, a display section with one block
// of five fixed lines per adapter, and the closing section. Every adapter block writes all five
// lines, so the Nth match of each prefix belongs to the Nth adapter.
FString FHardwareReportProducer::BuildReportText()
{
    FString Label, SubLabel;
    FWindowsPlatformMisc::GetOSVersionTexts(Label, SubLabel);

    FString CPUName = FWindowsPlatformMisc::GetCPUBrandName().Trim().TrimTrailing();
    if (CPUName.IsEmpty())
    {
        CPUName = FWindowsPlatformMisc::GetCPUVendor();
    }
    SYSTEM_INFO SystemInfo = {};
    GetNativeSystemInfo(&SystemInfo);

    MEMORYSTATUSEX Memory = {};
    Memory.dwLength = sizeof(Memory);
    const bool bMemory = GlobalMemoryStatusEx(&Memory) != 0;

    FString Language;
    if (FCultureService* Cultures = FCultureService::Get())
    {
        FCulturePtr Culture = Cultures->GetSystemCulture();
        if (Culture.IsValid())
        {
            Language = Culture->GetName();
        }
    }

    // Falls back to one adapter named after the primary display when the kernel lists none, so the
    // display section is never empty.
    TArray<FAdapterFacts> Adapters = ReadDrmAdapters();
    if (Adapters.Num() == 0)
    {
        // No kernel graphics driver: describe the display the program itself sees.
        FAdapterFacts Display;
        Display.Name = FWindowsPlatformMisc::GetPrimaryDisplayAdapterName();
        Display.Manufacturer = TEXT("Unknown");
        Display.DriverVersion = TEXT("Unknown");
        Adapters.Add(Display);
    }
    // When no connector gave a mode, the first adapter takes the screen size from the system
    // metrics.
    if (Adapters[0].ModeWidth <= 0)
    {
        Adapters[0].ModeWidth = GetSystemMetrics(SM_CXSCREEN);
        Adapters[0].ModeHeight = GetSystemMetrics(SM_CYSCREEN);
    }

    FString Text;
    // Each header is a rule, a name and a rule, the pattern that ExtractReportSection looks for.
    // Lines end in CR LF.
    Text += TEXT("------------------\r\nSystem Information\r\n------------------\r\n");
    Text += FString::Printf(TEXT("       Machine name: %s\r\n"), *ReportSafe(FPlatformProcess::GetHostComputerName()));
    Text += FString::Printf(TEXT("   Operating System: %s %s\r\n"), *ReportSafe(Label), *ReportSafe(SubLabel));
    Text += FString::Printf(TEXT("           Language: %s\r\n"), *ReportSafe(Language));
    Text += FString::Printf(TEXT("          Processor: %s, %u CPUs\r\n"), *ReportSafe(CPUName), SystemInfo.dwNumberOfProcessors);
    if (bMemory)
    {
        const int64 TotalMB = static_cast<int64>(Memory.ullTotalPhys >> 20);
        Text += FString::Printf(TEXT("             Memory: %lldMB RAM\r\n"), TotalMB);
        Text += FString::Printf(TEXT("Available OS Memory: %lldMB RAM\r\n"), TotalMB);
    }
    // The system has no DirectX; the line is there so readers see that it was asked.
    Text += TEXT("    DirectX Version: Not available\r\n");

    Text += TEXT("\r\n---------------\r\nDisplay Devices\r\n---------------\r\n");
    for (const FAdapterFacts& Adapter : Adapters)
    {
        Text += FString::Printf(TEXT("          Card name: %s\r\n"), *ReportSafe(Adapter.Name));
        Text += FString::Printf(TEXT("       Manufacturer: %s\r\n"), *ReportSafe(Adapter.Manufacturer));
        Text += FString::Printf(TEXT("   Dedicated Memory: %lld MB\r\n"), Adapter.DedicatedMemoryMB);
        if (Adapter.ModeWidth > 0 && Adapter.ModeHeight > 0)
        {
            Text += FString::Printf(TEXT("       Current Mode: %d x %d pixels\r\n"), Adapter.ModeWidth, Adapter.ModeHeight);
        }
        else
        {
            Text += TEXT("       Current Mode: Unknown\r\n");
        }
        Text += FString::Printf(TEXT("     Driver Version: %s\r\n"), *ReportSafe(Adapter.DriverVersion));
        Text += TEXT("\r\n");
    }
    // Written last. Its presence tells the survey that the report is whole.
    Text += FString::Printf(TEXT("-------------\r\n%s\r\n-------------\r\n"), ReportEndName);
    return Text;
}

bool FHardwareReportProducer::WriteReport(const FString& ReportPath)
{
    // The text goes to "<path>.tmp" first and is then moved over the report path, so the report
    // name only ever shows a finished file.
    const FString TemporaryPath = ReportPath + TEXT(".tmp");
    IFileManager& FileManager = IFileManager::Get();
    if (!FFileContents::SaveString(BuildReportText(), *TemporaryPath, EFileTextEncoding::Ansi))
    {
        FileManager.Delete(*TemporaryPath, false, false, true);
        return false;
    }
    // The move replaces an existing report. On any failure the temporary file is removed and the
    // report path is left untouched.
    if (!FileManager.Move(*ReportPath, *TemporaryPath, true, false, false, true))
    {
        FileManager.Delete(*TemporaryPath, false, false, true);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- survey

bool FWindowsPlatformSurvey::FetchSurveyResults(FHardwareSurveyRecord& OutResults, bool bWait)
{
    // Returns the record only once a survey has completed; the record is copied out, and later
    // calls return the same copy.
    FSurveyState& State = SurveyState();
    if (State.bFailed)
    {
        return false;
    }
    if (!State.bComplete)
    {
        if (State.bInProgress)
        {
            // Without bWait each call moves the survey by at most one begin or one tick.
            TickSurveyHardware(State.Record);
        }
        else
        {
            BeginSurveyHardware();
        }
        if (bWait)
        {
            // The loop ends when the report is parsed or the timeout marks the survey failed; both
            // clear bInProgress.
            while (State.bInProgress)
            {
                SurveySleep(SurveyWaitStepSeconds);
                TickSurveyHardware(State.Record);
            }
        }
        if (!State.bComplete)
        {
            return false;
        }
    }
    OutResults = State.Record;
    return true;
}

// Starting while a survey is already in progress does not restart it; it marks the survey failed.
void FWindowsPlatformSurvey::BeginSurveyHardware()
{
    FSurveyState& State = SurveyState();
    if (State.bInProgress)
    {
        State.bFailed = true;
        return;
    }

    const FString ReportPath = SurveyReportPath();
    IFileManager& FileManager = IFileManager::Get();
    FString ReportDirectory = ReportPath;
    const int32 Slash = ReportDirectory.FindLastChar(TEXT('/'));
    // Makes the parent directory. A path whose only slash is at index 0 skips this.
    if (Slash > 0)
    {
        FileManager.MakeDirectory(*ReportDirectory.Left(Slash), true);
    }
    // Removes any old report first, so a finished report from an earlier run is not taken as the
    // result of this one.
    FileManager.Delete(*ReportPath, false, false, false);

    if (SurveyProducer().StartReport(ReportPath))
    {
        State.StartTime = SurveySeconds();
        State.bInProgress = true;
    }
    else
    {
        VT_LOG(LogHardwareSurvey, Warning, TEXT("The hardware report producer could not be started"));
        State.bFailed = true;
    }
}

void FWindowsPlatformSurvey::TickSurveyHardware(FHardwareSurveyRecord& Record)
{
    FSurveyState& State = SurveyState();
    // The timeout is checked before the file, so a report that never becomes complete still ends
    // the survey after 300 seconds.
    if (SurveySeconds() - State.StartTime > SurveyTimeoutSeconds)
    {
        State.bInProgress = false;
        State.bFailed = true;
        return;
    }

    const FString ReportPath = SurveyReportPath();
    if (IFileManager::Get().GetFileSize(*ReportPath) <= 0)
    {
        // A missing or empty report just waits for the next tick.
        return;
    }
    TArray<FString> Lines;
    // A report that cannot be loaded, is too large, or lacks its closing section is retried on
    // later ticks until the timeout.
    if (!LoadReportLines(ReportPath, Lines) || !IsReportComplete(Lines))
    {
        return;
    }

    // The report is filled before the system facts because FillRecordFromReport clears the whole
    // record first and would erase them.
    State.bInProgress = false;
    FillRecordFromReport(Lines, Record);
    FillRecordFromSystem(Record);
    State.bComplete = true;
}

FString FWindowsPlatformSurvey::GetDxDiagReportPath()
{
    // The default report location: a "HardwareSurvey" folder under the saved directory, as a full
    // path.
    return FPathHelpers::ConvertRelativePathToFull(
        FPathHelpers::Combine(FPathHelpers::GameSavedDir(), TEXT("HardwareSurvey"), TEXT("dxdiag.txt")));
}

// Finds the first header of a rule, a line starting with the name, and a rule, all compared
// without case, and returns the lines after it up to the next such header. For example, the
// display section stops at the rule before "End of Report". Returns false when the section is
// missing or has no lines.
bool FWindowsPlatformSurvey::ExtractReportSection(const TArray<FString>& Lines, const TCHAR* SectionName, TArray<FString>& OutLines)
{
    OutLines.Empty();
    const int32 LineCount = Lines.Num();
    auto IsRule = [&Lines](int32 Index) { return Lines[Index].StartsWith(TEXT("---"), ESearchCase::IgnoreCase); };
    for (int32 Start = 0; Start + 2 < LineCount; ++Start)
    {
        if (!IsRule(Start) || !IsRule(Start + 2) || !Lines[Start + 1].StartsWith(SectionName, ESearchCase::IgnoreCase))
        {
            continue;
        }
        for (int32 Index = Start + 3; Index < LineCount; ++Index)
        {
            if (Index + 2 < LineCount && IsRule(Index) && IsRule(Index + 2))
            {
                break;
            }
            OutLines.Add(Lines[Index]);
        }
        break;
    }
    return OutLines.Num() > 0;
}

// Looks for Prefix anywhere in each line, without case, and counts matches across lines. The match
// at index Occurrence gives the text after the prefix. For example, with Occurrence 1, the second
// "Card name: " line gives the second adapter name.
bool FWindowsPlatformSurvey::FindValueAfterPrefix(const TCHAR* Prefix, const TArray<FString>& Lines, FString& OutValue, int32 Occurrence)
{
    const int32 PrefixLength = FCharStringOps::Strlen(Prefix);
    int32 Seen = 0;
    for (const FString& Line : Lines)
    {
        const int32 Position = Line.Find(Prefix, ESearchCase::IgnoreCase);
        if (Position == INDEX_NONE)
        {
            continue;
        }
        if (Seen++ == Occurrence)
        {
            // The found occurrence always replaces the output, even when nothing follows it.
            OutValue = Line.Mid(Position + PrefixLength);
            return !OutValue.IsEmpty();
        }
    }
    return false;
}

void FWindowsPlatformSurvey::FillOSVersionTexts(FHardwareSurveyRecord& Record)
{
    FString Label, SubLabel;
    // The returned bits each stand for one failure; each set bit adds its own problem to the
    // record.
    const int32 ErrorBits = FWindowsPlatformMisc::BuildOSVersionTexts(Label, SubLabel);
    if (ErrorBits & 4)
    {
        RecordProblem(Record, TEXT("Failed to get GetProductInfo() function from GetProcAddress()."), FString());
    }
    if (ErrorBits & 2)
    {
        OSVERSIONINFOEXW Version = {};
        Version.dwOSVersionInfoSize = sizeof(Version);
        GetVersionExW(&Version);
        RecordProblem(Record, TEXT("GetVersionEx() returned unknown version"),
            FString::Printf(TEXT("dwMajorVersion: %d  dwMinorVersion: %d"), static_cast<int32>(Version.dwMajorVersion),
                static_cast<int32>(Version.dwMinorVersion)));
    }
    if (ErrorBits & 16)
    {
        RecordProblem(Record, TEXT("GetVersionEx() failed"), FString::Printf(TEXT("ErrorCode: 0x%0x"), GetLastError()));
    }
    CopyToFixedText(Record.OSVersionText, Label);
    CopyToFixedText(Record.OSSubVersionText, SubLabel);
}

// Zero-fills the destination and copies at most HardwareSurveyTextLength - 1 characters, so the
// text is cut short and always ends in a zero. The destination must hold HardwareSurveyTextLength
// characters.
void FWindowsPlatformSurvey::CopyToFixedText(TCHAR* Destination, const FString& Source)
{
    std::memset(Destination, 0, sizeof(TCHAR) * HardwareSurveyTextLength);
    const int32 Count = Source.Len() < HardwareSurveyTextLength - 1 ? Source.Len() : HardwareSurveyTextLength - 1;
    if (Count > 0)
    {
        std::memcpy(Destination, *Source, sizeof(TCHAR) * Count);
    }
}

bool FWindowsPlatformSurvey::LoadReportLines(const FString& ReportPath, TArray<FString>& OutLines)
{
    // The size is checked before reading and again after, because the file can change between the
    // two.
    const int64 Size = IFileManager::Get().GetFileSize(*ReportPath);
    if (Size <= 0 || Size > MaxReportBytes)
    {
        if (Size > MaxReportBytes)
        {
            VT_LOG(LogHardwareSurvey, Warning, TEXT("Hardware report %s refused: %lld bytes"), *ReportPath, Size);
        }
        return false;
    }
    TArray<uint8> Bytes;
    if (!LoadFileToByteArray(Bytes, *ReportPath) || Bytes.Num() > MaxReportBytes)
    {
        return false;
    }

    OutLines.Empty();
    FString Line;
    // Refuses to add line number 20001, so a flood of short lines is rejected like an oversized
    // file.
    auto FinishLine = [&OutLines, &Line]() -> bool
    {
        if (OutLines.Num() >= MaxReportLines)
        {
            return false;
        }
        OutLines.Add(Line);
        Line.Empty();
        return true;
    };
    const int32 ByteCount = Bytes.Num();
    for (int32 Index = 0; Index < ByteCount; ++Index)
    {
        const uint8 Byte = Bytes[Index];
        if (Byte == '\r' || Byte == '\n')
        {
            // A CR LF pair ends one line; a lone CR or a lone LF ends a line too.
            if (Byte == '\r' && Index + 1 < ByteCount && Bytes[Index + 1] == '\n')
            {
                ++Index;
            }
            if (!FinishLine())
            {
                VT_LOG(LogHardwareSurvey, Warning, TEXT("Hardware report %s refused: more than %d lines"), *ReportPath, MaxReportLines);
                return false;
            }
            continue;
        }
        // The check runs before each character is appended, so a line may hold at most 1024
        // characters.
        if (Line.Len() >= MaxReportLineLength)
        {
            VT_LOG(LogHardwareSurvey, Warning, TEXT("Hardware report %s refused: a line above %d characters"), *ReportPath, MaxReportLineLength);
            return false;
        }
        // A zero byte would end the text early; it becomes '?' like every byte above 127.
        Line.AppendChar(Byte >= 128 || Byte == 0 ? TEXT('?') : static_cast<TCHAR>(Byte));
    }
    // Whatever follows the last line end becomes one more line, empty when the file ends in a line
    // end. IsReportComplete skips blank lines.
    if (!FinishLine())
    {
        return false;
    }
    return true;
}

bool FWindowsPlatformSurvey::IsReportComplete(const TArray<FString>& Lines)
{
    // The last three lines that are not blank: a rule, the closing name, a rule.
    const FString* Last[3] = {};
    int32 Found = 0;
    // Walks back from the end, skipping blank lines, so Last[0] is the final line, Last[1] the one
    // above it and Last[2] the third.
    for (int32 Index = Lines.Num() - 1; Index >= 0 && Found < 3; --Index)
    {
        FString Trimmed = Lines[Index];
        Trimmed = Trimmed.Trim().TrimTrailing();
        if (!Trimmed.IsEmpty())
        {
            Last[Found++] = &Lines[Index];
        }
    }
    if (Found < 3)
    {
        return false;
    }
    // Only the name line is trimmed. The rules need "---" at their very start.
    FString Name = *Last[1];
    Name = Name.Trim().TrimTrailing();
    return Last[0]->StartsWith(TEXT("---"), ESearchCase::IgnoreCase) && Last[2]->StartsWith(TEXT("---"), ESearchCase::IgnoreCase)
        && Name.Equals(ReportEndName, ESearchCase::IgnoreCase);
}

// Each problem is counted, but only the latest text and detail are kept.
void FWindowsPlatformSurvey::RecordProblem(FHardwareSurveyRecord& Record, const FString& Text, const FString& Detail)
{
    ++Record.ErrorCount;
    CopyToFixedText(Record.LastErrorText, Text);
    CopyToFixedText(Record.LastErrorDetailText, Detail);
}

void FWindowsPlatformSurvey::FillRecordFromReport(const TArray<FString>& Lines, FHardwareSurveyRecord& Record)
{
    // Clears the whole record, so fields from an earlier survey never survive into this one.
    Record = FHardwareSurveyRecord{};
    CopyToFixedText(Record.PlatformName, TEXT("Windows"));
    Record.AvailableMemoryMB = -1;

    FString Value;
    if (FindValueAfterPrefix(TEXT("Available OS Memory: "), Lines, Value, 0))
    {
        // For "16000MB RAM" the marker is at 5 and the number is "16000". A marker at index 0
        // means no number, so it counts as missing.
        const int32 Marker = Value.Find(TEXT("MB RAM"), ESearchCase::IgnoreCase);
        if (Marker < 1)
        {
            RecordProblem(Record, TEXT("Dxdiag: can't find \"MB RAM\" in line beginning \"Available OS Memory:\""), Value);
        }
        else
        {
            const FString Number = Value.Left(Marker);
            if (Number.IsNumeric())
            {
                Record.AvailableMemoryMB = ClampToInt32(FCharStringOps::Atoi64(*Number));
            }
        }
    }
    else
    {
        RecordProblem(Record, TEXT("Dxdiag: can't find line beginning \"Available OS Memory:\""), FString());
    }

    if (FindValueAfterPrefix(TEXT("DirectX Version: "), Lines, Value, 0))
    {
        CopyToFixedText(Record.DirectXVersionText, Value);
    }
    else
    {
        RecordProblem(Record, TEXT("Dxdiag: can't find line beginning \"DirectX Version:\""), FString());
    }

    if (FindValueAfterPrefix(TEXT("Processor: "), Lines, Value, 0))
    {
        CopyToFixedText(Record.CPUNameText, Value);
    }
    else
    {
        RecordProblem(Record, TEXT("Dxdiag: can't find line beginning \"Processor:\""), FString());
    }

    TArray<FString> Section;
    if (!ExtractReportSection(Lines, TEXT("Display Devices"), Section))
    {
        RecordProblem(Record, TEXT("Dxdiag: can't find section beginning \"Display Devices\""), FString());
        return;
    }

    // Display N takes the Nth match of each prefix in the section. This works because each adapter
    // block has all five lines.
    for (int32 Display = 0; Display < HardwareSurveyMaxDisplays; ++Display)
    {
        if (!FindValueAfterPrefix(TEXT("Card name: "), Section, Value, Display))
        {
            break;
        }
        FSurveyDisplayRecord& Record_ = Record.Displays[Display];
        Record_.ModeWidth = -1;
        Record_.ModeHeight = -1;
        CopyToFixedText(Record_.AdapterName, Value);

        if (!FindValueAfterPrefix(TEXT("Current Mode: "), Section, Value, Display))
        {
            RecordProblem(Record, FString::Printf(TEXT("Dxdiag: can't find line beginning \"Current Mode:\" for display %d"), Display), FString());
        }
        else
        {
            // For "1920 x 1080 pixels", Cross is 4 and Right is "1080 pixels". The blank in Right
            // is at 4, so the width is 1920 and the height is 1080. "Unknown" has no " x ", so it
            // records a problem and leaves both at -1.
            const int32 Cross = Value.Find(TEXT(" x "), ESearchCase::IgnoreCase);
            if (Cross == INDEX_NONE)
            {
                RecordProblem(Record, FString::Printf(TEXT("Dxdiag: can't find \" x \" in line beginning \"Current Mode:\" for display %d"), Display), Value);
            }
            else
            {
                const FString Right = Value.Mid(Cross + 3);
                const int32 Blank = Right.FindChar(TEXT(' '));
                if (Blank == INDEX_NONE)
                {
                    RecordProblem(Record, FString::Printf(TEXT("Dxdiag: can't find trailing space char in line beginning \"Current Mode:\" for display %d"), Display), Value);
                }
                else
                {
                    Record_.ModeWidth = ClampToInt32(FCharStringOps::Atoi64(*Value.Left(Cross)));
                    Record_.ModeHeight = ClampToInt32(FCharStringOps::Atoi64(*Right.Left(Blank)));
                }
            }
        }

        if (!FindValueAfterPrefix(TEXT("Dedicated Memory: "), Section, Value, Display))
        {
            RecordProblem(Record, FString::Printf(TEXT("Dxdiag: can't find line beginning \"Dedicated Memory:\" for display %d"), Display), FString());
        }
        else
        {
            // For "512 MB" the marker is at 3 and the number is "512". A non-numeric value records
            // a problem and leaves the memory at 0.
            const int32 Marker = Value.Find(TEXT(" MB"), ESearchCase::IgnoreCase);
            if (Marker == INDEX_NONE)
            {
                RecordProblem(Record, FString::Printf(TEXT("Dxdiag: can't find \" MB\" in line beginning \"Dedicated Memory:\" for display %d"), Display), Value);
            }
            else
            {
                const FString Number = Value.Left(Marker);
                if (Number.IsNumeric())
                {
                    Record_.DedicatedMemoryMB = ClampToInt32(FCharStringOps::Atoi64(*Number));
                }
                else
                {
                    RecordProblem(Record, FString::Printf(TEXT("Dxdiag: can't parse integer in line beginning \"Dedicated Memory:\" for display %d"), Display), Value);
                }
            }
        }

        if (FindValueAfterPrefix(TEXT("Driver Version: "), Section, Value, Display))
        {
            CopyToFixedText(Record_.DriverVersionText, Value);
        }
        else
        {
            RecordProblem(Record, FString::Printf(TEXT("Dxdiag: can't find line beginning \"Driver Version:\" for display %d"), Display), FString());
        }
        // Counted even when some fields of this display failed to parse.
        ++Record.DisplayCount;
    }

    // Zero displays or more than three are each recorded as a problem, while the displays that
    // were found are kept.
    if (Record.DisplayCount == 0)
    {
        RecordProblem(Record, TEXT("Dxdiag: display count zero"), FString());
    }
    else if (Record.DisplayCount > 3)
    {
        RecordProblem(Record, FString::Printf(TEXT("Dxdiag: display count %d"), Record.DisplayCount), FString());
    }
}

// Adds the facts that are not taken from the report, writing over fields of the record that was
// just filled from it. Every missing fact adds a problem instead of failing the survey.
void FWindowsPlatformSurvey::FillRecordFromSystem(FHardwareSurveyRecord& Record)
{
    SYSTEM_INFO SystemInfo = {};
    GetNativeSystemInfo(&SystemInfo);
    Record.LogicalProcessorCount = static_cast<int32>(SystemInfo.dwNumberOfProcessors);

    if (IModule* Module = FModuleManager::Get().GetOrLoadModule(FName(TEXT("SynthBenchmark"))))
    {
        // Runs the benchmark module when it loads and stores its results in the record. This
        // happens on the thread that ticks the survey, so that tick lasts as long as the
        // benchmark.
        static_cast<FSynthBenchmark*>(Module)->Run(Record.BenchmarkResults, false, 10.0f);
    }

    if (Record.LogicalProcessorCount > 0)
    {
        const double MaxMHz = ReadMaxProcessorMHz();
        if (MaxMHz > 0.0)
        {
            // MHz to GHz: 3600 MHz becomes 3.6.
            Record.CPUClockGHz = static_cast<float>(MaxMHz * 0.001);
        }
        else
        {
            // STATUS_UNSUCCESSFUL: the system does not publish the clock.
            RecordProblem(Record, TEXT("CallNtPowerInformation() failed to get processor power info"),
                FString::Printf(TEXT("NTSTATUS: 0x%0x"), 0xC0000001u));
        }
    }
    else
    {
        RecordProblem(Record, TEXT("FWindowsPlatformSurvey::TickSurveyHardware() failed to get processor count from GetSystemInfo()"), FString());
    }

    const FString Vendor = FWindowsPlatformMisc::GetCPUVendor();
    if (Vendor.IsEmpty())
    {
        RecordProblem(Record, TEXT("FWindowsPlatformSurvey::TickSurveyHardware() failed to get processor brand from FWindowsPlatformMisc::GetCPUVendor()"), FString());
    }
    CopyToFixedText(Record.CPUVendorText, Vendor);
    Record.CPUSignature = ReadProcessorSignature();

    Record.ExecutableDriveGB = -1;
    struct statvfs Drive = {};
    const TCHAR* ExecutableDir = FPlatformProcess::GetExecutableDir();
    const FWideToUtf8 ExecutableDirUtf8(ExecutableDir, FCharStringOps::Strlen(ExecutableDir), 1);
    if (statvfs(ExecutableDirUtf8.Get(), &Drive) == 0)
    {
        // Total size, not free space: blocks times fragment size, shifted by 30 to GB. For
        // example, 512000000000 bytes become 476.
        const uint64 TotalBytes = static_cast<uint64>(Drive.f_blocks) * static_cast<uint64>(Drive.f_frsize);
        Record.ExecutableDriveGB = ClampToInt32(static_cast<int64>(TotalBytes >> 30));
    }
    else
    {
        RecordProblem(Record, TEXT("GetDiskFreeSpaceEx() failed"), FString::Printf(TEXT("ErrorCode: 0x%0x"), errno));
    }

    FillOSVersionTexts(Record);
    Record.OSBitWidth = 64;

    FString Language, Region;
    if (FCultureService* Cultures = FCultureService::Get())
    {
        FCulturePtr Culture = Cultures->GetSystemCulture();
        if (Culture.IsValid())
        {
            Language = Culture->GetLanguageCode();
            Region = Culture->GetRegionCode();
        }
    }
    if (!Language.IsEmpty() && !Region.IsEmpty())
    {
        // Joins the language and region codes, such as "en" and "US" into "en-US". If either is
        // missing, the locale stays empty and a problem is recorded.
        CopyToFixedText(Record.OSLocaleText, FString::Printf(TEXT("%s-%s"), *Language, *Region));
    }
    else
    {
        RecordProblem(Record, TEXT("GetLocaleInfo() failed"), FString::Printf(TEXT("ErrorCode: 0x%0x"), 0u));
    }

    // This system keeps no experience-index assessment: the scores stay 0.
    RecordProblem(Record, TEXT("WinSAT assessment unavailable. User hasn't run Windows Experience Index Assessment."), FString());

    // Each flag is cleared and then set from the current system, so a flag from an earlier record
    // never stays set.
    Record.Flags &= ~EHardwareSurveyFlags::HasLongTermBattery;
    if (HasBattery())
    {
        Record.Flags |= EHardwareSurveyFlags::HasLongTermBattery;
    }
    Record.Flags &= ~EHardwareSurveyFlags::RemoteSession;
    if (IsRemoteSession())
    {
        Record.Flags |= EHardwareSurveyFlags::RemoteSession;
    }
}

// Returns the survey to its starting state and installs the given hooks. The next fetch or begin
// then starts a fresh survey.
void FWindowsPlatformSurvey::ResetSurvey(const FEnvironment& Environment)
{
    FSurveyState& State = SurveyState();
    State.bInProgress = false;
    State.bComplete = false;
    State.bFailed = false;
    State.StartTime = 0.0;
    State.Record = FHardwareSurveyRecord{};
    State.Environment = Environment;
}

bool FWindowsPlatformSurvey::IsSurveyInProgress()
{
    return SurveyState().bInProgress;
}

bool FWindowsPlatformSurvey::IsSurveyComplete()
{
    return SurveyState().bComplete;
}

bool FWindowsPlatformSurvey::IsSurveyFailed()
{
    return SurveyState().bFailed;
}
