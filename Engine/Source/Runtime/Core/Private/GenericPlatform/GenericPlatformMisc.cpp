/*
 * Collects the generic platform answers: debugger output, exit requests, discovery of the engine,
 * root and game directories, identifiers kept in the platform's stored values, a device id derived
 * from the network adapter, and fixed answers for the GPU brand, mode names and chunk installing.
 * The directories are computed lazily into function-local statics and depend on each other in
 * order: RootDirectory uses EngineDirectory, and GameDirectory uses RootDirectory. EngineDirectory
 * also changes the working directory to the executable's folder, so relative results resolve from
 * there.
 */
#include "GenericPlatform/GenericPlatformMisc.h"

#include "Containers/String.h"
#include "CoreGlobals.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformDirectoryRules.h"
#include "HAL/FileManager.h"
#include "GenericPlatform/GenericPlatformChunkInstall.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/Paths.h"
#include "Misc/SecureHash.h"

#include <cstdarg>
#include <cstdio>
#include <unistd.h>

// Set by a non-forced RequestExit; being atomic, it can be polled from another thread without a
// data race.
std::atomic<bool> GExitRequested{false};
std::atomic<int32> GRequestedExitErrorLevel{0};

void FGenericPlatformMisc::WriteToDebugger(const TCHAR* Text)
{
    FPlatformMisc::WriteToDebugger(Text);
}

// The arguments are formatted into one string with PrintfV before going to the debugger, so the
// output is written in a single call.
void FGenericPlatformMisc::DebugPrintf(const TCHAR* Format, ...)
{
    va_list Args;
    va_start(Args, Format);
    const FString Text = FString::PrintfV(Format, Args);
    va_end(Args);
    FPlatformMisc::WriteToDebugger(*Text);
}

// A forced exit flushes stdio and then calls _exit, which skips atexit handlers and static
// destructors; the exit code is 3 after a critical error and 0 otherwise. Without force, the only
// effect is that GExitRequested is set, and it is left to the main loop to notice it.
void FGenericPlatformMisc::RequestExit(bool bForce)
{
    if (bForce)
    {
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(GIsCriticalError ? 3 : 0);
    }
    GExitRequested = true;
}

namespace
{
    // The engine folder of an installed engine, tried when the staged tree has none.
    const TCHAR* const InstalledEngineDirectory = TEXT("C:/Program Files/Tarnwell Games/4.7/Engine/");
    // The store and section under which the machine and account identifiers are read and written.
    const TCHAR* const IdentifierStoreId = TEXT("Tarnwell Games");
    const TCHAR* const IdentifierSection = TEXT("Vantor Engine/Identifiers");

    // Only a forward slash counts as the trailing separator here; for example, "Game" becomes
    // "Game/".
    FString WithTrailingSlash(FString Path)
    {
        if (!Path.EndsWith(TEXT("/")))
        {
            Path += TEXT("/");
        }
        return Path;
    }

    bool IsConfigReady()
    {
        return GConfig != nullptr && GConfig->IsReadyForUse();
    }

    // Reports every chunk as present locally and 100 percent complete when progress is asked as a
    // percentage, and 0 for any other progress type. The install speed reads as paused and cannot
    // be changed.
    class FDefaultChunkInstall : public IPlatformChunkInstall
    {
    public:
        EChunkLocation::Type GetChunkLocation(uint32) override { return EChunkLocation::LocalFast; }
        bool GetProgressReportingTypeSupported(EChunkProgressReportingType::Type ReportType) override
        {
            return ReportType == EChunkProgressReportingType::PercentageComplete;
        }
        float GetChunkProgress(uint32, EChunkProgressReportingType::Type ReportType) override
        {
            return ReportType == EChunkProgressReportingType::PercentageComplete ? 100.0f : 0.0f;
        }
        EChunkInstallSpeed::Type GetInstallSpeed() override { return EChunkInstallSpeed::Paused; }
        bool SetInstallSpeed(EChunkInstallSpeed::Type) override { return false; }
        bool PrioritizeChunk(uint32) override { return false; }
        bool DebugStartNextChunk() override { return true; }
        // Every chunk is present already: no completion will ever be reported, so the
        // delegate is not kept.
        bool SetChunkInstallDelegate(uint32, FChunkInstallCompleteDelegate) override { return false; }
        void RemoveChunkInstallDelegate(uint32, FChunkInstallCompleteDelegate) override {}
    };
}

// The result is computed once, on the first call; its side effect of changing to the executable's
// directory happens only then.
const FString& FGenericPlatformMisc::EngineDirectory()
{
    static FString EngineDir;
    if (EngineDir.IsEmpty())
    {
        FPlatformProcess::ChangeToExecutableDir();
        EngineDir = PlatformDirectoryRules::EngineDirectoryFor(FPlatformProcess::GetExecutableDir(), InstalledEngineDirectory);
    }
    return EngineDir;
}

const FString& FGenericPlatformMisc::RootDirectory()
{
    static FString RootDir;
    if (RootDir.IsEmpty())
    {
        // Cached after the first call, so GProcessGameName must already be set by then for the
        // game-binaries rule in RootDirectoryFor to match.
        RootDir = PlatformDirectoryRules::RootDirectoryFor(FPlatformMisc::EngineDirectory(), FPlatformProcess::GetExecutableDir(), GProcessGameName);
    }
    return RootDir;
}

// The result is recomputed whenever config readiness differs from the last computation, so a value
// worked out before the config was loaded is replaced once it is ready. A project file path wins
// over the game name. A name that is empty or "None" falls back to the engine user directory.
const FString& FGenericPlatformMisc::GameDirectory()
{
    static FString GameDir;
    static bool bConfigReadyWhenComputed = false;
    const bool bConfigReady = IsConfigReady();
    if (GameDir.IsEmpty() || bConfigReady != bConfigReadyWhenComputed)
    {
        bConfigReadyWhenComputed = bConfigReady;
        const FString GameName = GProcessGameName;
        if (FPathHelpers::IsProjectFilePathSet())
        {
            GameDir = ProjectGameDirectory();
        }
        else if (!GameName.IsEmpty() && !GameName.Equals(TEXT("None"), ESearchCase::IgnoreCase))
        {
            GameDir = WithTrailingSlash(PlatformDirectoryRules::GameDirectoryFor(FPlatformProcess::GetExecutableDir(), FPlatformMisc::RootDirectory(), GameName));
        }
        else
        {
            // Backslashes become forward slashes before the path is made relative, so that
            // WithTrailingSlash sees the right separator.
            const FString UserDir = FPathHelpers::EngineUserDir().Replace(TEXT("\\"), TEXT("/"));
            GameDir = WithTrailingSlash(IFileManager::Get().ToRelativePath(*UserDir));
        }
    }
    return GameDir;
}

FString FGenericPlatformMisc::ProjectGameDirectory()
{
    const FString Directory = FPathHelpers::GetPath(FPathHelpers::GetProjectFilePath()).Replace(TEXT("\\"), TEXT("/"));
    return WithTrailingSlash(IFileManager::Get().ToRelativePath(*Directory));
}

// Reads the stored id. If it is missing or cannot be parsed, a new one is generated and stored. If
// storing fails, the new GUID is invalidated, so this call returns an invalid GUID and the next
// call tries again. Once a valid GUID is held, it is returned without another read.
FGuid FGenericPlatformMisc::GetMachineGuid()
{
    static FGuid MachineGuid;
    if (!MachineGuid.IsValid())
    {
        FString Stored;
        if (!FPlatformMisc::ReadStoredValue(IdentifierStoreId, IdentifierSection, TEXT("MachineId"), Stored)
            || !FGuid::ParseText(Stored, MachineGuid))
        {
            MachineGuid = FGuid::NewGuid();
            if (!FPlatformMisc::SetStoredValue(IdentifierStoreId, IdentifierSection, TEXT("MachineId"), MachineGuid.ToString(EGuidFormats::Digits)))
            {
                MachineGuid.Invalidate();
            }
        }
    }
    return MachineGuid;
}

FString FGenericPlatformMisc::GetStoredAccountId()
{
    FString AccountId;
    if (!FPlatformMisc::ReadStoredValue(IdentifierStoreId, IdentifierSection, TEXT("AccountId"), AccountId))
    {
        // On a failed read the string is cleared, so any partial output is dropped and the caller
        // gets an empty string.
        AccountId.Empty();
    }
    return AccountId;
}

// Writes two lowercase hex digits per byte with no separators: bytes 0x0A 0x1B give "0a1b". With
// no adapter bytes, the result is empty.
FString FGenericPlatformMisc::GetMacAddressText()
{
    const TArray<uint8> Address = FPlatformMisc::GetFirstAdapterMacAddress();
    FString Text;
    for (int32 Index = 0; Index < Address.Num(); ++Index)
    {
        Text += FString::Printf(TEXT("%02x"), static_cast<uint32>(Address[Index]));
    }
    return Text;
}

FString FGenericPlatformMisc::GetDeviceIdFromMac()
{
    // The id is the MD5 of the MAC text, so machines that report no adapter all get the same id.
    return FMd5Hasher::HashNarrowString(*FPlatformMisc::GetMacAddressText());
}

const TCHAR* FGenericPlatformMisc::GetGenericGPUBrand()
{
    return TEXT("GenericGPUBrand");
}

const TCHAR* FGenericPlatformMisc::GetEngineModeText()
{
    return GRunningCommandlet ? TEXT("Commandlet") : TEXT("Game");
}

const TCHAR* FGenericPlatformMisc::GetBuildPlatformName()
{
    return TEXT("Win32");
}

// One static installer is shared by all callers, and the pointer stays valid for the rest of the
// program.
IPlatformChunkInstall* FGenericPlatformMisc::GetChunkInstaller()
{
    static FDefaultChunkInstall DefaultInstaller;
    return &DefaultInstaller;
}

// Values 1 to 5 map to the names below (for example, 3 gives "Development"); any other value,
// including 0 and negative ones, gives "Unknown".
const TCHAR* BuildConfigurationName(int32 Configuration)
{
    switch (Configuration)
    {
    case 1: return TEXT("Debug");
    case 2: return TEXT("DebugGame");
    case 3: return TEXT("Development");
    case 4: return TEXT("Shipping");
    case 5: return TEXT("Test");
    default: return TEXT("Unknown");
    }
}
