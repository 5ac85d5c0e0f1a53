// Asynchronous reads of file ranges on a thread of their own ("AsyncIOSystem").
//
// Callers queue requests (file, offset, size, destination, completion counter, priority) and
// get an index back; the IO thread serves the most urgent request first (ties go to the
// oldest), keeps every file it opened in a handle cache keyed by the CRC-32 of the lower-cased
// name, and decompresses compressed ranges chunk by chunk on the global thread pool while it
// reads the next chunk. A request's counter is decremented once when it is done, failed or
// cancelled; its failure flag, when given, is set before that decrement if the bytes did not
// arrive (file missing, short read, damaged compressed data, failed decompression).
//
// Locks: the queue lock guards the queue, the handle cache and the minimum priority; the read
// lock is held around every file read and by a suspended system. The queue lock is never held
// while waiting for the read lock.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "HAL/CriticalSection.h"
#include "HAL/ThreadBody.h"

#include <atomic>

class FEvent;
class IPlatformFile;
class IPlatformFileHandle;

// The engine's "Core.System" / "AsyncIOBandwidthLimit", read when the system is first made
// (0 when absent). Other code may read and change it; the IO thread does not throttle by it.
extern std::atomic<float> GAsyncIOBandwidthLimit;

// One queued request, copied by value into and out of the queue.
struct FIORequest
{
    uint64 RequestIndex = 0;
    // Not used for ordering.
    int32 FileSortKey = -1;
    FString FileName;
    // CRC-32 of the lower-cased file name; keys the handle cache.
    uint32 FileNameHash = 0;
    int64 Offset = -1;
    // Bytes to read; for compressed data the stored (compressed) size.
    int64 Size = -1;
    // 0 for plain reads, else the size of the data after decompression.
    int64 UncompressedSize = -1;
    void* Dest = nullptr;
    uint32 CompressionFlags = 0;
    // Decremented once when the request is done or cancelled; may be null.
    std::atomic<int32>* Counter = nullptr;
    // Larger is more urgent.
    int32 Priority = 0;
    // The request closes the file's cached handle instead of reading.
    uint32 bIsDestroyHandleRequest : 1;
    // The thread has already opened (or tried to open) the file for this request.
    uint32 bHasAlreadyRequestedHandleToBeCached : 1;
    // Set to true (before Counter is decremented) when the request fails; may be null.
    std::atomic<bool>* FailureFlag = nullptr;

    FIORequest()
        : bIsDestroyHandleRequest(0)
        , bHasAlreadyRequestedHandleToBeCached(0)
    {
    }
};

class FAsyncIOSystem : public FThreadBody, public FThreadTickInterface
{
public:
    // The process-wide system over the top layer of the platform-file chain, made with its
    // thread on the first call (and again after Shutdown).
    static FAsyncIOSystem& Get();
    // Kills the process-wide system's thread with waiting, deletes the thread and the system.
    static void Shutdown();
    // True while no process-wide system thread has been made, or after Shutdown.
    static bool IsShutDown();

    // A system that opens every file through InPlatformFile. Its thread is made by the caller
    // (FPlatformThread::Create); without one, TickOnce drives it.
    explicit FAsyncIOSystem(IPlatformFile* InPlatformFile);
    virtual ~FAsyncIOSystem();

    FAsyncIOSystem(const FAsyncIOSystem&) = delete;
    FAsyncIOSystem& operator=(const FAsyncIOSystem&) = delete;

    virtual uint64 ReadData(const FString& FileName, int64 Offset, int64 Size, void* Dest, std::atomic<int32>* Counter, int32 Priority,
                            std::atomic<bool>* FailureFlag = nullptr);
    // Reads Size stored bytes of compressed chunks at Offset and decompresses them into
    // UncompressedSize bytes at Dest.
    virtual uint64 ReadCompressedData(const FString& FileName, int64 Offset, int64 Size, int64 UncompressedSize, void* Dest,
                                      uint32 CompressionFlags, std::atomic<int32>* Counter, int32 Priority,
                                      std::atomic<bool>* FailureFlag = nullptr);
    // Cancels the queued requests whose index is among the first NumIndices of RequestIndices,
    // newest first, stopping after NumIndices cancellations; each cancelled request's counter
    // is decremented once. A request already taken by the thread runs to its end. Returns the
    // number cancelled.
    virtual int32 CancelRequests(const uint64* RequestIndices, int32 NumIndices);
    // Drops every queued request; their counters are left as they were.
    virtual void CancelAllRequests();
    // Waits until the queue is empty and the thread idle, then closes every cached handle.
    virtual void WaitAndCloseHandles();
    // Stops all reading until Resume, which must be called on the same thread.
    virtual void Suspend();
    virtual void Resume();
    // One Tick, for callers that drive the system without its thread.
    virtual void TickOnce();
    // Stored; lowering it wakes the thread. Requests are not filtered by it.
    virtual void SetMinPriority(int32 MinPriority);
    // Queues a request that closes the file's cached handle.
    virtual void DoneWithFile(const FString& FileName);
    virtual int64 GetMinReadSize();

    // FThreadBody
    bool Init() override;
    uint32 Run() override;
    void Stop() override;
    void Exit() override;
    FThreadTickInterface* GetTickInterface() override { return this; }

    // FThreadTickInterface: opens the files of new requests, then serves the most urgent one.
    // Waits on the wake event when there is nothing to do and multithreading is allowed.
    void Tick() override;

protected:
    // The platform part the thread calls on itself.
    virtual bool ReadAt(IPlatformFileHandle* Handle, int64 Offset, int64 Size, void* Dest);
    virtual IPlatformFileHandle* OpenFileHandle(const TCHAR* FileName);
    // Position in the queue of the first request with the highest priority, or -1.
    virtual int32 NextRequestIndex();
    virtual uint64 QueueDestroyHandleRequest(const FString& FileName);
    virtual int64 MinReadSize();

private:
    uint64 QueueIORequest(const FString& FileName, int64 Offset, int64 Size, int64 UncompressedSize, void* Dest, uint32 CompressionFlags,
                          std::atomic<int32>* Counter, int32 Priority, std::atomic<bool>* FailureFlag);
    IPlatformFileHandle* FindOrOpenHandle(const FString& FileName);
    void CloseAllHandles();
    void WaitForIdle();
    // False when the stored data are damaged or do not decompress.
    bool FulfillCompressedRead(const FIORequest& Request, IPlatformFileHandle* Handle);
    void LogRequest(const TCHAR* Operation, const FIORequest& Request);

    FCriticalSection QueueLock;
    TMap<uint32, IPlatformFileHandle*> HandleCache;
    TArray<FIORequest> Queue;
    // Auto-reset: triggered when a request is queued, the minimum priority is lowered or the
    // thread must stop.
    FEvent* WakeEvent = nullptr;
    std::atomic<int32> IsRunning{0};
    std::atomic<int32> IsBusy{0};
    // Under QueueLock.
    uint64 NextIndex = 1;
    std::atomic<int32> SuspendCount{0};
    FCriticalSection ReadLock;
    // Under QueueLock.
    int32 MinPriority = 0;
    IPlatformFile* PlatformFile;
};
