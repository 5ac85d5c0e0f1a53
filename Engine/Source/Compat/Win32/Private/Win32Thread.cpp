// Threads over pthreads. A thread object is signalled once its thread has ended: a pthread
// key destructor marks it finished after the thread's routine and its thread_local
// destructors have run. Threads are detached; operations that address the thread by its id
// (priority, affinity, suspension, naming) hold the object's mutex and check that the thread
// has not finished, which it cannot do while that mutex is held.
//
// Creation does not wait for the new thread. The creator learns the thread id from the
// thread's CPU clock id and reads the stack bounds, then publishes them; the thread waits for
// that publication (normally already done) before its routine runs. A new thread is born on
// the creator's core, where it runs as soon as the creator yields or sleeps instead of waking
// an idle core, and takes back the inherited affinity before anything else can see it.
//
// Suspension: SuspendThread raises the count and, on the 0 -> 1 step, sends the thread a
// dedicated real-time signal; the handler parks the thread on a futex until ResumeThread
// brings the count back to 0. The handler touches only atomics and futexes.
#include "KernelObject.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <linux/futex.h>
#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace Win32Compat;

namespace
{
    struct FThreadObject final : FKernelObject
    {
        LPTHREAD_START_ROUTINE Routine;
        LPVOID Parameter;
        pthread_t Thread{};
        std::atomic<pid_t> ThreadId{0}; // set by the creator before CreateThread returns
        bool bFinished = false;      // under Mutex
        // The inherited affinity the thread takes back once it runs (under Mutex).
        bool bBirthAffinity = false;
        cpu_set_t InheritedAffinity;
        // Usable stack, from the creator; Published: 0 not yet, 1 published, 2 thread waits.
        ULONG_PTR StackLow = 0;
        ULONG_PTR StackHigh = 0;
        std::atomic<std::uint32_t> Published{0};
        DWORD PendingExitCode = 0;   // the routine's result, published when finished
        DWORD ExitCode = STILL_ACTIVE;
        int Priority = THREAD_PRIORITY_NORMAL;

        std::atomic<std::uint32_t> SuspendCount{0};
        // Bumped on every step of the suspension handshake; the suspender waits on it.
        std::atomic<std::uint32_t> SuspendProgress{0};
        std::uint32_t SuspendSignalsSent = 0; // under Mutex
        std::atomic<std::uint32_t> SuspendSignalsSeen{0};
        std::atomic<bool> bParked{false};
        std::atomic<bool> bFinishedFlag{false};

        FThreadObject(LPTHREAD_START_ROUTINE InRoutine, LPVOID InParameter)
            : FKernelObject(EObjectKind::Thread)
            , Routine(InRoutine)
            , Parameter(InParameter)
        {
        }

        bool IsSignalled() const override { return bFinished; }
    };

    thread_local FThreadObject* GCurrentThreadObject = nullptr;
    thread_local pid_t GCachedThreadId = 0;
    // Priority of the calling thread when it was not made by CreateThread.
    thread_local int GForeignThreadPriority = THREAD_PRIORITY_NORMAL;

    pthread_once_t GThreadSetupOnce = PTHREAD_ONCE_INIT;
    pthread_key_t GThreadExitKey;

    int SuspendSignal()
    {
        return SIGRTMIN + 6;
    }

    long Futex(std::atomic<std::uint32_t>& Word, int Operation, std::uint32_t Value)
    {
        return syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&Word), Operation | FUTEX_PRIVATE_FLAG, Value, nullptr, nullptr, 0);
    }

    void BumpSuspendProgress(FThreadObject* Object)
    {
        Object->SuspendProgress.fetch_add(1, std::memory_order_acq_rel);
        Futex(Object->SuspendProgress, FUTEX_WAKE, INT_MAX);
    }

    void OnSuspendSignal(int)
    {
        const int SavedErrno = errno;
        FThreadObject* Self = GCurrentThreadObject;
        if (Self != nullptr)
        {
            Self->SuspendSignalsSeen.fetch_add(1, std::memory_order_acq_rel);
            if (Self->SuspendCount.load(std::memory_order_acquire) > 0)
            {
                Self->bParked.store(true, std::memory_order_release);
                BumpSuspendProgress(Self);
                for (std::uint32_t Count; (Count = Self->SuspendCount.load(std::memory_order_acquire)) > 0;)
                {
                    Futex(Self->SuspendCount, FUTEX_WAIT, Count);
                }
                Self->bParked.store(false, std::memory_order_release);
            }
            BumpSuspendProgress(Self);
        }
        errno = SavedErrno;
    }

    void OnThreadExit(void* Value)
    {
        FThreadObject* Object = static_cast<FThreadObject*>(Value);
        pthread_mutex_lock(&Object->Mutex);
        Object->ExitCode = Object->PendingExitCode;
        Object->bFinished = true;
        Object->bFinishedFlag.store(true, std::memory_order_release);
        pthread_cond_broadcast(&Object->Changed);
        pthread_mutex_unlock(&Object->Mutex);
        BumpSuspendProgress(Object);
        GCurrentThreadObject = nullptr;
        Object->Release();
    }

    void SetUpThreads()
    {
        // The C library's malloc serves only third-party code and the C runtime (for example
        // the list of a thread's thread_local destructors). One arena is plenty for that and
        // spares every new thread the mapping and first touch of an arena of its own.
        mallopt(M_ARENA_MAX, 1);
        pthread_key_create(&GThreadExitKey, &OnThreadExit);
        struct sigaction Action = {};
        Action.sa_handler = &OnSuspendSignal;
        sigemptyset(&Action.sa_mask);
        Action.sa_flags = SA_RESTART;
        sigaction(SuspendSignal(), &Action, nullptr);
    }

    pid_t CachedThreadId()
    {
        if (GCachedThreadId == 0)
        {
            GCachedThreadId = static_cast<pid_t>(syscall(SYS_gettid));
        }
        return GCachedThreadId;
    }

    void ForgetCachedThreadIdInChild()
    {
        GCachedThreadId = 0;
    }

    // The kernel's CPU clock id of a thread is ~(thread id) << 3 with the per-thread flag set.
    pid_t ThreadIdOf(pthread_t Thread)
    {
        clockid_t Clock;
        if (pthread_getcpuclockid(Thread, &Clock) != 0 || (Clock & 4) == 0)
        {
            return 0;
        }
        return static_cast<pid_t>(~(Clock >> 3));
    }

    // Called with Mutex held. Cores taken offline since the birth leave the thread free to run
    // on any core rather than tied to the birth core.
    void RestoreInheritedAffinity(FThreadObject* Object, pid_t ThreadId)
    {
        if (sched_setaffinity(ThreadId, sizeof(Object->InheritedAffinity), &Object->InheritedAffinity) != 0)
        {
            cpu_set_t Any;
            CPU_ZERO(&Any);
            for (int Cpu = 0; Cpu < CPU_SETSIZE; ++Cpu)
            {
                CPU_SET(Cpu, &Any);
            }
            sched_setaffinity(ThreadId, sizeof(Any), &Any);
        }
        Object->bBirthAffinity = false;
    }

    void PublishToThread(FThreadObject* Object)
    {
        if (Object->Published.exchange(1, std::memory_order_acq_rel) == 2)
        {
            Futex(Object->Published, FUTEX_WAKE, INT_MAX);
        }
    }

    // The creator usually shares this core (see above), so yield to it before sleeping.
    void WaitForPublication(FThreadObject* Object)
    {
        for (int Round = 0; Round < 64; ++Round)
        {
            if (Object->Published.load(std::memory_order_acquire) == 1)
            {
                return;
            }
            sched_yield();
        }
        std::uint32_t Expected = 0;
        Object->Published.compare_exchange_strong(Expected, 2, std::memory_order_acq_rel);
        while (Object->Published.load(std::memory_order_acquire) != 1)
        {
            Futex(Object->Published, FUTEX_WAIT, 2);
        }
    }

    void* ThreadEntry(void* Argument)
    {
        FThreadObject* Object = static_cast<FThreadObject*>(Argument);
        GCurrentThreadObject = Object;
        sigset_t Signals;
        sigemptyset(&Signals);
        sigaddset(&Signals, SuspendSignal());
        pthread_sigmask(SIG_UNBLOCK, &Signals, nullptr);
        pthread_setspecific(GThreadExitKey, Object);
        Object->ThreadId.store(CachedThreadId(), std::memory_order_relaxed);

        pthread_mutex_lock(&Object->Mutex);
        if (Object->bBirthAffinity)
        {
            RestoreInheritedAffinity(Object, 0);
        }
        pthread_mutex_unlock(&Object->Mutex);

        // The creator may still read this thread's attributes; it must not end before.
        WaitForPublication(Object);
        Object->PendingExitCode = Object->Routine(Object->Parameter);
        return nullptr;
    }

    // The thread a handle names: a CreateThread object (Object set) or, for the pseudo
    // handle on a thread of other origin, the calling thread itself.
    struct FThreadTarget
    {
        FThreadObject* Object = nullptr;
        bool bValid = false;
    };

    FThreadTarget ResolveThread(HANDLE Thread)
    {
        FThreadTarget Target;
        if (Thread == CurrentThreadPseudoHandle())
        {
            Target.Object = GCurrentThreadObject;
            Target.bValid = true;
            return Target;
        }
        Target.Object = static_cast<FThreadObject*>(ObjectFromHandle(Thread, EObjectKind::Thread));
        Target.bValid = Target.Object != nullptr;
        return Target;
    }

    // Runs Operation(ThreadId) while the thread is known to be alive (0 addresses the calling
    // thread). False with ERROR_INVALID_HANDLE once the thread has finished.
    template <typename OperationType>
    bool WithLiveThread(const FThreadTarget& Target, OperationType&& Operation)
    {
        if (Target.Object == nullptr)
        {
            Operation(static_cast<pid_t>(0));
            return true;
        }
        pthread_mutex_lock(&Target.Object->Mutex);
        const bool bAlive = !Target.Object->bFinished;
        if (bAlive)
        {
            Operation(Target.Object->ThreadId.load(std::memory_order_relaxed));
        }
        pthread_mutex_unlock(&Target.Object->Mutex);
        if (!bAlive)
        {
            SetLastError(ERROR_INVALID_HANDLE);
        }
        return bAlive;
    }

    std::size_t RoundUp(std::size_t Value, std::size_t Multiple)
    {
        return (Value + Multiple - 1) / Multiple * Multiple;
    }

    // Stacks are reserved in whole 64 KiB units; pages are only committed when touched. A
    // commit size (no STACK_SIZE_PARAM_IS_A_RESERVATION) reserves at least the default.
    std::size_t StackReservation(SIZE_T StackSize, DWORD CreationFlags, std::size_t DefaultSize)
    {
        std::size_t Reservation = std::max<std::size_t>(RoundUp(StackSize, 65536), PTHREAD_STACK_MIN);
        if ((CreationFlags & STACK_SIZE_PARAM_IS_A_RESERVATION) == 0)
        {
            Reservation = std::max(Reservation, DefaultSize);
        }
        return Reservation;
    }

    // Detached, with the stack asked for. The thread starts with the suspension signal
    // blocked: CreateThread returns before the thread has set itself up, and a SuspendThread
    // in between must wait for ThreadEntry to unblock it.
    void InitThreadAttributes(pthread_attr_t& Attr, SIZE_T StackSize, DWORD CreationFlags)
    {
        pthread_attr_init(&Attr);
        pthread_attr_setdetachstate(&Attr, PTHREAD_CREATE_DETACHED);
        if (StackSize != 0)
        {
            std::size_t DefaultSize = 0;
            pthread_attr_getstacksize(&Attr, &DefaultSize);
            pthread_attr_setstacksize(&Attr, StackReservation(StackSize, CreationFlags, DefaultSize));
        }
        sigset_t Signals;
        pthread_sigmask(SIG_BLOCK, nullptr, &Signals);
        sigaddset(&Signals, SuspendSignal());
        pthread_attr_setsigmask_np(&Attr, &Signals);
    }
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES ThreadAttributes, SIZE_T StackSize, LPTHREAD_START_ROUTINE StartAddress,
                    LPVOID Parameter, DWORD CreationFlags, LPDWORD ThreadId)
{
    if (ThreadAttributes != nullptr || StartAddress == nullptr || (CreationFlags & ~STACK_SIZE_PARAM_IS_A_RESERVATION) != 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    pthread_once(&GThreadSetupOnce, &SetUpThreads);

    pthread_attr_t Attr;
    InitThreadAttributes(Attr, StackSize, CreationFlags);

    FThreadObject* Object = new FThreadObject(StartAddress, Parameter);
    Object->AddRef(); // owned by the running thread until it ends

    // Born on this core (see above); not worth it when the creator may run on one core only.
    const int Cpu = sched_getcpu();
    if (Cpu >= 0 && Cpu < CPU_SETSIZE && pthread_getaffinity_np(pthread_self(), sizeof(Object->InheritedAffinity), &Object->InheritedAffinity) == 0
        && CPU_ISSET(Cpu, &Object->InheritedAffinity) && CPU_COUNT(&Object->InheritedAffinity) > 1)
    {
        cpu_set_t Birth;
        CPU_ZERO(&Birth);
        CPU_SET(Cpu, &Birth);
        Object->bBirthAffinity = pthread_attr_setaffinity_np(&Attr, sizeof(Birth), &Birth) == 0;
    }

    int Result = pthread_create(&Object->Thread, &Attr, &ThreadEntry, Object);
    if (Result != 0 && Object->bBirthAffinity)
    {
        // A core that was taken away since sched_getcpu: start without the birth affinity.
        Object->bBirthAffinity = false;
        pthread_attr_destroy(&Attr);
        InitThreadAttributes(Attr, StackSize, CreationFlags);
        Result = pthread_create(&Object->Thread, &Attr, &ThreadEntry, Object);
    }
    pthread_attr_destroy(&Attr);
    if (Result != 0)
    {
        delete Object;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }

    pid_t NewThreadId = ThreadIdOf(Object->Thread);
    if (NewThreadId != 0)
    {
        Object->ThreadId.store(NewThreadId, std::memory_order_relaxed);
    }
    while (NewThreadId == 0 && (NewThreadId = Object->ThreadId.load(std::memory_order_relaxed)) == 0)
    {
        sched_yield();
    }
    pthread_attr_t Running;
    if (pthread_getattr_np(Object->Thread, &Running) == 0)
    {
        void* StackAddress = nullptr;
        std::size_t StackBytes = 0;
        if (pthread_attr_getstack(&Running, &StackAddress, &StackBytes) == 0)
        {
            Object->StackLow = reinterpret_cast<ULONG_PTR>(StackAddress);
            Object->StackHigh = Object->StackLow + StackBytes;
        }
        pthread_attr_destroy(&Running);
    }
    PublishToThread(Object);
    if (ThreadId != nullptr)
    {
        *ThreadId = static_cast<DWORD>(NewThreadId);
    }
    return Object;
}

void GetCurrentThreadStackLimits(PULONG_PTR LowLimit, PULONG_PTR HighLimit)
{
    ULONG_PTR Low = 0;
    ULONG_PTR High = 0;
    if (const FThreadObject* Object = GCurrentThreadObject)
    {
        // Published before the thread's routine started.
        Low = Object->StackLow;
        High = Object->StackHigh;
    }
    else
    {
        pthread_attr_t Attributes;
        if (pthread_getattr_np(pthread_self(), &Attributes) == 0)
        {
            void* StackAddress = nullptr;
            std::size_t StackBytes = 0;
            if (pthread_attr_getstack(&Attributes, &StackAddress, &StackBytes) == 0)
            {
                Low = reinterpret_cast<ULONG_PTR>(StackAddress);
                High = Low + StackBytes;
            }
            pthread_attr_destroy(&Attributes);
        }
    }
    if (LowLimit != nullptr)
    {
        *LowLimit = Low;
    }
    if (HighLimit != nullptr)
    {
        *HighLimit = High;
    }
}

BOOL GetExitCodeThread(HANDLE Thread, LPDWORD ExitCode)
{
    FThreadObject* Object = static_cast<FThreadObject*>(ObjectFromHandle(Thread, EObjectKind::Thread));
    if (Object == nullptr || ExitCode == nullptr)
    {
        return FALSE;
    }
    pthread_mutex_lock(&Object->Mutex);
    *ExitCode = Object->ExitCode;
    pthread_mutex_unlock(&Object->Mutex);
    return TRUE;
}

HANDLE GetCurrentThread()
{
    return CurrentThreadPseudoHandle();
}

DWORD GetCurrentThreadId()
{
    return static_cast<DWORD>(CachedThreadId());
}

HANDLE GetCurrentProcess()
{
    return CurrentProcessPseudoHandle();
}

BOOL SetThreadPriority(HANDLE Thread, int Priority)
{
    if (Priority < -2 || Priority > 2)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    FThreadTarget Target = ResolveThread(Thread);
    if (!Target.bValid)
    {
        return FALSE;
    }
    const bool bAlive = WithLiveThread(Target, [&](pid_t ThreadId) {
        if (Target.Object != nullptr)
        {
            Target.Object->Priority = Priority;
        }
        else
        {
            GForeignThreadPriority = Priority;
        }
        // Raising the priority (a lower nice value) needs a privilege the process may lack;
        // the remembered priority stands either way.
        setpriority(PRIO_PROCESS, static_cast<id_t>(ThreadId), -5 * Priority);
    });
    return bAlive ? TRUE : FALSE;
}

int GetThreadPriority(HANDLE Thread)
{
    FThreadTarget Target = ResolveThread(Thread);
    if (!Target.bValid)
    {
        return THREAD_PRIORITY_ERROR_RETURN;
    }
    if (Target.Object == nullptr)
    {
        return GForeignThreadPriority;
    }
    pthread_mutex_lock(&Target.Object->Mutex);
    const int Priority = Target.Object->Priority;
    pthread_mutex_unlock(&Target.Object->Mutex);
    return Priority;
}

DWORD_PTR SetThreadAffinityMask(HANDLE Thread, DWORD_PTR AffinityMask)
{
    FThreadTarget Target = ResolveThread(Thread);
    if (!Target.bValid)
    {
        return 0;
    }
    if (AffinityMask == 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DWORD_PTR Previous = 0;
    bool bApplied = false;
    WithLiveThread(Target, [&](pid_t ThreadId) {
        cpu_set_t OldSet;
        CPU_ZERO(&OldSet);
        if (Target.Object != nullptr && Target.Object->bBirthAffinity)
        {
            // Not yet running: its mask is the one it inherits.
            OldSet = Target.Object->InheritedAffinity;
        }
        else if (sched_getaffinity(ThreadId, sizeof(OldSet), &OldSet) != 0)
        {
            return;
        }
        cpu_set_t NewSet;
        CPU_ZERO(&NewSet);
        for (int Cpu = 0; Cpu < static_cast<int>(sizeof(DWORD_PTR) * 8); ++Cpu)
        {
            if (CPU_ISSET(Cpu, &OldSet))
            {
                Previous |= DWORD_PTR(1) << Cpu;
            }
            if ((AffinityMask >> Cpu) & 1)
            {
                CPU_SET(Cpu, &NewSet);
            }
        }
        bApplied = sched_setaffinity(ThreadId, sizeof(NewSet), &NewSet) == 0;
        if (bApplied && Target.Object != nullptr)
        {
            Target.Object->bBirthAffinity = false;
        }
    });
    if (!bApplied)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Previous;
}

DWORD SuspendThread(HANDLE Thread)
{
    FThreadTarget Target = ResolveThread(Thread);
    if (!Target.bValid || Target.Object == nullptr)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return static_cast<DWORD>(-1);
    }
    FThreadObject* Object = Target.Object;
    Object->AddRef();
    pthread_mutex_lock(&Object->Mutex);
    if (Object->bFinished)
    {
        pthread_mutex_unlock(&Object->Mutex);
        Object->Release();
        SetLastError(ERROR_INVALID_HANDLE);
        return static_cast<DWORD>(-1);
    }
    const std::uint32_t Previous = Object->SuspendCount.fetch_add(1, std::memory_order_acq_rel);
    const bool bSelf = Object == GCurrentThreadObject;
    std::uint32_t Ticket = 0;
    if (Previous == 0 && !bSelf)
    {
        Ticket = ++Object->SuspendSignalsSent;
        pthread_kill(Object->Thread, SuspendSignal());
    }
    pthread_mutex_unlock(&Object->Mutex);

    if (Previous == 0 && bSelf)
    {
        // Parks in the handler until another thread resumes this one.
        pthread_kill(pthread_self(), SuspendSignal());
    }
    else if (Ticket != 0)
    {
        // Return only once the thread has stopped (or has seen the signal after a quick
        // resume, or has ended).
        for (;;)
        {
            const std::uint32_t Progress = Object->SuspendProgress.load(std::memory_order_acquire);
            if (Object->SuspendSignalsSeen.load(std::memory_order_acquire) >= Ticket || Object->bParked.load(std::memory_order_acquire)
                || Object->bFinishedFlag.load(std::memory_order_acquire))
            {
                break;
            }
            Futex(Object->SuspendProgress, FUTEX_WAIT, Progress);
        }
    }
    Object->Release();
    return Previous;
}

DWORD ResumeThread(HANDLE Thread)
{
    FThreadTarget Target = ResolveThread(Thread);
    if (!Target.bValid || Target.Object == nullptr)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return static_cast<DWORD>(-1);
    }
    FThreadObject* Object = Target.Object;
    std::uint32_t Count = Object->SuspendCount.load(std::memory_order_acquire);
    while (Count > 0 && !Object->SuspendCount.compare_exchange_weak(Count, Count - 1, std::memory_order_acq_rel))
    {
    }
    if (Count == 1)
    {
        Futex(Object->SuspendCount, FUTEX_WAKE, INT_MAX);
    }
    return Count;
}

HRESULT SetThreadDescription(HANDLE Thread, PCWSTR Description)
{
    FThreadTarget Target = ResolveThread(Thread);
    if (!Target.bValid || Description == nullptr)
    {
        return E_INVALIDARG;
    }
    // UTF-8, cut at a character boundary to the 15 bytes the system keeps.
    char Name[16];
    std::size_t Length = 0;
    for (const WCHAR* Cursor = Description; *Cursor != 0;)
    {
        std::uint32_t CodePoint = *Cursor++;
        if (CodePoint >= 0xD800 && CodePoint < 0xDC00 && *Cursor >= 0xDC00 && *Cursor < 0xE000)
        {
            CodePoint = 0x10000 + ((CodePoint - 0xD800) << 10) + (*Cursor++ - 0xDC00);
        }
        else if (CodePoint >= 0xD800 && CodePoint < 0xE000)
        {
            CodePoint = '?';
        }
        char Bytes[4];
        std::size_t Count;
        if (CodePoint < 0x80)
        {
            Bytes[0] = static_cast<char>(CodePoint);
            Count = 1;
        }
        else if (CodePoint < 0x800)
        {
            Bytes[0] = static_cast<char>(0xC0 | (CodePoint >> 6));
            Bytes[1] = static_cast<char>(0x80 | (CodePoint & 0x3F));
            Count = 2;
        }
        else if (CodePoint < 0x10000)
        {
            Bytes[0] = static_cast<char>(0xE0 | (CodePoint >> 12));
            Bytes[1] = static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F));
            Bytes[2] = static_cast<char>(0x80 | (CodePoint & 0x3F));
            Count = 3;
        }
        else
        {
            Bytes[0] = static_cast<char>(0xF0 | (CodePoint >> 18));
            Bytes[1] = static_cast<char>(0x80 | ((CodePoint >> 12) & 0x3F));
            Bytes[2] = static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F));
            Bytes[3] = static_cast<char>(0x80 | (CodePoint & 0x3F));
            Count = 4;
        }
        if (Length + Count > 15)
        {
            break;
        }
        for (std::size_t Index = 0; Index < Count; ++Index)
        {
            Name[Length++] = Bytes[Index];
        }
    }
    Name[Length] = '\0';

    int Result = 0;
    const bool bAlive = WithLiveThread(Target, [&](pid_t) {
        Result = pthread_setname_np(Target.Object != nullptr ? Target.Object->Thread : pthread_self(), Name);
    });
    return bAlive && Result == 0 ? S_OK : E_INVALIDARG;
}

void Sleep(DWORD Milliseconds)
{
    if (Milliseconds == INFINITE)
    {
        for (;;)
        {
            pause();
        }
    }
    timespec Remaining;
    Remaining.tv_sec = Milliseconds / 1000;
    Remaining.tv_nsec = static_cast<long>(Milliseconds % 1000) * 1000000L;
    if (Milliseconds == 0)
    {
        sched_yield();
        return;
    }
    while (nanosleep(&Remaining, &Remaining) != 0 && errno == EINTR)
    {
    }
}

namespace
{
    // Children of fork start with an empty cache, so GetCurrentThreadId answers their own id.
    struct FForkHook
    {
        FForkHook() { pthread_atfork(nullptr, nullptr, &ForgetCachedThreadIdInChild); }
    } GForkHook;
}
