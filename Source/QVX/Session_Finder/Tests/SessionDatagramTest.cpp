// The datagram buffer and the advertisement format, byte for byte.
#include "SessionTestSupport.h"

#include "Session_Finder/lan/Advertisement.h"
#include "Session_Finder/lan/Net_Buffer.h"

#include <cstring>

namespace
{
    // Copies exactly the used bytes, from Get_Data up to Get_Used_Length.
    std::vector<uint8> BytesOf(const Net_Buffer& Buffer)
    {
        return std::vector<uint8>(Buffer.Get_Data(), Buffer.Get_Data() + Buffer.Get_Used_Length());
    }

    // The buffer as the receive path leaves it after Bytes arrived.
    void Received(Net_Buffer& Buffer, const std::vector<uint8>& Bytes)
    {
        // Prepare_Receive must hand back room before the copy. An empty vector skips memcpy so its
        // data pointer is not passed, and Finish_Receive records the length as readable.
        uint8* Into = Buffer.Prepare_Receive(uint32(Bytes.size()));
        ASSERT_NE(Into, nullptr);
        if (!Bytes.empty())
        {
            std::memcpy(Into, Bytes.data(), Bytes.size());
        }
        Buffer.Finish_Receive(uint32(Bytes.size()));
    }
}

TEST(SessionDatagram, AdvertisementIsWrittenByteForByte)
{
    struct FCase { const char16_t* Name; std::string Utf8; int32 Players; int32 Maximum; };
    // The cases cover a 2-byte UTF-8 character, an empty name with maximum -1, and a character
    // outside 16 bits that arrives as a surrogate pair and becomes 4 UTF-8 bytes.
    const FCase Cases[] = {
        { u"Arena", "Arena", 1, 8 },
        { u"Caf\u00e9", "Caf\xC3\xA9", 2, 4 },
        { u"", "", 0, -1 },
        { u"ab\U0001F600", "ab\xF0\x9F\x98\x80", 3, 3 },
    };
    for (const FCase& Case : Cases)
    {
        Net_Buffer Datagram(16);
        Write_Advertisement(Datagram, FString(Case.Name), Case.Players, Case.Maximum);
        std::vector<uint8> Bytes = BytesOf(Datagram);
        // Bytes 4 and 5 are cleared before comparing, so whatever the writer stores there goes
        // unchecked.
        Bytes[4] = Bytes[5] = 0;
        EXPECT_EQ(Bytes, AdvertisementBytes(Case.Utf8, Case.Players, Case.Maximum)) << Case.Utf8;
        // x & (x - 1) is 0 only for powers of two and 0: 32 & 31 is 0, while 24 & 23 is 16.
        EXPECT_EQ(Datagram.Get_Capacity() & (Datagram.Get_Capacity() - 1), 0u) << "a power of two";
    }
    Net_Buffer Arena(16);
    Write_Advertisement(Arena, TEXT("Arena"), 1, 8);
    // For "Arena" the 23 bytes are 6 header bytes, the name length at offsets 6 to 9, the 5 name
    // bytes and 8 more; 23 exceeds 16, so the capacity doubles once to 32.
    EXPECT_EQ(Arena.Get_Used_Length(), 23u);
    EXPECT_EQ(Arena.Get_Capacity(), 32u) << "doubled from 16";
}

TEST(SessionDatagram, NameEndsAtItsFirstZeroCharacter)
{
    Net_Buffer Datagram(16);
    // FString(5, ...) keeps all five characters, including the zero, so the writer itself has to
    // stop at it.
    Write_Advertisement(Datagram, FString(5, u"ab\0cd"), 1, 2);
    std::vector<uint8> Bytes = BytesOf(Datagram);
    Bytes[4] = Bytes[5] = 0;
    EXPECT_EQ(Bytes, AdvertisementBytes("ab", 1, 2));
}

TEST(SessionDatagram, ReadsStopAtTheReadableLength)
{
    struct FCase { const char* What; std::vector<uint8> Bytes; bool bComplete; const char* Name; };
    std::vector<uint8> Good = AdvertisementBytes("Arena", 1, 8);
    std::vector<uint8> LongHeader = Good;
    const uint32 Huge = 0xFFFFFFFFu;
    // The declared length at offset 0 becomes 0xFFFFFFFF, yet the read completes, because the
    // bytes actually received bound it.
    std::memcpy(LongHeader.data(), &Huge, 4);
    std::vector<uint8> WrappingName = Good;
    const uint32 Wrap = 0xFFFFFFF6u;
    // 0xFFFFFFF6 plus the name's offset 10 is 2^32, which wraps to 0 in 32 bits; the read must
    // still fail.
    std::memcpy(WrappingName.data() + 6, &Wrap, 4);
    std::vector<uint8> ShortHeader = Good;
    const uint32 Short = 12;
    // A declared length of 12 ends inside the name, which needs bytes 10 to 14.
    std::memcpy(ShortHeader.data(), &Short, 4);
    std::vector<uint8> EmptyName = AdvertisementBytes("", 4, 5);
    const FCase Cases[] = {
        { "whole", Good, true, "Arena" },
        { "declared length above the bytes received", LongHeader, true, "Arena" },
        { "name length wrapping 32 bits", WrappingName, false, "" },
        { "declared length cutting the name", ShortHeader, false, "" },
        { "empty name", EmptyName, true, "" },
        { "header only", std::vector<uint8>(Good.begin(), Good.begin() + 6), false, "" },
        { "3 bytes", std::vector<uint8>(Good.begin(), Good.begin() + 3), false, "" },
        { "nothing", {}, false, "" },
    };
    for (const FCase& Case : Cases)
    {
        Net_Buffer Buffer(16);
        Received(Buffer, Case.Bytes);
        Advertisement Read;
        EXPECT_EQ(Read_Advertisement(Buffer, Read), Case.bComplete) << Case.What;
        EXPECT_EQ(Utf8Of(Read.Name), Case.Name) << Case.What;
        // The read position stays at least 6 bytes short of the readable length, or at 0 when
        // fewer than 6 bytes arrived.
        EXPECT_LE(Buffer.Get_Read_Position() + 6u, std::max<uint32>(Buffer.Get_Readable_Length(), 6u)) << Case.What;
    }
}

TEST(SessionDatagram, EachReceiveIsReadAfreshAndCopiesAreDeep)
{
    Net_Buffer Buffer(16);
    Received(Buffer, std::vector<uint8>(3, 0));
    Advertisement Read;
    EXPECT_FALSE(Read_Advertisement(Buffer, Read));
    // A short read marks the buffer as failed until the next receive.
    EXPECT_FALSE(Buffer.Is_Ok());

    const std::vector<uint8> Long = AdvertisementBytes(std::string(100, 'n'), 1, 2);
    Received(Buffer, Long);
    EXPECT_TRUE(Buffer.Is_Ok()) << "a new datagram clears the failure";
    EXPECT_GE(Buffer.Get_Capacity(), Long.size());
    // The copy must own its bytes: a later receive into Buffer has to leave the 100-character name
    // in Copy.
    const Net_Buffer Copy = Buffer;
    EXPECT_NE(Copy.Get_Data(), Buffer.Get_Data());
    Received(Buffer, AdvertisementBytes("x", 3, 4));
    Advertisement FromCopy;
    // Reading moves the read position, so the const copy is read through a second copy.
    Net_Buffer Reader = Copy;
    ASSERT_TRUE(Read_Advertisement(Reader, FromCopy));
    EXPECT_EQ(FromCopy.Name.Len(), 100);
    EXPECT_EQ(FromCopy.Max_players, 2);
}
