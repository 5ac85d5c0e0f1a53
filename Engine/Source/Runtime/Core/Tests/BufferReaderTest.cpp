// The memory-block readers: reads, seeks, the end test, refusals outside the block, and the
// hand-over of the block to the digest check on close.
#include "CoreTestHelpers.h"

#include "HAL/Memory.h"
#include "Serialization/BufferReader.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(BufferReader, ReadsSeeksAndRefusesOutsideTheBlock)
{
    uint8 Block[10];
    for (uint8 Index = 0; Index < 10; ++Index)
    {
        Block[Index] = uint8(100 + Index);
    }
    FBufferReader Reader(Block, 10, false, true);
    EXPECT_TRUE(Reader.IsLoading());
    EXPECT_TRUE(Reader.IsPersistent());
    EXPECT_EQ(Reader.GetTotalSize(), 10);

    uint8 Out[10] = {};
    Reader.Serialize(Out, 10);
    EXPECT_EQ(std::memcmp(Out, Block, 10), 0);
    EXPECT_TRUE(Reader.AtEnd());

    Reader.Seek(3);
    EXPECT_FALSE(Reader.AtEnd());
    uint8 Two[2] = {};
    Reader.Serialize(Two, 2);
    EXPECT_EQ(Two[0], 103);
    EXPECT_EQ(Two[1], 104);
    EXPECT_EQ(Reader.GetPosition(), 5);
    EXPECT_FALSE(Reader.HasError());

    // Past the end: nothing is copied, the position stays and the error flag is set.
    uint8 Guard[8];
    std::memset(Guard, 0xEE, sizeof(Guard));
    Reader.Serialize(Guard, 6);
    EXPECT_TRUE(Reader.HasError());
    EXPECT_EQ(Guard[0], 0xEE);
    EXPECT_EQ(Reader.GetPosition(), 5);
    EXPECT_FALSE(Reader.Close());

    FBufferReader Seeker(Block, 10, false);
    Seeker.Seek(10);
    EXPECT_FALSE(Seeker.HasError());
    Seeker.Seek(11);
    EXPECT_TRUE(Seeker.HasError());
    EXPECT_EQ(Seeker.GetPosition(), 10);
    FBufferReader Negative(Block, 10, false);
    Negative.Seek(-1);
    EXPECT_TRUE(Negative.HasError());
    EXPECT_TEXT_EQ(Negative.GetDebugName(), TEXT("FBufferReader"));
}

TEST(BufferReader, ClosingForgetsTheBlock)
{
    uint8* Owned = static_cast<uint8*>(FMemory::Malloc(16));
    std::memset(Owned, 1, 16);
    FBufferReader Reader(Owned, 16, true);
    EXPECT_TRUE(Reader.Close());
    // Closed twice and destroyed afterwards: the block is freed once.
    EXPECT_TRUE(Reader.Close());
    uint8 Byte = 0;
    Reader.Serialize(&Byte, 1);
    EXPECT_TRUE(Reader.HasError());
    EXPECT_EQ(Byte, 0);
}

TEST(BufferReader, ShaReaderHandsItsBlockToTheCheck)
{
    uint8* Owned = static_cast<uint8*>(FMemory::Malloc(32));
    std::memset(Owned, 7, 32);
    {
        FBufferReaderWithSHA Reader(Owned, 32, true, TEXT("not_recorded_anywhere.bin"));
        EXPECT_TEXT_EQ(Reader.GetDebugName(), TEXT("FBufferReaderWithSHA"));
        uint8 First = 0;
        Reader << First;
        EXPECT_EQ(First, 7);
        EXPECT_TRUE(Reader.Close());
        // After the hand-over the reader has nothing left to read.
        Reader.Serialize(&First, 1);
        EXPECT_TRUE(Reader.HasError());
    }
    // Destroyed without an explicit close: the destructor hands the block over.
    uint8* Second = static_cast<uint8*>(FMemory::Malloc(8));
    std::memset(Second, 0, 8);
    FBufferReaderWithSHA* Unclosed = new FBufferReaderWithSHA(Second, 8, true, TEXT(""));
    delete Unclosed;
}
