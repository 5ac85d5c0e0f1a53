// The memory reader and writer: seeking outside the data, the zero-filled gap of a write
// beyond the end, the sticky error of a reader and the writer's size limit.
#include "Serialization/MemoryArchive.h"

#include <gtest/gtest.h>

namespace
{
    TArray<uint8> Sequence(int32 Count)
    {
        TArray<uint8> Out;
        for (int32 Index = 0; Index < Count; ++Index)
        {
            Out.Add(uint8(Index + 1));
        }
        return Out;
    }
}

TEST(MemoryArchive, ReaderSeekOutsideTheDataSetsError)
{
    TArray<uint8> Data = Sequence(10);
    struct FCase { int64 Position; bool bError; };
    const FCase Cases[] = { { 0, false }, { 10, false }, { 4, false }, { -1, true }, { 11, true }, { -(int64(1) << 40), true }, { int64(1) << 40, true } };
    for (const FCase& C : Cases)
    {
        FMemoryReader Reader(Data);
        uint8 First = 0;
        Reader << First;
        Reader.Seek(C.Position);
        EXPECT_EQ(Reader.HasError(), C.bError) << C.Position;
        EXPECT_EQ(Reader.GetPosition(), C.bError ? 1 : C.Position) << C.Position;
        EXPECT_EQ(Reader.Close(), !C.bError) << C.Position;
    }

    // After a refused seek nothing more is read, even where the bytes exist.
    FMemoryReader Reader(Data);
    Reader.Seek(-3);
    uint8 Byte = 0xEE;
    Reader << Byte;
    EXPECT_EQ(Byte, 0xEE);
    EXPECT_EQ(Reader.GetPosition(), 0);
}

TEST(MemoryArchive, ReaderErrorIsSticky)
{
    TArray<uint8> Data = Sequence(10);
    FMemoryReader Reader(Data);
    EXPECT_TRUE(Reader.IsLoading());
    EXPECT_FALSE(Reader.IsSaving());
    EXPECT_EQ(Reader.GetDebugName(), FString(TEXT("FMemoryReader")));
    EXPECT_EQ(Reader.GetTotalSize(), 10);

    uint8 Out[10] = {};
    Reader.Serialize(Out, 10);
    EXPECT_TRUE(Reader.AtEnd());
    EXPECT_EQ(Out[9], 10);
    Reader.Serialize(Out, 0);
    EXPECT_FALSE(Reader.HasError()) << "a zero-length read at the end is not an error";
    Reader.Serialize(Out, 1);
    EXPECT_TRUE(Reader.HasError());
    EXPECT_EQ(Reader.GetPosition(), 10);

    Reader.Seek(0);
    EXPECT_EQ(Reader.GetPosition(), 0);
    Out[0] = 0xEE;
    Reader.Serialize(Out, 1);
    EXPECT_EQ(Out[0], 0xEE) << "reads after an error do nothing";
    EXPECT_EQ(Reader.GetPosition(), 0);
    bool bFlag = true;
    EXPECT_TRUE(Reader.QueryCompletion(bFlag));
    EXPECT_FALSE(bFlag);
}

TEST(MemoryArchive, WriterSeekBeyondEndZeroFillsTheGap)
{
    // Start with garbage in the array's slack so an unfilled gap would show it.
    TArray<uint8> Data;
    Data.Reserve(64);
    for (int32 Index = 0; Index < 64; ++Index)
    {
        Data.Add(0xCD);
    }
    Data.SetNum(2);

    FMemoryWriter Writer(Data, true, FName(TEXT("GapWriter")));
    EXPECT_TRUE(Writer.IsSaving());
    EXPECT_TRUE(Writer.IsPersistent());
    EXPECT_EQ(Writer.GetDebugName(), FString(TEXT("FMemoryWriter")));
    Writer.Seek(7);
    EXPECT_FALSE(Writer.HasError());
    uint8 Value = 0x5A;
    Writer << Value;
    ASSERT_EQ(Data.Num(), 8);
    const uint8 Expected[8] = { 0xCD, 0xCD, 0, 0, 0, 0, 0, 0x5A };
    for (int32 Index = 0; Index < 8; ++Index)
    {
        EXPECT_EQ(Data[Index], Expected[Index]) << Index;
    }

    // A zero-length write beyond the end extends the array to the position, zeroed.
    Writer.Seek(12);
    Writer.Serialize(&Value, 0);
    ASSERT_EQ(Data.Num(), 12);
    for (int32 Index = 8; Index < 12; ++Index)
    {
        EXPECT_EQ(Data[Index], 0) << Index;
    }
    EXPECT_TRUE(Writer.AtEnd());
}

TEST(MemoryArchive, WriterRefusesNegativeSeek)
{
    TArray<uint8> Data;
    FMemoryWriter Writer(Data);
    uint32 Word = 0x04030201;
    Writer << Word;
    Writer.Seek(-1);
    EXPECT_TRUE(Writer.HasError());
    EXPECT_FALSE(Writer.Close());
    EXPECT_EQ(Writer.GetPosition(), 4);
    EXPECT_EQ(Data.Num(), 4);
}

TEST(MemoryArchiveDeathTest, WriterLimitIsFatal)
{
    // The limit is checked before the array grows, so no memory is touched.
    EXPECT_EXIT(
        {
            TArray<uint8> Data;
            FMemoryWriter Writer(Data, false, FName(TEXT("HugeArchive")));
            Writer.Seek(2147483646);
            uint8 Byte = 1;
            Writer << Byte;
        },
        testing::ExitedWithCode(3), "FMemoryWriter does not support data larger than 2GB. Archive name: HugeArchive.");
}
