// FMath::EvalExpression: a recursive-descent evaluator for one-line arithmetic typed by a user.
//
// The text is read one character at a time from a cursor; blanks (U+0020 only) are skipped
// wherever a character is read, even inside numbers. A level that meets a character belonging
// to an outer level steps the cursor back onto it, so reading the text from the front and
// putting characters back costs nothing. The text comes from outside, so the nesting depth is
// bounded and the remainder operator never converts an out-of-range float to an integer.

#include "Math/MathUtility.h"

#include "Containers/String.h"
#include "Logging/LogMacros.h"

#include <cmath>

VT_DEFINE_LOG_CATEGORY_STATIC(LogExpressionEvaluator, Log, VeryVerbose)

namespace
{
    // Deep enough for anything typed by hand; keeps the recursion well inside any thread's stack.
    constexpr int32 MaxExpressionDepth = 256;

    // Read position in the expression. Only the character read last is ever put back.
    struct FExpressionCursor
    {
        const TCHAR* Text;
        int32 Length;
        int32 Position = 0;
        int32 LastCharPosition = 0;
        int32 Depth = 0;
    };

    // The end mark: nothing is left to read.
    constexpr TCHAR EndMark = 0;

    TCHAR TakeNextChar(FExpressionCursor& Cursor)
    {
        while (Cursor.Position < Cursor.Length && Cursor.Text[Cursor.Position] == TEXT(' '))
        {
            ++Cursor.Position;
        }
        Cursor.LastCharPosition = Cursor.Position;
        if (Cursor.Position >= Cursor.Length)
        {
            return EndMark;
        }
        return Cursor.Text[Cursor.Position++];
    }

    void PutBackLastChar(FExpressionCursor& Cursor)
    {
        Cursor.Position = Cursor.LastCharPosition;
    }

    bool IsDigit(TCHAR Char)
    {
        return Char >= TEXT('0') && Char <= TEXT('9');
    }

    // Truncates toward zero into the int32 range; NaN becomes 0.
    int32 TruncateToInt32Saturating(float Value)
    {
        if (!(Value == Value))
        {
            return 0;
        }
        if (Value >= 2147483648.0f)
        {
            return 2147483647;
        }
        if (Value <= -2147483648.0f)
        {
            return -2147483647 - 1;
        }
        return (int32)Value;
    }

    bool EvalSubExpression(FExpressionCursor& Cursor, float& OutValue, int32 Precedence);

    // Evaluates a nested level, refusing nesting deeper than MaxExpressionDepth.
    bool EvalNested(FExpressionCursor& Cursor, float& OutValue, int32 Precedence)
    {
        if (Cursor.Depth >= MaxExpressionDepth)
        {
            VT_LOG(LogExpressionEvaluator, Log, TEXT("Expression Error : Expression nested too deeply"));
            return false;
        }
        ++Cursor.Depth;
        const bool bResult = EvalSubExpression(Cursor, OutValue, Precedence);
        --Cursor.Depth;
        return bResult;
    }

    bool EvalSubExpression(FExpressionCursor& Cursor, float& OutValue, int32 Precedence)
    {
        float Value = 0.0f;
        TCHAR Char = TakeNextChar(Cursor);

        // Operand.
        if (IsDigit(Char) || Char == TEXT('.'))
        {
            while (IsDigit(Char))
            {
                Value = Value * 10.0f + (float)(Char - TEXT('0'));
                Char = TakeNextChar(Cursor);
            }
            if (Char == TEXT('.'))
            {
                float Scale = 0.1f;
                Char = TakeNextChar(Cursor);
                while (IsDigit(Char))
                {
                    Value = Value + Scale * (float)(Char - TEXT('0'));
                    Scale = Scale * 0.1f;
                    Char = TakeNextChar(Cursor);
                }
            }
        }
        else if (Char == TEXT('('))
        {
            if (!EvalNested(Cursor, Value, 0))
            {
                return false;
            }
            // Drop the closing parenthesis the inner level stopped at.
            TakeNextChar(Cursor);
            Char = TakeNextChar(Cursor);
        }
        else if (Char == TEXT('-') || Char == TEXT('+') || Char == TEXT('@'))
        {
            const TCHAR Prefix = Char;
            if (!EvalNested(Cursor, Value, 1000))
            {
                return false;
            }
            if (Prefix == TEXT('-'))
            {
                Value = -Value;
            }
            else if (Prefix == TEXT('@'))
            {
                if (Value < 0.0f)
                {
                    VT_LOG(LogExpressionEvaluator, Log, TEXT("Expression Error : Can't take square root of negative number"));
                    return false;
                }
                Value = std::sqrt(Value);
            }
            Char = TakeNextChar(Cursor);
        }
        else
        {
            VT_LOG(LogExpressionEvaluator, Log, TEXT("Expression Error : No value recognized"));
            return false;
        }

        // Operators.
        for (;;)
        {
            if (Char == EndMark)
            {
                OutValue = Value;
                return true;
            }
            if (Char == TEXT(')'))
            {
                PutBackLastChar(Cursor);
                OutValue = Value;
                return true;
            }

            float Right = 0.0f;
            if (Char == TEXT('+') || Char == TEXT('-'))
            {
                if (Precedence > 1)
                {
                    PutBackLastChar(Cursor);
                    OutValue = Value;
                    return true;
                }
                if (!EvalNested(Cursor, Right, 2))
                {
                    return false;
                }
                Value = Char == TEXT('+') ? Value + Right : Value - Right;
            }
            else if (Char == TEXT('/') || Char == TEXT('%'))
            {
                if (Precedence > 2)
                {
                    PutBackLastChar(Cursor);
                    OutValue = Value;
                    return true;
                }
                if (!EvalNested(Cursor, Right, 3))
                {
                    return false;
                }
                if (Char == TEXT('/'))
                {
                    if (Right == 0.0f)
                    {
                        VT_LOG(LogExpressionEvaluator, Log, TEXT("Expression Error : Division by zero isn't allowed"));
                        return false;
                    }
                    Value = Value / Right;
                }
                else
                {
                    const int32 Dividend = TruncateToInt32Saturating(Value);
                    const int32 Divisor = TruncateToInt32Saturating(Right);
                    if (Divisor == 0)
                    {
                        VT_LOG(LogExpressionEvaluator, Log, TEXT("Expression Error : Modulo zero isn't allowed"));
                        return false;
                    }
                    // In 64 bits so that the lowest int32 modulo -1 is 0 instead of a trap.
                    Value = (float)((int64)Dividend % (int64)Divisor);
                }
            }
            else if (Char == TEXT('*'))
            {
                if (Precedence > 3)
                {
                    PutBackLastChar(Cursor);
                    OutValue = Value;
                    return true;
                }
                if (!EvalNested(Cursor, Right, 4))
                {
                    return false;
                }
                Value = Value * Right;
            }
            else
            {
                // Not an error: the value read so far is the result and the rest is ignored.
                VT_LOG(LogExpressionEvaluator, Log, TEXT("Expression Error : Unrecognized Operator"));
                OutValue = Value;
                return true;
            }
            Char = TakeNextChar(Cursor);
        }
    }
}

bool FMath::EvalExpression(FString InStr, float& OutValue)
{
    const TCHAR* Text = *InStr;
    const int32 Length = InStr.Len();

    int32 OpenCount = 0;
    int32 CloseCount = 0;
    for (int32 Index = 0; Index < Length; ++Index)
    {
        OpenCount += Text[Index] == TEXT('(');
        CloseCount += Text[Index] == TEXT(')');
    }
    if (OpenCount != CloseCount)
    {
        VT_LOG(LogExpressionEvaluator, Log, TEXT("Expression Error : Mismatched brackets"));
        return false;
    }

    FExpressionCursor Cursor{Text, Length};
    float Value = 0.0f;
    if (!EvalSubExpression(Cursor, Value, 0))
    {
        return false;
    }
    OutValue = Value;
    return true;
}
