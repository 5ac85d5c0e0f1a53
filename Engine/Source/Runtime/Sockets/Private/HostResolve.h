// The two kinds of host resolve request: one served from the host cache, and one that
// resolves on the shared thread pool (or at once, when there is no pool).
//
// The background request owns its pool work. The work clears the request's work counter
// and then triggers the done event; the request reports done only after it has seen both,
// so it can be deleted as soon as IsDone answers true. Deleting it earlier takes the work
// back from the pool or waits for it, so the work never outlives the request.
#pragma once

#include "HAL/ThreadPool.h"
#include "SocketSubsystem.h"

#include <atomic>

class FEvent;

class FCachedHostResolve : public FHostResolveRequest
{
public:
    explicit FCachedHostResolve(const FInternetAddressPtr& InAddress)
        : Address(InAddress)
    {
    }

    bool IsDone() const override { return true; }
    ESocketErrorCode ErrorCode() const override { return ESocketErrors::NoError; }
    const FInternetAddress& ResolvedAddress() const override { return *Address; }

private:
    FInternetAddressPtr Address;
};

class FAsyncHostResolve : public FHostResolveRequest
{
public:
    // The name is cut to 255 characters.
    FAsyncHostResolve(const ANSICHAR* InHostName, ISocketSubsystem* InSubsystem);
    ~FAsyncHostResolve() override;

    // Queues the work on Pool, or runs it now when Pool is null.
    void Start(FThreadPool* Pool);

    bool IsDone() const override;
    // Host not found until the resolve has run.
    ESocketErrorCode ErrorCode() const override { return ErrorCodeValue.load(std::memory_order_acquire); }
    const FInternetAddress& ResolvedAddress() const override { return *Address; }

private:
    class FResolveWork final : public FPoolWork
    {
    public:
        explicit FResolveWork(FAsyncHostResolve& InOwner) : Owner(InOwner) {}
        void Execute() override;
        void Discard() override;

    private:
        FAsyncHostResolve& Owner;
    };

    void DoWork();
    // Clears the work counter and triggers the done event; the last touch of the request.
    void Finish();

    FInternetAddressPtr Address;
    ANSICHAR HostName[256];
    ISocketSubsystem* Subsystem;
    std::atomic<ESocketErrorCode> ErrorCodeValue{ESocketErrors::HostNotFound};
    std::atomic<int32> bShouldAbandon{0};

    FResolveWork Work;
    std::atomic<int32> WorkNotFinishedCounter{0};
    FEvent* DoneEvent = nullptr;
    // The pool the work was queued on; forgotten once the work is seen done.
    mutable FThreadPool* QueuedPool = nullptr;
};
