// Byte layouts of the archive formats (strings, packed integers, GUIDs, names), their
// behaviour on damaged input, the memory, forwarding and name-as-text archives, and the
// copying of archive state.
#include "CoreTestHelpers.h"

#include "Misc/Guid.h"
#include "Serialization/Archive.h"
#include "Serialization/ArchiveForwarding.h"
#include "Serialization/ArchiveNameEntry.h"
#include "Serialization/MemoryArchive.h"
#include "UObject/NameTypes.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    // Builds a byte array from small integers. Each value is truncated to uint8, so the lists here
    // stay within 0 to 255.
    TArray<uint8> Bytes(std::initializer_list<int> List)
    {
        TArray<uint8> Out;
        for (int Value : List)
        {
            Out.Add(uint8(Value));
        }
        return Out;
    }

    // Widens the bytes to ints so gtest can compare them with an expected list and print both on
    // failure.
    std::vector<int> ToVector(const TArray<uint8>& Data)
    {
        return std::vector<int>(Data.GetData(), Data.GetData() + Data.Num());
    }

    // A loading archive over bytes that cannot say how large it is, as a socket or a pipe.
    class FUnsizedReader : public FArchive
    {
    public:
        // Marks itself as loading so the string and integer readers take their loading paths; the
        // data is copied into the reader.
        explicit FUnsizedReader(const TArray<uint8>& InData) : Data(InData) { SetIsLoading(true); }

        // Delivers bytes in sequence without ever reporting a size. A zero-length request, or any
        // request after an error, does nothing. A negative or overrunning request sets the error
        // without copying, so Dest is left as it was.
        void Serialize(void* Dest, int64 Num) override
        {
            if (Num == 0 || HasError())
            {
                return;
            }
            if (Num < 0 || Offset + Num > Data.Num())
            {
                SetError();
                return;
            }
            __builtin_memcpy(Dest, Data.GetData() + Offset, size_t(Num));
            Offset += Num;
            BytesDelivered += Num;
        }

        TArray<uint8> Data;
        int64 Offset = 0;
        int64 BytesDelivered = 0;
    };
}

// Each case writes through a memory writer and compares every byte. A string carries an int32
// count that includes the terminator, so "abc" is 4 followed by four bytes. A negative count means
// UTF-16 units: "a" plus e-acute is -3 (FD FF FF FF) followed by six bytes. An empty string, or
// one holding only its terminator, is the bare count 0.
TEST(Archive, SavedLayouts)
{
    struct FCase
    {
        const char* Label;
        void (*Write)(FArchive&);
        std::vector<int> Expected;
    };
    // The packed-integer expectations fit seven value bits per byte, shifted above a low
    // continuation bit. 300 gives (44 << 1) | 1 = 0x59 and then 2 << 1 = 0x04. 0xFFFFFFFF needs a
    // fifth byte for its top four bits: 0x0F << 1 = 0x1E. A name is saved as text with its number
    // suffix: 17 characters plus the terminator.
    const FCase Cases[] = {
        { "8-bit string with terminator", [](FArchive& Ar) { FString S(TEXT("abc")); Ar << S; },
            { 4, 0, 0, 0, 0x61, 0x62, 0x63, 0 } },
        { "empty string is a zero length", [](FArchive& Ar) { FString S; Ar << S; }, { 0, 0, 0, 0 } },
        { "terminator-only string is empty", [](FArchive& Ar) { FString S(TEXT("x")); S.GetCharArray().SetNum(1); S.GetCharArray()[0] = 0; Ar << S; },
            { 0, 0, 0, 0 } },
        { "character above 127 forces UTF-16", [](FArchive& Ar) { FString S(u"a\u00e9"); Ar << S; },
            { 0xFD, 0xFF, 0xFF, 0xFF, 0x61, 0, 0xE9, 0, 0, 0 } },
        { "forced UTF-16", [](FArchive& Ar) { Ar.SetForceUnicode(true); FString S(TEXT("ab")); Ar << S; },
            { 0xFD, 0xFF, 0xFF, 0xFF, 0x61, 0, 0x62, 0, 0, 0 } },
        { "int32 in memory order", [](FArchive& Ar) { int32 V = 0x01020304; Ar << V; }, { 4, 3, 2, 1 } },
        { "int64 and uint16", [](FArchive& Ar) { int64 A = -2; uint16 B = 0xABCD; Ar << A << B; },
            { 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xCD, 0xAB } },
        { "guid words in order", [](FArchive& Ar) { FGuid G(1, 2, 3, 0xF99D40C1u); Ar << G; },
            { 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0xC1, 0x40, 0x9D, 0xF9 } },
        { "packed 0", [](FArchive& Ar) { uint32 V = 0; Ar.SerializePackedInt(V); }, { 0x00 } },
        { "packed 127", [](FArchive& Ar) { uint32 V = 127; Ar.SerializePackedInt(V); }, { 0xFE } },
        { "packed 128", [](FArchive& Ar) { uint32 V = 128; Ar.SerializePackedInt(V); }, { 0x01, 0x02 } },
        { "packed 300", [](FArchive& Ar) { uint32 V = 300; Ar.SerializePackedInt(V); }, { 0x59, 0x04 } },
        { "packed max uint32", [](FArchive& Ar) { uint32 V = 0xFFFFFFFFu; Ar.SerializePackedInt(V); }, { 0xFF, 0xFF, 0xFF, 0xFF, 0x1E } },
        { "name as text", [](FArchive& Ar) { FName N(TEXT("ArchiveTestName_7")); Ar << N; },
            { 18, 0, 0, 0, 'A', 'r', 'c', 'h', 'i', 'v', 'e', 'T', 'e', 's', 't', 'N', 'a', 'm', 'e', '_', '7', 0 } },
    };
    for (const FCase& C : Cases)
    {
        TArray<uint8> Data;
        FMemoryWriter Writer(Data);
        C.Write(Writer);
        EXPECT_FALSE(Writer.HasError()) << C.Label;
        EXPECT_EQ(ToVector(Data), C.Expected) << C.Label;
    }
}

// Each case reads one string from fixed bytes into a string preset to a marker, so a refused read
// shows by the marker staying. The count includes the terminator, and the last character read is
// replaced by one, so count 3 over "abc" gives "ab". 8-bit text stops at the first zero byte and
// maps bytes above 127 to '?'. A 0xFFFF unit ends UTF-16 text.
TEST(Archive, LoadedStrings)
{
    struct FCase
    {
        const char* Label;
        std::vector<int> Input;
        bool bByteSwap;
        int64 MaxSerializeSize;
        bool bExpectError;
        const TCHAR* Expected;
    };
    // The failing cases expect to find this marker still in place after the read.
    const TCHAR* Untouched = TEXT("untouched");
    const FCase Cases[] = {
        { "8-bit", { 4, 0, 0, 0, 'a', 'b', 'c', 0 }, false, 0, false, TEXT("abc") },
        { "UTF-16", { 0xFD, 0xFF, 0xFF, 0xFF, 'a', 0, 0xE9, 0, 0, 0 }, false, 0, false, u"a\u00e9" },
        { "length 0", { 0, 0, 0, 0 }, false, 0, false, TEXT("") },
        { "length 1", { 1, 0, 0, 0, 0 }, false, 0, false, TEXT("") },
        { "missing terminator is forced", { 3, 0, 0, 0, 'a', 'b', 'c' }, false, 0, false, TEXT("ab") },
        { "8-bit stops at a zero byte", { 4, 0, 0, 0, 'a', 0, 'c', 0 }, false, 0, false, TEXT("a") },
        { "high bytes become ?", { 3, 0, 0, 0, 0xE9, 'A', 0 }, false, 0, false, TEXT("?A") },
        { "0xFFFF cuts UTF-16", { 0xFC, 0xFF, 0xFF, 0xFF, 'a', 0, 0xFF, 0xFF, 'b', 0, 0, 0 }, false, 0, false, TEXT("a") },
        { "byte-swapped 8-bit", { 0, 0, 0, 4, 'a', 'b', 'c', 0 }, true, 0, false, TEXT("abc") },
        { "byte-swapped UTF-16", { 0xFF, 0xFF, 0xFF, 0xFD, 0, 'a', 0, 0xE9, 0, 0 }, true, 0, false, u"a\u00e9" },
        { "most negative length", { 0, 0, 0, 0x80, 'a', 0 }, false, 0, true, Untouched },
        { "length beyond the data", { 0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b', 0 }, false, 0, true, Untouched },
        { "UTF-16 length beyond the data", { 0xFC, 0xFF, 0xFF, 0xFF, 'a', 0, 'b', 0, 0, 0 }, false, 0, true, Untouched },
        { "huge negative length", { 0x01, 0, 0, 0x80, 'a', 0 }, false, 0, true, Untouched },
        { "above the serialize limit", { 4, 0, 0, 0, 'a', 'b', 'c', 0 }, false, 3, true, Untouched },
        { "at the serialize limit", { 4, 0, 0, 0, 'a', 'b', 'c', 0 }, false, 4, false, TEXT("abc") },
        { "truncated length", { 4, 0 }, false, 0, true, Untouched },
    };
    for (const FCase& C : Cases)
    {
        TArray<uint8> Data;
        for (int Value : C.Input)
        {
            Data.Add(uint8(Value));
        }
        FMemoryReader Reader(Data);
        Reader.SetByteSwapping(C.bByteSwap);
        // A limit of 0 lets every sound case through. A limit of 3 refuses the count of 4 and a
        // limit of 4 accepts it, so the limit is compared with the count including the terminator.
        Reader.SetMaxSerializeSize(C.MaxSerializeSize);
        FString Text(Untouched);
        Reader << Text;
        EXPECT_EQ(Reader.HasError(), C.bExpectError) << C.Label;
        EXPECT_TEXT_EQ(Text, FString(C.Expected)) << C.Label;
        // Inputs longer than four bytes got past the length field, and a bad length there must be
        // a critical error. The truncated-length case fails before any length is known.
        if (C.bExpectError && C.Input.size() > 4)
        {
            EXPECT_TRUE(Reader.IsCriticalError()) << C.Label;
        }
        // A successful read of an empty string must leave it with no allocated storage.
        if (!C.bExpectError && Text.IsEmpty())
        {
            EXPECT_EQ(Text.GetCharArray().Max(), 0) << C.Label << ": an empty string keeps no storage";
        }
    }
}

TEST(Archive, ForgedStringLengthOnUnsizedArchiveFailsWithoutReadingPastData)
{
    // 0x7FFFFFFF characters announced, three delivered: the archive cannot say how much it
    // holds, so the string must be read in bounded pieces and fail at the end of the data.
    FUnsizedReader Reader(Bytes({ 0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b', 'c' }));
    // FUnsizedReader does not report a size, so GetRemainingBytes gives -1 and the loader cannot
    // compare the announced length with what is left.
    ASSERT_EQ(Reader.GetRemainingBytes(), -1);
    FString Text(TEXT("keep"));
    Reader << Text;
    // The error is set when the three real bytes run out, and the string keeps its old value.
    EXPECT_TRUE(Reader.HasError());
    EXPECT_TEXT_EQ(Text, FString(TEXT("keep")));

    // A plausible length on the same kind of archive reads normally.
    FUnsizedReader Good(Bytes({ 3, 0, 0, 0, 'h', 'i', 0 }));
    // The same string object is reused, so a good read replaces "keep" with "hi".
    Good << Text;
    EXPECT_FALSE(Good.HasError());
    EXPECT_TEXT_EQ(Text, FString(TEXT("hi")));
}

TEST(Archive, StringRoundTripsLongAndWideTexts)
{
    FString Long;
    for (int32 Index = 0; Index < 1000; ++Index)
    {
        Long.AppendChar(TCHAR('a' + Index % 26));
    }
    FString Wide = Long + FString(u"\u4e2d\u6587");
    TArray<uint8> Data;
    FMemoryWriter Writer(Data);
    Writer << Long << Wide;
    // The 1000 ASCII characters take 1001 bytes with the terminator. The two CJK characters force
    // the whole second string into UTF-16: 1003 units of two bytes. Each string sits behind a
    // 4-byte count.
    EXPECT_EQ(Data.Num(), 4 + 1001 + 4 + 2 * 1003);

    FMemoryReader Reader(Data);
    FString LongBack, WideBack;
    Reader << LongBack << WideBack;
    EXPECT_FALSE(Reader.HasError());
    EXPECT_TRUE(Reader.AtEnd());
    EXPECT_TEXT_EQ(LongBack, Long);
    EXPECT_TEXT_EQ(WideBack, Wide);
}

TEST(Archive, LoadedPackedIntegersAndScalars)
{
    struct FCase
    {
        std::vector<int> Input;
        bool bExpectError;
        uint32 Expected;
    };
    // Decoding mirrors the saved layouts. A continuation into a sixth byte, or data ending while a
    // continuation is pending, must set the error.
    const FCase Cases[] = {
        { { 0x00 }, false, 0 },
        { { 0xFE }, false, 127 },
        { { 0x01, 0x02 }, false, 128 },
        { { 0x59, 0x04 }, false, 300 },
        { { 0xFF, 0xFF, 0xFF, 0xFF, 0x1E }, false, 0xFFFFFFFFu },
        // Continuation past five bytes: no uint32 needs it.
        { { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02 }, true, 0 },
        // Data end while a continuation is pending.
        { { 0x01 }, true, 0 },
    };
    for (const FCase& C : Cases)
    {
        TArray<uint8> Data;
        for (int Value : C.Input)
        {
            Data.Add(uint8(Value));
        }
        FMemoryReader Reader(Data);
        uint32 Value = 0xDEADBEEF;
        Reader.SerializePackedInt(Value);
        EXPECT_EQ(Reader.HasError(), C.bExpectError) << C.Input.size();
        if (!C.bExpectError)
        {
            EXPECT_EQ(Value, C.Expected);
        }
        // Whatever the input, the reader consumes at most five bytes, the most a uint32 needs.
        EXPECT_LE(Reader.GetPosition(), 5);
    }

    // Scalars of the other byte order are reversed after reading.
    TArray<uint8> Swapped = Bytes({ 1, 2, 3, 4, 0x3F, 0x80, 0, 0, 0, 0, 0, 1, 0x12, 0x34 });
    // With byte swapping on, bytes stored most significant first read back as the values: 1,2,3,4
    // is 0x01020304, 3F 80 00 00 is 1.0f, and SerializeInt with a max of 0 takes four bytes, 00 00
    // 00 01, giving 1.
    FMemoryReader Reader(Swapped);
    Reader.SetByteSwapping(true);
    int32 I = 0;
    float F = 0;
    uint32 Packed = 0;
    uint16 S = 0;
    Reader << I << F;
    Reader.SerializeInt(Packed, 0);
    Reader << S;
    EXPECT_EQ(I, 0x01020304);
    EXPECT_EQ(F, 1.0f);
    EXPECT_EQ(Packed, 1u);
    EXPECT_EQ(S, 0x1234);
    EXPECT_FALSE(Reader.HasError());
}

TEST(Archive, SavingWithByteSwappingWritesReversedBytesAndKeepsTheValue)
{
    TArray<uint8> Data;
    FMemoryWriter Writer(Data);
    Writer.SetByteSwapping(true);
    int32 I = 0x01020304;
    uint16 S = 0x1234;
    Writer << I << S;
    EXPECT_EQ(I, 0x01020304);
    EXPECT_EQ(S, 0x1234);
    EXPECT_EQ(Data, Bytes({ 1, 2, 3, 4, 0x12, 0x34 }));

    FMemoryReader Reader(Data);
    Reader.SetByteSwapping(true);
    int32 ReadI = 0;
    uint16 ReadS = 0;
    Reader << ReadI << ReadS;
    EXPECT_EQ(ReadI, 0x01020304);
    EXPECT_EQ(ReadS, 0x1234);
}

TEST(Archive, BaseSerializeBitsClearsUnusedHighBitsWhenLoading)
{
    TArray<uint8> Data = Bytes({ 0xFF, 0xFF, 0xFF, 0xFF });
    FMemoryReader Reader(Data);
    uint8 Out[2] = {};
    // 12 bits consume two whole bytes. The high four bits of the second byte are cleared, so 0xFF
    // arrives as 0x0F.
    Reader.SerializeBits(Out, 12);
    EXPECT_EQ(Out[0], 0xFF);
    EXPECT_EQ(Out[1], 0x0F);
    // Sixteen more bits take the last two bytes, leaving the reader at the end of the data.
    Reader.SerializeBits(Out, 16);
    EXPECT_EQ(Out[1], 0xFF);
    EXPECT_TRUE(Reader.AtEnd());
}

TEST(Archive, MemoryReaderAndWriterBounds)
{
    TArray<uint8> Ten = Bytes({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 });
    FMemoryReader Reader(Ten);
    uint8 Out[10] = {};
    // From offset 8 only two of the ten bytes remain, so a 4-byte read is refused as a whole:
    // nothing is copied and the position does not move.
    Reader.Seek(8);
    Reader.Serialize(Out, 4);
    EXPECT_TRUE(Reader.HasError());
    EXPECT_EQ(Out[0], 0) << "a refused read copies nothing";
    EXPECT_EQ(Reader.GetPosition(), 8);

    FMemoryReader Whole(Ten);
    Whole.Serialize(Out, 10);
    EXPECT_TRUE(Whole.AtEnd());
    EXPECT_FALSE(Whole.HasError());
    Whole.Serialize(Out, 1);
    EXPECT_TRUE(Whole.HasError());
    // Close reports the earlier error by returning false.
    EXPECT_FALSE(Whole.Close());

    TArray<uint8> Written;
    FMemoryWriter Writer(Written);
    uint32 Word = 0x04030201;
    Writer << Word;
    // Seeking back into written data overwrites it: the second word lands at 2, replacing 3 and 4
    // and extending the array to six bytes.
    Writer.Seek(2);
    Writer << Word;
    EXPECT_EQ(ToVector(Written), (std::vector<int>{ 1, 2, 1, 2, 3, 4 }));
    EXPECT_EQ(Writer.GetPosition(), 6);
}

TEST(Archive, NamesRoundTripAsText)
{
    TArray<uint8> Data;
    FMemoryWriter Writer(Data);
    FName Saved(TEXT("ArchiveTestRoundTrip_12"));
    Writer << Saved;

    FMemoryReader Reader(Data);
    FName Loaded;
    Reader << Loaded;
    EXPECT_FALSE(Reader.HasError());
    EXPECT_EQ(Loaded, Saved);
    // The text suffix 12 comes back as GetNumber 13, both for the saved name and the loaded one.
    EXPECT_EQ(Loaded.GetNumber(), 13);
}

TEST(Archive, NameTableEntries)
{
    // Saving writes the plain text (without the number).
    TArray<uint8> Data;
    FMemoryWriter Writer(Data);
    FName Narrow(TEXT("ArchiveTestEntry_3"));
    FName Wide(u"ArchiveTest\u00e9Entry");
    Writer << const_cast<FNameTableEntry&>(*Narrow.GetEntry()) << const_cast<FNameTableEntry&>(*Wide.GetEntry());
    // The entry is written without the _3 suffix. A count of 17 is the 16 characters of
    // ArchiveTestEntry plus the terminator; the text starts after the 4-byte count, so the
    // terminator sits at 4 + 16 = 20.
    EXPECT_EQ(Data[0], 17);
    EXPECT_EQ(Data[4], 'A');
    EXPECT_EQ(Data[20], 0);

    FMemoryReader Reader(Data);
    FNameEntryLoadBuffer First, Second;
    Reader << First.GetEntry() << Second.GetEntry();
    ASSERT_FALSE(Reader.HasError());
    // The first entry loads as narrow text with index 0; the second, which holds e-acute, loads
    // wide.
    EXPECT_FALSE(First.GetEntry().IsWide());
    EXPECT_STREQ(First.GetEntry().GetAnsiName(), "ArchiveTestEntry");
    EXPECT_EQ(First.GetEntry().GetIndex(), 0);
    EXPECT_TRUE(Second.GetEntry().IsWide());
    EXPECT_TEXT_EQ(FString(Second.GetEntry().GetWideName()), FString(u"ArchiveTest\u00e9Entry"));

    // Lengths the caller's entry cannot hold, or the data cannot deliver, are refused.
    struct FCase
    {
        const char* Label;
        int32 Length;
    };
    const FCase Bad[] = {
        { "longer than an entry holds", NAME_SIZE + 1 },
        { "wide, longer than an entry holds", -(NAME_SIZE + 1) },
        { "most negative", int32(0x80000000) },
        { "more than the data", 40 },
    };
    for (const FCase& C : Bad)
    {
        TArray<uint8> Input;
        FMemoryWriter InputWriter(Input);
        // Each bad count is followed by only eight 'x' bytes of text.
        int32 Length = C.Length;
        InputWriter << Length;
        for (int32 Index = 0; Index < 8; ++Index)
        {
            uint8 Byte = 'x';
            InputWriter << Byte;
        }
        FMemoryReader BadReader(Input);
        FNameEntryLoadBuffer Buffer;
        BadReader << Buffer.GetEntry();
        EXPECT_TRUE(BadReader.HasError()) << C.Label;
        // A refused entry keeps an empty name rather than partial text.
        EXPECT_STREQ(Buffer.GetEntry().GetAnsiName(), "") << C.Label;
    }
}

TEST(Archive, CopiesStateButNotFilteringOrCustomVersionSet)
{
    TArray<uint8> Data;
    FMemoryWriter Writer(Data);
    Writer.SetForceUnicode(true);
    Writer.SetByteSwapping(true);
    Writer.SetMaxSerializeSize(77);
    Writer.SetLicenseeVersion(5);
    Writer.SetFiltering(true);

    // Copy construction keeps the direction, forced unicode, byte order, size limit and licensee
    // version. It clears filtering and gives the copy its own format-versions object.
    FArchive Copy(Writer);
    EXPECT_TRUE(Copy.IsSaving());
    EXPECT_TRUE(Copy.IsForcingUnicode());
    EXPECT_TRUE(Copy.IsByteSwapping());
    EXPECT_EQ(Copy.GetMaxSerializeSize(), 77);
    EXPECT_EQ(Copy.GetLicenseeVersion(), 5);
    EXPECT_FALSE(Copy.IsFiltering());
    EXPECT_NE(&Copy.GetFormatVersions(), &Writer.GetFormatVersions());

    FArchive Assigned;
    Assigned.SetFiltering(true);
    // Assignment behaves the same way: filtering ends up cleared even though the target had it
    // set.
    Assigned = Writer;
    EXPECT_TRUE(Assigned.IsSaving());
    EXPECT_FALSE(Assigned.IsFiltering());

    FArchive Fresh;
    // Defaults of a fresh base archive. It has no data behind it, so its position is -1 and it is
    // not at the end.
    EXPECT_EQ(Fresh.GetEngineVersionWord(), 3077);
    EXPECT_EQ(Fresh.GetPackageFileVersion(), 434);
    EXPECT_FALSE(Fresh.IsLoading() || Fresh.IsSaving() || Fresh.HasError());
    EXPECT_EQ(Fresh.GetPosition(), -1);
    EXPECT_FALSE(Fresh.AtEnd());
    EXPECT_EQ(Fresh.GetDebugName(), FString(TEXT("FArchive")));
    bool bFlag = true;
    // The base archive reports completion as done and sets the flag argument to false.
    EXPECT_TRUE(Fresh.QueryCompletion(bFlag));
    EXPECT_FALSE(bFlag);
}

TEST(Archive, ForwardingArchivePassesBytesAndKeepsItsOwnErrors)
{
    TArray<uint8> Data;
    FMemoryWriter Writer(Data);
    {
        // Scoped so the wrapper is gone before the data size is checked. While it is alive it
        // reports the wrapped writer's position as its own.
        FNameAsTextArchive Forward(Writer);
        EXPECT_TRUE(Forward.IsSaving());
        FName Name(TEXT("ArchiveTestForwarded"));
        int32 Value = 9;
        Forward << Value << Name;
        EXPECT_EQ(Forward.GetPosition(), Writer.GetPosition());
    }
    // 4 bytes for the int, then the name as a string: a 4-byte count and "ArchiveTestForwarded",
    // 20 characters plus the terminator.
    EXPECT_EQ(Data.Num(), 4 + 4 + 21);

    FMemoryReader Reader(Data);
    FNameAsTextArchive Forward(Reader);
    int32 Value = 0;
    FName Name;
    Forward << Value << Name;
    EXPECT_EQ(Value, 9);
    EXPECT_EQ(Name, FName(TEXT("ArchiveTestForwarded")));
    EXPECT_TRUE(Forward.AtEnd());

    // A bad string length found by the wrapper shows through HasError and Close.
    TArray<uint8> Bad = Bytes({ 0, 0, 0, 0x80 });
    // A count with only the top bit set is the most negative int32. The wrapper's string loader
    // refuses it, reports the error through its own HasError, and Close returns false.
    FMemoryReader BadReader(Bad);
    FNameAsTextArchive BadForward(BadReader);
    FString Text;
    BadForward << Text;
    EXPECT_TRUE(BadForward.HasError());
    EXPECT_FALSE(BadForward.Close());
}

TEST(ArchiveDeathTest, PointerSerializersOfTheBaseAreFatal)
{
    FArchive Ar;
    alignas(8) uint8 Storage[16] = {};
    // Both pointer serializers of a plain FArchive end the process with exit code 3 and a message
    // naming the type.
    EXPECT_EXIT(Ar.SerializeAssetPtr(*reinterpret_cast<FAssetPtr*>(Storage)), testing::ExitedWithCode(3),
        "FArchive does not support FAssetPtr serialization");
    EXPECT_EXIT(Ar.SerializeLazyObjectPtr(*reinterpret_cast<FLazyObjectPtr*>(Storage)), testing::ExitedWithCode(3),
        "FArchive does not support FLazyObjectPtr serialization");
}
