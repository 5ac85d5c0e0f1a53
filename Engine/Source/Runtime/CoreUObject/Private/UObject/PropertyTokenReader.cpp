/*
 * Reads one property token from a text buffer. The token is either a double-quoted string or a
 * bare run of letters, digits, '+', '-' and '_', plus '.', '/' and ':' when dotted names are
 * allowed. Quoted strings have their escapes decoded and must close before the end of the line.
 * ReadPropertyToken clears Out, picks the form from the first character and returns the position
 * just past the token. It returns null for a null buffer or a malformed or unterminated quoted
 * string.
 */
#include "UObject/PropertyTokenReader.h"

#include "Misc/CharStringOps.h"

namespace
{
    int32 HexDigitValue(TCHAR C)
    {
        if (C >= '0' && C <= '9')
        {
            return C - '0';
        }
        if (C >= 'a' && C <= 'f')
        {
            return C - 'a' + 10;
        }
        if (C >= 'A' && C <= 'F')
        {
            return C - 'A' + 10;
        }
        return -1;
    }

    bool IsTokenCharacter(TCHAR C, bool bDottedNames)
    {
        if (FCharStringOps::IsAlnum(C) || C == '+' || C == '-' || C == '_')
        {
            return true;
        }
        return bDottedNames && (C == '.' || C == '/' || C == ':');
    }

    const TCHAR* ReadQuoted(const TCHAR* Buffer, FString& Out)
    {
        // Buffer points just past the opening quote.
        for (;;)
        {
            const TCHAR C = *Buffer;
            if (C == 0 || C == '\n' || C == '\r')
            {
                return nullptr;
            }
            ++Buffer;
            if (C == '"')
            {
                return Buffer;
            }
            if (C != '\\')
            {
                Out.AppendChar(C);
                continue;
            }
            const TCHAR Escaped = *Buffer;
            if (Escaped == 0)
            {
                return nullptr;
            }
            ++Buffer;
            switch (Escaped)
            {
            case 'n':
                Out.AppendChar('\n');
                break;
            case 'r':
                Out.AppendChar('\r');
                break;
            case 'x':
            {
                // Both digits must be there; a short escape would otherwise read past the text.
                const int32 High = HexDigitValue(Buffer[0]);
                // Low is looked up only when High is a digit, so a terminator at Buffer[0] stops
                // before Buffer[1] is read. For example, "\x4" followed by the closing quote gives
                // High 4 and Low -1, and the read fails.
                const int32 Low = High >= 0 ? HexDigitValue(Buffer[1]) : -1;
                if (Low < 0)
                {
                    return nullptr;
                }
                Out.AppendChar(TCHAR(High * 16 + Low));
                Buffer += 2;
                break;
            }
            default:
                // \" \' \\ and any other character stand for themselves.
                Out.AppendChar(Escaped);
                break;
            }
        }
    }
}

const TCHAR* ReadPropertyToken(const TCHAR* Buffer, FString& Out, bool bDottedNames)
{
    Out.Reset();
    if (Buffer == nullptr)
    {
        return nullptr;
    }
    if (*Buffer == '"')
    {
        return ReadQuoted(Buffer + 1, Out);
    }
    // If the first character is neither a quote nor a token character, Out stays empty and Buffer
    // comes back unmoved.
    while (IsTokenCharacter(*Buffer, bDottedNames))
    {
        Out.AppendChar(*Buffer);
        ++Buffer;
    }
    return Buffer;
}
