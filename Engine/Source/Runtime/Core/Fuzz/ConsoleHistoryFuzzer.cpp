// Reads an arbitrary console history file the way the console manager does (the file read
// and decoded as an ini file, the "History" entries of its [ConsoleHistory] section kept in
// order), writes those entries back the way the manager saves them and reads the result
// again. Reading must never crash. When every entry is one the ini writer is meant to carry
// unchanged, the saved history must read back as the same entries; the writer's known
// changes (a leading double quote, escapes inside a quoted value, leading white space other
// than a blank, trailing white space, "|", "{", "}", a final backslash, a line break) are
// left out of the comparison.
#include "Containers/String.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
    std::string GFolder;

    void RemoveFolder()
    {
        std::error_code Ignored;
        std::filesystem::remove_all(GFolder, Ignored);
    }

    std::string GInputFile;
    FString GInputPath;
    FString GSavedPath;
    const TCHAR* const HistorySection = TEXT("ConsoleHistory");
    const TCHAR* const HistoryKey = TEXT("History");

    [[noreturn]] void Fail(const char* What)
    {
        std::fprintf(stderr, "console history fault: %s\n", What);
        std::abort();
    }

    bool IsWhiteSpace(TCHAR Unit)
    {
        return Unit <= 32 || Unit == 0x85 || Unit == 0xA0 || Unit == 0x1680 || (Unit >= 0x2000 && Unit <= 0x200A)
            || Unit == 0x2028 || Unit == 0x2029 || Unit == 0x202F || Unit == 0x205F || Unit == 0x3000;
    }

    // False for an entry that the ini writer and reader change by design on the way.
    bool IsCarriedUnchanged(const FString& Entry)
    {
        if (Entry.IsEmpty())
        {
            return true;
        }
        const bool bQuotedByWriter = Entry[0] == TEXT(' ') || Entry.Contains(TEXT("//"), ESearchCase::CaseSensitive);
        for (int32 Index = 0; Index < Entry.Len(); ++Index)
        {
            const TCHAR Unit = Entry[Index];
            if (Unit == 0 || Unit == TEXT('\r') || Unit == TEXT('\n') || Unit == TEXT('|') || Unit == TEXT('{')
                || Unit == TEXT('}') || (bQuotedByWriter && (Unit == TEXT('\\') || Unit == TEXT('"'))))
            {
                return false;
            }
        }
        // The writer quotes a leading blank only: other leading white space is trimmed on reading.
        const bool bLeadingUnquotedSpace = Entry[0] != TEXT(' ') && IsWhiteSpace(Entry[0]);
        return Entry[0] != TEXT('"') && !bLeadingUnquotedSpace && Entry[Entry.Len() - 1] != TEXT('\\')
            && !IsWhiteSpace(Entry[Entry.Len() - 1]);
    }

    void PrintEntries(const char* Label, const TArray<FString>& Entries)
    {
        std::fprintf(stderr, "%s: %d entries\n", Label, Entries.Num());
        for (const FString& Entry : Entries)
        {
            std::fprintf(stderr, "  [");
            for (int32 Index = 0; Index < Entry.Len(); ++Index)
            {
                const TCHAR Unit = Entry[Index];
                if (Unit >= 32 && Unit < 127)
                {
                    std::fprintf(stderr, "%c", char(Unit));
                }
                else
                {
                    std::fprintf(stderr, "\\u%04x", unsigned(Unit));
                }
            }
            std::fprintf(stderr, "]\n");
        }
    }

    void ReadEntries(const FString& Path, TArray<FString>& Out)
    {
        FConfigFile Ini;
        Ini.ReadFile(Path);
        if (const FIniSection* Section = Ini.FindSection(HistorySection))
        {
            for (const auto& Entry : *Section)
            {
                if (Entry.Key == HistoryKey)
                {
                    Out.Add(Entry.Value);
                }
            }
        }
    }

    FString FromUtf8(const std::string& Text)
    {
        FString Out;
        for (char Character : Text)
        {
            Out.AppendChar(TCHAR(uint8_t(Character)));
        }
        return Out;
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!FCommandLine::IsInitialized())
    {
        FCommandLine::Set(TEXT(""));
    }
    // In memory where the machine has it: every input writes files (and syncs them).
    char Folder[] = "/dev/shm/ConsoleHistoryFuzzer.XXXXXX";
    char DiskFolder[] = "/tmp/ConsoleHistoryFuzzer.XXXXXX";
    const char* Root = mkdtemp(Folder);
    if (Root == nullptr)
    {
        Root = mkdtemp(DiskFolder);
    }
    if (Root == nullptr)
    {
        std::perror("mkdtemp");
        std::exit(1);
    }
    GFolder = Root;
    std::atexit(&RemoveFolder);
    GInputFile = std::string(Root) + "/ConsoleHistory.ini";
    GInputPath = FromUtf8(GInputFile);
    GSavedPath = FromUtf8(std::string(Root) + "/SavedHistory.ini");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > (1 << 16))
    {
        return 0;
    }
    FILE* File = std::fopen(GInputFile.c_str(), "wb");
    if (File == nullptr)
    {
        Fail("cannot write the input file");
    }
    std::fwrite(Data, 1, Size, File);
    std::fclose(File);

    TArray<FString> Entries;
    ReadEntries(GInputPath, Entries);
    bool bAllCarried = true;
    for (const FString& Entry : Entries)
    {
        bAllCarried = bAllCarried && IsCarriedUnchanged(Entry);
    }

    FConfigFile Saved;
    FIniSection& Section = Saved.Add(FString(HistorySection), FIniSection());
    const FName Key(HistoryKey);
    for (const FString& Entry : Entries)
    {
        Section.Add(Key, Entry);
    }
    Saved.bDirty = true;
    if (!Saved.WriteToFile(GSavedPath))
    {
        Fail("the history could not be saved");
    }

    TArray<FString> Again;
    ReadEntries(GSavedPath, Again);
    if (!bAllCarried)
    {
        return 0;
    }
    bool bSame = Again.Num() == Entries.Num();
    for (int32 Index = 0; bSame && Index < Entries.Num(); ++Index)
    {
        bSame = Again[Index].Equals(Entries[Index], ESearchCase::CaseSensitive);
    }
    if (!bSame)
    {
        PrintEntries("read", Entries);
        PrintEntries("saved and read again", Again);
        Fail("the saved history reads back changed");
    }
    return 0;
}
