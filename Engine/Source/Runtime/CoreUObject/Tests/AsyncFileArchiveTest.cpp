// Tests of the asynchronous file archive over real files on disk. Each test runs its own IO
// system with its own thread; the system records every request it is given, so a test can tell
// which reads the archive started (and that a cached or refused range started none).

#include "UObject/AsyncFileArchive.h"
#include "UObject/PackageFileSummary.h"

#include "HAL/PlatformFileStack.h"
#include "HAL/PlatformThread.h"
#include "Misc/Compression.h"
#include "Serialization/AsyncIOSystem.h"
#include "Serialization/MemoryArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace
{
    // One IO call as the recording system saw it: file offset and byte count of what is read, plus
    // the uncompressed size for a compressed read.
    struct FRequest
    {
        int64 Offset;
        int64 Size;
        // 0 for a plain read.
        int64 UncompressedSize;

        // Field-wise equality lets tests compare whole request lists with EXPECT_EQ.
        bool operator==(const FRequest& Other) const
        {
            return Offset == Other.Offset && Size == Other.Size && UncompressedSize == Other.UncompressedSize;
        }
    };

    // Lets gtest print a mismatched request as (offset, size, uncompressed size).
    std::ostream& operator<<(std::ostream& Stream, const FRequest& Request)
    {
        return Stream << "(" << Request.Offset << ", " << Request.Size << ", " << Request.UncompressedSize << ")";
    }

    // Sits on the top platform file layer and forwards each request to the real IO system after
    // recording it, so reads still happen and return real data.
    class FRecordingIOSystem final : public FAsyncIOSystem
    {
    public:
        FRecordingIOSystem()
            : FAsyncIOSystem(&FPlatformFileStack::Get().GetTop())
        {
            // The worker thread runs this object; tests assert it is not null before relying on
            // reads completing.
            Thread = FPlatformThread::Create(this, TEXT("AsyncIOSystem"), 16384);
        }
        // The thread is killed and deleted here, before the base part of this object is torn down,
        // because it was created on this object.
        ~FRecordingIOSystem() override
        {
            if (Thread != nullptr)
            {
                Thread->Kill(true);
                delete Thread;
            }
        }

        uint64 ReadData(const FString& FileName, int64 Offset, int64 Size, void* Dest, std::atomic<int32>* Counter, int32 Priority,
                        std::atomic<bool>* FailureFlag) override
        {
            // Plain reads are recorded with uncompressed size 0; Record and TakeRequests lock the
            // same mutex, so recording can happen on a thread other than the test's.
            Record({Offset, Size, 0});
            return FAsyncIOSystem::ReadData(FileName, Offset, Size, Dest, Counter, Priority, FailureFlag);
        }
        uint64 ReadCompressedData(const FString& FileName, int64 Offset, int64 Size, int64 UncompressedSize, void* Dest, uint32 CompressionFlags,
                                  std::atomic<int32>* Counter, int32 Priority, std::atomic<bool>* FailureFlag) override
        {
            Record({Offset, Size, UncompressedSize});
            return FAsyncIOSystem::ReadCompressedData(FileName, Offset, Size, UncompressedSize, Dest, CompressionFlags, Counter, Priority,
                                                      FailureFlag);
        }

        // Swapping hands back every request so far and leaves the list empty, so each check sees
        // only the requests made since the previous call.
        std::vector<FRequest> TakeRequests()
        {
            std::lock_guard<std::mutex> Lock(Mutex);
            std::vector<FRequest> Result;
            Result.swap(Requests);
            return Result;
        }

        FPlatformThread* Thread = nullptr;

    private:
        void Record(const FRequest& Request)
        {
            std::lock_guard<std::mutex> Lock(Mutex);
            Requests.push_back(Request);
        }

        std::mutex Mutex;
        std::vector<FRequest> Requests;
    };

    std::vector<uint8> Pattern(size_t Size, uint32 Seed)
    {
        std::vector<uint8> Bytes(Size);
        for (size_t Index = 0; Index < Size; ++Index)
        {
            // Deterministic bytes: Index*7 runs through all 256 values every 256 bytes and
            // Index/251 shifts the cycle, so data read from a position off by 256 still differs.
            // Example with seed 1: index 0 gives 1, index 1 gives 8, index 251 gives
            // (1757+1+1)&0xFF = 223.
            Bytes[Index] = static_cast<uint8>((Index * 7 + Index / 251 + Seed) & 0xFF);
        }
        return Bytes;
    }

    std::string TestFilePath(const char* Name)
    {
        // Files go under VT_USER_ROOT when it is set, otherwise under /tmp, in a subdirectory
        // created on every call.
        const char* Root = std::getenv("VT_USER_ROOT");
        std::filesystem::path Dir = std::filesystem::path(Root != nullptr ? Root : "/tmp") / "AsyncFileArchiveTest";
        std::filesystem::create_directories(Dir);
        return (Dir / Name).string();
    }

    std::string WriteTestFile(const char* Name, const std::vector<uint8>& Bytes)
    {
        const std::string Path = TestFilePath(Name);
        // Truncating replaces a file left by an earlier run; the stream closes when the function
        // returns, so the bytes are on disk before the caller opens the path.
        std::ofstream Stream(Path, std::ios::binary | std::ios::trunc);
        Stream.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
        return Path;
    }

    // The block the IO system decompresses: the archive's compressed-chunk format.
    std::vector<uint8> CompressBlock(const std::vector<uint8>& Raw)
    {
        // SerializeCompressed takes a non-const buffer, so the raw bytes are copied first; the
        // memory writer gives the stored block in the format ReadCompressedData decompresses.
        TArray<uint8> Stored;
        FMemoryWriter Writer(Stored);
        std::vector<uint8> Copy = Raw;
        Writer.SerializeCompressed(Copy.data(), static_cast<int64>(Copy.size()), ECompressionFlags::Zlib);
        return std::vector<uint8>(Stored.GetData(), Stored.GetData() + Stored.Num());
    }

    // A package stored in compressed chunks: PrefixSize filler bytes (standing for the
    // uncompressed summary), the stored chunks, then BulkSize bytes of bulk data.
    struct FCompressedFixture
    {
        std::vector<uint8> Uncompressed;
        std::vector<uint8> File;
        TArray<FCompressedChunkInfo> Chunks;
        std::string Path;

        // Example for prefix 300 and raw sizes {50000, 50000, 20000}: chunk 0 covers raw 0..50000
        // stored at 300, chunk 1 covers raw 50000..100000 stored right after chunk 0's block,
        // chunk 2 covers raw 100000..120000, and Uncompressed holds 120000 bytes.
        FCompressedFixture(const char* Name, size_t PrefixSize, const std::vector<int32>& RawSizes, size_t BulkSize)
        {
            File = Pattern(PrefixSize, 11);
            int32 RawOffset = 0;
            for (size_t Index = 0; Index < RawSizes.size(); ++Index)
            {
                // Seeds 1, 32, 63 and so on give each chunk different bytes, so a chunk served in
                // place of another is caught.
                const std::vector<uint8> Raw = Pattern(static_cast<size_t>(RawSizes[Index]), static_cast<uint32>(Index * 31 + 1));
                const std::vector<uint8> Stored = CompressBlock(Raw);
                FCompressedChunkInfo Chunk;
                Chunk.RawOffset = RawOffset;
                Chunk.RawSize = RawSizes[Index];
                // The stored offset is the file size so far: just after the prefix and every
                // earlier stored block.
                Chunk.StoredOffset = static_cast<int32>(File.size());
                Chunk.StoredSize = static_cast<int32>(Stored.size());
                Chunks.Add(Chunk);
                Uncompressed.insert(Uncompressed.end(), Raw.begin(), Raw.end());
                File.insert(File.end(), Stored.begin(), Stored.end());
                RawOffset += RawSizes[Index];
            }
            // Bulk data follows the last stored block directly.
            const std::vector<uint8> Bulk = Pattern(BulkSize, 97);
            File.insert(File.end(), Bulk.begin(), Bulk.end());
            Path = WriteTestFile(Name, File);
        }
    };

    std::vector<uint8> ReadAt(FArchiveAsyncFileReader& Reader, int64 Offset, int64 Size)
    {
        // Filled with 0xCD first, so a refused read that zeroes the destination can be told from
        // one that left it untouched; the bytes are returned even when the read fails.
        std::vector<uint8> Bytes(static_cast<size_t>(Size), 0xCD);
        Reader.Seek(Offset);
        Reader.Serialize(Bytes.data(), Size);
        return Bytes;
    }

    bool SameBytes(const std::vector<uint8>& Read, const std::vector<uint8>& Source, size_t Offset)
    {
        // False when the range runs past Source, instead of comparing out of bounds.
        return Offset + Read.size() <= Source.size() && std::equal(Read.begin(), Read.end(), Source.begin() + Offset);
    }
}

TEST(AsyncFileArchive, PlainFileReadsAcrossBuffersAndReusesWhatIsHeld)
{
    const std::vector<uint8> Data = Pattern(100000, 1);
    const std::string Path = WriteTestFile("plain.bin", Data);
    FRecordingIOSystem System;
    ASSERT_NE(System.Thread, nullptr);
    const int64 MinRead = System.GetMinReadSize();
    // The expected request sizes below depend on this minimum of 32768.
    ASSERT_EQ(MinRead, 32768);

    FArchiveAsyncFileReader Reader(*FString(Path.c_str()), &System);
    EXPECT_FALSE(Reader.HasError());
    EXPECT_TRUE(Reader.IsLoading());
    EXPECT_TRUE(Reader.IsPersistent());
    EXPECT_EQ(Reader.GetTotalSize(), 100000);

    // A read larger than the minimum is read whole.
    EXPECT_TRUE(SameBytes(ReadAt(Reader, 0, 40000), Data, 0));
    EXPECT_EQ(Reader.GetPosition(), 40000);
    // 40000 bytes is more than the minimum, so exactly that size is requested from offset 0.
    EXPECT_EQ(System.TakeRequests(), (std::vector<FRequest>{{0, 40000, 0}}));

    // A range already held and complete: true at once, no IO.
    EXPECT_TRUE(Reader.Precache(100, 1000));
    // Bytes 39990..40000 lie in the buffer held for 0..40000, so nothing is read.
    EXPECT_TRUE(SameBytes(ReadAt(Reader, 39990, 10), Data, 39990));
    EXPECT_TRUE(System.TakeRequests().empty());

    // A read that runs past the buffer starts a new one of the minimum read size.
    EXPECT_TRUE(SameBytes(ReadAt(Reader, 39996, 8), Data, 39996));
    EXPECT_TRUE(SameBytes(ReadAt(Reader, 40004, 30000), Data, 40004));
    // 39996+8 passes 40000, so a new 32768-byte buffer starts at 39996 and covers up to 72764;
    // 40004+30000 = 70004 lies inside it, so only one request is made.
    EXPECT_EQ(System.TakeRequests(), (std::vector<FRequest>{{39996, MinRead, 0}}));

    // Near the end of the file the read is cut at the file size.
    EXPECT_FALSE(Reader.Precache(99990, 5));
    // 99990+32768 passes the file end, so only 10 bytes are requested; Precache is false because
    // that read has just started.
    EXPECT_EQ(System.TakeRequests(), (std::vector<FRequest>{{99990, 10, 0}}));
    EXPECT_TRUE(SameBytes(ReadAt(Reader, 99990, 10), Data, 99990));
    EXPECT_TRUE(System.TakeRequests().empty());

    // Scalars go through the same path, with the byte order of the archive.
    Reader.Seek(8);
    // The expected native value takes bytes 8..11 least significant first, as on a little-endian
    // host; with swapping on, the same four bytes are read most significant first.
    uint32 Native = 0;
    Reader << Native;
    Reader.SetByteSwapping(true);
    uint32 Swapped = 0;
    Reader.Seek(8);
    Reader << Swapped;
    EXPECT_EQ(Native, uint32(Data[8]) | uint32(Data[9]) << 8 | uint32(Data[10]) << 16 | uint32(Data[11]) << 24);
    EXPECT_EQ(Swapped, uint32(Data[11]) | uint32(Data[10]) << 8 | uint32(Data[9]) << 16 | uint32(Data[8]) << 24);

    EXPECT_FALSE(Reader.HasError());
    // Close reports true only when no error was set, as the failing cases below show.
    EXPECT_TRUE(Reader.Close());
}

TEST(AsyncFileArchive, RequestsOutsideAPlainFileAreRefusedAtOnce)
{
    const std::vector<uint8> Data = Pattern(5000, 2);
    const std::string Path = WriteTestFile("refused.bin", Data);
    FRecordingIOSystem System;

    struct FCase { const char* Name; int64 Position; int64 Count; };
    // A 5000-byte file: "across the end" needs bytes 4998..5002 and "at the end" needs byte 5000,
    // both past the last byte.
    const FCase Cases[] = {
        {"past the end", 200000, 4},
        {"across the end", 4998, 4},
        {"at the end", 5000, 1},
        {"negative position", -4, 4},
        {"negative count", 0, -1},
    };
    for (const FCase& C : Cases)
    {
        // A new reader for each case, because a refused read leaves the error set.
        FArchiveAsyncFileReader Reader(*FString(Path.c_str()), &System);
        // Seeking anywhere is accepted; only the read is refused.
        Reader.Seek(C.Position);
        EXPECT_EQ(Reader.GetPosition(), C.Position) << C.Name;
        EXPECT_FALSE(Reader.HasError()) << C.Name;

        uint8 Dest[4] = {1, 2, 3, 4};
        Reader.Serialize(Dest, C.Count);
        EXPECT_TRUE(Reader.HasError()) << C.Name;
        EXPECT_EQ(Reader.GetPosition(), C.Position) << C.Name;
        // A negative count has no bytes to zero, so only positive counts are checked.
        if (C.Count > 0)
        {
            EXPECT_TRUE(std::all_of(Dest, Dest + C.Count, [](uint8 B) { return B == 0; })) << C.Name;
        }

        FArchiveAsyncFileReader Polled(*FString(Path.c_str()), &System);
        // On a refused range Precache returns true at once, so it counts as finished, and it sets
        // the error; no request reaches the IO system.
        EXPECT_TRUE(Polled.Precache(C.Position, C.Count)) << C.Name;
        EXPECT_TRUE(Polled.HasError()) << C.Name;
        EXPECT_FALSE(Polled.Close()) << C.Name;
        EXPECT_TRUE(System.TakeRequests().empty()) << C.Name;
    }
}

TEST(AsyncFileArchive, MissingFileIsAnErrorWithoutReads)
{
    FRecordingIOSystem System;
    // Opening a missing file sets the error at construction; both sizes are -1.
    FArchiveAsyncFileReader Reader(*FString(TestFilePath("does-not-exist.bin").c_str()), &System);
    EXPECT_TRUE(Reader.HasError());
    EXPECT_EQ(Reader.GetFileSize(), -1);
    EXPECT_EQ(Reader.GetTotalSize(), -1);

    uint8 Dest[4] = {1, 2, 3, 4};
    Reader.Serialize(Dest, 4);
    // The refused read zeroes the destination and leaves the position at 0.
    EXPECT_EQ(Dest[0], 0);
    EXPECT_EQ(Reader.GetPosition(), 0);
    TArray<FCompressedChunkInfo> Chunks;
    Chunks.Add(FCompressedChunkInfo{0, 10, 0, 10});
    EXPECT_FALSE(Reader.UseChunkTable(&Chunks, ECompressionFlags::Zlib));
    EXPECT_FALSE(Reader.Close());
    EXPECT_TRUE(System.TakeRequests().empty());
}

TEST(AsyncFileArchive, FileTruncatedAfterOpeningFailsTheReadCleanly)
{
    const std::vector<uint8> Data = Pattern(100000, 3);
    const std::string Path = WriteTestFile("truncated.bin", Data);
    FRecordingIOSystem System;
    FArchiveAsyncFileReader Reader(*FString(Path.c_str()), &System);
    // The size is taken when the reader opens, so after truncation to 50000 a read at 60000 still
    // passes the bounds check and is issued.
    ASSERT_EQ(Reader.GetTotalSize(), 100000);

    std::filesystem::resize_file(Path, 50000);

    std::vector<uint8> Dest(16, 0xCD);
    Reader.Seek(60000);
    Reader.Serialize(Dest.data(), 16);
    EXPECT_TRUE(Reader.HasError());
    EXPECT_EQ(Reader.GetPosition(), 60000);
    // The failed read gives zeros and leaves the position unchanged.
    EXPECT_TRUE(std::all_of(Dest.begin(), Dest.end(), [](uint8 B) { return B == 0; }));
    // The failed buffer is not served again as if it held data.
    Reader.Serialize(Dest.data(), 16);
    // The position is still 60000, so the second read hits the failed range again and must give
    // zeros, not stale buffer contents.
    EXPECT_TRUE(std::all_of(Dest.begin(), Dest.end(), [](uint8 B) { return B == 0; }));
    EXPECT_FALSE(Reader.Close());
}

TEST(AsyncFileArchive, CompressedChunksReadAsTheUncompressedPackage)
{
    const FCompressedFixture Fixture("chunks.vasset", 300, {50000, 50000, 20000}, 700);
    FRecordingIOSystem System;
    FArchiveAsyncFileReader Reader(*FString(Fixture.Path.c_str()), &System);
    ASSERT_TRUE(Reader.UseChunkTable(&Fixture.Chunks, ECompressionFlags::Zlib));
    EXPECT_FALSE(Reader.HasError());

    const FCompressedChunkInfo* C = Fixture.Chunks.GetData();
    // End of the last stored block; the file must be exactly that plus the 700 bulk bytes.
    const int64 StoredEnd = int64(C[2].StoredOffset) + C[2].StoredSize;
    EXPECT_EQ(Reader.GetUncompressedSize(), 120000);
    EXPECT_EQ(Reader.GetBulkDataAreaSize(), 700);
    // 120000 uncompressed bytes plus 700 bulk bytes gives 120700.
    EXPECT_EQ(Reader.GetTotalSize(), 120700);
    EXPECT_EQ(int64(Fixture.File.size()), StoredEnd + 700);

    // The first read fetches its chunk and prefetches the next one.
    EXPECT_TRUE(SameBytes(ReadAt(Reader, 0, 1000), Fixture.Uncompressed, 0));
    // Reading in chunk 0 requests chunk 0 and prefetches chunk 1, each with its uncompressed size
    // of 50000.
    EXPECT_EQ(System.TakeRequests(), (std::vector<FRequest>{{C[0].StoredOffset, C[0].StoredSize, 50000},
                                                            {C[1].StoredOffset, C[1].StoredSize, 50000}}));
    // 49000..50000 lies inside the held chunk 0, so Precache is true and makes no request.
    EXPECT_TRUE(Reader.Precache(49000, 1000));
    EXPECT_TRUE(System.TakeRequests().empty());

    // Moving into the prefetched chunk reuses it and prefetches the one after it.
    EXPECT_TRUE(SameBytes(ReadAt(Reader, 50000, 2000), Fixture.Uncompressed, 50000));
    // Chunk 1 is already held, so only chunk 2 is requested, with its 20000 uncompressed bytes.
    EXPECT_EQ(System.TakeRequests(), (std::vector<FRequest>{{C[2].StoredOffset, C[2].StoredSize, 20000}}));

    // Reading everything in pieces gives the uncompressed data; the last chunk has no successor.
    for (int64 Offset = 0; Offset < 120000; Offset += 10000)
    {
        // 10000 divides both chunk boundaries, 50000 and 100000, so no piece crosses a chunk, as
        // the next test requires.
        ASSERT_TRUE(SameBytes(ReadAt(Reader, Offset, 10000), Fixture.Uncompressed, static_cast<size_t>(Offset))) << Offset;
    }
    EXPECT_EQ(Reader.GetPosition(), 120000);
    EXPECT_FALSE(Reader.HasError());
    EXPECT_TRUE(Reader.Close());
}

TEST(AsyncFileArchive, CompressedReadsMustStayInsideOneChunk)
{
    // Chunks cover 0..50000 and 50000..100000; the bulk area takes the total to 100064.
    const FCompressedFixture Fixture("straddle.vasset", 300, {50000, 50000}, 64);
    FRecordingIOSystem System;

    struct FCase { const char* Name; int64 Offset; int64 Count; bool bAccepted; };
    // "across the chunk boundary" needs 49996..50004, "from the last chunk into the bulk area"
    // needs 99996..100004, and "past the total size" ends at 100068, beyond 100064.
    const FCase Cases[] = {
        {"end of the first chunk", 49992, 8, true},
        {"start of the second chunk", 50000, 8, true},
        {"end of the second chunk", 99992, 8, true},
        {"across the chunk boundary", 49996, 8, false},
        {"from the last chunk into the bulk area", 99996, 8, false},
        // The part after the chunks is read from the file at the same offset; this file is
        // much smaller than the uncompressed data, so there is nothing there.
        {"after the chunks, beyond the file", 100000, 8, false},
        {"past the total size", 100060, 8, false},
    };
    for (const FCase& C : Cases)
    {
        FArchiveAsyncFileReader Reader(*FString(Fixture.Path.c_str()), &System);
        ASSERT_TRUE(Reader.UseChunkTable(&Fixture.Chunks, ECompressionFlags::Zlib)) << C.Name;
        const std::vector<uint8> Read = ReadAt(Reader, C.Offset, C.Count);
        EXPECT_EQ(Reader.HasError(), !C.bAccepted) << C.Name;
        if (C.bAccepted)
        {
            EXPECT_TRUE(SameBytes(Read, Fixture.Uncompressed, static_cast<size_t>(C.Offset))) << C.Name;
            EXPECT_EQ(Reader.GetPosition(), C.Offset + C.Count) << C.Name;
            // Accepted reads make at least one request; the exact list depends on which chunk is
            // prefetched.
            EXPECT_FALSE(System.TakeRequests().empty()) << C.Name;
        }
        else
        {
            // Refused reads zero the destination, keep the position and make no request.
            EXPECT_TRUE(std::all_of(Read.begin(), Read.end(), [](uint8 B) { return B == 0; })) << C.Name;
            EXPECT_EQ(Reader.GetPosition(), C.Offset) << C.Name;
            EXPECT_TRUE(System.TakeRequests().empty()) << C.Name;
        }
    }
}

TEST(AsyncFileArchive, ReadsAfterTheChunksComeFromTheFileAtThatOffset)
{
    // A prefix as large as the uncompressed data keeps the positions after the chunks inside
    // the file.
    const FCompressedFixture Fixture("after.vasset", 60000, {30000, 30000}, 500);
    FRecordingIOSystem System;
    FArchiveAsyncFileReader Reader(*FString(Fixture.Path.c_str()), &System);
    ASSERT_TRUE(Reader.UseChunkTable(&Fixture.Chunks, ECompressionFlags::Zlib));
    // 30000+30000 uncompressed bytes plus 500 bulk bytes gives 60500.
    ASSERT_EQ(Reader.GetTotalSize(), 60500);

    // The read is cut at the end of the file, which here is closer than the minimum read size.
    const int64 FileSize = static_cast<int64>(Fixture.File.size());
    ASSERT_LT(FileSize, 60000 + 32768);
    // Position 60000 is past the chunks, so it is read from the file at offset 60000, just after
    // the 60000-byte prefix, and compared with the file bytes, not the uncompressed data.
    EXPECT_TRUE(SameBytes(ReadAt(Reader, 60000, 500), Fixture.File, 60000));
    // The file ends sooner than 60000+32768, as asserted above, so the request is cut to the bytes
    // left.
    EXPECT_EQ(System.TakeRequests(), (std::vector<FRequest>{{60000, FileSize - 60000, 0}}));
    // A read back inside the chunks still returns uncompressed bytes after the plain read.
    EXPECT_TRUE(SameBytes(ReadAt(Reader, 100, 50), Fixture.Uncompressed, 100));
    EXPECT_FALSE(Reader.HasError());
}

TEST(AsyncFileArchive, DamagedChunkTablesAreRefusedAndTheArchiveStaysPlain)
{
    const FCompressedFixture Fixture("tables.vasset", 300, {20000, 20000}, 100);
    const int64 FileSize = static_cast<int64>(Fixture.File.size());
    const FCompressedChunkInfo Good0 = Fixture.Chunks[0];
    const FCompressedChunkInfo Good1 = Fixture.Chunks[1];

    struct FCase { const char* Name; std::vector<FCompressedChunkInfo> Chunks; };
    // Each table breaks one rule: raw offsets must start at 0 and run on without gap or overlap,
    // raw sizes and stored offsets must not be negative, and each stored block must end inside the
    // file.
    const FCase Cases[] = {
        {"empty", {}},
        {"not starting at 0", {{1, 20000, Good0.StoredOffset, Good0.StoredSize}}},
        {"gap between chunks", {Good0, {20001, 20000, Good1.StoredOffset, Good1.StoredSize}}},
        {"overlapping chunks", {Good0, {19999, 20000, Good1.StoredOffset, Good1.StoredSize}}},
        {"negative raw size", {{0, -5, Good0.StoredOffset, Good0.StoredSize}}},
        {"stored past the end of the file", {Good0, {20000, 20000, Good1.StoredOffset, static_cast<int32>(FileSize)}}},
        {"negative stored offset", {{0, 20000, -1, Good0.StoredSize}}},
    };
    FRecordingIOSystem System;
    for (const FCase& C : Cases)
    {
        TArray<FCompressedChunkInfo> Table;
        for (const FCompressedChunkInfo& Chunk : C.Chunks)
        {
            Table.Add(Chunk);
        }
        FArchiveAsyncFileReader Reader(*FString(Fixture.Path.c_str()), &System);
        EXPECT_FALSE(Reader.UseChunkTable(&Table, ECompressionFlags::Zlib)) << C.Name;
        EXPECT_TRUE(Reader.HasError()) << C.Name;
        // After a refusal the total size is the file size, so the reader behaves as a plain file
        // reader.
        EXPECT_EQ(Reader.GetTotalSize(), FileSize) << C.Name;
        // Still a plain reader of the file.
        EXPECT_TRUE(SameBytes(ReadAt(Reader, 0, 16), Fixture.File, 0)) << C.Name;
        // That plain read is one request from offset 0 of the minimum read size, or of the whole
        // file when it is smaller.
        EXPECT_EQ(System.TakeRequests(), (std::vector<FRequest>{{0, std::min<int64>(FileSize, 32768), 0}})) << C.Name;
    }

    FArchiveAsyncFileReader Reader(*FString(Fixture.Path.c_str()), &System);
    // A null table is refused as well.
    EXPECT_FALSE(Reader.UseChunkTable(nullptr, ECompressionFlags::Zlib));
    EXPECT_TRUE(Reader.HasError());
}

TEST(AsyncFileArchive, ChunkThatDoesNotDecompressFailsTheReadCleanly)
{
    const FCompressedFixture Fixture("damaged.vasset", 3000, {20000, 20000}, 100);
    // The first chunk points at filler bytes instead of its stored block.
    TArray<FCompressedChunkInfo> Table = Fixture.Chunks;
    // Offset 0 with 2000 bytes lies inside the 3000-byte filler; the table stays contiguous and
    // inside the file, so UseChunkTable accepts it and only decompression fails.
    Table[0].StoredOffset = 0;
    Table[0].StoredSize = 2000;

    FRecordingIOSystem System;
    FArchiveAsyncFileReader Reader(*FString(Fixture.Path.c_str()), &System);
    ASSERT_TRUE(Reader.UseChunkTable(&Table, ECompressionFlags::Zlib));
    const std::vector<uint8> Read = ReadAt(Reader, 0, 64);
    // The failed decompression sets the error, keeps position 0 and zeroes the destination.
    EXPECT_TRUE(Reader.HasError());
    EXPECT_EQ(Reader.GetPosition(), 0);
    EXPECT_TRUE(std::all_of(Read.begin(), Read.end(), [](uint8 B) { return B == 0; }));

    // The intact second chunk still reads.
    EXPECT_TRUE(SameBytes(ReadAt(Reader, 20000, 64), Fixture.Uncompressed, 20000));
    // The error from chunk 0 stays set, so Close reports false even though chunk 1 read correctly.
    EXPECT_FALSE(Reader.Close());
}
