// Start-up and shutdown hooks, install commands, message pumping, the exit request, the
// console control handler, the clipboard and the small services of the platform class.
#include "Windows/WindowsPlatformMisc.h"

#include "Containers/String.h"
#include "CoreGlobals.h"
#include "HAL/OutputDevices.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformUrl.h"
#include "HAL/StackWalker.h"
#include "Internationalization/Text.h"
#include "Logging/LogMacros.h"
#include "Misc/AppInfo.h"
#include "Misc/AutomationTest.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigHierarchy.h"
#include "Misc/FatalError.h"
#include "Misc/Guid.h"
#include "Misc/LogRedirector.h"
#include "Misc/MessageDialog.h"
#include "Misc/Parser.h"
#include "Modules/ModuleManager.h"
#include "Windows/WindowsPlatformCrashContext.h"
#include "Win32Com.h"
#include "Win32Guid.h"
#include "Win32System.h"
#include "Win32User.h"

#include <cstring>

VT_DEFINE_LOG_CATEGORY_STATIC(LogWindowsMisc, Log, VeryVerbose)

bool GPumpingMessagesOutsideOfMainLoop = false;

namespace
{
    // The handler that was installed before PureCallHandler; it is called when a pure call
    // re-enters the handler.
    _purecall_handler PreviousPureCallHandler = nullptr;
    // Set on the first pure call, so a second call made while reporting goes to the previous
    // handler and does not open another dialog.
    bool bPureCallEntered = false;

    // The value GetAudioVolumeMultiplier returns: 1 while this process owns the foreground window,
    // otherwise the unfocused multiplier.
    float AudioVolumeMultiplier = 1.0f;
    // Starts at 0 and is read from the Audio section of the engine config the first time messages
    // are pumped while the process is in the background.
    float UnfocusedVolumeMultiplier = 0.0f;
    bool bUnfocusedVolumeMultiplierRead = false;

    // The program's registration with the game explorer.
    // {3D0E2A51-7C6B-4E1F-9A84-52B1C7E0D316}
    GUID GameExplorerInstanceGuid = { 0x3D0E2A51, 0x7C6B, 0x4E1F, { 0x9A, 0x84, 0x52, 0xB1, 0xC7, 0xE0, 0xD3, 0x16 } };

    void PureCallHandler()
    {
        // A re-entered call goes only to the previous handler, if one exists, and returns without
        // raising a second fatal error.
        if (bPureCallEntered)
        {
            if (PreviousPureCallHandler)
            {
                PreviousPureCallHandler();
            }
            return;
        }
        bPureCallEntered = true;
        // The dialog is shown only while the application is running; the fatal error is raised in
        // both cases.
        if (GIsRunning)
        {
            FMessageDialog::Open(EMessageDialogKind::Ok,
                VT_LOCTEXT("Core", "PureVirtualFunctionCalledWhileRunningApp",
                    "Pure virtual function being called while application was running (GIsRunning == 1)."));
        }
        VT_FATAL_ERROR(TEXT("Pure virtual function being called"));
    }

    // The stack walker reloads its module list before its next walk.
    void OnModulesChanged(FName, EModuleChange)
    {
        FStackWalker::MarkModulesDirty();
    }

    void ShowGameExplorerMessage(const TCHAR* Key, const TCHAR* Source)
    {
        // Builds the dialog text from Key in the WindowsPlatform namespace, with Source as its
        // text.
        FMessageDialog::Open(EMessageDialogKind::Ok, FText::CreateLocalizedText(Source, TEXT("WindowsPlatform"), Key));
    }

    // True when the foreground window belongs to this process; with no foreground window the id
    // stays 0, which never equals the current process id.
    bool IsForegroundProcess()
    {
        DWORD ForegroundProcess = 0;
        GetWindowThreadProcessId(GetForegroundWindow(), &ForegroundProcess);
        return ForegroundProcess == GetCurrentProcessId();
    }

    void LoadModuleByName(const TCHAR* Name)
    {
        // The interface is not kept: a module that is missing is the module manager's to report.
        FModuleManager::Get().LoadModule(FName(Name));
    }
}

void FWindowsPlatformMisc::EarlyPlatformSetup()
{
    FCrashContext::Initialize();
    // The handler returned by _set_purecall_handler is kept for PureCallHandler's re-entry path.
    PreviousPureCallHandler = _set_purecall_handler(&PureCallHandler);

    // A screen smaller than 640 by 480 in either direction posts a quit and sets GExitRequested;
    // the exit is left to the main loop.
    if (GetSystemMetrics(SM_CXSCREEN) < 640 || GetSystemMetrics(SM_CYSCREEN) < 480)
    {
        FMessageDialog::Open(EMessageDialogKind::Ok,
            VT_LOCTEXT("Launch", "Error_ResolutionTooLow", "The current resolution is too low to run this game."));
        PostQuitMessage(0);
        GExitRequested = true;
    }
}

// Raises the system timer resolution to 1 ms, and keeps the stack walker's module list current by
// marking it dirty on every module change.
void FWindowsPlatformMisc::PlatformSetup()
{
    // The period is never ended: it holds for the life of the process.
    timeBeginPeriod(1);
    FModuleManager::Get().OnModulesChanged().AddStatic(&OnModulesChanged);
}

// False means the program should quit: -firstinstall was given, a game explorer command ran, or
// parental controls refused access. Because of the short circuit, no game explorer command runs
// after -firstinstall.
bool FWindowsPlatformMisc::RunInstallCommands()
{
    return HandleFirstInstallSwitch() && RunGameExplorerCommands();
}

// With -firstinstall, flushes the log and, if present, the config, then returns false so the
// caller stops; otherwise returns true.
bool FWindowsPlatformMisc::HandleFirstInstallSwitch()
{
    if (!FCommandLine::IsInitialized() || !FParser::Param(FCommandLine::Get(), TEXT("firstinstall")))
    {
        return true;
    }
    GLogRedirector->Flush();
    if (GConfig)
    {
        GConfig->Flush(false, FString());
    }
    return false;
}

bool FWindowsPlatformMisc::RunGameExplorerCommands()
{
    const TCHAR* CommandLine = FCommandLine::IsInitialized() ? FCommandLine::Get() : TEXT("");
    TCHAR ExecutablePath[260] = {};
    // At most 259 characters are written into the zeroed 260-element buffer, so its last element
    // stays zero.
    GetModuleFileNameW(nullptr, reinterpret_cast<LPWSTR>(ExecutablePath), 259);

    const HRESULT InitResult = CoInitialize(nullptr);
    // S_FALSE means COM was already initialized on this thread; both results are matched by the
    // CoUninitialize below.
    if (InitResult != S_OK && InitResult != S_FALSE)
    {
        return false;
    }

    IGameExplorer* GameExplorer = nullptr;
    // A failed creation leaves GameExplorer null; each later use checks for this, and access stays
    // TRUE when there is no explorer.
    CoCreateInstance(CLSID_GameExplorer, nullptr, CLSCTX_INPROC_SERVER, IID_IGameExplorer, reinterpret_cast<LPVOID*>(&GameExplorer));

    BOOL bHasAccess = TRUE;
    BSTR ExecutablePathText = SysAllocString(reinterpret_cast<const WCHAR*>(ExecutablePath));
    if (GameExplorer)
    {
        GameExplorer->VerifyAccess(ExecutablePathText, &bHasAccess);
    }

    // bAnswer stays false whenever an install or uninstall command ran, so the program quits after
    // showing its message.
    bool bAnswer = false;
    bool bCommandRan = true;
    if (FParser::Param(CommandLine, TEXT("installge")))
    {
        if (bHasAccess && GameExplorer)
        {
            BSTR InstallDirectory = SysAllocString(reinterpret_cast<const WCHAR*>(FPlatformProcess::GetExecutableDir()));
            // -allusers selects the all-users scope; otherwise the game is registered for the
            // current user only.
            const GAME_INSTALL_SCOPE Scope = FParser::Param(CommandLine, TEXT("allusers")) ? GIS_ALL_USERS : GIS_CURRENT_USER;
            const HRESULT AddResult = GameExplorer->AddGame(ExecutablePathText, InstallDirectory, Scope, &GameExplorerInstanceGuid);
            SysFreeString(InstallDirectory);
            if (FAILED(AddResult))
            {
                ShowGameExplorerMessage(TEXT("GameExplorerInstallationFailed"), TEXT("GameExplorer installation was a failure, quitting now."));
            }
            else
            {
                // The play and support task shortcuts need the shell-link objects, which this
                // system does not provide: without them the installation counts as failed.
                ShowGameExplorerMessage(TEXT("GameExplorerInstallationFailed"), TEXT("GameExplorer installation was a failure, quitting now."));
            }
        }
        else
        {
            ShowGameExplorerMessage(TEXT("GameExplorerInstallationFailedDoToAccessPermissions"),
                TEXT("GameExplorer installation failed because you don't have access (check parental control levels and that you are running XP). You should not need Admin access"));
        }
    }
    else if (FParser::Param(CommandLine, TEXT("uninstallge")))
    {
        if (GameExplorer)
        {
            if (SUCCEEDED(GameExplorer->RemoveGame(GameExplorerInstanceGuid)))
            {
                ShowGameExplorerMessage(TEXT("GameExplorerUninstallationSuccessful"), TEXT("GameExplorer uninstallation was successful, quitting now."));
            }
            else
            {
                ShowGameExplorerMessage(TEXT("GameExplorerUninstallationFailed"), TEXT("GameExplorer uninstallation was a failure, quitting now."));
            }
        }
        else
        {
            ShowGameExplorerMessage(TEXT("GameExplorerUninstallationFailedDoToNotRunningVista"),
                TEXT("GameExplorer uninstallation failed because you are probably not running Vista."));
        }
    }
    else
    {
        bCommandRan = false;
    }

    SysFreeString(ExecutablePathText);
    if (GameExplorer)
    {
        GameExplorer->Release();
    }
    CoUninitialize();

    // With no command, the run goes on only if VerifyAccess allowed it; otherwise a
    // parental-control message is shown and false is returned.
    if (!bCommandRan)
    {
        if (bHasAccess)
        {
            bAnswer = true;
        }
        else
        {
            FMessageDialog::Open(EMessageDialogKind::Ok,
                VT_LOCTEXT("VantorEd", "Error_ParentalControls", "The current level of parental controls do not allow you to run this game."));
        }
    }
    return bAnswer;
}

// A normal request posts WM_QUIT and sets the flag the main loop checks. A forced one flushes and
// shuts down the log redirector, then ends the process at once, with exit code 3 after a critical
// error and 0 otherwise.
void FWindowsPlatformMisc::RequestExit(bool bForce)
{
    if (!bForce)
    {
        PostQuitMessage(0);
        GExitRequested = true;
        return;
    }
    if (FLogRedirector* Log = GLogRedirector)
    {
        Log->SetCurrentThreadAsMaster();
        Log->Flush();
        Log->Shutdown();
    }
    TerminateProcess(GetCurrentProcess(), GIsCriticalError ? 3 : 0);
}

// Flushes the log, warning and error devices on each console event. If an exit was already
// requested, for example by an earlier event, the process ends immediately; otherwise a normal
// quit is requested. TRUE marks the event as handled.
int32 ConsoleControlHandler(uint32 /*Event*/)
{
    if (FLogRedirector* Log = GLogRedirector)
    {
        Log->Flush();
    }
    if (GWarningContext)
    {
        GWarningContext->Flush();
    }
    if (GErrorDevice)
    {
        GErrorDevice->Flush();
    }
    if (GExitRequested)
    {
        TerminateProcess(GetCurrentProcess(), 0);
    }
    PostQuitMessage(0);
    GExitRequested = true;
    return TRUE;
}

// Launches the batch file only when the run is unattended or automation testing is active,
// AutomatedPerfTesting= is nonzero, and -KillAllPopUpBlockingWindows is present; all three
// conditions must hold.
void FWindowsPlatformMisc::KillPopupsForAutomatedTests()
{
    int32 AutomatedPerfTesting = 0;
    const TCHAR* CommandLine = FCommandLine::IsInitialized() ? FCommandLine::Get() : TEXT("");
    FParser::Value(CommandLine, TEXT("AutomatedPerfTesting="), AutomatedPerfTesting);
    if ((FAppInfo::RunsUnattended() || GAutomationTestingActive) && AutomatedPerfTesting != 0
        && FParser::Param(CommandLine, TEXT("KillAllPopUpBlockingWindows")))
    {
        FPlatformProcess::LaunchURL(TEXT("KillAllPopUpBlockingWindows.bat"), nullptr, nullptr);
    }
}

// D3D11RHI is loaded only when IsWindowsVersionAtLeast(6) holds; OpenGLDrv is loaded in every
// case.
void LoadPlatformRHIModules()
{
    if (FWindowsPlatformMisc::IsWindowsVersionAtLeast(6))
    {
        LoadModuleByName(TEXT("D3D11RHI"));
    }
    LoadModuleByName(TEXT("OpenGLDrv"));
}

void LoadPlatformStartupModules()
{
    LoadModuleByName(TEXT("XAudio2"));
    LoadModuleByName(TEXT("HeadMountedDisplay"));
}

// True when COM is usable on this thread, including when it was already initialized (S_FALSE).
bool FWindowsPlatformMisc::InitComForThread()
{
    const HRESULT Result = CoInitialize(nullptr);
    return Result == S_OK || Result == S_FALSE;
}

// Outside the main loop, only sent messages are handled: PeekMessageW with PM_NOREMOVE and
// PM_QS_SENDMESSAGE dispatches pending sent messages and removes no posted ones. The global flag
// is set around the call and then restored, so nested calls keep the outer value.
void FWindowsPlatformMisc::PumpWindowMessages(bool bFromMainLoop)
{
    if (!bFromMainLoop)
    {
        const bool bWasPumping = GPumpingMessagesOutsideOfMainLoop;
        GPumpingMessagesOutsideOfMainLoop = true;
        MSG Message;
        PeekMessageW(&Message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        GPumpingMessagesOutsideOfMainLoop = bWasPumping;
        return;
    }
    // From the main loop, drains the queue and then sets the audio factor from foreground state.
    GPumpingMessagesOutsideOfMainLoop = false;
    DispatchPendingMessages();

    if (IsForegroundProcess())
    {
        AudioVolumeMultiplier = 1.0f;
    }
    else
    {
        // The flag is set before the read, so the config is consulted at most once, even when
        // GConfig is null at that moment.
        if (!bUnfocusedVolumeMultiplierRead)
        {
            bUnfocusedVolumeMultiplierRead = true;
            if (GConfig)
            {
                GConfig->GetFloat(TEXT("Audio"), TEXT("UnfocusedVolumeMultiplier"), UnfocusedVolumeMultiplier, GEngineIniPath);
            }
        }
        AudioVolumeMultiplier = UnfocusedVolumeMultiplier;
    }
}

void FWindowsPlatformMisc::DispatchPendingMessages()
{
    MSG Message;
    // Drains every queued message, translating key messages into character messages before
    // dispatch.
    while (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&Message);
        DispatchMessageW(&Message);
    }
}

float FWindowsPlatformMisc::GetAudioVolumeMultiplier()
{
    return AudioVolumeMultiplier;
}

// Empties the clipboard, then hands it a moveable block holding the text and a terminating zero as
// CF_UNICODETEXT; a null Text puts an empty string. If the clipboard cannot be opened, nothing
// changes.
void FWindowsPlatformMisc::CopyToClipboard(const TCHAR* Text)
{
    if (!OpenClipboard(GetActiveWindow()))
    {
        return;
    }
    EmptyClipboard();
    // The size counts one extra character for the terminator; "hello" gives 5 characters and 12
    // bytes with two-byte TCHAR.
    const SIZE_T Characters = Text ? static_cast<SIZE_T>(FString(Text).Len()) : 0;
    const SIZE_T Bytes = (Characters + 1) * sizeof(TCHAR);
    HGLOBAL Block = GlobalAlloc(GMEM_MOVEABLE, Bytes);
    if (Block)
    {
        TCHAR* Data = static_cast<TCHAR*>(GlobalLock(Block));
        if (Characters)
        {
            std::memcpy(Data, Text, Characters * sizeof(TCHAR));
        }
        Data[Characters] = 0;
        GlobalUnlock(Block);
        // Once SetClipboardData succeeds, the block belongs to the clipboard and must not be freed
        // here.
        if (SetClipboardData(CF_UNICODETEXT, Block) == nullptr)
        {
            // The clipboard did not take the block: it is still ours.
            VT_LOG(LogWindowsMisc, Error, TEXT("SetClipboardData failed with error code %i"), static_cast<int32>(GetLastError()));
            GlobalFree(Block);
        }
    }
    CloseClipboard();
}

// Prefers CF_UNICODETEXT and falls back to CF_TEXT; OutText is emptied first, so any failure
// leaves it empty.
void FWindowsPlatformMisc::PasteFromClipboard(FString& OutText)
{
    OutText.Empty();
    if (!OpenClipboard(GetActiveWindow()))
    {
        return;
    }
    bool bUnicode = true;
    HANDLE Block = nullptr;
    if (IsClipboardFormatAvailable(CF_UNICODETEXT))
    {
        Block = GetClipboardData(CF_UNICODETEXT);
    }
    else
    {
        bUnicode = false;
        Block = GetClipboardData(CF_TEXT);
    }
    if (Block)
    {
        const void* Data = GlobalLock(Block);
        const SIZE_T Size = GlobalSize(Block);
        if (Data)
        {
            if (bUnicode)
            {
                const TCHAR* Characters = static_cast<const TCHAR*>(Data);
                const SIZE_T Count = Size / sizeof(TCHAR);
                // Reads up to the first zero or the end of the block, whichever comes first.
                for (SIZE_T Index = 0; Index < Count && Characters[Index]; ++Index)
                {
                    OutText.AppendChar(Characters[Index]);
                }
            }
            else
            {
                const unsigned char* Characters = static_cast<const unsigned char*>(Data);
                for (SIZE_T Index = 0; Index < Size && Characters[Index]; ++Index)
                {
                    // ANSI bytes above 127 become '?' and the rest map directly; bytes 0x41 0xE9
                    // give "A?".
                    OutText.AppendChar(Characters[Index] > 127 ? TCHAR('?') : static_cast<TCHAR>(Characters[Index]));
                }
            }
        }
        GlobalUnlock(Block);
    }
    CloseClipboard();
}

// Sends a synthetic relative mouse move of zero distance, which the system counts as user input.
void FWindowsPlatformMisc::SuppressScreenSaver()
{
    INPUT Input;
    std::memset(&Input, 0, sizeof(Input));
    Input.type = INPUT_MOUSE;
    Input.mi.dwFlags = MOUSEEVENTF_MOVE;
    SendInput(1, &Input, sizeof(INPUT));
}

// On failure OutGuid is the default FGuid. Otherwise the 128 bits are packed into four 32-bit
// words: Data1; Data2 in the high half with Data3 in the low half; Data4 bytes 0 to 3; and bytes 4
// to 7, high byte first. Data2 0x1234 with Data3 0xABCD gives 0x1234ABCD.
void FWindowsPlatformMisc::CreateGuid(FGuid& OutGuid)
{
    GUID Guid;
    if (CoCreateGuid(&Guid) != S_OK)
    {
        OutGuid = FGuid();
        return;
    }
    OutGuid = FGuid(Guid.Data1,
        (static_cast<uint32>(Guid.Data2) << 16) | Guid.Data3,
        (static_cast<uint32>(Guid.Data4[0]) << 24) | (static_cast<uint32>(Guid.Data4[1]) << 16) | (static_cast<uint32>(Guid.Data4[2]) << 8) | Guid.Data4[3],
        (static_cast<uint32>(Guid.Data4[4]) << 24) | (static_cast<uint32>(Guid.Data4[5]) << 16) | (static_cast<uint32>(Guid.Data4[6]) << 8) | Guid.Data4[7]);
}

// Goes through WriteToDebugger, which writes the text to standard error as UTF-8.
void FWindowsPlatformMisc::DebugPrint(const TCHAR* Text)
{
    WriteToDebugger(Text);
}

const TCHAR* FWindowsPlatformMisc::FormatSystemError(TCHAR* Buffer, int32 BufferCount, int32 Code)
{
    return GetSystemErrorText(Buffer, BufferCount, Code);
}

const TCHAR* FWindowsPlatformMisc::NativePathSeparator()
{
    return TEXT("\\");
}
