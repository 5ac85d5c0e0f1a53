// The crash reports: the queued error report with the crash report client, and the older
// auto-reporter's report file. Neither reporter program is started here; the command line
// each would get is logged, and the path taken when no reporter runs follows.
#include "Windows/WindowsPlatformCrashContext.h"

#include "CoreGlobals.h"
#include "Containers/StringConv.h"
#include "HAL/FileManager.h"
#include "HAL/OutputDevices.h"
#include "HAL/PlatformMemory.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "Internationalization/Culture.h"
#include "Internationalization/Text.h"
#include "Logging/LogMacros.h"
#include "Misc/AppInfo.h"
#include "Misc/CharStringOps.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/DateTime.h"
#include "Misc/EngineVersion.h"
#include "Misc/FatalError.h"
#include "Misc/LogRedirector.h"
#include "Misc/MessageDialog.h"
#include "Misc/Parser.h"
#include "Misc/Paths.h"
#include "Serialization/Archive.h"

#include "Win32Registry.h"
#include "Win32System.h"

#include <dlfcn.h>
#include <sys/stat.h>

// Log category for the two "not started" command lines written by SubmitCrashReport and
// LaunchPendryReport.
VT_DEFINE_LOG_CATEGORY_STATIC(LogCrashReport, Log, VeryVerbose)

namespace
{
    // Used only as the last field of the BranchBaseDir parameter (WER_P9), printed as a signed
    // int; it is separate from the changelist in MakePendryReportTexts, which comes from the
    // engine version or -gABC=.
    constexpr uint32 BuildChangelist = 2479750;
    // Size in TCHARs of every stack buffer used to format a report parameter, terminator included;
    // longer text is cut to fit.
    constexpr int32 ReportParameterCapacity = 1024;
    // Opened under HKEY_CURRENT_USER, so ForceQueue is changed for the current user only.
    const TCHAR* const ErrorReportingKey = TEXT("Software\\Microsoft\\Windows\\Windows Error Reporting");

    // Crash paths can run before the command line is set up; returning an empty string lets
    // callers parse and print it without a null check.
    const TCHAR* CommandLineOrEmpty()
    {
        return FCommandLine::IsInitialized() ? FCommandLine::Get() : TEXT("");
    }

    // Shared by the WER_P9 parameter, the crash dialog title and the last text of the
    // auto-reporter file, so all three agree.
    const TCHAR* EngineModeText()
    {
        return GRunningCommandlet ? TEXT("Commandlet") : TEXT("Game");
    }

    // For a game name "Shooter" this gives "VT4-Shooter"; the same string is the WER application
    // name, parameter P0 and the client's -AppName.
    FString ReportApplicationName()
    {
        return FString::Printf(TEXT("VT4-%s"), GProcessGameName);
    }

    // RegOpenKeyExW does not create the key, so when it is missing or cannot be opened for writing
    // nothing is stored; no failure here is reported. SubmitCrashReport sets 1 before creating its
    // report and 0 at the end.
    void SetForceQueue(DWORD Value)
    {
        HKEY Key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, ErrorReportingKey, 0, KEY_WRITE, &Key) == ERROR_SUCCESS)
        {
            RegSetValueExW(Key, TEXT("ForceQueue"), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&Value), sizeof(Value));
            RegCloseKey(Key);
        }
    }

    // Formats into a report parameter, cut at the parameter capacity.
    void SetParameter(HREPORT ReportHandle, DWORD Index, const TCHAR* Name, const TCHAR* Format, ...)
    {
        TCHAR Value[ReportParameterCapacity];
        va_list Arguments;
        va_start(Arguments, Format);
        FCharStringOps::GetVarArgs(Value, ReportParameterCapacity, Format, Arguments);
        va_end(Arguments);
        // The result is not checked, so a parameter that fails to set does not stop the ones after
        // it.
        WerReportSetParameter(ReportHandle, Index, Name, Value);
    }

    // The loaded object that holds Address: its path and lowest address. The executable
    // when the address lies in no object.
    void FindModule(const void* Address, FString& OutPath, uint64& OutBase)
    {
        Dl_info Info;
        // dladdr names the executable as it was started (possibly relative): only an absolute
        // name is taken as it is.
        if (Address != nullptr && dladdr(Address, &Info) != 0 && Info.dli_fname != nullptr && Info.dli_fname[0] == '/')
        {
            OutPath = FString(Info.dli_fname);
            OutBase = reinterpret_cast<uint64>(Info.dli_fbase);
            return;
        }
        // Fallback path: the executable's directory plus its name. The base still comes from
        // Address when dladdr resolves it (the relative-name case); otherwise, for example when
        // Address is null, it is the base of the object holding FindModule itself.
        OutPath = FString(FPlatformProcess::GetExecutableDir()) + FPlatformProcess::ExecutableName(false);
        OutBase = 0;
        if (Address != nullptr && dladdr(Address, &Info) != 0)
        {
            OutBase = reinterpret_cast<uint64>(Info.dli_fbase);
        }
        else if (dladdr(reinterpret_cast<const void*>(&FindModule), &Info) != 0)
        {
            OutBase = reinterpret_cast<uint64>(Info.dli_fbase);
        }
    }

    // An ELF object has no link time stamp; the time the linker last wrote the file stands in.
    uint32 ModuleTimestamp(const FString& Path)
    {
        struct stat Status;
        // stat takes a narrow path, so the wide path is converted to UTF-8 with its terminator
        // (Len() + 1).
        const FWideToUtf8 Narrow(*Path, Path.Len() + 1, 0);
        // A failed stat gives 0, which the report prints as 00000000.
        return stat(Narrow.Get(), &Status) == 0 ? static_cast<uint32>(Status.st_mtime) : 0;
    }

    FString FileNameOnly(const FString& Path)
    {
        // PathStripPathW rewrites its buffer in place, so it works on a copy; an empty FString has
        // no character array at all, not even a terminator, hence the early return. For
        // "C:\Game\Bin\Game.exe" the result is "Game.exe".
        TArray<TCHAR> Copy = Path.GetCharArray();
        if (Copy.Num() == 0)
        {
            return FString();
        }
        PathStripPathW(Copy.GetData());
        return FString(Copy.GetData());
    }

    FString JoinDirectory(const FString& Directory, const TCHAR* Name)
    {
        FString Result = Directory;
        // A '/' is added only between a non-empty directory and a name, and never after an
        // existing '/' or '\'; for an empty directory the name is returned alone.
        if (!Result.IsEmpty() && Result[Result.Len() - 1] != TEXT('/') && Result[Result.Len() - 1] != TEXT('\\'))
        {
            Result.AppendChar(TEXT('/'));
        }
        Result += Name;
        return Result;
    }

    bool NeedsQuotes(const FString& Argument)
    {
        // An empty argument must be written as "" or it would vanish from the joined command line.
        if (Argument.IsEmpty())
        {
            return true;
        }
        for (int32 Index = 0; Index < Argument.Len(); ++Index)
        {
            const TCHAR Character = Argument[Index];
            // Any backslash forces quoting, so Windows paths are always quoted by JoinCommandLine.
            if (Character == TEXT(' ') || Character == TEXT('\t') || Character == TEXT('"') || Character == TEXT('\\'))
            {
                return true;
            }
        }
        return false;
    }
}

namespace CrashReportDetail
{
    bool IsReportClientName(const TCHAR* ExecutableName)
    {
        // A case-insensitive substring test, so any executable name containing the text, in any
        // case, counts as the client.
        return FString(ExecutableName).Contains(TEXT("Mellick"), ESearchCase::IgnoreCase);
    }

    FString CleanErrorMessage(const TCHAR* Message)
    {
        FString Cleaned;
        const TCHAR* Cursor = Message ? Message : TEXT("");
        // A null message is treated as empty; copying stops after capacity - 1 characters so the
        // cleaned text alone fits a parameter buffer.
        for (int32 Count = 0; *Cursor && Count < ReportParameterCapacity - 1; ++Cursor, ++Count)
        {
            TCHAR Character = *Cursor;
            if (Character == TEXT('\r') || Character == TEXT('\n'))
            {
                // Line breaks become '#' and double quotes become single quotes, so the message
                // can sit inside AssertLog="..." on one line without closing the quote early.
                Character = TEXT('#');
            }
            else if (Character == TEXT('"'))
            {
                Character = TEXT('\'');
            }
            Cleaned.AppendChar(Character);
        }
        return Cleaned;
    }

    FString MakeCommandlineParameter(const TCHAR* Message)
    {
        TCHAR Value[ReportParameterCapacity];
        // With command line "-log" and message "Bad\nstate" the result is
        // !-log!AssertLog="Bad#state". Snprintf cuts the whole string at the capacity, so a long
        // command line shortens the message part.
        FCharStringOps::Snprintf(Value, ReportParameterCapacity, TEXT("!%s!AssertLog=\"%s\""), CommandLineOrEmpty(),
            *CleanErrorMessage(Message));
        return FString(Value);
    }

    void MakePendryReportTexts(const TCHAR* ErrorHistory, FString OutTexts[13])
    {
        // OutTexts must hold 13 entries; their order is the order LaunchPendryReport writes them
        // to the report file.
        const TCHAR* CommandLine = CommandLineOrEmpty();
        uint32 Changelist = GCurrentEngineVersion.ChangelistNumber();
        int32 GivenChangelist = 0;
        // An integer after -gABC= replaces the engine's changelist: "-gABC=12345" gives "12345"; a
        // negative value is cast, so -1 becomes 4294967295.
        if (FParser::Value(CommandLine, TEXT("-gABC="), GivenChangelist))
        {
            Changelist = static_cast<uint32>(GivenChangelist);
        }
        FString CultureName;
        FCultureService* Cultures = FCultureService::Get();
        // The culture name stays empty when the service is missing, not ready, or has no active
        // culture.
        if (Cultures != nullptr && Cultures->IsReady())
        {
            if (const FCulturePtr Culture = Cultures->GetActiveCulture())
            {
                CultureName = Culture->GetName();
            }
        }
        OutTexts[0] = TEXT("3");
        OutTexts[1] = FPlatformProcess::GetHostComputerName();
        OutTexts[2] = FPlatformProcess::GetLoginName(true);
        OutTexts[3] = FString::Printf(TEXT("%s %s"), *GCurrentEngineVersion.Branch, GProcessGameName);
        OutTexts[4] = TEXT("PC 32-bit");
        OutTexts[5] = CultureName;
        OutTexts[6] = FDateTime::Now().ToString(TEXT("%Y.%m.%d-%H.%M.%S"));
        OutTexts[7] = GCurrentEngineVersion.ToString();
        OutTexts[8] = FString::Printf(TEXT("%u"), Changelist);
        OutTexts[9] = CommandLine;
        OutTexts[10] = FPlatformProcess::GetExecutableDir();
        OutTexts[11] = ErrorHistory ? ErrorHistory : TEXT("");
        OutTexts[12] = EngineModeText();
    }

    void MakePendryArguments(const FString& ReportFile, const FString& LogFile, const FString& IniDumpFile,
        const TCHAR* MinidumpFile, const FString& VideoFile, TArray<FString>& OutArguments)
    {
        // Cleared first, then filled in a fixed order: process id, report file, log file, ini
        // dump, minidump, video file.
        OutArguments.Empty();
        OutArguments.Add(FString::Printf(TEXT("%u"), static_cast<uint32>(GetCurrentProcessId())));
        OutArguments.Add(ReportFile);
        OutArguments.Add(LogFile);
        OutArguments.Add(IniDumpFile);
        // A null minidump name becomes an empty argument, as does an empty IniDumpFile;
        // JoinCommandLine writes both as "".
        OutArguments.Add(FString(MinidumpFile ? MinidumpFile : TEXT("")));
        OutArguments.Add(VideoFile);
    }

    void MakeReportClientCommand(const FString& AppName, FString& OutProgram, TArray<FString>& OutArguments)
    {
        // Cleared first; -Unattended and -Installed are added only when the app info reports them,
        // and -AppName always comes last.
        OutArguments.Empty();
        if (FAppInfo::RunsUnattended())
        {
            OutArguments.Add(TEXT("-Unattended"));
        }
        if (FAppInfo::IsInstalled())
        {
            OutArguments.Add(TEXT("-Installed"));
        }
        OutArguments.Add(FString::Printf(TEXT("-AppName=%s"), *AppName));
        // The relative parts keep their backslashes and JoinDirectory adds '/', giving
        // "..\..\..\Engine\Binaries/Win32/Mellick.exe".
        OutProgram = JoinDirectory(TEXT("..\\..\\..\\Engine\\Binaries"), TEXT("Win32"));
        OutProgram = JoinDirectory(OutProgram, TEXT("Mellick.exe"));
    }

    FString JoinCommandLine(const FString& Program, const TArray<FString>& Arguments)
    {
        FString Line;
        TArray<FString> Parts;
        // The program goes through the same quoting rules as its arguments.
        Parts.Add(Program);
        for (int32 Index = 0; Index < Arguments.Num(); ++Index)
        {
            Parts.Add(Arguments[Index]);
        }
        for (int32 Index = 0; Index < Parts.Num(); ++Index)
        {
            if (Index > 0)
            {
                Line.AppendChar(TEXT(' '));
            }
            const FString& Part = Parts[Index];
            if (!NeedsQuotes(Part))
            {
                Line += Part;
                continue;
            }
            // Quoting that a reader splits back into the same arguments: backslashes before a
            // quote (and before the closing quote) are doubled, a quote gets one of its own.
            Line.AppendChar(TEXT('"'));
            // Counts backslashes not yet written; how many are emitted depends on whether a quote
            // follows.
            int32 Backslashes = 0;
            for (int32 At = 0; At < Part.Len(); ++At)
            {
                const TCHAR Character = Part[At];
                if (Character == TEXT('\\'))
                {
                    ++Backslashes;
                    continue;
                }
                if (Character == TEXT('"'))
                {
                    // Each pending backslash is doubled and one more escapes the quote: a"b
                    // becomes "a\"b", and a\"b becomes "a\\\"b".
                    for (int32 Count = 0; Count < Backslashes * 2 + 1; ++Count)
                    {
                        Line.AppendChar(TEXT('\\'));
                    }
                }
                else
                {
                    // Backslashes not followed by a quote are written as they are: C:\dir\x
                    // becomes "C:\dir\x".
                    for (int32 Count = 0; Count < Backslashes; ++Count)
                    {
                        Line.AppendChar(TEXT('\\'));
                    }
                }
                Backslashes = 0;
                Line.AppendChar(Character);
            }
            for (int32 Count = 0; Count < Backslashes * 2; ++Count)
            {
                Line.AppendChar(TEXT('\\'));
            }
            Line.AppendChar(TEXT('"'));
        }
        return Line;
    }
}

void GetProductVersionText(const TCHAR* FileName, TCHAR* OutText, int32 Capacity)
{
    // With no buffer or no room nothing is written at all.
    if (OutText == nullptr || Capacity <= 0)
    {
        return;
    }
    FCharStringOps::Snprintf(OutText, Capacity, TEXT("0.0.0.0"));
    DWORD Handle = 0;
    const DWORD Size = GetFileVersionInfoSizeW(FileName, &Handle);
    if (Size == 0)
    {
        return;
    }
    TArray<uint8> Block;
    Block.AddZeroed(static_cast<int32>(Size));
    VS_FIXEDFILEINFO* Fixed = nullptr;
    UINT FixedLength = 0;
    if (GetFileVersionInfoW(FileName, Handle, Size, Block.GetData())
        && VerQueryValueW(Block.GetData(), TEXT("\\"), reinterpret_cast<LPVOID*>(&Fixed), &FixedLength) && Fixed != nullptr)
    {
        FCharStringOps::Snprintf(OutText, Capacity, TEXT("%u.%u.%u.%u"), Fixed->dwProductVersionMS >> 16,
            Fixed->dwProductVersionMS & 0xFFFF, Fixed->dwProductVersionLS >> 16, Fixed->dwProductVersionLS & 0xFFFF);
    }
}

void SetWerReportParameters(HREPORT ReportHandle, LPEXCEPTION_POINTERS ExceptionInfo, const TCHAR* ErrorMessage)
{
    const FString ExecutablePath = FString(FPlatformProcess::GetExecutableDir()) + FPlatformProcess::ExecutableName(false);
    const FString ExecutableName = FileNameOnly(ExecutablePath);
    // Without exception pointers or a record, the address is null and the code 0; FindModule then
    // falls back to the executable.
    const void* FaultAddress = ExceptionInfo && ExceptionInfo->ExceptionRecord ? ExceptionInfo->ExceptionRecord->ExceptionAddress : nullptr;
    const DWORD Code = ExceptionInfo && ExceptionInfo->ExceptionRecord ? ExceptionInfo->ExceptionRecord->ExceptionCode : 0;
    FString ModulePath;
    uint64 ModuleBase = 0;
    FindModule(FaultAddress, ModulePath, ModuleBase);
    const FString ModuleName = FileNameOnly(ModulePath);

    // One buffer is reused: it is filled for the application version, then refilled for the fault
    // module version.
    TCHAR Version[ReportParameterCapacity];
    SetParameter(ReportHandle, WER_P0, TEXT("Application Name"), TEXT("%s"), *ReportApplicationName());
    // The version is looked up by the bare file name, while the timestamp on the next lines uses
    // the full path.
    GetProductVersionText(*ExecutableName, Version, ReportParameterCapacity);
    SetParameter(ReportHandle, WER_P1, TEXT("Application Version"), TEXT("%s"), Version);
    SetParameter(ReportHandle, WER_P2, TEXT("Application Timestamp"), TEXT("%08x"), ModuleTimestamp(ExecutablePath));
    SetParameter(ReportHandle, WER_P3, TEXT("Fault Module Name"), TEXT("%s"), *ModuleName);
    GetProductVersionText(*ModulePath, Version, ReportParameterCapacity);
    SetParameter(ReportHandle, WER_P4, TEXT("Fault Module Version"), TEXT("%s"), Version);
    SetParameter(ReportHandle, WER_P5, TEXT("Fault Module Timestamp"), TEXT("%08x"), ModuleTimestamp(ModulePath));
    SetParameter(ReportHandle, WER_P6, TEXT("Exception Code"), TEXT("%08x"), Code);
    // The offset is the fault address minus the module base: a fault at 0x401234 in a module based
    // at 0x400000 gives 0x1234.
    SetParameter(ReportHandle, WER_P7, TEXT("Exception Offset"), TEXT("%p"),
        reinterpret_cast<void*>(reinterpret_cast<uint64>(FaultAddress) - ModuleBase));
    SetParameter(ReportHandle, WER_P8, TEXT("Commandline"), TEXT("%s"), *CrashReportDetail::MakeCommandlineParameter(ErrorMessage));
    // Four fields joined by '!': branch, executable directory, engine mode and the fixed
    // changelist.
    SetParameter(ReportHandle, WER_P9, TEXT("BranchBaseDir"), TEXT("%s!%s!%s!%d"), *GCurrentEngineVersion.Branch,
        FPlatformProcess::GetExecutableDir(), EngineModeText(), static_cast<int32>(BuildChangelist));
}

void AddMinidumpToWerReport(HREPORT ReportHandle, LPEXCEPTION_POINTERS ExceptionInfo)
{
    // Only the low 32 bits of the UTC ticks are kept, read as a signed int, so the name can
    // contain a negative number.
    const int32 Ticks = static_cast<int32>(static_cast<uint32>(FDateTime::UtcNow().GetTicks()));
    const FString DumpName = FString::Printf(TEXT("%sDump%d.dmp"), *FPathHelpers::GameLogDir(), Ticks);
    // The dump is attached only when WriteMinidump reports success.
    if (WriteMinidump(*DumpName, ExceptionInfo))
    {
        WerReportAddFile(ReportHandle, *DumpName, WerFileTypeMinidump, WER_FILE_ANONYMOUS_DATA);
    }
}

void AddFilesToWerReport(HREPORT ReportHandle)
{
    const FString LogDirectory = FPathHelpers::GameLogDir();
    const FString LogName = FString(GProcessGameName) + TEXT(".log");
    // Both files are added by path without checking that they exist.
    WerReportAddFile(ReportHandle, *JoinDirectory(LogDirectory, *LogName), WerFileTypeOther, WER_FILE_ANONYMOUS_DATA);
    WerReportAddFile(ReportHandle, *JoinDirectory(LogDirectory, TEXT("CrashVideo.avi")), WerFileTypeOther, WER_FILE_ANONYMOUS_DATA);
}

void ResetWerForceQueue()
{
    SetForceQueue(0);
}

void SubmitCrashReport(LPEXCEPTION_POINTERS ExceptionInfo, const TCHAR* ErrorMessage)
{
    // Flushed first so the log file attached to the report holds the last lines written before the
    // crash.
    GLogRedirector->Flush();

    // The crash report client never reports itself.
    if (CrashReportDetail::IsReportClientName(FPlatformProcess::ExecutableName(true)))
    {
        // This return comes before SetForceQueue, so the registry value is left untouched for the
        // client.
        return;
    }

    SetForceQueue(1);

    const FString AppName = ReportApplicationName();
    WER_REPORT_INFORMATION Information;
    FMemory::Memzero(&Information, sizeof(Information));
    Information.dwSize = sizeof(Information);
    // The limits 128, 260 and 512 are the sizes of these fields in WER_REPORT_INFORMATION; longer
    // text is cut.
    FCharStringOps::Snprintf(Information.wzApplicationName, 128, TEXT("%s"), *AppName);
    FCharStringOps::Snprintf(Information.wzApplicationPath, 260, TEXT("%s%s.exe"), FPlatformProcess::GetExecutableDir(),
        FPlatformProcess::ExecutableName(true));
    FCharStringOps::Snprintf(Information.wzDescription, 512, TEXT("The application crashed while running %s"),
        GRunningCommandlet ? TEXT("a commandlet") : TEXT("the game"));

    HREPORT ReportHandle = nullptr;
    // When the report cannot be created, the steps below still run: the command line is logged,
    // the dialog is shown and ForceQueue is reset.
    if (SUCCEEDED(WerReportCreate(TEXT("APPCRASH"), WerReportCritical, &Information, &ReportHandle)))
    {
        SetWerReportParameters(ReportHandle, ExceptionInfo, ErrorMessage);
        AddMinidumpToWerReport(ReportHandle, ExceptionInfo);
        AddFilesToWerReport(ReportHandle);
        WER_SUBMIT_RESULT SubmitResult;
        // Queued rather than sent at once, bypassing data throttling, and consent is always asked;
        // the submit result is not inspected.
        WerReportSubmit(ReportHandle, WerConsentAlwaysPrompt, WER_SUBMIT_QUEUE | WER_SUBMIT_BYPASS_DATA_THROTTLING, &SubmitResult);
        WerReportCloseHandle(ReportHandle);
    }

    // The client is never started on this platform: its command line is logged and the
    // report goes on as when no client could start.
    FString Program;
    TArray<FString> Arguments;
    CrashReportDetail::MakeReportClientCommand(AppName, Program, Arguments);
    VT_LOG(LogCrashReport, Log, TEXT("Crash report client not started; its command line: %s"),
        *CrashReportDetail::JoinCommandLine(Program, Arguments));

    // Memory stats and the dialog are skipped for unattended runs; the dialog shows GErrorHistory,
    // not the ErrorMessage passed in.
    if (!FAppInfo::RunsUnattended())
    {
        if (GWarningContext)
        {
            FPlatformMemory::WriteStats(*GWarningContext);
        }
        const FText Title = FText::Format(VT_LOCTEXT("MessageDialog", "AppHasCrashed", "The {0} {1} has crashed and will close"),
            FText::FromString(AppName), FText::FromString(EngineModeText()));
        FMessageDialog::Open(EMessageDialogKind::Ok, FText::FromString(GErrorHistory), &Title);
    }

    // Reached on every path that set ForceQueue to 1, since nothing after that point returns
    // early.
    ResetWerForceQueue();
}

void LaunchPendryReport(const TCHAR* ErrorHistory)
{
    const TCHAR* CommandLine = CommandLineOrEmpty();
    // With -CrashForOrrin nothing is done, not even closing popups.
    if (FParser::Param(CommandLine, TEXT("CrashForOrrin")))
    {
        return;
    }
    // When the report client is in use, no report file is written; only popups are closed.
    if (GUseReportClient)
    {
        FPlatformMisc::KillPopupsForAutomatedTests();
        return;
    }

    const FString LogDirectory = FPathHelpers::GameLogDir();
    const FString ReportFile = FPathHelpers::CreateTempFilename(LogDirectory, TEXT("VantorPendryDump"), TEXT(".txt"));
    FArchive* Writer = IFileManager::Get().OpenWriter(*ReportFile, EFileWriteFlags::WriteEvenIfReadOnly);
    // If the temporary file cannot be opened, everything below is skipped and only popups are
    // closed.
    if (Writer != nullptr)
    {
        FString Texts[13];
        CrashReportDetail::MakePendryReportTexts(ErrorHistory, Texts);
        // Each text is written as raw TCHARs followed by one zero TCHAR, so the file is 13
        // terminated strings in the order MakePendryReportTexts fills them; an empty text leaves
        // just its terminator.
        for (const FString& Text : Texts)
        {
            Writer->Serialize(const_cast<TCHAR*>(*Text), static_cast<int64>(Text.Len()) * sizeof(TCHAR));
            TCHAR Terminator = 0;
            Writer->Serialize(&Terminator, sizeof(Terminator));
        }
        Writer->Close();
        delete Writer;

        const FString Program = TEXT("../../../Engine/Binaries/DotNET/Pendry.exe");

        FString IniDumpFile;
        // The ini dump is made only when there is a game name, and it is filled only when GConfig
        // exists; otherwise IniDumpFile stays empty.
        if (GProcessGameName[0] != 0)
        {
            IniDumpFile = FPathHelpers::CreateTempFilename(LogDirectory, TEXT("VantorPendryIniDump"), TEXT(".txt"));
            FLogFileDevice IniDump(*IniDumpFile, false);
            if (GConfig)
            {
                GConfig->DumpFiles(IniDump);
            }
            IniDump.Flush();
            IniDump.Shutdown();
        }

        const FString VideoFile = LogDirectory + TEXT("CrashVideo.avi");
        FString LogFile;
        TCHAR LogName[1024] = {};
        // LOG= names a file inside the log directory: LOG=Run.txt gives <log dir>Run.txt.
        // Otherwise the game name plus ".Log" is used, or "VT4.Log" when there is no game name.
        if (FParser::Value(CommandLine, TEXT("LOG="), LogName, 1024) && LogName[0] != 0)
        {
            LogFile = LogDirectory + LogName;
        }
        else if (GProcessGameName[0] != 0)
        {
            LogFile = LogDirectory + GProcessGameName + TEXT(".Log");
        }
        else
        {
            LogFile = LogDirectory + TEXT("VT4.Log");
        }

        IFileManager& FileManager = IFileManager::Get();
        TArray<FString> Arguments;
        // Every path except the minidump name is turned into its external write path first; the
        // minidump name is passed as it is.
        CrashReportDetail::MakePendryArguments(FileManager.ToExternalWritePath(*ReportFile), FileManager.ToExternalWritePath(*LogFile),
            FileManager.ToExternalWritePath(*IniDumpFile), GMinidumpFileName, FileManager.ToExternalWritePath(*VideoFile), Arguments);

        // The auto-reporter is never started on this platform: its command line is logged
        // and the report goes on as when it could not start.
        VT_LOG(LogCrashReport, Log, TEXT("Auto-reporter not started; its command line: %s"),
            *CrashReportDetail::JoinCommandLine(Program, Arguments));
        if (GWarningContext)
        {
            FPlatformMemory::WriteStats(*GWarningContext);
        }
        // Unlike SubmitCrashReport, this dialog is shown even in unattended runs, and it has no
        // title text.
        FMessageDialog::Open(EMessageDialogKind::Ok, FText::FromString(ErrorHistory ? ErrorHistory : TEXT("")));
    }

    // Reached after a written report and after a failed open, but not with -CrashForOrrin or the
    // report client.
    FPlatformMisc::KillPopupsForAutomatedTests();
}
