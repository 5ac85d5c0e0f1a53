// Named mutexes, over Linux: a mutex name stands for a pair of lock files in the user runtime
// folder ("$VT_USER_ROOT/Runtime" when that variable is set, else $XDG_RUNTIME_DIR, else
// "/tmp/vantor-<uid>"). Every open handle holds a shared flock on "<name>.lock", so a
// mutex exists exactly while some process has a handle to it, and the kernel drops the
// lock when that process dies; creators check and join under an exclusive flock on
// "<name>.guard", so two creators never both see a new mutex.
//
// Ownership is recursive and per thread, as on the original platform, but it is tracked
// within the process: a wait sees owners in this process only.
#pragma once

#include "Win32Kernel.h"
#include "Win32File.h"

constexpr DWORD ERROR_NOT_OWNER = 288;

// Opens the named mutex, creating it when no process has it open. After a creation the last
// error is ERROR_SUCCESS and the calling thread owns it when bInitialOwner is set; when it
// existed already the last error is ERROR_ALREADY_EXISTS and bInitialOwner is ignored.
// Unnamed mutexes and security attributes are not offered (ERROR_INVALID_PARAMETER); null
// when the lock files cannot be made (ERROR_ACCESS_DENIED).
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES MutexAttributes, BOOL bInitialOwner, LPCWSTR Name);
// Gives up one level of the calling thread's ownership; FALSE with ERROR_NOT_OWNER when the
// thread does not own it. CloseHandle of the last handle closes the lock files.
BOOL ReleaseMutex(HANDLE Mutex);
