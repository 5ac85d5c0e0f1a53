/*
 * Implements the thread-local last error, handle validation and reference counting of kernel
 * objects, and WaitForSingleObject, plus helpers for monotonic deadlines and small /proc files. A
 * handle is the object's address. AnyObjectFromHandle refuses null, the two pseudo handles and any
 * object whose Tag is not the live tag, and ObjectFromHandle also checks the kind. CloseHandle
 * drops the handle's reference, and WaitForSingleObject holds a reference of its own while it
 * waits.
 */
#include "KernelObject.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace
{
    // Each thread sees only the last error it set itself; a new thread starts with ERROR_SUCCESS.
    thread_local DWORD GLastError = ERROR_SUCCESS;
}

DWORD GetLastError()
{
    return GLastError;
}

void SetLastError(DWORD ErrorCode)
{
    GLastError = ErrorCode;
}

namespace Win32Compat
{
    FKernelObject::FKernelObject(EObjectKind InKind)
        : Kind(InKind)
    {
        pthread_mutex_init(&Mutex, nullptr);
        // The condition variable runs on CLOCK_MONOTONIC so that it measures the absolute
        // deadlines from MonotonicDeadline on the same clock.
        pthread_condattr_t Attr;
        pthread_condattr_init(&Attr);
        pthread_condattr_setclock(&Attr, CLOCK_MONOTONIC);
        pthread_cond_init(&Changed, &Attr);
        pthread_condattr_destroy(&Attr);
    }

    FKernelObject::~FKernelObject()
    {
        // Clearing Tag means this object no longer passes the LiveObjectTag check.
        Tag = 0;
        pthread_cond_destroy(&Changed);
        pthread_mutex_destroy(&Mutex);
    }

    void FKernelObject::Release()
    {
        // fetch_sub returns the old count, so 1 means this call dropped the last reference.
        // acq_rel orders the other holders' earlier writes before the delete.
        if (RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            delete this;
        }
    }

    FKernelObject* AnyObjectFromHandle(HANDLE Handle)
    {
        FKernelObject* Object = static_cast<FKernelObject*>(Handle);
        // The pseudo handles are tested before Tag is read because they are small negative values,
        // not object addresses.
        if (Handle == nullptr || Handle == CurrentThreadPseudoHandle() || Handle == CurrentProcessPseudoHandle()
            || Object->Tag != LiveObjectTag)
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        return Object;
    }

    FKernelObject* ObjectFromHandle(HANDLE Handle, EObjectKind Kind)
    {
        FKernelObject* Object = AnyObjectFromHandle(Handle);
        if (Object != nullptr && Object->Kind != Kind)
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        return Object;
    }

    // Example: 1500 ms from 10 s plus 800000000 ns gives 11 s plus 1300000000 ns, which the carry
    // turns into 12 s plus 300000000 ns. One carry is enough, because both nanosecond parts are
    // under a second.
    void MonotonicDeadline(DWORD Milliseconds, timespec& OutDeadline)
    {
        clock_gettime(CLOCK_MONOTONIC, &OutDeadline);
        OutDeadline.tv_sec += Milliseconds / 1000;
        OutDeadline.tv_nsec += static_cast<long>(Milliseconds % 1000) * 1000000L;
        if (OutDeadline.tv_nsec >= 1000000000L)
        {
            OutDeadline.tv_sec += 1;
            OutDeadline.tv_nsec -= 1000000000L;
        }
    }

    // Reads at most BufferSize - 1 bytes and leaves room for the terminating NUL, so a longer file
    // is cut short. Reads interrupted by a signal are retried, and the loop stops at end of file
    // or on an error.
    long ReadProcFile(const char* Path, char* Buffer, unsigned long BufferSize)
    {
        int File = open(Path, O_RDONLY | O_CLOEXEC);
        if (File < 0)
        {
            return -1;
        }
        unsigned long Total = 0;
        while (Total + 1 < BufferSize)
        {
            ssize_t Read = read(File, Buffer + Total, BufferSize - 1 - Total);
            if (Read < 0 && errno == EINTR)
            {
                continue;
            }
            if (Read <= 0)
            {
                break;
            }
            Total += static_cast<unsigned long>(Read);
        }
        close(File);
        Buffer[Total] = '\0';
        return static_cast<long>(Total);
    }

    // Takes the first line that starts with Key followed directly by ':'. For example, Key "VmRSS"
    // in "VmRSS:\t 1234 kB" gives 1234 and true, while Key "Vm" matches no such line. A matching
    // line without digits answers false with OutValue 0.
    bool FindProcValue(const char* Text, const char* Key, unsigned long long& OutValue)
    {
        const std::size_t KeyLength = std::strlen(Key);
        for (const char* Line = Text; *Line != '\0';)
        {
            if (std::strncmp(Line, Key, KeyLength) == 0 && Line[KeyLength] == ':')
            {
                const char* Cursor = Line + KeyLength + 1;
                while (*Cursor == ' ' || *Cursor == '\t')
                {
                    ++Cursor;
                }
                unsigned long long Value = 0;
                bool bAnyDigit = false;
                while (*Cursor >= '0' && *Cursor <= '9')
                {
                    Value = Value * 10 + static_cast<unsigned long long>(*Cursor - '0');
                    ++Cursor;
                    bAnyDigit = true;
                }
                OutValue = Value;
                return bAnyDigit;
            }
            const char* NextLine = std::strchr(Line, '\n');
            if (NextLine == nullptr)
            {
                break;
            }
            Line = NextLine + 1;
        }
        return false;
    }
}

using namespace Win32Compat;

// Pseudo handles close successfully without touching any object; any other handle must be a live
// object, and closing it drops the handle's reference.
BOOL CloseHandle(HANDLE Object)
{
    if (Object == CurrentThreadPseudoHandle() || Object == CurrentProcessPseudoHandle())
    {
        return TRUE;
    }
    FKernelObject* KernelObject = AnyObjectFromHandle(Object);
    if (KernelObject == nullptr)
    {
        return FALSE;
    }
    KernelObject->Release();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE Handle, DWORD Milliseconds)
{
    FKernelObject* Object = AnyObjectFromHandle(Handle);
    if (Object == nullptr)
    {
        return WAIT_FAILED;
    }
    // This reference keeps the object alive if another thread closes the handle during the wait.
    Object->AddRef();
    timespec Deadline;
    // The deadline is fixed once, before waiting, so spurious wakeups and repeated passes of the
    // loop do not lengthen the wait.
    if (Milliseconds != INFINITE)
    {
        MonotonicDeadline(Milliseconds, Deadline);
    }
    DWORD Result = WAIT_OBJECT_0;
    pthread_mutex_lock(&Object->Mutex);
    // Re-checked after every wake, since a wake may be spurious or another waiter may already have
    // taken the signal.
    while (!Object->IsSignalled())
    {
        if (Milliseconds == INFINITE)
        {
            pthread_cond_wait(&Object->Changed, &Object->Mutex);
        }
        else if (Milliseconds == 0 || pthread_cond_timedwait(&Object->Changed, &Object->Mutex, &Deadline) == ETIMEDOUT)
        {
            // One last look: the object may have been signalled as the time ran out.
            if (!Object->IsSignalled())
            {
                Result = WAIT_TIMEOUT;
            }
            break;
        }
    }
    // OnWaitSatisfied runs with Mutex still held, so only one waiter can consume an auto-reset
    // signal.
    if (Result == WAIT_OBJECT_0)
    {
        Object->OnWaitSatisfied();
    }
    pthread_mutex_unlock(&Object->Mutex);
    Object->Release();
    return Result;
}
