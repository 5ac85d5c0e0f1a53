// The ini file model: sections, the two text parsers and the writers.
//
// The line reader walks the text once and cuts it into logical lines: a line ends at a
// line break or "|", "//" starts a comment, a backslash before a line break joins the next
// line, and "{ ... }" makes a block whose line breaks become blanks. Inside double quotes
// these characters stay in the line, but a line break still ends it. Every index is checked
// against the text's length: a damaged file gives odd values, never a read out of bounds.
//
// Nothing written is escaped, so a key, value or section name holding a line break would
// come back as more lines (new keys or sections). The writers refuse such entries.
#include "Misc/ConfigFile.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/FileContents.h"
#include "Misc/CommandLine.h"
#include "Misc/CharStringOps.h"
#include "Misc/Parser.h"
#include "Misc/Paths.h"
#include "Misc/RemoteConfigIni.h"
#include "Misc/SecureHash.h"
#include "HAL/FileManager.h"
#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/PlatformFileStack.h"
#include "HAL/PlatformProcess.h"
#include "Serialization/Archive.h"
#include "Logging/LogMacros.h"
#include "CoreGlobals.h"

VT_DEFINE_LOG_CATEGORY_STATIC(LogConfigFile, Log, VeryVerbose)

namespace
{
    // Whether every layer of the file chain reads a path from where it writes it, so that
    // the bytes read back are the ones a write would replace. A sandbox writes elsewhere
    // than it may read from, a pak reads from its archives.
    bool FileChainReadsWhereItWrites()
    {
        for (IPlatformFile* Layer = &FPlatformFileStack::Get().GetTop(); Layer != nullptr; Layer = Layer->GetLower())
        {
            const FString Name(Layer->GetLayerName());
            if (!Name.Equals(TEXT("PhysicalFile"), ESearchCase::CaseSensitive) && !Name.Equals(TEXT("CachedReadFile"), ESearchCase::CaseSensitive)
                && !Name.Equals(TEXT("LogFile"), ESearchCase::CaseSensitive))
            {
                return false;
            }
        }
        return true;
    }

    // Whether writing Bytes to Path would leave the disk as it is: the file holds exactly
    // these bytes and a write would be allowed. Most start-ups write the generated files
    // and backups unchanged, so the rewrite is skipped then. A read-only file, or one with
    // a recorded digest, takes the ordinary write, which refuses and reports it.
    //
    // OnDisk, when given and taken, is what the file held when it was read since the last
    // write to it and stands in for reading it again: a change by another process since
    // then is one made just after this check.
    bool IniFileAlreadyHolds(const FString& Path, const TArray<uint8>& Bytes, const FIniFileSnapshot* OnDisk = nullptr)
    {
        if (!FileChainReadsWhereItWrites())
        {
            return false;
        }
        IFileManager& FileManager = IFileManager::Get();
        bool bSame = false;
        if (OnDisk != nullptr && OnDisk->bTaken)
        {
            bSame = OnDisk->bLoaded && OnDisk->Bytes.Num() == Bytes.Num()
                && (Bytes.Num() == 0 || FMemory::Memcmp(OnDisk->Bytes.GetData(), Bytes.GetData(), static_cast<SIZE_T>(Bytes.Num())) == 0);
        }
        else
        {
            FArchive* Reader = FileManager.OpenReader(*Path);
            if (Reader == nullptr)
            {
                return false;
            }
            bSame = Reader->GetTotalSize() == Bytes.Num();
            if (bSame && Bytes.Num() > 0)
            {
                TArray<uint8> Read;
                Read.AddUninitialized(Bytes.Num());
                Reader->Serialize(Read.GetData(), Read.Num());
                bSame = !Reader->HasError() && FMemory::Memcmp(Read.GetData(), Bytes.GetData(), static_cast<SIZE_T>(Bytes.Num())) == 0;
            }
            delete Reader;
        }
        return bSame && !FileManager.IsReadOnly(*Path) && !FSha1Hasher::FindFileHash(*Path);
    }

    FORCEINLINE bool IsLineBreak(TCHAR Character)
    {
        return Character == '\r' || Character == '\n';
    }

    bool ContainsLineBreak(const FString& Text)
    {
        const TCHAR* Characters = *Text;
        for (int32 Index = 0; Index < Text.Len(); ++Index)
        {
            if (IsLineBreak(Characters[Index]))
            {
                return true;
            }
        }
        return false;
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

    // Decodes the backslash escapes of Text[Start, Length). With bStopAtQuote, decoding
    // ends at the first double quote that is not escaped.
    FString DecodeEscapes(const TCHAR* Text, int32 Start, int32 Length, bool bStopAtQuote)
    {
        FString Result;
        Result.Reserve(Length - Start);
        int32 Index = Start;
        while (Index < Length)
        {
            const TCHAR Character = Text[Index];
            if (Character == '"' && bStopAtQuote)
            {
                break;
            }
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
        const int32 InnerLength = (Value.Len() >= 2 && Value[Value.Len() - 1] == '"') ? Value.Len() - 2 : Value.Len() - 1;
        const TCHAR* Inner = *Value + 1;
        FString Escaped;
        Escaped.Reserve(InnerLength + 8);
        for (int32 Index = 0; Index < InnerLength; ++Index)
        {
            if (Inner[Index] == '"' && (Index == 0 || Inner[Index - 1] != '\\'))
            {
                Escaped.AppendChar('\\');
            }
            Escaped.AppendChar(Inner[Index]);
        }
        return DecodeEscapes(*Escaped, 0, Escaped.Len(), false);
    }

    // The text after the opening double quote up to the first unescaped one, decoded.
    FORCEINLINE FString UnquoteMergedValue(const FString& Value)
    {
        return DecodeEscapes(*Value, 1, Value.Len(), true);
    }

    // Count characters of Text from Start without white space at either end, copied once.
    FString TrimmedPart(const FString& Text, int32 Start, int32 Count)
    {
        const TCHAR* Characters = *Text;
        int32 First = Start;
        int32 End = Start + Count;
        while (First < End && FCharStringOps::IsWhitespace(Characters[First]))
        {
            ++First;
        }
        while (End > First && FCharStringOps::IsWhitespace(Characters[End - 1]))
        {
            --End;
        }
        return FString(End - First, Characters + First);
    }

    // Drops the white space at the end of Text; copies only when there is some.
    void TrimTrailingInPlace(FString& Text)
    {
        int32 End = Text.Len();
        while (End > 0 && FCharStringOps::IsWhitespace(Text[End - 1]))
        {
            --End;
        }
        if (End < Text.Len())
        {
            Text = Text.Left(End);
        }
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

    FORCEINLINE bool NeedsQuotes(const FString& Value)
    {
        return (Value.Len() > 0 && Value[0] == ' ') || Value.Contains(TEXT("//"), ESearchCase::CaseSensitive);
    }

    // "Key=<quote>Value<quote>\r\n".
    void AppendValueLine(FString& Text, const FString& KeyText, const FString& Value, const TCHAR* Quote)
    {
        Text += KeyText;
        Text.AppendChar('=');
        Text += Quote;
        Text += Value;
        Text += Quote;
        Text += TEXT("\r\n");
    }

    // False, with a log line, when the text would break out of its line in a written file.
    bool IsWritableText(const FString& Text, const TCHAR* What, const FString& Path)
    {
        if (ContainsLineBreak(Text))
        {
            VT_LOG(LogConfigFile, Warning, TEXT("Not writing a %s with a line break to %s"), What, *Path);
            return false;
        }
        return true;
    }

    // Replaces the placeholders the parsers expand before reading lines. The version-agnostic
    // user folder is only expanded when merging: the plain parser keeps it as text.
    void ExpandPlaceholders(FString& Text, bool bMerging)
    {
        if (Text.FindChar('%') == INDEX_NONE)
        {
            return;
        }
        auto Expand = [&Text](const TCHAR* Placeholder, auto&& GetValue)
        {
            if (Text.Contains(Placeholder, ESearchCase::CaseSensitive))
            {
                const FString Value = GetValue();
                Text.ReplaceInline(Placeholder, *Value, ESearchCase::CaseSensitive);
            }
        };
        Expand(TEXT("%GAME%"), [] { return FString(GProcessGameName); });
        Expand(TEXT("%GAMEDIR%"), [] { return FPathHelpers::GameDir(); });
        Expand(TEXT("%ENGINEUSERDIR%"), [] { return FPathHelpers::EngineUserDir(); });
        if (bMerging)
        {
            Expand(TEXT("%ENGINEVERSIONAGNOSTICUSERDIR%"), [] { return FPathHelpers::EngineVersionAgnosticUserDir(); });
        }
        Expand(TEXT("%APPSETTINGSDIR%"), [] { return FPlatformProcess::GetSharedAppDataDir().Replace(TEXT("\\"), TEXT("/"), ESearchCase::CaseSensitive); });
    }

    bool IsSavedPath(const FString& Path)
    {
        return Path.Contains(FPathHelpers::GameSavedDir(), ESearchCase::IgnoreCase)
            || Path.Contains(FPathHelpers::EngineSavedDir(), ESearchCase::IgnoreCase);
    }

    // One parser over the text: the plain one, or the merging one that applies the key
    // operators and sets bDirty after every key line.
    void ParseText(FConfigFile& File, const FString& InText, bool bMerging)
    {
        FString Text = InText;
        ExpandPlaceholders(Text, bMerging);

        const TCHAR* Characters = *Text;
        const int32 Length = Text.Len();
        FString CurrentSectionName;
        bool bHaveSection = false;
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
            TrimTrailingInPlace(Line);
            const int32 LineLength = Line.Len();
            if (LineLength == 0)
            {
                continue;
            }
            if (LineLength >= 2 && Line[0] == '[' && Line[LineLength - 1] == ']')
            {
                CurrentSectionName = Line.Mid(1, LineLength - 2);
                if (!File.Find(CurrentSectionName))
                {
                    File.Add(CurrentSectionName, FIniSection());
                }
                bHaveSection = true;
                continue;
            }
            if (!bHaveSection || Line[0] == ';')
            {
                continue;
            }
            const int32 Equals = Line.FindChar('=');
            if (Equals == INDEX_NONE)
            {
                continue;
            }
            FString KeyText = TrimmedPart(Line, 0, Equals);
            FString Value = TrimmedPart(Line, Equals + 1, LineLength - Equals - 1);
            // Adding a section may move the others: look the current one up by name.
            FIniSection& Section = *File.Find(CurrentSectionName);

            if (!bMerging)
            {
                if (Value.Len() > 0 && Value[0] == '"')
                {
                    Value = UnquotePlainValue(Value);
                }
                Section.Add(FName(*KeyText), std::move(Value));
                continue;
            }

            TCHAR Operator = 0;
            if (KeyText.Len() > 0 && (KeyText[0] == '+' || KeyText[0] == '.' || KeyText[0] == '-' || KeyText[0] == '!'))
            {
                Operator = KeyText[0];
                KeyText = KeyText.Mid(1);
            }
            if (Value.Len() > 0 && Value[0] == '"')
            {
                Value = UnquoteMergedValue(Value);
            }
            const FName Key(*KeyText);
            switch (Operator)
            {
            case '+':
                Section.AddUnique(Key, Value);
                break;
            case '.':
                Section.Add(Key, std::move(Value));
                break;
            case '-':
                Section.RemoveFirstMatching(Key, Value);
                Section.Compact();
                break;
            case '!':
                Section.Remove(Key);
                break;
            default:
                if (FString* Existing = Section.Find(Key))
                {
                    *Existing = std::move(Value);
                }
                else
                {
                    Section.Add(Key, std::move(Value));
                }
                break;
            }
            File.bDirty = true;
        }
    }
}

void FIniSection::AddUnique(const FName& Key, const FString& Value)
{
    for (int32 Index = Pairs.FirstIndexInChain(Key); Index != -1; Index = Pairs.NextIndexInChain(Index))
    {
        const ElementType& Pair = Pairs[Index];
        if (Pair.Key == Key && Pair.Value.Equals(Value, ESearchCase::IgnoreCase))
        {
            return;
        }
    }
    Add(Key, Value);
}

void FIniSection::FindAllInOrder(const FName& Key, TArray<FString>& OutValues) const
{
    const int32 FirstAppended = OutValues.Num();
    for (int32 Index = Pairs.FirstIndexInChain(Key); Index != -1; Index = Pairs.NextIndexInChain(Index))
    {
        if (Pairs[Index].Key == Key)
        {
            OutValues.Add(Pairs[Index].Value);
        }
    }
    for (int32 Low = FirstAppended, High = OutValues.Num() - 1; Low < High; ++Low, --High)
    {
        OutValues.Swap(Low, High);
    }
}

bool FIniSection::RemoveFirstMatching(const FName& Key, const FString& Value)
{
    for (int32 Index = Pairs.FirstIndexInChain(Key); Index != -1; Index = Pairs.NextIndexInChain(Index))
    {
        const ElementType& Pair = Pairs[Index];
        if (Pair.Key == Key && Pair.Value.Equals(Value, ESearchCase::IgnoreCase))
        {
            Pairs.RemoveById(Index);
            return true;
        }
    }
    return false;
}

void FIniSection::Compact()
{
    // A copy takes the live entries in slot order into fresh slots and a fresh hash.
    TSet<ElementType, TDefaultMapKeyFuncs<FName, FString, true>> Compacted(Pairs);
    Pairs = std::move(Compacted);
}

bool FIniSection::IsQuoted(const FString& Value)
{
    return Value.Len() > 0 && Value[0] == '"' && Value[Value.Len() - 1] == '"';
}

namespace
{
    // Value equals Quoted without its first and last character.
    bool EqualsUnquoted(const FString& Value, const FString& Quoted)
    {
        const int32 InnerLength = Quoted.Len() - 2;
        if (InnerLength < 0 || Value.Len() != InnerLength)
        {
            return false;
        }
        return FCharStringOps::Strncmp(*Value, *Quoted + 1, InnerLength) == 0;
    }
}

bool FIniSection::Matches(const FIniSection& Other) const
{
    if (Num() != Other.Num())
    {
        return false;
    }
    auto It = begin();
    auto OtherIt = Other.begin();
    for (; It != end() && OtherIt != Other.end(); ++It, ++OtherIt)
    {
        const ElementType& Mine = *It;
        const ElementType& Theirs = *OtherIt;
        if (!(Mine.Key == Theirs.Key))
        {
            return false;
        }
        const bool bEqual = Mine.Value.Equals(Theirs.Value, ESearchCase::CaseSensitive)
            || (IsQuoted(Mine.Value) && EqualsUnquoted(Theirs.Value, Mine.Value))
            || (IsQuoted(Theirs.Value) && EqualsUnquoted(Mine.Value, Theirs.Value));
        if (!bEqual)
        {
            return false;
        }
    }
    return true;
}

FConfigFile::~FConfigFile()
{
    delete SourceCopy;
}

FConfigFile::FConfigFile(const FConfigFile& Other)
    : TMap<FString, FIniSection>(Other)
    , bDirty(Other.bDirty)
    , bNoSave(Other.bNoSave)
    , BaseName(Other.BaseName)
    , SourceHierarchy(Other.SourceHierarchy)
    , SourceCopy(Other.SourceCopy ? new FConfigFile(*Other.SourceCopy) : nullptr)
{
}

FConfigFile::FConfigFile(FConfigFile&& Other)
    : TMap<FString, FIniSection>(std::move(Other))
    , bDirty(Other.bDirty)
    , bNoSave(Other.bNoSave)
    , BaseName(Other.BaseName)
    , SourceHierarchy(std::move(Other.SourceHierarchy))
    , SourceCopy(Other.SourceCopy)
{
    Other.SourceCopy = nullptr;
}

FConfigFile& FConfigFile::operator=(const FConfigFile& Other)
{
    if (this != &Other)
    {
        TMap<FString, FIniSection>::operator=(Other);
        bDirty = Other.bDirty;
        bNoSave = Other.bNoSave;
        BaseName = Other.BaseName;
        SourceHierarchy = Other.SourceHierarchy;
        SetSourceCopy(Other.SourceCopy ? new FConfigFile(*Other.SourceCopy) : nullptr);
    }
    return *this;
}

FConfigFile& FConfigFile::operator=(FConfigFile&& Other)
{
    if (this != &Other)
    {
        TMap<FString, FIniSection>::operator=(std::move(Other));
        bDirty = Other.bDirty;
        bNoSave = Other.bNoSave;
        BaseName = Other.BaseName;
        SourceHierarchy = std::move(Other.SourceHierarchy);
        SetSourceCopy(Other.SourceCopy);
        Other.SourceCopy = nullptr;
    }
    return *this;
}

void FConfigFile::SetSourceCopy(FConfigFile* NewSourceCopy)
{
    if (SourceCopy != NewSourceCopy)
    {
        delete SourceCopy;
        SourceCopy = NewSourceCopy;
    }
}

void FConfigFile::ReadFile(const FString& Path)
{
    if (GConfig && GConfig->AreFileOperationsSuspended())
    {
        return;
    }
    Empty();
    FString Text;
    if (FFileContents::LoadString(Text, *Path))
    {
        ParsePlainText(Text);
    }
}

void FConfigFile::ReadFile(const FString& Path, FIniFileSnapshot& OutSnapshot)
{
    OutSnapshot = FIniFileSnapshot();
    if (GConfig && GConfig->AreFileOperationsSuspended())
    {
        return;
    }
    Empty();
    // The bytes and their text as FFileContents::LoadString gives them.
    OutSnapshot.bTaken = true;
    OutSnapshot.bLoaded = Path.Len() > 0 && LoadFileToByteArray(OutSnapshot.Bytes, *Path);
    if (OutSnapshot.bLoaded)
    {
        FString Text;
        FFileContents::BytesToString(Text, OutSnapshot.Bytes.GetData(), OutSnapshot.Bytes.Num());
        ParsePlainText(Text);
    }
}

bool FConfigFile::CombineFile(const FString& Path)
{
    FString Text;
    if (!FFileContents::LoadString(Text, *Path))
    {
        return false;
    }
    MergeText(Text);
    return true;
}

void FConfigFile::ParsePlainText(const FString& Text)
{
    ParseText(*this, Text, false);
}

void FConfigFile::MergeText(const FString& Text)
{
    ParseText(*this, Text, true);
}

bool FConfigFile::GetString(const TCHAR* Section, const TCHAR* Key, FString& OutValue) const
{
    const FIniSection* Found = FindSection(FString(Section));
    if (!Found)
    {
        return false;
    }
    const FString* Value = Found->Find(FName(Key));
    if (!Value || Value->Contains(TEXT("LOCTEXT"), ESearchCase::CaseSensitive))
    {
        return false;
    }
    OutValue = *Value;
    return true;
}

bool SourceHasMatchingValue(const FConfigFile* SourceFile, const FString& SectionName, const FName& Key, const FString& Value)
{
    if (!SourceFile)
    {
        return false;
    }
    const FIniSection* Section = SourceFile->FindSection(SectionName);
    if (!Section)
    {
        return false;
    }
    TArray<FString> SourceValues;
    Section->FindAllInOrder(Key, SourceValues);
    const bool bValueIsFloat = FValueTextHelper::IsValidFloat(Value);
    for (const FString& SourceValue : SourceValues)
    {
        if (SourceValue.Equals(Value, ESearchCase::IgnoreCase))
        {
            return true;
        }
        if (bValueIsFloat && FValueTextHelper::IsValidFloat(SourceValue)
            && static_cast<float>(FCharStringOps::Atod(*SourceValue)) == static_cast<float>(FCharStringOps::Atod(*Value)))
        {
            return true;
        }
    }
    return false;
}

bool FConfigFile::WriteToFile(const FString& Path, bool bRemoteWrite, const FString& InitialText)
{
    return WriteToFileOver(Path, bRemoteWrite, InitialText, nullptr);
}

bool FConfigFile::WriteToFile(const FString& Path, bool bRemoteWrite, const FString& InitialText, const FIniFileSnapshot& OnDisk)
{
    return WriteToFileOver(Path, bRemoteWrite, InitialText, &OnDisk);
}

bool FConfigFile::WriteToFileOver(const FString& Path, bool bRemoteWrite, const FString& InitialText, const FIniFileSnapshot* OnDisk)
{
    if (!bDirty || bNoSave || IsIniWritingDisabled())
    {
        return true;
    }

    FString Text = InitialText;
    const bool bIsDefaultFile = !IsSavedPath(Path) && FPathHelpers::GetBaseFilename(Path).StartsWith(TEXT("Default"), ESearchCase::IgnoreCase);

    TArray<FName> WrittenKeys;
    TArray<FString> Values;
    for (const auto& SectionPair : *this)
    {
        const FString& SectionName = SectionPair.Key;
        const FIniSection& Section = SectionPair.Value;
        WrittenKeys.Reset();
        bool bHeaderWritten = false;
        for (const auto& Entry : Section)
        {
            if (WrittenKeys.Contains(Entry.Key))
            {
                continue;
            }
            if (!bIsDefaultFile && SourceHasMatchingValue(SourceCopy, SectionName, Entry.Key, Entry.Value))
            {
                continue;
            }
            WrittenKeys.Add(Entry.Key);
            const FString KeyText = Entry.Key.ToString();
            if (!IsWritableText(KeyText, TEXT("key"), Path))
            {
                continue;
            }
            if (!bHeaderWritten)
            {
                if (!IsWritableText(SectionName, TEXT("section"), Path))
                {
                    break;
                }
                Text.AppendChar('[');
                Text += SectionName;
                Text += TEXT("]\r\n");
                bHeaderWritten = true;
            }
            Values.Reset();
            Section.FindAllInOrder(Entry.Key, Values);
            for (int32 Index = Values.Num() - 1; Index >= 0; --Index)
            {
                if (!IsWritableText(Values[Index], TEXT("value"), Path))
                {
                    Values.RemoveAt(Index);
                }
            }
            if (bIsDefaultFile)
            {
                AppendDefaultIniEntries(Values, Text, SectionName, KeyText);
            }
            else
            {
                // Each value is quoted by itself, so that a "//" in a later value of a key is
                // not read back as a comment.
                for (const FString& Value : Values)
                {
                    AppendValueLine(Text, KeyText, Value, NeedsQuotes(Value) ? TEXT("\"") : TEXT(""));
                }
            }
        }
        if (bHeaderWritten)
        {
            Text += TEXT("\r\n");
        }
    }
    Text += TEXT("\r\n");

    // Files that are not remote have nothing to send.
    if (bRemoteWrite)
    {
        FRemoteIniStore::Get()->StartWrite(Path, Text);
    }

    TArray<uint8> Bytes;
    FFileContents::EncodeString(Text, EFileTextEncoding::Auto, Bytes);
    const bool bSaved = IniFileAlreadyHolds(Path, Bytes, OnDisk) || FFileContents::SaveString(Text, *Path);
    bDirty = !bSaved;
    return bSaved;
}

void FConfigFile::AppendDefaultIniEntries(const TArray<FString>& Values, FString& InOutText, const FString& SectionName, const FString& KeyText) const
{
    if (SourceHierarchy.Num() > 0)
    {
        FConfigFile Scratch;
        for (const FIniSourceFile& Source : SourceHierarchy)
        {
            Scratch.CombineFile(Source.Path);
        }
        if (KeyText.StartsWith(TEXT("+"), ESearchCase::CaseSensitive) || Values.Num() > 1)
        {
            const FString PlainKey = KeyText.Replace(TEXT("+"), TEXT(""), ESearchCase::CaseSensitive);
            const FString RemoveKey = KeyText.Replace(TEXT("+"), TEXT("-"), ESearchCase::CaseSensitive);
            TArray<FString> DefaultValues;
            if (const FIniSection* Section = Scratch.FindSection(SectionName))
            {
                Section->FindAllInOrder(FName(*PlainKey), DefaultValues);
            }
            for (const FString& DefaultValue : DefaultValues)
            {
                if (ContainsLineBreak(DefaultValue))
                {
                    VT_LOG(LogConfigFile, Warning, TEXT("Not writing a value with a line break for %s"), *KeyText);
                    continue;
                }
                AppendValueLine(InOutText, RemoveKey, DefaultValue, TEXT(""));
            }
        }
    }
    for (const FString& Value : Values)
    {
        AppendValueLine(InOutText, KeyText, Value, NeedsQuotes(Value) ? TEXT("\"") : TEXT(""));
    }
}

FString FConfigFile::GetSourceBackupPath() const
{
    FString Folder = FPathHelpers::GameIntermediateDir();
    if (Folder.Len() == 0 || (Folder[Folder.Len() - 1] != '/' && Folder[Folder.Len() - 1] != '\\'))
    {
        Folder.AppendChar('/');
    }
    return Folder + TEXT("Config/CoalescedSourceConfigs/") + BaseName.ToString() + TEXT(".ini");
}

void FConfigFile::ApplySourceChanges()
{
    ApplySourceChanges(GetSourceBackupPath());
}

void FConfigFile::ApplySourceChanges(const FString& BackupPath)
{
    ApplySourceChangesLeavingDisk(BackupPath);
}

bool FConfigFile::ApplySourceChangesLeavingDisk(const FString& BackupPath)
{
    FIniFileSnapshot BackupOnDisk;
    if (SourceCopy)
    {
        // A backup that cannot be read counts as absent: nothing is replaced.
        FConfigFile Backup;
        Backup.ReadFile(BackupPath, BackupOnDisk);
        for (const auto& SourcePair : *SourceCopy)
        {
            const FIniSection* BackupSection = Backup.FindSection(SourcePair.Key);
            if (BackupSection && !SourcePair.Value.Matches(*BackupSection))
            {
                Remove(SourcePair.Key);
                Add(SourcePair.Key, FIniSection(SourcePair.Value));
            }
        }
    }
    return WriteSourceBackupOver(BackupPath, &BackupOnDisk);
}

void FConfigFile::WriteSourceBackup() const
{
    WriteSourceBackup(GetSourceBackupPath());
}

void FConfigFile::WriteSourceBackup(const FString& Path) const
{
    WriteSourceBackupOver(Path, nullptr);
}

bool FConfigFile::WriteSourceBackupOver(const FString& Path, const FIniFileSnapshot* OnDisk) const
{
    FString Text;
    if (SourceCopy)
    {
        for (const auto& SectionPair : *SourceCopy)
        {
            if (!IsWritableText(SectionPair.Key, TEXT("section"), Path))
            {
                continue;
            }
            Text.AppendChar('[');
            Text += SectionPair.Key;
            Text += TEXT("]\r\n");
            for (const auto& Entry : SectionPair.Value)
            {
                const FString KeyText = Entry.Key.ToString();
                if (IsWritableText(KeyText, TEXT("key"), Path) && IsWritableText(Entry.Value, TEXT("value"), Path))
                {
                    AppendValueLine(Text, KeyText, Entry.Value, NeedsQuotes(Entry.Value) ? TEXT("\"") : TEXT(""));
                }
            }
            Text += TEXT("\r\n");
        }
    }

    TArray<uint8> Bytes;
    FFileContents::EncodeString(Text, EFileTextEncoding::Auto, Bytes);
    if (IniFileAlreadyHolds(Path, Bytes, OnDisk))
    {
        return true;
    }
    FArchive* Writer = IFileManager::Get().OpenWriter(*Path, 0);
    if (!Writer)
    {
        return false;
    }
    if (Bytes.Num() > 0)
    {
        Writer->Serialize(Bytes.GetData(), Bytes.Num());
    }
    Writer->Close();
    delete Writer;
    return false;
}
