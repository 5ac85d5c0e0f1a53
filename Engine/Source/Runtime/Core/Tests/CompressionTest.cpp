// zlib compression calls and the compressed-chunk block of archives, including damaged and
// truncated blocks, which must fail the archive without touching memory outside the
// destination.
#include "CoreTestHelpers.h"

#include "Misc/Compression.h"
#include "Serialization/Archive.h"
#include "Serialization/MemoryArchive.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    // Fills Size bytes from Index / 7 mixed with two bits of a linear congruential state, so runs
    // of similar bytes compress without being constant. The fixed seed makes every call give the
    // same bytes, which the byte-for-byte comparisons rely on.
    TArray<uint8> MakeBlock(int32 Size)
    {
        TArray<uint8> Block;
        Block.AddUninitialized(Size);
        uint32 State = 12345;
        for (int32 Index = 0; Index < Size; ++Index)
        {
            // Compressible but not trivial.
            State = State * 1103515245u + 12345u;
            Block[Index] = uint8((Index / 7) ^ ((State >> 24) & 3));
        }
        return Block;
    }

    // Reads an 8-byte field in host byte order; WriteInt64 below is its counterpart. The caller
    // must keep Offset + 8 within the array.
    int64 ReadInt64(const TArray<uint8>& Data, int32 Offset)
    {
        int64 Value;
        __builtin_memcpy(&Value, Data.GetData() + Offset, 8);
        return Value;
    }

    void WriteInt64(TArray<uint8>& Data, int32 Offset, int64 Value)
    {
        __builtin_memcpy(Data.GetData() + Offset, &Value, 8);
    }

    // Writes Block through a memory archive as one compressed block and returns the archive bytes;
    // the offsets read in the tests below refer to this output.
    TArray<uint8> Compress(TArray<uint8>& Block)
    {
        TArray<uint8> Data;
        FMemoryWriter Writer(Data);
        Writer.SerializeCompressed(Block.GetData(), Block.Num(), ECompressionFlags::Zlib);
        EXPECT_FALSE(Writer.HasError());
        return Data;
    }
}

TEST(Compression, MemoryCalls)
{
    TArray<uint8> Block = MakeBlock(5000);
    uint8 Out[8000];
    int32 Size = sizeof(Out);
    // Flag values 0 and 2 are refused, and the refusal leaves Size as it was; a 1-byte output also
    // fails without changing Tiny.
    EXPECT_FALSE(FCompression::CompressMemory(0, Out, Size, Block.GetData(), Block.Num()));
    EXPECT_FALSE(FCompression::CompressMemory(2, Out, Size, Block.GetData(), Block.Num()));
    EXPECT_EQ(Size, int32(sizeof(Out)));
    int32 Tiny = 1;
    EXPECT_FALSE(FCompression::CompressMemory(ECompressionFlags::Zlib, Out, Tiny, Block.GetData(), Block.Num()));
    EXPECT_EQ(Tiny, 1);
    // The bound for 1000 bytes is 1013 with zlib, and the input size itself with no compressor
    // flag.
    EXPECT_EQ(FCompression::CompressedSizeBound(ECompressionFlags::Zlib, 1000), 1013);
    EXPECT_EQ(FCompression::CompressedSizeBound(0, 1000), 1000);

    // The source byte counter is process-wide, so only its growth across this one call is checked.
    const int64 SrcBefore = FCompression::GetCompressorSrcBytes();
    ASSERT_TRUE(FCompression::CompressMemory(ECompressionFlags::Zlib | ECompressionFlags::HintFasterSpeed, Out, Size, Block.GetData(), Block.Num()));
    EXPECT_LT(Size, Block.Num());
    EXPECT_GE(FCompression::GetCompressorSrcBytes() - SrcBefore, 5000);

    TArray<uint8> Back;
    Back.AddZeroed(5000);
    EXPECT_TRUE(FCompression::UncompressMemory(ECompressionFlags::Zlib, Back.GetData(), Back.Num(), Out, Size));
    EXPECT_EQ(__builtin_memcmp(Back.GetData(), Block.GetData(), 5000), 0);
    // Half the compressed input, a 100-byte destination for 5000 bytes, and flag 0 each make
    // decompression fail.
    EXPECT_FALSE(FCompression::UncompressMemory(ECompressionFlags::Zlib, Back.GetData(), Back.Num(), Out, Size / 2));
    EXPECT_FALSE(FCompression::UncompressMemory(ECompressionFlags::Zlib, Back.GetData(), 100, Out, Size)) << "destination too small";
    EXPECT_FALSE(FCompression::UncompressMemory(0, Back.GetData(), Back.Num(), Out, Size));
}

TEST(Compression, ChunkedBlockLayoutAndRoundTrip)
{
    TArray<uint8> Block = MakeBlock(300000);
    TArray<uint8> Data = Compress(Block);

    // Layout checked below: the tag at 0, the chunk size at 8, a summary of total compressed size
    // at 16 and total uncompressed size at 24, then one 16-byte entry per chunk holding compressed
    // then uncompressed size, and finally the chunk data.
    const uint8 TagBytes[8] = { 0xC1, 0x83, 0x2A, 0x9E, 0, 0, 0, 0 };
    EXPECT_EQ(__builtin_memcmp(Data.GetData(), TagBytes, 8), 0);
    EXPECT_EQ(ReadInt64(Data, 8), 131072);
    EXPECT_EQ(ReadInt64(Data, 24), 300000);
    // 300000 bytes split by the 131072-byte chunk size give two full chunks and 300000 - 262144 =
    // 37856 for the third.
    const int64 Uncompressed[3] = { 131072, 131072, 37856 };
    int64 SumCompressed = 0;
    for (int32 Chunk = 0; Chunk < 3; ++Chunk)
    {
        EXPECT_EQ(ReadInt64(Data, 40 + 16 * Chunk), Uncompressed[Chunk]) << Chunk;
        SumCompressed += ReadInt64(Data, 32 + 16 * Chunk);
    }
    EXPECT_EQ(ReadInt64(Data, 16), SumCompressed);
    // 32 bytes of header and summary, 48 of table, then exactly the compressed chunks with nothing
    // after them, which AtEnd confirms on reading.
    EXPECT_EQ(Data.Num(), 32 + 3 * 16 + SumCompressed);

    TArray<uint8> Back;
    Back.AddZeroed(300000);
    FMemoryReader Reader(Data);
    Reader.SerializeCompressed(Back.GetData(), Back.Num(), ECompressionFlags::Zlib);
    EXPECT_FALSE(Reader.HasError());
    EXPECT_TRUE(Reader.AtEnd());
    EXPECT_EQ(__builtin_memcmp(Back.GetData(), Block.GetData(), 300000), 0);

    // The same block taken from a source archive gives the same bytes.
    FMemoryReader Source(Block);
    TArray<uint8> FromArchive;
    FMemoryWriter Writer(FromArchive);
    Writer.SerializeCompressed(&Source, Block.Num(), ECompressionFlags::Zlib, true);
    EXPECT_EQ(FromArchive.Num(), Data.Num());
    EXPECT_EQ(__builtin_memcmp(FromArchive.GetData(), Data.GetData(), Data.Num()), 0);

    // An empty block is a header and a summary.
    TArray<uint8> Empty;
    TArray<uint8> EmptyData = Compress(Empty);
    // With no data there are no table entries, so only the 32 bytes remain, and reading them into
    // a null zero-length destination succeeds.
    EXPECT_EQ(EmptyData.Num(), 32);
    FMemoryReader EmptyReader(EmptyData);
    EmptyReader.SerializeCompressed(nullptr, 0, ECompressionFlags::Zlib);
    EXPECT_FALSE(EmptyReader.HasError());
}

TEST(Compression, ReversedHeaderIsReadWithSwappedSizes)
{
    TArray<uint8> Block = MakeBlock(140000);
    TArray<uint8> Data = Compress(Block);
    // Header, summary and the two table entries as the other byte order writes them.
    for (int32 Offset = 0; Offset < 32 + 2 * 16; Offset += 8)
    {
        // Swaps all eight fields in the first 64 bytes and leaves the chunk data untouched; the
        // reader must still decode the same 140000 bytes.
        WriteInt64(Data, Offset, int64(__builtin_bswap64(uint64(ReadInt64(Data, Offset)))));
    }
    TArray<uint8> Back;
    Back.AddZeroed(140000);
    FMemoryReader Reader(Data);
    Reader.SerializeCompressed(Back.GetData(), Back.Num(), ECompressionFlags::Zlib);
    EXPECT_FALSE(Reader.HasError());
    EXPECT_EQ(__builtin_memcmp(Back.GetData(), Block.GetData(), 140000), 0);
}

TEST(Compression, DamagedBlocksFailTheArchive)
{
    TArray<uint8> Block = MakeBlock(140000);
    const TArray<uint8> Good = Compress(Block);
    // 140000 bytes make two chunks of 131072 and 8928, so the table ends and the first chunk's
    // data begin at 32 + 2 * 16 = 64.
    const int32 FirstChunkData = 32 + 2 * 16;

    struct FCase
    {
        const char* Label;
        std::function<void(TArray<uint8>&)> Damage;
        int32 DestinationSize;
    };
    // Entry 1's compressed size sits at offset 48, so the beyond-the-data case points 100000 bytes
    // past the archive's end. A chunk size of 1 would need one 16-byte entry per byte. Keeping 40
    // bytes leaves the header, the summary and half of the first entry, and keeping 12 cuts the
    // chunk size field in half.
    const FCase Cases[] = {
        { "bad tag", [](TArray<uint8>& D) { D[0] = 0x11; }, 140000 },
        { "destination smaller than the block", [](TArray<uint8>&) {}, 139999 },
        { "destination larger than the block", [](TArray<uint8>&) {}, 140001 },
        { "summary claims more", [](TArray<uint8>& D) { WriteInt64(D, 24, 1 << 30); }, 140000 },
        { "chunk larger than the chunk size", [](TArray<uint8>& D) {
              // Moves 8 bytes from the second chunk to the first: the sizes still add up to
              // 140000, but the first entry now exceeds the 131072 chunk size.
              WriteInt64(D, 40, 131072 + 8); WriteInt64(D, 56, 140000 - 131072 - 8); }, 140000 },
        { "chunk sizes do not add up", [](TArray<uint8>& D) { WriteInt64(D, 56, 10); }, 140000 },
        { "negative compressed size", [](TArray<uint8>& D) { WriteInt64(D, 32, -5); }, 140000 },
        { "compressed size beyond the data", [](TArray<uint8>& D) { WriteInt64(D, 48, ReadInt64(D, 48) + 100000); }, 140000 },
        { "zero chunk size", [](TArray<uint8>& D) { WriteInt64(D, 8, 0); }, 140000 },
        { "tiny chunk size makes a huge table", [](TArray<uint8>& D) { WriteInt64(D, 8, 1); }, 140000 },
        { "corrupted chunk data", [=](TArray<uint8>& D) { for (int32 I = 10; I < 60; ++I) D[FirstChunkData + I] ^= 0x5A; }, 140000 },
        { "truncated in the chunk data", [](TArray<uint8>& D) { D.SetNum(D.Num() - 10); }, 140000 },
        { "truncated in the table", [](TArray<uint8>& D) { D.SetNum(40); }, 140000 },
        { "truncated in the header", [](TArray<uint8>& D) { D.SetNum(12); }, 140000 },
    };
    for (const FCase& C : Cases)
    {
        // Each case damages its own copy of the good block, so one case cannot affect the next.
        TArray<uint8> Data = Good;
        C.Damage(Data);
        // Guard bytes after the destination must survive whatever the block claims.
        TArray<uint8> Destination;
        // The 64 bytes after the region handed to the reader are set to 0xEE; any other value
        // there after the read means a write out of bounds.
        Destination.AddZeroed(C.DestinationSize + 64);
        for (int32 Index = C.DestinationSize; Index < Destination.Num(); ++Index)
        {
            Destination[Index] = 0xEE;
        }
        FMemoryReader Reader(Data);
        Reader.SerializeCompressed(Destination.GetData(), C.DestinationSize, ECompressionFlags::Zlib);
        EXPECT_TRUE(Reader.HasError()) << C.Label;
        for (int32 Index = C.DestinationSize; Index < Destination.Num(); ++Index)
        {
            ASSERT_EQ(Destination[Index], 0xEE) << C.Label << ": wrote past the destination at " << Index;
        }
    }
}

TEST(Compression, RoundTripsAndRefusesAShortResult)
{
    struct FCase { int32 Size; bool bRandom; };
    const FCase Cases[] = { { 0, false }, { 1, false }, { 4096, false }, { 70000, false }, { 20000, true } };
    for (const FCase& C : Cases)
    {
        TArray<uint8> Block = MakeBlock(C.Size);
        if (C.bRandom)
        {
            // Overwrites every byte with the top byte of a different linear congruential state,
            // giving data that barely compress, so the size bound is tested near its limit.
            uint32 State = 99;
            for (int32 Index = 0; Index < C.Size; ++Index)
            {
                State = State * 1664525u + 1013904223u;
                Block[Index] = uint8(State >> 24);
            }
        }
        TArray<uint8> Compressed;
        // CompressMemory takes the buffer size in CompressedSize and lowers it to the bytes
        // actually written, which the next check keeps within the buffer.
        Compressed.AddUninitialized(int32(FCompression::CompressedSizeBound(ECompressionFlags::Zlib, C.Size)));
        int32 CompressedSize = Compressed.Num();
        // The bound is enough even for data that do not compress.
        ASSERT_TRUE(FCompression::CompressMemory(ECompressionFlags::Zlib, Compressed.GetData(), CompressedSize, Block.GetData(), C.Size)) << C.Size;
        EXPECT_LE(CompressedSize, Compressed.Num());

        // One spare byte in the output: the data stop short of the size the caller expects.
        TArray<uint8> Back;
        Back.AddZeroed(C.Size + 1);
        EXPECT_FALSE(FCompression::UncompressMemory(ECompressionFlags::Zlib, Back.GetData(), C.Size + 1, Compressed.GetData(), CompressedSize)) << C.Size;
        ASSERT_TRUE(FCompression::UncompressMemory(ECompressionFlags::Zlib, Back.GetData(), C.Size, Compressed.GetData(), CompressedSize)) << C.Size;
        // An empty block has no storage to compare.
        EXPECT_EQ(C.Size == 0 ? 0 : __builtin_memcmp(Back.GetData(), Block.GetData(), size_t(C.Size)), 0) << C.Size;
    }
}
