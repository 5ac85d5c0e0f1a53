#pragma once

#include "GenericPlatform/GenericPlatformMisc.h"
#include "Containers/Array.h"
#include "Misc/MessageBoxTypes.h"

struct HKEY__;
struct FLinearColor;

struct FWindowsPlatformMisc : public FGenericPlatformMisc
{
    // The debugger output of this platform is standard error.
    static void WriteToDebugger(const TCHAR* Text);
    // Physical processor cores, or logical processors with "usehyperthreading"; at least 1.
    // Counted on first use and kept.
    static int32 NumberOfCores();
    // The system's text for an error code (the last error when Code is 0), cut at its first
    // line break, in Buffer of BufferCount characters; empty when the system has none.
    // Returns Buffer.
    static const TCHAR* GetSystemErrorText(TCHAR* Buffer, int32 BufferCount, int32 Code);

    // Reads a string value (ValueName null: the key's default value) of a registry key below
    // a root key, trying the 32-bit view and then the 64-bit one. The text stops at its first
    // zero character. False when neither view yields the value.
    static bool ReadRegistryString(HKEY__* RootKey, const TCHAR* SubKey, const TCHAR* ValueName, FString& OutValue);
    // Values stored per company (StoreId) and section, under the current user's
    // "Software\<StoreId>\<Section>" key; '/' in StoreId or Section nests keys.
    static bool ReadStoredValue(const FString& StoreId, const FString& SectionName, const FString& KeyName, FString& OutValue);
    // Logs the system's error text and answers false when the value cannot be written.
    static bool SetStoredValue(const FString& StoreId, const FString& SectionName, const FString& KeyName, const FString& Value);
    // The hardware address of the first network adapter that has one (loopback skipped);
    // empty when there is none.
    static TArray<uint8> GetFirstAdapterMacAddress();

    // Start-up: the pure-call handler, then the screen-size check (too small: a message, and
    // the main loop ends at its first check).
    static void EarlyPlatformSetup();
    // Start-up: 1 ms timer period and the module-change watch of the stack walker.
    static void PlatformSetup();
    // The first-install switch, then the game-explorer commands; false means start-up stops.
    static bool RunInstallCommands();
    // False after handling "firstinstall" (log and configuration flushed).
    static bool HandleFirstInstallSwitch();
    // "installge", "uninstallge" and the access check; false means start-up stops.
    static bool RunGameExplorerCommands();
    // Without force: quit message and GExitRequested. With force: the log flushed and torn
    // down, then the process ends (exit code 3 after a fatal error, else 0).
    static void RequestExit(bool bForce);
    // On a fatal error in unattended performance tests: runs "KillAllPopUpBlockingWindows.bat".
    static void KillPopupsForAutomatedTests();
    // True when COM is initialised on the calling thread.
    static bool InitComForThread();
    // From the main loop: dispatches every pending message and sets the audio volume
    // multiplier from the focus. Outside it: delivers only sent messages.
    static void PumpWindowMessages(bool bFromMainLoop);
    static void DispatchPendingMessages();
    // 1.0 while this process owns the foreground window, else "Audio" /
    // "UnfocusedVolumeMultiplier" of the engine configuration.
    static float GetAudioVolumeMultiplier();
    // A clipboard that cannot be opened, or that refuses the text, is logged and left as it is.
    static void CopyToClipboard(const TCHAR* Text);
    // Unicode text, else 8-bit text with bytes above 127 as '?'; empty without text.
    static void PasteFromClipboard(FString& OutText);
    // Resets the system's idle timer.
    static void SuppressScreenSaver();
    static void CreateGuid(FGuid& OutGuid);
    static void DebugPrint(const TCHAR* Text);
    // The system's text for an error code (0: the last error) without line breaks.
    static const TCHAR* FormatSystemError(TCHAR* Buffer, int32 BufferCount, int32 Code);
    // A backslash.
    static const TCHAR* NativePathSeparator();

    static FString GetCPUVendor();
    // Empty when the processor has no brand leaves.
    static FString GetCPUBrandName();
    static int32 GetCPUCacheLineSize();
    // The running system's name and version (cached); see BuildOSVersionTexts.
    static void GetOSVersionTexts(FString& OutLabel, FString& OutSubLabel);
    // Label: the distribution's name (os-release), else the kernel's name; sub-label: the
    // kernel release. Answers error bits: 4 when the system cannot be asked, else 0.
    static int32 BuildOSVersionTexts(FString& OutLabel, FString& OutSubLabel);
    // The first display device attached to the desktop or primary; the generic GPU brand
    // when there is none. Cached.
    static const FString& GetPrimaryDisplayAdapterName();
    // The local machine's "MachineGuid" text; empty when unreadable.
    static FString GetWindowsMachineGuid();
    // Colour of the screen pixel at X, Y; with Gamma above 1 each channel is raised to it.
    static FLinearColor SampleScreenPixel(float X, float Y, float Gamma);
    static bool IsWindowsVersionAtLeast(int32 MajorVersion);

    // Virtual-key codes and their key names: the fixed keys, then the OEM keys whose
    // character on the current keyboard layout is not in the character map (named by that
    // character). Returns the number of entries written, at most MaxMappings.
    static uint32 BuildVirtualKeyMap(uint16* KeyCodes, FString* KeyNames, uint32 MaxMappings);
    // Character codes and their key names: the printable map with upper-case letters only.
    static uint32 BuildCharacterKeyMap(uint16* CharCodes, FString* CharNames, uint32 MaxMappings);

    // A system-modal question on the calling thread; blocks until it is answered. Kinds 1 to
    // 4 are system message boxes; kinds 5 and 6 the dialog with "Yes to All" and "No to
    // All" (6 adds Cancel). Ok, and any other kind, shows OK alone and answers Cancel.
    static EMessageBoxAnswer::Type ShowMessageBox(EMessageBoxKind::Type Kind, const TCHAR* Text, const TCHAR* Caption);
};

// True while PumpWindowMessages peeks outside the main loop; the application defers the
// messages it receives meanwhile.
extern bool GPumpingMessagesOutsideOfMainLoop;

// Console control events (Ctrl+C, close, log-off, shutdown): the first asks the program to
// quit, the second ends it at once with exit code 0.
int32 ConsoleControlHandler(uint32 Event);
// "D3D11RHI" on a system of at least major version 6, then "OpenGLDrv".
void LoadPlatformRHIModules();
// "XAudio2", then "HeadMountedDisplay".
void LoadPlatformStartupModules();
