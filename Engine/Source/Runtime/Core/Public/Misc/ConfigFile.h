// In-memory ini files: named sections of key/value pairs, read from and written to text.
//
// Keys are names (compared ignoring case, a trailing "_N" becomes the name's number) and
// may repeat within a section; sections are keyed by their name, also ignoring case.
// Iteration walks entries and sections in slot order: the order they were added, except
// that a slot freed by a removal is taken again by the next addition.
//
// Two parsers fill a file: the plain parser reads one file by itself; the merging parser
// applies one more layer over what is loaded and understands the key operators "+" (add
// unique), "." (add), "-" (remove one) and "!" (clear).
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "UObject/NameTypes.h"

// One section: a multi-map from key to value text. The first value of a key is the head of
// its hash chain: the most recently added one, as long as no freed slot was reused.
class FIniSection : public TMultiMap<FName, FString>
{
public:
    // Adds the pair unless the key already has a value equal to Value ignoring case.
    void AddUnique(const FName& Key, const FString& Value);

    // Every value of the key, appended to OutValues in the order they were added.
    void FindAllInOrder(const FName& Key, TArray<FString>& OutValues) const;

    // Removes the first entry (in chain order) of the key whose value equals Value
    // ignoring case. Returns whether one was removed.
    bool RemoveFirstMatching(const FName& Key, const FString& Value);

    // Closes the free slots up, keeping the order, and rebuilds the hash.
    void Compact();

    // Same number of entries and, walking both in slot order, the same keys and equal
    // values (exact case; a quoted value equals the other without its outer quotes).
    bool Matches(const FIniSection& Other) const;

    // True when the first and the last character are double quotes (a lone one counts).
    static bool IsQuoted(const FString& Value);
};

// One file of a layered configuration.
struct FIniSourceFile
{
    FString Path;
    // The file must exist for the hierarchy to load.
    bool bRequired = false;

    FIniSourceFile() = default;
    FIniSourceFile(const FString& InPath, bool bInRequired)
        : Path(InPath)
        , bRequired(bInRequired)
    {
    }
};

// What a file held when it was just read through the file manager. A caller that writes
// the same file soon after, with no write of its own in between, hands it to the writer,
// which then need not read the file again to see whether it already holds the new bytes.
struct FIniFileSnapshot
{
    // A read was made; without one the writer reads the file itself.
    bool bTaken = false;
    // The read succeeded and Bytes holds the whole file.
    bool bLoaded = false;
    TArray<uint8> Bytes;
};

// One ini file.
class FConfigFile : public TMap<FString, FIniSection>
{
public:
    // Holds changes that are not written yet.
    bool bDirty = false;
    // Never written.
    bool bNoSave = false;
    // The configuration type the file was built for; None for a file read by itself.
    FName BaseName;
    // The layered files that built the file, in load order.
    TArray<FIniSourceFile> SourceHierarchy;
    // The same configuration built from the layers alone, without the user's saved file;
    // tells the writer which values differ from the defaults. Owned exclusively.
    FConfigFile* SourceCopy = nullptr;

    FConfigFile() = default;
    ~FConfigFile();
    // A copy gets its own copy of the source copy (the owner stays exclusive); a move
    // takes the source copy over.
    FConfigFile(const FConfigFile& Other);
    FConfigFile(FConfigFile&& Other);
    FConfigFile& operator=(const FConfigFile& Other);
    FConfigFile& operator=(FConfigFile&& Other);

    // Replaces SourceCopy (destroying the old one) with NewSourceCopy, which the file owns.
    void SetSourceCopy(FConfigFile* NewSourceCopy);

    // Empties the sections (flags, name, hierarchy and source copy stay) and reads the
    // file at Path with the plain parser. A file that cannot be loaded leaves the file
    // empty; nothing happens while the global cache's file operations are suspended.
    void ReadFile(const FString& Path);
    // The same, recording what was read in OutSnapshot (left untaken when nothing was read).
    void ReadFile(const FString& Path, FIniFileSnapshot& OutSnapshot);

    // Loads the file at Path and merges it over the contents. False, with the file
    // unchanged, when it cannot be loaded.
    bool CombineFile(const FString& Path);

    // The plain parser: adds to the contents; keys are taken whole; does not touch bDirty.
    void ParsePlainText(const FString& Text);

    // The merging parser: applies the key operators; sets bDirty after every key line.
    void MergeText(const FString& Text);

    // The first value of Key in Section. False, leaving OutValue alone, when the section
    // or key is missing or the value contains "LOCTEXT".
    bool GetString(const TCHAR* Section, const TCHAR* Key, FString& OutValue) const;

    // The section with this name (ignoring case), or null.
    FORCEINLINE const FIniSection* FindSection(const FString& SectionName) const { return Find(SectionName); }
    FORCEINLINE FIniSection* FindSection(const FString& SectionName) { return Find(SectionName); }

    // Writes the file when it is dirty and may be saved, keeping only the keys whose
    // values differ from SourceCopy (every key for a "Default..." file outside the saved
    // folders). Refuses, with a log line, a key or value that holds a line break. Clears
    // bDirty on success. True when nothing had to be written or the write succeeded.
    bool WriteToFile(const FString& Path, bool bRemoteWrite = false, const FString& InitialText = FString());
    // The same, with OnDisk a snapshot of the file at Path taken since the last write to it.
    bool WriteToFile(const FString& Path, bool bRemoteWrite, const FString& InitialText, const FIniFileSnapshot& OnDisk);

    // The lines of one key for a default file: an array key first repeats, with "-", the
    // values the hierarchy gives, then every value of Values.
    void AppendDefaultIniEntries(const TArray<FString>& Values, FString& InOutText, const FString& SectionName, const FString& KeyText) const;

    // Takes over every default section that changed since the last backup (dropping the
    // user's values there) and writes a new backup.
    void ApplySourceChanges();
    // The same with the backup at BackupPath.
    void ApplySourceChanges(const FString& BackupPath);
    // The same; true when the backup on disk was left as it was (nothing written).
    bool ApplySourceChangesLeavingDisk(const FString& BackupPath);

    // Writes SourceCopy to the backup of the defaults: UTF-16 with its mark when a
    // character is above 127, else 8-bit text.
    void WriteSourceBackup() const;
    // The same to BackupPath.
    void WriteSourceBackup(const FString& BackupPath) const;

    // Game intermediate folder + "Config/CoalescedSourceConfigs/" + BaseName + ".ini".
    FString GetSourceBackupPath() const;

private:
    // OnDisk, when given, is a snapshot of the file at Path taken since the last write to
    // it; it answers whether the file already holds the bytes to write.
    bool WriteToFileOver(const FString& Path, bool bRemoteWrite, const FString& InitialText, const FIniFileSnapshot* OnDisk);
    // True when the file at Path was left as it was.
    bool WriteSourceBackupOver(const FString& Path, const FIniFileSnapshot* OnDisk) const;
};

// False without a source file, a section of that name or a value for the key; otherwise
// true when one of the key's values equals Value ignoring case, or both are float texts
// with equal single-precision values.
bool SourceHasMatchingValue(const FConfigFile* SourceFile, const FString& SectionName, const FName& Key, const FString& Value);
