/*
 * Checks the platform-file stack and the cached-read layer. Each test gets its own cached layer
 * over a counting layer over the stack's current top, so the counting layer's Log shows which
 * seeks and read sizes get past the cache. Tests clear that log between steps so each step can be
 * checked alone. One test reads a file through the whole built-in chain set as the top, and
 * another drives a cached handle directly over an in-memory handle so reads and writes mix on one
 * file. The expected read sizes show 65536-byte lines, each filled whole from an aligned offset
 * and cut short at the end of the file.
 */
#include "CoreTestHelpers.h"
#include "FileTestLayers.h"

#include "HAL/CachedReadFileLayer.h"
#include "HAL/LogFileLayer.h"
#include "HAL/PlatformFileStack.h"

#include <memory>

using namespace VtFileTest;

namespace
{
    class PlatformFileStack : public FTempDirTest
    {
    protected:
        // A cached layer of its own over a counting layer over the physical top.
        void SetUp() override
        {
            FTempDirTest::SetUp();
            // Runs after the base SetUp and wires bottom-up: Counting goes over the stack's
            // current top, then Cached over Counting, so every miss in Cached passes through
            // Counting and is logged.
            Counting.Attach(&FPlatformFileStack::Get().GetTop(), TEXT(""));
            ASSERT_TRUE(Cached.Attach(&Counting, TEXT("")));
        }
        // Records the seeks and read sizes that reach it from above in Log.Seeks and Log.Reads;
        // tests compare these lists and empty them between steps.
        FCountingLayer Counting;
        FCachedReadFileLayer Cached;
    };
}

TEST_F(PlatformFileStack, TopAndLayerLookup)
{
    FPlatformFileStack& Stack = FPlatformFileStack::Get();
    IPlatformFile& Top = Stack.GetTop();
    // GetTop hands back the same object on each call until SetTop changes it.
    EXPECT_EQ(&Stack.GetTop(), &Top);

    // Layers are found by the name each reports through GetLayerName; a repeated lookup gives the
    // same pointer, and an unknown name gives nullptr.
    IPlatformFile* LogLayer = Stack.FindLayer(TEXT("LogFile"));
    ASSERT_NE(LogLayer, nullptr);
    EXPECT_EQ(Stack.FindLayer(TEXT("LogFile")), LogLayer);
    EXPECT_TEXT_EQ(LogLayer->GetLayerName(), TEXT("LogFile"));
    IPlatformFile* CachedLayer = Stack.FindLayer(TEXT("CachedReadFile"));
    ASSERT_NE(CachedLayer, nullptr);
    EXPECT_TEXT_EQ(CachedLayer->GetLayerName(), TEXT("CachedReadFile"));
    EXPECT_EQ(Stack.FindLayer(TEXT("NoSuchLayerModule")), nullptr);

    // The log layer wraps only when the command line carries -FileLog, while the cached layer
    // wraps even with an empty command line.
    EXPECT_TRUE(LogLayer->ShouldWrap(&Top, TEXT("-FileLog")));
    EXPECT_FALSE(LogLayer->ShouldWrap(&Top, TEXT("-other")));
    EXPECT_TRUE(CachedLayer->ShouldWrap(&Top, TEXT("")));

    // The full chain of built-in wrappers passes data through unchanged.
    WriteNative(Native("chain.bin"), Pattern(70000));
    // The chain is Logged, then Cached, then Counting, then the earlier top; once Logged is the
    // top, the open and the 70000-byte read pass through every layer.
    FLogFileLayer Logged;
    ASSERT_TRUE(Logged.Attach(&Cached, TEXT("")));
    Stack.SetTop(&Logged);
    EXPECT_EQ(&Stack.GetTop(), &Logged);
    std::unique_ptr<IPlatformFileHandle> Handle(Stack.GetTop().OpenForRead(*Path(TEXT("chain.bin"))));
    ASSERT_TRUE(Handle);
    std::string Bytes(70000, '\0');
    ASSERT_TRUE(Handle->Read(reinterpret_cast<uint8*>(Bytes.data()), 70000));
    EXPECT_EQ(Bytes, Pattern(70000));
}

TEST_F(PlatformFileStack, CachedHandleFillsAlignedLines)
{
    const std::string Data = Pattern(100000);
    WriteNative(Native("c.bin"), Data);
    std::unique_ptr<IPlatformFileHandle> Handle(Cached.OpenForRead(*Path(TEXT("c.bin"))));
    ASSERT_TRUE(Handle);
    EXPECT_EQ(Handle->Size(), 100000);

    // Seeks, reads Count bytes and compares them with the same slice of Data; the offset is
    // printed on failure.
    auto ReadAt = [&](int64 Offset, int64 Count)
    {
        std::string Out(static_cast<size_t>(Count), '\0');
        EXPECT_TRUE(Handle->SeekTo(Offset));
        EXPECT_TRUE(Handle->Read(reinterpret_cast<uint8*>(Out.data()), Count));
        EXPECT_TRUE(Out == Data.substr(static_cast<size_t>(Offset), static_cast<size_t>(Count))) << Offset;
    };

    ReadAt(65530, 10);
    EXPECT_EQ(Counting.Log.Reads, (std::vector<int64>{65536, 34464}));
    Counting.Log.Clear();
    ReadAt(5, 100);
    ReadAt(70000, 100);
    EXPECT_TRUE(Counting.Log.Reads.empty());

    // A read larger than a line takes the cached head from line 0 and the rest directly.
    ReadAt(30000, 66000);
    EXPECT_EQ(Counting.Log.Reads, (std::vector<int64>{30464}));

    // Past the end fails; seeking to the end works, beyond it not.
    uint8 Byte;
    // A seek to exactly Size is allowed but a read there fails; one byte further, the seek itself
    // fails.
    EXPECT_TRUE(Handle->SeekTo(100000));
    EXPECT_FALSE(Handle->Read(&Byte, 1));
    EXPECT_FALSE(Handle->SeekTo(100001));
    EXPECT_TRUE(Handle->SeekFromEnd(-1));
    EXPECT_TRUE(Handle->Read(&Byte, 1));
    EXPECT_EQ(Byte, static_cast<uint8>(Data[99999]));
}

TEST_F(PlatformFileStack, CachedLinesAreReplacedInTurn)
{
    const std::string Data = Pattern(3 * 65536);
    WriteNative(Native("three.bin"), Data);
    std::unique_ptr<IPlatformFileHandle> Handle(Cached.OpenForRead(*Path(TEXT("three.bin"))));
    ASSERT_TRUE(Handle);
    uint8 Byte;
    // The seek result is not checked here; each call reads one byte and compares it with Data.
    auto ReadByteAt = [&](int64 Offset)
    {
        Handle->SeekTo(Offset);
        EXPECT_TRUE(Handle->Read(&Byte, 1));
        EXPECT_EQ(Byte, static_cast<uint8>(Data[static_cast<size_t>(Offset)]));
    };
    // The handle holds two lines, and they are refilled in a fixed turn rather than by last use,
    // as the step for block 2 shows.
    ReadByteAt(0);          // line 0 <- block 0
    ReadByteAt(65536);      // line 1 <- block 1
    ReadByteAt(10);         // hit line 0
    ReadByteAt(2 * 65536);  // line 0 <- block 2, though line 0 was read last
    // Only the misses after this point matter, so both logs are emptied.
    Counting.Log.Seeks.clear();
    Counting.Log.Reads.clear();
    ReadByteAt(65537);      // block 1 still cached
    EXPECT_TRUE(Counting.Log.Reads.empty());
    ReadByteAt(1);          // block 0 was evicted
    // Block 0 comes back as one whole 65536-byte line after a single seek to offset 0.
    EXPECT_EQ(Counting.Log.Reads, (std::vector<int64>{65536}));
    EXPECT_EQ(Counting.Log.Seeks, (std::vector<int64>{0}));
}

namespace
{
    // A file in memory that can be read and written through one handle.
    class FMemoryFileHandle final : public IPlatformFileHandle
    {
    public:
        // Bytes and Reads are held by reference, so the string and vector passed in must outlive
        // the handle; in the test they are declared before the handle that wraps it.
        FMemoryFileHandle(std::string& InBytes, std::vector<int64>& InReads) : Bytes(InBytes), Reads(InReads) {}
        virtual int64 Position() override { return Pos; }
        // The position moves even when the seek is refused; the result only says whether 0 <=
        // NewPosition <= Size().
        virtual bool SeekTo(int64 NewPosition) override { Pos = NewPosition; return NewPosition >= 0 && NewPosition <= Size(); }
        virtual bool SeekFromEnd(int64 RelativeToEnd = 0) override { return SeekTo(Size() + RelativeToEnd); }
        virtual bool Read(uint8* Destination, int64 Count) override
        {
            // Every call is logged, including ones that then fail, so Reads shows exactly what the
            // cache asked for.
            Reads.push_back(Count);
            if (Pos + Count > Size())
            {
                return false;
            }
            Bytes.copy(reinterpret_cast<char*>(Destination), static_cast<size_t>(Count), static_cast<size_t>(Pos));
            Pos += Count;
            return true;
        }
        virtual bool Write(const uint8* Source, int64 Count) override
        {
            // A write past the end grows the string first; resize fills any gap between the old
            // end and Pos with zero bytes.
            if (Pos + Count > Size())
            {
                Bytes.resize(static_cast<size_t>(Pos + Count));
            }
            Bytes.replace(static_cast<size_t>(Pos), static_cast<size_t>(Count), reinterpret_cast<const char*>(Source), static_cast<size_t>(Count));
            Pos += Count;
            return true;
        }
        virtual int64 Size() override { return static_cast<int64>(Bytes.size()); }

    private:
        std::string& Bytes;
        std::vector<int64>& Reads;
        int64 Pos = 0;
    };
}

// A read-write handle on a small file: lines first filled from the short file stay right as
// writes grow it past one line, and reads after the writes see the written bytes.
TEST_F(PlatformFileStack, CachedLinesFollowAFileGrownByWrites)
{
    std::string Data = Pattern(8);
    std::string OnDisk = Data;
    std::vector<int64> Reads;
    FCachedReadHandle Handle(new FMemoryFileHandle(OnDisk, Reads), true, true);
    auto ReadAt = [&](int64 Offset, int64 Count)
    {
        std::string Out(static_cast<size_t>(Count), '\0');
        ASSERT_TRUE(Handle.SeekTo(Offset));
        ASSERT_TRUE(Handle.Read(reinterpret_cast<uint8*>(Out.data()), Count)) << Offset;
        EXPECT_TRUE(Out == Data.substr(static_cast<size_t>(Offset), static_cast<size_t>(Count))) << Offset;
    };
    ReadAt(0, 8);
    EXPECT_EQ(Reads, (std::vector<int64>{8}));

    // Grown to more than two lines: the lines are filled whole, in turn.
    const std::string More = Pattern(140000).substr(8);
    // Writing 139992 bytes at offset 8 grows the file to 140000 bytes: two whole lines plus 140000
    // - 131072 = 8928.
    ASSERT_TRUE(Handle.SeekTo(8));
    ASSERT_TRUE(Handle.Write(reinterpret_cast<const uint8*>(More.data()), static_cast<int64>(More.size())));
    Data += More;
    Reads.clear();
    ReadAt(65530, 20);
    ReadAt(0, 65536);
    ReadAt(131072, 8928);
    ReadAt(65536, 65536);
    EXPECT_EQ(Reads, (std::vector<int64>{65536, 65536, 8928}));
    // The writes reached the in-memory file unchanged.
    EXPECT_EQ(OnDisk, Data);
}

TEST_F(PlatformFileStack, CachedWriteOnlyHandleRefusesReads)
{
    // Opened without append and without reading allowed: writes and seeks work and Size counts the
    // 4 bytes, but Read is refused.
    std::unique_ptr<IPlatformFileHandle> WriteOnly(Cached.OpenForWrite(*Path(TEXT("w.bin")), false, false));
    ASSERT_TRUE(WriteOnly);
    uint8 Buffer[4] = {1, 2, 3, 4};
    EXPECT_TRUE(WriteOnly->Write(Buffer, 4));
    EXPECT_EQ(WriteOnly->Size(), 4);
    EXPECT_TRUE(WriteOnly->SeekTo(0));
    EXPECT_FALSE(WriteOnly->Read(Buffer, 1));
    WriteOnly.reset();

}
