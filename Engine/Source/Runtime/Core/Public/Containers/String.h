// FString: the engine's text type, UTF-16 with one code unit per character.
//
// The characters live in a TArray<TCHAR> that holds the terminating zero as well, so a
// string of n characters has n + 1 elements. An empty string has no elements and usually
// no storage; one element (the terminator alone) also counts as empty. Reading an empty
// string gives the static empty text, never null.
//
// operator== ignores case, as key equality of sets and maps needs; Equals compares with a
// chosen case mode. Case mapping and character classes are those of FCharStringOps.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Misc/CharStringOps.h"
#include "Misc/Checksums.h"

#include <cstdarg>

namespace ESearchCase
{
    enum Type
    {
        CaseSensitive = 0,
        IgnoreCase = 1,
    };
}

namespace ESearchDir
{
    enum Type
    {
        FromStart = 0,
        FromEnd = 1,
    };
}

class FString
{
public:
    typedef TArray<TCHAR> DataType;

    FString() = default;
    FString(const FString&) = default;
    // Moving leaves the source empty.
    FString(FString&&) = default;
    FString& operator=(const FString&) = default;
    FString& operator=(FString&&) = default;

    // A null or empty text gives an empty string.
    FString(const TCHAR* Text);
    // 8-bit text is ASCII: bytes of 128 and above become '?' (and are reported).
    FString(const ANSICHAR* Text);
    // The first Count characters of Text.
    FString(int32 Count, const TCHAR* Text);
    FString& operator=(const TCHAR* Text);

    // The characters, never null.
    FORCEINLINE const TCHAR* operator*() const { return Data.Num() ? Data.GetData() : TEXT(""); }
    FORCEINLINE DataType& GetCharArray() { return Data; }
    FORCEINLINE const DataType& GetCharArray() const { return Data; }

    FORCEINLINE int32 Len() const { return Data.Num() ? Data.Num() - 1 : 0; }
    FORCEINLINE bool IsEmpty() const { return Data.Num() <= 1; }
    FORCEINLINE bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < Len(); }
    FORCEINLINE TCHAR& operator[](int32 Index) { return Data[Index]; }
    FORCEINLINE const TCHAR& operator[](int32 Index) const { return Data[Index]; }

    // Removes every character; the storage is kept for Slack characters (terminator included).
    FORCEINLINE void Empty(int32 Slack = 0) { Data.Empty(Slack); }
    // Removes every character and keeps room for NewReservedSize characters.
    FORCEINLINE void Reset(int32 NewReservedSize = 0) { Data.Reset(); Reserve(NewReservedSize); }
    // Makes room for CharacterCount characters and the terminator.
    void Reserve(int32 CharacterCount);
    FORCEINLINE void Shrink() { Data.Shrink(); }

    FString& Append(const TCHAR* Text, int32 Count);
    FString& Append(const TCHAR* Text);
    FORCEINLINE FString& Append(const FString& Text) { return Append(*Text, Text.Len()); }
    FString& AppendChar(TCHAR Character);
    FORCEINLINE FString& operator+=(const TCHAR* Text) { return Append(Text); }
    FORCEINLINE FString& operator+=(const FString& Text) { return Append(Text); }
    FORCEINLINE FString& operator+=(TCHAR Character) { return AppendChar(Character); }

    // Substrings; counts and positions are clamped to the string.
    FString Left(int32 Count) const;
    FString Right(int32 Count) const;
    FString Mid(int32 Start, int32 Count = 0x7fffffff) const;

    bool Equals(const FString& Other, ESearchCase::Type SearchCase = ESearchCase::CaseSensitive) const;
    // Negative, zero or positive like the C-string compares.
    int32 Compare(const FString& Other, ESearchCase::Type SearchCase = ESearchCase::CaseSensitive) const;

    // Formats with the engine's printf rules (%s takes a TCHAR string).
    static FString Printf(const TCHAR* Format, ...);
    static FString PrintfV(const TCHAR* Format, va_list Args);
    // One character; the zero character gives an empty string.
    static FString FromChar(TCHAR Character);
    // "%f" without trailing zeros, keeping one digit after the point: 2 gives "2.0".
    static FString FromFloat(double Value);
    // Appends the decimal text of the value.
    void AppendInt(int32 Value);
    // "True", "Yes", "On" are true, "False", "No", "Off" false (ignoring case); any other
    // text is true when its integer value is not 0.
    bool ParseBool() const;

    // Index of the first (or last) occurrence of Text, -1 when absent or Text is null.
    // From the start, StartPosition is clamped into the string; from the end the search
    // looks at matches that end at or before StartPosition (-1: the length).
    int32 Find(const TCHAR* Text, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase,
        ESearchDir::Type SearchDir = ESearchDir::FromStart, int32 StartPosition = INDEX_NONE) const;
    FORCEINLINE int32 Find(const FString& Text, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase,
        ESearchDir::Type SearchDir = ESearchDir::FromStart, int32 StartPosition = INDEX_NONE) const
    {
        return Find(*Text, SearchCase, SearchDir, StartPosition);
    }
    FORCEINLINE bool Contains(const TCHAR* Text, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const
    {
        return Find(Text, SearchCase) != INDEX_NONE;
    }
    FORCEINLINE bool Contains(const FString& Text, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const
    {
        return Find(*Text, SearchCase) != INDEX_NONE;
    }
    // Index of the first or last occurrence of the character, -1 when absent.
    int32 FindChar(TCHAR Character) const;
    int32 FindLastChar(TCHAR Character) const;

    // False for an empty prefix or suffix.
    bool StartsWith(const TCHAR* Prefix, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const;
    FORCEINLINE bool StartsWith(const FString& Prefix, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const
    {
        return StartsWith(*Prefix, SearchCase);
    }
    bool EndsWith(const TCHAR* Suffix, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const;
    FORCEINLINE bool EndsWith(const FString& Suffix, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const
    {
        return EndsWith(*Suffix, SearchCase);
    }

    // A sign or point, then digits with at most one point in the whole string.
    bool IsNumeric() const;
    // "*" matches any run of characters, "?" one character or none.
    bool MatchesPattern(const FString& Pattern, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const;
    // Splits around the first (or last) occurrence of Separator; false when absent.
    bool Split(const FString& Separator, FString* LeftPart, FString* RightPart,
        ESearchCase::Type SearchCase = ESearchCase::IgnoreCase, ESearchDir::Type SearchDir = ESearchDir::FromStart) const;

    // A copy with every occurrence of From replaced, left to right without overlap.
    FString Replace(const TCHAR* From, const TCHAR* To, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const;
    // The same in place; returns the number of replacements.
    int32 ReplaceInline(const TCHAR* From, const TCHAR* To, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase);
    FString ToLower() const;
    FString ToUpper() const;
    // Remove leading (trailing) whitespace from this string and return a copy of the result.
    FString Trim();
    FString TrimTrailing();
    // A copy without one leading and one trailing double quote; the flag tells whether
    // one was removed.
    FString StripQuotes(bool* bQuotesRemoved = nullptr) const;
    // Drops everything from the first zero character on.
    void CutAtFirstZero();
    // Reverses the characters in place.
    void Reverse();
    // Removes a non-empty prefix when the string starts with it; returns whether it did.
    bool RemovePrefix(const TCHAR* Prefix, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase);
    // Copies padded with blanks to Width characters.
    FString PadLeft(int32 Width) const;
    FString PadRight(int32 Width) const;
    // Backslash escapes of backslash, line feed, carriage return, tab and both quotes;
    // with a list, only the characters in it.
    FString EscapeCharacters(const TArray<TCHAR>* Characters = nullptr) const;
    FString UnescapeCharacters(const TArray<TCHAR>* Characters = nullptr) const;
    // A backslash before every double quote that is not escaped already.
    FString EscapeQuotes() const;

    // Splits at each Delimiter (case-sensitive) into the emptied array; returns the count.
    int32 ParseIntoArray(TArray<FString>& Out, const TCHAR* Delimiter, bool bCullEmpty) const;
    // Splits at any of the delimiters (ignoring case), keeping a run that opens with a
    // double quote together up to its closing quote.
    int32 ParseIntoArrayMulti(TArray<FString>& Out, const TCHAR* const* Delimiters, int32 NumDelimiters) const;
    // The same at blanks, tabs, carriage returns and line feeds (and ExtraDelimiter).
    int32 ParseIntoArrayWhitespace(TArray<FString>& Out, const TCHAR* ExtraDelimiter = nullptr) const;
    // Removes every empty string, keeping the order; returns the new count.
    static int32 RemoveEmptyStrings(TArray<FString>& Strings);

    // Equality ignores case, as key equality of sets and maps needs.
    friend FORCEINLINE bool operator==(const FString& A, const FString& B) { return FCharStringOps::Stricmp(*A, *B) == 0; }
    friend FORCEINLINE bool operator==(const FString& A, const TCHAR* B) { return FCharStringOps::Stricmp(*A, B ? B : TEXT("")) == 0; }
    friend FORCEINLINE bool operator==(const TCHAR* A, const FString& B) { return B == A; }
    friend FORCEINLINE bool operator!=(const FString& A, const FString& B) { return !(A == B); }
    friend FORCEINLINE bool operator!=(const FString& A, const TCHAR* B) { return !(A == B); }
    friend FORCEINLINE bool operator!=(const TCHAR* A, const FString& B) { return !(B == A); }
    // Ordering ignores case too, so that sorting agrees with equality.
    friend FORCEINLINE bool operator<(const FString& A, const FString& B) { return FCharStringOps::Stricmp(*A, *B) < 0; }

    friend FString operator+(const FString& A, const FString& B);
    friend FString operator+(FString&& A, const FString& B);
    friend FString operator+(const FString& A, const TCHAR* B);
    friend FString operator+(FString&& A, const TCHAR* B);
    friend FString operator+(const TCHAR* A, const FString& B);

private:
    DataType Data;
};

// The key hash of sets and maps; the empty string hashes as the empty text.
FORCEINLINE uint32 GetTypeHash(const FString& Text)
{
    return FChecksums::StringHashIgnoreCase(*Text);
}
