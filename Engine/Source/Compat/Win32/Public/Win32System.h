// The kernel32 and winmm process and system calls the engine's Windows layer makes beyond
// Win32Kernel.h, over Linux: ending the process, the module path, console control events
// over signals, the timer period and the operating-system version.
//
// The version functions report Windows 6.2, build 9200, workstation: the engine's version
// tests take their modern branch. The real system is described by uname and os-release,
// which the engine reads through its own queries.
#pragma once

#include "Win32Kernel.h"

typedef unsigned int UINT;
typedef WCHAR*       LPWSTR;
typedef UINT         MMRESULT;

// The process's id (getpid).
DWORD GetCurrentProcessId();

// Ends the process with ExitCode at once: no exit handlers or destructors run. Process
// must be GetCurrentProcess(); any other handle fails with ERROR_INVALID_HANDLE.
BOOL TerminateProcess(HANDLE Process, UINT ExitCode);

// The running executable's full path (Module must be null), from /proc/self/exe, with
// '/' separators, in Filename of Size characters. Returns the characters written without
// the terminator; a path that does not fit is cut to Size - 1 characters, Size is returned
// and the last error is ERROR_INSUFFICIENT_BUFFER. 0 on failure.
DWORD GetModuleFileNameW(void* Module, LPWSTR Filename, DWORD Size);

// ---------------------------------------------------------------- console control events

constexpr DWORD CTRL_C_EVENT        = 0;
constexpr DWORD CTRL_BREAK_EVENT    = 1;
constexpr DWORD CTRL_CLOSE_EVENT    = 2;
constexpr DWORD CTRL_LOGOFF_EVENT   = 5;
constexpr DWORD CTRL_SHUTDOWN_EVENT = 6;

typedef BOOL (*PHANDLER_ROUTINE)(DWORD CtrlType);

// Adds (bAdd) or removes a handler. SIGINT is delivered as CTRL_C_EVENT, SIGHUP as
// CTRL_CLOSE_EVENT and SIGTERM as CTRL_SHUTDOWN_EVENT; handlers are called most recently
// added first until one answers TRUE. The signals are caught while any handler is
// installed; the handlers run on a thread of the layer's own, never inside the signal
// handler. An event no handler takes gets the signal's default action.
BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE Handler, BOOL bAdd);

// ---------------------------------------------------------------- timer resolution

constexpr MMRESULT TIMERR_NOERROR = 0;
constexpr MMRESULT TIMERR_NOCANDO = 97;

// Linux timers already have sub-millisecond resolution: periods of 1 ms or more are
// accepted and counted; 0 answers TIMERR_NOCANDO.
MMRESULT timeBeginPeriod(UINT Period);
MMRESULT timeEndPeriod(UINT Period);

// ---------------------------------------------------------------- version

struct OSVERSIONINFOEXW
{
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
typedef OSVERSIONINFOEXW* LPOSVERSIONINFOEXW;

constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
constexpr BYTE VER_NT_WORKSTATION = 1;

constexpr DWORD VER_MINORVERSION     = 0x01;
constexpr DWORD VER_MAJORVERSION     = 0x02;
constexpr DWORD VER_BUILDNUMBER      = 0x04;
constexpr DWORD VER_SERVICEPACKMINOR = 0x10;
constexpr DWORD VER_SERVICEPACKMAJOR = 0x20;

constexpr BYTE VER_EQUAL         = 1;
constexpr BYTE VER_GREATER       = 2;
constexpr BYTE VER_GREATER_EQUAL = 3;
constexpr BYTE VER_LESS          = 4;
constexpr BYTE VER_LESS_EQUAL    = 5;

constexpr DWORD ERROR_OLD_WIN_VERSION = 1150;

// dwOSVersionInfoSize must be sizeof(OSVERSIONINFOEXW); otherwise FALSE with
// ERROR_INVALID_PARAMETER.
BOOL GetVersionExW(LPOSVERSIONINFOEXW VersionInfo);

// Records Condition for the field of TypeMask (one VER_ bit) in the mask; three bits per
// field.
ULONGLONG VerSetConditionMask(ULONGLONG ConditionMask, DWORD TypeMask, BYTE Condition);
// Compares the reported version with VersionInfo on the fields of TypeMask, each by its
// condition in ConditionMask (VER_EQUAL when none was set). FALSE with
// ERROR_OLD_WIN_VERSION when a comparison fails.
BOOL VerifyVersionInfoW(LPOSVERSIONINFOEXW VersionInfo, DWORD TypeMask, DWORDLONG ConditionMask);

// The same as GetSystemInfo: the process runs natively.
void GetNativeSystemInfo(LPSYSTEM_INFO SystemInfo);

// ---------------------------------------------------------------- C runtime

// The handler the C++ runtime calls when a pure virtual function is called (it is reached
// through the runtime's own hook, __cxa_pure_virtual). Without a handler the runtime's
// default runs: a message on standard error and std::terminate. Returns the previous one.
typedef void (*_purecall_handler)();
_purecall_handler _set_purecall_handler(_purecall_handler Handler);
_purecall_handler _get_purecall_handler();

// ---------------------------------------------------------------- game explorer

// The game explorer's registration interface. No class is registered for it here, so
// CoCreateInstance of CLSID_GameExplorer answers REGDB_E_CLASSNOTREG, as on a system
// without the component.
#include "Win32Com.h"

enum GAME_INSTALL_SCOPE
{
    GIS_NOT_INSTALLED = 1,
    GIS_CURRENT_USER = 2,
    GIS_ALL_USERS = 3,
};

// {9A5EA990-3034-4D6F-9128-01F3C61022BC}
constexpr CLSID CLSID_GameExplorer = { 0x9A5EA990, 0x3034, 0x4D6F, { 0x91, 0x28, 0x01, 0xF3, 0xC6, 0x10, 0x22, 0xBC } };
// {E7B2FB72-D728-49B3-A5F2-18EBF5F1349E}
constexpr IID IID_IGameExplorer = { 0xE7B2FB72, 0xD728, 0x49B3, { 0xA5, 0xF2, 0x18, 0xEB, 0xF5, 0xF1, 0x34, 0x9E } };

struct IGameExplorer : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE AddGame(BSTR GdfBinaryPath, BSTR GameInstallDirectory, GAME_INSTALL_SCOPE InstallScope, GUID* InstanceId) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveGame(GUID InstanceId) = 0;
    virtual HRESULT STDMETHODCALLTYPE UpdateGame(GUID InstanceId) = 0;
    virtual HRESULT STDMETHODCALLTYPE VerifyAccess(BSTR GdfBinaryPath, BOOL* HasAccess) = 0;
};
