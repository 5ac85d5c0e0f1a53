#include "UObject/BulkData.h"
#include "UObject/Object.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"
#include "Serialization/MemoryArchive.h"
#include "HAL/Memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
    // Saves B inline into a fresh persistent array.
    TArray<uint8> SaveRecord(FBulkData& B, bool bSwap = false)
    {
        TArray<uint8> Bytes;
        // The second argument marks the archive persistent; the transient case below shows that a
        // non-persistent writer makes Serialize write nothing.
        FMemoryWriter Writer(Bytes, true);
        Writer.SetByteSwapping(bSwap);
        // With a null owner the tests find the payload inline, straight after the header at offset
        // 20.
        B.Serialize(Writer, nullptr, 0);
        EXPECT_FALSE(Writer.HasError());
        return Bytes;
    }

    // Resizes B to Count elements of type T and writes a pattern computed only from Seed and the
    // index, converted down to T, so equal seeds give equal payloads. T must match the element
    // width of B's concrete type, because the locked buffer is written as an array of T.
    template <typename T>
    void Fill(FBulkData& B, int32 Count, uint32 Seed)
    {
        B.ResizeElements(Count);
        // A read-write lock is needed to get a writable pointer; the Unlock below returns the lock
        // mode to unlocked.
        T* Data = static_cast<T*>(B.Lock(BulkLock_ReadWrite));
        for (int32 I = 0; I < Count; ++I)
        {
            Data[I] = T(Seed * 2654435761u + uint32(I) * 40503u);
        }
        B.Unlock();
    }

    // Copies the first Count bytes to cut a record or file short; Count must not exceed
    // Bytes.Num().
    TArray<uint8> Prefix(const TArray<uint8>& Bytes, int32 Count)
    {
        TArray<uint8> Out;
        Out.Append(Bytes.GetData(), Count);
        return Out;
    }

    // Mirrors the 20-byte record header, 4 + 4 + 4 + 8 bytes. ReadHead fills it field by field, so
    // the struct's padding before the int64 never matters.
    struct FRecordHead
    {
        uint32 Flags;
        int32 ElementTotal;
        int32 SizeOnDisk;
        int64 OffsetInFile;
    };

    // Reads the header in host byte order, using memcpy to avoid unaligned loads. It only makes
    // sense for records saved without byte swapping, and Bytes must hold at least 20 bytes.
    FRecordHead ReadHead(const TArray<uint8>& Bytes)
    {
        FRecordHead Head;
        std::memcpy(&Head.Flags, Bytes.GetData(), 4);
        std::memcpy(&Head.ElementTotal, Bytes.GetData() + 4, 4);
        std::memcpy(&Head.SizeOnDisk, Bytes.GetData() + 8, 4);
        std::memcpy(&Head.OffsetInFile, Bytes.GetData() + 12, 8);
        return Head;
    }

    // A record in the stored layout, written by hand for damaged cases.
    TArray<uint8> MakeRecord(uint32 Flags, int32 Elements, int32 SizeOnDisk, int64 Offset, int32 PayloadBytes)
    {
        TArray<uint8> Bytes;
        FMemoryWriter Writer(Bytes, true);
        // Fields are written in the order and widths ReadHead expects, so the offset is an 8-byte
        // int64 starting at byte 12.
        Writer << Flags << Elements << SizeOnDisk << Offset;
        for (int32 I = 0; I < PayloadBytes; ++I)
        {
            // Payload bytes run 0, 1, 2 and so on, wrapping after 255; their values play no part
            // in the refusal checks.
            uint8 Byte = uint8(I);
            Writer << Byte;
        }
        return Bytes;
    }
}

TEST(BulkData, RoundTripThroughMemoryArchives)
{
    // Covers each element width, inline and compressed, including a 70000-word payload (140000
    // bytes).
    struct FCase { int32 Kind; bool bCompressed; int32 Count; };
    const FCase Cases[] = {
        { 1, false, 1000 }, { 1, true, 1000 },
        { 2, false, 333 },  { 2, true, 70000 },
        { 4, false, 17 },   { 4, true, 5000 },
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << C.Kind << " compressed " << C.bCompressed);
        FBulkDataBytes SB; FBulkDataWords SW; FBulkDataDwords SD;
        FBulkDataBytes LB; FBulkDataWords LW; FBulkDataDwords LD;
        // All six containers are built on every pass, and the references pick the pair that
        // matches Kind, so one loop body serves every width.
        FBulkData& Saved = C.Kind == 1 ? static_cast<FBulkData&>(SB) : C.Kind == 2 ? static_cast<FBulkData&>(SW) : SD;
        FBulkData& Loaded = C.Kind == 1 ? static_cast<FBulkData&>(LB) : C.Kind == 2 ? static_cast<FBulkData&>(LW) : LD;
        if (C.Kind == 1) Fill<uint8>(Saved, C.Count, 7);
        if (C.Kind == 2) Fill<uint16>(Saved, C.Count, 7);
        if (C.Kind == 4) Fill<uint32>(Saved, C.Count, 7);
        if (C.bCompressed)
        {
            Saved.StoreCompressed(1);
        }

        TArray<uint8> Bytes = SaveRecord(Saved);
        const FRecordHead Head = ReadHead(Bytes);
        EXPECT_EQ(Head.ElementTotal, C.Count);
        // The payload sits right behind the 20-byte header, so the record is the header plus the
        // stored size. For example, 333 uncompressed words store 666 bytes and make a 686-byte
        // record.
        EXPECT_EQ(Head.OffsetInFile, 20);
        EXPECT_EQ(int64(Head.SizeOnDisk) + 20, int64(Bytes.Num()));
        if (!C.bCompressed)
        {
            EXPECT_EQ(int64(Head.SizeOnDisk), Saved.GetDataSize());
        }
        else
        {
            EXPECT_EQ(Head.Flags & BulkFlag_Compressed, uint32(BulkFlag_Compressed));
        }

        // The marker appended here proves that Serialize consumes exactly the stored bytes: if it
        // read too few or too many, After would not equal Marker. Seeking to the end places the
        // marker behind the record.
        TArray<uint8> Trailing = Bytes;
        uint32 Marker = 0xABCD1234u;
        FMemoryWriter Append(Trailing, true);
        Append.Seek(Trailing.Num());
        Append << Marker;

        FMemoryReader Reader(Trailing, true);
        Loaded.Serialize(Reader, nullptr, 0);
        ASSERT_FALSE(Reader.HasError());
        uint32 After = 0;
        Reader << After;
        EXPECT_EQ(After, Marker);   // positioned right after the payload
        ASSERT_EQ(Loaded.GetElementCount(), C.Count);
        ASSERT_EQ(Loaded.GetDataSize(), Saved.GetDataSize());
        const void* L = Loaded.LockReadOnly();
        const void* S = Saved.LockReadOnly();
        ASSERT_NE(L, nullptr);
        // Comparing against Saved, which still holds its payload, checks the bytes themselves, not
        // just the size.
        EXPECT_EQ(std::memcmp(L, S, size_t(Saved.GetDataSize())), 0);
        Loaded.Unlock();
        Saved.Unlock();
    }
}

TEST(BulkData, WideElementsAreSavedPerElementInTheArchiveByteOrder)
{
    FBulkDataWords Words;
    Words.ResizeElements(2);
    uint16* W = static_cast<uint16*>(Words.Lock(BulkLock_ReadWrite));
    W[0] = 0x0102; W[1] = 0x0304;
    Words.Unlock();
    // With swapping on, each 16-bit element is written swapped, so on a little-endian host 0x0102
    // is stored as 01 02. The 24 bytes are the 20-byte header plus two 2-byte elements.
    TArray<uint8> Bytes = SaveRecord(Words, true);
    ASSERT_EQ(Bytes.Num(), 24);
    const uint8 Expected[] = { 0x01, 0x02, 0x03, 0x04 };
    EXPECT_EQ(std::memcmp(Bytes.GetData() + 20, Expected, 4), 0);

    FBulkDataDwords Dwords;
    Dwords.ResizeElements(1);
    *static_cast<uint32*>(Dwords.Lock(BulkLock_ReadWrite)) = 0x0A0B0C0Du;
    Dwords.Unlock();
    Dwords.StoreCompressed(1);
    TArray<uint8> Swapped = SaveRecord(Dwords, true);
    // Compressed element-wise: the block holds the swapped element, and loading reads the block
    // as it is stored, so the bytes come back in big-endian order.
    FBulkDataDwords Back;
    TArray<uint8> Native = Swapped;
    {
        FMemoryReader Reader(Native, true);
        Reader.SetByteSwapping(true);
        Back.Serialize(Reader, nullptr, 0);
        ASSERT_FALSE(Reader.HasError());
    }
    ASSERT_EQ(Back.GetElementCount(), 1);
    const uint8* Loaded = static_cast<const uint8*>(Back.LockReadOnly());
    const uint8 BigEndian[] = { 0x0A, 0x0B, 0x0C, 0x0D };
    EXPECT_EQ(std::memcmp(Loaded, BigEndian, 4), 0);
    Back.Unlock();
}

TEST(BulkData, EmptyRecordAndFlagsWritten)
{
    FBulkDataBytes Empty;
    Empty.SetFlags(BulkFlag_PerElement | BulkFlag_PayloadAtEnd | 0x100);
    TArray<uint8> Bytes = SaveRecord(Empty);
    // 20 bytes is the header alone; with no elements nothing follows, yet the offset still points
    // just past the header.
    ASSERT_EQ(Bytes.Num(), 20);
    const FRecordHead Head = ReadHead(Bytes);
    EXPECT_EQ(Head.Flags, 0x100u);             // per-element and end-of-file cleared, others kept
    EXPECT_EQ(Head.ElementTotal, 0);
    EXPECT_EQ(Head.SizeOnDisk, 0);
    EXPECT_EQ(Head.OffsetInFile, 20);

    FBulkDataBytes NoPayload;
    Fill<uint8>(NoPayload, 8, 1);
    // With the no-payload flag the element count (8) is still saved but no bytes are stored, so
    // the record stays at 20 bytes.
    NoPayload.SetFlags(BulkFlag_NoPayload);
    TArray<uint8> Record = SaveRecord(NoPayload);
    EXPECT_EQ(Record.Num(), 20);
    EXPECT_EQ(ReadHead(Record).SizeOnDisk, 0);
    EXPECT_EQ(ReadHead(Record).ElementTotal, 8);
}

TEST(BulkData, NonPersistentAndSkippingArchivesTouchNothing)
{
    FBulkDataBytes B;
    Fill<uint8>(B, 4, 3);
    TArray<uint8> Bytes;
    FMemoryWriter Transient(Bytes, false);
    B.Serialize(Transient, nullptr, 0);
    EXPECT_EQ(Bytes.Num(), 0);
    FMemoryWriter Skipping(Bytes, true);
    // The same array is reused and is still empty, so a length of zero here proves the skipping
    // writer also wrote nothing.
    Skipping.SetShouldSkipBulkData(true);
    B.Serialize(Skipping, nullptr, 0);
    EXPECT_EQ(Bytes.Num(), 0);
}

TEST(BulkData, DamagedRecordsAreRefused)
{
    struct FCase { const char* Name; TArray<uint8> Bytes; };
    TArray<uint8> Corrupt;
    {
        FBulkDataBytes C;
        Fill<uint8>(C, 4096, 9);
        C.StoreCompressed(1);
        Corrupt = SaveRecord(C);
        // Flips the record's last 40 bytes so the compressed block no longer matches what was
        // saved.
        for (int32 I = Corrupt.Num() - 40; I < Corrupt.Num(); ++I)
        {
            Corrupt[I] ^= 0x5A;
        }
    }
    TArray<uint8> WrongUncompressed;
    {
        // A compressed block that inflates to a different size than the elements.
        FBulkDataBytes C;
        Fill<uint8>(C, 100, 9);
        C.StoreCompressed(1);
        WrongUncompressed = SaveRecord(C);
        // Offset 4 holds the element total; claiming 101 while the block inflates to 100 bytes
        // makes the two sizes disagree.
        const int32 More = 101;
        std::memcpy(WrongUncompressed.GetData() + 4, &More, 4);
    }
    // Each hand-built header breaks one rule. For example, "inline payload past the end" claims 64
    // bytes when only 10 follow the header, and "truncated record" keeps just 10 of the 20 header
    // bytes.
    const FCase Cases[] = {
        { "negative element count", MakeRecord(0, -5, 0, 20, 0) },
        { "stored size differs from elements", MakeRecord(0, 8, 4, 20, 8) },
        { "inline payload past the end", MakeRecord(0, 64, 64, 20, 10) },
        { "negative stored size", MakeRecord(0, 4, -1, 20, 4) },
        { "end-of-file offset outside", MakeRecord(BulkFlag_PayloadAtEnd, 4, 4, 1000, 0) },
        { "end-of-file negative offset", MakeRecord(BulkFlag_PayloadAtEnd, 4, 4, -8, 0) },
        { "huge element count", MakeRecord(0, 0x7FFFFFFF, 0x7FFFFFFF, 20, 0) },
        { "truncated record", Prefix(MakeRecord(0, 4, 4, 20, 0), 10) },
        { "corrupt compressed block", Corrupt },
        { "compressed size mismatch", WrongUncompressed },
    };
    for (const FCase& C : Cases)
    {
        TArray<uint8> Bytes = C.Bytes;
        FBulkDataBytes B;
        FMemoryReader Reader(Bytes, true);
        B.Serialize(Reader, nullptr, 0);
        // Each refusal must set the archive's error and leave the container with no elements and
        // nothing loaded, whichever field was bad.
        EXPECT_TRUE(Reader.HasError()) << C.Name;
        EXPECT_EQ(B.GetElementCount(), 0) << C.Name;
        EXPECT_FALSE(B.IsLoaded()) << C.Name;
    }
}

TEST(BulkData, EndOfFilePayloadReadAtOnceWithoutLoader)
{
    // Record at 0, a gap, then the payload at offset 32.
    TArray<uint8> Bytes = MakeRecord(BulkFlag_PayloadAtEnd, 4, 4, 32, 0);
    while (Bytes.Num() < 32) Bytes.Add(0xEE);
    // Bytes 20 to 31 are 0xEE filler and the payload occupies bytes 32 to 35, matching the stored
    // offset.
    const uint8 Payload[] = { 9, 8, 7, 6 };
    for (uint8 Byte : Payload) Bytes.Add(Byte);
    FBulkDataBytes B;
    FMemoryReader Reader(Bytes, true);
    // With a null owner there is no loader, so the payload is read at once from offset 32 and the
    // reader is then moved back behind the record.
    B.Serialize(Reader, nullptr, 0);
    ASSERT_FALSE(Reader.HasError());
    EXPECT_EQ(Reader.GetPosition(), 20);   // back behind the record
    ASSERT_TRUE(B.IsLoaded());
    EXPECT_EQ(std::memcmp(B.LockReadOnly(), Payload, 4), 0);
    B.Unlock();
}

TEST(BulkData, LockModesAndSingleUseData)
{
    FBulkDataBytes B;
    Fill<uint8>(B, 16, 5);
    // Passing both lock flags yields read-write mode.
    EXPECT_NE(B.Lock(BulkLock_ReadOnly | BulkLock_ReadWrite), nullptr);
    EXPECT_EQ(B.GetLockMode(), uint32(BulkLockMode_ReadWrite));
    B.Unlock();
    EXPECT_NE(B.Lock(BulkLock_ReadOnly), nullptr);
    EXPECT_EQ(B.GetLockMode(), uint32(BulkLockMode_ReadOnly));
    B.Unlock();
    EXPECT_EQ(B.GetLockMode(), uint32(BulkLockMode_Unlocked));
    EXPECT_TRUE(B.IsLoaded());

    // Once the data is marked free-after-use, one lock and unlock drops the payload, and with no
    // loader or file behind it the data cannot be reloaded.
    B.SetFlags(BulkFlag_FreeAfterUse);
    B.LockReadOnly();
    B.Unlock();
    EXPECT_FALSE(B.IsLoaded());
    // Nothing to read it back from: the lock fails instead of handing out unread bytes.
    EXPECT_EQ(B.LockReadOnly(), nullptr);
    EXPECT_EQ(B.GetLockMode(), uint32(BulkLockMode_Unlocked));
    EXPECT_FALSE(B.IsLoaded());
    void* Copy = nullptr;
    // GetCopy fails as well and leaves the out pointer null.
    EXPECT_FALSE(B.GetCopy(&Copy, false));
    EXPECT_EQ(Copy, nullptr);
}

TEST(BulkDataDeathTest, UnknownLockFlagIsFatal)
{
    FBulkDataBytes B;
    // The test expects flag 0x4 to be rejected: the process must exit with code 3 and print the
    // flag's value.
    EXPECT_EXIT(B.Lock(0x4), testing::ExitedWithCode(3), "Unknown lock flag 4");
}

TEST(BulkData, GetCopyHandsOverOrCopies)
{
    FBulkDataBytes B;
    Fill<uint8>(B, 32, 11);
    // Internal is kept to compare addresses; it stays valid while B keeps its buffer loaded.
    const uint8* Internal = static_cast<const uint8*>(B.LockReadOnly());
    B.Unlock();

    // Not reloadable: discarding is refused, the caller gets a copy.
    void* Copy = nullptr;
    ASSERT_TRUE(B.GetCopy(&Copy, true));
    EXPECT_NE(Copy, Internal);
    EXPECT_TRUE(B.IsLoaded());
    EXPECT_EQ(std::memcmp(Copy, Internal, 32), 0);
    // The caller owns the copy and releases it with FMemory::Free.
    FMemory::Free(Copy);

    // Single-use data hands its buffer over.
    B.SetFlags(BulkFlag_FreeAfterUse);
    void* Taken = nullptr;
    ASSERT_TRUE(B.GetCopy(&Taken, true));
    // This time the returned pointer is B's own buffer, so ownership passes to the caller and B is
    // left unloaded.
    EXPECT_EQ(Taken, static_cast<const void*>(Internal));
    EXPECT_FALSE(B.IsLoaded());
    FMemory::Free(Taken);
}

TEST(BulkData, StoreCompressedAndCopies)
{
    FBulkDataBytes B;
    Fill<uint8>(B, 10, 2);
    B.SetFlags(BulkFlag_ForceInline);
    B.StoreCompressed(1);
    EXPECT_TRUE(B.IsStoredCompressed());
    // Compressing clears ForceInline.
    EXPECT_EQ(B.GetFlags() & BulkFlag_ForceInline, 0u);
    B.SetFlags(BulkFlag_ForceInline);
    B.StoreCompressed(1);   // already compressed: nothing changes
    EXPECT_NE(B.GetFlags() & BulkFlag_ForceInline, 0u);
    B.StoreCompressed(0);
    EXPECT_FALSE(B.IsStoredCompressed());

    // The copy constructor copies the elements and bytes but not the flags: B had ForceInline set,
    // yet Copy reports 0.
    FBulkDataBytes Copy(B);
    EXPECT_EQ(Copy.GetElementCount(), 10);
    EXPECT_EQ(Copy.GetFlags(), 0u);
    EXPECT_EQ(std::memcmp(Copy.LockReadOnly(), B.LockReadOnly(), 10), 0);
    Copy.Unlock();
    B.Unlock();

    FBulkDataWords Assigned;
    Assigned.SetFlags(BulkFlag_Compressed);
    Fill<uint16>(Assigned, 3, 1);
    FBulkDataWords Source;
    Fill<uint16>(Source, 5, 4);
    // Assignment replaces the data (5 words, 10 bytes) but keeps the target's own flags, so the
    // compressed flag set before filling survives.
    Assigned = Source;
    EXPECT_EQ(Assigned.GetElementCount(), 5);
    EXPECT_TRUE(Assigned.IsStoredCompressed());   // own flags kept
    EXPECT_EQ(std::memcmp(Assigned.LockReadOnly(), Source.LockReadOnly(), 10), 0);
    Assigned.Unlock();
    Source.Unlock();
}

TEST(BulkData, FormatMapSavesListedNonEmptyFormats)
{
    FBulkDataFormatMap Map;
    Fill<uint8>(*Map.GetFormat(FName(TEXT("PCD3D_SM5"))), 6, 1);
    Fill<uint8>(*Map.GetFormat(FName(TEXT("GLSL_430"))), 3, 2);
    // GetFormat creates an empty entry on its first request, which is why Num counts three.
    Map.GetFormat(FName(TEXT("EmptyFormat")));
    EXPECT_EQ(Map.GetFormat(FName(TEXT("GLSL_430")))->GetElementCount(), 3);
    EXPECT_EQ(Map.Num(), 3);

    TArray<uint8> Bytes;
    {
        FMemoryWriter Writer(Bytes, true);
        TArray<FName> ToSave;
        ToSave.Add(FName(TEXT("PCD3D_SM5")));
        ToSave.Add(FName(TEXT("EmptyFormat")));
        // Only formats that are both listed and non-empty are saved. GLSL_430 is not listed and
        // EmptyFormat has no elements, so one entry is written.
        Map.Serialize(Writer, nullptr, ToSave);
    }
    FBulkDataFormatMap Loaded;
    FMemoryReader Reader(Bytes, true);
    // Loading with an empty list still restores the saved entry.
    Loaded.Serialize(Reader, nullptr, TArray<FName>());
    ASSERT_FALSE(Reader.HasError());
    EXPECT_EQ(Loaded.Num(), 1);
    FBulkDataBytes* Entry = Loaded.GetFormat(FName(TEXT("PCD3D_SM5")));
    ASSERT_EQ(Entry->GetElementCount(), 6);
    EXPECT_EQ(std::memcmp(Entry->LockReadOnly(), Map.GetFormat(FName(TEXT("PCD3D_SM5")))->LockReadOnly(), 6), 0);

    TArray<uint8> Negative;
    FMemoryWriter Writer(Negative, true);
    // A stream holding only a format count of -1 must be refused, and no entries may be added.
    int32 Count = -1;
    Writer << Count;
    FBulkDataFormatMap Refused;
    FMemoryReader BadReader(Negative, true);
    Refused.Serialize(BadReader, nullptr, TArray<FName>());
    EXPECT_TRUE(BadReader.HasError());
    EXPECT_EQ(Refused.Num(), 0);
}

namespace
{
    // Stands in for the package loader: one owner, one loader object, a reader and a file.
    class FFakeLoaderAccess : public IBulkDataLinkerAccess
    {
    public:
        // Only OwnerObject maps to a loader; any other owner has none, which makes Serialize read
        // the payload at once.
        UObject* GetOwnerLinker(UObject* Owner) override { return Owner == OwnerObject ? LinkerObject : nullptr; }
        // Hands out the view a test has set (file name, reader, base offset), and only for the
        // known loader object.
        bool DescribeLinker(UObject* Linker, FBulkDataLinkerView& OutView) override
        {
            if (Linker != LinkerObject)
            {
                return false;
            }
            OutView = View;
            return true;
        }
        UObject* OwnerObject = nullptr;
        UObject* LinkerObject = nullptr;
        FBulkDataLinkerView View;
    };

    class FBulkDataLazyTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // Object-system start-up runs once per process, and later tests reuse it.
            if (!UObjectInitialized())
            {
                StaticUObjectInit();
            }
            ProcessCompiledInRegistrations();
            Access.OwnerObject = CreatePackage(nullptr, TEXT("/Temp/BulkDataOwner"));
            Access.LinkerObject = CreatePackage(nullptr, TEXT("/Temp/BulkDataLoader"));
            // The loader access is global, so the previous one is kept here and restored in
            // TearDown.
            Previous = SetBulkDataLinkerAccess(&Access);
            // A folder per process keeps parallel runs apart, and the file is removed so each test
            // starts with none on disk.
            Folder = std::filesystem::temp_directory_path() / ("bulkdata_" + std::to_string(getpid()));
            std::filesystem::create_directories(Folder);
            File = Folder / "Payload.vasset";
            std::filesystem::remove(File);
            Access.View.Filename = FString(File.string().c_str());
        }
        void TearDown() override
        {
            SetBulkDataLinkerAccess(Previous);
            std::error_code Ignored;
            std::filesystem::remove_all(Folder, Ignored);
        }
        void WriteFile(const TArray<uint8>& Bytes)
        {
            // Creates or replaces the file that the loader view names.
            std::ofstream(File, std::ios::binary).write(reinterpret_cast<const char*>(Bytes.GetData()), Bytes.Num());
        }

        FFakeLoaderAccess Access;
        IBulkDataLinkerAccess* Previous = nullptr;
        std::filesystem::path Folder;
        std::filesystem::path File;
    };
}

TEST_F(FBulkDataLazyTest, LazyRecordLoadsOnFirstLockThroughLoaderOrFile)
{
    FBulkDataDwords Source;
    Fill<uint32>(Source, 64, 21);
    Source.StoreCompressed(1);
    // The package: 8 bytes ahead of the record, so the stored offset is relative to it.
    TArray<uint8> Record = SaveRecord(Source);
    TArray<uint8> Package;
    for (int32 I = 0; I < 8; ++I) Package.Add(0);
    Package.Append(Record);
    // The base offset tells the lazy record where its package begins, so the record's stored
    // offset of 20 becomes 8 + 20 = 28 in the file.
    Access.View.BulkDataOffset = 8;

    FMemoryReader Reader(Package, true);
    // Lazy loading, combined with an owner the loader knows, lets Serialize skip the payload and
    // defer reading it.
    Reader.SetAllowLazyLoading(true);
    Reader.Seek(8);
    FBulkDataDwords Lazy;
    Lazy.Serialize(Reader, Access.OwnerObject, 0);
    ASSERT_FALSE(Reader.HasError());
    EXPECT_EQ(Reader.GetPosition(), Package.Num());   // skipped the inline payload
    EXPECT_FALSE(Lazy.IsLoaded());
    EXPECT_TRUE(Lazy.IsReloadable());
    EXPECT_EQ(Lazy.GetOffsetInFile(), 8 + 20);

    // Through the loader's reader, which is put back where it was.
    FMemoryReader LoaderReader(Package, true);
    LoaderReader.Seek(3);
    Access.View.Reader = &LoaderReader;
    const void* Data = Lazy.LockReadOnly();
    ASSERT_NE(Data, nullptr);
    EXPECT_EQ(LoaderReader.GetPosition(), 3);
    EXPECT_EQ(std::memcmp(Data, Source.LockReadOnly(), 256), 0);
    Source.Unlock();
    Lazy.Unlock();

    // The loader let go of its file and the file is gone: the lock fails and can be retried.
    Lazy.SetFlags(BulkFlag_FreeAfterUse);
    Lazy.LockReadOnly();
    Lazy.Unlock();
    // With no reader, the lock falls back to the file named in the view, which does not exist yet.
    Access.View.Reader = nullptr;
    EXPECT_EQ(Lazy.LockReadOnly(), nullptr);
    EXPECT_FALSE(Lazy.IsLoaded());
    EXPECT_EQ(Lazy.GetLockMode(), uint32(BulkLockMode_Unlocked));

    // A truncated file fails the same way.
    WriteFile(Prefix(Package, 40));
    // 40 bytes keep the 28 bytes before the payload but only 12 bytes of the payload, so the read
    // fails and the data stays unloaded.
    EXPECT_EQ(Lazy.LockReadOnly(), nullptr);
    EXPECT_FALSE(Lazy.IsLoaded());

    // With the whole package on disk, the same lazy record now loads from the file.
    WriteFile(Package);
    Data = Lazy.LockReadOnly();
    ASSERT_NE(Data, nullptr);
    EXPECT_EQ(std::memcmp(Data, Source.LockReadOnly(), 256), 0);
    Source.Unlock();
    Lazy.Unlock();

    // A copy with discard leaves reloadable data unloaded again.
    void* Copy = nullptr;
    ASSERT_TRUE(Lazy.GetCopy(&Copy, true));
    EXPECT_FALSE(Lazy.IsLoaded());
    EXPECT_EQ(std::memcmp(Copy, Source.LockReadOnly(), 256), 0);
    Source.Unlock();
    FMemory::Free(Copy);
}

TEST_F(FBulkDataLazyTest, OwnerWithoutLoaderReadsAtOnceEvenWhenLazy)
{
    FBulkDataBytes Source;
    Fill<uint8>(Source, 12, 4);
    TArray<uint8> Record = SaveRecord(Source);
    FMemoryReader Reader(Record, true);
    Reader.SetAllowLazyLoading(true);
    FBulkDataBytes Loaded;
    Loaded.Serialize(Reader, Access.LinkerObject, 0);   // not an owner the loader knows
    ASSERT_FALSE(Reader.HasError());
    EXPECT_TRUE(Loaded.IsLoaded());
    EXPECT_FALSE(Loaded.IsReloadable());
    // The offset lies just past the 20-byte header of a record that starts at position 0.
    EXPECT_EQ(Loaded.GetOffsetInFile(), 20);
    EXPECT_EQ(std::memcmp(Loaded.LockReadOnly(), Source.LockReadOnly(), 12), 0);
    Loaded.Unlock();
    Source.Unlock();
}
