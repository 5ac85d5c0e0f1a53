// The configuration cache: every ini file the program has touched, by path, with typed
// look-ups by section and key and setters that mark files for writing.
//
// The cache belongs to the game thread and takes no lock. Paths compare and hash ignoring
// letter case; the key of a file is the path exactly as its first caller gave it.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "UObject/NameTypes.h"
#include "Delegates/Delegate.h"
#include "Misc/ConfigFile.h"

class FOutputDevice;
struct FVector;

enum class EConfigCacheKind : uint8
{
    // Reads and writes its files on disk (GConfig).
    OnDisk = 0,
    // A scratch cache that is never written.
    InMemory = 1,
};

class FConfigCacheIni
{
public:
    // Visitor of VisitSection: the key's plain name (without a "_N" suffix) and the value.
    typedef FSingleDelegate<void(const TCHAR* Key, const TCHAR* Value)> FKeyValueVisitor;

    explicit FConfigCacheIni(EConfigCacheKind InKind);
    // Flushes every file with removal, then frees the cache.
    virtual ~FConfigCacheIni();

    FConfigCacheIni(const FConfigCacheIni&) = delete;
    FConfigCacheIni& operator=(const FConfigCacheIni&) = delete;

    // While suspended nothing is loaded from, written to or deleted on disk.
    virtual void SuspendFileOperations();
    virtual void ResumeFileOperations();
    virtual bool AreFileOperationsSuspended() const;

    // Turns a section listing groups into a map from group to members: a KeyOne entry
    // starts a group, KeyN entries add to it, any other entry ends it.
    virtual void GroupSectionValuesAsStrings(const TCHAR* Section, const TCHAR* KeyOne, const TCHAR* KeyN,
        TMap<FString, TArray<FString>>& OutMap, const FString& Path);
    virtual void GroupSectionValuesAsNames(const TCHAR* Section, const TCHAR* KeyOne, const TCHAR* KeyN,
        TMap<FName, TArray<FName>>& OutMap, const FString& Path);

    // The table of bytes used and allocated by each cached file.
    virtual void ReportMemoryUsage(FOutputDevice& Output);
    // The bytes allocated by the file map and every cached file.
    virtual SIZE_T MeasureMaxMemory();

    // Calls Visitor once per entry of the section in slot order; false when the file or the
    // section is missing.
    virtual bool VisitSection(const FKeyValueVisitor& Visitor, const TCHAR* Section, const FString& Path);

    // The cached file; otherwise (unless file operations are suspended) the file read from
    // disk and cached. Without bCreateIfMissing a file missing on disk gives null; with it an
    // empty file is cached. An empty path gives null.
    FConfigFile* Find(const FString& Path, bool bCreateIfMissing);
    // The cached file or null; never loads.
    FConfigFile* FindLoadedFile(const FString& Path);
    // Puts a file into the cache under Path, replacing one that is there; returns it.
    FConfigFile& Add(const FString& Path, FConfigFile&& File);
    // Drops the file under Path from the cache without writing it; false when not cached.
    bool Remove(const FString& Path);
    // The paths of the cached files, in slot order.
    TArray<FString> GetFilenames() const;

    // The section; with bForce a missing file is created and a missing section added. A
    // returned section marks its file dirty when bForce is set or bConst is not.
    FIniSection* FindSection(const TCHAR* Section, bool bForce, bool bConst, const FString& Path);

    // The first value of the key. A value containing "LOCTEXT" is refused. OutValue is
    // replaced only on success.
    bool GetString(const TCHAR* Section, const TCHAR* Key, FString& OutValue, const FString& Path);
    // The value, or empty text.
    FString GetStringCopy(const TCHAR* Section, const TCHAR* Key, const FString& Path);
    // The value converted; OutValue is untouched when the key is missing.
    bool GetBoolValue(const TCHAR* Section, const TCHAR* Key, bool& OutValue, const FString& Path);
    bool GetIntValue(const TCHAR* Section, const TCHAR* Key, int32& OutValue, const FString& Path);
    bool GetFloatValue(const TCHAR* Section, const TCHAR* Key, float& OutValue, const FString& Path);
    // The vector written "X=.. Y=.. Z=..": when the key is found the vector is zeroed, then
    // X, Y and Z are read in turn, each after its key at a word start (letter case ignored).
    // True only when all three were found; the components read before a missing one stay.
    bool GetVectorValue(const TCHAR* Section, const TCHAR* Key, FVector& OutVector, const FString& Path);
    FORCEINLINE bool GetBool(const TCHAR* Section, const TCHAR* Key, bool& OutValue, const FString& Path) { return GetBoolValue(Section, Key, OutValue, Path); }
    FORCEINLINE bool GetInt(const TCHAR* Section, const TCHAR* Key, int32& OutValue, const FString& Path) { return GetIntValue(Section, Key, OutValue, Path); }
    FORCEINLINE bool GetFloat(const TCHAR* Section, const TCHAR* Key, float& OutValue, const FString& Path) { return GetFloatValue(Section, Key, OutValue, Path); }
    FORCEINLINE bool GetVector(const TCHAR* Section, const TCHAR* Key, FVector& OutVector, const FString& Path) { return GetVectorValue(Section, Key, OutVector, Path); }

    // Every value of the key in the order added; returns their number. OutArray is emptied.
    int32 GetArrayValues(const TCHAR* Section, const TCHAR* Key, TArray<FString>& OutArray, const FString& Path);
    FORCEINLINE int32 GetArray(const TCHAR* Section, const TCHAR* Key, TArray<FString>& OutArray, const FString& Path) { return GetArrayValues(Section, Key, OutArray, Path); }
    // One "Key=Value" text per entry in slot order; false when the section is missing.
    bool GetSectionLines(const TCHAR* Section, TArray<FString>& OutLines, const FString& Path);
    FORCEINLINE bool GetSection(const TCHAR* Section, TArray<FString>& OutLines, const FString& Path) { return GetSectionLines(Section, OutLines, Path); }
    // The section names in reverse slot order; false when the file is not found.
    bool ListSectionNames(const FString& Path, TArray<FString>& OutNames);

    // Sets the first value of the key (adding the file, section and pair as needed) and
    // marks the file dirty, unless the stored value equals Value ignoring letter case.
    void SetStringValue(const TCHAR* Section, const TCHAR* Key, const TCHAR* Value, const FString& Path);
    // "True" or "False".
    void SetBoolValue(const TCHAR* Section, const TCHAR* Key, bool bValue, const FString& Path);
    // "%i".
    void SetIntValue(const TCHAR* Section, const TCHAR* Key, int32 Value, const FString& Path);
    // "%f".
    void SetFloatValue(const TCHAR* Section, const TCHAR* Key, float Value, const FString& Path);
    FORCEINLINE void SetString(const TCHAR* Section, const TCHAR* Key, const TCHAR* Value, const FString& Path) { SetStringValue(Section, Key, Value, Path); }
    FORCEINLINE void SetBool(const TCHAR* Section, const TCHAR* Key, bool bValue, const FString& Path) { SetBoolValue(Section, Key, bValue, Path); }
    FORCEINLINE void SetInt(const TCHAR* Section, const TCHAR* Key, int32 Value, const FString& Path) { SetIntValue(Section, Key, Value, Path); }
    FORCEINLINE void SetFloat(const TCHAR* Section, const TCHAR* Key, float Value, const FString& Path) { SetFloatValue(Section, Key, Value, Path); }

    // Removes the section of a cached or on-disk file; then rewrites the file, or deletes it
    // on disk when no section is left. The emptied file stays cached.
    void RemoveSection(const TCHAR* Section, const FString& Path);
    FORCEINLINE void EmptySection(const TCHAR* Section, const FString& Path) { RemoveSection(Section, Path); }

    // Writes the files whose path equals Path ignoring case (every file for an empty Path)
    // and, with bRemoveFromCache, drops them from the cache. Nothing in an InMemory cache.
    void FlushFiles(bool bRemoveFromCache, const FString& Path);
    FORCEINLINE void Flush(bool bRemoveFromCache, const FString& Path = FString()) { FlushFiles(bRemoveFromCache, Path); }
    // Writes every dirty file and empties the cache.
    void Shutdown();

    // Writes every cached file (or those whose base file name equals BaseNameFilter,
    // ignoring case) with its sections and entries to Output.
    void DumpFiles(FOutputDevice& Output, const TCHAR* BaseNameFilter = nullptr);

    // Loads one configuration type into GConfig under its generated path (returned in
    // OutPath). False when its hierarchy failed to load.
    static bool LoadGlobalIni(FString& OutPath, const TCHAR* BaseName, const TCHAR* PlatformName, bool bForceReload,
        bool bRequireDefaultIni, bool bUpdateGeneratedFile, const FString& GeneratedConfigDir);

    // Fills a caller's file outside the cache: with bIsBaseIniName built like a global
    // type from its hierarchy and generated file (nothing is written), else the single file
    // GameConfigDir + "/" + IniName + ".ini". File's BaseName becomes IniName.
    static void LoadIniFileInto(FConfigFile& File, const TCHAR* IniName, const FString& EngineConfigDir,
        const FString& GameConfigDir, bool bIsBaseIniName, const TCHAR* PlatformName);

    FORCEINLINE EConfigCacheKind GetKind() const { return Kind; }
    FORCEINLINE bool IsReadyForUse() const { return bReadyForUse; }
    FORCEINLINE void SetReadyForUse(bool bReady) { bReadyForUse = bReady; }

private:
    TMap<FString, FConfigFile> Files;
    bool bFileOperationsSuspended = false;
    bool bReadyForUse = false;
    EConfigCacheKind Kind;
};

// The process-wide cache of the global configuration types; null until the configuration
// system starts.
extern FConfigCacheIni* GConfig;

// The bool through GConfig; false when GConfig, the file, the section or the key is missing.
bool GetConfigBoolOrFalse(const TCHAR* Section, const TCHAR* Key, const FString& Path);
