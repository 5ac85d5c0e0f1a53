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
