// The engine's C-runtime helpers on TCHAR (UTF-16) text, its printf-style formatter and
// the conversions between 8-bit and UTF-16 text.
//
// Case mapping and character classes are those of the "C" locale and never depend on the
// process locale: only ASCII letters change case and belong to the classes; every code
// unit of 128 and above maps to itself and is no letter, digit or whitespace.
//
// The formatter follows the wide printf rules of the engine: %s and %ls take a TCHAR
// string, %hs and %S an 8-bit string, %c a TCHAR; numbers are always written as in the
// "C" locale. %n is refused: it prints nothing and takes no argument.
#pragma once

#include "CoreTypes.h"

#include <cstdarg>

struct FCharStringOps
{
    // Character classes and case mapping ("C" locale).
    static FORCEINLINE bool IsUpper(TCHAR C) { return C >= 'A' && C <= 'Z'; }
    static FORCEINLINE bool IsLower(TCHAR C) { return C >= 'a' && C <= 'z'; }
    static FORCEINLINE bool IsAlpha(TCHAR C) { return IsUpper(C) || IsLower(C); }
    static FORCEINLINE bool IsDigit(TCHAR C) { return C >= '0' && C <= '9'; }
    static FORCEINLINE bool IsAlnum(TCHAR C) { return IsAlpha(C) || IsDigit(C); }
    // Blank, tab, line feed, vertical tab, form feed and carriage return.
    static FORCEINLINE bool IsWhitespace(TCHAR C) { return C == ' ' || (C >= 9 && C <= 13); }
    static FORCEINLINE TCHAR ToUpper(TCHAR C) { return IsLower(C) ? TCHAR(C - ('a' - 'A')) : C; }
    static FORCEINLINE TCHAR ToLower(TCHAR C) { return IsUpper(C) ? TCHAR(C + ('a' - 'A')) : C; }
    static FORCEINLINE ANSICHAR ToUpper(ANSICHAR C) { return (C >= 'a' && C <= 'z') ? ANSICHAR(C - ('a' - 'A')) : C; }
    static FORCEINLINE ANSICHAR ToLower(ANSICHAR C) { return (C >= 'A' && C <= 'Z') ? ANSICHAR(C + ('a' - 'A')) : C; }

    static int32 Strlen(const TCHAR* String);
    static int32 Strlen(const ANSICHAR* String);
    // Copies the text with its terminator; returns Dest.
    static TCHAR* Strcpy(TCHAR* Dest, const TCHAR* Src);
    // Copies at most MaxLen - 1 characters and always terminates (nothing when MaxLen is 0).
    static TCHAR* Strncpy(TCHAR* Dest, const TCHAR* Src, int32 MaxLen);
    // Appends Src; returns Dest.
    static TCHAR* Strcat(TCHAR* Dest, const TCHAR* Src);

    // Comparisons return the difference of the first unequal pair of code units (after
    // ToLower for the case-insensitive forms), 0 when equal.
    static int32 Strcmp(const TCHAR* A, const TCHAR* B);
    static int32 Strncmp(const TCHAR* A, const TCHAR* B, SIZE_T Count);
    static int32 Stricmp(const TCHAR* A, const TCHAR* B);
    // ToLower on the wide side, the byte's own lower case on the 8-bit side.
    static int32 Stricmp(const TCHAR* A, const ANSICHAR* B);
    static int32 Stricmp(const ANSICHAR* A, const ANSICHAR* B);
    static int32 Strnicmp(const TCHAR* A, const TCHAR* B, SIZE_T Count);

    // First occurrence of Find in String, or null; an empty Find matches at String.
    static const TCHAR* Strstr(const TCHAR* String, const TCHAR* Find);
    static TCHAR* Strstr(TCHAR* String, const TCHAR* Find) { return const_cast<TCHAR*>(Strstr(const_cast<const TCHAR*>(String), Find)); }
    // The same ignoring case; null when either text is null.
    static const TCHAR* Stristr(const TCHAR* String, const TCHAR* Find);
    static TCHAR* Stristr(TCHAR* String, const TCHAR* Find) { return const_cast<TCHAR*>(Stristr(const_cast<const TCHAR*>(String), Find)); }
    static const TCHAR* Strchr(const TCHAR* String, TCHAR C);
    static const TCHAR* Strrchr(const TCHAR* String, TCHAR C);

    // First position where Pattern occurs ignoring case at the start of a word (the
    // character before it is no ASCII letter or digit); null when absent or either is null.
    static const TCHAR* FindWordStart(const TCHAR* String, const TCHAR* Pattern);

    // Wildcard test, case-sensitive: "*" matches any run of characters, "?" exactly one.
    // False when either text is null.
    static bool MatchWildcard(const TCHAR* Pattern, const TCHAR* String);

    // Number parsing as the C library does it: leading whitespace, an optional sign, then
    // digits up to the first other character (0 when there are none). Results that do not
    // fit are clamped to the range of the result type. Base 0 reads "0x" as hexadecimal
    // and a leading 0 as octal. End receives the position after the number (the start when
    // nothing was read) and may be null.
    static int32 Strtoi(const TCHAR* Start, const TCHAR** End, int32 Base);
    static int64 Strtoi64(const TCHAR* Start, const TCHAR** End, int32 Base);
    static uint64 Strtoui64(const TCHAR* Start, const TCHAR** End, int32 Base);
    static int32 Atoi(const TCHAR* String) { return Strtoi(String, nullptr, 10); }
    static int64 Atoi64(const TCHAR* String) { return Strtoi64(String, nullptr, 10); }
    // Decimal (or hexadecimal with "0x") floating-point text, "inf" and "nan" included.
    static double Atod(const TCHAR* String);
    static float Atof(const TCHAR* String) { return static_cast<float>(Atod(String)); }

    // Formats into Dest, which holds DestCount characters: at most DestCount - 1 characters
    // and a terminator. Returns the characters written (terminator not counted), or -1
    // when the result did not fit; Dest then holds as much as fitted, terminated.
    static int32 GetVarArgs(TCHAR* Dest, SIZE_T DestCount, const TCHAR* Format, va_list ArgPtr);
    static int32 Snprintf(TCHAR* Dest, SIZE_T DestCount, const TCHAR* Format, ...);
};

// Conversions between 8-bit and UTF-16 text, one character per character.
struct FPlatformStringOps
{
    // Copies SrcLen characters (the caller includes the terminator when it wants it);
    // every character of 128 and above becomes BogusChar. Returns the position after the
    // last written character, or null when DestLen was reached before the source was
    // consumed (Dest holds what fitted). When a character was replaced, the whole source
    // is written to the debugger output with the offending codes shown as "[0x%X]".
    static TCHAR* Convert(TCHAR* Dest, int32 DestLen, const ANSICHAR* Src, int32 SrcLen, TCHAR BogusChar = '?');
    static ANSICHAR* Convert(ANSICHAR* Dest, int32 DestLen, const TCHAR* Src, int32 SrcLen, ANSICHAR BogusChar = '?');
};
