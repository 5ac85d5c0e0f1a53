// Tests of the asynchronous IO system over an in-memory platform-file layer that records every
// read and can hold the IO thread inside the read of one file.
//
// Most tests drive the system without its thread: each TickOnce serves exactly one queued
// request, so the order and the outcome are fully determined. The priority test runs the real
// thread and holds it on a gate while requests are queued.

#include "Serialization/AsyncIOSystem.h"

#include "CoreTestHelpers.h"
#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/Event.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformThread.h"
#include "HAL/ThreadPool.h"
#include "Misc/Compression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace
{
    // One compression flag shared by the block builder and every compressed request, so both sides
    // use the same codec.
    constexpr uint32 ZlibFlags = ECompressionFlags::Zlib;

    // Lower-cases the name, so file keys, read records and the gate all match regardless of the
    // case a request uses.
    std::u16string KeyOf(const TCHAR* Name)
    {
        return std::u16string(*FString(Name).ToLower());
    }

    // One read as the layer saw it: the lower-cased file key, the position before the read and the
    // requested size. The tests compare whole sequences of these.
    struct FReadRecord
    {
        std::u16string File;
        int64 Offset;
        int64 Size;

        bool operator==(const FReadRecord& Other) const { return File == Other.File && Offset == Other.Offset && Size == Other.Size; }
    };

    std::ostream& operator<<(std::ostream& Stream, const FReadRecord& Record)
    {
        // Prints the name's length rather than its characters in failure messages.
        return Stream << "(" << Record.File.size() << "-char name, " << Record.Offset << ", " << Record.Size << ")";
    }

    class FMemoryFileLayer;

    // Read-only handle over a file's bytes held by the layer. It keeps a reference to the layer's
    // vector, so the layer must outlive it, and it counts itself in NumLiveHandles for the leak
    // checks.
    class FMemoryFileHandle final : public IPlatformFileHandle
    {
    public:
        FMemoryFileHandle(FMemoryFileLayer& InLayer, std::u16string InKey, const std::vector<uint8>& InData);
        ~FMemoryFileHandle() override;

        int64 Position() override { return Pos; }
        // Any non-negative position is accepted, even past the end. Bounds are checked only in
        // Read, so a seek beyond the data shows up as a failed read.
        bool SeekTo(int64 NewPosition) override
        {
            if (NewPosition < 0)
            {
                return false;
            }
            Pos = NewPosition;
            return true;
        }
        bool SeekFromEnd(int64 RelativeToEnd) override { return SeekTo(static_cast<int64>(Data.size()) + RelativeToEnd); }
        bool Read(uint8* Destination, int64 BytesToRead) override;
        bool Write(const uint8*, int64) override { return false; }

    private:
        FMemoryFileLayer& Layer;
        std::u16string Key;
        const std::vector<uint8>& Data;
        int64 Pos = 0;
    };

    // Files live in memory under their lower-cased names. Reads of the gate file, when a gate
    // is armed, signal GateEntered and then wait for GateRelease.
    class FMemoryFileLayer final : public IPlatformFile
    {
    public:
        // Both gate events exist from construction but are only waited on once ArmGate names a
        // file.
        FMemoryFileLayer()
        {
            GateEntered = FPlatformProcess::CreateSynchEvent(false);
            GateRelease = FPlatformProcess::CreateSynchEvent(false);
        }
        ~FMemoryFileLayer() override
        {
            delete GateEntered;
            delete GateRelease;
        }

        // Files must be added before the system starts reading, because the IO thread reads the
        // map without the mutex.
        void AddFile(const TCHAR* Name, std::vector<uint8> Data) { Files[KeyOf(Name)] = std::move(Data); }
        void ArmGate(const TCHAR* Name) { GateFile = KeyOf(Name); }

        // Hands over the reads recorded since the last call and starts a new list, so each check
        // sees only its own reads.
        std::vector<FReadRecord> TakeReads()
        {
            std::lock_guard<std::mutex> Lock(Mutex);
            std::vector<FReadRecord> Result;
            Result.swap(Reads);
            return Result;
        }

        // Called for every handle read, including failing ones. For the armed gate file it signals
        // entry and parks until released, and it does so before taking the mutex, so the lock is
        // not held while the IO thread waits.
        void RecordRead(const std::u16string& Key, int64 Offset, int64 Size)
        {
            if (!GateFile.empty() && Key == GateFile)
            {
                GateEntered->Trigger();
                GateRelease->Wait(FEvent::WaitForever);
            }
            std::lock_guard<std::mutex> Lock(Mutex);
            Reads.push_back({Key, Offset, Size});
        }

        bool Attach(IPlatformFile*, const TCHAR*) override { return true; }
        IPlatformFile* GetLower() override { return nullptr; }
        const TCHAR* GetLayerName() const override { return TEXT("MemoryFile"); }
        bool IsFile(const TCHAR* Name) override { return Files.count(KeyOf(Name)) != 0; }
        int64 GetFileSize(const TCHAR* Name) override
        {
            const auto Found = Files.find(KeyOf(Name));
            return Found == Files.end() ? -1 : static_cast<int64>(Found->second.size());
        }
        bool DeleteFile(const TCHAR*) override { return false; }
        bool IsReadOnly(const TCHAR*) override { return true; }
        bool MoveFile(const TCHAR*, const TCHAR*) override { return false; }
        bool SetReadOnly(const TCHAR*, bool) override { return false; }
        FDateTime GetModifiedTime(const TCHAR*) override { return FDateTime(); }
        void SetModifiedTime(const TCHAR*, FDateTime) override {}
        FDateTime GetAccessedTime(const TCHAR*) override { return FDateTime(); }
        FString GetNameAsStored(const TCHAR* Name) override { return FString(Name); }
        // An unknown file gives null, which the system must turn into a failed request. Each
        // successful open counts in NumOpens, so tests can tell a reused handle from a reopened
        // file.
        IPlatformFileHandle* OpenForRead(const TCHAR* Name) override
        {
            const std::u16string Key = KeyOf(Name);
            const auto Found = Files.find(Key);
            if (Found == Files.end())
            {
                return nullptr;
            }
            NumOpens.fetch_add(1);
            return new FMemoryFileHandle(*this, Key, Found->second);
        }
        IPlatformFileHandle* OpenForWrite(const TCHAR*, bool, bool) override { return nullptr; }
        bool IsDirectory(const TCHAR*) override { return false; }
        bool MakeDirectory(const TCHAR*) override { return false; }
        bool RemoveDirectory(const TCHAR*) override { return false; }
        bool VisitDirectory(const TCHAR*, IDirectoryVisitor&) override { return false; }

        // Atomic because the IO thread opens and closes handles while the test thread reads these
        // counts.
        std::atomic<int32> NumOpens{0};
        std::atomic<int32> NumLiveHandles{0};
        FEvent* GateEntered;
        FEvent* GateRelease;

    private:
        std::map<std::u16string, std::vector<uint8>> Files;
        std::u16string GateFile;
        std::mutex Mutex;
        std::vector<FReadRecord> Reads;
    };

    FMemoryFileHandle::FMemoryFileHandle(FMemoryFileLayer& InLayer, std::u16string InKey, const std::vector<uint8>& InData)
        : Layer(InLayer)
        , Key(std::move(InKey))
        , Data(InData)
    {
        Layer.NumLiveHandles.fetch_add(1);
    }

    FMemoryFileHandle::~FMemoryFileHandle()
    {
        Layer.NumLiveHandles.fetch_sub(1);
    }

    // Records the request before checking it, so refused reads still appear in the list. A read
    // past the data copies nothing and leaves the position unchanged; a zero-byte read is only
    // recorded.
    bool FMemoryFileHandle::Read(uint8* Destination, int64 BytesToRead)
    {
        Layer.RecordRead(Key, Pos, BytesToRead);
        if (BytesToRead < 0 || Pos + BytesToRead > static_cast<int64>(Data.size()))
        {
            return false;
        }
        if (BytesToRead > 0)
        {
            std::memcpy(Destination, Data.data() + Pos, static_cast<size_t>(BytesToRead));
        }
        Pos += BytesToRead;
        return true;
    }

    // The seed shifts every byte, so files built with different seeds differ at each index.
    std::vector<uint8> Pattern(size_t Size, uint32 Seed = 0)
    {
        std::vector<uint8> Data(Size);
        for (size_t Index = 0; Index < Size; ++Index)
        {
            // Repeats often enough to compress, varies enough that a misplaced chunk shows.
            Data[Index] = static_cast<uint8>((Index * 7 + (Index >> 9) + Seed) & 0xFF);
        }
        return Data;
    }

    // Serves exactly Count queued requests without the IO thread.
    void Serve(FAsyncIOSystem& System, int32 Count)
    {
        for (int32 Index = 0; Index < Count; ++Index)
        {
            System.TickOnce();
        }
    }

    // A block in the compressed-chunk format: tag, chunk size, summary, table, chunk data.
    struct FCompressedBlock
    {
        std::vector<uint8> Bytes;
        // Compressed size of each chunk in order, used to predict the read sequence.
        std::vector<int64> ChunkCompressedSizes;
        // Whether header and table fields are stored byte-swapped; GetInt64 and SetInt64 convert
        // between the stored and native orders.
        bool bSwapped = false;

        // Reads a header or table field in the block's own byte order, so damage can be computed
        // from the stored values.
        int64 GetInt64(size_t Offset) const
        {
            uint64 Value = 0;
            std::memcpy(&Value, Bytes.data() + Offset, 8);
            return static_cast<int64>(bSwapped ? __builtin_bswap64(Value) : Value);
        }
        void SetInt64(size_t Offset, int64 Value)
        {
            uint64 Stored = static_cast<uint64>(Value);
            if (bSwapped)
            {
                Stored = __builtin_bswap64(Stored);
            }
            std::memcpy(Bytes.data() + Offset, &Stored, 8);
        }
    };

    // Lays out ceil(size / ChunkSize) chunks: 32 header bytes (tag, chunk size, total compressed,
    // total uncompressed), then 16 table bytes per chunk (compressed, uncompressed), then the
    // compressed chunks in order. For 300000 bytes in chunks of 131072 that gives 131072, 131072
    // and 37856, with 80 bytes of header and table and data from 80. With bTagAsChunkSize the tag
    // value also fills the chunk-size field.
    FCompressedBlock BuildCompressedBlock(const std::vector<uint8>& Data, int64 ChunkSize, bool bSwapped, bool bTagAsChunkSize = false)
    {
        FCompressedBlock Block;
        Block.bSwapped = bSwapped;
        const size_t NumChunks = (Data.size() + ChunkSize - 1) / ChunkSize;
        Block.Bytes.resize(32 + 16 * NumChunks);
        Block.SetInt64(0, 0x9E2A83C1);
        Block.SetInt64(8, bTagAsChunkSize ? 0x9E2A83C1 : ChunkSize);
        int64 TotalCompressed = 0;
        for (size_t Chunk = 0; Chunk < NumChunks; ++Chunk)
        {
            const size_t Start = Chunk * ChunkSize;
            const int32 Uncompressed = static_cast<int32>(std::min<size_t>(ChunkSize, Data.size() - Start));
            std::vector<uint8> Compressed(static_cast<size_t>(ChunkSize) * 2 + 64);
            // Goes in as the buffer size and comes back as the number of bytes produced.
            int32 CompressedSize = static_cast<int32>(Compressed.size());
            EXPECT_TRUE(FCompression::CompressMemory(ZlibFlags, Compressed.data(), CompressedSize, Data.data() + Start, Uncompressed));
            Block.SetInt64(32 + 16 * Chunk, CompressedSize);
            Block.SetInt64(40 + 16 * Chunk, Uncompressed);
            Block.Bytes.insert(Block.Bytes.end(), Compressed.begin(), Compressed.begin() + CompressedSize);
            Block.ChunkCompressedSizes.push_back(CompressedSize);
            TotalCompressed += CompressedSize;
        }
        // The totals are written last because the compressed total is known only after every chunk
        // has been compressed.
        Block.SetInt64(16, TotalCompressed);
        Block.SetInt64(24, static_cast<int64>(Data.size()));
        return Block;
    }

    // Makes the test's own pool the global one for the scope.
    class FScopedGlobalPool
    {
    public:
        // Saves the current global pool and installs a fresh two-thread pool. The destructor
        // restores the saved pointer before destroying its own, so the global never points at a
        // destroyed pool.
        FScopedGlobalPool()
            : Saved(GlobalThreadPool)
            , Pool(FThreadPool::New())
        {
            EXPECT_TRUE(Pool->Create(2));
            GlobalThreadPool = Pool;
        }
        ~FScopedGlobalPool()
        {
            GlobalThreadPool = Saved;
            Pool->Destroy();
            delete Pool;
        }

    private:
        FThreadPool* Saved;
        FThreadPool* Pool;
    };
}

// Each read, compressed read and DoneWithFile takes the next index from a count starting at 1. The
// DoneWithFile between the reads uses 2, so the next two requests get 3 and 4.
TEST(AsyncIOSystem, IndicesStartAtOneAndCountDestroyHandleRequests)
{
    FMemoryFileLayer Layer;
    Layer.AddFile(TEXT("a.bin"), Pattern(64));
    FAsyncIOSystem System(&Layer);
    uint8 Dest[8];
    EXPECT_EQ(System.ReadData(TEXT("a.bin"), 0, 8, Dest, nullptr, 0), 1u);
    System.DoneWithFile(TEXT("a.bin"));
    EXPECT_EQ(System.ReadCompressedData(TEXT("a.bin"), 0, 8, 8, Dest, ZlibFlags, nullptr, 0), 3u);
    EXPECT_EQ(System.ReadData(TEXT("a.bin"), 0, 8, Dest, nullptr, 0), 4u);
    System.CancelAllRequests();
    EXPECT_EQ(System.GetMinReadSize(), 32768);
}

TEST(AsyncIOSystem, ServesHighestPriorityFirstOldestAmongEquals)
{
    FMemoryFileLayer Layer;
    Layer.AddFile(TEXT("gate.bin"), Pattern(16));
    Layer.AddFile(TEXT("data.bin"), Pattern(4096));
    Layer.ArmGate(TEXT("gate.bin"));
    FAsyncIOSystem System(&Layer);
    // This test runs the real IO thread. The gate read parks the thread, so the next five requests
    // are all queued before any of them is chosen.
    FPlatformThread* Thread = FPlatformThread::Create(&System, TEXT("AsyncIOSystem"), 16384);
    ASSERT_NE(Thread, nullptr);

    // Six: the gate read plus the five queued reads, with each completion decrementing it once.
    std::atomic<int32> Counter{6};
    uint8 GateDest[16];
    System.ReadData(TEXT("gate.bin"), 0, 16, GateDest, &Counter, 0);
    ASSERT_TRUE(Layer.GateEntered->Wait(FEvent::WaitForever));

    // The thread is inside the gate read: these requests all wait in the queue. The offset of
    // each read tells which request it served.
    struct FQueued { int32 Priority; int64 Offset; };
    const FQueued Queued[] = {{1, 100}, {3, 200}, {3, 300}, {2, 400}, {-1, 500}};
    uint8 Dest[5][8];
    for (int32 Index = 0; Index < 5; ++Index)
    {
        System.ReadData(TEXT("data.bin"), Queued[Index].Offset, 8, Dest[Index], &Counter, Queued[Index].Priority);
    }
    // Opening the gate lets the thread pick from the full queue. WaitAndCloseHandles returns only
    // once all six requests are served.
    Layer.GateRelease->Trigger();
    System.WaitAndCloseHandles();
    EXPECT_EQ(Counter.load(), 0);

    const std::u16string Data = KeyOf(TEXT("data.bin"));
    // Higher priority first; of the two at priority 3 the older one (offset 200) goes first; then
    // priority 2, then 1, and the negative priority last.
    const std::vector<FReadRecord> Expected = {
        {KeyOf(TEXT("gate.bin")), 0, 16}, {Data, 200, 8}, {Data, 300, 8}, {Data, 400, 8}, {Data, 100, 8}, {Data, 500, 8},
    };
    EXPECT_EQ(Layer.TakeReads(), Expected);

    // The thread is stopped only after every handle was closed, and none may be left alive
    // afterwards.
    Thread->Kill(true);
    delete Thread;
    EXPECT_EQ(Layer.NumLiveHandles.load(), 0);
}

TEST(AsyncIOSystem, ReadsLandInDestinationAndShareOneHandlePerFile)
{
    FMemoryFileLayer Layer;
    const std::vector<uint8> First = Pattern(1000, 1);
    const std::vector<uint8> Second = Pattern(300, 2);
    Layer.AddFile(TEXT("Dir/First.bin"), First);
    Layer.AddFile(TEXT("second.bin"), Second);
    FAsyncIOSystem System(&Layer);

    struct FCase { const TCHAR* File; int64 Offset; int64 Size; const std::vector<uint8>* Source; };
    // Each read sits at an edge: the whole first file, its last byte under another case, a
    // zero-byte read, and a span in the middle of the second file.
    const FCase Cases[] = {
        {TEXT("Dir/First.bin"), 0, 1000, &First},
        {TEXT("dir/first.BIN"), 999, 1, &First}, // same file under another case
        {TEXT("Dir/First.bin"), 500, 0, &First},
        {TEXT("second.bin"), 17, 200, &Second},
    };
    std::atomic<int32> Counter{4};
    std::atomic<bool> bFailed{false};
    std::vector<std::vector<uint8>> Dests;
    for (const FCase& C : Cases)
    {
        // Each destination has four guard bytes of 0xAB past the requested size, checked below so
        // that a read writing too far shows up.
        Dests.emplace_back(static_cast<size_t>(C.Size) + 4, 0xAB);
    }
    for (size_t Index = 0; Index < 4; ++Index)
    {
        System.ReadData(Cases[Index].File, Cases[Index].Offset, Cases[Index].Size, Dests[Index].data(), &Counter, 0, &bFailed);
    }
    Serve(System, 4);
    EXPECT_EQ(Counter.load(), 0);
    EXPECT_FALSE(bFailed.load());
    for (size_t Index = 0; Index < 4; ++Index)
    {
        const FCase& C = Cases[Index];
        const std::vector<uint8>& Dest = Dests[Index];
        EXPECT_TRUE(std::equal(Dest.begin(), Dest.begin() + C.Size, C.Source->begin() + C.Offset)) << Index;
        EXPECT_TRUE(std::all_of(Dest.begin() + C.Size, Dest.end(), [](uint8 B) { return B == 0xAB; })) << Index;
    }
    // Two opens for four requests: the names that differ only in case share one handle, and
    // handles stay open after the reads.
    EXPECT_EQ(Layer.NumOpens.load(), 2);
    EXPECT_EQ(Layer.NumLiveHandles.load(), 2);
}

TEST(AsyncIOSystem, DestroyHandleRequestClosesTheFileAndALaterReadReopensIt)
{
    FMemoryFileLayer Layer;
    Layer.AddFile(TEXT("a.bin"), Pattern(64));
    Layer.AddFile(TEXT("b.bin"), Pattern(64));
    FAsyncIOSystem System(&Layer);
    uint8 Dest[8];
    System.ReadData(TEXT("a.bin"), 0, 8, Dest, nullptr, 0);
    System.ReadData(TEXT("b.bin"), 0, 8, Dest, nullptr, 0);
    Serve(System, 2);
    EXPECT_EQ(Layer.NumLiveHandles.load(), 2);

    // DoneWithFile is itself a queued request, matched without regard to case. Only after its tick
    // is the handle of a.bin closed, leaving the one for b.bin.
    System.DoneWithFile(TEXT("A.BIN"));
    Serve(System, 1);
    EXPECT_EQ(Layer.NumLiveHandles.load(), 1);
    EXPECT_EQ(Layer.NumOpens.load(), 2);

    // A later read of the same file opens it again, making a third open.
    System.ReadData(TEXT("a.bin"), 8, 8, Dest, nullptr, 0);
    Serve(System, 1);
    EXPECT_EQ(Layer.NumOpens.load(), 3);
    EXPECT_EQ(Layer.NumLiveHandles.load(), 2);
}

TEST(AsyncIOSystem, FailedPlainReadsAreReportedAndStillComplete)
{
    FMemoryFileLayer Layer;
    Layer.AddFile(TEXT("short.bin"), Pattern(100));
    FAsyncIOSystem System(&Layer);

    struct FCase { const char* Name; const TCHAR* File; int64 Offset; int64 Size; bool bFails; };
    // SeekTo accepts offset 200 past the 100-byte file, so that case fails in the handle's Read.
    // 90 + 10 ends exactly at 100 and succeeds.
    const FCase Cases[] = {
        {"missing file", TEXT("missing.bin"), 0, 10, true},
        {"read past the end", TEXT("short.bin"), 90, 20, true},
        {"offset past the end", TEXT("short.bin"), 200, 1, true},
        {"exactly to the end", TEXT("short.bin"), 90, 10, false},
    };
    for (const FCase& C : Cases)
    {
        std::atomic<int32> Counter{1};
        std::atomic<bool> bFailed{false};
        uint8 Dest[32] = {};
        System.ReadData(C.File, C.Offset, C.Size, Dest, &Counter, 0, &bFailed);
        Serve(System, 1);
        // A failed request still decrements its counter once and reports the failure through
        // bFailed.
        EXPECT_EQ(Counter.load(), 0) << C.Name;
        EXPECT_EQ(bFailed.load(), C.bFails) << C.Name;
    }
}

TEST(AsyncIOSystem, CompressedReadsDecompressChunkByChunk)
{
    struct FCase { const char* Name; bool bSwapped; bool bTagAsChunkSize; bool bPool; size_t Size; };
    // The cases cover decompressing on the serving thread or on the global pool, both byte orders,
    // the tag value in the chunk-size field, a single short chunk, and 262144 bytes, which is
    // exactly two chunks of 131072.
    const FCase Cases[] = {
        {"native order on this thread", false, false, false, 300000},
        {"native order on the pool", false, false, true, 300000},
        {"swapped order on the pool", true, false, true, 300000},
        {"tag as chunk size", false, true, false, 300000},
        {"one partial chunk", false, false, true, 1000},
        {"exact multiple of the chunk size", true, false, false, 262144},
    };
    for (const FCase& C : Cases)
    {
        // When used, the pool is created before the request and deleted only after Serve, so it
        // stays global for the whole decompression.
        FScopedGlobalPool* Pool = C.bPool ? new FScopedGlobalPool() : nullptr;
        const std::vector<uint8> Data = Pattern(C.Size, 3);
        const FCompressedBlock Block = BuildCompressedBlock(Data, 131072, C.bSwapped, C.bTagAsChunkSize);
        std::vector<uint8> File(40, 0xEE); // the block starts at offset 40
        File.insert(File.end(), Block.Bytes.begin(), Block.Bytes.end());

        FMemoryFileLayer Layer;
        Layer.AddFile(TEXT("packed.bin"), File);
        FAsyncIOSystem System(&Layer);
        // Eight guard bytes of 0xAB past the uncompressed size must survive the read.
        std::vector<uint8> Dest(C.Size + 8, 0xAB);
        std::atomic<int32> Counter{1};
        std::atomic<bool> bFailed{false};
        System.ReadCompressedData(TEXT("packed.bin"), 40, static_cast<int64>(Block.Bytes.size()), static_cast<int64>(C.Size), Dest.data(),
                                  ZlibFlags, &Counter, 0, &bFailed);
        Serve(System, 1);
        delete Pool;

        EXPECT_EQ(Counter.load(), 0) << C.Name;
        EXPECT_FALSE(bFailed.load()) << C.Name;
        EXPECT_TRUE(std::equal(Data.begin(), Data.end(), Dest.begin())) << C.Name;
        EXPECT_TRUE(std::all_of(Dest.begin() + C.Size, Dest.end(), [](uint8 B) { return B == 0xAB; })) << C.Name;

        // Header, then summary and table, then each chunk in turn right after the table.
        const std::u16string Key = KeyOf(TEXT("packed.bin"));
        const int64 NumChunks = static_cast<int64>(Block.ChunkCompressedSizes.size());
        // For 300000 bytes: 16 bytes of tag and chunk size at 40, then the 16-byte summary and 48
        // table bytes as 64 bytes at 56, then the three chunks from 40 + 32 + 48 = 120, each
        // starting where the previous one ended.
        std::vector<FReadRecord> Expected = {{Key, 40, 16}, {Key, 56, 16 * (NumChunks + 1)}};
        int64 Position = 40 + 32 + 16 * NumChunks;
        for (int64 Compressed : Block.ChunkCompressedSizes)
        {
            Expected.push_back({Key, Position, Compressed});
            Position += Compressed;
        }
        EXPECT_EQ(Layer.TakeReads(), Expected) << C.Name;
    }
}

TEST(AsyncIOSystem, DamagedCompressedDataFailsTheRequestWithoutWritingPastTheDestination)
{
    const std::vector<uint8> Data = Pattern(300000, 4);
    // Field offsets of a three-chunk block: 0 tag, 8 chunk size, 16/24 summary compressed and
    // uncompressed sizes, then (compressed, uncompressed) per chunk from 32; data from 80.
    struct FCase
    {
        const char* Name;
        void (*Damage)(FCompressedBlock& Block);
        int64 RequestSizeDelta;
        bool bFails;
    };
    const FCase Cases[] = {
        {"intact", [](FCompressedBlock&) {}, 0, false},
        {"intact, swapped", [](FCompressedBlock&) {}, 0, false},
        {"wrong tag", [](FCompressedBlock& B) { B.SetInt64(0, 0x12345678); }, 0, true},
        {"zero chunk size", [](FCompressedBlock& B) { B.SetInt64(8, 0); }, 0, true},
        {"zero chunk size, swapped", [](FCompressedBlock& B) { B.SetInt64(8, 0); }, 0, true},
        {"negative chunk size", [](FCompressedBlock& B) { B.SetInt64(8, -131072); }, 0, true},
        {"chunk size of one byte: table beyond the range", [](FCompressedBlock& B) { B.SetInt64(8, 1); }, 0, true},
        {"summary uncompressed size differs", [](FCompressedBlock& B) { B.SetInt64(24, 299999); }, 0, true},
        {"chunk sizes do not add up", [](FCompressedBlock& B) { B.SetInt64(40, 131071); }, 0, true},
        {"negative chunk size balanced by a larger one",
         [](FCompressedBlock& B) {
             // 262144 - 131072 + 168928 still sums to 300000, so a check of the total alone would
             // accept this table.
             B.SetInt64(40, 262144);
             B.SetInt64(56, -131072);
             B.SetInt64(72, 37856 + 131072);
         },
         0, true},
        {"summary compressed size beyond the range", [](FCompressedBlock& B) { B.SetInt64(16, B.GetInt64(16) + 1); }, 0, true},
        {"chunk compressed sizes do not add up", [](FCompressedBlock& B) { B.SetInt64(32, B.GetInt64(32) - 1); }, 0, true},
        {"negative chunk compressed size", [](FCompressedBlock& B) { B.SetInt64(48, -5); }, 0, true},
        {"corrupt compressed bytes", [](FCompressedBlock& B) { std::memset(B.Bytes.data() + 80, 0xFF, 16); }, 0, true},
        {"requested range shorter than the block", [](FCompressedBlock&) {}, -1, true},
        {"requested range shorter than a header", [](FCompressedBlock&) {}, -1000000, true},
        {"last chunk claims more than the request", [](FCompressedBlock& B) { B.SetInt64(72, 37856 + 1000); }, 0, true},
        // The block really holds 1000 bytes more than the request's destination.
        {"block larger than the request", [](FCompressedBlock& B) { B.SetInt64(24, 300000); }, 0, true},
    };
    for (const FCase& C : Cases)
    {
        // Case traits are read from the names: any case with "swapped" builds the block in the
        // other byte order, and "larger than the request" stores extra bytes.
        const bool bSwapped = std::strstr(C.Name, "swapped") != nullptr;
        const bool bLarger = std::strstr(C.Name, "larger than the request") != nullptr;
        std::vector<uint8> Stored = Data;
        // For the larger case Stored is 301000 bytes, so the chunk table sums to 301000 while the
        // damaged summary claims 300000 to match the destination.
        Stored.resize(bLarger ? Data.size() + 1000 : Data.size(), 0x5A);
        FCompressedBlock Block = BuildCompressedBlock(Stored, 131072, bSwapped);
        C.Damage(Block);
        FMemoryFileLayer Layer;
        Layer.AddFile(TEXT("packed.bin"), Block.Bytes);
        FAsyncIOSystem System(&Layer);
        std::vector<uint8> Dest(Data.size() + 256, 0xAB);
        std::atomic<int32> Counter{1};
        std::atomic<bool> bFailed{false};
        // Clamped to 8, so the huge negative delta still gives a positive range, but one shorter
        // than the 16-byte header.
        const int64 RequestSize = std::max<int64>(static_cast<int64>(Block.Bytes.size()) + C.RequestSizeDelta, 8);
        System.ReadCompressedData(TEXT("packed.bin"), 0, RequestSize, static_cast<int64>(Data.size()), Dest.data(), ZlibFlags, &Counter, 0,
                                  &bFailed);
        Serve(System, 1);
        EXPECT_EQ(Counter.load(), 0) << C.Name;
        EXPECT_EQ(bFailed.load(), C.bFails) << C.Name;
        // Guard bytes past the 300000 that the request allows must stay 0xAB on every path,
        // failing or not.
        EXPECT_TRUE(std::all_of(Dest.begin() + Data.size(), Dest.end(), [](uint8 B) { return B == 0xAB; })) << C.Name;
    }
}

TEST(AsyncIOSystem, TruncatedCompressedFileFails)
{
    const std::vector<uint8> Data = Pattern(300000, 5);
    const FCompressedBlock Block = BuildCompressedBlock(Data, 131072, false);
    // 10 bytes cut into the 16-byte header; 40 keep the header but not the 80 bytes of header and
    // table; one byte short leaves the last chunk incomplete. The request still asks for the full
    // block size.
    for (const size_t Keep : {size_t(10), size_t(40), Block.Bytes.size() - 1})
    {
        FMemoryFileLayer Layer;
        Layer.AddFile(TEXT("packed.bin"), std::vector<uint8>(Block.Bytes.begin(), Block.Bytes.begin() + Keep));
        FAsyncIOSystem System(&Layer);
        std::vector<uint8> Dest(Data.size());
        std::atomic<int32> Counter{1};
        std::atomic<bool> bFailed{false};
        System.ReadCompressedData(TEXT("packed.bin"), 0, static_cast<int64>(Block.Bytes.size()), static_cast<int64>(Data.size()), Dest.data(),
                                  ZlibFlags, &Counter, 0, &bFailed);
        Serve(System, 1);
        EXPECT_EQ(Counter.load(), 0) << Keep;
        EXPECT_TRUE(bFailed.load()) << Keep;
    }
}

TEST(AsyncIOSystem, CancelDecrementsCountersOnceAndSkipsTheRead)
{
    FMemoryFileLayer Layer;
    Layer.AddFile(TEXT("a.bin"), Pattern(64));
    FAsyncIOSystem System(&Layer);
    std::atomic<int32> Counters[3] = {{1}, {1}, {1}};
    uint8 Dest[3][8];
    uint64 Indices[3];
    for (int32 Index = 0; Index < 3; ++Index)
    {
        Indices[Index] = System.ReadData(TEXT("a.bin"), Index * 8, 8, Dest[Index], &Counters[Index], 0);
    }

    // 99 was never issued and 0 is below the first index, so nothing is cancelled.
    const uint64 NotQueued[] = {99, 0};
    EXPECT_EQ(System.CancelRequests(NotQueued, 2), 0);
    const uint64 Middle[] = {12345, Indices[1]};
    // Unknown indices in the array are skipped. The middle request is cancelled and its counter
    // decremented at once, and a second cancel finds nothing more.
    EXPECT_EQ(System.CancelRequests(Middle, 2), 1);
    EXPECT_EQ(System.CancelRequests(Middle, 2), 0);
    EXPECT_EQ(Counters[1].load(), 0);

    Serve(System, 2);
    EXPECT_EQ(Counters[0].load(), 0);
    EXPECT_EQ(Counters[2].load(), 0);
    const std::u16string Key = KeyOf(TEXT("a.bin"));
    const std::vector<FReadRecord> Expected = {{Key, 0, 8}, {Key, 16, 8}};
    // The served reads skip offset 8 because the cancelled request was dropped from the queue.
    EXPECT_EQ(Layer.TakeReads(), Expected);
}

TEST(AsyncIOSystem, CancelStopsAfterCountCancellationsNewestFirst)
{
    FMemoryFileLayer Layer;
    Layer.AddFile(TEXT("a.bin"), Pattern(64));
    FAsyncIOSystem System(&Layer);
    std::atomic<int32> Counter{3};
    uint8 Dest[8];
    const uint64 First = System.ReadData(TEXT("a.bin"), 0, 8, Dest, &Counter, 0);
    const uint64 Second = System.ReadData(TEXT("a.bin"), 8, 8, Dest, &Counter, 0);
    System.ReadData(TEXT("a.bin"), 16, 8, Dest, &Counter, 0);

    // Only the first entry of the array counts, and at most one cancellation happens.
    const uint64 Both[] = {First, Second};
    // With a count of 1 only First is looked at: one cancellation, one decrement from 3 to 2, and
    // Second is served.
    EXPECT_EQ(System.CancelRequests(Both, 1), 1);
    EXPECT_EQ(Counter.load(), 2);
    Serve(System, 2);
    const std::u16string Key = KeyOf(TEXT("a.bin"));
    const std::vector<FReadRecord> Expected = {{Key, 8, 8}, {Key, 16, 8}};
    EXPECT_EQ(Layer.TakeReads(), Expected);
}

TEST(AsyncIOSystem, CancelAllDropsRequestsAndLeavesCounters)
{
    FMemoryFileLayer Layer;
    Layer.AddFile(TEXT("a.bin"), Pattern(64));
    FAsyncIOSystem System(&Layer);
    std::atomic<int32> Counter{2};
    uint8 Dest[8];
    System.ReadData(TEXT("a.bin"), 0, 8, Dest, &Counter, 0);
    System.ReadData(TEXT("a.bin"), 8, 8, Dest, &Counter, 0);
    // Unlike CancelRequests, CancelAllRequests leaves counters as they were, so this one is still
    // 2.
    System.CancelAllRequests();
    EXPECT_EQ(Counter.load(), 2);

    // The queue is empty: the next request is the only one served.
    System.ReadData(TEXT("a.bin"), 16, 8, Dest, &Counter, 0);
    Serve(System, 1);
    EXPECT_EQ(Counter.load(), 1);
    const std::vector<FReadRecord> Expected = {{KeyOf(TEXT("a.bin")), 16, 8}};
    EXPECT_EQ(Layer.TakeReads(), Expected);
}

TEST(AsyncIOSystem, WaitAndCloseHandlesWaitsForEveryRequestThenClosesAll)
{
    FMemoryFileLayer Layer;
    Layer.AddFile(TEXT("gate.bin"), Pattern(16));
    Layer.AddFile(TEXT("a.bin"), Pattern(4096));
    Layer.AddFile(TEXT("b.bin"), Pattern(4096));
    Layer.ArmGate(TEXT("gate.bin"));
    FAsyncIOSystem System(&Layer);
    FPlatformThread* Thread = FPlatformThread::Create(&System, TEXT("AsyncIOSystem"), 16384);
    ASSERT_NE(Thread, nullptr);

    // 21: the gate read plus twenty queued reads, alternating between a.bin and b.bin at
    // priorities 0 to 4.
    std::atomic<int32> Counter{21};
    uint8 GateDest[16];
    std::vector<uint8> Dest(20 * 64);
    System.ReadData(TEXT("gate.bin"), 0, 16, GateDest, &Counter, 0);
    ASSERT_TRUE(Layer.GateEntered->Wait(FEvent::WaitForever));
    for (int32 Index = 0; Index < 20; ++Index)
    {
        System.ReadData(Index % 2 ? TEXT("a.bin") : TEXT("b.bin"), Index * 64, 64, Dest.data() + Index * 64, &Counter, Index % 5);
    }
    Layer.GateRelease->Trigger();
    // Blocks until every queued request is served, then closes all handles: three files opened
    // once each, and none left open.
    System.WaitAndCloseHandles();
    EXPECT_EQ(Counter.load(), 0);
    EXPECT_EQ(Layer.NumLiveHandles.load(), 0);
    EXPECT_EQ(Layer.NumOpens.load(), 3);

    Thread->Kill(true);
    delete Thread;
}

TEST(AsyncIOSystem, StoppedThreadClosesItsHandles)
{
    FMemoryFileLayer Layer;
    Layer.AddFile(TEXT("a.bin"), Pattern(64));
    FAsyncIOSystem* System = new FAsyncIOSystem(&Layer);
    FPlatformThread* Thread = FPlatformThread::Create(System, TEXT("AsyncIOSystem"), 16384);
    ASSERT_NE(Thread, nullptr);
    std::atomic<int32> Counter{1};
    uint8 Dest[8];
    System->ReadData(TEXT("a.bin"), 0, 8, Dest, &Counter, 0);
    // Waits for the first read only. The second read is queued afterwards, so its handle may still
    // be open when the thread is told to stop.
    System->WaitAndCloseHandles();
    System->ReadData(TEXT("a.bin"), 8, 8, Dest, &Counter, 0);
    // Kill stops the thread once this request is served or when the queue is found empty;
    // either way the handle it opened is closed by the thread's exit or the destructor.
    Thread->Kill(true);
    delete Thread;
    delete System;
    EXPECT_EQ(Layer.NumLiveHandles.load(), 0);
}

TEST(AsyncIOSystem, LoweringTheMinimumPriorityWakesTheThread)
{
    FMemoryFileLayer Layer;
    FAsyncIOSystem System(&Layer);
    // Raising and then lowering the minimum priority while nothing is queued.
    System.SetMinPriority(5);
    System.SetMinPriority(-5);
    // With nothing queued a tick waits on the wake event without time-out: it returns only
    // because lowering the minimum priority triggered the event.
    System.TickOnce();
}

TEST(AsyncIOSystem, ProcessWideSystemLivesUntilShutdown)
{
    // Get hands out one process-wide object, and it is not shut down while in use.
    FAsyncIOSystem& System = FAsyncIOSystem::Get();
    EXPECT_EQ(&FAsyncIOSystem::Get(), &System);
    EXPECT_FALSE(FAsyncIOSystem::IsShutDown());

    // Its thread serves requests through the top layer of the file chain.
    std::atomic<int32> Counter{1};
    std::atomic<bool> bFailed{false};
    uint8 Dest[4];
    // The path does not exist, so the request fails through the real file chain but still
    // completes and decrements its counter.
    System.ReadData(TEXT("/nonexistent-dir-for-async-io/missing.bin"), 0, 4, Dest, &Counter, 0, &bFailed);
    System.WaitAndCloseHandles();
    EXPECT_EQ(Counter.load(), 0);
    EXPECT_TRUE(bFailed.load());

    // A second Shutdown leaves the system shut down. A later Get brings it back, and the final
    // Shutdown leaves the process with it shut down.
    FAsyncIOSystem::Shutdown();
    EXPECT_TRUE(FAsyncIOSystem::IsShutDown());
    FAsyncIOSystem::Shutdown();
    EXPECT_TRUE(FAsyncIOSystem::IsShutDown());

    FAsyncIOSystem::Get();
    EXPECT_FALSE(FAsyncIOSystem::IsShutDown());
    FAsyncIOSystem::Shutdown();
    EXPECT_TRUE(FAsyncIOSystem::IsShutDown());
}
