// MD5 as RFC 1321 defines it: 64-byte blocks of sixteen little-endian words, four rounds of
// sixteen steps, padding with 0x80, zeros and the 64-bit little-endian bit count.
#include "Misc/SecureHash.h"

#include "Containers/StringConv.h"

#include <cstring>

namespace
{
    // Bits must be from 1 to 31, because a shift by 32 is undefined; every MD5 step uses a shift
    // between 4 and 23.
    FORCEINLINE uint32 RotateLeft(uint32 Value, uint32 Bits)
    {
        return (Value << Bits) | (Value >> (32 - Bits));
    }

    FORCEINLINE uint32 LoadLittleEndian(const uint8* Bytes)
    {
        return uint32(Bytes[0]) | (uint32(Bytes[1]) << 8) | (uint32(Bytes[2]) << 16) | (uint32(Bytes[3]) << 24);
    }

    FORCEINLINE void StoreLittleEndian(uint8* Bytes, uint32 Value)
    {
        Bytes[0] = uint8(Value);
        Bytes[1] = uint8(Value >> 8);
        Bytes[2] = uint8(Value >> 16);
        Bytes[3] = uint8(Value >> 24);
    }

// One MD5 step: it updates the variable passed as A in place, and the rotated argument order in
// each call picks which of the four variables that is.
#define VT_MD5_STEP(Func, A, B, C, D, X, S, AC) \
    A += Func(B, C, D) + (X) + uint32(AC); \
    A = RotateLeft(A, S) + B;

    // F and G are rewritten forms of (X & Y) | (~X & Z) and (X & Z) | (Y & ~Z); they give the same
    // bits with one fewer operation.
    FORCEINLINE uint32 F(uint32 X, uint32 Y, uint32 Z) { return Z ^ (X & (Y ^ Z)); }
    FORCEINLINE uint32 G(uint32 X, uint32 Y, uint32 Z) { return Y ^ (Z & (X ^ Y)); }
    FORCEINLINE uint32 H(uint32 X, uint32 Y, uint32 Z) { return X ^ Y ^ Z; }
    FORCEINLINE uint32 I(uint32 X, uint32 Y, uint32 Z) { return Y ^ (X | ~Z); }

    // Mixes one 64-byte block into the four state words. The block is read as sixteen
    // little-endian words byte by byte, so it needs no alignment.
    void Md5Transform(uint32* State, const uint8* Block)
    {
        uint32 X[16];
        for (int32 Index = 0; Index < 16; ++Index)
        {
            X[Index] = LoadLittleEndian(Block + Index * 4);
        }

        uint32 A = State[0];
        uint32 B = State[1];
        uint32 C = State[2];
        uint32 D = State[3];

        VT_MD5_STEP(F, A, B, C, D, X[0], 7, 0xd76aa478)
        VT_MD5_STEP(F, D, A, B, C, X[1], 12, 0xe8c7b756)
        VT_MD5_STEP(F, C, D, A, B, X[2], 17, 0x242070db)
        VT_MD5_STEP(F, B, C, D, A, X[3], 22, 0xc1bdceee)
        VT_MD5_STEP(F, A, B, C, D, X[4], 7, 0xf57c0faf)
        VT_MD5_STEP(F, D, A, B, C, X[5], 12, 0x4787c62a)
        VT_MD5_STEP(F, C, D, A, B, X[6], 17, 0xa8304613)
        VT_MD5_STEP(F, B, C, D, A, X[7], 22, 0xfd469501)
        VT_MD5_STEP(F, A, B, C, D, X[8], 7, 0x698098d8)
        VT_MD5_STEP(F, D, A, B, C, X[9], 12, 0x8b44f7af)
        VT_MD5_STEP(F, C, D, A, B, X[10], 17, 0xffff5bb1)
        VT_MD5_STEP(F, B, C, D, A, X[11], 22, 0x895cd7be)
        VT_MD5_STEP(F, A, B, C, D, X[12], 7, 0x6b901122)
        VT_MD5_STEP(F, D, A, B, C, X[13], 12, 0xfd987193)
        VT_MD5_STEP(F, C, D, A, B, X[14], 17, 0xa679438e)
        VT_MD5_STEP(F, B, C, D, A, X[15], 22, 0x49b40821)

        VT_MD5_STEP(G, A, B, C, D, X[1], 5, 0xf61e2562)
        VT_MD5_STEP(G, D, A, B, C, X[6], 9, 0xc040b340)
        VT_MD5_STEP(G, C, D, A, B, X[11], 14, 0x265e5a51)
        VT_MD5_STEP(G, B, C, D, A, X[0], 20, 0xe9b6c7aa)
        VT_MD5_STEP(G, A, B, C, D, X[5], 5, 0xd62f105d)
        VT_MD5_STEP(G, D, A, B, C, X[10], 9, 0x02441453)
        VT_MD5_STEP(G, C, D, A, B, X[15], 14, 0xd8a1e681)
        VT_MD5_STEP(G, B, C, D, A, X[4], 20, 0xe7d3fbc8)
        VT_MD5_STEP(G, A, B, C, D, X[9], 5, 0x21e1cde6)
        VT_MD5_STEP(G, D, A, B, C, X[14], 9, 0xc33707d6)
        VT_MD5_STEP(G, C, D, A, B, X[3], 14, 0xf4d50d87)
        VT_MD5_STEP(G, B, C, D, A, X[8], 20, 0x455a14ed)
        VT_MD5_STEP(G, A, B, C, D, X[13], 5, 0xa9e3e905)
        VT_MD5_STEP(G, D, A, B, C, X[2], 9, 0xfcefa3f8)
        VT_MD5_STEP(G, C, D, A, B, X[7], 14, 0x676f02d9)
        VT_MD5_STEP(G, B, C, D, A, X[12], 20, 0x8d2a4c8a)

        VT_MD5_STEP(H, A, B, C, D, X[5], 4, 0xfffa3942)
        VT_MD5_STEP(H, D, A, B, C, X[8], 11, 0x8771f681)
        VT_MD5_STEP(H, C, D, A, B, X[11], 16, 0x6d9d6122)
        VT_MD5_STEP(H, B, C, D, A, X[14], 23, 0xfde5380c)
        VT_MD5_STEP(H, A, B, C, D, X[1], 4, 0xa4beea44)
        VT_MD5_STEP(H, D, A, B, C, X[4], 11, 0x4bdecfa9)
        VT_MD5_STEP(H, C, D, A, B, X[7], 16, 0xf6bb4b60)
        VT_MD5_STEP(H, B, C, D, A, X[10], 23, 0xbebfbc70)
        VT_MD5_STEP(H, A, B, C, D, X[13], 4, 0x289b7ec6)
        VT_MD5_STEP(H, D, A, B, C, X[0], 11, 0xeaa127fa)
        VT_MD5_STEP(H, C, D, A, B, X[3], 16, 0xd4ef3085)
        VT_MD5_STEP(H, B, C, D, A, X[6], 23, 0x04881d05)
        VT_MD5_STEP(H, A, B, C, D, X[9], 4, 0xd9d4d039)
        VT_MD5_STEP(H, D, A, B, C, X[12], 11, 0xe6db99e5)
        VT_MD5_STEP(H, C, D, A, B, X[15], 16, 0x1fa27cf8)
        VT_MD5_STEP(H, B, C, D, A, X[2], 23, 0xc4ac5665)

        VT_MD5_STEP(I, A, B, C, D, X[0], 6, 0xf4292244)
        VT_MD5_STEP(I, D, A, B, C, X[7], 10, 0x432aff97)
        VT_MD5_STEP(I, C, D, A, B, X[14], 15, 0xab9423a7)
        VT_MD5_STEP(I, B, C, D, A, X[5], 21, 0xfc93a039)
        VT_MD5_STEP(I, A, B, C, D, X[12], 6, 0x655b59c3)
        VT_MD5_STEP(I, D, A, B, C, X[3], 10, 0x8f0ccc92)
        VT_MD5_STEP(I, C, D, A, B, X[10], 15, 0xffeff47d)
        VT_MD5_STEP(I, B, C, D, A, X[1], 21, 0x85845dd1)
        VT_MD5_STEP(I, A, B, C, D, X[8], 6, 0x6fa87e4f)
        VT_MD5_STEP(I, D, A, B, C, X[15], 10, 0xfe2ce6e0)
        VT_MD5_STEP(I, C, D, A, B, X[6], 15, 0xa3014314)
        VT_MD5_STEP(I, B, C, D, A, X[13], 21, 0x4e0811a1)
        VT_MD5_STEP(I, A, B, C, D, X[4], 6, 0xf7537e82)
        VT_MD5_STEP(I, D, A, B, C, X[11], 10, 0xbd3af235)
        VT_MD5_STEP(I, C, D, A, B, X[2], 15, 0x2ad7d2bb)
        VT_MD5_STEP(I, B, C, D, A, X[9], 21, 0xeb86d391)

        State[0] += A;
        State[1] += B;
        State[2] += C;
        State[3] += D;
    }

#undef VT_MD5_STEP
}

// Count holds the message length in bits as a 64-bit number, low word first.
FMd5Hasher::FMd5Hasher()
{
    Count[0] = 0;
    Count[1] = 0;
    State[0] = 0x67452301;
    State[1] = 0xefcdab89;
    State[2] = 0x98badcfe;
    State[3] = 0x10325476;
    std::memset(Buffer, 0, sizeof(Buffer));
}

void FMd5Hasher::Update(const uint8* Input, int32 InputLength)
{
    if (InputLength <= 0)
    {
        return;
    }
    const uint32 Length = uint32(InputLength);
    // The number of bytes already waiting in Buffer: the bit count divided by 8, modulo 64.
    uint32 Index = (Count[0] >> 3) & 0x3F;

    const uint32 OldLow = Count[0];
    // Adds the length in bits, with a carry into the high word. Length >> 29 supplies the bits
    // that Length << 3 shifts out, so 0x20000000 bytes add 0 to the low word and 1 to the high
    // word.
    Count[0] += Length << 3;
    if (Count[0] < OldLow)
    {
        ++Count[1];
    }
    Count[1] += Length >> 29;

    // With 60 bytes buffered and 10 arriving, 4 bytes complete the buffered block, the loop finds
    // no further whole block, and the last 6 bytes start a new buffer.
    const uint32 PartLength = 64 - Index;
    uint32 Consumed = 0;
    if (Length >= PartLength)
    {
        std::memcpy(&Buffer[Index], Input, PartLength);
        Md5Transform(State, Buffer);
        // Whole blocks are hashed straight from Input without copying.
        for (Consumed = PartLength; Consumed + 63 < Length; Consumed += 64)
        {
            Md5Transform(State, &Input[Consumed]);
        }
        Index = 0;
    }
    // Keeps the remainder, fewer than 64 bytes, for the next call or for Final.
    std::memcpy(&Buffer[Index], &Input[Consumed], Length - Consumed);
}

void FMd5Hasher::Final(uint8* OutDigest)
{
    uint8 Bits[8];
    // The length is captured before padding, because the padding Update calls advance Count.
    StoreLittleEndian(Bits, Count[0]);
    StoreLittleEndian(Bits + 4, Count[1]);

    static const uint8 Padding[64] = { 0x80 };
    const uint32 Index = (Count[0] >> 3) & 0x3F;
    // Pads so that 56 bytes of the block are used before the 8-byte length. For example, 55
    // buffered bytes take 1 padding byte, 56 take a full 64, and the length then ends the block
    // exactly.
    const uint32 PadLength = Index < 56 ? 56 - Index : 120 - Index;
    Update(Padding, int32(PadLength));
    Update(Bits, 8);

    for (int32 Word = 0; Word < 4; ++Word)
    {
        StoreLittleEndian(OutDigest + Word * 4, State[Word]);
    }
    // Afterwards the state is all zeros rather than the starting values, so hashing again needs a
    // new hasher.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

// Hashes the narrow conversion of Text, not its wide characters, and spells the digest as 32
// lowercase hex digits, with the high nibble of each byte first.
FString FMd5Hasher::HashNarrowString(const TCHAR* Text)
{
    const FWideToAnsi Narrow(Text);
    FMd5Hasher Hasher;
    Hasher.Update(reinterpret_cast<const uint8*>(Narrow.Get()), Narrow.Length());
    uint8 Digest[16];
    Hasher.Final(Digest);

    static const TCHAR HexDigits[] = TEXT("0123456789abcdef");
    FString Result;
    Result.Reserve(32);
    for (uint8 Byte : Digest)
    {
        Result.AppendChar(HexDigits[Byte >> 4]);
        Result.AppendChar(HexDigits[Byte & 0xF]);
    }
    return Result;
}
