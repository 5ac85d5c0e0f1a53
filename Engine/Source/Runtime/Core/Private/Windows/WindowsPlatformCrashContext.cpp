// The crash-context description and the dump writer.
#include "Windows/WindowsPlatformCrashContext.h"

#include "CoreGlobals.h"
#include "HAL/PlatformMemory.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "Internationalization/Culture.h"
#include "Misc/CharStringOps.h"
#include "Misc/CommandLine.h"
#include "Misc/EngineVersion.h"
#include "Misc/FatalError.h"
#include "Misc/Guid.h"

#include "MiniDump.h"
#include "Win32File.h"
#include "Win32System.h"

bool GUseReportClient = true;
TCHAR GMinidumpFileName[MAX_MINIDUMP_FILENAME_LENGTH] = {};

namespace
{
    // Machine facts cached by FCrashContext::Initialize for the life of the process.
    struct FCrashMachineFacts
    {
        FString BaseDir;
        FString AccountId;
        FString MachineId;
        FString OSLabel;
        FString OSVersion;
        int32 NumberOfCores = 0;
        int32 NumberOfLogicalProcessors = 0;
        FString CPUVendor;
        FString CPUBrand;
        FString PrimaryGPUBrand;
        FString UserName;
        // Set last in Initialize, so a true value means every field above has been filled.
        bool bInitialized = false;
    };

    // A function-local static shared by every FCrashContext; Serialize reads whatever it holds,
    // which is empty strings and zero counts before Initialize.
    FCrashMachineFacts& MachineFacts()
    {
        static FCrashMachineFacts Facts;
        return Facts;
    }

    // One text buffer for every FCrashContext; ResetBuffer empties it but keeps its capacity for
    // the next serialization.
    FString& SharedBuffer()
    {
        static FString Buffer;
        return Buffer;
    }

    // The Windows locale id of the active culture; 0 while the culture service is not ready.
    uint32 ActiveCultureLCID()
    {
        FCultureService* Service = FCultureService::Get();
        if (Service == nullptr || !Service->IsReady())
        {
            return 0;
        }
        const FCulturePtr Culture = Service->GetActiveCulture();
        return Culture ? Culture->GetLCID() : 0;
    }
}

// CommonBuffer always points at the shared buffer; space is reserved only while its capacity is
// below SharedBufferCapacity, so a second context does not grow it again.
FCrashContext::FCrashContext()
    : CommonBuffer(&SharedBuffer())
{
    if (CommonBuffer->GetCharArray().Max() < SharedBufferCapacity)
    {
        CommonBuffer->Reserve(SharedBufferCapacity - 1);
    }
}

void FCrashContext::Initialize()
{
    FCrashMachineFacts& Facts = MachineFacts();
    // Runs once per process; later calls return at once and keep the first answers.
    if (Facts.bInitialized)
    {
        return;
    }
    Facts.BaseDir = FPlatformProcess::GetExecutableDir();
    Facts.AccountId = FPlatformMisc::GetStoredAccountId();
    Facts.MachineId = FPlatformMisc::GetMachineGuid().ToString(EGuidFormats::Digits);
    FPlatformMisc::GetOSVersionTexts(Facts.OSLabel, Facts.OSVersion);
    Facts.NumberOfCores = FPlatformMisc::NumberOfCores();
    SYSTEM_INFO SystemInfo;
    GetSystemInfo(&SystemInfo);
    // dwNumberOfProcessors counts logical processors, so with hyperthreading it can exceed
    // NumberOfCores.
    Facts.NumberOfLogicalProcessors = static_cast<int32>(SystemInfo.dwNumberOfProcessors);
    Facts.CPUVendor = FPlatformMisc::GetCPUVendor();
    Facts.CPUBrand = FPlatformMisc::GetCPUBrandName();
    Facts.PrimaryGPUBrand = FPlatformMisc::GetPrimaryDisplayAdapterName();
    Facts.UserName = FPlatformProcess::GetLoginName(true);
    Facts.bInitialized = true;
}

bool FCrashContext::IsInitialized()
{
    return MachineFacts().bInitialized;
}

void FCrashContext::AddHeader() const
{
    // Opens the description element that Serialize closes after the last memory property.
    CommonBuffer->Append(TEXT("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    CommonBuffer->Append(TEXT("<RuntimeCrashDescription>\r\n"));
    AddProperty(TEXT("Version"), TEXT("1"));
}

// Writes one element and a line break. For example, name "UserName" with value "a<b" appends
// "<UserName>a&lt;b</UserName>" plus CRLF, and a null value gives an empty element. The name
// itself is written unescaped.
void FCrashContext::AddProperty(const TCHAR* PropertyName, const TCHAR* PropertyValue) const
{
    FString& Buffer = *CommonBuffer;
    Buffer.AppendChar(TEXT('<'));
    Buffer.Append(PropertyName);
    Buffer.AppendChar(TEXT('>'));
    // Values are escaped: a command line, a failure text or a user name can hold markup.
    for (const TCHAR* Cursor = PropertyValue ? PropertyValue : TEXT(""); *Cursor; ++Cursor)
    {
        switch (*Cursor)
        {
        case TEXT('&'): Buffer.Append(TEXT("&amp;")); break;
        case TEXT('<'): Buffer.Append(TEXT("&lt;")); break;
        case TEXT('>'): Buffer.Append(TEXT("&gt;")); break;
        case TEXT('"'): Buffer.Append(TEXT("&quot;")); break;
        case TEXT('\''): Buffer.Append(TEXT("&apos;")); break;
        default: Buffer.AppendChar(*Cursor); break;
        }
    }
    Buffer.Append(TEXT("</"));
    Buffer.Append(PropertyName);
    Buffer.Append(TEXT(">\r\n"));
}

void FCrashContext::Serialize()
{
    // Serialize only appends, so a second call without ResetBuffer leaves two descriptions in the
    // buffer.
    const FCrashMachineFacts& Facts = MachineFacts();
    // One scratch array serves every number; AddProperty copies it out before the next Snprintf
    // overwrites it.
    TCHAR Number[64];

    AddHeader();
    FCharStringOps::Snprintf(Number, 64, TEXT("%u"), static_cast<uint32>(GetCurrentProcessId()));
    AddProperty(TEXT("ProcessId"), Number);
    TCHAR GameName[128];
    FCharStringOps::Snprintf(GameName, 128, TEXT("VT4-%s"), GProcessGameName);
    AddProperty(TEXT("GameName"), GameName);
    AddProperty(TEXT("PlatformName"), TEXT("VidadovEdOzizuv"));
    AddProperty(TEXT("EngineMode"), GRunningCommandlet ? TEXT("Commandlet") : TEXT("Game"));
    TCHAR EngineVersion[256];
    FCharStringOps::Snprintf(EngineVersion, 256, TEXT("4.7.3-2479750+%s"), *GCurrentEngineVersion.Branch);
    AddProperty(TEXT("EngineVersion"), EngineVersion);
    // Empty until the command line has been set.
    AddProperty(TEXT("CommandLine"), FCommandLine::IsInitialized() ? FCommandLine::Get() : TEXT(""));
    FCharStringOps::Snprintf(Number, 64, TEXT("%u"), ActiveCultureLCID());
    AddProperty(TEXT("LanguageLCID"), Number);
    AddProperty(TEXT("IsVT4Release"), TEXT("1"));
    AddProperty(TEXT("BaseDir"), Facts.BaseDir);
    AddProperty(TEXT("MachineId"), Facts.MachineId);
    AddProperty(TEXT("TarnwellAccountId"), Facts.AccountId);
    // These three are always written empty.
    AddProperty(TEXT("CallStack"), TEXT(""));
    AddProperty(TEXT("SourceContext"), TEXT(""));
    AddProperty(TEXT("UserDescription"), TEXT(""));
    AddProperty(TEXT("ErrorMessage"), GLastFailureMessage);
    FCharStringOps::Snprintf(Number, 64, TEXT("%d"), Facts.NumberOfCores);
    AddProperty(TEXT("Misc.NumberOfCores"), Number);
    FCharStringOps::Snprintf(Number, 64, TEXT("%d"), Facts.NumberOfLogicalProcessors);
    AddProperty(TEXT("Misc.NumberOfCoresIncludingHyperthreads"), Number);
    AddProperty(TEXT("Misc.Is64bitOperatingSystem"), TEXT("1"));
    AddProperty(TEXT("Misc.CPUVendor"), Facts.CPUVendor);
    AddProperty(TEXT("Misc.CPUBrand"), Facts.CPUBrand);
    AddProperty(TEXT("Misc.PrimaryGPUBrand"), Facts.PrimaryGPUBrand);
    TCHAR OSVersion[512];
    // Label and version are joined as "label, version".
    FCharStringOps::Snprintf(OSVersion, 512, TEXT("%s, %s"), *Facts.OSLabel, *Facts.OSVersion);
    AddProperty(TEXT("Misc.OSVersion"), OSVersion);

    const FSystemMemoryConstants& Memory = FPlatformMemory::GetConstants();
    // Memory values come from the cached totals, which GetConstants fills on first use.
    FCharStringOps::Snprintf(Number, 64, TEXT("%llu"), static_cast<unsigned long long>(Memory.TotalPhysical));
    AddProperty(TEXT("MemoryStats.TotalPhysical"), Number);
    FCharStringOps::Snprintf(Number, 64, TEXT("%llu"), static_cast<unsigned long long>(Memory.TotalVirtual));
    AddProperty(TEXT("MemoryStats.TotalVirtual"), Number);
    FCharStringOps::Snprintf(Number, 64, TEXT("%llu"), static_cast<unsigned long long>(Memory.PageSize));
    AddProperty(TEXT("MemoryStats.PageSize"), Number);
    FCharStringOps::Snprintf(Number, 64, TEXT("%u"), Memory.TotalPhysicalGB);
    AddProperty(TEXT("MemoryStats.TotalPhysicalGB"), Number);

    CommonBuffer->Append(TEXT("</RuntimeCrashDescription>\r\n"));
    CommonBuffer->Append(TEXT("<PlatformSpecificProperties>\r\n"));
    // Platform properties follow in their own element after the description is closed.
    AddPlatformProperties();
    CommonBuffer->Append(TEXT("</PlatformSpecificProperties>\r\n"));
}

void FCrashContext::AddPlatformProperties() const
{
    AddProperty(TEXT("Platform.IsRunningWindows"), TEXT("1"));
}

const FString& FCrashContext::GetBuffer()
{
    return SharedBuffer();
}

void FCrashContext::ResetBuffer()
{
    // The length drops to zero while the current allocation is kept as slack.
    SharedBuffer().Empty(SharedBuffer().GetCharArray().Max());
}

bool WriteMinidump(const TCHAR* FileName, LPEXCEPTION_POINTERS ExceptionInfo)
{
    // CREATE_ALWAYS replaces any file at the path, and share mode 0 keeps others from opening it
    // while the dump is written.
    HANDLE File = CreateFileW(FileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (File == INVALID_HANDLE_VALUE)
    {
        return false;
    }

    MINIDUMP_EXCEPTION_INFORMATION DumpExceptionInfo;
    // The exception is recorded as raised on the calling thread.
    DumpExceptionInfo.ThreadId = GetCurrentThreadId();
    DumpExceptionInfo.ExceptionPointers = ExceptionInfo;
    // FALSE because the exception pointers are addresses in this process.
    DumpExceptionInfo.ClientPointers = FALSE;

    // The stream carries the whole shared buffer once this call has appended to it.
    FCrashContext CrashContext;
    CrashContext.Serialize();

    // The stream holds the text only: not its terminator, not the buffer's spare capacity.
    const FString& Text = FCrashContext::GetBuffer();
    MINIDUMP_USER_STREAM CrashContextStream;
    CrashContextStream.Type = 0x10000;
    // BufferSize is in bytes: 1000 characters of two-byte TCHAR give 2000.
    CrashContextStream.BufferSize = static_cast<ULONG>(Text.Len() * sizeof(TCHAR));
    CrashContextStream.Buffer = const_cast<TCHAR*>(*Text);
    MINIDUMP_USER_STREAM_INFORMATION UserStreams;
    UserStreams.UserStreamCount = 1;
    UserStreams.UserStreamArray = &CrashContextStream;

    // Exception information goes in only when the caller has some, so a dump can also be written
    // without an exception.
    const BOOL bWritten = MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), File, MiniDumpNormal,
        ExceptionInfo != nullptr ? &DumpExceptionInfo : nullptr, &UserStreams, nullptr);
    // The file is closed whether or not the dump was written.
    CloseHandle(File);
    return bWritten == TRUE;
}
