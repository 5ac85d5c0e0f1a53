// The read-only archive package files are read through.
//
// It never touches the file itself: every byte arrives through the asynchronous IO system into
// one of two read-ahead buffers, the current one (reads are served from it) and the next one
// (filled ahead of time). Callers may ask for a range with Precache and poll; Serialize blocks
// until its range is in the current buffer.
//
// After UseChunkTable the archive presents a package stored in compressed chunks: positions
// below UncompressedSize are positions in the uncompressed data, the current buffer holds one
// decompressed chunk and the next buffer the chunk after it. Positions at or above
// UncompressedSize are read from the file at that same offset.
//
// The file is untrusted: a request outside the data (past the end, across a chunk boundary,
// negative) and a read the IO system could not complete set the error flag and deliver zero
// bytes; nothing waits for them and nothing is read outside a buffer.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Serialization/Archive.h"

#include <atomic>

class FAsyncIOSystem;
struct FCompressedChunkInfo;

class FArchiveAsyncFileReader : public FArchive
{
public:
    // Reads through the process-wide IO system.
    explicit FArchiveAsyncFileReader(const TCHAR* InFileName);
    // Reads through the given IO system, which must outlive the archive.
    FArchiveAsyncFileReader(const TCHAR* InFileName, FAsyncIOSystem* InIOSystem);
    ~FArchiveAsyncFileReader() override;

    FArchiveAsyncFileReader(const FArchiveAsyncFileReader&) = delete;
    FArchiveAsyncFileReader& operator=(const FArchiveAsyncFileReader&) = delete;

    void Serialize(void* Data, int64 Num) override;
    int64 GetPosition() override { return CurrentPos; }
    // UncompressedSize + BulkDataAreaSize.
    int64 GetTotalSize() override;
    // Only moves the position; a later read outside the data is refused.
    void Seek(int64 InPos) override { CurrentPos = InPos; }
    // True when [Offset, Offset + Size) is in the current buffer and its read has finished
    // (also for a refused request, so that nobody polls for it); else starts reads as needed.
    bool PrecacheRange(int64 Offset, int64 Size) override;
    // Waits for outstanding reads and frees both buffers.
    void DiscardCache() override;
    bool Close() override;

    bool Precache(int64 Offset, int64 Size) { return PrecacheRange(Offset, Size); }
    void ReleaseReadAhead() { DiscardCache(); }

    // Switches to compressed mode. The table (not owned, must outlive the archive) must be
    // ordered by RawOffset, cover [0, its raw end) without gaps and lie inside the file; any
    // other table sets the error flag, leaves the archive in plain mode and returns false.
    bool UseChunkTable(const TArray<FCompressedChunkInfo>* InChunkTable, uint32 InCompressionFlags);
    bool SetCompressedChunks(const TArray<FCompressedChunkInfo>* Chunks, uint32 CompressionFlags) override
    {
        return UseChunkTable(Chunks, CompressionFlags);
    }

    int64 GetFileSize() const { return FileSize; }
    int64 GetUncompressedSize() const { return UncompressedSize; }
    int64 GetBulkDataAreaSize() const { return BulkDataAreaSize; }

private:
    // Index of the chunk whose raw range holds Offset, searching from chunk 0; the number of
    // chunks when none does.
    int64 FindChunkIndex(int64 Offset);
    void PrecacheChunk(int64 ChunkIndex, int32 Buffer);
    void SwapBuffers();
    void FreeBuffer(int32 Buffer);
    // True when [Offset, Offset + Size) is a request the data can serve.
    bool IsRequestInLimits(int64 Offset, int64 Size) const;
    void RefuseRequest(const TCHAR* Operation, int64 Offset, int64 Size);
    bool InCurrentBuffer(int64 Offset, int64 Size) const
    {
        return Offset >= ReadAheadStart[0] && Offset + Size <= ReadAheadEnd[0];
    }
    // Lets the IO system make progress: a zero-length sleep when its thread runs, else one
    // tick on this thread.
    void WaitForIO(float SleepSeconds);
    FAsyncIOSystem& IOSystem();
    static int64 MinReadSize(FAsyncIOSystem& System);

    FString FileName;
    int64 FileSize = -1;
    int64 UncompressedSize = -1;
    int64 BulkDataAreaSize = 0;
    int64 CurrentPos = 0;
    int64 ReadAheadStart[2] = {0, 0};
    int64 ReadAheadEnd[2] = {0, 0};
    uint8* ReadAheadBuffer[2] = {nullptr, nullptr};
    std::atomic<int32> PendingReads[2];
    // Set by the IO system when a buffer's read did not deliver its bytes.
    std::atomic<bool> ReadFailed[2];
    const TArray<FCompressedChunkInfo>* ChunkTable = nullptr;
    int64 CurrentChunkIndex = 0;
    uint32 ChunkCompressionFlags = 0;
    // Null until first needed: the process-wide system.
    FAsyncIOSystem* IO = nullptr;
};
