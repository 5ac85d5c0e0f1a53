// FName construction, conversion to text and comparison; the table itself lives in
// VantorNames.cpp.
#include "UObject/NameTypes.h"

#include "Containers/StringConv.h"
#include "Internationalization/Text.h"
#include "Misc/CharStringOps.h"

int32 FNameTableEntry::GetNameLength() const
{
    // Counts the characters of whichever kind of text the entry stores.
    return IsWide() ? FCharStringOps::Strlen(GetWideName()) : FCharStringOps::Strlen(GetAnsiName());
}

void FNameTableEntry::AppendToString(FString& Out) const
{
    if (IsWide())
    {
        Out.Append(GetWideName());
        return;
    }

    // Widened through a stack buffer in pieces; bytes above 127 become "?".
    const ANSICHAR* Text = GetAnsiName();
    const int32 Length = FCharStringOps::Strlen(Text);
    TCHAR Buffer[256];
    // Example: a 600-character text goes through the buffer in pieces of 256, 256 and 88.
    for (int32 Start = 0; Start < Length; Start += ARRAY_COUNT(Buffer))
    {
        const int32 Count = (Length - Start) < int32(ARRAY_COUNT(Buffer)) ? Length - Start : int32(ARRAY_COUNT(Buffer));
        for (int32 Position = 0; Position < Count; ++Position)
        {
            const uint8 Byte = uint8(Text[Start + Position]);
            Buffer[Position] = Byte < 128 ? TCHAR(Byte) : TCHAR('?');
        }
        Out.Append(Buffer, Count);
    }
}

FString FNameTableEntry::GetPlainString() const
{
    FString Result;
    // Reserves exactly the text's length, since no number suffix is added here.
    Result.Reserve(GetNameLength());
    AppendToString(Result);
    return Result;
}

FName::FName(const TCHAR* Text, ENameFindMode FindMode)
{
    // A trailing number is split off, so "Door_2" becomes the text Door with stored number 3.
    InitializeFromText(Text, 0, FindMode, true, INDEX_NONE);
}

FName::FName(const ANSICHAR* Text, ENameFindMode FindMode)
{
    const FAnsiToWide Wide(Text);
    InitializeFromText(Wide.Get(), 0, FindMode, true, INDEX_NONE);
}

FName::FName(const TCHAR* Text, int32 StoredNumber, ENameFindMode FindMode)
{
    // A nonzero StoredNumber turns splitting off, so ("Door_2", 5) keeps the whole text "Door_2".
    InitializeFromText(Text, StoredNumber, FindMode, true, INDEX_NONE);
}

FName::FName(ENameWholeText, const TCHAR* Text)
{
    // The text is taken whole, so "Door_2" is stored as that text with number 0.
    InitializeFromText(Text, 0, ENameFindMode::Add, false, INDEX_NONE);
}

FName::FName(ENameWholeText, const ANSICHAR* Text)
{
    const FAnsiToWide Wide(Text);
    InitializeFromText(Wide.Get(), 0, ENameFindMode::Add, false, INDEX_NONE);
}

const FNameTableEntry* FName::GetEntry() const
{
    // Names made from EName constants or default-constructed never pass through the
    // table's creation; reading one must still find the hard-coded entries.
    FNameTable& Table = FNameTable::Get();
    if (VT_UNLIKELY(!Table.IsInitialized()))
    {
        InitNameTable();
    }
    return Table.GetEntry(ComparisonIndex);
}

FString FName::ToString() const
{
    const FNameTableEntry* Entry = GetEntry();
    FString Result;
    // Six extra characters leave room for a suffix such as _12345 without regrowing.
    Result.Reserve(Entry->GetNameLength() + 6);
    AppendText(Result);
    return Result;
}

void FName::AppendText(FString& Out) const
{
    GetEntry()->AppendToString(Out);
    // Number 0 means no suffix. Any other number prints one less than itself, so Number 1 prints
    // _0.
    if (Number != 0)
    {
        Out.AppendChar(TEXT('_'));
        // The stored number of _2147483647 wraps to the lowest int32; this unwraps it.
        Out.AppendInt(int32(uint32(Number) - 1u));
    }
}

bool FName::operator==(const TCHAR* Text) const
{
    // A null Text compares as the empty text.
    const TCHAR* Plain = Text ? Text : TEXT("");
    TCHAR Buffer[NAME_SIZE];
    int32 SplitValue = 0;
    int32 OtherNumber = 0;
    // Example: "door_2" splits into "door" and 2, which is stored as 3. It therefore equals a name
    // made from "Door_2", because the text comparison ignores case. "Door" alone has number 0 and
    // does not match that name.
    if (SplitNameNumber(Plain, Buffer, NAME_SIZE, SplitValue))
    {
        Plain = Buffer;
        OtherNumber = int32(uint32(SplitValue) + 1u);
    }
    if (Number != OtherNumber)
    {
        return false;
    }

    const FNameTableEntry* Entry = GetEntry();
    return Entry->IsWide()
        ? FCharStringOps::Stricmp(Plain, Entry->GetWideName()) == 0
        : FCharStringOps::Stricmp(Plain, Entry->GetAnsiName()) == 0;
}

int32 FName::CompareLexically(const FName& Other) const
{
    // Equal indices mean the same entry, so only the numbers decide. When the indices differ, only
    // the texts are compared and the numbers are ignored.
    if (ComparisonIndex == Other.ComparisonIndex)
    {
        // Stored numbers are unsigned in effect (see AppendText); the difference is
        // clamped so that it keeps its sign.
        const int64 Difference = int64(uint32(Number)) - int64(uint32(Other.Number));
        // Example: Number 0x80000000, which comes from _2147483647, against Number 0 gives
        // 2147483648. That is clamped to 0x7fffffff, so the result stays positive.
        return Difference > 0x7fffffff ? 0x7fffffff : (Difference < -0x7fffffff ? -0x7fffffff : int32(Difference));
    }

    const FNameTableEntry* Mine = GetEntry();
    const FNameTableEntry* Theirs = Other.GetEntry();
    // When the kinds differ, the wide text is passed first, and the result is negated when that
    // wide text belongs to Other.
    if (Mine->IsWide())
    {
        return Theirs->IsWide()
            ? FCharStringOps::Stricmp(Mine->GetWideName(), Theirs->GetWideName())
            : FCharStringOps::Stricmp(Mine->GetWideName(), Theirs->GetAnsiName());
    }
    return Theirs->IsWide()
        ? -FCharStringOps::Stricmp(Theirs->GetWideName(), Mine->GetAnsiName())
        : FCharStringOps::Stricmp(Mine->GetAnsiName(), Theirs->GetAnsiName());
}

bool FName::HasOnlyValidCharacters(const FString& InvalidCharacters, FText* OutReason) const
{
    const FString Text = ToString();
    FString Found;
    // Example: the set "./." with the text "a.b" checks '.' and '/' once each and reports "."; the
    // search ignores case.
    for (int32 Position = 0; Position < InvalidCharacters.Len(); ++Position)
    {
        const TCHAR Character[2] = { InvalidCharacters[Position], 0 };
        // Each distinct character once, in the order of the set.
        if (InvalidCharacters.FindChar(Character[0]) != Position)
        {
            continue;
        }
        if (Text.Find(Character, ESearchCase::IgnoreCase) != INDEX_NONE)
        {
            Found.AppendChar(Character[0]);
        }
    }
    if (Found.IsEmpty())
    {
        return true;
    }
    // The reason is built only when a place for it is given, and the result is false either way.
    if (OutReason != nullptr)
    {
        FTextNamedArguments Arguments;
        Arguments.Add(FString(TEXT("IllegalNameCharacters")), FTextFormatArgument(FText::FromString(Found)));
        *OutReason = FText::Format(VT_LOCTEXT("Core", "NameContainsInvalidCharacters",
                                              "Name may not contain the following characters: {IllegalNameCharacters}"),
                                   Arguments);
    }
    return false;
}

// Accepts digits that follow an underscore, with no leading zero except a lone 0 and a value of at
// most 2147483647. "Foo_12" gives prefix length 3 and number 12, and "Foo_0" gives 0. "Foo_012",
// "Foo_" and "12" are refused, while "_5" gives prefix length 0. The outputs are written only on
// success.
bool FName::FindNumberSuffix(const TCHAR* Text, int32 Length, int32& OutPrefixLength, int32& OutNumber)
{
    if (Length == 0 || !FCharStringOps::IsDigit(Text[Length - 1]))
    {
        return false;
    }

    int32 DigitStart = Length - 1;
    while (DigitStart > 0 && FCharStringOps::IsDigit(Text[DigitStart - 1]))
    {
        --DigitStart;
    }
    if (DigitStart == 0 || Text[DigitStart - 1] != TEXT('_'))
    {
        return false;
    }

    const int32 DigitCount = Length - DigitStart;
    if (Text[DigitStart] == TEXT('0') && DigitCount != 1)
    {
        return false;
    }
    // Without a leading zero, eleven digits already exceed 2147483647.
    if (DigitCount > 10)
    {
        return false;
    }
    int64 Value = 0;
    for (int32 Position = DigitStart; Position < Length; ++Position)
    {
        Value = Value * 10 + (Text[Position] - TEXT('0'));
    }
    if (Value > 0x7fffffff)
    {
        return false;
    }

    OutNumber = int32(Value);
    OutPrefixLength = DigitStart - 1;
    return true;
}

bool FName::SplitNameNumber(const TCHAR* Text, TCHAR* Buffer, int32 BufferLength, int32& OutNumber)
{
    if (Text == nullptr || BufferLength <= 0)
    {
        return false;
    }
    int32 PrefixLength = 0;
    if (!FindNumberSuffix(Text, FCharStringOps::Strlen(Text), PrefixLength, OutNumber))
    {
        return false;
    }
    // The prefix is cut to fit Buffer along with its terminator: a 10-character prefix and a
    // buffer of 4 give 3 characters.
    const int32 CopyCount = PrefixLength < BufferLength - 1 ? PrefixLength : BufferLength - 1;
    for (int32 Position = 0; Position < CopyCount; ++Position)
    {
        Buffer[Position] = Text[Position];
    }
    Buffer[CopyCount] = 0;
    return true;
}

namespace
{
    // Joining words written in lower case after a space or an opening parenthesis, in
    // the order they are tried.
    const TCHAR* const SmallWords[] = {
        TEXT("In"), TEXT("As"), TEXT("To"), TEXT("Or"), TEXT("At"), TEXT("On"), TEXT("If"), TEXT("Be"),
        TEXT("By"), TEXT("The"), TEXT("For"), TEXT("And"), TEXT("With"), TEXT("When"), TEXT("From"),
    };

    // True when Source at Position starts a small word (case-sensitive) that is followed by
    // a character that is not lower case.
    bool StartsSmallWord(const TCHAR* Source, int32 Position, int32 Length)
    {
        // The first word that matches at Position decides the result. "Order" stops at "Or" and
        // gives false because 'd' is lower case. A small word that ends the text also gives false.
        for (const TCHAR* Word : SmallWords)
        {
            const int32 WordLength = FCharStringOps::Strlen(Word);
            if (Position + WordLength <= Length && FCharStringOps::Strncmp(Source + Position, Word, WordLength) == 0)
            {
                const int32 After = Position + WordLength;
                return After < Length && !FCharStringOps::IsLower(Source[After]);
            }
        }
        return false;
    }
}

// Turns an identifier into spaced title text. A space goes before each capital or digit that
// starts a run, and underscores become spaces. The first character is upper-cased, and so is each
// word after a space or '(', except the small words, which are lowered.
FString FName::FormatForDisplay(const FString& Source, bool bIsBool)
{
    const TCHAR* Chars = *Source;
    const int32 Length = Source.Len();

    FString Result;
    // Half as much again as the length leaves room for the inserted spaces.
    Result.Reserve(Length + Length / 2);

    bool bInARun = false;
    bool bWasSpace = false;
    bool bWasOpenParen = false;

    int32 Start = 0;
    // For a bool, a leading b followed by a capital is dropped, so "bIsEnabledForMe" becomes "Is
    // Enabled for Me".
    if (bIsBool && Length >= 2 && Chars[0] == TEXT('b') && FCharStringOps::IsUpper(Chars[1]))
    {
        Start = 1;
    }

    for (int32 Position = Start; Position < Length; ++Position)
    {
        const TCHAR SourceChar = Chars[Position];

        // Capitals and digits inside a run add no space, so "HTTPServer" stays one word. No space
        // is added right after '(' either.
        if ((FCharStringOps::IsUpper(SourceChar) || FCharStringOps::IsDigit(SourceChar)) && !bInARun && !bWasOpenParen)
        {
            if (!bWasSpace && Result.Len() > 0)
            {
                Result.AppendChar(TEXT(' '));
                bWasSpace = true;
            }
            bInARun = true;
        }

        TCHAR OutChar = SourceChar == TEXT('_') ? TEXT(' ') : SourceChar;

        if (Result.Len() == 0)
        {
            OutChar = FCharStringOps::ToUpper(OutChar);
        }
        else if (bWasSpace || bWasOpenParen)
        {
            OutChar = StartsSmallWord(Chars, Position, Length) ? FCharStringOps::ToLower(OutChar) : FCharStringOps::ToUpper(OutChar);
        }

        bWasOpenParen = OutChar == TEXT('(');
        bWasSpace = OutChar == TEXT(' ');
        if (FCharStringOps::IsLower(SourceChar))
        {
            bInARun = false;
        }
        else if (SourceChar == TEXT('_'))
        {
            // An underscore becomes a space and keeps the run open, so the capital that follows
            // adds no second space: "my_Value" becomes "My Value".
            bInARun = true;
        }

        Result.AppendChar(OutChar);
    }
    return Result;
}
