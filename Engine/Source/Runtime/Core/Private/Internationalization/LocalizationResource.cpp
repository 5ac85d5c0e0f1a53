/*
 * Reads compiled translation files into a namespace, key and entries table. ListCultureFolders
 * maps each culture sub-folder to its ICU canonical name. ReadResourceFolder opens each .locres
 * file of one folder and passes it to ReadResourceFile, which appends entries in reading order.
 * CheckCollisions then reports keys whose entries disagree. Folder names and culture names both go
 * through CanonicalizeCultureName, so differently spelled forms of one culture match.
 */
#include "LocalizationResource.h"

#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/FileManager.h"
#include "Containers/StringConv.h"
#include "Internationalization/IcuInitializer.h"
#include "Misc/Paths.h"
#include "Serialization/Archive.h"

#include <unicode/uloc.h>

VT_DEFINE_LOG_CATEGORY(LogLocalization);

namespace
{
    // A slash is added only when Folder doesn't already end in a separator, so "Loc/" and "Loc"
    // both give "Loc/fr".
    FString JoinFolder(const FString& Folder, const TCHAR* Name)
    {
        if (Folder.EndsWith(TEXT("/")) || Folder.EndsWith(TEXT("\\")))
        {
            return Folder + Name;
        }
        return Folder + TEXT("/") + Name;
    }

    class FCultureFolderVisitor : public IDirectoryVisitor
    {
    public:
        explicit FCultureFolderVisitor(TMap<FString, FString>& InFolders) : Folders(InFolders) {}

        // Files are ignored and every call returns true, so the visit never stops early.
        virtual bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) override
        {
            if (bIsDirectory)
            {
                FString FolderName = FPathHelpers::GetCleanFilename(FString(FilenameOrDirectory));
                FString CanonicalName = FLocalizationResourceFiles::CanonicalizeCultureName(FolderName);
                // Add replaces the value of an existing key: the later folder wins.
                Folders.Add(std::move(CanonicalName), std::move(FolderName));
            }
            return true;
        }

    private:
        TMap<FString, FString>& Folders;
    };
}

FString FLocalizationResourceFiles::CanonicalizeCultureName(const FString& Name)
{
    // Without ICU the name comes back as given, so folder and culture names still match when they
    // are spelled the same.
    if (!FIcuInitializer::EnsureInitialized())
    {
        return Name;
    }
    const FWideToAnsi Narrow(*Name);
    // One byte more than ICU may use, so an answer that fills the 64 bytes is always
    // terminated; a canonical form that does not fit counts as nothing.
    char Buffer[65] = {};
    UErrorCode Status = U_ZERO_ERROR;
    // ICU is given 64 bytes. A result of 64 or more means the name didn't fit, and a result of
    // zero or less means there was none; both give an empty name.
    const int32_t Length = uloc_canonicalize(Narrow.Get(), Buffer, 64, &Status);
    if (U_FAILURE(Status) || Length <= 0 || Length >= 64)
    {
        return FString();
    }
    FString Result;
    for (int32 Index = 0; Index < Length; ++Index)
    {
        // Each byte is widened on its own through uint8, so a byte above 127 becomes the code unit
        // of the same value.
        Result += TCHAR(uint8(Buffer[Index]));
    }
    return Result;
}

TMap<FString, FString> FLocalizationResourceFiles::ListCultureFolders(const FString& LocalizationPath)
{
    TMap<FString, FString> Folders;
    FCultureFolderVisitor Visitor(Folders);
    IFileManager::Get().VisitDirectory(*LocalizationPath, Visitor);
    return Folders;
}

void FLocalizationResourceFiles::ReadResourceFolder(FResourceEntryTable& Table, const FString& CultureFolderPath)
{
    TArray<FString> FileNames;
    IFileManager::Get().FindNames(FileNames, *JoinFolder(CultureFolderPath, TEXT("*.locres")), true, false);
    for (const FString& FileName : FileNames)
    {
        // FindNames gives bare file names, so each one is joined to the folder and made absolute.
        // That absolute path is what each entry records and what the registry compares when it
        // matches resource paths.
        const FString FullPath = FPathHelpers::ConvertRelativePathToFull(JoinFolder(CultureFolderPath, *FileName));
        FArchive* Reader = IFileManager::Get().OpenReader(*FullPath);
        if (Reader == nullptr)
        {
            continue;
        }
        Reader->SetForceUnicode(true);
        ReadResourceFile(Table, *Reader, FullPath);
        Reader->Close();
        delete Reader;
    }
}

void FLocalizationResourceFiles::ReadResourceFile(FResourceEntryTable& Table, FArchive& Reader, const FString& ResourcePath)
{
    int32 NamespaceCount = 0;
    // A count of zero or less reads no namespaces. Errors are checked after each group of reads,
    // and whatever was added before an error stays in the table.
    Reader << NamespaceCount;
    for (int32 NamespaceIndex = 0; NamespaceIndex < NamespaceCount && !Reader.HasError(); ++NamespaceIndex)
    {
        FString Namespace;
        Reader << Namespace;
        int32 KeyCount = 0;
        Reader << KeyCount;
        if (Reader.HasError())
        {
            return;
        }
        // The namespace is added before any key is read, so a namespace whose key count is zero or
        // negative, or whose first key fails to read, stays in the table with an empty key map.
        TMap<FString, TArray<FResourceEntry>>& KeyTable = Table.FindOrAdd(Namespace);

        for (int32 KeyIndex = 0; KeyIndex < KeyCount; ++KeyIndex)
        {
            FString Key;
            Reader << Key;
            if (Reader.HasError())
            {
                return;
            }
            FResourceEntry Entry;
            Entry.ResourcePath = ResourcePath;
            Reader << Entry.SourceHash;
            Reader << Entry.LocalizedString;
            if (Reader.HasError())
            {
                return;
            }
            // Only complete records make a key: the registry relies on every list in a
            // table holding at least one entry.
            KeyTable.FindOrAdd(Key).Add(std::move(Entry));
        }
    }
}

FString FLocalizationResourceFiles::DescribeEntries(const TArray<FResourceEntry>& Entries)
{
    FString Report;
    for (int32 Index = 0; Index < Entries.Num(); ++Index)
    {
        if (Index > 0)
        {
            Report += TEXT("\n");
        }
        const FResourceEntry& Entry = Entries[Index];
        // The hash is printed as a signed int32, so values of 2^31 and above appear negative.
        Report += FString::Printf(TEXT("Resource: (%s) Hash: (%d) String: (%s)"), *Entry.ResourcePath,
                                  int32(Entry.SourceHash), *Entry.LocalizedString);
    }
    return Report;
}

int32 FLocalizationResourceFiles::CheckCollisions(const FResourceEntryTable& Table)
{
    int32 Collisions = 0;
    for (const auto& NamespacePair : Table)
    {
        for (const auto& KeyPair : NamespacePair.Value)
        {
            const TArray<FResourceEntry>& Entries = KeyPair.Value;
            bool bCollides = false;
            // Equality ignoring case is transitive, so comparing with the first entry
            // finds any disagreeing pair.
            for (int32 Index = 1; Index < Entries.Num() && !bCollides; ++Index)
            {
                // Example: hashes 7 and 7 with "Hello" and "hello" don't collide, but a second
                // entry with hash 8 does.
                bCollides = Entries[Index].SourceHash != Entries[0].SourceHash ||
                            !Entries[Index].LocalizedString.Equals(Entries[0].LocalizedString, ESearchCase::IgnoreCase);
            }
            if (bCollides)
            {
                ++Collisions;
                // There is one warning per colliding key, and it lists all of that key's entries,
                // not only the disagreeing one.
                VT_LOG(LogLocalization, Warning, TEXT("%s"), *DescribeEntries(Entries));
            }
        }
    }
    return Collisions;
}
