// Process-level services: threads and events, sleeping, the executable's and the user's
// directories, names, libraries, child processes and the shell.
//
// Child processes start through posix_spawn with an argument vector (never a shell); they
// inherit standard input and, when given, a pipe for their output, and no other handle.
// The program is monolithic: libraries are only looked up, never loaded.
#pragma once

#include "CoreTypes.h"
#include "GenericPlatform/GenericPlatformProcess.h"
#include "Containers/Array.h"

class FEvent;
class FString;
class FPlatformThread;

// False in an instance started while another one runs; the launch code sets it from the
// single-instance lock.
extern bool GIsFirstInstance;

struct FWindowsPlatformProcess : public FGenericPlatformProcess
{
    // A new, not yet started thread object.
    static FPlatformThread* CreateThread();
    // A created event, or null when none could be made. With multithreading off the event
    // never blocks.
    static FEvent* CreateSynchEvent(bool bIsManualReset = false);
    // False when the command line holds "nothreading". Decided on the first call made after
    // the command line is stored, and kept for the rest of the run.
    static bool IsMultithreadingAllowed();
    // Sleeps Seconds (whole milliseconds, truncated); the time counts in the calling
    // thread's wait tally.
    static void SleepSeconds(float Seconds);
    static void SleepForever();

    // The directory of the running executable, '/'-separated and ending in '/'; computed
    // once (from /proc/self/exe).
    static const TCHAR* GetExecutableDir();
    // Makes the executable's directory the current directory.
    static void ChangeToExecutableDir();
    // The executable's file name without directory; with bRemoveExtension also without
    // extension. Empty when the executable cannot be found.
    static const TCHAR* ExecutableName(bool bRemoveExtension = true);
    // The user's documents folder ending in '/': "Documents/" under the user root when
    // VT_USER_ROOT is set, else $XDG_DOCUMENTS_DIR, else ~/Documents. Computed once.
    static const FString& GetUserDocumentsDir();
    // The user's local application-data folder ending in '/': "LocalAppData/" under
    // VT_USER_ROOT when set, else $XDG_DATA_HOME, else ~/.local/share. Computed once.
    static const FString& GetUserLocalAppDataDir();
    // The all-users application-data folder followed by "/Tarnwell/": "SharedAppData"
    // under VT_USER_ROOT when set, else the first folder of $XDG_DATA_DIRS, else
    // /usr/local/share. Computed once.
    static const FString& GetSharedAppDataDir();
    // The machine's name, at most 255 characters.
    static const TCHAR* GetHostComputerName();
    // The user's login name, at most 255 characters; with bOnlyAlphaNumeric only its
    // letters and digits.
    static const TCHAR* GetLoginName(bool bOnlyAlphaNumeric = false);
    static const TCHAR* GetBinariesSubdirectory();

    // Nothing is loaded at run time: every module is linked in, so only the libraries the
    // compat layer provides itself (LoadLibraryW) are found.
    static void* GetDllHandle(const TCHAR* Filename);
    static void FreeDllHandle(void* DllHandle);
    static void* GetDllExport(void* DllHandle, const TCHAR* ProcName);
    // The API version stored in a library file; -1 (no library is ever found).
    static int32 ReadBinaryApiVersion(const TCHAR* Filename);
    // Puts the directory first in PATH, removing other entries equal to it ignoring case.
    static void PrependDllSearchDirectory(const TCHAR* Directory);

    // Starts URL with Parms split into arguments as a Windows command line is ("..." groups
    // blanks, \" is a quote). PriorityModifier: >1 high, 1 above normal, 0 normal, -1 below
    // normal, <-1 idle. PipeWriteChild is a file descriptor that receives the child's
    // standard output and error, or -1. The hidden flags have no meaning without a desktop.
    // An empty handle and identifier 0 when the program cannot be started.
    static FProcHandle CreateProc(const TCHAR* URL, const TCHAR* Parms, bool bLaunchDetached, bool bLaunchHidden,
        bool bLaunchReallyHidden, uint32* OutProcessId, int32 PriorityModifier, const TCHAR* OptionalWorkingDirectory,
        int32 PipeWriteChild);
    // True while the process runs; never waits. False for an empty handle.
    static bool IsProcRunning(FProcHandle& ProcessHandle);
    // Releases the handle; the process is neither waited for nor stopped.
    static void CloseProc(FProcHandle& ProcessHandle);
    // True when a process runs whose executable file is named ProcName (".exe" optional),
    // compared with letter case.
    static bool IsApplicationRunning(const TCHAR* ProcName);
    // Removes the shader working directory, in the first instance only and without the
    // "Multiprocess" switch.
    static void CleanShaderCaches();
    // Binds the calling thread to the processors of the mask; all bits set leaves it as it is.
    static void SetCurrentThreadAffinity(uint64 AffinityMask);
    // Opens a URL (with its parameters appended after a blank) through the desktop's opener,
    // "xdg-open", started with the text as its one argument. A text that starts with '-'
    // is refused. OutError (may be null) is emptied, or receives "Failed launching URL".
    static void LaunchURL(const TCHAR* URL, const TCHAR* Parms, FString* OutError);
    // Starts the opener with an argument vector (program first); true when it started.
    typedef bool (*FUrlLauncher)(const TArray<FString>& Arguments);
    // Replaces the opener's launcher (tests record the vector); null restores the real one.
    static void SetUrlLauncher(FUrlLauncher Launcher);
};
