// A signed 256-bit integer: eight 32-bit words, least significant first, two's complement
// (bit 31 of the last word is the sign). A plain 32-byte value: no allocation.
#pragma once

#include "CoreTypes.h"

class FBigInt256
{
public:
    static constexpr int32 NumWords = 8;
    static constexpr int32 NumBits = 256;

    // Zero.
    constexpr FBigInt256()
        : Words{}
    {
    }

    // The value sign-extended to 256 bits.
    constexpr FBigInt256(int64 Value)
        : Words{ uint32(uint64(Value)), uint32(uint64(Value) >> 32) }
    {
        const uint32 Extension = Value < 0 ? 0xFFFFFFFFu : 0u;
        for (int32 Index = 2; Index < NumWords; ++Index)
        {
            Words[Index] = Extension;
        }
    }

    // The eight words, least significant first.
    explicit FBigInt256(const uint32* InWords);

    // The process-wide one.
    static const FBigInt256& One();

    uint32 GetWord(int32 Index) const { return Words[Index]; }
    const uint32* GetWords() const { return Words; }

    bool IsNegative() const { return (Words[NumWords - 1] & 0x80000000u) != 0; }
    bool IsZero() const;

    // Two's-complement negation in place: every word inverted, then one added with carry.
    void Negate();

    // Sums and differences wrap modulo 2^256.
    void Add(const FBigInt256& Other);
    void Subtract(const FBigInt256& Other);

    // Shifts the 256 bits; bits shifted out are lost, zeros come in (also at the top, so a
    // right shift does not keep the sign). Counts of 256 or more leave zero.
    void ShiftLeft(int32 Bits);
    void ShiftRight(int32 Bits);

    // This becomes the quotient and OutRemainder the remainder. The quotient's sign is the
    // product of the operands' signs; the remainder is the magnitude left over, except when
    // the divisor's magnitude exceeds the dividend's, where it is the dividend unchanged.
    // Division by zero answers false and leaves the quotient zero, the remainder the dividend.
    bool DivideWithRemainder(const FBigInt256& Divisor, FBigInt256& OutRemainder);

    friend bool operator==(const FBigInt256& A, const FBigInt256& B);
    friend bool operator!=(const FBigInt256& A, const FBigInt256& B) { return !(A == B); }
    // Signed order.
    friend bool operator<(const FBigInt256& A, const FBigInt256& B) { return Compare(A, B) < 0; }
    friend bool operator<=(const FBigInt256& A, const FBigInt256& B) { return Compare(A, B) <= 0; }
    friend bool operator>(const FBigInt256& A, const FBigInt256& B) { return Compare(A, B) > 0; }
    friend bool operator>=(const FBigInt256& A, const FBigInt256& B) { return Compare(A, B) >= 0; }

    // Negative, zero or positive as A is below, equal to or above B in signed order.
    static int32 Compare(const FBigInt256& A, const FBigInt256& B);

private:
    uint32 Words[NumWords];
};
