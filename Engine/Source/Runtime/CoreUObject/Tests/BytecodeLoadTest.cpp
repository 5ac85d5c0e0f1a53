// Loading a structure's bytecode from an archive whose sizes and expressions cannot be
// trusted: every refusal leaves an empty script and the archive after the stored bytes.
#include "PackageTestSupport.h"

#include "Serialization/MemoryArchive.h"
#include "UObject/Class.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectRegistration.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Written after the stored bytes so a test can check that the reader stops exactly where the
// script's bytes end.
constexpr int32 TrailerMarker = 0x5A5A1234;

class BytecodeLoad : public ::testing::Test
{
protected:
    // Starts the object system once for the whole suite.
    static void SetUpTestSuite()
    {
        EnsureObjectSystemStarted();
    }

    // Each call makes a fresh, uniquely named struct in one temporary package, so the loop's cases
    // never share a script.
    UStruct* MakeStruct()
    {
        UPackage* Package = CreatePackage(nullptr, TEXT("/Temp/BytecodeLoadTest"));
        return NewObject<UStruct>(Package, UStruct::StaticClass(),
                                  MakeUniqueObjectName(Package, UStruct::StaticClass(), FName(TEXT("Script"))));
    }

    // Header (memory size, stored size), the stored bytes, then a marker.
    static TArray<uint8> Stream(int32 MemorySize, int32 StoredSize, const std::vector<uint8>& Stored,
                                bool bTrailer = true)
    {
        TArray<uint8> Bytes;
        FMemoryWriter Writer(Bytes);
        // The header is two int32 values, 8 bytes in all, which the tests call HeaderSize.
        Writer << MemorySize << StoredSize;
        for (uint8 Byte : Stored)
        {
            Writer << Byte;
        }
        if (bTrailer)
        {
            int32 Marker = TrailerMarker;
            Writer << Marker;
        }
        return Bytes;
    }

    struct FResult
    {
        bool bLoaded = false;
        bool bError = false;
        int64 Position = 0;
    };

    // Reads the header first, then empties Dest's script so that a refusal shows as zero script
    // bytes, then loads. The error and position are sampled before anything else reads.
    static FResult Load(UStruct* Dest, TArray<uint8>& Bytes)
    {
        FMemoryReader Reader(Bytes);
        FBytecodeLoadState State;
        State.SerializeHeader(Reader);
        Dest->ResetBytecode(0);
        FResult Result;
        Result.bLoaded = State.LoadBytecode(Dest, Reader, false);
        Result.bError = Reader.HasError();
        Result.Position = Reader.GetPosition();
        return Result;
    }
};

// int32 constant 7, then return nothing.
const std::vector<uint8> ValidScript = {0x1D, 7, 0, 0, 0, 0x04, 0x0B};
} // namespace

TEST_F(BytecodeLoad, ConsistentSizesLoadTheScript)
{
    UStruct* Dest = MakeStruct();
    TArray<uint8> Bytes = Stream(7, 7, ValidScript);
    const FResult Result = Load(Dest, Bytes);
    EXPECT_TRUE(Result.bLoaded);
    EXPECT_FALSE(Result.bError);
    // The header plus the 7 stored bytes; the marker is left unread.
    EXPECT_EQ(Result.Position, 8 + 7);
    ASSERT_EQ(Dest->Script.Num(), 7);
    for (int32 Index = 0; Index < 7; ++Index)
    {
        EXPECT_EQ(Dest->Script[Index], ValidScript[Index]) << Index;
    }
}

TEST_F(BytecodeLoad, HostileSizesAndExpressionsAreRefused)
{
    std::vector<uint8> Nested(20000, 0x04); // return(return(return(...)))
    Nested.push_back(0x0B);
    std::vector<uint8> Unterminated = {0x1F, 'a', 'b', 'c', 'd', 'e'};
    std::vector<uint8> ListWithoutEnd = {0x31, 0x0B, 0x0B, 0x0B, 0x0B};
    std::vector<uint8> Padded = ValidScript;
    Padded.insert(Padded.end(), {0x0B, 0x0B});

    struct FCase
    {
        const char* What;
        int32 MemorySize;
        int32 StoredSize;
        std::vector<uint8> Stored;
        // Where the archive must stand afterwards; -1: after the stored bytes.
        int64 ExpectedPosition;
    };
    const int64 HeaderSize = 8;
    // For example, "stored size beyond the archive" claims 4000 bytes, but the archive holds only
    // 8 + 7 + 4 = 19, so the reader must stop at its end. The negative sizes leave it right after
    // the header.
    const FCase Cases[] = {
        {"memory size beyond what the stored bytes fill", 40, 7, ValidScript, -1},
        {"memory size cutting an operand", 3, 7, ValidScript, -1},
        {"stored size beyond the archive", 7, 4000, ValidScript, HeaderSize + 7 + 4},
        {"negative memory size", -7, 7, ValidScript, HeaderSize},
        {"negative stored size", 7, -7, ValidScript, HeaderSize},
        {"absurd memory size", 0x7FFFFFFF, 7, ValidScript, -1},
        {"nesting deeper than any script", int32(Nested.size()), int32(Nested.size()), Nested, -1},
        {"string constant without its terminator", 6, 6, Unterminated, -1},
        {"list without its end token", 5, 5, ListWithoutEnd, -1},
        {"stored bytes left over after the last expression", 7, 9, Padded, -1},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        UStruct* Dest = MakeStruct();
        TArray<uint8> Bytes = Stream(Case.MemorySize, Case.StoredSize, Case.Stored);
        // Captures log output so each refusal can be checked for its log line.
        FScopedLogCapture Log;
        const FResult Result = Load(Dest, Bytes);
        EXPECT_FALSE(Result.bLoaded);
        // A refusal must not set the archive error, so reading can carry on after it.
        EXPECT_FALSE(Result.bError);
        EXPECT_EQ(Dest->Script.Num(), 0);
        // For example, the padded case expects 8 + 9 = 17.
        const int64 Expected = Case.ExpectedPosition >= 0 ? Case.ExpectedPosition : HeaderSize + Case.StoredSize;
        EXPECT_EQ(Result.Position, Expected);
        EXPECT_TRUE(Log.HasLine(TEXT("refused"))) << "no log line";
    }
}

TEST_F(BytecodeLoad, RefusedScriptLeavesTheArchiveReadable)
{
    // The value after a refused script is read from the right place.
    UStruct* Dest = MakeStruct();
    // A memory size of 5 disagrees with the 7 stored bytes, so the script is refused, and the
    // marker at byte 15 must still read back.
    TArray<uint8> Bytes = Stream(5, 7, ValidScript);
    FMemoryReader Reader(Bytes);
    FBytecodeLoadState State;
    State.SerializeHeader(Reader);
    EXPECT_FALSE(State.LoadBytecode(Dest, Reader, false));
    int32 Marker = 0;
    Reader << Marker;
    EXPECT_FALSE(Reader.HasError());
    EXPECT_EQ(Marker, TrailerMarker);
}

TEST_F(BytecodeLoad, ReadingPastTheEndOfAnArchiveStopsTheWalk)
{
    // Direct walks without load bounds: a reader that runs dry ends with its error instead of
    // looping or writing past the script.
    UStruct* Dest = MakeStruct();
    // Sixteen zeroed bytes give the walk room to write, and iCode must not pass them.
    Dest->Script.SetNumZeroed(16);
    TArray<uint8> Bytes = {0x31, 0x0B}; // a list whose end token never comes
    FMemoryReader Reader(Bytes);
    int32 iCode = 0;
    // Walking the expression directly skips the size checks that LoadBytecode applies.
    Dest->SerializeBytecodeExpr(iCode, Reader);
    EXPECT_TRUE(Reader.HasError());
    EXPECT_LE(iCode, 16);
}
