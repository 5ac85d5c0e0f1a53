// In-memory ini files: named sections of key/value pairs, read from and written to text.
//
// Keys are names (compared ignoring case) and may repeat within a section; sections are
// keyed by their name, also ignoring case. Iteration walks entries and sections in the
// order they were added.
#pragma once

#include "CoreTypes.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "UObject/NameTypes.h"

// One section: a multi-map from key to value text.
class FIniSection : public TMultiMap<FName, FString>
{
};

// One ini file.
class FConfigFile : public TMap<FString, FIniSection>
{
public:
    // Holds changes that are not written yet.
    bool bDirty = false;
    // Never written.
    bool bNoSave = false;

    // Empties the file's sections and reads the file at Path with the plain parser. A file
    // that cannot be loaded leaves the file empty.
    void ReadFile(const FString& Path);

    // Parses ini text into the file, adding to what it holds; does not touch bDirty.
    // Lines end at line breaks and "|"; "//" starts a comment; a section header starts in
    // the first column; keys are taken whole; a value that starts with a double quote is
    // unquoted and its escapes decoded.
    void ParsePlainText(const FString& Text);

    // The section with this name, or null.
    FORCEINLINE const FIniSection* FindSection(const FString& SectionName) const { return Find(SectionName); }
    FORCEINLINE FIniSection* FindSection(const FString& SectionName) { return Find(SectionName); }

    // Writes the file to Path when it is dirty and may be saved: "[Section]" and then one
    // "Key=Value" line per entry, the values of a key together in the order added. A value
    // that begins with a blank or contains "//" is written between double quotes. Clears
    // bDirty on success. True when nothing had to be written or the write succeeded.
    bool WriteToFile(const FString& Path);
};
