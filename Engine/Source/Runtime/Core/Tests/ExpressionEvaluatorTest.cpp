/*
 * Exercises FMath::EvalExpression, which parses text into a float out-parameter and returns
 * whether it succeeded. The cases fix operator precedence and associativity, unary signs, the "@"
 * square root and the "%" remainder, how blanks and stray characters are read, and that every
 * failure leaves the output as it was. Further tests check that deep nesting fails rather than
 * exhausting the stack, while a long flat chain still evaluates.
 */
#include "Math/MathUtility.h"

#include "Containers/String.h"

#include <gtest/gtest.h>

TEST(ExpressionEvaluator, EvaluatesWithPrecedenceAndAssociativity)
{
    struct FCase { const TCHAR* Text; float Expected; };
    // Blanks inside a number are skipped, so "1 2" reads as 12 and "  3 . 5 " as 3.5. A second
    // point ends the number, giving 1.2 for "1.2.3", and "2x3" stops at the "x" and yields 2. "%"
    // works on truncated operands and keeps the sign of the left side: 7.9%2.5 is 7%2 = 1, and
    // -7%3 is -1.
    const FCase Cases[] = {
        { TEXT("1+2*3"), 7.0f },
        { TEXT("(1+2)*3"), 9.0f },
        { TEXT("2*(3+4)"), 14.0f },
        { TEXT("8-2-1"), 5.0f },
        { TEXT("8/2/2"), 2.0f },
        { TEXT("8/2*2"), 2.0f },   // the right operand of "/" takes in the "*"
        { TEXT("2--3"), 5.0f },
        { TEXT("-2*3"), -6.0f },
        { TEXT("+4-1"), 3.0f },
        { TEXT("@16+1"), 5.0f },
        { TEXT("@(9+16)"), 5.0f },
        { TEXT("7%3"), 1.0f },
        { TEXT("-7%3"), -1.0f },
        { TEXT("7.9%2.5"), 1.0f },
        { TEXT("1 2"), 12.0f },
        { TEXT("  3 . 5 "), 3.5f },
        { TEXT("1.2.3"), 1.2f },
        { TEXT("2x3"), 2.0f },
        { TEXT("2*3x+100"), 106.0f },  // only the inner level stops at the "x"
        { TEXT(".5"), 0.5f },
        { TEXT("5."), 5.0f },
        { TEXT("2)("), 2.0f },
        { TEXT("((2))*((3))"), 6.0f },
        { TEXT("1-(2-3)"), 2.0f },
    };
    for (const FCase& C : Cases)
    {
        // The odd start value makes sure a passing case really wrote its result.
        float Value = -12345.0f;
        EXPECT_TRUE(FMath::EvalExpression(FString(C.Text), Value)) << FString(C.Text).Len();
        EXPECT_FLOAT_EQ(Value, C.Expected) << "case index " << (&C - Cases);
    }
}

TEST(ExpressionEvaluator, DigitsAccumulateInSinglePrecision)
{
    float Value = 0.0f;
    // Digits build up in a float: 16777217 is 2^24 + 1, which single precision cannot hold, so it
    // rounds to 16777216.
    ASSERT_TRUE(FMath::EvalExpression(FString(TEXT("16777217")), Value));
    EXPECT_EQ(Value, 16777216.0f);
}

TEST(ExpressionEvaluator, FailuresLeaveTheOutputUntouched)
{
    const TCHAR* Cases[] = {
        TEXT("@-4"),      // square root of a negative value
        TEXT("1/0"),      // division by zero
        TEXT("1/(2-2)"),
        TEXT("5%0.5"),    // the divisor truncates to zero
        TEXT("2+"),       // no operand after the operator
        TEXT("2*"),
        TEXT("-"),
        TEXT("(2"),       // bracket counts differ
        TEXT("2)"),
        TEXT(")2("),      // no operand at the first character
        TEXT(""),
        TEXT("   "),
        TEXT("\t1"),      // only spaces are blanks
        TEXT("x"),
        TEXT("()"),
    };
    for (const TCHAR* Text : Cases)
    {
        // The value 42 must survive every failing input, so no partial result is ever written.
        float Value = 42.0f;
        EXPECT_FALSE(FMath::EvalExpression(FString(Text), Value)) << "case index " << (&Text - Cases);
        EXPECT_EQ(Value, 42.0f) << "case index " << (&Text - Cases);
    }
}

TEST(ExpressionEvaluator, RemainderOfExtremeOperandsDoesNotTrap)
{
    struct FCase { const TCHAR* Text; bool bSucceeds; float Expected; };
    // Operands saturate to the 32-bit range instead of trapping. -2147483648 % -1, whose exact
    // quotient does not fit, gives 0, and a huge divisor of either sign saturates to a magnitude
    // above 5, leaving 5.
    const FCase Cases[] = {
        { TEXT("-2147483648%-1"), true, 0.0f },
        { TEXT("99999999999999999999%7"), true, 1.0f },   // saturates to 2147483647
        { TEXT("5%99999999999999999999"), true, 5.0f },
        { TEXT("5%-99999999999999999999"), true, 5.0f },
    };
    for (const FCase& C : Cases)
    {
        float Value = 0.0f;
        EXPECT_EQ(FMath::EvalExpression(FString(C.Text), Value), C.bSucceeds) << "case index " << (&C - Cases);
        EXPECT_EQ(Value, C.Expected) << "case index " << (&C - Cases);
    }
}

// Outside text must never exhaust the stack: nesting is bounded, and a deep expression fails.
TEST(ExpressionEvaluator, DeepNestingFailsInsteadOfOverflowing)
{
    // Builds Depth copies of Open, then "1", then Depth copies of Close; Depth 2 with "(" and ")"
    // gives "((1))".
    auto Nested = [](int32 Depth, const TCHAR* Open, const TCHAR* Close)
    {
        FString Text;
        for (int32 Index = 0; Index < Depth; ++Index)
        {
            Text += Open;
        }
        Text += TEXT("1");
        for (int32 Index = 0; Index < Depth; ++Index)
        {
            Text += Close;
        }
        return Text;
    };

    float Value = 0.0f;
    // 50 bracket levels and 51 unary minuses stay within the limit, and an odd count of minuses
    // gives -1.
    EXPECT_TRUE(FMath::EvalExpression(Nested(50, TEXT("("), TEXT(")")), Value));
    EXPECT_EQ(Value, 1.0f);
    EXPECT_TRUE(FMath::EvalExpression(Nested(51, TEXT("-"), TEXT("")), Value));
    EXPECT_EQ(Value, -1.0f);

    Value = 7.0f;
    // 200000 levels of brackets, square roots or sign-and-bracket pairs must each fail, leaving 7
    // in place.
    EXPECT_FALSE(FMath::EvalExpression(Nested(200000, TEXT("("), TEXT(")")), Value));
    EXPECT_FALSE(FMath::EvalExpression(Nested(200000, TEXT("@"), TEXT("")), Value));
    EXPECT_FALSE(FMath::EvalExpression(Nested(200000, TEXT("-("), TEXT(")")), Value));
    EXPECT_EQ(Value, 7.0f);
}

// A long flat expression is read in one pass.
TEST(ExpressionEvaluator, LongFlatExpression)
{
    // Builds "0*1*1...*1+3" with 100000 multiplications. They chain at one level, so length alone
    // must not trip the depth limit, and the value is 0 + 3 = 3.
    FString Text(TEXT("0"));
    for (int32 Index = 0; Index < 100000; ++Index)
    {
        Text += TEXT("*1");
    }
    Text += TEXT("+3");
    float Value = 0.0f;
    ASSERT_TRUE(FMath::EvalExpression(Text, Value));
    EXPECT_EQ(Value, 3.0f);
}
