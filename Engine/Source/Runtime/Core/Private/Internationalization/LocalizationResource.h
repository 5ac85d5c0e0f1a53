// Compiled translation files (".locres") and the culture folders that hold them.
//
// A localization folder holds one sub-folder per culture, each holding any number of
// ".locres" files. A file is: int32 namespace count; per namespace its name and an int32
// key count; per key its name, the uint32 hash of the source string the translation was
// made for, and the translated string (strings in the archive's string form). Files come
// from outside the program: reading stops at the first archive error and keeps what was
// read before it.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "Logging/LogMacros.h"

class FArchive;

VT_DECLARE_LOG_CATEGORY_EXTERN(LogLocalization, Log, VeryVerbose)

// One translation of one namespace/key as read from one file.
struct FResourceEntry
{
    FString ResourcePath;   // absolute path of the file it came from
    uint32 SourceHash = 0;
    FString LocalizedString;
};

// Everything read for one culture: namespace -> key -> entries in reading order (keys
// and namespaces ignore case). The first entry of a list is the one that counts.
typedef TMap<FString, TMap<FString, TArray<FResourceEntry>>> FResourceEntryTable;

struct FLocalizationResourceFiles
{
    // ICU's canonical form of a culture name (en-US, en_US and EN-us give en_US); empty
    // when ICU produces nothing or more than 63 characters.
    static FString CanonicalizeCultureName(const FString& Name);

    // Canonical culture name -> the sub-folder's own name, for every directory directly
    // under LocalizationPath. A later folder with the same canonical name replaces an
    // earlier one. A missing path gives an empty map.
    static TMap<FString, FString> ListCultureFolders(const FString& LocalizationPath);

    // Reads every "*.locres" file of the folder, in the order the platform lists them.
    // Files that cannot be opened are skipped.
    static void ReadResourceFolder(FResourceEntryTable& Table, const FString& CultureFolderPath);

    // Appends the entries of one open file, tagged with ResourcePath.
    static void ReadResourceFile(FResourceEntryTable& Table, FArchive& Reader, const FString& ResourcePath);

    // Logs every namespace/key whose entries disagree on hash or (ignoring case) on text.
    // Returns the number of colliding namespace/key pairs; the table is not changed.
    static int32 CheckCollisions(const FResourceEntryTable& Table);

    // The collision report of one entry list: one line per entry, joined by line feeds.
    static FString DescribeEntries(const TArray<FResourceEntry>& Entries);
};
