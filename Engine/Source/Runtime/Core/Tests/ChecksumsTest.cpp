#include "Misc/Checksums.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
    // Bit-at-a-time reference of the reflected CRC-32 (polynomial 0xEDB88320), written
    // apart from the table-driven code under test.
    uint32 ReferenceCrc32(const std::vector<uint8>& Bytes)
    {
        uint32 Crc = 0xFFFFFFFFu;
        for (const uint8 Byte : Bytes)
        {
            Crc ^= Byte;
            for (int32 Bit = 0; Bit < 8; ++Bit)
            {
                Crc = (Crc >> 1) ^ ((Crc & 1u) ? 0xEDB88320u : 0u);
            }
        }
        return ~Crc;
    }

    // Every character as a 32-bit little-endian value.
    template <typename CharType>
    std::vector<uint8> Widen32(const CharType* Text)
    {
        std::vector<uint8> Bytes;
        for (; *Text; ++Text)
        {
            const uint32 Code = sizeof(CharType) == 1 ? uint8(*Text) : uint32(*Text);
            for (int32 Shift = 0; Shift < 32; Shift += 8)
            {
                Bytes.push_back(uint8(Code >> Shift));
            }
        }
        return Bytes;
    }
}

TEST(Checksums, Tables)
{
    EXPECT_EQ(FChecksums::CrcTableMsb[0], 0u);
    EXPECT_EQ(FChecksums::CrcTableMsb[1], 0x04C11DB7u);
    EXPECT_EQ(FChecksums::CrcTableMsb[255], 0xB1F740B4u);
    EXPECT_EQ(FChecksums::CrcTableLsb[1], 0x77073096u);
    EXPECT_EQ(FChecksums::CrcTableLsb[128], 0xEDB88320u);
    EXPECT_EQ(FChecksums::CrcTableLsb[255], 0x2D02EF8Du);
    // Each entry is the CRC of its index shifted into the top (or bottom) byte.
    for (uint32 Index = 0; Index < 256; ++Index)
    {
        uint32 Msb = Index << 24;
        uint32 Lsb = Index;
        for (int32 Bit = 0; Bit < 8; ++Bit)
        {
            Msb = (Msb << 1) ^ ((Msb & 0x80000000u) ? 0x04C11DB7u : 0u);
            Lsb = (Lsb >> 1) ^ ((Lsb & 1u) ? 0xEDB88320u : 0u);
        }
        ASSERT_EQ(FChecksums::CrcTableMsb[Index], Msb) << Index;
        ASSERT_EQ(FChecksums::CrcTableLsb[Index], Lsb) << Index;
    }
}

TEST(Checksums, Crc32OfCharacters)
{
    // The reference itself gives the standard check value.
    const char* Check = "123456789";
    EXPECT_EQ(ReferenceCrc32(std::vector<uint8>(Check, Check + 9)), 0xCBF43926u);

    // Values of the 32-bit little-endian forms, computed with zlib's crc32.
    EXPECT_EQ(FChecksums::StringCrc32(TEXT("a")), 0xA2DE4F7Au);
    EXPECT_EQ(FChecksums::StringCrc32(TEXT("Hello, World")), 0xD5BCCB6Cu);
    EXPECT_EQ(FChecksums::StringCrc32(TEXT("\u00E9\u20AC")), 0xC64D017Eu);
    EXPECT_EQ(FChecksums::AnsiStringCrc32("Hello, World"), 0xD5BCCB6Cu);

    const TCHAR* WideTexts[] = { TEXT(""), TEXT("Door_0"), TEXT("door_0"), TEXT("\uFFFF\u0100x") };
    for (const TCHAR* Text : WideTexts)
    {
        EXPECT_EQ(FChecksums::StringCrc32(Text), ReferenceCrc32(Widen32(Text)));
    }
    const char* AnsiTexts[] = { "", "Door_0", "\x7F\x01" };
    for (const char* Text : AnsiTexts)
    {
        EXPECT_EQ(FChecksums::AnsiStringCrc32(Text), ReferenceCrc32(Widen32(Text))) << Text;
    }
    // Case-sensitive.
    EXPECT_NE(FChecksums::StringCrc32(TEXT("Door")), FChecksums::StringCrc32(TEXT("door")));
}

TEST(Checksums, HashIgnoreCase)
{
    // Values of the table rule, computed independently.
    EXPECT_EQ(FChecksums::StringHashIgnoreCase(TEXT("None")), 0x09AD2622u);
    EXPECT_EQ(FChecksums::AnsiStringHashIgnoreCase("None"), 0x5CAC03F4u);
    EXPECT_EQ(FChecksums::StringHashIgnoreCase(TEXT("door_0")), 0xF8598C9Au);

    EXPECT_EQ(FChecksums::StringHashIgnoreCase(TEXT("")), 0u);
    EXPECT_EQ(FChecksums::StringHashIgnoreCase(nullptr), 0u);
    EXPECT_EQ(FChecksums::AnsiStringHashIgnoreCase(""), 0u);
    EXPECT_EQ(FChecksums::StringHashIgnoreCase(TEXT("Door_0")), FChecksums::StringHashIgnoreCase(TEXT("DOOR_0")));
    EXPECT_EQ(FChecksums::AnsiStringHashIgnoreCase("Door_0"), FChecksums::AnsiStringHashIgnoreCase("dOOR_0"));
    // The two kinds hash the same letters differently.
    EXPECT_NE(FChecksums::StringHashIgnoreCase(TEXT("None")), FChecksums::AnsiStringHashIgnoreCase("None"));
    // One character: the low byte, then the high byte of the upper-cased unit.
    const uint32 Low = FChecksums::CrcTableMsb['A'];
    const uint32 Expected = (Low >> 8) ^ FChecksums::CrcTableMsb[Low & 0xFF];
    EXPECT_EQ(FChecksums::StringHashIgnoreCase(TEXT("a")), Expected);
    EXPECT_EQ(FChecksums::AnsiStringHashIgnoreCase("a"), Low);
}

namespace
{
    // Bit-at-a-time reference of the most-significant-bit-first CRC-32 (polynomial
    // 0x04C11DB7, start 0xFFFFFFFF, final inversion).
    uint32 ReferenceCrcLegacy(const uint8* Bytes, size_t Count)
    {
        uint32 Crc = 0xFFFFFFFFu;
        for (size_t Index = 0; Index < Count; ++Index)
        {
            Crc ^= uint32(Bytes[Index]) << 24;
            for (int32 Bit = 0; Bit < 8; ++Bit)
            {
                Crc = (Crc & 0x80000000u) ? (Crc << 1) ^ 0x04C11DB7u : (Crc << 1);
            }
        }
        return ~Crc;
    }
}

TEST(Checksums, MemCrcAtEveryAlignment)
{
    const char Check[] = "123456789";
    const char Fox[] = "The quick brown fox jumps over the lazy dog";
    // Eight spare bytes in front so that the text can start at every offset of an 8-byte word.
    alignas(8) uint8 Storage[8 + sizeof(Fox)];
    for (int32 Offset = 0; Offset < 8; ++Offset)
    {
        uint8* Data = Storage + Offset;
        std::memcpy(Data, Check, 9);
        EXPECT_EQ(FChecksums::MemCrcReflected(Data, 9), 0xCBF43926u) << "offset " << Offset;
        EXPECT_EQ(FChecksums::MemCrcLegacy(Data, 9), 0xFC891918u) << "offset " << Offset;

        std::memcpy(Data, Fox, sizeof(Fox) - 1);
        EXPECT_EQ(FChecksums::MemCrcReflected(Data, int32(sizeof(Fox) - 1)), 0x414FA339u) << "offset " << Offset;
        EXPECT_EQ(FChecksums::MemCrcLegacy(Data, int32(sizeof(Fox) - 1)), 0x459DEE61u) << "offset " << Offset;

        // Every length, so that the aligning bytes, the eight-byte steps and the tail all
        // meet the byte-by-byte definition.
        for (int32 Length = 0; Length <= int32(sizeof(Fox) - 1); ++Length)
        {
            const std::vector<uint8> Bytes(Data, Data + Length);
            ASSERT_EQ(FChecksums::MemCrcReflected(Data, Length), ReferenceCrc32(Bytes)) << Offset << "/" << Length;
            ASSERT_EQ(FChecksums::MemCrcLegacy(Data, Length), ReferenceCrcLegacy(Data, size_t(Length))) << Offset << "/" << Length;
        }
    }
}

TEST(Checksums, MemCrcChainsAndKeepsThePreviousValueForNoData)
{
    const char All[] = "hello world";
    typedef uint32 (*FMemCrc)(const void*, int32, uint32);
    const FMemCrc Functions[] = { &FChecksums::MemCrcReflected, &FChecksums::MemCrcLegacy };
    for (FMemCrc Crc : Functions)
    {
        const uint32 Whole = Crc(All, 11, 0);
        EXPECT_EQ(Crc(All + 6, 5, Crc(All, 6, 0)), Whole);
        // A split inside the eight-byte steps of a longer block.
        std::vector<uint8> Long(1000);
        for (size_t Index = 0; Index < Long.size(); ++Index)
        {
            Long[Index] = uint8(Index * 31 + 7);
        }
        EXPECT_EQ(Crc(Long.data() + 333, 667, Crc(Long.data(), 333, 0)), Crc(Long.data(), 1000, 0));

        EXPECT_EQ(Crc(All, 0, 0), 0u);
        EXPECT_EQ(Crc(All, 0, 0xDEADBEEFu), 0xDEADBEEFu);
        EXPECT_EQ(Crc(All, -5, 0x12345678u), 0x12345678u);
    }
}

TEST(Checksums, StrCrcReflectedHashesEachCharacterAsFourBytes)
{
    const uint8 Bytes[] = { 0x41, 0, 0, 0, 0x42, 0, 0, 0 };
    EXPECT_EQ(FChecksums::StrCrcReflected(TEXT("AB")), FChecksums::MemCrcReflected(Bytes, 8));
    const uint8 Euro[] = { 0xAC, 0x20, 0, 0 };
    EXPECT_EQ(FChecksums::StrCrcReflected(TEXT("\u20AC")), FChecksums::MemCrcReflected(Euro, 4));
    EXPECT_EQ(FChecksums::StrCrcReflected(TEXT("B"), FChecksums::StrCrcReflected(TEXT("A"))),
        FChecksums::StrCrcReflected(TEXT("AB")));
    EXPECT_EQ(FChecksums::StrCrcReflected(TEXT(""), 0x5555u), 0x5555u);
    EXPECT_EQ(FChecksums::StrCrcReflected(nullptr, 7u), 7u);
}
