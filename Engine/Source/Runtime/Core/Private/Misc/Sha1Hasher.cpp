// SHA-1 as FIPS 180-1 defines it: 64-byte blocks of sixteen big-endian words expanded to
// eighty, five state words, padding with 0x80, zeros and the 64-bit big-endian bit count.
// The digest holds the state words big-endian.
#include "Misc/SecureHash.h"

#include "Serialization/Archive.h"

#include <cstring>

namespace
{
    FORCEINLINE uint32 RotateLeft(uint32 Value, uint32 Bits)
    {
        // Bits must be 1 to 31, since shifting a 32-bit value by 32 is undefined; the calls here
        // use 1, 5 and 30.
        return (Value << Bits) | (Value >> (32 - Bits));
    }

    FORCEINLINE uint32 LoadBigEndian(const uint8* Bytes)
    {
        return (uint32(Bytes[0]) << 24) | (uint32(Bytes[1]) << 16) | (uint32(Bytes[2]) << 8) | uint32(Bytes[3]);
    }

    FORCEINLINE void StoreBigEndian(uint8* Bytes, uint32 Value)
    {
        Bytes[0] = uint8(Value >> 24);
        Bytes[1] = uint8(Value >> 16);
        Bytes[2] = uint8(Value >> 8);
        Bytes[3] = uint8(Value);
    }
}

FSha1Hasher::FSha1Hasher()
{
    Reset();
}

void FSha1Hasher::Reset()
{
    State[0] = 0x67452301;
    State[1] = 0xEFCDAB89;
    State[2] = 0x98BADCFE;
    State[3] = 0x10325476;
    State[4] = 0xC3D2E1F0;
    // The message length in bits as one 64-bit number, with the low word in Count[0].
    Count[0] = 0;
    Count[1] = 0;
    std::memset(Buffer, 0, sizeof(Buffer));
    std::memset(Digest, 0, sizeof(Digest));
}

void FSha1Hasher::Transform(const uint8* Block)
{
    // The message schedule is kept as a ring of sixteen words.
    uint32 W[16];
    for (int32 Index = 0; Index < 16; ++Index)
    {
        W[Index] = LoadBigEndian(Block + Index * 4);
    }

    uint32 A = State[0];
    uint32 B = State[1];
    uint32 C = State[2];
    uint32 D = State[3];
    uint32 E = State[4];

    // One round: the four stages differ only in their mixing function and constant, so each
    // runs as a loop of its own with nothing to decide per round.
    auto Round = [&](uint32 Mixed, uint32 Word)
    {
        const uint32 Temp = RotateLeft(A, 5) + Mixed + E + Word;
        E = D;
        D = C;
        C = RotateLeft(B, 30);
        B = A;
        A = Temp;
    };
    auto Expand = [&](int32 Index)
    {
        // With a ring of sixteen words, the indexes (Index+13), (Index+8), (Index+2) and Index,
        // each taken mod 16, are words i-3, i-8, i-14 and i-16 of the eighty-word schedule.
        const uint32 Word = RotateLeft(W[(Index + 13) & 15] ^ W[(Index + 8) & 15] ^ W[(Index + 2) & 15] ^ W[Index & 15], 1);
        W[Index & 15] = Word;
        return Word;
    };

    int32 Index = 0;
    for (; Index < 16; ++Index)
    {
        // D ^ (B & (C ^ D)) picks C where B has a 1 and D where it has a 0, the choice function,
        // without a NOT.
        Round((D ^ (B & (C ^ D))) + 0x5A827999, W[Index]);
    }
    for (; Index < 20; ++Index)
    {
        Round((D ^ (B & (C ^ D))) + 0x5A827999, Expand(Index));
    }
    for (; Index < 40; ++Index)
    {
        Round((B ^ C ^ D) + 0x6ED9EBA1, Expand(Index));
    }
    for (; Index < 60; ++Index)
    {
        // The majority function: each bit is set when at least two of B, C and D have it set.
        Round(((B & C) | (D & (B | C))) + 0x8F1BBCDC, Expand(Index));
    }
    for (; Index < 80; ++Index)
    {
        Round((B ^ C ^ D) + 0xCA62C1D6, Expand(Index));
    }

    State[0] += A;
    State[1] += B;
    State[2] += C;
    State[3] += D;
    State[4] += E;
}

void FSha1Hasher::Update(const uint8* Data, int32 Length)
{
    if (Length <= 0)
    {
        return;
    }
    const uint32 Size = uint32(Length);
    // The bytes already buffered: after 70 bytes Count[0] is 560 and 560/8 mod 64 is 6.
    uint32 Index = (Count[0] >> 3) & 0x3F;

    const uint32 OldLow = Count[0];
    // Adds Size*8 to the 64-bit count; the low word's overflow carries into Count[1], and Size >>
    // 29 supplies the bits of Size*8 above 32.
    Count[0] += Size << 3;
    if (Count[0] < OldLow)
    {
        ++Count[1];
    }
    Count[1] += Size >> 29;

    uint32 Consumed = 0;
    // With 60 bytes buffered and Size 100, 4 bytes complete the buffer, Data[4..67] is transformed
    // directly, and the last 32 bytes go to Buffer[0].
    if (Index + Size > 63)
    {
        Consumed = 64 - Index;
        std::memcpy(&Buffer[Index], Data, Consumed);
        Transform(Buffer);
        for (; Consumed + 63 < Size; Consumed += 64)
        {
            Transform(&Data[Consumed]);
        }
        Index = 0;
    }
    std::memcpy(&Buffer[Index], &Data[Consumed], Size - Consumed);
}

void FSha1Hasher::UpdateWithText(const TCHAR* Text, int32 CharCount)
{
    // Hashes the raw TCHAR bytes, so the digest depends on TCHAR's size and byte order.
    Update(reinterpret_cast<const uint8*>(Text), CharCount * int32(sizeof(TCHAR)));
}

void FSha1Hasher::Final()
{
    uint8 Bits[8];
    // The length is captured before padding, because the padding's own Update calls change Count.
    StoreBigEndian(Bits, Count[1]);
    StoreBigEndian(Bits + 4, Count[0]);

    static const uint8 Padding[64] = { 0x80 };
    const uint32 Index = (Count[0] >> 3) & 0x3F;
    // Pads to 56 bytes mod 64, leaving room for the 8-byte length: 55 buffered bytes need 1, 56
    // need 64, 60 need 60.
    const uint32 PadLength = Index < 56 ? 56 - Index : 120 - Index;
    Update(Padding, int32(PadLength));
    Update(Bits, 8);

    // Digest is filled only here; before Final, GetHash returns the zeros that Reset left.
    for (int32 Word = 0; Word < 5; ++Word)
    {
        StoreBigEndian(Digest + Word * 4, State[Word]);
    }
}

void FSha1Hasher::GetHash(uint8* OutHash) const
{
    std::memcpy(OutHash, Digest, sizeof(Digest));
}

void FSha1Hasher::DigestOf(const void* Data, int32 Size, uint8* OutHash)
{
    FSha1Hasher Hasher;
    Hasher.Update(static_cast<const uint8*>(Data), Size);
    Hasher.Final();
    Hasher.GetHash(OutHash);
}

bool operator==(const FSha1Digest& A, const FSha1Digest& B)
{
    return std::memcmp(A.Hash, B.Hash, sizeof(A.Hash)) == 0;
}

FString FSha1Digest::ToString() const
{
    static const TCHAR HexDigits[] = TEXT("0123456789abcdef");
    FString Result;
    Result.Reserve(40);
    // Two lowercase hex digits per byte, high nibble first, so 20 bytes give 40 characters.
    for (uint8 Byte : Hash)
    {
        Result.AppendChar(HexDigits[Byte >> 4]);
        Result.AppendChar(HexDigits[Byte & 0xF]);
    }
    return Result;
}

FArchive& operator<<(FArchive& Ar, FSha1Digest& Digest)
{
    Ar.Serialize(Digest.Hash, sizeof(Digest.Hash));
    return Ar;
}
