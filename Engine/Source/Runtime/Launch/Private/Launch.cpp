// The main body under the crash guard, the single-instance lock and the minidump name.
#include "Launch.h"
#include "LaunchEngineLoop.h"

#include "Core.h"
#include "Windows/WindowsPlatformCrashContext.h"
#include "Win32Mutex.h"

bool GIsConsoleProgram = false;

namespace
{
    HANDLE GInstanceMutex = nullptr;
}

bool AcquireInstanceMutex(const TCHAR* CommandLine)
{
    TCHAR MutexName[1024];
    FCharStringOps::Strncpy(MutexName, TEXT("VantorEngine4"), 1024);
    HANDLE Mutex = CreateMutexW(nullptr, TRUE, MutexName);
    if (Mutex == nullptr)
    {
        return false;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS && !FParser::Param(CommandLine, TEXT("NEVERFIRST")))
    {
        GInstanceMutex = Mutex;
        return true;
    }
    // A second instance is not refused: it lets go of the name and runs as a later one.
    ReleaseMutex(Mutex);
    CloseHandle(Mutex);
    GInstanceMutex = nullptr;
    return false;
}

bool ReleaseInstanceMutex()
{
    if (GInstanceMutex == nullptr)
    {
        return false;
    }
    const bool bReleased = ReleaseMutex(GInstanceMutex) != FALSE;
    CloseHandle(GInstanceMutex);
    GInstanceMutex = nullptr;
    return bReleased;
}

void OnInvalidCrtParameter(const TCHAR* Expression, const TCHAR* Function, const TCHAR* File, uint32 Line, uintptr_t Reserved)
{
    LowLevelFatalError("LaunchWindows", 83, TEXT("SECURE CRT: Invalid parameter detected.\nExpression: %s Function: %s. File: %s Line: %d\n"),
        Expression ? Expression : TEXT("Unknown"), Function ? Function : TEXT("Unknown"), File ? File : TEXT("Unknown"),
        static_cast<int32>(Line));
}

void SetMinidumpFileName(const TCHAR* LogDirectory)
{
    const FString Name = FString::Printf(TEXT("vantor-v%i-%s.dmp"),
        static_cast<int32>(GCurrentEngineVersion.Changelist & 0x7FFFFFFFu), *FDateTime::Now().ToString(TEXT("%Y.%m.%d-%H.%M.%S")));
    const FString Path = LogDirectory != nullptr
        ? IFileManager::Get().ToExternalWritePath(*FString::Printf(TEXT("%s%s"), LogDirectory, *Name))
        : Name;
    FCharStringOps::Strncpy(GMinidumpFileName, *Path, MAX_MINIDUMP_FILENAME_LENGTH);
}

int32 RunMainBody(const TCHAR* CommandLine)
{
    SetMinidumpFileName(nullptr);

    // The arguments begin after the program path (quoted up to its closing quote, else up
    // to the first blank) and the blanks after it. "-cmd" makes a console program only
    // when its first occurrence lies inside the program path.
    const TCHAR* Arguments = CommandLine;
    if (*Arguments == TEXT('"'))
    {
        ++Arguments;
        while (*Arguments != 0 && *Arguments != TEXT('"'))
        {
            ++Arguments;
        }
        if (*Arguments == TEXT('"'))
        {
            ++Arguments;
        }
    }
    while (*Arguments != 0 && *Arguments != TEXT(' ') && *Arguments != TEXT('\t'))
    {
        ++Arguments;
    }
    while (*Arguments == TEXT(' ') || *Arguments == TEXT('\t'))
    {
        ++Arguments;
    }
    const int32 CmdIndex = FString(CommandLine).Find(TEXT("-cmd"), ESearchCase::IgnoreCase);
    GIsConsoleProgram = CmdIndex != INDEX_NONE && CmdIndex < static_cast<int32>(Arguments - CommandLine);

    int32 ErrorLevel = GMainLoop.PreInitialize(Arguments);
    if (ErrorLevel == 0 && !GExitRequested)
    {
        {
            FProgressScope SlowTask(100.0f, FText::CreateLocalizedText(TEXT("Loading..."), TEXT("EngineInit"), TEXT("EngineInit_Loading")));
            SlowTask.EnterStep(80.0f);
            SlowTask.EnterStep(20.0f);
            ErrorLevel = GMainLoop.Initialize();
        }
        while (!GExitRequested)
        {
            GMainLoop.RunFrame();
        }
    }
    GExitRequested = true;
    GMainLoop.Shutdown();
    if (ErrorLevel == 0)
    {
        ErrorLevel = GRequestedExitErrorLevel;
    }
    return ErrorLevel;
}

int32 RunMainBodyProtected(const TCHAR* CommandLine)
{
    return RunMainBody(CommandLine);
}
