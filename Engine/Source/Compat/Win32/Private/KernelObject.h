// Kernel objects behind HANDLE values. Every object carries a mutex and a condition variable
// on the monotonic clock; WaitForSingleObject waits on them until the object reports itself
// signalled. Objects are reference-counted: the handle owns one reference, a running thread
// owns another on its own object, and a waiter holds one for the length of its wait.
#pragma once

#include "Win32Kernel.h"

#include <atomic>
#include <pthread.h>
#include <sys/types.h>

namespace Win32Compat
{
    enum class EObjectKind : std::uint32_t
    {
        Thread = 1,
        Event = 2,
        File = 3,
        Mutex = 4,
    };

    // Marks live objects so that stale or foreign handles are refused rather than used.
    constexpr std::uint32_t LiveObjectTag = 0x4B4F424Au;

    struct FKernelObject
    {
        std::uint32_t Tag = LiveObjectTag;
        EObjectKind Kind;
        std::atomic<std::int32_t> RefCount{1};
        pthread_mutex_t Mutex;
        pthread_cond_t Changed;

        explicit FKernelObject(EObjectKind InKind);
        virtual ~FKernelObject();

        // Both are called with Mutex held.
        virtual bool IsSignalled() const = 0;
        // A wait was satisfied by this object (auto-reset events clear themselves here).
        virtual void OnWaitSatisfied() {}

        void AddRef() { RefCount.fetch_add(1, std::memory_order_relaxed); }
        void Release();
    };

    // Null (and ERROR_INVALID_HANDLE) when Handle is not a live object of the given kind.
    FKernelObject* ObjectFromHandle(HANDLE Handle, EObjectKind Kind);
    FKernelObject* AnyObjectFromHandle(HANDLE Handle);

    // The pseudo handles of GetCurrentThread and GetCurrentProcess.
    inline HANDLE CurrentThreadPseudoHandle() { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-2)); }
    inline HANDLE CurrentProcessPseudoHandle() { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)); }

    // Fills an absolute CLOCK_MONOTONIC deadline Milliseconds from now.
    void MonotonicDeadline(DWORD Milliseconds, struct timespec& OutDeadline);

    // Reads a whole small /proc file into Buffer (no allocation); the length read, -1 on failure.
    long ReadProcFile(const char* Path, char* Buffer, unsigned long BufferSize);
    // Value of "Key:   <number>" in a /proc text (kB counts stay in kB); false when absent.
    bool FindProcValue(const char* Text, const char* Key, unsigned long long& OutValue);
}
