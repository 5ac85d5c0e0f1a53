/*
 * Implements C-library-style string routines on TCHAR and ANSICHAR text: length, copy, exact and
 * case-insensitive compare, search, word-start and wildcard matching, integer and floating-point
 * parsing, and 7-bit conversion between the two character types. The three integer parsers share
 * ParseInteger, which yields a sign, a 64-bit magnitude and an overflow flag, and each then
 * saturates to its own range. Atod narrows the text to ANSI and parses it in a fixed "C" locale.
 * The Convert pair copies character by character and replaces every code of 128 or more with a
 * caller-chosen character; when that happens, it writes the source to the debugger with each such
 * code shown in hex.
 */
#include "Misc/CharStringOps.h"

#include "HAL/Memory.h"
#include "HAL/PlatformMisc.h"

#include <cstdint>
#include <cstdlib>
#include <locale.h>

int32 FCharStringOps::Strlen(const TCHAR* String)
{
    // Walks to the terminator; the count excludes it, so an empty string gives 0, and the pointer
    // difference is narrowed to int32.
    const TCHAR* End = String;
    while (*End)
    {
        ++End;
    }
    return static_cast<int32>(End - String);
}

int32 FCharStringOps::Strlen(const ANSICHAR* String)
{
    const ANSICHAR* End = String;
    while (*End)
    {
        ++End;
    }
    return static_cast<int32>(End - String);
}

TCHAR* FCharStringOps::Strcpy(TCHAR* Dest, const TCHAR* Src)
{
    TCHAR* Out = Dest;
    // The terminator is copied too: the assigned value is tested after the store, so the loop ends
    // right after writing the zero.
    while ((*Out++ = *Src++) != 0)
    {
    }
    return Dest;
}

TCHAR* FCharStringOps::Strncpy(TCHAR* Dest, const TCHAR* Src, int32 MaxLen)
{
    // A zero or negative MaxLen writes nothing, not even a terminator.
    if (MaxLen <= 0)
    {
        return Dest;
    }
    int32 Index = 0;
    // At most MaxLen - 1 characters are copied so the terminator always fits: MaxLen 4 with
    // "hello" leaves "hel". The rest of Dest is not zero-filled.
    for (; Index < MaxLen - 1 && Src[Index] != 0; ++Index)
    {
        Dest[Index] = Src[Index];
    }
    Dest[Index] = 0;
    return Dest;
}

TCHAR* FCharStringOps::Strcat(TCHAR* Dest, const TCHAR* Src)
{
    // Appends at Dest's current terminator; Dest needs room for both strings plus one terminator.
    Strcpy(Dest + Strlen(Dest), Src);
    return Dest;
}

int32 FCharStringOps::Strcmp(const TCHAR* A, const TCHAR* B)
{
    for (;; ++A, ++B)
    {
        // Stops at the first difference or at a shared terminator, so the sign orders the strings:
        // "ab" against "abc" returns 0 - 'c'.
        if (*A != *B || *A == 0)
        {
            return int32(*A) - int32(*B);
        }
    }
}

int32 FCharStringOps::Strncmp(const TCHAR* A, const TCHAR* B, SIZE_T Count)
{
    // Bounded by Count; Count 0 returns 0 without reading either string.
    for (; Count > 0; --Count, ++A, ++B)
    {
        if (*A != *B || *A == 0)
        {
            return int32(*A) - int32(*B);
        }
    }
    return 0;
}

int32 FCharStringOps::Stricmp(const TCHAR* A, const TCHAR* B)
{
    for (;; ++A, ++B)
    {
        // Both characters are lowered before the test, so 'A' and 'a' match and the difference is
        // taken between lowered values.
        const TCHAR LowerA = ToLower(*A);
        const TCHAR LowerB = ToLower(*B);
        if (LowerA != LowerB || LowerA == 0)
        {
            return int32(LowerA) - int32(LowerB);
        }
    }
}

int32 FCharStringOps::Stricmp(const TCHAR* A, const ANSICHAR* B)
{
    for (;; ++A, ++B)
    {
        const int32 LowerA = ToLower(*A);
        // The byte is lowered and then read as unsigned, so codes 128-255 compare as positive
        // values against the wide character.
        const int32 LowerB = static_cast<uint8>(ToLower(*B));
        if (LowerA != LowerB || LowerA == 0)
        {
            return LowerA - LowerB;
        }
    }
}

int32 FCharStringOps::Stricmp(const ANSICHAR* A, const ANSICHAR* B)
{
    for (;; ++A, ++B)
    {
        // Both bytes are read as unsigned after lowering, so codes above 127 stay positive in the
        // difference.
        const int32 LowerA = static_cast<uint8>(ToLower(*A));
        const int32 LowerB = static_cast<uint8>(ToLower(*B));
        if (LowerA != LowerB || LowerA == 0)
        {
            return LowerA - LowerB;
        }
    }
}

int32 FCharStringOps::Strnicmp(const TCHAR* A, const TCHAR* B, SIZE_T Count)
{
    for (; Count > 0; --Count, ++A, ++B)
    {
        // Same rule as Stricmp, but returns 0 once Count characters match.
        const TCHAR LowerA = ToLower(*A);
        const TCHAR LowerB = ToLower(*B);
        if (LowerA != LowerB || LowerA == 0)
        {
            return int32(LowerA) - int32(LowerB);
        }
    }
    return 0;
}

const TCHAR* FCharStringOps::Strstr(const TCHAR* String, const TCHAR* Find)
{
    if (String == nullptr || Find == nullptr)
    {
        return nullptr;
    }
    // An empty Find matches at the start of String.
    if (*Find == 0)
    {
        return String;
    }
    const int32 FindLen = Strlen(Find);
    for (; *String; ++String)
    {
        // The first character is tested directly, then the remaining FindLen - 1. String's
        // terminator inside that span mismatches Find, so a match never runs past String's end.
        if (*String == *Find && Strncmp(String + 1, Find + 1, FindLen - 1) == 0)
        {
            return String;
        }
    }
    return nullptr;
}

const TCHAR* FCharStringOps::Stristr(const TCHAR* String, const TCHAR* Find)
{
    if (String == nullptr || Find == nullptr)
    {
        return nullptr;
    }
    if (*Find == 0)
    {
        return String;
    }
    // Upper-case first character, then a case-insensitive compare of the rest.
    const TCHAR FindInitial = ToUpper(*Find);
    // With a one-character Find, RestLen is 0 and Strnicmp then always returns 0.
    const int32 RestLen = Strlen(Find) - 1;
    for (; *String; ++String)
    {
        if (ToUpper(*String) == FindInitial && Strnicmp(String + 1, Find + 1, RestLen) == 0)
        {
            return String;
        }
    }
    return nullptr;
}

const TCHAR* FCharStringOps::Strchr(const TCHAR* String, TCHAR C)
{
    for (;; ++String)
    {
        // Equality is tested before the terminator check, so searching for 0 returns the
        // terminator's address.
        if (*String == C)
        {
            return String;
        }
        if (*String == 0)
        {
            return nullptr;
        }
    }
}

const TCHAR* FCharStringOps::Strrchr(const TCHAR* String, TCHAR C)
{
    // Keeps the latest match and returns it at the terminator: null if C never appeared, and the
    // terminator itself if C is 0.
    const TCHAR* Last = nullptr;
    for (;; ++String)
    {
        if (*String == C)
        {
            Last = String;
        }
        if (*String == 0)
        {
            return Last;
        }
    }
}

const TCHAR* FCharStringOps::FindWordStart(const TCHAR* String, const TCHAR* Pattern)
{
    // Unlike Stristr, an empty Pattern yields null.
    if (String == nullptr || Pattern == nullptr || *Pattern == 0)
    {
        return nullptr;
    }
    const TCHAR Initial = ToUpper(*Pattern);
    const int32 RestLen = Strlen(Pattern) - 1;
    bool bAfterWordChar = false;
    for (; *String; ++String)
    {
        const TCHAR Upper = ToUpper(*String);
        // Matches only where the previous character is not an ASCII letter or digit. For "MyFoo
        // Foo" and "foo", index 2 is skipped because it follows 'y', and index 6, after the space,
        // is returned.
        if (!bAfterWordChar && Upper == Initial && Strnicmp(String + 1, Pattern + 1, RestLen) == 0)
        {
            return String;
        }
        // Recomputed for every character, so a space, punctuation, underscore or non-ASCII
        // character opens a new word.
        bAfterWordChar = (Upper >= 'A' && Upper <= 'Z') || (Upper >= '0' && Upper <= '9');
    }
    return nullptr;
}

bool FCharStringOps::MatchWildcard(const TCHAR* Pattern, const TCHAR* String)
{
    if (Pattern == nullptr || String == nullptr)
    {
        return false;
    }
    // One resumption point: the pattern position after the last star and the text
    // position from which that star absorbs one more character.
    const TCHAR* ResumePattern = nullptr;
    const TCHAR* ResumeString = nullptr;
    while (*String)
    {
        // A star first matches nothing: it records where to retry, and the pattern moves on
        // without consuming text.
        if (*Pattern == '*')
        {
            // A trailing star matches whatever text remains.
            if (Pattern[1] == 0)
            {
                return true;
            }
            ++Pattern;
            ResumePattern = Pattern;
            ResumeString = String + 1;
        }
        else if (*Pattern == '?' || *Pattern == *String)
        {
            ++Pattern;
            ++String;
        }
        else
        {
            // On a mismatch, backtrack to the last star and let it absorb one more character.
            // Trace "a*c" on "abbc": the star saves "c" and "bc", 'c' fails on each 'b' while the
            // retry point advances, and then 'c' matches the final 'c'.
            if (ResumePattern == nullptr)
            {
                return false;
            }
            Pattern = ResumePattern;
            String = ResumeString;
            ++ResumeString;
        }
    }
    // All text has been consumed; the match holds only if nothing but stars is left in the
    // pattern.
    while (*Pattern == '*')
    {
        ++Pattern;
    }
    return *Pattern == 0;
}

namespace
{
    // Maps 0-9 and letters in either case to 0-35. Any other character gives 99, which no accepted
    // base reaches, so it ends the digit loop and fails the hex-prefix test.
    int32 DigitValue(TCHAR C)
    {
        if (C >= '0' && C <= '9')
        {
            return C - '0';
        }
        if (C >= 'a' && C <= 'z')
        {
            return C - 'a' + 10;
        }
        if (C >= 'A' && C <= 'Z')
        {
            return C - 'A' + 10;
        }
        return 99;
    }

    // Reads sign and magnitude as the C library's strto* family does. bOverflow is set
    // when the magnitude does not fit 64 bits (the magnitude is then UINT64_MAX).
    const TCHAR* ParseInteger(const TCHAR* Start, int32 Base, bool& bNegative, uint64& Magnitude, bool& bOverflow)
    {
        bNegative = false;
        Magnitude = 0;
        bOverflow = false;
        // Base 1, negative bases and bases above 36 are rejected, leaving zero outputs and the end
        // at Start.
        if (Start == nullptr || Base < 0 || Base == 1 || Base > 36)
        {
            return Start;
        }
        const TCHAR* Pos = Start;
        while (FCharStringOps::IsWhitespace(*Pos))
        {
            ++Pos;
        }
        if (*Pos == '-' || *Pos == '+')
        {
            bNegative = *Pos == '-';
            ++Pos;
        }
        // The 0x prefix is skipped only when a hex digit follows it. For "0xg" with Base 0, the
        // base becomes 8, only "0" is read, and parsing ends at 'x'.
        if ((Base == 0 || Base == 16) && Pos[0] == '0' && (Pos[1] == 'x' || Pos[1] == 'X') && DigitValue(Pos[2]) < 16)
        {
            Pos += 2;
            Base = 16;
        }
        else if (Base == 0)
        {
            // An automatic base is octal after a leading 0 and decimal otherwise.
            Base = Pos[0] == '0' ? 8 : 10;
        }
        const TCHAR* DigitsStart = Pos;
        for (; DigitValue(*Pos) < Base; ++Pos)
        {
            const uint64 Digit = static_cast<uint64>(DigitValue(*Pos));
            if (!bOverflow)
            {
                // Tests Magnitude * Base + Digit <= UINT64_MAX without overflowing. After the
                // first overflow, the remaining digits are still consumed but no longer
                // accumulated.
                if (Magnitude > (UINT64_MAX - Digit) / static_cast<uint64>(Base))
                {
                    bOverflow = true;
                    Magnitude = UINT64_MAX;
                }
                else
                {
                    Magnitude = Magnitude * static_cast<uint64>(Base) + Digit;
                }
            }
        }
        // No digit followed the sign and prefix, so nothing was parsed and the end is reported as
        // Start.
        if (Pos == DigitsStart)
        {
            bNegative = false;
            return Start;
        }
        return Pos;
    }

    int64 ClampSigned(bool bNegative, uint64 Magnitude, bool bOverflow, int64 Min, int64 Max)
    {
        if (bNegative)
        {
            // A negative value may reach Max + 1 in magnitude: for int32, a magnitude of
            // 2147483648 becomes INT32_MIN through unsigned negation. Anything larger saturates at
            // Min.
            return (bOverflow || Magnitude > static_cast<uint64>(Max) + 1) ? Min : static_cast<int64>(0 - Magnitude);
        }
        return (bOverflow || Magnitude > static_cast<uint64>(Max)) ? Max : static_cast<int64>(Magnitude);
    }
}

int32 FCharStringOps::Strtoi(const TCHAR* Start, const TCHAR** End, int32 Base)
{
    bool bNegative, bOverflow;
    uint64 Magnitude;
    const TCHAR* Pos = ParseInteger(Start, Base, bNegative, Magnitude, bOverflow);
    if (End)
    {
        *End = Pos;
    }
    // ClampSigned already limits the value to the int32 range, so the narrowing cast keeps it
    // intact.
    return static_cast<int32>(ClampSigned(bNegative, Magnitude, bOverflow, INT32_MIN, INT32_MAX));
}

int64 FCharStringOps::Strtoi64(const TCHAR* Start, const TCHAR** End, int32 Base)
{
    bool bNegative, bOverflow;
    uint64 Magnitude;
    const TCHAR* Pos = ParseInteger(Start, Base, bNegative, Magnitude, bOverflow);
    if (End)
    {
        *End = Pos;
    }
    return ClampSigned(bNegative, Magnitude, bOverflow, INT64_MIN, INT64_MAX);
}

uint64 FCharStringOps::Strtoui64(const TCHAR* Start, const TCHAR** End, int32 Base)
{
    bool bNegative, bOverflow;
    uint64 Magnitude;
    const TCHAR* Pos = ParseInteger(Start, Base, bNegative, Magnitude, bOverflow);
    if (End)
    {
        *End = Pos;
    }
    // Overflow saturates at UINT64_MAX even after a minus sign.
    if (bOverflow)
    {
        return UINT64_MAX;
    }
    // A minus sign negates modulo 2^64, so "-1" gives UINT64_MAX.
    return bNegative ? 0 - Magnitude : Magnitude;
}

double FCharStringOps::Atod(const TCHAR* String)
{
    if (String == nullptr)
    {
        return 0.0;
    }
    // The number is ASCII: narrow the ASCII run and let the C library read it in the
    // "C" locale, whatever locale the process runs in.
    ANSICHAR Narrow[512];
    int32 Length = 0;
    // Only the leading run of characters below 128 is narrowed, at most 511 of them, so parsing
    // stops at the first wider character.
    while (Length < int32(sizeof(Narrow)) - 1 && String[Length] != 0 && String[Length] < 128)
    {
        Narrow[Length] = static_cast<ANSICHAR>(String[Length]);
        ++Length;
    }
    Narrow[Length] = 0;
    // Created on the first call and reused by every later call.
    static const locale_t CLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return strtod_l(Narrow, nullptr, CLocale);
}

namespace
{
    bool IsLineEnd(uint32 Code, bool bWideSource)
    {
        // Codes 10 to 13 cover LF, VT, FF and CR, and 0x85 is NEL. The Unicode line and paragraph
        // separators count only for wide sources.
        return (Code >= 10 && Code <= 13) || Code == 0x85 || (bWideSource && (Code == 0x2028 || Code == 0x2029));
    }

    // Writes the source line by line to the debugger output, every character of 128 and
    // above as "[0x%X]"; zero characters are skipped and each line is trimmed.
    template <typename CharType>
    void ReportBogusCharacters(const CharType* Source, int32 SourceLen)
    {
        // True for TCHAR sources, whose codes are read without truncation to a byte.
        constexpr bool bWideSource = sizeof(CharType) == sizeof(TCHAR);
        // At most 8 output characters ("[0xFFFF]") per source character, one line feed and
        // the terminator.
        TCHAR* Line = static_cast<TCHAR*>(FMemory::Malloc((static_cast<SIZE_T>(SourceLen) * 8 + 2) * sizeof(TCHAR)));
        int32 LineLen = 0;
        auto FlushLine = [&]()
        {
            int32 First = 0;
            while (First < LineLen && FCharStringOps::IsWhitespace(Line[First]))
            {
                ++First;
            }
            while (LineLen > First && FCharStringOps::IsWhitespace(Line[LineLen - 1]))
            {
                --LineLen;
            }
            if (LineLen > First)
            {
                Line[LineLen] = '\n';
                Line[LineLen + 1] = 0;
                FPlatformMisc::WriteToDebugger(Line + First);
            }
            LineLen = 0;
        };
        for (int32 Index = 0; Index < SourceLen; ++Index)
        {
            const uint32 Code = bWideSource ? static_cast<uint32>(Source[Index]) : static_cast<uint8>(Source[Index]);
            if (Code == 0)
            {
                continue;
            }
            if (IsLineEnd(Code, bWideSource))
            {
                FlushLine();
            }
            else if (Code >= 128)
            {
                // Bounded to 9 characters, so the 16-bit form "[0xFFFF]" and its terminator fit.
                LineLen += FCharStringOps::Snprintf(Line + LineLen, 9, TEXT("[0x%X]"), Code);
            }
            else
            {
                Line[LineLen++] = static_cast<TCHAR>(Code);
            }
        }
        // Flushes the last line, which need not end with a line break, before the buffer is freed.
        FlushLine();
        FMemory::Free(Line);
    }

    template <typename DestType, typename SourceType>
    DestType* ConvertCharacters(DestType* Dest, int32 DestLen, const SourceType* Src, int32 SrcLen, DestType BogusChar)
    {
        bool bReplaced = false;
        DestType* Result = nullptr;
        int32 Index = 0;
        // Copies at most the smaller of SrcLen and DestLen characters and writes no terminator.
        for (; Index < SrcLen; ++Index)
        {
            if (Index >= DestLen)
            {
                break;
            }
            // Byte sources are read as unsigned, so 128-255 are seen as non-ASCII rather than
            // negative.
            const uint32 Code = sizeof(SourceType) == 1 ? static_cast<uint8>(Src[Index]) : static_cast<uint32>(Src[Index]);
            if (Code >= 128)
            {
                Dest[Index] = BogusChar;
                bReplaced = true;
            }
            else
            {
                Dest[Index] = static_cast<DestType>(Code);
            }
        }
        // Returns the end of the written text when all of Src fit, and Dest for an empty or
        // negative SrcLen. It returns null when DestLen was too small: SrcLen 5 with DestLen 3
        // stops at index 3 and yields null.
        if (Index == SrcLen || SrcLen <= 0)
        {
            Result = Dest + (SrcLen > 0 ? SrcLen : 0);
        }
        if (bReplaced)
        {
            // The whole source is reported, including any part that did not fit.
            ReportBogusCharacters(Src, SrcLen);
        }
        return Result;
    }
}

TCHAR* FPlatformStringOps::Convert(TCHAR* Dest, int32 DestLen, const ANSICHAR* Src, int32 SrcLen, TCHAR BogusChar)
{
    return ConvertCharacters(Dest, DestLen, Src, SrcLen, BogusChar);
}

ANSICHAR* FPlatformStringOps::Convert(ANSICHAR* Dest, int32 DestLen, const TCHAR* Src, int32 SrcLen, ANSICHAR BogusChar)
{
    return ConvertCharacters(Dest, DestLen, Src, SrcLen, BogusChar);
}
