/*
 * Implements a growable wide-character string kept in a TCHAR array that holds the characters plus
 * one terminating zero, or no elements at all when the string is empty. Construction and
 * assignment copy text in with its terminator. Append writes over the old terminator and puts a
 * new one after the added text. Search, comparison and replacement rest on the C-style helpers in
 * FCharStringOps, so they stop at the first zero. Most transforms return a new string, while Trim,
 * TrimTrailing, ReplaceInline, Reverse, RemovePrefix and CutAtFirstZero change this one.
 */
#include "Containers/String.h"

#include "HAL/Memory.h"
#include "Misc/Parser.h"

#include <cstdarg>

// Null or empty text leaves the storage with no elements. Otherwise the length plus one is copied,
// so the terminator comes along.
FString::FString(const TCHAR* Text)
{
    if (Text && *Text)
    {
        const int32 Length = FCharStringOps::Strlen(Text);
        Data.CopyFrom(Text, Length + 1, 0);
    }
}

// Widens narrow text. The storage is sized for the length plus the terminator, and Convert fills
// it from the same count of narrow characters, terminator included.
FString::FString(const ANSICHAR* Text)
{
    if (Text && *Text)
    {
        const int32 Length = FCharStringOps::Strlen(Text);
        Data.Reserve(Length + 1);
        Data.AddUninitialized(Length + 1);
        FPlatformStringOps::Convert(Data.GetData(), Length + 1, Text, Length + 1);
    }
}

// Takes exactly Count characters, even zeros among them, and adds its own terminator. Null text or
// a Count of zero or less gives an empty string. The substring methods clamp Count before calling
// this.
FString::FString(int32 Count, const TCHAR* Text)
{
    if (Text && Count > 0)
    {
        Data.Reserve(Count + 1);
        Data.AddUninitialized(Count + 1);
        FMemory::Memcpy(Data.GetData(), Text, SIZE_T(Count) * sizeof(TCHAR));
        Data[Count] = 0;
    }
}

FString& FString::operator=(const TCHAR* Text)
{
    if (Text == nullptr || *Text == 0)
    {
        Data.Empty();
        return *this;
    }
    // Text inside this string's own storage would be thrown away by Data.Empty before it was read,
    // so it goes through a temporary copy first.
    if (Text >= Data.GetData() && Text < Data.GetData() + Data.Num())
    {
        // Assigning a part of this string to itself.
        *this = FString(Text);
        return *this;
    }
    const int32 Length = FCharStringOps::Strlen(Text);
    Data.Empty(Length + 1);
    Data.AddUninitialized(Length + 1);
    FMemory::Memcpy(Data.GetData(), Text, SIZE_T(Length + 1) * sizeof(TCHAR));
    return *this;
}

// One extra slot is reserved for the terminator. Counts of zero or less leave the storage as it
// is.
void FString::Reserve(int32 CharacterCount)
{
    if (CharacterCount > 0)
    {
        Data.Reserve(CharacterCount + 1);
    }
}

FString& FString::Append(const TCHAR* Text, int32 Count)
{
    if (Text == nullptr || Count <= 0)
    {
        return *this;
    }
    if (Text >= Data.GetData() && Text < Data.GetData() + Data.Num())
    {
        // The text is part of this string and may move when the storage grows.
        const FString Copy(Count, Text);
        // The copy's characters live outside this storage, so the recursive call takes the
        // ordinary path.
        return Append(*Copy, Count);
    }
    const int32 OldLength = Len();
    // Past the old terminator: Count characters and a new terminator.
    Data.AddUninitialized(Data.Num() ? Count : Count + 1);
    // Dest starts on the old terminator. For example, appending 3 characters to "ab" (3 elements)
    // adds 3 elements: a, b, the three new characters and a zero. An empty string has no
    // terminator to reuse, so it gets Count + 1.
    TCHAR* Dest = Data.GetData() + OldLength;
    FMemory::Memcpy(Dest, Text, SIZE_T(Count) * sizeof(TCHAR));
    Dest[Count] = 0;
    return *this;
}

FString& FString::Append(const TCHAR* Text)
{
    return Text ? Append(Text, FCharStringOps::Strlen(Text)) : *this;
}

FString& FString::AppendChar(TCHAR Character)
{
    // A zero character is skipped, because every C-style helper would treat it as the end of the
    // string.
    if (Character != 0)
    {
        Append(&Character, 1);
    }
    return *this;
}

// Count is clamped to 0..Len(). For example, "abc".Left(5) gives "abc" and Left(-1) gives an empty
// string.
FString FString::Left(int32 Count) const
{
    const int32 Length = Len();
    return FString(Count < 0 ? 0 : (Count > Length ? Length : Count), **this);
}

FString FString::Right(int32 Count) const
{
    const int32 Length = Len();
    // Takes the last Clamped characters. For example, "abcde".Right(2) starts at index 5 - 2 = 3
    // and gives "de".
    const int32 Clamped = Count < 0 ? 0 : (Count > Length ? Length : Count);
    return FString(Clamped, **this + Length - Clamped);
}

FString FString::Mid(int32 Start, int32 Count) const
{
    const int32 Length = Len();
    // Start is clamped to 0..Len() and Count to what remains after it. For example, "abcde".Mid(3,
    // 10) has First 3 and Available 2, giving "de". A Start past the end gives an empty string.
    const int32 First = Start < 0 ? 0 : (Start > Length ? Length : Start);
    const int32 Available = Length - First;
    return FString(Count < 0 ? 0 : (Count > Available ? Available : Count), **this + First);
}

bool FString::Equals(const FString& Other, ESearchCase::Type SearchCase) const
{
    return Compare(Other, SearchCase) == 0;
}

int32 FString::Compare(const FString& Other, ESearchCase::Type SearchCase) const
{
    // Returns the sign of the C-style comparison, with zero meaning equal. IgnoreCase compares
    // without regard to letter case.
    return SearchCase == ESearchCase::CaseSensitive ? FCharStringOps::Strcmp(**this, *Other)
                                                    : FCharStringOps::Stricmp(**this, *Other);
}

FString FString::Printf(const TCHAR* Format, ...)
{
    va_list Args;
    va_start(Args, Format);
    FString Result = PrintfV(Format, Args);
    va_end(Args);
    return Result;
}

FString FString::PrintfV(const TCHAR* Format, va_list Args)
{
    // Most results fit the stack buffer; longer ones are formatted again into heap
    // buffers of doubling size.
    enum { StackBufferSize = 512 };
    TCHAR StackBuffer[StackBufferSize];
    TCHAR* Buffer = StackBuffer;
    int32 BufferSize = StackBufferSize;

    // Formatting uses up a va_list, so every attempt works on a fresh copy and Args stays usable
    // for the retries.
    va_list ArgsCopy;
    va_copy(ArgsCopy, Args);
    int32 Result = FCharStringOps::GetVarArgs(Buffer, BufferSize, Format, ArgsCopy);
    va_end(ArgsCopy);

    // A result of -1, or one not below the buffer size, counts as not fitting, since the
    // terminator needs room too. For example, a 700-character result fails at 512 and fits at
    // 1024.
    while (Result == -1 || Result >= BufferSize)
    {
        BufferSize *= 2;
        // Only a heap buffer from an earlier attempt is freed. The stack buffer is never freed.
        if (Buffer != StackBuffer)
        {
            FMemory::Free(Buffer);
        }
        Buffer = static_cast<TCHAR*>(FMemory::Malloc(SIZE_T(BufferSize) * sizeof(TCHAR)));
        va_copy(ArgsCopy, Args);
        Result = FCharStringOps::GetVarArgs(Buffer, BufferSize, Format, ArgsCopy);
        va_end(ArgsCopy);
    }

    FString String(Result, Buffer);
    if (Buffer != StackBuffer)
    {
        FMemory::Free(Buffer);
    }
    return String;
}

FString FString::FromChar(TCHAR Character)
{
    // A zero character gives an empty string; any other character gives a string of one.
    return FString(Character ? 1 : 0, &Character);
}

FString FString::FromFloat(double Value)
{
    // The ternary turns negative zero into positive zero, because -0.0 compares equal to 0.0, so
    // no minus sign is printed. %f gives six decimals.
    FString Result = Printf(TEXT("%f"), Value == 0.0 ? 0.0 : Value);
    // Trailing zeros go, but one digit stays after the point.
    int32 End = Result.Len();
    // Trims down to one digit after the point. For example, "3.000000" stops at "3.0" because the
    // digit before the last zero is '.'. "2.500000" becomes "2.5".
    while (End > 1 && Result[End - 1] == '0' && Result[End - 2] != '.')
    {
        --End;
    }
    if (End != Result.Len())
    {
        Result = Result.Left(End);
    }
    return Result;
}

void FString::AppendInt(int32 Value)
{
    TCHAR Digits[16];
    int32 Index = ARRAY_COUNT(Digits);
    // The magnitude as unsigned, so that the most negative value prints whole.
    uint32 Magnitude = Value < 0 ? 0u - static_cast<uint32>(Value) : static_cast<uint32>(Value);
    do
    {
        // Digits fill the buffer from its end, lowest first. The most negative value needs 10
        // digits and a sign, well within 16.
        Digits[--Index] = static_cast<TCHAR>('0' + Magnitude % 10);
        Magnitude /= 10;
    } while (Magnitude != 0);
    if (Value < 0)
    {
        Digits[--Index] = '-';
    }
    // Appends only the filled tail of the buffer, 16 - Index characters.
    Append(Digits + Index, int32(ARRAY_COUNT(Digits)) - Index);
}

bool FString::ParseBool() const
{
    return FParser::ToBool(**this);
}

int32 FString::Find(const TCHAR* Text, ESearchCase::Type SearchCase, ESearchDir::Type SearchDir, int32 StartPosition) const
{
    if (Text == nullptr)
    {
        return INDEX_NONE;
    }
    const int32 Length = Len();
    // From the start, StartPosition is clamped to the last character, and INDEX_NONE means the
    // whole string. The returned index still counts from the string's first character.
    if (SearchDir == ESearchDir::FromStart)
    {
        const TCHAR* Start = **this;
        if (StartPosition != INDEX_NONE)
        {
            const int32 Last = Length > 0 ? Length - 1 : 0;
            Start += StartPosition < 0 ? 0 : (StartPosition > Last ? Last : StartPosition);
        }
        const TCHAR* Found = SearchCase == ESearchCase::IgnoreCase ? FCharStringOps::Stristr(Start, Text)
                                                                   : FCharStringOps::Strstr(Start, Text);
        return Found ? int32(Found - **this) : INDEX_NONE;
    }

    if (SearchCase == ESearchCase::IgnoreCase)
    {
        // A case-blind search from the end is a case-sensitive search on uppercased copies of both
        // strings.
        return ToUpper().Find(*FString(Text).ToUpper(), ESearchCase::CaseSensitive, ESearchDir::FromEnd, StartPosition);
    }
    // Candidates never reach past the end of the string.
    if (StartPosition == INDEX_NONE || StartPosition > Length)
    {
        StartPosition = Length;
    }
    const int32 TextLength = FCharStringOps::Strlen(Text);
    const TCHAR* Chars = **this;
    // The first candidate ends at StartPosition, and the scan moves back to index 0. For example,
    // "abcabc" searched for "bc" from the end starts at index 6 - 2 = 4 and matches there.
    for (int32 Index = StartPosition - (TextLength > 1 ? TextLength : 1); Index >= 0; --Index)
    {
        int32 Offset = 0;
        while (Text[Offset] != 0 && Chars[Index + Offset] == Text[Offset])
        {
            ++Offset;
        }
        if (Text[Offset] == 0)
        {
            return Index;
        }
    }
    return INDEX_NONE;
}

int32 FString::FindChar(TCHAR Character) const
{
    const int32 Length = Len();
    // Only the characters are scanned, not the terminator, so searching for zero gives INDEX_NONE.
    for (int32 Index = 0; Index < Length; ++Index)
    {
        if (Data[Index] == Character)
        {
            return Index;
        }
    }
    return INDEX_NONE;
}

int32 FString::FindLastChar(TCHAR Character) const
{
    // Scans backwards over the characters only, so an empty string gives INDEX_NONE.
    for (int32 Index = Len() - 1; Index >= 0; --Index)
    {
        if (Data[Index] == Character)
        {
            return Index;
        }
    }
    return INDEX_NONE;
}

bool FString::StartsWith(const TCHAR* Prefix, ESearchCase::Type SearchCase) const
{
    if (Prefix == nullptr || *Prefix == 0)
    {
        return false;
    }
    // Compares over the prefix's length. A prefix longer than the string fails at the string's
    // terminator. A null or empty prefix is always false.
    const SIZE_T PrefixLength = FCharStringOps::Strlen(Prefix);
    return SearchCase == ESearchCase::IgnoreCase ? FCharStringOps::Strnicmp(**this, Prefix, PrefixLength) == 0
                                                 : FCharStringOps::Strncmp(**this, Prefix, PrefixLength) == 0;
}

bool FString::EndsWith(const TCHAR* Suffix, ESearchCase::Type SearchCase) const
{
    if (Suffix == nullptr || *Suffix == 0)
    {
        return false;
    }
    const int32 SuffixLength = FCharStringOps::Strlen(Suffix);
    if (SuffixLength > Len())
    {
        return false;
    }
    // The tail is exactly as long as the suffix. A longer suffix was already rejected before this
    // pointer was formed.
    const TCHAR* Tail = **this + Len() - SuffixLength;
    return SearchCase == ESearchCase::IgnoreCase ? FCharStringOps::Stricmp(Tail, Suffix) == 0
                                                 : FCharStringOps::Strcmp(Tail, Suffix) == 0;
}

bool FString::IsNumeric() const
{
    if (IsEmpty())
    {
        return false;
    }
    const TCHAR* Chars = **this;
    const TCHAR First = Chars[0];
    // Accepts an optional sign or point first, then only digits and at most one point. A lone "-",
    // "+" or "." and "-.5" pass, while "1e5" and "1,0" do not.
    if (!FCharStringOps::IsDigit(First) && First != '+' && First != '-' && First != '.')
    {
        return false;
    }
    // A leading point counts, so ".5." is rejected at its second point.
    bool bHasPoint = First == '.';
    for (int32 Index = 1; Chars[Index] != 0; ++Index)
    {
        if (Chars[Index] == '.')
        {
            if (bHasPoint)
            {
                return false;
            }
            bHasPoint = true;
        }
        else if (!FCharStringOps::IsDigit(Chars[Index]))
        {
            return false;
        }
    }
    return true;
}

bool FString::MatchesPattern(const FString& Pattern, ESearchCase::Type SearchCase) const
{
    FString Target(*this);
    FString Wild(Pattern);

    // '*' stands for any run of characters and '?' for at most one. With neither present, the
    // strings must match whole.
    const int32 LastStar = Wild.FindLastChar('*');
    const int32 LastQuestion = Wild.FindLastChar('?');
    const int32 LastWild = LastStar > LastQuestion ? LastStar : LastQuestion;
    if (LastWild == INDEX_NONE)
    {
        return SearchCase == ESearchCase::IgnoreCase ? FCharStringOps::Stricmp(*Target, *Wild) == 0
                                                     : FCharStringOps::Strcmp(*Target, *Wild) == 0;
    }

    // Literal characters after the last wildcard must end the target.
    if (LastWild + 1 < Wild.Len())
    {
        // For example, "Level_01.map" against "Level_*.map" checks ".map" here, leaving "Level_01"
        // and "Level_*".
        const FString Suffix = Wild.Mid(LastWild + 1);
        if (!Target.EndsWith(Suffix, SearchCase))
        {
            return false;
        }
        Wild = Wild.Left(LastWild + 1);
        Target = Target.Left(Target.Len() - Suffix.Len());
    }

    // Literal characters before the first wildcard must start it.
    const int32 FirstStar = Wild.FindChar('*');
    const int32 FirstQuestion = Wild.FindChar('?');
    const int32 FirstWild = FirstStar == INDEX_NONE ? FirstQuestion
        : (FirstQuestion == INDEX_NONE ? FirstStar : (FirstStar < FirstQuestion ? FirstStar : FirstQuestion));
    if (FirstWild > 0)
    {
        // The prefix is FirstWild characters long, so the target is cut by the same amount. In the
        // example this leaves "01" and "*".
        const FString Prefix = Wild.Left(FirstWild);
        if (!Target.StartsWith(Prefix, SearchCase))
        {
            return false;
        }
        Wild = Wild.Mid(FirstWild);
        Target = Target.Mid(FirstWild);
    }

    const TCHAR WildChar = Wild[0];
    Wild = Wild.Mid(1);
    if (Wild.IsEmpty())
    {
        // Here Wild opened with a wildcard. If only that wildcard was left, '*' matches any
        // remaining target and '?' matches zero or one character.
        return WildChar == '*' || Target.Len() <= 1;
    }
    // '*' tries every split of the target, while '?' skips zero or one character. Each split is
    // checked by recursing on the rest of the pattern.
    const int32 MaxSkip = WildChar == '*' ? Target.Len() : (Target.Len() < 1 ? Target.Len() : 1);
    for (int32 Skip = 0; Skip <= MaxSkip; ++Skip)
    {
        if (Target.Mid(Skip).MatchesPattern(Wild, SearchCase))
        {
            return true;
        }
    }
    return false;
}

bool FString::Split(const FString& Separator, FString* LeftPart, FString* RightPart, ESearchCase::Type SearchCase, ESearchDir::Type SearchDir) const
{
    // INDEX_NONE searches the whole string in the chosen direction. If nothing is found, both
    // outputs are left untouched. Either output may be null.
    const int32 Position = Find(*Separator, SearchCase, SearchDir, INDEX_NONE);
    if (Position == INDEX_NONE)
    {
        return false;
    }
    if (LeftPart)
    {
        *LeftPart = Left(Position);
    }
    if (RightPart)
    {
        *RightPart = Mid(Position + Separator.Len());
    }
    return true;
}

FString FString::Replace(const TCHAR* From, const TCHAR* To, ESearchCase::Type SearchCase) const
{
    if (IsEmpty() || From == nullptr || *From == 0)
    {
        return *this;
    }
    // A null To counts as empty, so the matches are deleted.
    if (To == nullptr)
    {
        To = TEXT("");
    }
    const int32 FromLength = FCharStringOps::Strlen(From);
    const int32 ToLength = FCharStringOps::Strlen(To);
    FString Result;
    const TCHAR* Pos = **this;
    while (const TCHAR* Found = SearchCase == ESearchCase::IgnoreCase ? FCharStringOps::Stristr(Pos, From)
                                                                     : FCharStringOps::Strstr(Pos, From))
    {
        Result.Append(Pos, int32(Found - Pos));
        Result.Append(To, ToLength);
        // The scan resumes after each match, so matches never overlap and inserted text is never
        // searched. For example, "aaa" with "aa" replaced by "b" gives "ba".
        Pos = Found + FromLength;
    }
    Result.Append(Pos);
    return Result;
}

int32 FString::ReplaceInline(const TCHAR* From, const TCHAR* To, ESearchCase::Type SearchCase)
{
    // Returns the number of replacements. Empty text, a null or empty From, a null To, or To equal
    // to From changes nothing.
    if (IsEmpty() || From == nullptr || *From == 0 || To == nullptr || FCharStringOps::Strcmp(From, To) == 0)
    {
        return 0;
    }
    const int32 FromLength = FCharStringOps::Strlen(From);
    const int32 ToLength = FCharStringOps::Strlen(To);
    auto FindFrom = [From, SearchCase](const TCHAR* Pos)
    {
        return SearchCase == ESearchCase::IgnoreCase ? FCharStringOps::Stristr(Pos, From) : FCharStringOps::Strstr(Pos, From);
    };

    int32 Replacements = 0;
    // With equal lengths, each match is overwritten where it stands and the terminator never
    // moves.
    if (FromLength == ToLength)
    {
        TCHAR* Pos = Data.GetData();
        while (*Pos != 0)
        {
            TCHAR* Found = const_cast<TCHAR*>(FindFrom(Pos));
            if (Found == nullptr)
            {
                break;
            }
            FMemory::Memcpy(Found, To, SIZE_T(ToLength) * sizeof(TCHAR));
            Pos = Found + ToLength;
            ++Replacements;
        }
        return Replacements;
    }

    // An early check for no match avoids rebuilding the storage for nothing.
    if (FindFrom(**this) == nullptr)
    {
        return 0;
    }
    // The old storage moves into Copy and this string is rebuilt from it, so found text and
    // written text never share a buffer.
    const FString Copy(std::move(*this));
    Data.Empty(Copy.Data.Num());
    const TCHAR* Pos = *Copy;
    while (const TCHAR* Found = FindFrom(Pos))
    {
        Append(Pos, int32(Found - Pos));
        Append(To, ToLength);
        Pos = Found + FromLength;
        ++Replacements;
    }
    Append(Pos);
    return Replacements;
}

FString FString::ToLower() const
{
    FString Result(*this);
    // Converts each character of a copy; the length stays the same.
    for (int32 Index = 0; Index < Result.Len(); ++Index)
    {
        Result.Data[Index] = FCharStringOps::ToLower(Result.Data[Index]);
    }
    return Result;
}

FString FString::ToUpper() const
{
    FString Result(*this);
    for (int32 Index = 0; Index < Result.Len(); ++Index)
    {
        Result.Data[Index] = FCharStringOps::ToUpper(Result.Data[Index]);
    }
    return Result;
}

FString FString::Trim()
{
    int32 First = 0;
    const int32 Length = Len();
    // Only leading whitespace goes; TrimTrailing handles the end. This string changes, and a copy
    // of the result is returned. For example, "  ab " becomes "ab ".
    while (First < Length && FCharStringOps::IsWhitespace(Data[First]))
    {
        ++First;
    }
    if (First > 0)
    {
        *this = Mid(First);
    }
    return *this;
}

FString FString::TrimTrailing()
{
    int32 End = Len();
    // Walks back from the end over whitespace. For example, " ab  " becomes " ab".
    while (End > 0 && FCharStringOps::IsWhitespace(Data[End - 1]))
    {
        --End;
    }
    if (End < Len())
    {
        *this = Left(End);
    }
    return *this;
}

FString FString::StripQuotes(bool* bQuotesRemoved) const
{
    const int32 Length = Len();
    int32 Start = 0;
    int32 End = Length;
    // Each end loses at most one quote, independently. A lone quote character loses only its
    // leading quote, since End must stay above Start, and the result is empty.
    if (Length > 0 && Data[0] == '"')
    {
        Start = 1;
    }
    if (End > Start && Data[End - 1] == '"')
    {
        --End;
    }
    if (bQuotesRemoved)
    {
        *bQuotesRemoved = Start != 0 || End != Length;
    }
    return Mid(Start, End - Start);
}

void FString::CutAtFirstZero()
{
    // Ends the string at its first embedded zero.
    if (Data.Num() == 0)
    {
        return;
    }
    const int32 Length = FCharStringOps::Strlen(Data.GetData());
    if (Length == 0)
    {
        // A zero in the first slot empties the storage, so the string keeps the no-element form of
        // an empty string.
        Data.Empty();
    }
    else if (Length < Len())
    {
        Data.SetNum(Length + 1);
        Data[Length] = 0;
    }
}

void FString::Reverse()
{
    int32 Front = 0;
    int32 Back = Len() - 1;
    // Swaps characters from both ends toward the middle; the terminator stays in place.
    while (Front < Back)
    {
        const TCHAR Temp = Data[Front];
        Data[Front] = Data[Back];
        Data[Back] = Temp;
        ++Front;
        --Back;
    }
}

bool FString::RemovePrefix(const TCHAR* Prefix, ESearchCase::Type SearchCase)
{
    if (Prefix == nullptr || *Prefix == 0 || !StartsWith(Prefix, SearchCase))
    {
        return false;
    }
    // Removes as many characters as the prefix is long. With IgnoreCase these are the string's own
    // characters, whatever their case.
    Data.RemoveAt(0, FCharStringOps::Strlen(Prefix), true);
    return true;
}

FString FString::PadLeft(int32 Width) const
{
    // Strings already at or over Width come back unchanged and are never cut. For example,
    // "7".PadLeft(3) gives two spaces and then "7".
    const int32 Padding = Width - Len();
    if (Padding <= 0)
    {
        return *this;
    }
    FString Result;
    Result.Reserve(Width);
    for (int32 Index = 0; Index < Padding; ++Index)
    {
        Result.AppendChar(' ');
    }
    Result.Append(*this);
    return Result;
}

FString FString::PadRight(int32 Width) const
{
    // Adds spaces after the text up to Width. Strings at or over Width come back unchanged.
    const int32 Padding = Width - Len();
    if (Padding <= 0)
    {
        return *this;
    }
    FString Result;
    Result.Reserve(Width);
    Result.Append(*this);
    for (int32 Index = 0; Index < Padding; ++Index)
    {
        Result.AppendChar(' ');
    }
    return Result;
}

namespace
{
    // Escaped forms, applied in this order when escaping and in reverse when unescaping
    // (so the backslash pair is undone last).
    struct FEscapePair
    {
        // Character is the key that a caller's list selects the pair by; Plain and Escaped are the
        // two strings swapped for each other.
        TCHAR Character;
        const TCHAR* Plain;
        const TCHAR* Escaped;
    };
    // Escaping the backslash first keeps the backslashes added by later pairs from being doubled.
    // A newline becomes a backslash and n, not two backslashes and n.
    const FEscapePair EscapePairs[] = {
        { '\\', TEXT("\\"), TEXT("\\\\") },
        { '\n', TEXT("\n"), TEXT("\\n") },
        { '\r', TEXT("\r"), TEXT("\\r") },
        { '\t', TEXT("\t"), TEXT("\\t") },
        { '\'', TEXT("'"), TEXT("\\'") },
        { '"', TEXT("\""), TEXT("\\\"") },
    };
}

FString FString::EscapeCharacters(const TArray<TCHAR>* Characters) const
{
    FString Result(*this);
    for (const FEscapePair& Pair : EscapePairs)
    {
        // A null list escapes all six characters; otherwise only the listed ones. Each selected
        // pair is replaced across the whole string.
        if (Characters == nullptr || Characters->Contains(Pair.Character))
        {
            Result.ReplaceInline(Pair.Plain, Pair.Escaped, ESearchCase::CaseSensitive);
        }
    }
    return Result;
}

FString FString::UnescapeCharacters(const TArray<TCHAR>* Characters) const
{
    FString Result(*this);
    // Walks the table backwards with the same selection rule as escaping.
    for (int32 Index = int32(ARRAY_COUNT(EscapePairs)) - 1; Index >= 0; --Index)
    {
        const FEscapePair& Pair = EscapePairs[Index];
        if (Characters == nullptr || Characters->Contains(Pair.Character))
        {
            Result.ReplaceInline(Pair.Escaped, Pair.Plain, ESearchCase::CaseSensitive);
        }
    }
    return Result;
}

FString FString::EscapeQuotes() const
{
    if (FindChar('"') == INDEX_NONE)
    {
        return *this;
    }
    FString Result;
    Result.Reserve(Len() + 8);
    // A backslash marks the next character as already escaped. So a quote after one backslash
    // stays as it is, while a quote after two gains a third. Text with no quote comes back
    // unchanged.
    bool bEscaped = false;
    for (int32 Index = 0; Index < Len(); ++Index)
    {
        const TCHAR Character = Data[Index];
        if (bEscaped)
        {
            bEscaped = false;
        }
        else if (Character == '\\')
        {
            bEscaped = true;
        }
        else if (Character == '"')
        {
            Result.AppendChar('\\');
        }
        Result.AppendChar(Character);
    }
    return Result;
}

int32 FString::ParseIntoArray(TArray<FString>& Out, const TCHAR* Delimiter, bool bCullEmpty) const
{
    // Out is emptied first. Delimiters match exactly and case-sensitively.
    Out.Empty();
    if (IsEmpty() || Delimiter == nullptr || *Delimiter == 0)
    {
        return 0;
    }
    const int32 DelimiterLength = FCharStringOps::Strlen(Delimiter);
    const TCHAR* Start = **this;
    while (const TCHAR* Found = FCharStringOps::Strstr(Start, Delimiter))
    {
        // Without culling, empty pieces are kept. For example, "a,,b," split on "," gives "a", "",
        // "b", "" (four pieces); with culling it gives "a", "b".
        if (!bCullEmpty || Found > Start)
        {
            Out.Emplace(int32(Found - Start), Start);
        }
        Start = Found + DelimiterLength;
    }
    if (!bCullEmpty || *Start != 0)
    {
        Out.Emplace(Start);
    }
    return Out.Num();
}

int32 FString::ParseIntoArrayMulti(TArray<FString>& Out, const TCHAR* const* Delimiters, int32 NumDelimiters) const
{
    Out.Empty();
    FString Rest(*this);
    for (;;)
    {
        // Leading delimiters go; an empty delimiter would match everywhere and is skipped.
        for (bool bStripped = true; bStripped;)
        {
            bStripped = false;
            for (int32 Index = 0; Index < NumDelimiters; ++Index)
            {
                const TCHAR* Delimiter = Delimiters[Index];
                const int32 DelimiterLength = Delimiter ? FCharStringOps::Strlen(Delimiter) : 0;
                // Delimiters match case-blind. Stripping repeats until none of them starts the
                // rest.
                if (DelimiterLength > 0 && FCharStringOps::Strnicmp(*Rest, Delimiter, DelimiterLength) == 0)
                {
                    Rest = Rest.Mid(DelimiterLength);
                    bStripped = true;
                    break;
                }
            }
        }

        int32 Position = INDEX_NONE;
        for (int32 Index = 0; Index < NumDelimiters; ++Index)
        {
            const TCHAR* Delimiter = Delimiters[Index];
            if (Delimiter == nullptr || *Delimiter == 0)
            {
                continue;
            }
            const TCHAR* Found = FCharStringOps::Stristr(*Rest, Delimiter);
            const int32 FoundAt = Found ? int32(Found - *Rest) : INDEX_NONE;
            // Leading delimiters are gone, so only matches further in can end the piece, and the
            // nearest across all delimiters wins. Every piece is therefore non-empty.
            if (FoundAt > 0 && (Position == INDEX_NONE || FoundAt < Position))
            {
                Position = FoundAt;
            }
        }
        if (Position == INDEX_NONE)
        {
            if (!Rest.IsEmpty())
            {
                Out.Add(Rest);
            }
            return Out.Num();
        }

        FString Piece = Rest.Left(Position);
        Rest = Rest.Mid(Position);
        // A quoted run whose closing quote is not in the piece yet runs on to that quote.
        if (Piece[0] == '"' && Piece.Mid(1).FindChar('"') == INDEX_NONE)
        {
            // The quote index is taken from one character in, so Quote + 2 takes through that
            // quote. For example, a quoted "a b" then c, split on spaces, first cuts at the space
            // inside, then runs on to give the quoted "a b" and c.
            const int32 Quote = Rest.Mid(1).FindChar('"');
            const int32 Take = Quote == INDEX_NONE ? Rest.Len() : Quote + 2;
            Piece.Append(*Rest, Take);
            Rest = Rest.Mid(Take);
        }
        Out.Add(std::move(Piece));
    }
}

int32 FString::ParseIntoArrayWhitespace(TArray<FString>& Out, const TCHAR* ExtraDelimiter) const
{
    const TCHAR* Delimiters[5] = { TEXT(" "), TEXT("\t"), TEXT("\r"), TEXT("\n"), nullptr };
    // Space, tab, carriage return and line feed always split. The fifth slot holds the optional
    // extra delimiter.
    int32 NumDelimiters = 4;
    if (ExtraDelimiter && *ExtraDelimiter)
    {
        Delimiters[NumDelimiters++] = ExtraDelimiter;
    }
    return ParseIntoArrayMulti(Out, Delimiters, NumDelimiters);
}

int32 FString::RemoveEmptyStrings(TArray<FString>& Strings)
{
    Strings.RemoveAll([](const FString& String) { return String.IsEmpty(); });
    // Returns how many strings remain.
    return Strings.Num();
}

FString operator+(const FString& A, const FString& B)
{
    FString Result;
    // Reserves once for both lengths before appending.
    Result.Reserve(A.Len() + B.Len());
    Result.Append(A);
    Result.Append(B);
    return Result;
}

FString operator+(FString&& A, const FString& B)
{
    // Starts from A moved into the result instead of a copy of it.
    FString Result(std::move(A));
    Result.Append(B);
    return Result;
}

FString operator+(const FString& A, const TCHAR* B)
{
    // A null B counts as length zero and appends nothing.
    const int32 BLength = B ? FCharStringOps::Strlen(B) : 0;
    FString Result;
    Result.Reserve(A.Len() + BLength);
    Result.Append(A);
    Result.Append(B, BLength);
    return Result;
}

FString operator+(FString&& A, const TCHAR* B)
{
    FString Result(std::move(A));
    Result.Append(B);
    return Result;
}

FString operator+(const TCHAR* A, const FString& B)
{
    // A null A counts as length zero and contributes nothing.
    const int32 ALength = A ? FCharStringOps::Strlen(A) : 0;
    FString Result;
    Result.Reserve(ALength + B.Len());
    Result.Append(A, ALength);
    Result.Append(B);
    return Result;
}
