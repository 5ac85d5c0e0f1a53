// Platform-neutral defaults of the platform services; each platform class derives from it.
#pragma once

#include "CoreTypes.h"
#include "Misc/Guid.h"

#include <atomic>

class FString;
class IPlatformChunkInstall;

struct FGenericPlatformMisc
{
    // Writes text to the debugger output.
    static void WriteToDebugger(const TCHAR* Text);
    // Formats with the engine's printf rules and writes the result to the debugger output.
    static void DebugPrintf(const TCHAR* Format, ...);
    // Without force, asks the main loop to end after the current frame. With force, flushes
    // standard output and error and ends the process at once: exit code 3 after a fatal
    // error, else 0.
    static void RequestExit(bool bForce);

    // The engine directory relative to the executable's, ending in '/': "../../../Engine/"
    // when its "Binaries" folder exists (or the installed engine's when only that one has
    // it). Makes the executable's directory the current one. Computed once.
    static const FString& EngineDirectory();
    // The directory that holds the engine and the games, as a full path ending in '/'.
    static const FString& RootDirectory();
    // The game's directory relative to the executable's, ending in '/': from the project
    // file when one is set, else from the game name. Recomputed when the configuration
    // cache becomes ready (or stops being ready).
    static const FString& GameDirectory();
    // The project file's directory, relative, ending in '/'.
    static FString ProjectGameDirectory();

    // The machine's persistent identifier, kept in the stored values; all zero when it
    // could not be stored (the next call tries again).
    static FGuid GetMachineGuid();
    // The stored account identifier; empty when there is none.
    static FString GetStoredAccountId();
    // The first network adapter's address as lower-case hexadecimal, two digits a byte;
    // empty without an adapter.
    static FString GetMacAddressText();
    // MD5 (32 lower-case hexadecimal digits) of GetMacAddressText.
    static FString GetDeviceIdFromMac();
    static const TCHAR* GetGenericGPUBrand();
    // "Commandlet" while a commandlet runs, else "Game".
    static const TCHAR* GetEngineModeText();
    // The platform name that descriptors' platform lists are matched against.
    static const TCHAR* GetBuildPlatformName();
    // The process-wide default chunk installer: every chunk is installed.
    static IPlatformChunkInstall* GetChunkInstaller();

    // The keys of printable characters: the digits, the letters in the chosen cases (both
    // cases name the capital's key) and 26 punctuation and accented characters. Writes at
    // most MaxMappings entries to KeyCodes and KeyNames; returns the number written.
    static uint32 BuildPrintableKeyMap(uint16* KeyCodes, FString* KeyNames, uint32 MaxMappings,
                                       bool bMapUppercaseKeys, bool bMapLowercaseKeys);
};

// The text of a build configuration code: 1 "Debug", 2 "DebugGame", 3 "Development",
// 4 "Shipping", 5 "Test", any other "Unknown".
const TCHAR* BuildConfigurationName(int32 Configuration);

// Set by RequestExit(false); the main loop ends when it is set. Atomic: the console control
// handler sets it from a thread of its own.
extern std::atomic<bool> GExitRequested;
// The error level an orderly exit asked for (0 unless set); the main body returns it when
// start-up itself succeeded.
extern std::atomic<int32> GRequestedExitErrorLevel;
