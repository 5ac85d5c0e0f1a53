/*
 * Output devices for the global log. A standard-output device filters lines by verbosity. A buffer
 * device records lines and replays them. The error device handles a fatal error once and then ends
 * the process. A console feedback device prints errors and warnings, collects them for
 * commandlets, forwards every line to the global log, and answers yes/no prompts. Free functions
 * install the devices on the global log and choose the log-time mode from the engine ini and the
 * command line.
 */
#include "HAL/OutputDevices.h"
#include "Misc/CoreEvents.h"

#include "Containers/StringConv.h"
#include "CoreGlobals.h"
#include "HAL/PlatformMisc.h"
#include "Misc/AppInfo.h"
#include "Misc/CharStringOps.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigHierarchy.h"
#include "Misc/FatalError.h"
#include "Misc/Parser.h"
#include "Windows/ConsoleWindowDevice.h"
#include "Windows/WindowsCrashHandler.h"
#include "Windows/WindowsPlatformCrashContext.h"

#include <cstdio>

namespace
{
    // Static storage behind GErrorDevice, so the error device exists without any allocation.
    FErrorDevice ErrorDeviceInstance;

    // A switch of the process command line; false while the command line is not set.
    bool HasSwitch(const TCHAR* Switch)
    {
        return FCommandLine::IsInitialized() && FParser::Param(FCommandLine::Get(), Switch);
    }

    // Text crosses to standard output as UTF-8.
    void PrintToStdOut(const FString& Text)
    {
        // Only Length bytes are written, so no terminator reaches stdout.
        const FWideToUtf8 Utf8(*Text, Text.Len(), 0);
        std::fwrite(Utf8.Get(), 1, static_cast<size_t>(Utf8.Length()), stdout);
    }
}

FErrorDevice* GErrorDevice = &ErrorDeviceInstance;
FFeedbackDevice* GWarningContext = nullptr;
FConsoleWindowDevice* GConsoleLogDevice = nullptr;

FLogFileDevice::FLogFileDevice(const TCHAR* InFilename, bool bInConstructionFlag)
    : LogAr(nullptr)
    , bConstructionFlag(bInConstructionFlag)
{
    // A null name is stored as an empty one, and the copy is bounded by MAX_FILENAME_LENGTH.
    FCharStringOps::Strncpy(Filename, InFilename ? InFilename : TEXT(""), MAX_FILENAME_LENGTH);
}

void FLogFileDevice::Flush()
{
    // Only an open archive would have anything to flush, and none is ever opened.
}

void FLogFileDevice::Shutdown()
{
    // Shutdown only drops the pointer; nothing is closed here.
    LogAr = nullptr;
}

// The switch is read once, at construction, so a device made before the command line is set never
// lets Log lines through.
FStdOutDevice::FStdOutDevice()
    : bAllowLogVerbosity(HasSwitch(TEXT("AllowStdOutLogVerbosity")))
{
}

void FStdOutDevice::Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category)
{
    // Colour lines (0x40) fall under the first test as well.
    if (Verbosity >= ELogVerbosity::Verbose || (Verbosity >= ELogVerbosity::Log && !bAllowLogVerbosity))
    {
        // Verbose and finer levels are always dropped. Log and finer are also dropped unless the
        // switch was given, so by default only levels below Log are printed.
        return;
    }
    // Each message is preceded by a line break rather than ended with one.
    FString Line(TEXT("\n"));
    Line += FormatLogLinePrefix(Verbosity, Category, Text, GLogTimes);
    PrintToStdOut(Line);
    std::fflush(stdout);
}

void FLineBufferDevice::Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category)
{
    Lines.Emplace(Text, Verbosity, Category);
}

void FLineBufferDevice::Replay(FOutputDevice& Device) const
{
    // Lines are replayed in the order they were recorded, each with its own verbosity and
    // category.
    for (const FBufferedLogLine& Line : Lines)
    {
        Device.Write(*Line.Text, Line.Verbosity, Line.Category);
    }
}

// This never returns. Under a guard the crash handler ends the process; otherwise, or if it does
// return, the fatal error is processed, the log is shut down and exit is requested.
void FErrorDevice::Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category)
{
    // The message itself is already in the error history: the fatal-error entry recorded it.
    GIsCriticalError = true;
    if (GRunningGuarded)
    {
        // The guard's filter reports the crash and its handler ends the process.
        FCrashHandler::RaiseFatalError();
    }
    ProcessFatalError();
    GetGlobalLog()->SetCurrentThreadAsMaster();
    GetGlobalLog()->Shutdown();
    FPlatformMisc::RequestExit(true);
    __builtin_unreachable();
}

void FErrorDevice::ProcessFatalError()
{
    // Only the first caller gets 0 and does the work; a second or concurrent fatal error returns
    // at once.
    if (CallCount.fetch_add(1) != 0)
    {
        return;
    }
    GIsCriticalError = true;
    GRunningGuarded = false;
    GIsRunning = false;
    GConsoleLogDevice = nullptr;
    // Forces a terminator into the last element so the history reaches the report as a terminated
    // string.
    GErrorHistory[MAX_ERROR_HISTORY_LENGTH - 1] = 0;
    // Lines still queued on other threads are flushed before the report is launched.
    GetGlobalLog()->PanicFlushThreadedLines();
    LaunchPendryReport(GErrorHistory);
    CoreFatalErrorEvent.Broadcast();
}

void FConsoleFeedbackDevice::Write(const TCHAR* Text, ELogVerbosity::Type Verbosity, const FName& Category)
{
    // Only levels from Error to Display are printed; all lines are still forwarded below.
    if (Verbosity >= ELogVerbosity::Error && Verbosity <= ELogVerbosity::Display)
    {
        FString Line;
        if (Context != nullptr)
        {
            Line += Context->GetContextText();
            Line += TEXT(" : ");
        }
        // Because Verbosity itself is changed, a promoted warning also reaches the global log and
        // AuxOut as an error.
        if (Verbosity == ELogVerbosity::Warning && bTreatWarningsAsErrors)
        {
            Verbosity = ELogVerbosity::Error;
        }
        Line += FormatLogLinePrefix(Verbosity, Category, Text, ELogTimes::None);
        // Commandlets collect the line without its newline. Anything other than Error, Display
        // included, goes into Warnings.
        if (GRunningCommandlet)
        {
            (Verbosity == ELogVerbosity::Error ? Errors : Warnings).Add(Line);
        }
        Line += TEXT("\n");
        PrintToStdOut(Line);
    }
    FLogRedirector* GlobalLog = GetGlobalLog();
    // Skipped when this device is already one of the global log's devices, so the line is not
    // written to it twice.
    if (!GlobalLog->HasDevice(this))
    {
        GlobalLog->Write(Text, Verbosity, Category);
    }
    if (AuxOut != nullptr)
    {
        AuxOut->Write(Text, Verbosity, Category);
    }
    std::fflush(stdout);
}

bool FConsoleFeedbackDevice::YesNo(const TCHAR* Question)
{
    // When not running as a client, the answer is yes without asking.
    if (!GRunsAsClient)
    {
        return true;
    }
    FString Prompt(Question ? Question : TEXT(""));
    Prompt += TEXT(" (Y/N): ");
    PrintToStdOut(Prompt);
    // Unattended runs echo Y and answer yes.
    if (FAppInfo::RunsUnattended())
    {
        PrintToStdOut(FString(TEXT("Y")));
        std::fflush(stdout);
        return true;
    }
    std::fflush(stdout);
    char Answer[256];
    // End of input or a read error counts as yes; otherwise only a first character of Y or y does.
    if (std::fgets(Answer, sizeof(Answer), stdin) == nullptr)
    {
        return true;
    }
    return Answer[0] == 'Y' || Answer[0] == 'y';
}

FConsoleFeedbackDevice* GetConsoleFeedbackDevice()
{
    static FConsoleFeedbackDevice Device;
    return &Device;
}

FLogFileDevice* GetLogFileDevice()
{
    static FLogFileDevice Device(TEXT(""), false);
    return &Device;
}

void InstallLogDevices()
{
    FLogRedirector* GlobalLog = GetGlobalLog();
    GlobalLog->AddDevice(GetLogFileDevice());
    // The console device is added only when NOCONSOLE is absent.
    if (!HasSwitch(TEXT("NOCONSOLE")))
    {
        GlobalLog->AddDevice(GConsoleLogDevice);
    }
}

namespace
{
    FStdOutDevice* StdOutDevice = nullptr;
}

FStdOutDevice* GetStdOutLogDevice()
{
    return StdOutDevice;
}

void InstallStdOutLog()
{
    // The new device reads the command-line switch now. It is made before the old one is removed,
    // and only one stdout device stays registered.
    FStdOutDevice* NewDevice = new FStdOutDevice();
    if (StdOutDevice != nullptr)
    {
        GetGlobalLog()->RemoveDevice(StdOutDevice);
        delete StdOutDevice;
    }
    StdOutDevice = NewDevice;
    GetGlobalLog()->AddDevice(StdOutDevice);
}

ELogTimes::Type ChooseLogTimes(ELogTimes::Type Configured, const TCHAR* CommandLine)
{
    if (CommandLine == nullptr)
    {
        return Configured;
    }
    // The order of the tests sets precedence: with both LOGTIMES and NOLOGTIMES on the line the
    // result is UTC.
    if (FParser::Param(CommandLine, TEXT("LOGTIMES")))
    {
        return ELogTimes::UTC;
    }
    if (FParser::Param(CommandLine, TEXT("NOLOGTIMES")))
    {
        return ELogTimes::None;
    }
    if (FParser::Param(CommandLine, TEXT("LOGTIMESINCESTART")))
    {
        return ELogTimes::SinceGStartTime;
    }
    return Configured;
}

void InitLogTimes()
{
    // The engine ini's "LogFiles" / "LogTimes" picks the mode; the command line overrides it.
    ELogTimes::Type Configured = ELogTimes::None;
    FString Value;
    // Without GConfig or the key, the mode stays None. "SinceStart" is matched ignoring case, any
    // other true value gives UTC, and a false value leaves None.
    if (GConfig != nullptr && GConfig->GetString(TEXT("LogFiles"), TEXT("LogTimes"), Value, GEngineIniPath))
    {
        if (Value.Equals(TEXT("SinceStart"), ESearchCase::IgnoreCase))
        {
            Configured = ELogTimes::SinceGStartTime;
        }
        else if (FParser::ToBool(*Value))
        {
            Configured = ELogTimes::UTC;
        }
    }
    GLogTimes = ChooseLogTimes(Configured, FCommandLine::IsInitialized() ? FCommandLine::Get() : nullptr);
}
