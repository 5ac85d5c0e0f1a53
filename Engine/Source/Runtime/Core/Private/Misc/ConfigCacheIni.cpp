// The ini text reader and writer of FConfigFile.
//
// The reader walks the text once and cuts it into logical lines: a line ends at a line
// break or "|", "//" starts a comment, a backslash before a line break joins the next line,
// and "{ ... }" makes a block whose line breaks become blanks. Inside double quotes these
// characters stay in the line, but a line break still ends it. Every index is checked
// against the text's length: a damaged file gives odd values, never a read out of bounds.
#include "Misc/ConfigCacheIni.h"
#include "Misc/FileContents.h"
#include "Misc/CommandLine.h"
#include "Misc/Parser.h"

namespace
{
    FORCEINLINE bool IsLineBreak(TCHAR Character)
    {
        return Character == '\r' || Character == '\n';
    }

    // Reads one logical line starting at Position (which must not be a line break) into
    // Out; Position ends on the character that ended the line, or on the end.
    void ReadLogicalLine(const TCHAR* Text, int32 Length, int32& Position, FString& Out)
    {
        Out.Reset();
        bool bInQuotes = false;
        int32 BlockDepth = 0;
        while (Position < Length)
        {
            const TCHAR Character = Text[Position];
            if (IsLineBreak(Character))
            {
                if (bInQuotes || BlockDepth == 0)
                {
                    return;
                }
                // Inside a block a line break is one blank.
                Out.AppendChar(' ');
                ++Position;
                if (Character == '\r' && Position < Length && Text[Position] == '\n')
                {
                    ++Position;
                }
                continue;
            }
            if (Character == '"')
            {
                bInQuotes = !bInQuotes;
                Out.AppendChar(Character);
                ++Position;
                continue;
            }
            if (bInQuotes)
            {
                Out.AppendChar(Character);
                ++Position;
                continue;
            }
            if (Character == '|')
            {
                ++Position;
                return;
            }
            if (Character == '/' && Position + 1 < Length && Text[Position + 1] == '/')
            {
                while (Position < Length && !IsLineBreak(Text[Position]))
                {
                    ++Position;
                }
                continue;
            }
            if (Character == '\\' && Position + 1 < Length && IsLineBreak(Text[Position + 1]))
            {
                Position += 2;
                if (Text[Position - 1] == '\r' && Position < Length && Text[Position] == '\n')
                {
                    ++Position;
                }
                Out.AppendChar(' ');
                continue;
            }
            if (Character == '{')
            {
                ++BlockDepth;
                ++Position;
                continue;
            }
            if (Character == '}')
            {
                if (BlockDepth > 0)
                {
                    --BlockDepth;
                }
                ++Position;
                continue;
            }
            Out.AppendChar(Character);
            ++Position;
        }
    }

    FORCEINLINE int32 HexDigitValue(TCHAR Character)
    {
        if (Character >= '0' && Character <= '9')
        {
            return Character - '0';
        }
        if (Character >= 'a' && Character <= 'f')
        {
            return Character - 'a' + 10;
        }
        if (Character >= 'A' && Character <= 'F')
        {
            return Character - 'A' + 10;
        }
        return 0;
    }

    // Decodes the backslash escapes of a quoted value.
    FString DecodeEscapes(const FString& Value)
    {
        const TCHAR* Text = *Value;
        const int32 Length = Value.Len();
        FString Result;
        Result.Reserve(Length);
        int32 Index = 0;
        while (Index < Length)
        {
            const TCHAR Character = Text[Index];
            if (Character != '\\')
            {
                Result.AppendChar(Character);
                ++Index;
                continue;
            }
            if (Index + 1 >= Length)
            {
                break;
            }
            const TCHAR Next = Text[Index + 1];
            if (Next == '\\' || Next == '"')
            {
                Result.AppendChar(Next);
                Index += 2;
            }
            else if (Next == 'n')
            {
                Result.AppendChar('\n');
                Index += 2;
            }
            else if (Next == 'u' && Index + 5 < Length)
            {
                const int32 Unit = (HexDigitValue(Text[Index + 2]) << 12) | (HexDigitValue(Text[Index + 3]) << 8)
                    | (HexDigitValue(Text[Index + 4]) << 4) | HexDigitValue(Text[Index + 5]);
                if (Unit != 0)
                {
                    Result.AppendChar(TCHAR(Unit));
                }
                Index += 6;
            }
            else if (Index + 2 < Length)
            {
                const int32 Unit = 16 * HexDigitValue(Next) + HexDigitValue(Text[Index + 2]);
                if (Unit != 0)
                {
                    Result.AppendChar(TCHAR(Unit));
                }
                Index += 3;
            }
            else
            {
                // A backslash before the last character is dropped.
                Result.AppendChar(Next);
                Index += 2;
            }
        }
        return Result;
    }

    // Everything between the first and the last double quote, inner quotes kept, escapes
    // decoded. The value starts with a double quote; a closing one may be missing.
    FString UnquotePlainValue(const FString& Value)
    {
        FString Inner = Value.Mid(1);
        if (Value.Len() >= 2 && Value[Value.Len() - 1] == '"')
        {
            Inner = Value.Mid(1, Value.Len() - 2);
        }
        FString Escaped;
        Escaped.Reserve(Inner.Len());
        for (int32 Index = 0; Index < Inner.Len(); ++Index)
        {
            if (Inner[Index] == '"' && (Index == 0 || Inner[Index - 1] != '\\'))
            {
                Escaped.AppendChar('\\');
            }
            Escaped.AppendChar(Inner[Index]);
        }
        return DecodeEscapes(Escaped);
    }

    FString TrimBoth(const FString& Text)
    {
        FString Copy = Text;
        return Copy.Trim().TrimTrailing();
    }

    // The command-line switches that make every ini write succeed without touching the disk.
    bool IsIniWritingDisabled()
    {
        if (!FCommandLine::IsInitialized())
        {
            return false;
        }
        const TCHAR* CommandLine = FCommandLine::Get();
        return FParser::Param(CommandLine, TEXT("nowrite"))
            || (FParser::Param(CommandLine, TEXT("Multiprocess")) && !FParser::Param(CommandLine, TEXT("MultiprocessSaveConfig")));
    }

    bool NeedsQuotes(const FString& Value)
    {
        return (Value.Len() > 0 && Value[0] == ' ') || Value.Contains(TEXT("//"), ESearchCase::CaseSensitive);
    }
}

void FConfigFile::ReadFile(const FString& Path)
{
    Empty();
    FString Text;
    if (FFileContents::LoadString(Text, *Path))
    {
        ParsePlainText(Text);
    }
}

void FConfigFile::ParsePlainText(const FString& Text)
{
    const TCHAR* Characters = *Text;
    const int32 Length = Text.Len();
    FIniSection* CurrentSection = nullptr;
    FString CurrentSectionName;
    FString Line;
    int32 Position = 0;
    while (Position < Length)
    {
        while (Position < Length && IsLineBreak(Characters[Position]))
        {
            ++Position;
        }
        if (Position >= Length)
        {
            break;
        }
        ReadLogicalLine(Characters, Length, Position, Line);
        Line = Line.TrimTrailing();
        const int32 LineLength = Line.Len();
        if (LineLength == 0)
        {
            continue;
        }
        if (LineLength >= 2 && Line[0] == '[' && Line[LineLength - 1] == ']')
        {
            CurrentSectionName = Line.Mid(1, LineLength - 2);
            CurrentSection = Find(CurrentSectionName);
            if (!CurrentSection)
            {
                CurrentSection = &Add(CurrentSectionName, FIniSection());
            }
            continue;
        }
        if (!CurrentSection || Line[0] == ';')
        {
            continue;
        }
        const int32 Equals = Line.FindChar('=');
        if (Equals == INDEX_NONE)
        {
            continue;
        }
        const FString KeyText = TrimBoth(Line.Left(Equals));
        FString Value = TrimBoth(Line.Mid(Equals + 1));
        if (Value.Len() > 0 && Value[0] == '"')
        {
            Value = UnquotePlainValue(Value);
        }
        // Adding a section may move the others: look the current one up again by name.
        CurrentSection = Find(CurrentSectionName);
        CurrentSection->Add(FName(*KeyText), std::move(Value));
    }
}

bool FConfigFile::WriteToFile(const FString& Path)
{
    if (!bDirty || bNoSave || IsIniWritingDisabled())
    {
        return true;
    }

    FString Text;
    for (auto& SectionPair : *this)
    {
        FIniSection& Section = SectionPair.Value;
        // The keys in the order of their first entry; the values of each key are then
        // written together, in the order they were added.
        TArray<FName> Keys;
        for (const auto& Entry : Section)
        {
            Keys.AddUnique(Entry.Key);
        }
        if (Keys.Num() == 0)
        {
            continue;
        }
        Text += TEXT("[");
        Text += SectionPair.Key;
        Text += TEXT("]\r\n");
        TArray<FString> Values;
        for (const FName& Key : Keys)
        {
            const FString KeyText = Key.ToString();
            Values.Reset();
            Section.MultiFind(Key, Values, true);
            // Each value is quoted by itself, so that a "//" in a later value of a key is not
            // read back as a comment.
            for (const FString& Value : Values)
            {
                const TCHAR* Quote = NeedsQuotes(Value) ? TEXT("\"") : TEXT("");
                Text += KeyText;
                Text += TEXT("=");
                Text += Quote;
                Text += Value;
                Text += Quote;
                Text += TEXT("\r\n");
            }
        }
        Text += TEXT("\r\n");
    }
    Text += TEXT("\r\n");

    const bool bSaved = FFileContents::SaveString(Text, *Path);
    bDirty = !bSaved;
    return bSaved;
}
