// Child processes, running programs, the library search path and the shader cache clean-up.
//
// A child is started with posix_spawn and an argument vector split from the parameter text
// by the Windows command-line rules, never through a shell, so no character of the text can
// start another command. Every descriptor above standard error is closed in the child: it
// inherits standard input and the output pipe it was given, nothing else.
#include "HAL/PlatformProcess.h"

#include "Containers/Array.h"
#include "Containers/String.h"
#include "Containers/StringConv.h"
#include "HAL/PlatformDirectoryRules.h"
#include "Misc/CommandLine.h"
#include "Misc/Parser.h"
#include "Kernel32Modules.h"
#include "Win32Kernel.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <string>
#include <unistd.h>
#include <vector>

extern char** environ;

bool GIsFirstInstance = true;

struct FProcHandle::FState
{
    pid_t ProcessId = 0;
    std::atomic<bool> bEnded{false};
};

namespace
{
    std::string ToUtf8(const FString& Text)
    {
        const FWideToUtf8 Utf8(*Text, Text.Len(), 1);
        return std::string(Utf8.Get(), static_cast<std::size_t>(Utf8.Length()));
    }

    // Splits a command-line text into arguments: blanks and tabs separate them outside
    // double quotes; 2n backslashes before a quote give n backslashes and the quote toggles
    // quoting, 2n+1 give n backslashes and a literal quote; "" inside quotes is a literal
    // quote; other backslashes are kept.
    TArray<FString> SplitArguments(const TCHAR* Text)
    {
        TArray<FString> Arguments;
        if (!Text)
        {
            return Arguments;
        }
        const TCHAR* At = Text;
        while (*At)
        {
            while (*At == ' ' || *At == '\t')
            {
                ++At;
            }
            if (!*At)
            {
                break;
            }
            FString Argument;
            bool bQuoted = false;
            while (*At && (bQuoted || (*At != ' ' && *At != '\t')))
            {
                if (*At == '\\')
                {
                    int32 Backslashes = 0;
                    while (*At == '\\')
                    {
                        ++Backslashes;
                        ++At;
                    }
                    if (*At == '"')
                    {
                        for (int32 Index = 0; Index < Backslashes / 2; ++Index)
                        {
                            Argument.AppendChar('\\');
                        }
                        if (Backslashes % 2 == 1)
                        {
                            Argument.AppendChar('"');
                            ++At;
                        }
                    }
                    else
                    {
                        for (int32 Index = 0; Index < Backslashes; ++Index)
                        {
                            Argument.AppendChar('\\');
                        }
                    }
                }
                else if (*At == '"')
                {
                    if (bQuoted && At[1] == '"')
                    {
                        Argument.AppendChar('"');
                        At += 2;
                    }
                    else
                    {
                        bQuoted = !bQuoted;
                        ++At;
                    }
                }
                else
                {
                    Argument.AppendChar(*At++);
                }
            }
            Arguments.Add(Argument);
        }
        return Arguments;
    }

    // Nice values for the priority classes: high, above normal, normal, below normal, idle.
    int NiceForPriorityModifier(int32 PriorityModifier)
    {
        if (PriorityModifier > 1) return -10;
        if (PriorityModifier == 1) return -5;
        if (PriorityModifier == 0) return 0;
        if (PriorityModifier == -1) return 5;
        return 19;
    }
}

FProcHandle FWindowsPlatformProcess::CreateProc(const TCHAR* URL, const TCHAR* Parms, bool bLaunchDetached, bool /*bLaunchHidden*/,
    bool /*bLaunchReallyHidden*/, uint32* OutProcessId, int32 PriorityModifier, const TCHAR* OptionalWorkingDirectory,
    int32 PipeWriteChild)
{
    FProcHandle Handle;
    if (OutProcessId)
    {
        *OutProcessId = 0;
    }
    if (!URL || !*URL)
    {
        return Handle;
    }
    const std::string Program = ToUtf8(FString(URL).Replace(TEXT("\\"), TEXT("/")));
    std::vector<std::string> Arguments;
    Arguments.push_back(Program);
    for (const FString& Argument : SplitArguments(Parms))
    {
        Arguments.push_back(ToUtf8(Argument));
    }
    std::vector<char*> Argv;
    for (std::string& Argument : Arguments)
    {
        Argv.push_back(Argument.data());
    }
    Argv.push_back(nullptr);

    posix_spawn_file_actions_t Actions;
    posix_spawnattr_t Attributes;
    posix_spawn_file_actions_init(&Actions);
    posix_spawnattr_init(&Attributes);
    if (PipeWriteChild >= 0)
    {
        posix_spawn_file_actions_adddup2(&Actions, PipeWriteChild, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&Actions, PipeWriteChild, STDERR_FILENO);
    }
    posix_spawn_file_actions_addclosefrom_np(&Actions, STDERR_FILENO + 1);
    std::string WorkingDirectory;
    if (OptionalWorkingDirectory && *OptionalWorkingDirectory)
    {
        WorkingDirectory = ToUtf8(OptionalWorkingDirectory);
        posix_spawn_file_actions_addchdir_np(&Actions, WorkingDirectory.c_str());
    }
    if (bLaunchDetached)
    {
        posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETSID);
    }
    pid_t ProcessId = 0;
    const int Result = posix_spawn(&ProcessId, Program.c_str(), &Actions, &Attributes, Argv.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    posix_spawnattr_destroy(&Attributes);
    if (Result != 0)
    {
        return Handle;
    }
    // Raising the priority needs privileges the program may lack; the child then runs at
    // normal priority.
    setpriority(PRIO_PROCESS, static_cast<id_t>(ProcessId), NiceForPriorityModifier(PriorityModifier));
    Handle.State = new FProcHandle::FState();
    Handle.State->ProcessId = ProcessId;
    if (OutProcessId)
    {
        *OutProcessId = static_cast<uint32>(ProcessId);
    }
    return Handle;
}

bool FWindowsPlatformProcess::IsProcRunning(FProcHandle& ProcessHandle)
{
    FProcHandle::FState* State = ProcessHandle.State;
    if (!State || State->bEnded.load(std::memory_order_acquire))
    {
        return false;
    }
    int Status = 0;
    const pid_t Waited = waitpid(State->ProcessId, &Status, WNOHANG);
    if (Waited == 0)
    {
        return true;
    }
    // Ended (and now reaped), or no longer a child of ours: either way not running.
    State->bEnded.store(true, std::memory_order_release);
    return false;
}

void FWindowsPlatformProcess::CloseProc(FProcHandle& ProcessHandle)
{
    delete ProcessHandle.State;
    ProcessHandle.State = nullptr;
}

bool FWindowsPlatformProcess::IsApplicationRunning(const TCHAR* ProcName)
{
    if (!ProcName)
    {
        return false;
    }
    // Linux executables carry no ".exe": the name is compared without it.
    FString Name = ProcName;
    const int32 ExeAt = Name.Find(TEXT(".exe"), ESearchCase::IgnoreCase, ESearchDir::FromEnd);
    if (ExeAt != INDEX_NONE && ExeAt == Name.Len() - 4)
    {
        Name = Name.Left(ExeAt);
    }
    const std::string Wanted = ToUtf8(Name);
    DIR* Processes = opendir("/proc");
    if (!Processes)
    {
        return false;
    }
    bool bFound = false;
    while (const dirent* Entry = readdir(Processes))
    {
        if (Entry->d_name[0] < '1' || Entry->d_name[0] > '9')
        {
            continue;
        }
        char LinkPath[300];
        char Target[4096];
        std::snprintf(LinkPath, sizeof(LinkPath), "/proc/%s/exe", Entry->d_name);
        const ssize_t Length = readlink(LinkPath, Target, sizeof(Target) - 1);
        if (Length <= 0)
        {
            continue;
        }
        Target[Length] = 0;
        // A replaced executable shows as "<path> (deleted)".
        if (char* Deleted = std::strstr(Target, " (deleted)"); Deleted && Deleted[10] == 0)
        {
            *Deleted = 0;
        }
        const char* Slash = std::strrchr(Target, '/');
        if (Wanted == (Slash ? Slash + 1 : Target))
        {
            bFound = true;
            break;
        }
    }
    closedir(Processes);
    return bFound;
}

void* FWindowsPlatformProcess::GetDllHandle(const TCHAR* Filename)
{
    return Filename ? LoadLibraryW(Filename) : nullptr;
}

void FWindowsPlatformProcess::FreeDllHandle(void* DllHandle)
{
    if (DllHandle)
    {
        FreeLibrary(DllHandle);
    }
}

void* FWindowsPlatformProcess::GetDllExport(void* DllHandle, const TCHAR* ProcName)
{
    if (!DllHandle || !ProcName)
    {
        return nullptr;
    }
    // Export names are ASCII; a longer or non-ASCII name matches nothing.
    char Name[256];
    int32 Length = 0;
    for (; ProcName[Length] != 0; ++Length)
    {
        if (Length + 1 >= int32(sizeof(Name)) || ProcName[Length] >= 0x80)
        {
            return nullptr;
        }
        Name[Length] = static_cast<char>(ProcName[Length]);
    }
    Name[Length] = 0;
    return reinterpret_cast<void*>(GetProcAddress(DllHandle, Name));
}

int32 FWindowsPlatformProcess::ReadBinaryApiVersion(const TCHAR* /*Filename*/)
{
    return -1;
}

void FWindowsPlatformProcess::PrependDllSearchDirectory(const TCHAR* Directory)
{
    if (!Directory)
    {
        return;
    }
    FString OldPath;
    if (const char* Path = std::getenv("PATH"))
    {
        OldPath = FString(FUtf8ToWide(Path).Get());
    }
    const FString NewPath = PlatformDirectoryRules::PrependSearchDirectory(Directory, OldPath);
    setenv("PATH", ToUtf8(NewPath).c_str(), 1);
}

void FWindowsPlatformProcess::CleanShaderCaches()
{
    if (GIsFirstInstance && !FParser::Param(FCommandLine::Get(), TEXT("Multiprocess")))
    {
        DeleteShaderWorkDir();
    }
}

void FWindowsPlatformProcess::SetCurrentThreadAffinity(uint64 AffinityMask)
{
    if (AffinityMask != ~static_cast<uint64>(0))
    {
        SetThreadAffinityMask(GetCurrentThread(), static_cast<DWORD_PTR>(AffinityMask));
    }
}
