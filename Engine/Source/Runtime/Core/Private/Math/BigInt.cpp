// Division works on magnitudes held as unsigned 256-bit values, so the magnitude of the most
// negative number (2^255) is exact; the quotient's sign is applied at the end.
#include "Math/BigInt.h"

namespace
{
    // Unsigned order of the 256 bits, scanned from the most significant word down.
    int32 CompareUnsigned(const FBigInt256& A, const FBigInt256& B)
    {
        for (int32 Index = FBigInt256::NumWords - 1; Index >= 0; --Index)
        {
            const uint32 WordA = A.GetWord(Index);
            const uint32 WordB = B.GetWord(Index);
            if (WordA != WordB)
            {
                return WordA < WordB ? -1 : 1;
            }
        }
        return 0;
    }

    FBigInt256 Magnitude(const FBigInt256& Value)
    {
        FBigInt256 Result = Value;
        if (Result.IsNegative())
        {
            Result.Negate();
        }
        return Result;
    }

    bool IsTopBitSet(const FBigInt256& Value)
    {
        return Value.IsNegative();
    }
}

FBigInt256::FBigInt256(const uint32* InWords)
{
    // Reads exactly NumWords words; InWords[0] becomes the least significant word, the one Add and
    // Subtract start from.
    for (int32 Index = 0; Index < NumWords; ++Index)
    {
        Words[Index] = InWords[Index];
    }
}

const FBigInt256& FBigInt256::One()
{
    static const FBigInt256 Value(1);
    return Value;
}

bool FBigInt256::IsZero() const
{
    for (uint32 Word : Words)
    {
        if (Word != 0)
        {
            return false;
        }
    }
    return true;
}

void FBigInt256::Negate()
{
    for (uint32& Word : Words)
    {
        // Two's complement: invert, then add one; zero stays zero because the carry out of the top
        // word is dropped.
        Word = ~Word;
    }
    Add(One());
}

void FBigInt256::Add(const FBigInt256& Other)
{
    uint64 Carry = 0;
    for (int32 Index = 0; Index < NumWords; ++Index)
    {
        const uint64 Sum = uint64(Words[Index]) + uint64(Other.Words[Index]) + Carry;
        Words[Index] = uint32(Sum);
        // The carry out of the top word is discarded, so addition wraps modulo 2^256.
        Carry = Sum >> 32;
    }
}

void FBigInt256::Subtract(const FBigInt256& Other)
{
    uint64 Borrow = 0;
    for (int32 Index = 0; Index < NumWords; ++Index)
    {
        // On underflow the 64-bit difference wraps and sets bit 32: 0 - 1 - 0 gives word
        // 0xFFFFFFFF and borrow 1. The borrow out of the top word is dropped.
        const uint64 Difference = uint64(Words[Index]) - uint64(Other.Words[Index]) - Borrow;
        Words[Index] = uint32(Difference);
        Borrow = (Difference >> 32) & 1;
    }
}

void FBigInt256::ShiftLeft(int32 Bits)
{
    if (Bits <= 0)
    {
        return;
    }
    if (Bits >= NumBits)
    {
        *this = FBigInt256();
        return;
    }
    const int32 WordShift = Bits / 32;
    const int32 BitShift = Bits % 32;
    // Walks from the top word down so each source word, at or below Index, is read before it is
    // overwritten. Example: Bits 40 gives WordShift 1 and BitShift 8, so word i = (w[i-1] << 8) |
    // (w[i-2] >> 24).
    for (int32 Index = NumWords - 1; Index >= 0; --Index)
    {
        const int32 Source = Index - WordShift;
        uint32 Word = 0;
        if (Source >= 0)
        {
            Word = Words[Source] << BitShift;
            // Skipped when BitShift is 0, because shifting a 32-bit value by 32 is undefined in
            // C++.
            if (BitShift != 0 && Source > 0)
            {
                Word |= Words[Source - 1] >> (32 - BitShift);
            }
        }
        Words[Index] = Word;
    }
}

void FBigInt256::ShiftRight(int32 Bits)
{
    if (Bits <= 0)
    {
        return;
    }
    if (Bits >= NumBits)
    {
        *this = FBigInt256();
        return;
    }
    const int32 WordShift = Bits / 32;
    const int32 BitShift = Bits % 32;
    // Runs low to high for the same reason as ShiftLeft; vacated high bits are filled with zeros,
    // so this is a logical shift that does not extend the sign.
    for (int32 Index = 0; Index < NumWords; ++Index)
    {
        const int32 Source = Index + WordShift;
        uint32 Word = 0;
        if (Source < NumWords)
        {
            Word = Words[Source] >> BitShift;
            if (BitShift != 0 && Source + 1 < NumWords)
            {
                Word |= Words[Source + 1] << (32 - BitShift);
            }
        }
        Words[Index] = Word;
    }
}

bool FBigInt256::DivideWithRemainder(const FBigInt256& Divisor, FBigInt256& OutRemainder)
{
    if (Divisor.IsZero())
    {
        // Division by zero leaves a zero quotient, hands back the dividend as the remainder and
        // returns false.
        OutRemainder = *this;
        *this = FBigInt256();
        return false;
    }

    const bool bNegativeQuotient = IsNegative() != Divisor.IsNegative();
    FBigInt256 Remaining = Magnitude(*this);
    FBigInt256 Shifted = Magnitude(Divisor);

    // When the divisor's magnitude exceeds the dividend's, the quotient is zero and the remainder
    // is the dividend with its sign unchanged.
    if (CompareUnsigned(Shifted, Remaining) > 0)
    {
        OutRemainder = *this;
        *this = FBigInt256();
        return true;
    }

    // Line the divisor up under the highest bits of the dividend, then take it off one bit
    // position at a time on the way back down.
    FBigInt256 Mask = One();
    // Stops before the divisor's top bit would be shifted out or before it would pass the
    // remainder. Example 13 / 3: Shifted goes 3, 6, 12 with Mask 1, 2, 4, and 24 exceeds 13.
    while (!IsTopBitSet(Shifted))
    {
        FBigInt256 Next = Shifted;
        Next.ShiftLeft(1);
        if (CompareUnsigned(Next, Remaining) > 0)
        {
            break;
        }
        Shifted = Next;
        Mask.ShiftLeft(1);
    }

    FBigInt256 Quotient;
    while (!Mask.IsZero())
    {
        // Continuing 13 / 3: 12 is taken off leaving 1 and adding 4 to the quotient; 6 and 3 do
        // not fit, so the quotient is 4 and the remainder 1.
        if (CompareUnsigned(Remaining, Shifted) >= 0)
        {
            Remaining.Subtract(Shifted);
            Quotient.Add(Mask);
        }
        Shifted.ShiftRight(1);
        Mask.ShiftRight(1);
    }

    // Only the quotient gets a sign, so it truncates toward zero: -13 / 3 gives -4, and the
    // remainder is the magnitude 1.
    if (bNegativeQuotient)
    {
        Quotient.Negate();
    }
    *this = Quotient;
    OutRemainder = Remaining;
    return true;
}

bool operator==(const FBigInt256& A, const FBigInt256& B)
{
    // Equal values have the same bit pattern, so the unsigned scan serves signed values too.
    return CompareUnsigned(A, B) == 0;
}

int32 FBigInt256::Compare(const FBigInt256& A, const FBigInt256& B)
{
    const bool bNegativeA = A.IsNegative();
    if (bNegativeA != B.IsNegative())
    {
        return bNegativeA ? -1 : 1;
    }
    // With equal signs the two's-complement words order like unsigned ones.
    return CompareUnsigned(A, B);
}
