/*
 * Runs one background thread that serves queued file reads, plain or chunk-compressed, in priority
 * order. Callers queue requests under QueueLock and get back an index for cancelling them. A
 * request's counter, when given, drops when the request finishes or is cancelled, and its failure
 * flag is set when a read fails. Each Tick first opens handles for newly queued files, then takes
 * the highest-priority request and serves it outside the queue lock, holding ReadLock around file
 * reads so Suspend can hold them off. A compressed read checks the block header and chunk table,
 * then decompresses each chunk on the global pool while the next chunk is read.
 */
#include "Serialization/AsyncIOSystem.h"

#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/Event.h"
#include "HAL/EventPool.h"
#include "HAL/Memory.h"
#include "HAL/PlatformFileStack.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformThread.h"
#include "HAL/ThreadPool.h"
#include "Logging/LogMacros.h"
#include "Misc/Checksums.h"
#include "Misc/CommandLine.h"
#include "Misc/Compression.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigHierarchy.h"
#include "Misc/Parser.h"

#include <limits>

VT_DEFINE_LOG_CATEGORY_STATIC(LogAsyncIO, Log, VeryVerbose)

std::atomic<float> GAsyncIOBandwidthLimit{0.0f};

namespace
{
    // The compressed-chunk format's tag (an int64), as read in the writer's byte order and,
    // byte-reversed, from a block written in the other order.
    constexpr int64 CompressedChunkTag = 0x9E2A83C1;
    constexpr int64 CompressedChunkTagSwapped = static_cast<int64>(0xC1832A9E00000000ull);
    // Chunk size of blocks whose chunk-size field holds the tag itself.
    constexpr int64 DefaultCompressedChunkSize = 131072;

    // 0 before the first request of the process, then 1 (off) or 2 (on, "logasync").
    std::atomic<int32> GRequestLogging{0};

    // The process-wide system and its thread, both null before Get and after Shutdown.
    FAsyncIOSystem* GAsyncIOSystem = nullptr;
    FPlatformThread* GAsyncIOThread = nullptr;

    // A function-local static is constructed on its first call, so the lock exists before any
    // singleton access whatever the order of static initialization.
    FCriticalSection& SingletonLock()
    {
        static FCriticalSection Lock;
        return Lock;
    }

    // The name is lower-cased before hashing, so names that differ only in case map to the same
    // cache key and share one handle.
    uint32 HashFileName(const FString& FileName)
    {
        return FChecksums::StringCrc32(*FileName.ToLower());
    }

    int64 ByteSwap(int64 Value)
    {
        return static_cast<int64>(__builtin_bswap64(static_cast<uint64>(Value)));
    }

    // One chunk's decompression, run by a pool thread or, when the pool cannot take it, by the
    // IO thread itself.
    class FDecompressWork final : public FPoolWork
    {
    public:
        FDecompressWork(FEvent* InDoneEvent)
            : DoneEvent(InDoneEvent)
        {
        }

        // Resets the result and the discard flag, so one work object can be reused for every chunk
        // of a read.
        void Set(uint32 InFlags, void* InDest, int32 InDestSize, const void* InSource, int32 InSourceSize)
        {
            Flags = InFlags;
            Dest = InDest;
            DestSize = InDestSize;
            Source = InSource;
            SourceSize = InSourceSize;
            bSucceeded = false;
            bDiscarded.store(false);
        }

        void DoWork()
        {
            bSucceeded = FCompression::UncompressMemory(Flags, Dest, DestSize, Source, SourceSize);
        }

        // The event is triggered only after bSucceeded is stored, so a thread woken by it reads
        // the final result.
        void Execute() override
        {
            DoWork();
            DoneEvent->Trigger();
        }

        // The pool gives the item up without running it. Complete sees bDiscarded and runs the
        // work on the waiting thread.
        void Discard() override
        {
            bDiscarded.store(true);
            DoneEvent->Trigger();
        }

        // Waits for a submitted item: takes it back and runs it here when the pool has not
        // started it, runs it here when the pool discarded it.
        void Complete(FThreadPool* Pool)
        {
            // A withdrawn item never triggers DoneEvent, so it runs here without waiting.
            if (Pool->Withdraw(this))
            {
                DoWork();
                return;
            }
            DoneEvent->Wait(FEvent::WaitForever);
            if (bDiscarded.load())
            {
                DoWork();
            }
        }

        bool Succeeded() const { return bSucceeded; }

    private:
        FEvent* DoneEvent;
        uint32 Flags = 0;
        void* Dest = nullptr;
        int32 DestSize = 0;
        const void* Source = nullptr;
        int32 SourceSize = 0;
        // Written by the thread that runs the item, read after DoneEvent.
        bool bSucceeded = false;
        std::atomic<bool> bDiscarded{false};
    };

    // Releases the table and chunk buffers of a compressed read on every path.
    struct FCompressedReadBuffers
    {
        void* Table = nullptr;
        void* Chunk[2] = {nullptr, nullptr};

        ~FCompressedReadBuffers()
        {
            FMemory::Free(Table);
            FMemory::Free(Chunk[0]);
            FMemory::Free(Chunk[1]);
        }
    };
}

// The first call creates the system and its thread under SingletonLock and reads the bandwidth
// limit once. Later calls return the same instance. Failing to create the thread is fatal.
FAsyncIOSystem& FAsyncIOSystem::Get()
{
    FScopeLock Lock(&SingletonLock());
    if (GAsyncIOSystem == nullptr)
    {
        // The engine ini's "Core.System" / "AsyncIOBandwidthLimit"; 0 when absent.
        float Limit = 0.0f;
        if (GConfig != nullptr)
        {
            GConfig->GetFloat(TEXT("Core.System"), TEXT("AsyncIOBandwidthLimit"), Limit, GEngineIniPath);
        }
        GAsyncIOBandwidthLimit.store(Limit);
        GAsyncIOSystem = new FAsyncIOSystem(&FPlatformFileStack::Get().GetTop());
        GAsyncIOThread = FPlatformThread::Create(GAsyncIOSystem, TEXT("AsyncIOSystem"), 16384, EThreadPriority::Normal, 0xFFFFFFFFFFFFFFFFull);
        if (GAsyncIOThread == nullptr)
        {
            LowLevelFatalError(__FILE__, __LINE__, TEXT("Could not create the AsyncIOSystem thread"));
        }
    }
    return *GAsyncIOSystem;
}

// The thread is killed and deleted before the system it runs is deleted. Without a prior Get this
// does nothing.
void FAsyncIOSystem::Shutdown()
{
    FScopeLock Lock(&SingletonLock());
    if (GAsyncIOThread != nullptr)
    {
        GAsyncIOThread->Kill(true);
        delete GAsyncIOThread;
        GAsyncIOThread = nullptr;
        delete GAsyncIOSystem;
        GAsyncIOSystem = nullptr;
    }
}

bool FAsyncIOSystem::IsShutDown()
{
    FScopeLock Lock(&SingletonLock());
    return GAsyncIOThread == nullptr;
}

FAsyncIOSystem::FAsyncIOSystem(IPlatformFile* InPlatformFile)
    : PlatformFile(InPlatformFile)
{
    // The event lives as long as the system, so requests may be queued before the thread has
    // started and after it has ended.
    WakeEvent = FPlatformProcess::CreateSynchEvent(false);
    if (WakeEvent == nullptr)
    {
        LowLevelFatalError(__FILE__, __LINE__, TEXT("Could not create the wake event of the asynchronous IO system"));
    }
}

FAsyncIOSystem::~FAsyncIOSystem()
{
    // Pending requests are dropped without touching their counters or failure flags.
    Queue.Empty();
    CloseAllHandles();
    delete WakeEvent;
}

uint64 FAsyncIOSystem::ReadData(const FString& FileName, int64 Offset, int64 Size, void* Dest, std::atomic<int32>* Counter, int32 Priority,
                                std::atomic<bool>* FailureFlag)
{
    // UncompressedSize 0 is what makes Tick treat this request as a plain read.
    return QueueIORequest(FileName, Offset, Size, 0, Dest, 0, Counter, Priority, FailureFlag);
}

uint64 FAsyncIOSystem::ReadCompressedData(const FString& FileName, int64 Offset, int64 Size, int64 UncompressedSize, void* Dest,
                                          uint32 CompressionFlags, std::atomic<int32>* Counter, int32 Priority, std::atomic<bool>* FailureFlag)
{
    return QueueIORequest(FileName, Offset, Size, UncompressedSize, Dest, CompressionFlags, Counter, Priority, FailureFlag);
}

uint64 FAsyncIOSystem::QueueIORequest(const FString& FileName, int64 Offset, int64 Size, int64 UncompressedSize, void* Dest,
                                      uint32 CompressionFlags, std::atomic<int32>* Counter, int32 Priority, std::atomic<bool>* FailureFlag)
{
    // Indices come from NextIndex under QueueLock, so each request of this system gets a distinct,
    // increasing index.
    FScopeLock Lock(&QueueLock);
    FIORequest Request;
    Request.RequestIndex = NextIndex++;
    Request.FileSortKey = -1;
    Request.FileName = FileName;
    Request.FileNameHash = HashFileName(FileName);
    Request.Offset = Offset;
    Request.Size = Size;
    Request.UncompressedSize = UncompressedSize;
    Request.Dest = Dest;
    Request.CompressionFlags = CompressionFlags;
    Request.Counter = Counter;
    Request.Priority = Priority;
    Request.FailureFlag = FailureFlag;

    // The command line is checked for "logasync" only on the first read request. Later requests
    // reuse the stored answer.
    if (GRequestLogging.load() == 0)
    {
        const bool bLog = FCommandLine::IsInitialized() && FParser::Param(FCommandLine::Get(), TEXT("logasync"));
        GRequestLogging.store(bLog ? 2 : 1);
    }
    if (GRequestLogging.load() == 2)
    {
        LogRequest(TEXT("QueueIORequest"), Request);
    }

    Queue.Add(Request);
    // Wakes the IO thread if Tick is waiting on an empty queue.
    WakeEvent->Trigger();
    return Request.RequestIndex;
}

uint64 FAsyncIOSystem::QueueDestroyHandleRequest(const FString& FileName)
{
    FScopeLock Lock(&QueueLock);
    FIORequest Request;
    Request.RequestIndex = NextIndex++;
    Request.FileName = FileName;
    Request.FileNameHash = HashFileName(FileName);
    Request.bIsDestroyHandleRequest = 1;
    // Logging is decided only by a read request, so destroy requests queued before any read are
    // never logged.
    if (GRequestLogging.load() == 2)
    {
        LogRequest(TEXT("QueueDestroyHandleRequest"), Request);
    }
    Queue.Add(Request);
    WakeEvent->Trigger();
    return Request.RequestIndex;
}

// Walks the queue from the back and removes each request whose index is listed, lowering its
// counter as a finished request would. It stops once NumIndices requests are removed. Requests the
// IO thread has already taken are not in the queue and are neither found nor counted.
int32 FAsyncIOSystem::CancelRequests(const uint64* RequestIndices, int32 NumIndices)
{
    FScopeLock Lock(&QueueLock);
    int32 NumCancelled = 0;
    for (int32 QueueIndex = Queue.Num() - 1; QueueIndex >= 0 && NumCancelled < NumIndices; --QueueIndex)
    {
        const FIORequest& Request = Queue[QueueIndex];
        bool bListed = false;
        for (int32 Index = 0; Index < NumIndices && !bListed; ++Index)
        {
            bListed = RequestIndices[Index] == Request.RequestIndex;
        }
        if (bListed)
        {
            if (Request.Counter != nullptr)
            {
                Request.Counter->fetch_sub(1);
            }
            Queue.RemoveAt(QueueIndex);
            ++NumCancelled;
        }
    }
    return NumCancelled;
}

// Unlike CancelRequests, this leaves the counters of the dropped requests unchanged.
void FAsyncIOSystem::CancelAllRequests()
{
    FScopeLock Lock(&QueueLock);
    Queue.Empty();
}

void FAsyncIOSystem::WaitAndCloseHandles()
{
    WaitForIdle();
    CloseAllHandles();
}

// Holding ReadLock blocks each file read the IO thread attempts, and SuspendCount makes Run sleep
// instead of ticking. Each Suspend must be matched by one Resume.
void FAsyncIOSystem::Suspend()
{
    SuspendCount.fetch_add(1);
    ReadLock.Lock();
}

void FAsyncIOSystem::Resume()
{
    ReadLock.Unlock();
    SuspendCount.fetch_sub(1);
}

// Runs a Tick on the calling thread. With an empty queue and multithreading allowed, this blocks
// on WakeEvent.
void FAsyncIOSystem::TickOnce()
{
    Tick();
}

void FAsyncIOSystem::SetMinPriority(int32 InMinPriority)
{
    FScopeLock Lock(&QueueLock);
    if (InMinPriority < MinPriority)
    {
        WakeEvent->Trigger();
    }
    MinPriority = InMinPriority;
}

void FAsyncIOSystem::DoneWithFile(const FString& FileName)
{
    // The handle is closed later by the IO thread, when it takes this request from the queue.
    QueueDestroyHandleRequest(FileName);
}

int64 FAsyncIOSystem::GetMinReadSize()
{
    return MinReadSize();
}

bool FAsyncIOSystem::ReadAt(IPlatformFileHandle* Handle, int64 Offset, int64 Size, void* Dest)
{
    return Handle->SeekTo(Offset) && Handle->Read(static_cast<uint8*>(Dest), Size);
}

IPlatformFileHandle* FAsyncIOSystem::OpenFileHandle(const TCHAR* FileName)
{
    return PlatformFile->OpenForRead(FileName);
}

// Returns the first request with the highest Priority, or -1 for an empty queue. The strict >
// keeps the earliest of equal priorities; for example, priorities 2, 5, 5 pick index 1.
int32 FAsyncIOSystem::NextRequestIndex()
{
    int32 Best = -1;
    for (int32 Index = 0; Index < Queue.Num(); ++Index)
    {
        if (Best == -1 || Queue[Index].Priority > Queue[Best].Priority)
        {
            Best = Index;
        }
    }
    return Best;
}

int64 FAsyncIOSystem::MinReadSize()
{
    return 32768;
}

bool FAsyncIOSystem::Init()
{
    // Run loops while IsRunning is above 0, and Stop lowers it.
    IsRunning.store(1);
    return true;
}

uint32 FAsyncIOSystem::Run()
{
    while (IsRunning.load() > 0)
    {
        // While suspended, the thread polls every 5 ms instead of ticking, unless the process is
        // exiting.
        while (!GExitRequested && SuspendCount.load() > 0)
        {
            FPlatformProcess::SleepSeconds(0.005f);
        }
        Tick();
    }
    return 0;
}

void FAsyncIOSystem::Stop()
{
    IsRunning.fetch_sub(1);
    // Wakes a Tick that is waiting on an empty queue, so Run sees the lowered flag.
    WakeEvent->Trigger();
}

void FAsyncIOSystem::Exit()
{
    CloseAllHandles();
}

void FAsyncIOSystem::Tick()
{
    // Open the files of all new requests in one batch, outside the queue lock.
    TArray<FString> FilesToOpen;
    {
        FScopeLock Lock(&QueueLock);
        for (FIORequest& Request : Queue)
        {
            if (!Request.bIsDestroyHandleRequest && !Request.bHasAlreadyRequestedHandleToBeCached)
            {
                if (HandleCache.Find(Request.FileNameHash) == nullptr)
                {
                    FilesToOpen.Add(Request.FileName);
                }
                // The flag is set even when the file is already cached, so each request is looked
                // at only once here.
                Request.bHasAlreadyRequestedHandleToBeCached = 1;
            }
        }
    }
    for (const FString& FileName : FilesToOpen)
    {
        FindOrOpenHandle(FileName);
    }

    FIORequest Request;
    bool bHaveRequest = false;
    bool bQueueEmpty = true;
    {
        FScopeLock Lock(&QueueLock);
        if (Queue.Num() > 0)
        {
            const int32 Index = NextRequestIndex();
            if (Index != -1)
            {
                Request = Queue[Index];
                Queue.RemoveAt(Index);
                // IsBusy is raised while still under the lock, so WaitForIdle never sees an empty
                // queue and a zero busy count while a request is in hand.
                IsBusy.fetch_add(1);
                bHaveRequest = true;
            }
        }
        bQueueEmpty = Queue.Num() == 0;
    }

    if (bHaveRequest)
    {
        if (Request.bIsDestroyHandleRequest)
        {
            // The handle cache is shared with FindOrOpenHandle and CloseAllHandles, so the removal
            // happens under QueueLock.
            FScopeLock Lock(&QueueLock);
            IPlatformFileHandle* Handle = nullptr;
            if (HandleCache.RemoveAndCopyValue(Request.FileNameHash, Handle))
            {
                delete Handle;
            }
        }
        else
        {
            bool bSucceeded = false;
            IPlatformFileHandle* Handle = FindOrOpenHandle(Request.FileName);
            if (Handle == nullptr)
            {
                VT_LOG(LogAsyncIO, Warning, TEXT("Could not open %s for an asynchronous read"), *Request.FileName);
            }
            else if (Request.UncompressedSize != 0)
            {
                bSucceeded = FulfillCompressedRead(Request, Handle);
            }
            else
            {
                // ReadLock is held around the read so that Suspend can block it.
                FScopeLock Lock(&ReadLock);
                bSucceeded = ReadAt(Handle, Request.Offset, Request.Size, Request.Dest);
                if (!bSucceeded)
                {
                    VT_LOG(LogAsyncIO, Warning, TEXT("Could not read %lld bytes at %lld of %s"), Request.Size, Request.Offset, *Request.FileName);
                }
            }
            if (!bSucceeded && Request.FailureFlag != nullptr)
            {
                Request.FailureFlag->store(true);
            }
        }
        // The counter drops on success and failure alike, so waiters are always released. Only
        // FailureFlag tells the two apart.
        if (Request.Counter != nullptr)
        {
            Request.Counter->fetch_sub(1);
        }
        IsBusy.fetch_sub(1);
    }
    else if (bQueueEmpty && FPlatformProcess::IsMultithreadingAllowed())
    {
        // Blocks until a new request, Stop or a lowered minimum priority triggers the event. When
        // requests remain, Tick returns at once to serve the next one.
        WakeEvent->Wait(FEvent::WaitForever);
    }
}

IPlatformFileHandle* FAsyncIOSystem::FindOrOpenHandle(const FString& FileName)
{
    const uint32 Hash = HashFileName(FileName);
    {
        // Only this thread adds handles, but WaitAndCloseHandles may empty the cache from
        // another one, so every look at it is under the queue lock.
        FScopeLock Lock(&QueueLock);
        if (IPlatformFileHandle* const* Cached = HandleCache.Find(Hash))
        {
            return *Cached;
        }
    }
    // The file is opened outside the lock, so threads queueing requests are not held up by a slow
    // open.
    IPlatformFileHandle* Handle = OpenFileHandle(*FileName);
    if (Handle != nullptr)
    {
        FScopeLock Lock(&QueueLock);
        HandleCache.Add(Hash, Handle);
    }
    return Handle;
}

void FAsyncIOSystem::CloseAllHandles()
{
    FScopeLock Lock(&QueueLock);
    for (auto& Pair : HandleCache)
    {
        delete Pair.Value;
    }
    HandleCache.Empty();
}

void FAsyncIOSystem::WaitForIdle()
{
    // Polls every 1 ms. Requests queued meanwhile extend the wait.
    for (;;)
    {
        {
            FScopeLock Lock(&QueueLock);
            if (Queue.Num() == 0 && IsBusy.load() == 0)
            {
                return;
            }
        }
        FPlatformProcess::SleepSeconds(0.001f);
    }
}

// Block layout at Offset: an 8-byte tag, an 8-byte chunk size, a summary entry of (compressed,
// uncompressed) sizes, one such pair per chunk, then the chunk data back to back. Returns false
// and logs on any inconsistency.
bool FAsyncIOSystem::FulfillCompressedRead(const FIORequest& Request, IPlatformFileHandle* Handle)
{
    if (GRequestLogging.load() == 2)
    {
        LogRequest(TEXT("FulfillCompressedRead"), Request);
    }

    // Everything read below comes from the file and is checked against the requested range
    // and the buffers before it is used.
    auto Damaged = [&Request](const TCHAR* What)
    {
        VT_LOG(LogAsyncIO, Warning, TEXT("I/O failure operating on '%s': %s"), *Request.FileName, What);
        return false;
    };

    const int64 UncompressedSize = Request.UncompressedSize;
    // 32 bytes are the tag, the chunk size and the summary entry.
    if (UncompressedSize < 0 || Request.Size < 32)
    {
        return Damaged(TEXT("requested range too small for a compressed block"));
    }

    int64 Header[2] = {0, 0};
    {
        FScopeLock Lock(&ReadLock);
        if (!ReadAt(Handle, Request.Offset, sizeof(Header), Header))
        {
            return Damaged(TEXT("header could not be read"));
        }
    }
    bool bSwapped = false;
    if (Header[0] == CompressedChunkTagSwapped)
    {
        bSwapped = true;
    }
    else if (Header[0] != CompressedChunkTag)
    {
        return Damaged(TEXT("wrong tag"));
    }
    int64 ChunkSize = bSwapped ? ByteSwap(Header[1]) : Header[1];
    if (ChunkSize == CompressedChunkTag)
    {
        ChunkSize = DefaultCompressedChunkSize;
    }
    if (ChunkSize <= 0)
    {
        return Damaged(TEXT("chunk size not positive"));
    }

    // The summary and the table must lie inside the requested range.
    const int64 NumChunks = UncompressedSize / ChunkSize + (UncompressedSize % ChunkSize != 0 ? 1 : 0);
    // Dividing the range instead of multiplying the chunk count keeps the check from overflowing
    // for very large sizes.
    if (NumChunks > (Request.Size - 32) / 16)
    {
        return Damaged(TEXT("chunk table larger than the requested range"));
    }
    const int64 NumEntries = NumChunks + 1;
    const int64 TableBytes = NumEntries * 16;

    FCompressedReadBuffers Buffers;
    Buffers.Table = FMemory::Malloc(static_cast<SIZE_T>(TableBytes));
    int64* Table = static_cast<int64*>(Buffers.Table);
    {
        FScopeLock Lock(&ReadLock);
        if (!ReadAt(Handle, Request.Offset + 16, TableBytes, Table))
        {
            return Damaged(TEXT("chunk table could not be read"));
        }
    }
    if (bSwapped)
    {
        for (int64 Index = 0; Index < NumEntries * 2; ++Index)
        {
            Table[Index] = ByteSwap(Table[Index]);
        }
    }

    const int64 SummaryCompressed = Table[0];
    const int64 SummaryUncompressed = Table[1];
    // Compressed data follows the 16-byte header and the table, so it must fit in what remains of
    // the range.
    if (SummaryCompressed < 0 || SummaryCompressed > Request.Size - 16 - TableBytes)
    {
        return Damaged(TEXT("compressed size beyond the requested range"));
    }
    if (SummaryUncompressed != UncompressedSize)
    {
        return Damaged(TEXT("uncompressed size differs from the request"));
    }
    // Chunk sizes are later passed as int32 to the decompressor, so each one is capped at the
    // int32 maximum.
    constexpr int64 MaxChunkBytes = std::numeric_limits<int32>::max();
    int64 SumCompressed = 0;
    int64 SumUncompressed = 0;
    int64 LargestCompressed = 0;
    for (int64 Chunk = 1; Chunk <= NumChunks; ++Chunk)
    {
        const int64 Compressed = Table[Chunk * 2];
        const int64 Uncompressed = Table[Chunk * 2 + 1];
        // Each bound keeps the running sums below their limits, so they cannot overflow.
        if (Compressed < 0 || Compressed > MaxChunkBytes || Compressed > SummaryCompressed - SumCompressed)
        {
            return Damaged(TEXT("chunk compressed size out of range"));
        }
        if (Uncompressed < 0 || Uncompressed > MaxChunkBytes || Uncompressed > UncompressedSize - SumUncompressed)
        {
            return Damaged(TEXT("chunk uncompressed size out of range"));
        }
        SumCompressed += Compressed;
        SumUncompressed += Uncompressed;
        if (Compressed > LargestCompressed)
        {
            LargestCompressed = Compressed;
        }
    }
    if (SumUncompressed != UncompressedSize || SumCompressed != SummaryCompressed)
    {
        return Damaged(TEXT("chunk sizes do not add up"));
    }

    // Both buffers take the largest chunk, so either can hold any chunk. The size is at least 1
    // byte, so Malloc never gets 0.
    const SIZE_T BufferBytes = static_cast<SIZE_T>(LargestCompressed > 0 ? LargestCompressed : 1);
    Buffers.Chunk[0] = FMemory::Malloc(BufferBytes);
    Buffers.Chunk[1] = FMemory::Malloc(BufferBytes);

    {
        FScopeLock Lock(&ReadLock);
        // There is no seek here. The table read left the handle right after the table, where chunk
        // 1 begins, and each later Read continues from there.
        if (!Handle->Read(static_cast<uint8*>(Buffers.Chunk[0]), Table[2]))
        {
            return Damaged(TEXT("chunk could not be read"));
        }
    }

    FThreadPool* const Pool = GlobalThreadPool;
    // Without a pool, every chunk decompresses inline, and a null DoneEvent marks that mode.
    FEvent* const DoneEvent = Pool != nullptr ? FEventPool::Get() : nullptr;
    FDecompressWork Work(DoneEvent);
    const TCHAR* Failure = nullptr;
    uint8* Dest = static_cast<uint8*>(Request.Dest);
    int32 Current = 0;
    for (int64 Chunk = 1; Chunk <= NumChunks && Failure == nullptr; ++Chunk)
    {
        const int64 Compressed = Table[Chunk * 2];
        const int64 Uncompressed = Table[Chunk * 2 + 1];
        Work.Set(Request.CompressionFlags, Dest, static_cast<int32>(Uncompressed), Buffers.Chunk[Current], static_cast<int32>(Compressed));
        const bool bSubmitted = DoneEvent != nullptr;
        if (bSubmitted)
        {
            Pool->Submit(&Work);
        }
        else
        {
            Work.DoWork();
        }

        // Read the next chunk while this one decompresses.
        if (Chunk < NumChunks)
        {
            // Switches to the buffer the running decompression is not reading from.
            Current ^= 1;
            FScopeLock Lock(&ReadLock);
            if (!Handle->Read(static_cast<uint8*>(Buffers.Chunk[Current]), Table[(Chunk + 1) * 2]))
            {
                Failure = TEXT("chunk could not be read");
            }
        }

        // Complete runs even after a failed read, because the pool may still be using Work and the
        // buffer it points at.
        if (bSubmitted)
        {
            Work.Complete(Pool);
        }
        if (Failure == nullptr && !Work.Succeeded())
        {
            Failure = TEXT("chunk did not decompress");
        }
        // The uncompressed sizes were checked to add up to UncompressedSize, so the writes stay
        // within that many bytes from Request.Dest.
        Dest += Uncompressed;
    }
    // The pooled event is returned before any failure is reported, so it is released on every path
    // out of the loop.
    if (DoneEvent != nullptr)
    {
        FEventPool::Return(DoneEvent);
    }

    if (Failure != nullptr)
    {
        return Damaged(Failure);
    }
    return true;
}

void FAsyncIOSystem::LogRequest(const TCHAR* Operation, const FIORequest& Request)
{
    // Writes one comma-separated line to the debugger output with every request field.
    const FString Fields = FString::Printf(TEXT("%11.1f, %10d, %12lld, %12lld, %12lld, 0x%p, 0x%08x, 0x%08x, %d, %s"),
                                           static_cast<double>(Request.RequestIndex), Request.FileSortKey, Request.Offset, Request.Size,
                                           Request.UncompressedSize, Request.Dest, Request.CompressionFlags, Request.Priority,
                                           static_cast<int32>(Request.bIsDestroyHandleRequest), *Request.FileName);
    const FString Line = FString::Printf(TEXT("ASYNC: %32s: %s\n"), Operation, *Fields);
    FPlatformMisc::WriteToDebugger(*Line);
}
