// Linkers tie one package object to one package file.
//
// ULinkerLoad opens the file, reads its header in small resumable steps (loader, summary,
// name map, import map, export map, export hash, finish) and afterwards is the archive every
// export's data is read through: object references become objects, names become FNames.
//
// Package files are untrusted: every count, offset and record index read from the header is
// checked against the file and the maps before it is used, and a damaged header fails the
// creation with a "LogLinker" line naming the file; nothing here ends the process because of
// file contents.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/Set.h"
#include "Containers/String.h"
#include "Delegates/MulticastDelegate.h"
#include "Logging/LogMacros.h"
#include "Serialization/Archive.h"
#include "UObject/LinkerRecords.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
#include "UObject/Package.h"
#include "UObject/PackageFileSummary.h"

class FSha1Hasher;
class UClass;
class UStruct;
class ULinkerLoad;

VT_DECLARE_LOG_CATEGORY_EXTERN(LogLinker, Log, VeryVerbose)

// Result of a creation step and of ULinkerLoad::Tick.
enum ELinkerStatus
{
    LINKER_Failed = 0,
    LINKER_Loaded = 1,
    LINKER_TimedOut = 2,
};

// What an archive's GetPackageLinker returns: the linker's archive answers with its linker.
class FPackageLinker
{
public:
    ULinkerLoad* GetLinkerLoad();

protected:
    FPackageLinker() = default;
    ~FPackageLinker() = default;
};

// The loading linker an archive reads for, or null.
ULinkerLoad* GetLinkerOfArchive(const FArchive& Ar);

class ULinker : public UObject
{
    VT_DECLARE_CLASS(ULinker, UObject, CLASS_Intrinsic, CASTCLASS_None, "/Script/CoreUObject", "Engine")

public:
    explicit ULinker(const FObjectInitializer& ObjectInitializer);
    ~ULinker() override;

    void BeginDestroy() override;
    void Serialize(FArchive& Ar) override;

    TArray<FImportRecord> ImportMap;
    TArray<FExportRecord> ExportMap;
    // Per export, what it depends on; not filled by the loader.
    TArray<TArray<FLinkerIndex>> DependencyMap;
    // Not filled by the loader.
    TArray<FString> StringAssetReferenceMap;
    UPackage* LinkerRoot = nullptr;
    FPackageSummary Summary;
    TArray<FName> NameMap;
    FString Filename;
    // Exports marked bSkipOnServer / bSkipOnClient are not created.
    bool bFilterForServer = false;
    bool bFilterForClient = false;
    // Running hash of script text; made by StartScriptHash.
    FSha1Hasher* ScriptHash = nullptr;

    // "Class" for ClassRef 0 and for an export number out of range.
    FName ExportClassName(int32 ExportIndex) const;
    FName ExportClassPackage(int32 ExportIndex) const;
    FString ExportPathText(int32 ExportIndex, const TCHAR* FakeRoot = nullptr, bool bResolveForcedExports = false) const;
    FString ExportFullText(int32 ExportIndex, const TCHAR* FakeRoot = nullptr, bool bResolveForcedExports = false) const;
    FString ImportPathText(int32 ImportIndex) const;
    FString ImportFullText(int32 ImportIndex) const;
    // Empty for the null index.
    FString IndexFullText(FLinkerIndex Index) const;
    FString IndexDottedPath(FLinkerIndex Index) const;

    void StartScriptHash();
    void UpdateScriptHash(const TArray<uint8>& Bytes);
    void FinishScriptHash(uint8 OutDigest[20]);

    // The record that Index designates, or null for the null index and one outside the maps.
    const FImportRecord* FindImportRecord(FLinkerIndex Index) const;
    const FExportRecord* FindExportRecord(FLinkerIndex Index) const;
    // True when Index is null or designates an existing import or export.
    bool IsValidIndex(FLinkerIndex Index) const;
};

typedef FMulticastDelegate<void(UPackage*)> FLinkerCreatedEvent;
typedef FMulticastDelegate<void(const FString&, UObject*)> FRedirectorFollowedEvent;

class ULinkerLoad : public ULinker, public FArchive, public FPackageLinker
{
    VT_DECLARE_CLASS(ULinkerLoad, ULinker, CLASS_Intrinsic, CASTCLASS_None, "/Script/CoreUObject", "Engine")

public:
    explicit ULinkerLoad(const FObjectInitializer& ObjectInitializer);
    ~ULinkerLoad() override;

    void BeginDestroy() override;
    virtual void Detach();

    // ---- creation ----
    // The package's linker: finished, in creation, or new (no step runs).
    static ULinkerLoad* CreateLinkerAsync(UPackage* Parent, const TCHAR* InFilename, uint32 InLoadFlags);
    // Runs every creation step now; null when one fails.
    static ULinkerLoad* CreateLinker(UPackage* Parent, const TCHAR* InFilename, uint32 InLoadFlags);
    // Runs creation steps: LINKER_Failed, LINKER_Loaded or LINKER_TimedOut.
    int32 Tick(float InTimeLimit, bool bInUseTimeLimit, bool bInUseFullTimeLimit);
    // Counts one check; true once the current tick's time is spent. Task is not used.
    bool CheckTimeBudget(const TCHAR* Task, int32 Granularity);

    bool HasLoader() const { return Loader != nullptr; }
    // Releases Loader only.
    void DetachLoader();

    void UnbindExport(int32 ExportIndex);
    void LoadAllExports(bool bForcePreload);
    // Cancels and releases the pending resources of the summary's preallocation records;
    // without bForce, resources already allocated stay listed.
    void CancelPreallocations(bool bForce);

    static void ReleaseImportsAndForcedExports();
    static void PreloadFileForAsyncLoad(const TCHAR* PackageName);
    static void PreloadStartupPackageFiles(const TArray<FString>& PackageNames);

    // ---- import and export resolution ----
    UObject* CreateImport(int32 ImportIndex);
    UObject* CreateExport(int32 ExportIndex);
    UObject* ResolveIndex(FLinkerIndex Index);
    UObject* ResolveExportClass(int32 ExportIndex);
    void VerifyImport(int32 ImportIndex);
    void VerifyImportInner(int32 ImportIndex, FString& OutWarning);
    void Preload(UObject* Object);
    UObject* LoadExportNow(int32 ExportIndex, bool bForcePreload);
    static int32 ExportHashBucket(FName ClassName, FName ObjectName, FName ShortClassPackageName);

    // ---- deferred dependency loading ----
    // Gives a class import a placeholder class while this linker defers; true when the
    // import's object is a placeholder class.
    bool DeferImportWithPlaceholder(int32 ImportIndex);
    // Stands a placeholder object in for an instance whose class is still being loaded.
    bool DeferExportWithPlaceholder(int32 ExportIndex);
    void ResolveStructurePlaceholders(UStruct* Struct);
    // Returns the number of references moved to the real class.
    int32 ReplacePlaceholderClass(class ULinkerPlaceholderClass* Placeholder, UClass* ForClass);
    void FinalizeDeferredClass(UClass* Class);
    void CreateDeferredExports(UClass* Class);
    bool ForceResolveClass(UClass* Class);
    ULinkerLoad* LinkerOfImport(int32 ImportIndex);
    bool IsImportOfCompiledInPackage(int32 ImportIndex) const;
    int32 FindClassDefaultExport(const UClass* Class) const;
    bool IsExportInResolution(int32 ExportIndex) const;
    void ClearDeferralState();
    // Some structure this linker loaded is having its placeholders resolved.
    bool HasStructuresInResolution() const;
    // Finishes what the preload of Struct that switched deferral on left deferred.
    void FinishDeferredStructure(UStruct* Struct);

    // ---- the linker's own archive ----
    using ULinker::Serialize;
    FArchive& SerializeStringAssetReference(FStringAssetReference& Value) override;
    FArchive& SerializeAssetPtr(FAssetPtr& Value) override;
    FArchive& SerializeLazyObjectPtr(FLazyObjectPtr& Value) override;
    FArchive& SerializeObject(UObject*& Value) override;
    FArchive& SerializeName(FName& Value) override;
    void Serialize(void* Data, int64 Num) override;
    void PreloadObject(UObject* Object) override;
    FString GetDebugName() const override;
    FPackageLinker* GetPackageLinker() const override;
    int64 GetPosition() override;
    int64 GetTotalSize() override;
    void Seek(int64 Position) override;
    bool PrecacheRange(int64 Offset, int64 Size) override;
    void MarkSerializeStart(UObject* Object) override;
    void MarkSerializeEnd(UObject* Object) override;

    uint32 LoadFlags = 0;
    bool bImportsVerified = false;
    // Heads of the export hash chains (-1 = empty).
    int32 ExportBuckets[256];
    // Reads the file's bytes; owned.
    FArchive* Loader = nullptr;
    int32 NamesRead = 0;
    int32 ImportsRead = 0;
    int32 ExportsRead = 0;
    int32 ExportsHashed = 0;
    bool bSummaryRead = false;
    bool bCreationDone = false;
    bool bBudgetSpent = false;
    bool bTimeSliced = false;
    bool bSpendWholeBudget = false;
    int32 TimeLimitCheckCount = 0;
    float TimeLimit = 0.0f;
    double TickBeganAt = 0.0;
    // Export number of a class default object whose loading is deferred (-1 = none).
    int32 DeferredClassDefaultIndex = INDEX_NONE;
    UObject* PlaceholderInResolution = nullptr;

private:
    int32 CreateLoader();
    int32 SerializePackageFileSummary();
    int32 SerializeNameMap();
    int32 SerializeImportMap();
    int32 SerializeExportMap();
    int32 CheckMapReferences();
    int32 BuildExportHash();
    int32 FinishCreation();
    void Verify();
    // Makes Loader the asynchronous file archive; false when it reports an error.
    bool OpenAsyncLoader();
    // Logs why the file is refused and returns LINKER_Failed.
    int32 Refuse(const FString& Reason);
    // True when [Offset, Offset + Count * MinRecordSize) lies inside the file.
    bool IsRangeInFile(int64 Offset, int64 Count, int64 MinRecordSize);
    // The record indexes and data ranges were checked once the maps were read.
    bool bMapsChecked = false;
};

// Process-wide registries (game thread only).
TMap<UPackage*, ULinkerLoad*>& GetLinkerMap();
TMap<UPackage*, ULinkerLoad*>& GetLinkersInCreation();
// Counts one resolved import and remembers the linker for ReleaseImportsAndForcedExports.
void NoteImportResolved(ULinkerLoad* Linker);
void NoteForcedExportCreated();
// The linker that ULinkerLoad::CreateLinker is ticking, or null.
ULinkerLoad* GetLinkerBeingCreated();

// Non-null, has a class, and sits at its own index of the object array.
bool IsLiveObject(const UObject* Object);

// Load-error context: the object being read by Preload, the outermost import being created.
extern UObject* GSerializedObject;
extern ULinkerLoad* GSerializedImportLinker;
extern int32 GSerializedImportIndex;

FLinkerCreatedEvent& GetOnLinkerCreated();
FRedirectorFollowedEvent& GetOnRedirectorFollowed();

// Installs the linker as the loader bulk data reads through; done when the object system starts.
void InstallBulkDataLinkerAccess();
