/*
 * Implements a read-only archive over one file that serves reads from two read-ahead buffers
 * filled by the asynchronous IO system. Buffer 0 is the current one that Serialize copies from;
 * buffer 1 only ever holds the next compressed chunk. PrecacheRange starts reads and returns true
 * once a range can be served, and Serialize loops on it, waiting between tries. Each buffer has an
 * atomic pending count and failure flag that the IO system updates as reads end, and no buffer is
 * swapped or freed while either count is non-zero. After UseChunkTable, offsets below
 * UncompressedSize are positions in the decompressed chunk data.
 */
#include "UObject/AsyncFileArchive.h"

#include "UObject/PackageFileSummary.h"

#include "HAL/FileManager.h"
#include "HAL/Memory.h"
#include "HAL/PlatformProcess.h"
#include "Logging/LogMacros.h"
#include "Serialization/AsyncIOSystem.h"

#include <algorithm>

VT_DEFINE_LOG_CATEGORY_STATIC(LogAsyncFileArchive, Log, VeryVerbose);

namespace
{
    // Reads of package files go ahead of other streaming reads.
    constexpr int32 PackageReadPriority = 3;
    // Pause between checks while outstanding reads are waited for before buffers are freed.
    constexpr float ReleaseWaitSeconds = 0.0001f;

    // A process-wide cache of the IO system's minimum read size, which stays at -1 until
    // MinReadSize first asks for it.
    std::atomic<int64> GMinReadSize{-1};
    // A chunk's buffer takes its raw size before anything is read, so the raw size must be
    // one its stored bytes can expand to: deflate gives at most 1032 bytes per stored byte.
    constexpr int64 MaxChunkExpansion = 1032;
}

FArchiveAsyncFileReader::FArchiveAsyncFileReader(const TCHAR* InFileName)
    : FArchiveAsyncFileReader(InFileName, nullptr)
{
}

FArchiveAsyncFileReader::FArchiveAsyncFileReader(const TCHAR* InFileName, FAsyncIOSystem* InIOSystem)
    : FileName(InFileName)
    , IO(InIOSystem)
{
    // The atomics are set explicitly because the IO system decrements the counts and sets the
    // flags from its side.
    for (int32 Buffer = 0; Buffer < 2; ++Buffer)
    {
        PendingReads[Buffer].store(0);
        ReadFailed[Buffer].store(false);
    }
    SetIsLoading(true);
    SetIsPersistent(true);

    FileSize = IFileManager::Get().GetFileSize(*FileName);
    // A negative size leaves the archive in error, and IsRequestInLimits then refuses every
    // request.
    if (FileSize < 0)
    {
        FileSize = -1;
        SetError();
        VT_LOG(LogAsyncFileArchive, Warning, TEXT("Cannot read %s: the file has no size"), *FileName);
    }
    else
    {
        UncompressedSize = FileSize;
    }
}

FArchiveAsyncFileReader::~FArchiveAsyncFileReader()
{
    FArchiveAsyncFileReader::DiscardCache();
}

FAsyncIOSystem& FArchiveAsyncFileReader::IOSystem()
{
    // Resolved lazily to the global IO system when the constructor was given none.
    if (IO == nullptr)
    {
        IO = &FAsyncIOSystem::Get();
    }
    return *IO;
}

int64 FArchiveAsyncFileReader::MinReadSize(FAsyncIOSystem& System)
{
    int64 Size = GMinReadSize.load();
    if (Size < 0)
    {
        // A negative answer from the IO system is clamped to 0, which makes plain reads exactly
        // the requested size.
        Size = std::max<int64>(System.GetMinReadSize(), 0);
        GMinReadSize.store(Size);
    }
    return Size;
}

void FArchiveAsyncFileReader::WaitForIO(float SleepSeconds)
{
    // With no worker threads, sleeping would never let a read finish, so the IO system is ticked
    // on this thread instead.
    if (FPlatformProcess::IsMultithreadingAllowed())
    {
        FPlatformProcess::SleepSeconds(SleepSeconds);
    }
    else
    {
        IOSystem().TickOnce();
    }
}

int64 FArchiveAsyncFileReader::GetTotalSize()
{
    return UncompressedSize + BulkDataAreaSize;
}

bool FArchiveAsyncFileReader::IsRequestInLimits(int64 Offset, int64 Size) const
{
    if (FileSize < 0 || Offset < 0 || Size < 0)
    {
        return false;
    }
    const int64 TotalSize = UncompressedSize + BulkDataAreaSize;
    // Written as a subtraction so Offset + Size cannot overflow. For example, with a total of 100
    // and Size 30, offsets up to 70 pass.
    if (Offset > TotalSize - Size)
    {
        return false;
    }
    // For example, with a chunk covering raw bytes 0 to 65536, a 100-byte read at 65500 runs into
    // the next chunk and is refused, because one buffer never holds two chunks.
    if (ChunkTable != nullptr && Offset < UncompressedSize)
    {
        // The current buffer holds one chunk at a time.
        for (const FCompressedChunkInfo& Chunk : *ChunkTable)
        {
            const int64 RawStart = Chunk.RawOffset;
            const int64 RawEnd = RawStart + Chunk.RawSize;
            if (Offset >= RawStart && Offset < RawEnd)
            {
                return Offset + Size <= RawEnd;
            }
        }
        return false;
    }
    // A plain file, or the part after the chunks: read from the file at the same offset, so
    // the range has to lie inside the file.
    return Offset <= FileSize - Size;
}

void FArchiveAsyncFileReader::RefuseRequest(const TCHAR* Operation, int64 Offset, int64 Size)
{
    SetError();
    VT_LOG(LogAsyncFileArchive, Warning, TEXT("%s: refused %s of %lld bytes at %lld (size %lld)"), *FileName, Operation, Size, Offset,
           UncompressedSize + BulkDataAreaSize);
}

void FArchiveAsyncFileReader::FreeBuffer(int32 Buffer)
{
    if (ReadAheadBuffer[Buffer] != nullptr)
    {
        FMemory::Free(ReadAheadBuffer[Buffer]);
        ReadAheadBuffer[Buffer] = nullptr;
    }
}

void FArchiveAsyncFileReader::SwapBuffers()
{
    // Buffer 1's memory moves into slot 0 and slot 1 is cleared, so the block is freed only once.
    // The pending counts are not moved; callers swap only when both are zero.
    FreeBuffer(0);
    ReadAheadBuffer[0] = ReadAheadBuffer[1];
    ReadAheadStart[0] = ReadAheadStart[1];
    ReadAheadEnd[0] = ReadAheadEnd[1];
    ReadFailed[0].store(ReadFailed[1].load());
    ReadAheadBuffer[1] = nullptr;
    ReadAheadStart[1] = 0;
    ReadAheadEnd[1] = 0;
    ReadFailed[1].store(false);
}

int64 FArchiveAsyncFileReader::FindChunkIndex(int64 Offset)
{
    // The search leaves CurrentChunkIndex at NumChunks when no chunk contains Offset. Offsets that
    // IsRequestInLimits accepted always fall inside a chunk.
    const int64 NumChunks = ChunkTable->Num();
    CurrentChunkIndex = 0;
    while (CurrentChunkIndex < NumChunks)
    {
        const FCompressedChunkInfo& Chunk = (*ChunkTable)[static_cast<int32>(CurrentChunkIndex)];
        if (Chunk.RawOffset <= Offset && Offset < static_cast<int64>(Chunk.RawOffset) + Chunk.RawSize)
        {
            break;
        }
        ++CurrentChunkIndex;
    }
    return CurrentChunkIndex;
}

void FArchiveAsyncFileReader::PrecacheChunk(int64 ChunkIndex, int32 Buffer)
{
    const FCompressedChunkInfo& Chunk = (*ChunkTable)[static_cast<int32>(ChunkIndex)];
    ReadAheadStart[Buffer] = Chunk.RawOffset;
    // The buffer is sized to the raw size because the IO system decompresses into it.
    ReadAheadEnd[Buffer] = static_cast<int64>(Chunk.RawOffset) + Chunk.RawSize;
    FreeBuffer(Buffer);
    ReadAheadBuffer[Buffer] = static_cast<uint8*>(FMemory::Malloc(static_cast<SIZE_T>(Chunk.RawSize)));
    ReadFailed[Buffer].store(false);
    // The count is raised before the request is issued, so a read that finishes at once never
    // drives it below zero and waiters see it as outstanding.
    PendingReads[Buffer].fetch_add(1);
    IOSystem().ReadCompressedData(FileName, Chunk.StoredOffset, Chunk.StoredSize, Chunk.RawSize, ReadAheadBuffer[Buffer], ChunkCompressionFlags,
                                  &PendingReads[Buffer], PackageReadPriority, &ReadFailed[Buffer]);
}

bool FArchiveAsyncFileReader::PrecacheRange(int64 Offset, int64 Size)
{
    if (!IsRequestInLimits(Offset, Size))
    {
        RefuseRequest(TEXT("precache"), Offset, Size);
        // Returning true ends callers' wait loops; the error is already flagged.
        return true;
    }

    const bool bIdle0 = PendingReads[0].load() == 0;
    const bool bIdle1 = PendingReads[1].load() == 0;
    // When InCurrentBuffer accepts the range, the only thing left is for buffer 0's read to
    // finish.
    if (InCurrentBuffer(Offset, Size))
    {
        if (bIdle0)
        {
            return true;
        }
        if (!FPlatformProcess::IsMultithreadingAllowed())
        {
            IOSystem().TickOnce();
        }
        return false;
    }
    // A new read starts only when both buffers are idle, because the swap and the frees below
    // would otherwise release memory the IO system is still writing.
    if (!bIdle0 || !bIdle1)
    {
        return false;
    }

    if (ChunkTable != nullptr && Offset < UncompressedSize)
    {
        SwapBuffers();
        // The chunk prefetched into buffer 1 may already cover the request. For example, while
        // chunk 3 is current and chunk 4 sits in buffer 1, a read inside chunk 4 swaps, hits, and
        // only queues chunk 5.
        const bool bHit = InCurrentBuffer(Offset, Size);
        const int64 ChunkIndex = FindChunkIndex(Offset);
        if (!bHit)
        {
            PrecacheChunk(ChunkIndex, 0);
        }
        if (ChunkIndex + 1 < ChunkTable->Num())
        {
            PrecacheChunk(ChunkIndex + 1, 1);
        }
        // Even on a hit this reports not ready; the next call finds the range in buffer 0 with no
        // read pending and returns true.
        return false;
    }

    ReadAheadStart[0] = Offset;
    // A plain read fetches at least the minimum read size, clipped at the end of the file. For
    // example, Offset 1000, Size 16, minimum 65536 and a 20000-byte file read bytes 1000 to 20000.
    ReadAheadEnd[0] = std::min(Offset + std::max(Size, MinReadSize(IOSystem())), FileSize);
    FreeBuffer(0);
    ReadFailed[0].store(false);
    const int64 BytesToRead = ReadAheadEnd[0] - ReadAheadStart[0];
    // This happens only for a zero-size range at exactly FileSize.
    if (BytesToRead == 0)
    {
        // An empty range at the end of the file: nothing to read.
        return true;
    }
    ReadAheadBuffer[0] = static_cast<uint8*>(FMemory::Malloc(static_cast<SIZE_T>(BytesToRead)));
    PendingReads[0].fetch_add(1);
    IOSystem().ReadData(FileName, ReadAheadStart[0], BytesToRead, ReadAheadBuffer[0], &PendingReads[0], PackageReadPriority, &ReadFailed[0]);
    return false;
}

void FArchiveAsyncFileReader::Serialize(void* Data, int64 Num)
{
    if (!IsRequestInLimits(CurrentPos, Num))
    {
        RefuseRequest(TEXT("read"), CurrentPos, Num);
        // The destination of a refused read is zero-filled, so callers get zeros rather than
        // whatever the memory held.
        if (Data != nullptr && Num > 0)
        {
            FMemory::Memzero(Data, static_cast<SIZE_T>(Num));
        }
        return;
    }
    if (Num == 0)
    {
        return;
    }

    if (!InCurrentBuffer(CurrentPos, Num))
    {
        // Each failed attempt either yields the thread or ticks the IO system, until PrecacheRange
        // reports the range ready.
        while (!PrecacheRange(CurrentPos, Num))
        {
            WaitForIO(0.0f);
        }
    }
    // This wait is also needed when the range was already in buffer 0 but its read was still in
    // flight.
    while (PendingReads[0].load() != 0)
    {
        WaitForIO(0.0f);
    }

    if (ReadFailed[0].load())
    {
        SetError();
        VT_LOG(LogAsyncFileArchive, Warning, TEXT("%s: the read of %lld bytes at %lld did not complete"), *FileName, Num, CurrentPos);
        FMemory::Memzero(Data, static_cast<SIZE_T>(Num));
        return;
    }
    // Copies from the request's position within the buffer, then advances the archive position.
    FMemory::Memcpy(Data, ReadAheadBuffer[0] + (CurrentPos - ReadAheadStart[0]), static_cast<SIZE_T>(Num));
    CurrentPos += Num;
}

void FArchiveAsyncFileReader::DiscardCache()
{
    // Both buffers are drained before freeing, so no read can complete into released memory.
    while (PendingReads[0].load() != 0 || PendingReads[1].load() != 0)
    {
        WaitForIO(ReleaseWaitSeconds);
    }
    for (int32 Buffer = 0; Buffer < 2; ++Buffer)
    {
        FreeBuffer(Buffer);
        ReadAheadStart[Buffer] = 0;
        ReadAheadEnd[Buffer] = 0;
        ReadFailed[Buffer].store(false);
    }
}

bool FArchiveAsyncFileReader::Close()
{
    DiscardCache();
    // Reports whether any error was flagged during the archive's lifetime, not just during close.
    return !bIsError;
}

bool FArchiveAsyncFileReader::UseChunkTable(const TArray<FCompressedChunkInfo>* InChunkTable, uint32 InCompressionFlags)
{
    const TCHAR* Problem = nullptr;
    if (FileSize < 0)
    {
        Problem = TEXT("the file has no size");
    }
    else if (InChunkTable == nullptr || InChunkTable->Num() == 0)
    {
        Problem = TEXT("the chunk table is empty");
    }
    else
    {
        // The chunks must tile the uncompressed data from 0 and be stored inside the file.
        int64 ExpectedRawOffset = 0;
        // For example, raw ranges (0, 100) then (100, 50) tile the data, while (0, 100) then (120,
        // 50) leave a gap and are refused.
        for (const FCompressedChunkInfo& Chunk : *InChunkTable)
        {
            if (Chunk.RawOffset != ExpectedRawOffset || Chunk.RawSize <= 0)
            {
                Problem = TEXT("the chunks do not cover the data without gaps");
                break;
            }
            // The cast keeps offset plus size from overflowing before it is compared with the file
            // size.
            if (Chunk.StoredOffset < 0 || Chunk.StoredSize <= 0 || static_cast<int64>(Chunk.StoredOffset) + Chunk.StoredSize > FileSize)
            {
                Problem = TEXT("a chunk is stored outside the file");
                break;
            }
            // For example, a chunk with 10 stored bytes may claim at most 10320 raw bytes.
            if (Chunk.RawSize > Chunk.StoredSize * MaxChunkExpansion)
            {
                Problem = TEXT("a chunk's raw size is more than its stored bytes can expand to");
                break;
            }
            ExpectedRawOffset += Chunk.RawSize;
        }
    }
    if (Problem != nullptr)
    {
        SetError();
        VT_LOG(LogAsyncFileArchive, Warning, TEXT("%s: compressed chunks refused: %s"), *FileName, Problem);
        return false;
    }

    // Only the pointer is kept, so the caller's table has to outlive this archive's use of it.
    ChunkTable = InChunkTable;
    ChunkCompressionFlags = InCompressionFlags;
    CurrentChunkIndex = 0;
    // Dropped because the cached plain-file bytes were addressed by file offsets, which no longer
    // match the new uncompressed offsets.
    DiscardCache();
    const FCompressedChunkInfo& Last = InChunkTable->Last();
    UncompressedSize = static_cast<int64>(Last.RawOffset) + Last.RawSize;
    // The bulk area is whatever follows the last stored chunk. For example, a 5000-byte file whose
    // last chunk is stored at 3000 with 1500 bytes has 500 bytes of bulk area.
    BulkDataAreaSize = FileSize - (static_cast<int64>(Last.StoredOffset) + Last.StoredSize);
    return true;
}
