// The signed 256-bit integer: order, negation, sums, shifts and division, checked against
// the compiler's 128-bit integers where the values fit and against the identity
// quotient * divisor + remainder == dividend (with a multiplication of the test's own) where
// they do not.
#include "CoreTestHelpers.h"

#include "Math/BigInt.h"

#include <random>

namespace
{
    // The compiler's 128-bit integers serve as the reference wherever a value fits in them.
    typedef unsigned __int128 uint128;
    typedef __int128 int128;

    // Sign-extends a 128-bit value to 256 bits.
    FBigInt256 FromInt128(int128 Value)
    {
        // Word 0 is the least significant. For example, -1 gives every word `0xFFFFFFFF`, and 2^64
        // gives word 2 = 1 with the upper four words 0.
        uint32 Words[8];
        const uint128 Bits = uint128(Value);
        for (int32 Index = 0; Index < 4; ++Index)
        {
            Words[Index] = uint32(Bits >> (32 * Index));
        }
        for (int32 Index = 4; Index < 8; ++Index)
        {
            Words[Index] = Value < 0 ? 0xFFFFFFFFu : 0u;
        }
        return FBigInt256(Words);
    }

    // The upper words stay zero, so a value with bit 127 set becomes a positive 256-bit value
    // rather than a negative one.
    FBigInt256 FromUnsigned128(uint128 Value)
    {
        uint32 Words[8] = {};
        for (int32 Index = 0; Index < 4; ++Index)
        {
            Words[Index] = uint32(Value >> (32 * Index));
        }
        return FBigInt256(Words);
    }

    // The low 128 bits.
    uint128 Low128(const FBigInt256& Value)
    {
        // Walks from word 3 down, shifting what it has up by 32 each time, so word 0 ends in the
        // lowest bits.
        uint128 Result = 0;
        for (int32 Index = 3; Index >= 0; --Index)
        {
            Result = (Result << 32) | Value.GetWord(Index);
        }
        return Result;
    }

    bool FitsInt128(const FBigInt256& Value)
    {
        // A value fits when words 4 to 7 all repeat the sign of bit 127. For example, 2^127 has
        // word 3 = `0x80000000` but word 4 = 0, so it does not fit as a signed 128-bit value.
        const uint32 Extension = (Value.GetWord(3) & 0x80000000u) ? 0xFFFFFFFFu : 0u;
        for (int32 Index = 4; Index < 8; ++Index)
        {
            if (Value.GetWord(Index) != Extension)
            {
                return false;
            }
        }
        return true;
    }

    // Schoolbook product modulo 2^256, independent of the type under test.
    FBigInt256 MultiplyWrapping(const FBigInt256& A, const FBigInt256& B)
    {
        // Only products with I + J < 8 are formed, and the carry out of word 7 is dropped, giving
        // the product modulo 2^256. Each cell is at most (2^32-1)^2 + 2(2^32-1) = 2^64 - 1, so it
        // fits in a `uint64`.
        uint32 Result[8] = {};
        for (int32 I = 0; I < 8; ++I)
        {
            uint64 Carry = 0;
            for (int32 J = 0; I + J < 8; ++J)
            {
                const uint64 Cell = uint64(A.GetWord(I)) * B.GetWord(J) + Result[I + J] + Carry;
                Result[I + J] = uint32(Cell);
                Carry = Cell >> 32;
            }
        }
        return FBigInt256(Result);
    }

    FBigInt256 RandomPositive(std::mt19937_64& Random, int32 Bits)
    {
        // The right shift brings in zeros from the top, as `Shifts` checks. Adding `Top` to a
        // value below it sets that bit with no carry, since the bit was clear. For Bits = 1, the
        // shift leaves 0 or 1 and a 0 becomes 1, so the result is never zero and is safe as a
        // divisor.
        uint32 Words[8] = {};
        for (int32 Index = 0; Index < 8; ++Index)
        {
            Words[Index] = uint32(Random());
        }
        FBigInt256 Value(Words);
        // Keep Bits bits (at most 255, so the value stays positive), the top one set.
        Value.ShiftRight(256 - Bits);
        uint32 TopBit[8] = {};
        TopBit[(Bits - 1) / 32] = 1u << ((Bits - 1) % 32);
        FBigInt256 Top(TopBit);
        if (FBigInt256::Compare(Value, Top) < 0)
        {
            Value.Add(Top);
        }
        return Value;
    }

    // Only bit 255 set: -2^255, the most negative value.
    FBigInt256 MinValue()
    {
        uint32 Words[8] = {};
        Words[7] = 0x80000000u;
        return FBigInt256(Words);
    }

    // All bits but bit 255: 2^255 - 1, the largest value.
    FBigInt256 MaxValue()
    {
        uint32 Words[8];
        for (uint32& Word : Words)
        {
            Word = 0xFFFFFFFFu;
        }
        Words[7] = 0x7FFFFFFFu;
        return FBigInt256(Words);
    }
}

TEST(BigInt, ConstructionSignExtends)
{
    // A negative 32-bit argument fills all eight words, so construction sign-extends.
    const FBigInt256 MinusOne(-1);
    for (int32 Index = 0; Index < 8; ++Index)
    {
        EXPECT_EQ(MinusOne.GetWord(Index), 0xFFFFFFFFu);
    }
    EXPECT_TRUE(MinusOne.IsNegative());
    EXPECT_TRUE(FBigInt256().IsZero());
    EXPECT_EQ(FBigInt256::One(), FBigInt256(1));

    // A 64-bit value splits into word 0 (low half) and word 1 (high half); word 2 stays 0 because
    // the value is positive.
    const FBigInt256 Value(int64(0x123456789ABCDEF0));
    EXPECT_EQ(Value.GetWord(0), 0x9ABCDEF0u);
    EXPECT_EQ(Value.GetWord(1), 0x12345678u);
    EXPECT_EQ(Value.GetWord(2), 0u);
    EXPECT_FALSE(Value.IsNegative());
}

TEST(BigInt, SignedOrder)
{
    // The values straddle the 32-, 64- and 100-bit boundaries with both signs, so comparisons must
    // decide on different words. Every pair is checked against the native operators.
    const int128 Values[] = {
        0, 1, -1, -2, 2, int128(1) << 64, -(int128(1) << 64), (int128(1) << 100) + 5, -(int128(1) << 100) - 5,
        int128(0xFFFFFFFFu), int128(0x100000000ull), -int128(0xFFFFFFFFu),
    };
    for (int128 A : Values)
    {
        for (int128 B : Values)
        {
            const FBigInt256 BigA = FromInt128(A);
            const FBigInt256 BigB = FromInt128(B);
            EXPECT_EQ(BigA < BigB, A < B);
            EXPECT_EQ(BigA <= BigB, A <= B);
            EXPECT_EQ(BigA > BigB, A > B);
            EXPECT_EQ(BigA >= BigB, A >= B);
            EXPECT_EQ(BigA == BigB, A == B);
            EXPECT_EQ(BigA != BigB, A != B);
        }
    }
    // Beyond 128 bits: the extremes and a difference only in the top word.
    EXPECT_LT(MinValue(), FBigInt256(-1));
    EXPECT_LT(MinValue(), MaxValue());
    EXPECT_GT(MaxValue(), FromInt128((int128(1) << 126)));
    // The two values differ only in word 7, so the comparison must reach the top word.
    uint32 HighWords[8] = { 0, 0, 0, 0, 0, 0, 0, 1 };
    uint32 HigherWords[8] = { 0, 0, 0, 0, 0, 0, 0, 2 };
    EXPECT_LT(FBigInt256(HighWords), FBigInt256(HigherWords));
}

TEST(BigInt, NegateAddSubtract)
{
    // A fixed seed makes every run draw the same operands.
    std::mt19937_64 Random(116);
    for (int32 Round = 0; Round < 500; ++Round)
    {
        // Operands below 2^126 so that sums and differences stay inside int128.
        const int128 A = int128((uint128(Random()) << 64 | Random()) >> 2) * ((Round & 1) ? -1 : 1);
        const int128 B = int128((uint128(Random()) << 64 | Random()) >> (2 + Round % 100)) * ((Round & 2) ? -1 : 1);

        FBigInt256 Negated = FromInt128(A);
        Negated.Negate();
        ASSERT_EQ(Negated, FromInt128(-A));

        FBigInt256 Sum = FromInt128(A);
        Sum.Add(FromInt128(B));
        ASSERT_EQ(Sum, FromInt128(A + B));

        FBigInt256 Difference = FromInt128(A);
        Difference.Subtract(FromInt128(B));
        ASSERT_EQ(Difference, FromInt128(A - B));
    }

    FBigInt256 Zero;
    Zero.Negate();
    EXPECT_TRUE(Zero.IsZero());
    // The most negative value is its own negation.
    FBigInt256 Min = MinValue();
    Min.Negate();
    EXPECT_EQ(Min, MinValue());

    // Sums wrap at 2^256 and carries run through every word.
    FBigInt256 Wrapped(-1);
    Wrapped.Add(FBigInt256(1));
    EXPECT_TRUE(Wrapped.IsZero());
    // Adding 1 to the largest value carries into bit 255 and gives the most negative value;
    // subtracting 1 from it borrows back.
    FBigInt256 Overflow = MaxValue();
    Overflow.Add(FBigInt256(1));
    EXPECT_EQ(Overflow, MinValue());
    FBigInt256 Borrowed = MinValue();
    Borrowed.Subtract(FBigInt256(1));
    EXPECT_EQ(Borrowed, MaxValue());
}

TEST(BigInt, Shifts)
{
    // The distinct nibbles show any misplaced bit after a shift.
    const uint128 Value = (uint128(0x0123456789ABCDEFull) << 64) | 0xFEDCBA9876543210ull;
    for (int32 Bits : { 0, 1, 5, 31, 32, 33, 64, 100, 127 })
    {
        FBigInt256 Left = FromUnsigned128(Value);
        Left.ShiftLeft(Bits);
        // Shift back down to compare the low 128 bits with the native shift.
        EXPECT_EQ(Low128(Left), Value << Bits) << Bits;
        // Shifting left by up to 127 keeps every bit within 256, so shifting back must restore the
        // value exactly.
        FBigInt256 RoundTrip = Left;
        RoundTrip.ShiftRight(Bits);
        EXPECT_EQ(RoundTrip, FromUnsigned128(Value)) << Bits;

        FBigInt256 Right = FromUnsigned128(Value);
        Right.ShiftRight(Bits);
        EXPECT_EQ(Low128(Right), Value >> Bits) << Bits;
    }

    // 1 shifted left by 255 sets only the sign bit; one more shift pushes it out, leaving zero.
    FBigInt256 Top(1);
    Top.ShiftLeft(255);
    EXPECT_EQ(Top, MinValue());
    Top.ShiftLeft(1);
    EXPECT_TRUE(Top.IsZero());

    // Shifting by the full width clears every bit.
    FBigInt256 All(-1);
    All.ShiftRight(256);
    EXPECT_TRUE(All.IsZero());
    // The right shift is logical: -1 shifted by 1 clears the sign bit and gives the largest value,
    // not -1.
    FBigInt256 Logical(-1);
    Logical.ShiftRight(1);
    EXPECT_EQ(Logical, MaxValue());
}

TEST(BigInt, DivisionTable)
{
    struct FCase
    {
        int64 Dividend;
        int64 Divisor;
        int64 Quotient;
        int64 Remainder;
    };
    // Each row lists dividend, divisor, quotient and remainder. For example, 2^63 - 1 divided by
    // 2^32 gives 2^31 - 1, with the low word `0xFFFFFFFF` left over.
    const FCase Cases[] = {
        { 7, 2, 3, 1 },
        { 1, 2, 0, 1 },
        { 0, 5, 0, 0 },
        { 5, 5, 1, 0 },
        { 6, 3, 2, 0 },
        { 1000000007, 1, 1000000007, 0 },
        { int64(0x7FFFFFFFFFFFFFFF), 0x100000000ll, 0x7FFFFFFF, 0xFFFFFFFF },
        // Negative operands: the quotient takes the sign of the product, the remainder is the
        // magnitude left over...
        { -7, 2, -3, 1 },
        { 7, -2, -3, 1 },
        { -7, -2, 3, 1 },
        { -6, 3, -2, 0 },
        // ...except when the divisor is the larger, where the remainder is the dividend.
        { -1, 2, 0, -1 },
        { 1, -2, 0, 1 },
        { -3, -4, 0, -3 },
    };
    for (const FCase& Case : Cases)
    {
        // `DivideWithRemainder` turns its receiver from dividend into quotient. The remainder
        // starts at 12345 to show it is overwritten, not added to.
        FBigInt256 Quotient(Case.Dividend);
        FBigInt256 Remainder(12345);
        EXPECT_TRUE(Quotient.DivideWithRemainder(FBigInt256(Case.Divisor), Remainder));
        EXPECT_EQ(Quotient, FBigInt256(Case.Quotient)) << Case.Dividend << " / " << Case.Divisor;
        EXPECT_EQ(Remainder, FBigInt256(Case.Remainder)) << Case.Dividend << " % " << Case.Divisor;
    }
}

TEST(BigInt, DivisionMatchesNativeWithin128Bits)
{
    std::mt19937_64 Random(2116);
    for (int32 Round = 0; Round < 2000; ++Round)
    {
        // Shifting right by 1 to 127 keeps both values below 2^127, so they are positive when read
        // as signed, and varies their sizes widely.
        const uint128 Dividend = ((uint128(Random()) << 64) | Random()) >> (1 + Random() % 127);
        uint128 Divisor = ((uint128(Random()) << 64) | Random()) >> (1 + Random() % 127);
        // A zero divisor becomes 1, since division by zero is refused (checked separately) and
        // natively has no defined result.
        if (Divisor == 0)
        {
            Divisor = 1;
        }
        FBigInt256 Quotient = FromUnsigned128(Dividend);
        FBigInt256 Remainder;
        ASSERT_TRUE(Quotient.DivideWithRemainder(FromUnsigned128(Divisor), Remainder));
        // Comparing `Low128` with the native results only means something if no part of either
        // value lies above 128 bits.
        ASSERT_TRUE(FitsInt128(Quotient) && FitsInt128(Remainder));
        ASSERT_EQ(Low128(Quotient), Dividend / Divisor) << Round;
        ASSERT_EQ(Low128(Remainder), Dividend % Divisor) << Round;
    }
}

TEST(BigInt, DivisionIdentityBeyond128Bits)
{
    std::mt19937_64 Random(1321);
    for (int32 Round = 0; Round < 500; ++Round)
    {
        // Dividends take 129 to 255 bits, beyond `int128`. Divisors take 1 to 255 bits and are
        // never zero because their top bit is set.
        const FBigInt256 Dividend = RandomPositive(Random, 129 + int32(Random() % 127));
        const FBigInt256 Divisor = RandomPositive(Random, 1 + int32(Random() % 255));
        FBigInt256 Quotient = Dividend;
        FBigInt256 Remainder;
        ASSERT_TRUE(Quotient.DivideWithRemainder(Divisor, Remainder));

        // The remainder must be in [0, divisor) and satisfy quotient * divisor + remainder =
        // dividend. The product is at most the dividend, below 2^255, so the wrapping
        // multiplication is exact here.
        ASSERT_FALSE(Remainder.IsNegative());
        ASSERT_LT(Remainder, Divisor);
        FBigInt256 Rebuilt = MultiplyWrapping(Quotient, Divisor);
        Rebuilt.Add(Remainder);
        ASSERT_EQ(Rebuilt, Dividend) << Round;
    }

    // The extremes: the largest value by one and by itself, the most negative by one and two.
    struct FExtreme
    {
        FBigInt256 Dividend;
        FBigInt256 Divisor;
        FBigInt256 Quotient;
        FBigInt256 Remainder;
    };
    // (2^255 - 1) shifted right by 1 is 2^254 - 1, which is the largest value divided by 2, with
    // remainder 1.
    FBigInt256 HalfMax = MaxValue();
    HalfMax.ShiftRight(1);
    // -2^254.
    FBigInt256 HalfMin = MinValue();
    HalfMin.ShiftRight(1);
    HalfMin.Negate();
    const FExtreme Extremes[] = {
        { MaxValue(), FBigInt256(1), MaxValue(), FBigInt256() },
        { MaxValue(), MaxValue(), FBigInt256(1), FBigInt256() },
        { MaxValue(), FBigInt256(2), HalfMax, FBigInt256(1) },
        { MinValue(), FBigInt256(1), MinValue(), FBigInt256() },
        { MinValue(), FBigInt256(2), HalfMin, FBigInt256() },
    };
    for (const FExtreme& Case : Extremes)
    {
        FBigInt256 Quotient = Case.Dividend;
        FBigInt256 Remainder;
        EXPECT_TRUE(Quotient.DivideWithRemainder(Case.Divisor, Remainder));
        EXPECT_EQ(Quotient, Case.Quotient);
        EXPECT_EQ(Remainder, Case.Remainder);
    }
}

TEST(BigInt, DivisionByZeroIsRefused)
{
    // A zero divisor makes the call return false, leave the quotient zero and put the dividend,
    // 42, in the remainder.
    FBigInt256 Quotient(42);
    FBigInt256 Remainder;
    EXPECT_FALSE(Quotient.DivideWithRemainder(FBigInt256(), Remainder));
    EXPECT_TRUE(Quotient.IsZero());
    EXPECT_EQ(Remainder, FBigInt256(42));
}
