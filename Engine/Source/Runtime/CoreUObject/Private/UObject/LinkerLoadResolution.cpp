// Import and export resolution of a package linker: object references read from a package
// become objects through CreateImport / CreateExport, imports are tied to the exports of other
// packages' linkers (VerifyImport, following redirectors left at an asset's old place), and
// Preload fills an export's object from its data in the file.
//
// Everything here reads untrusted records. Indices are checked against the maps before use; a
// record that comes back to itself while its own class, super or outer is being resolved (a
// reference cycle that the header checks did not see) fails instead of recursing; an export
// whose data does not read back to exactly its stored size fails that export only.
#include "UObject/Linker.h"
#include "UObject/LinkerPlaceholders.h"
#include "Internationalization/Text.h"
#include "Logging/MessageLog.h"
#include "UObject/Class.h"
#include "UObject/Function.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/LoadErrors.h"
#include "UObject/Package.h"
#include "UObject/PackageName.h"
#include "UObject/ScriptStruct.h"
#include "UObject/UObjectBase.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"
#include "CoreGlobals.h"

namespace
{
// Object flags given to every object a linker constructs (besides the export's own).
constexpr uint32 LoadedObjectFlags = RF_LoadedFromPackage | RF_NeedSubobjectPostLoad | RF_NeedPostLoad | RF_NeedLoad;
// A class marked superseded is taken again through its import.
constexpr uint32 CLASS_Superseded = 0x80000000u;

// Records whose creation is in progress at a point where re-entering them can only be a
// reference cycle. Game thread only; the lists stay as short as the recursion is deep.
struct FRecordInProgress
{
    // A record is keyed by its linker and its index together, since the same index in another
    // linker's map is a different record; IsInProgress compares both.
    const ULinkerLoad* Linker;
    int32 Index;
};

// Holds the exports whose class, super or outer CreateExport is resolving through
// ResolveReference; CreateExport checks it on entry and fails an export it finds there.
TArray<FRecordInProgress>& ExportsResolvingReferences()
{
    static TArray<FRecordInProgress> List;
    return List;
}

// Holds the imports whose outer CreateImport's game-run path is resolving; CreateImport checks it
// on entry, so an import reached again through its own outer returns null.
TArray<FRecordInProgress>& ImportsResolvingOuter()
{
    static TArray<FRecordInProgress> List;
    return List;
}

// Holds the imports that VerifyImportInner has paused while verifying their outer import;
// VerifyImport checks it before verifying anything.
TArray<FRecordInProgress>& ImportsVerifyingOuter()
{
    static TArray<FRecordInProgress> List;
    return List;
}

// A linear scan whose cost grows with the recursion depth; a record is matched only by the same
// linker pointer and the same index.
bool IsInProgress(const TArray<FRecordInProgress>& List, const ULinkerLoad* Linker, int32 Index)
{
    for (const FRecordInProgress& Entry : List)
    {
        if (Entry.Linker == Linker && Entry.Index == Index)
        {
            return true;
        }
    }
    return false;
}

// Marks a record as in progress for the lifetime of the scope.
class FInProgressScope
{
public:
    // Pushes on construction and pops on destruction, so scopes must end in the reverse order they
    // began; as stack objects they do. Copying is deleted so one entry can never be popped twice.
    FInProgressScope(TArray<FRecordInProgress>& InList, const ULinkerLoad* Linker, int32 Index) : List(InList)
    {
        List.Add(FRecordInProgress{Linker, Index});
    }
    ~FInProgressScope() { List.Pop(); }
    FInProgressScope(const FInProgressScope&) = delete;
    FInProgressScope& operator=(const FInProgressScope&) = delete;

private:
    // Refers to one of the function-local static lists above, which outlive every scope.
    TArray<FRecordInProgress>& List;
};

// Depth of CreateImport calls; the outermost one publishes the load-error context.
int32 GCreateImportDepth = 0;

// Publishes GSerializedImportLinker and GSerializedImportIndex for the outermost CreateImport
// only. For example, CreateImport(5) calling CreateImport(2) leaves the globals at this linker and
// 5 throughout; each scope restores what it saved.
class FImportContextScope
{
public:
    FImportContextScope(ULinkerLoad* Linker, int32 ImportIndex)
        : SavedLinker(GSerializedImportLinker), SavedIndex(GSerializedImportIndex)
    {
        // Post-increment tests the depth before this call, so only the first level writes the
        // globals.
        if (GCreateImportDepth++ == 0)
        {
            GSerializedImportLinker = Linker;
            GSerializedImportIndex = ImportIndex;
        }
    }
    ~FImportContextScope()
    {
        --GCreateImportDepth;
        // Restoring unconditionally is harmless for inner scopes, which saved the values the
        // outermost scope had set.
        GSerializedImportLinker = SavedLinker;
        GSerializedImportIndex = SavedIndex;
    }
    FImportContextScope(const FImportContextScope&) = delete;
    FImportContextScope& operator=(const FImportContextScope&) = delete;

private:
    ULinkerLoad* SavedLinker;
    int32 SavedIndex;
};

// Each helper builds its FName on every call; the names are compared against record fields below.
FName NamePackage() { return FName(TEXT("Package")); }
FName NameObjectRedirector() { return FName(TEXT("ObjectRedirector")); }
FName NameCoreUObjectPackage() { return FName(TEXT("/Script/CoreUObject")); }

// Loads an object's data through the linker that created it.
void PreloadThroughOwnLinker(UObject* Object)
{
    // Does nothing for null, for an object whose data is already read (no RF_NeedLoad), or for one
    // that has no linker.
    if (Object != nullptr && Object->HasAnyFlags(RF_NeedLoad))
    {
        if (ULinkerLoad* Linker = Object->GetLinker())
        {
            Linker->Preload(Object);
        }
    }
}

// A name from the file that is about to name a package; a refused one is logged with what
// it was read for, and that import or export then fails.
bool IsPackageNameFromFileUsable(const FString& Filename, const FString& Name, const TCHAR* Use)
{
    // A false return makes the caller give up on that import or export; forced exports also get
    // bLoadFailed set.
    if (IsCreatablePackageName(Name))
    {
        return true;
    }
    VT_LOG(LogLinker, Warning, TEXT("%s: '%s' cannot name a package (%s)"), *Filename, *Name, Use);
    return false;
}

// Binding a class needs a constructor on the class or up its super chain, and a class marked
// native must have its own: a class read from a file has none, so it would end the process.
bool CanBindLoadedClass(const UClass* Class, FString& OutReason)
{
    // The first class up the chain that has a constructor ends the walk with success, and a native
    // class without one ends it with failure. Example: A (no constructor, not native) with super B
    // (constructor) gives true; if A were native it gives false.
    for (const UClass* Current = Class; Current != nullptr; Current = Current->GetSuperClass())
    {
        if (Current->ClassConstructor == nullptr && Current->HasAnyFlags(RF_Native))
        {
            OutReason = FString::Printf(TEXT("native class %s has no constructor"), *Current->GetPathName());
            return false;
        }
        if (Current->ClassConstructor != nullptr)
        {
            return true;
        }
        // A class that is its own super would otherwise keep the loop running forever.
        if (Current->GetSuperClass() == Current)
        {
            break;
        }
    }
    // Reached when the chain ends at a null super with no constructor found.
    OutReason = FString::Printf(TEXT("class %s has no constructor in its super chain"), *Class->GetPathName());
    return false;
}
} // namespace

// The arithmetic is uint32 and may wrap; only the low eight bits are kept, giving buckets 0 to
// 255. Example: comparison indices 2, 3 and 1 give 2*7 + 3 + 1*31 = 48, so bucket 48.
int32 ULinkerLoad::ExportHashBucket(FName ClassName, FName ObjectName, FName ShortClassPackageName)
{
    const uint32 Key = uint32(ClassName.GetComparisonIndex()) * 7u + uint32(ObjectName.GetComparisonIndex())
                       + uint32(ShortClassPackageName.GetComparisonIndex()) * 31u;
    return int32(Key & 0xFFu);
}

// Dispatches on the reference kind: null gives nullptr, an export goes to CreateExport and an
// import to CreateImport. An index outside its map is logged and gives nullptr instead of reading
// out of range.
UObject* ULinkerLoad::ResolveIndex(FLinkerIndex Index)
{
    if (Index.IsNull())
    {
        return nullptr;
    }
    if (Index.IsExport())
    {
        const int32 ExportIndex = Index.ToExport();
        if (!ExportMap.IsValidIndex(ExportIndex))
        {
            VT_LOG(LogLinker, Warning, TEXT("%s: object reference %d names export %d of %d"), *Filename, Index.Value,
                   ExportIndex, ExportMap.Num());
            return nullptr;
        }
        return CreateExport(ExportIndex);
    }
    const int32 ImportIndex = Index.ToImport();
    if (!ImportMap.IsValidIndex(ImportIndex))
    {
        VT_LOG(LogLinker, Warning, TEXT("%s: object reference %d names import %d of %d"), *Filename, Index.Value,
               ImportIndex, ImportMap.Num());
        return nullptr;
    }
    return CreateImport(ImportIndex);
}

// Verifying the class import first gives it a source linker and export before CreateImport
// resolves it, so the class can be created from the other package's file.
UObject* ULinkerLoad::ResolveExportClass(int32 ExportIndex)
{
    if (!ExportMap.IsValidIndex(ExportIndex))
    {
        return nullptr;
    }
    const FLinkerIndex ClassRef = ExportMap[ExportIndex].ClassRef;
    // Verification can load the class's package, so it is skipped while dependencies are deferred
    // and the import is left to CreateImport.
    if (ClassRef.IsImport() && (LoadFlags & LoadFlag_DeferDependencies) == 0 && ImportMap.IsValidIndex(ClassRef.ToImport()))
    {
        VerifyImport(ClassRef.ToImport());
    }
    return ResolveIndex(ClassRef);
}

// Fills an import's SourceLinker and SourceExportIndex, or failing that its ResolvedObject from
// memory. A top-level import loads its package; a nested one verifies its outer first, inherits
// the outer's source linker and looks for a matching public export in that linker's hash bucket.
// OutWarning is never written.
void ULinkerLoad::VerifyImportInner(int32 ImportIndex, FString& OutWarning)
{
    (void)OutWarning;
    if (!ImportMap.IsValidIndex(ImportIndex))
    {
        return;
    }
    {
        const FImportRecord& Import = ImportMap[ImportIndex];
        // Nothing to do for an import already tied to an export, or one missing a class package,
        // class or object name to match against.
        if ((Import.SourceLinker != nullptr && Import.SourceExportIndex != INDEX_NONE) || Import.ClassPackageName.IsNone()
            || Import.ClassName.IsNone() || Import.ObjectName.IsNone())
        {
            return;
        }
    }

    UPackage* ImportPackage = nullptr;
    bool bImportPackageCompiledIn = false;

    if (ImportMap[ImportIndex].OuterRef.IsNull())
    {
        // A top-level import names a package: load it and take its linker.
        if (ImportMap[ImportIndex].ClassName != NamePackage())
        {
            // A top-level import that is not a package has its source linker cleared and nothing
            // else is tried for it.
            ImportMap[ImportIndex].SourceLinker = nullptr;
            return;
        }
        const FString PackageName = ImportMap[ImportIndex].ObjectName.ToString();
        if (!IsPackageNameFromFileUsable(Filename, PackageName, TEXT("package import")))
        {
            return;
        }
        UPackage* Package = FindPackageByName(nullptr, *PackageName);
        // A completely loaded package is neither loaded again nor given a linker here; it can
        // still resolve through the in-memory fallback.
        const bool bAlreadyLoaded = Package != nullptr && Package->IsCompletelyLoaded();
        // Only the flags meant for imports, plus dependency deferral, carry over to the loads this
        // import starts.
        const uint32 ImportLoadFlags =
            (LoadFlags & LOAD_FLAGS_PASSED_TO_IMPORTS) | (LoadFlags & LoadFlag_DeferDependencies);
        if (!bAlreadyLoaded)
        {
            Package = LoadPackage(nullptr, *PackageName, ImportLoadFlags, this);
        }
        if (Package == nullptr)
        {
            // When loading gave nothing, a package of that name is still obtained so the fallback
            // below has an outer to search.
            Package = GetOrCreatePackage(nullptr, *PackageName);
        }
        // Loading other packages may have detached this linker meanwhile.
        if (Package == nullptr || !ImportMap.IsValidIndex(ImportIndex))
        {
            return;
        }
        // Packages flagged PackageFlag_NoImportLinking keep whatever SourceLinker the record
        // already had.
        if (!bAlreadyLoaded && !Package->HasAnyPackageFlags(PackageFlag_NoImportLinking))
        {
            ULinkerLoad* PackageLinker = AcquirePackageLinker(Package, *PackageName, ImportLoadFlags);
            // The source linker may have been given back by loading other packages meanwhile.
            ImportMap[ImportIndex].SourceLinker = PackageLinker;
        }
        ImportPackage = Package;
        bImportPackageCompiledIn = Package->HasAnyPackageFlags(PackageFlag_CompiledIn);
    }
    else
    {
        const FLinkerIndex OuterRef = ImportMap[ImportIndex].OuterRef;
        if (OuterRef.IsImport() && ImportMap.IsValidIndex(OuterRef.ToImport()))
        {
            const int32 OuterIndex = OuterRef.ToImport();
            {
                // Marks this import while its outer is verified. Example: import 4 with outer 7
                // and 7 with outer 4: verifying 4 pushes 4 and verifies 7, which pushes 7 and
                // verifies 4; VerifyImport finds 4 in the list, logs and stops.
                FInProgressScope Scope(ImportsVerifyingOuter(), this, ImportIndex);
                VerifyImport(OuterIndex);
            }
            // Verifying the outer may load packages, so the index is checked again before the map
            // is read.
            if (!ImportMap.IsValidIndex(ImportIndex))
            {
                return;
            }
            // The outer's record is read only after its verification returned, and the child
            // inherits its source linker, possibly null.
            const FImportRecord& Outer = ImportMap[OuterIndex];
            ImportMap[ImportIndex].SourceLinker = Outer.SourceLinker;
            // An outer resolved from memory without a linker may still sit in a compiled-in
            // package, which lets the fallback accept any object found there.
            if (Outer.SourceLinker == nullptr && Outer.ResolvedObject != nullptr)
            {
                // Walk to the top import; a compiled-in package there resolves from memory.
                int32 Top = OuterIndex;
                // At most ImportMap.Num() steps, so an outer chain that loops ends the walk; it
                // stops at the first import whose outer is null, an export or out of range.
                for (int32 Steps = 0; Steps < ImportMap.Num() && ImportMap[Top].OuterRef.IsImport()
                                      && ImportMap.IsValidIndex(ImportMap[Top].OuterRef.ToImport());
                     ++Steps)
                {
                    Top = ImportMap[Top].OuterRef.ToImport();
                }
                // If the top import did not resolve to a package, the cast gives null and the
                // compiled-in case is not taken.
                UPackage* TopPackage = Cast<UPackage>(ImportMap[Top].ResolvedObject);
                if (TopPackage != nullptr && TopPackage->HasAnyPackageFlags(PackageFlag_CompiledIn))
                {
                    ImportPackage = TopPackage;
                    bImportPackageCompiledIn = true;
                }
            }
        }

        ULinkerLoad* Source = ImportMap[ImportIndex].SourceLinker;
        if (Source != nullptr)
        {
            // The import's package is the package named by its top import.
            int32 Top = ImportIndex;
            // The same bounded walk as above, now from this import, to find the package its chain
            // starts from.
            for (int32 Steps = 0; Steps < ImportMap.Num() && ImportMap[Top].OuterRef.IsImport()
                                  && ImportMap.IsValidIndex(ImportMap[Top].OuterRef.ToImport());
                 ++Steps)
            {
                Top = ImportMap[Top].OuterRef.ToImport();
            }
            const FString TopName = ImportMap[Top].ObjectName.ToString();
            if (!IsPackageNameFromFileUsable(Filename, TopName, TEXT("package of an import")))
            {
                return;
            }
            ImportPackage = GetOrCreatePackage(nullptr, *TopName);
            bImportPackageCompiledIn =
                ImportPackage != nullptr && ImportPackage->HasAnyPackageFlags(PackageFlag_CompiledIn);

            const FImportRecord& Import = ImportMap[ImportIndex];
            // The bucket is hashed with the short class package name, so the source's buckets must
            // be hashed the same way for the matching export to be on this chain.
            const FName ShortClassPackage = FPackageName::ShortPackageName(Import.ClassPackageName);
            const int32 Bucket = ExportHashBucket(Import.ClassName, Import.ObjectName, ShortClassPackage);

            // Compare class packages in full when some export of this name and class matches
            // in full, else by their short names.
            bool bMatchFullClassPackage = false;
            // ExportBuckets[Bucket] heads the chain and NextInBucket links it; the chain ends at
            // any index outside the source's export map. Bucket ranges 0 to 255, so ExportBuckets
            // needs at least 256 entries.
            for (int32 J = Source->ExportBuckets[Bucket]; Source->ExportMap.IsValidIndex(J);
                 J = Source->ExportMap[J].NextInBucket)
            {
                if (Source->ExportMap[J].ObjectName == Import.ObjectName && Source->ExportClassName(J) == Import.ClassName
                    && Source->ExportClassPackage(J) == Import.ClassPackageName)
                {
                    bMatchFullClassPackage = true;
                    break;
                }
            }

            // Used only to check that a candidate export sits under the export the outer import
            // matched.
            const FImportRecord* OuterImport =
                Import.OuterRef.IsImport() ? &ImportMap[Import.OuterRef.ToImport()] : nullptr;
            for (int32 J = Source->ExportBuckets[Bucket]; Source->ExportMap.IsValidIndex(J);
                 J = Source->ExportMap[J].NextInBucket)
            {
                const FExportRecord& Export = Source->ExportMap[J];
                if (Export.ObjectName != Import.ObjectName || Source->ExportClassName(J) != Import.ClassName)
                {
                    continue;
                }
                const FName ExportClassPackage = Source->ExportClassPackage(J);
                // Example: if some export matches the class package /Script/Engine in full, only
                // full matches count for every candidate; otherwise a candidate whose class
                // package has the same short name as the import's also matches.
                const bool bSamePackage = bMatchFullClassPackage
                                              ? ExportClassPackage == Import.ClassPackageName
                                              : FPackageName::ShortPackageName(ExportClassPackage) == ShortClassPackage;
                if (!bSamePackage)
                {
                    continue;
                }
                if (OuterImport != nullptr && OuterImport->SourceLinker != nullptr)
                {
                    // The outer's matched export J is written as J + 1 in an export's
                    // OuterRef.Value, and an unmatched outer as 0. Example: the outer matched
                    // export 3, so only candidates with OuterRef.Value 4 pass.
                    const int32 ExpectedOuter =
                        OuterImport->SourceExportIndex == INDEX_NONE ? 0 : OuterImport->SourceExportIndex + 1;
                    if (Export.OuterRef.Value != ExpectedOuter)
                    {
                        continue;
                    }
                }
                // The first match decides: a private one ends verification.
                if ((Export.ObjectFlags & RF_Public) == 0)
                {
                    // Returning here leaves SourceExportIndex at INDEX_NONE and also skips the
                    // in-memory fallback.
                    return;
                }
                // CreateImport later creates export J in the source linker.
                ImportMap[ImportIndex].SourceExportIndex = J;
                break;
            }
        }
    }

    // In-memory fallback.
    FImportRecord& Import = ImportMap[ImportIndex];
    // The fallback runs only when no export matched and either a package is known or the linker
    // carries LoadFlag_FindAnyPackage.
    const bool bFindAny = (LoadFlags & LoadFlag_FindAnyPackage) != 0;
    if (Import.SourceExportIndex != INDEX_NONE || (ImportPackage == nullptr && !bFindAny))
    {
        return;
    }
    // A top-level package import of a compiled-in package resolves to that package itself.
    if (bImportPackageCompiledIn && Import.ClassName == NamePackage() && Import.OuterRef.IsNull()
        && Import.ObjectName == ImportPackage->GetFName())
    {
        Import.ResolvedObject = ImportPackage;
        return;
    }
    // Without the import's class in memory, found through its class package, nothing can be
    // searched for.
    UPackage* ClassPackage =
        Cast<UPackage>(StaticFindObjectFast(UPackage::StaticClass(), nullptr, Import.ClassPackageName));
    UClass* FindClass =
        ClassPackage ? Cast<UClass>(StaticFindObjectFast(UClass::StaticClass(), ClassPackage, Import.ClassName)) : nullptr;
    if (FindClass == nullptr)
    {
        return;
    }
    // The outer is the resolved outer import when there is one, else the import's package; with
    // neither, the last search below runs without an outer.
    UObject* FindOuter = ImportPackage;
    if (Import.OuterRef.IsImport() && ImportMap[Import.OuterRef.ToImport()].ResolvedObject != nullptr)
    {
        FindOuter = ImportMap[Import.OuterRef.ToImport()].ResolvedObject;
    }
    UObject* Found = FindOuter != nullptr
                         ? StaticFindObjectFast(FindClass, FindOuter, Import.ObjectName)
                         : StaticFindObjectFast(FindClass, nullptr, Import.ObjectName, false, true);
    const bool bAcceptAnyObject = bImportPackageCompiledIn || bFindAny;
    // A script structure not found under its outer is searched for without one, and taken only if
    // it lives in the same outermost package as the import.
    if (Found == nullptr && bAcceptAnyObject && FindClass->IsChildOf(UScriptStruct::StaticClass())
        && ImportPackage != nullptr)
    {
        UObject* Candidate = StaticFindObjectFast(FindClass, nullptr, Import.ObjectName, true, true);
        if (Candidate != nullptr && Candidate->GetOutermost() == ImportPackage->GetOutermost())
        {
            Found = Candidate;
        }
    }
    if (Found == nullptr)
    {
        return;
    }
    const EObjectFlags NativeTransientPublic = EObjectFlags(RF_Public | RF_Native | RF_Transient);
    // Under a compiled-in package or LoadFlag_FindAnyPackage any found object is accepted;
    // otherwise only one that is public, native and transient, or a default object whose class has
    // all three flags.
    const bool bAccepted = bAcceptAnyObject || Found->HasAllFlags(NativeTransientPublic)
                           || (Found->HasAnyFlags(RF_ClassDefaultObject)
                               && Found->GetClass()->HasAllFlags(NativeTransientPublic));
    if (bAccepted)
    {
        Import.ResolvedObject = Found;
        NoteImportResolved(this);
    }
}

// Verifies an import, then retries as a redirector when the import got a source linker but neither
// a matching export nor an object. Top-level imports and ones whose object name is
// ObjectRedirector are not retried.
void ULinkerLoad::VerifyImport(int32 ImportIndex)
{
    if (!ImportMap.IsValidIndex(ImportIndex))
    {
        return;
    }
    if (IsInProgress(ImportsVerifyingOuter(), this, ImportIndex))
    {
        VT_LOG(LogLinker, Warning, TEXT("%s: import %d is its own outer; left unresolved"), *Filename, ImportIndex);
        return;
    }

    FString Warning;
    VerifyImportInner(ImportIndex, Warning);

    FImportRecord& Import = ImportMap[ImportIndex];
    if (Import.SourceLinker == nullptr || Import.SourceExportIndex != INDEX_NONE || Import.ResolvedObject != nullptr
        || Import.OuterRef.IsNull() || Import.ObjectName == NameObjectRedirector())
    {
        return;
    }

    // The asset may have moved away and left a redirector in its place.
    const FImportRecord Saved = Import;
    Import.ClassName = NameObjectRedirector();
    Import.ClassPackageName = NameCoreUObjectPackage();
    VerifyImportInner(ImportIndex, Warning);
    if (!ImportMap.IsValidIndex(ImportIndex))
    {
        return;
    }

    UObject* Destination = nullptr;
    {
        FImportRecord& Redirected = ImportMap[ImportIndex];
        if (Redirected.SourceLinker != nullptr && Redirected.SourceExportIndex != INDEX_NONE)
        {
            ULinkerLoad* Source = Redirected.SourceLinker;
            UObject* Object = Source->CreateExport(Redirected.SourceExportIndex);
            if (UObjectRedirector* Redirector = Cast<UObjectRedirector>(Object))
            {
                // Setting RF_NeedLoad makes Preload read the redirector's data even if it was read
                // before, so DestinationObject is filled from the file.
                Redirector->SetFlags(RF_NeedLoad);
                Source->Preload(Redirector);
                UObject* Target = Redirector->DestinationObject;
                // Example: an import of class Texture2D named Foo whose redirector points to a
                // Texture2D is resolved to it; if it points to an object of another class, Saved
                // is restored and the import stays unresolved.
                if (Target != nullptr
                    && (Target->GetClass()->GetFName() == Saved.ClassName || Target->HasAnyFlags(RF_ClassDefaultObject)))
                {
                    GetOnRedirectorFollowed().Broadcast(Filename, Redirector);
                    Destination = Target;
                    ImportMap[ImportIndex].ResolvedObject = Target;
                    NoteImportResolved(this);
                }
            }
        }
    }

    // On success the record keeps the original class names but points at the destination's own
    // linker and index; on failure the whole record is put back as it was.
    FImportRecord& Result = ImportMap[ImportIndex];
    Result.ClassName = Saved.ClassName;
    Result.ClassPackageName = Saved.ClassPackageName;
    if (Destination != nullptr)
    {
        Result.SourceExportIndex = Destination->GetLinkerIndex();
        Result.SourceLinker = Destination->GetLinker();
    }
    else
    {
        Result = Saved;
    }
}

// Returns the cached ResolvedObject when set. Otherwise a game run first looks the object up in
// memory, and anything still unresolved is verified and created as an export of its source linker.
UObject* ULinkerLoad::CreateImport(int32 ImportIndex)
{
    if (!ImportMap.IsValidIndex(ImportIndex))
    {
        return nullptr;
    }
    // While dependencies are deferred, a class import may get a placeholder class.
    DeferImportWithPlaceholder(ImportIndex);
    if (ImportMap[ImportIndex].ResolvedObject != nullptr)
    {
        return ImportMap[ImportIndex].ResolvedObject;
    }
    // This list is filled only by the game-run path below, around the resolution of the import's
    // outer.
    if (IsInProgress(ImportsResolvingOuter(), this, ImportIndex))
    {
        VT_LOG(LogLinker, Warning, TEXT("%s: import %d (%s) is its own outer; left unresolved"), *Filename, ImportIndex,
               *ImportMap[ImportIndex].ObjectName.ToString());
        return nullptr;
    }

    FImportContextScope Context(this, ImportIndex);

    if (!GIsEditor)
    {
        // A game run finds what is already in memory without verifying.
        const FImportRecord Import = ImportMap[ImportIndex];
        UPackage* ClassPackage =
            Cast<UPackage>(StaticFindObjectFast(UPackage::StaticClass(), nullptr, Import.ClassPackageName));
        UClass* FindClass = ClassPackage ? Cast<UClass>(StaticFindObjectFast(UClass::StaticClass(), ClassPackage,
                                                                             Import.ClassName))
                                         : nullptr;
        if (FindClass != nullptr)
        {
            // The class's data is read and its default object requested before instances of it are
            // looked for.
            PreloadThroughOwnLinker(FindClass);
            FindClass->GetDefaultObject();

            UObject* Found = nullptr;
            if (Import.OuterRef.IsNull())
            {
                const FString PackageName = Import.ObjectName.ToString();
                if (IsPackageNameFromFileUsable(Filename, PackageName, TEXT("package import")))
                {
                    Found = GetOrCreatePackage(nullptr, *PackageName);
                }
            }
            else
            {
                UObject* FindOuter = nullptr;
                {
                    // Any path below that comes back to this import through its outer returns null
                    // at the check above.
                    FInProgressScope Scope(ImportsResolvingOuter(), this, ImportIndex);
                    if (Import.OuterRef.IsImport() && ImportMap.IsValidIndex(Import.OuterRef.ToImport()))
                    {
                        const FImportRecord& OuterImport = ImportMap[Import.OuterRef.ToImport()];
                        if (OuterImport.ResolvedObject != nullptr)
                        {
                            FindOuter = OuterImport.ResolvedObject;
                        }
                        else if (OuterImport.OuterRef.IsNull())
                        {
                            const FString PackageName = OuterImport.ObjectName.ToString();
                            if (IsPackageNameFromFileUsable(Filename, PackageName, TEXT("outer of an import")))
                            {
                                FindOuter = GetOrCreatePackage(nullptr, *PackageName);
                            }
                        }
                        else
                        {
                            FindOuter = ResolveIndex(Import.OuterRef);
                        }
                    }
                    else
                    {
                        FindOuter = ResolveIndex(Import.OuterRef);
                    }
                }
                // A missing outer ends the lookup with null; the verification path below is not
                // tried then.
                if (FindOuter == nullptr || !ImportMap.IsValidIndex(ImportIndex))
                {
                    return nullptr;
                }
                Found = StaticFindObjectFast(FindClass, FindOuter, Import.ObjectName);
            }
            // A nested call may already have resolved this record; the first result is kept.
            if (Found != nullptr && ImportMap[ImportIndex].ResolvedObject == nullptr)
            {
                ImportMap[ImportIndex].ResolvedObject = Found;
                NoteImportResolved(this);
            }
        }
    }

    if (ImportMap[ImportIndex].ResolvedObject == nullptr)
    {
        // Nothing can be found inside a class that only a placeholder stands for yet.
        const FLinkerIndex OuterRef = ImportMap[ImportIndex].OuterRef;
        if (OuterRef.IsImport() && ImportMap.IsValidIndex(OuterRef.ToImport())
            && ImportMap[OuterRef.ToImport()].ResolvedObject != nullptr
            && ImportMap[OuterRef.ToImport()].ResolvedObject->IsA(ULinkerPlaceholderClass::StaticClass()))
        {
            return nullptr;
        }
        // Only an import with no source linker is verified here; one with a linker but no matched
        // export is not verified again.
        if (ImportMap[ImportIndex].SourceLinker == nullptr)
        {
            VerifyImport(ImportIndex);
        }
        if (!ImportMap.IsValidIndex(ImportIndex))
        {
            return nullptr;
        }
        const FImportRecord& Import = ImportMap[ImportIndex];
        if (Import.ResolvedObject == nullptr && Import.SourceLinker != nullptr && Import.SourceExportIndex != INDEX_NONE)
        {
            // Creates the object in the source linker's export map, which then owns it as an
            // export of that file.
            UObject* Object = Import.SourceLinker->CreateExport(Import.SourceExportIndex);
            // Creating an export of another linker can change this map, so the index and the
            // record are checked again.
            if (Object != nullptr && ImportMap.IsValidIndex(ImportIndex) && ImportMap[ImportIndex].ResolvedObject == nullptr)
            {
                ImportMap[ImportIndex].ResolvedObject = Object;
                NoteImportResolved(this);
            }
        }
    }

    return ImportMap.IsValidIndex(ImportIndex) ? ImportMap[ImportIndex].ResolvedObject : nullptr;
}

// Returns an export's object, creating it on first use: it resolves the class, super and outer,
// reuses an object of the same class already in place, checks the class can be constructed or
// bound, constructs, then sets the linker and binds structures and classes.
UObject* ULinkerLoad::CreateExport(int32 ExportIndex)
{
    if (!ExportMap.IsValidIndex(ExportIndex))
    {
        return nullptr;
    }
    {
        const FExportRecord& Export = ExportMap[ExportIndex];
        // Failed, filtered and already created exports return at once; for the first two
        // Export.Object is normally null.
        if (Export.Object != nullptr || Export.bLoadFailed || (bFilterForServer && Export.bSkipOnServer)
            || (bFilterForClient && Export.bSkipOnClient))
        {
            return Export.Object;
        }
    }
    // bLoadFailed is set, so every later call returns null at the check above. Example: export 3
    // whose outer is export 5, whose class is export 3.
    if (IsInProgress(ExportsResolvingReferences(), this, ExportIndex))
    {
        VT_LOG(LogLinker, Warning, TEXT("%s: export %d (%s) refers back to itself through its class, super or outer"),
               *Filename, ExportIndex, *ExportMap[ExportIndex].ObjectName.ToString());
        ExportMap[ExportIndex].bLoadFailed = true;
        return nullptr;
    }

    UClass* LoadClass = nullptr;
    UStruct* SuperStruct = nullptr;
    UObject* Outer = nullptr;
    // Resolves the class, super or outer of this export; coming back to this export meanwhile
    // is a reference cycle. Preloads run outside: data read there may refer to this export.
    auto ResolveReference = [this, ExportIndex](auto&& Resolve) -> UObject* {
        FInProgressScope Scope(ExportsResolvingReferences(), this, ExportIndex);
        return Resolve();
    };
    UObject* ClassObject = ResolveReference([&] { return ResolveExportClass(ExportIndex); });
    // A class reference that fails to resolve returns null without setting bLoadFailed, so a later
    // call tries again; a null class reference means UClass.
    if (ClassObject == nullptr)
    {
        if (!ExportMap[ExportIndex].ClassRef.IsNull())
        {
            return nullptr;
        }
        ClassObject = UClass::StaticClass();
    }
    if (ClassObject->IsA(UObjectRedirector::StaticClass()))
    {
        ExportMap[ExportIndex].bLoadFailed = true;
        return nullptr;
    }
    LoadClass = Cast<UClass>(ClassObject);
    if (LoadClass == nullptr)
    {
        VT_LOG(LogLinker, Warning, TEXT("%s: the class of export %d (%s) is %s, not a class"), *Filename, ExportIndex,
               *ExportMap[ExportIndex].ObjectName.ToString(), *ClassObject->GetFullName());
        ExportMap[ExportIndex].bLoadFailed = true;
        return nullptr;
    }

    if (!ExportMap[ExportIndex].SuperRef.IsNull())
    {
        // A super that is not a structure fails the export, except for a function, which is
        // created without it.
        UObject* SuperObject = ResolveReference([&] { return ResolveIndex(ExportMap[ExportIndex].SuperRef); });
        SuperStruct = Cast<UStruct>(SuperObject);
        if (SuperStruct == nullptr)
        {
            if (!LoadClass->IsChildOf(UFunction::StaticClass()))
            {
                return nullptr;
            }
            // A function is created without the super it lost.
            ResolveReference([&] { return ResolveIndex(ExportMap[ExportIndex].OuterRef); });
            // Cleared so the ReplaceSuperStruct step near the end does not run for this function.
            ExportMap[ExportIndex].SuperRef = FLinkerIndex();
        }
        else if (ExportMap[ExportIndex].SuperRef.IsImport() && SuperStruct->GetLinker() != nullptr
                 && !SuperStruct->HasAnyFlags(EObjectFlags(RF_DataLoaded | RF_Native)))
        {
            UClass* SuperClass = Cast<UClass>(SuperStruct);
            if (SuperClass != nullptr && SuperClass->ClassDefaultObject == nullptr)
            {
                SuperClass->SetFlags(RF_NeedLoad);
                SuperClass->GetLinker()->Preload(SuperClass);
            }
        }
    }

    // Only fields keep RF_Native from the file; every other export loses it.
    if ((ExportMap[ExportIndex].ObjectFlags & RF_Native) != 0 && !LoadClass->IsChildOf(UField::StaticClass()))
    {
        ExportMap[ExportIndex].ObjectFlags &= ~uint32(RF_Native);
    }

    // Intrinsic classes are taken as they are; any other class has its data read first, or, if
    // already loaded, a non-default export may be deferred through a placeholder and returned.
    if (!LoadClass->HasAnyClassFlags(CLASS_Intrinsic))
    {
        if (LoadClass->HasAnyFlags(RF_NeedLoad))
        {
            PreloadThroughOwnLinker(LoadClass);
        }
        else if (ExportMap[ExportIndex].Object == nullptr
                 && (ExportMap[ExportIndex].ObjectFlags & RF_ClassDefaultObject) == 0
                 && DeferExportWithPlaceholder(ExportIndex))
        {
            return ExportMap[ExportIndex].Object;
        }
        // Reading the class may re-enter this linker, so the index is checked again before the map
        // is read.
        if (!ExportMap.IsValidIndex(ExportIndex))
        {
            return nullptr;
        }
        // Clearing the cached class import makes the resolution below go through CreateImport
        // again.
        if (LoadClass->HasAnyClassFlags(CLASS_Superseded) && ExportMap[ExportIndex].ClassRef.IsImport()
            && ImportMap.IsValidIndex(ExportMap[ExportIndex].ClassRef.ToImport()))
        {
            ImportMap[ExportMap[ExportIndex].ClassRef.ToImport()].ResolvedObject = nullptr;
            LoadClass = Cast<UClass>(
                ResolveReference([&] { return ResolveIndex(ExportMap[ExportIndex].ClassRef); }));
            if (LoadClass == nullptr)
            {
                return nullptr;
            }
        }
    }

    // Only a warning is logged; the instance of the transient class is still created. Default
    // objects and archetypes are not reported.
    if (LoadClass->HasAnyClassFlags(CLASS_Transient)
        && (ExportMap[ExportIndex].ObjectFlags & (RF_ClassDefaultObject | RF_ArchetypeObject)) == 0)
    {
        // A file outside every mounted root keeps its file name.
        FString PackageName;
        if (!FPackageName::TryFilenameToLongPackageName(Filename, PackageName))
        {
            PackageName = Filename;
        }
        FTextNamedArguments Arguments;
        Arguments.Add(TEXT("PackageName"), FText::FromString(PackageName));
        Arguments.Add(TEXT("ObjectName"), FText::FromName(ExportMap[ExportIndex].ObjectName));
        Arguments.Add(TEXT("ClassName"), FText::FromString(LoadClass->GetPathName()));
        FMessageLog LoadErrors(FName(TEXT("LoadErrors")));
        LoadErrors.AddWarning(FormatLiteralApostrophes(
            VT_LOCTEXT("LinkerLoad", "LoadingTransientInstance",
                       "Attempting to load an instance of a transient class from disk - Package:'{PackageName}'  "
                       "Object:'{ObjectName}'  Class:'{ClassName}'"),
            Arguments));
    }

    FExportRecord& Export = ExportMap[ExportIndex];
    // The outer comes from the outer reference; a foreign export without one is itself the package
    // its object name names; anything else goes under LinkerRoot.
    if (!Export.OuterRef.IsNull())
    {
        const FLinkerIndex OuterRef = Export.OuterRef;
        Outer = ResolveReference([&] { return ResolveIndex(OuterRef); });
    }
    else if (Export.bForeignExport)
    {
        const FString PackageName = Export.ObjectName.ToString();
        if (!IsPackageNameFromFileUsable(Filename, PackageName, TEXT("forced export")))
        {
            ExportMap[ExportIndex].bLoadFailed = true;
            return nullptr;
        }
        ExportMap[ExportIndex].Object = GetOrCreatePackage(nullptr, *PackageName);
        NoteForcedExportCreated();
    }
    else
    {
        Outer = LinkerRoot;
    }

    // The foreign-export case returns its package here, as does any object created for this export
    // during nested resolution.
    if (ExportMap[ExportIndex].Object != nullptr)
    {
        return ExportMap[ExportIndex].Object;
    }
    // A missing outer or one that is a redirector fails the export.
    if (Outer == nullptr || Outer->IsA(UObjectRedirector::StaticClass()))
    {
        ExportMap[ExportIndex].bLoadFailed = true;
        return nullptr;
    }

    const FName ObjectName = ExportMap[ExportIndex].ObjectName;
    const uint32 ExportFlags = ExportMap[ExportIndex].ObjectFlags;

    if (!LoadClass->HasInstanceLayout())
    {
        VT_LOG(LogLinker, Warning, TEXT("%s: export %d is of class %s, which was never laid out; the export fails"),
               *Filename, ExportIndex, *LoadClass->GetFullName());
        ExportMap[ExportIndex].bLoadFailed = true;
        return nullptr;
    }

    // The archetype's subobjects are post-loaded before it serves as the template for
    // construction.
    UObject* Template = LookUpArchetype(LoadClass, Outer, ObjectName, ExportFlags);
    if (Template != nullptr && Template->HasAnyFlags(RF_NeedSubobjectPostLoad))
    {
        Template->ConditionalPostLoadSubobjects();
    }

    // An object already under this name and outer is adopted when its class is exactly LoadClass;
    // one of an unrelated class makes the call return null without marking the export failed.
    UObject* Existing = StaticFindObjectFast(nullptr, Outer, ObjectName, true);
    if (Existing != nullptr && Existing->GetClass() == LoadClass)
    {
        FExportRecord& Export = ExportMap[ExportIndex];
        Export.Object = Existing;
        if (Export.bForeignExport)
        {
            NoteForcedExportCreated();
        }
        else
        {
            Existing->SetLinker(this, ExportIndex);
            AddToLoadedObjects(Existing);
            // Default subobjects and objects under a default object get the load flags, so their
            // data is read from this file.
            if (Existing->HasAnyFlags(RF_DefaultSubobject) || Outer->HasAnyFlags(RF_ClassDefaultObject))
            {
                Existing->SetFlags(EObjectFlags(LoadedObjectFlags));
            }
        }
        return Existing;
    }
    if (Existing != nullptr && !Existing->GetClass()->IsChildOf(LoadClass))
    {
        return nullptr;
    }

    // Construction would end the process for a class without a constructor, and binding a
    // class read from the file needs one up its super chain.
    FString BindFailure;
    if (LoadClass->ClassConstructor == nullptr)
    {
        VT_LOG(LogLinker, Warning, TEXT("%s: export %d (%s) cannot be created: class %s has no constructor"), *Filename,
               ExportIndex, *ObjectName.ToString(), *LoadClass->GetPathName());
        ExportMap[ExportIndex].bLoadFailed = true;
        return nullptr;
    }
    // A class export is bound once constructed; the check walks its super chain, since the new
    // class itself has no constructor yet.
    if (LoadClass->IsChildOf(UClass::StaticClass()))
    {
        UClass* SuperClass = Cast<UClass>(SuperStruct);
        bool bBindable = (ExportFlags & RF_Native) == 0;
        if (!bBindable)
        {
            BindFailure = TEXT("a class read from a file cannot be native");
        }
        else if (SuperClass == nullptr)
        {
            bBindable = false;
            BindFailure = TEXT("the class has no super class");
        }
        else
        {
            bBindable = CanBindLoadedClass(SuperClass, BindFailure);
        }
        if (!bBindable)
        {
            VT_LOG(LogLinker, Warning, TEXT("%s: class export %d (%s) cannot be bound: %s"), *Filename, ExportIndex,
                   *ObjectName.ToString(), *BindFailure);
            ExportMap[ExportIndex].bLoadFailed = true;
            return nullptr;
        }
    }

    // Inner objects of the super class's default object are read first; if that created this
    // export through recursion, that object is returned.
    if ((ExportFlags & RF_ClassDefaultObject) != 0)
    {
        UClass* SuperClass = LoadClass->GetSuperClass();
        if (SuperClass != nullptr && SuperClass != LoadClass && !SuperClass->HasAnyFlags(RF_Native))
        {
            if (UObject* SuperDefault = SuperClass->GetDefaultObject())
            {
                TArray<UObject*> Inners;
                CollectObjectsWithOuter(SuperDefault, Inners, false, RF_Native);
                for (UObject* Inner : Inners)
                {
                    PreloadThroughOwnLinker(Inner);
                }
            }
            if (ExportMap[ExportIndex].Object != nullptr)
            {
                return ExportMap[ExportIndex].Object;
            }
        }
    }

    // The class's default object is made before any instance is constructed.
    LoadClass->GetDefaultObject();
    // The export's own flags plus the load flags; during the initial load every object is also put
    // in the root set.
    uint32 ConstructFlags = ExportFlags | LoadedObjectFlags;
    if (GIsInitialLoad)
    {
        ConstructFlags |= RF_RootSet;
    }
    UObject* Object = ConstructObject(LoadClass, Outer, ObjectName, ConstructFlags, Template);
    ExportMap[ExportIndex].Object = Object;
    if (Object == nullptr)
    {
        ExportMap[ExportIndex].bLoadFailed = true;
        return nullptr;
    }

    // If the record's name is free in the object's outer, a public standalone redirector takes it
    // and points at the object; if it is taken, nothing is added.
    if (Object->GetFName() != ExportMap[ExportIndex].ObjectName && (ExportFlags & RF_ClassDefaultObject) == 0)
    {
        // The object took another name: a redirector keeps the record's name pointing at it.
        const FName RecordName = ExportMap[ExportIndex].ObjectName;
        UObject* Occupant = StaticFindObjectFast(nullptr, Object->GetOuter(), RecordName, true);
        if (Occupant == nullptr)
        {
            UObjectRedirector* Redirector = NewObject<UObjectRedirector>(
                Object->GetOuter(), UObjectRedirector::StaticClass(), RecordName, RF_Public | RF_Standalone);
            Redirector->DestinationObject = Object;
        }
    }

    // Under deferral the default object of an asset class is returned before its linker is set or
    // it is added to the loaded objects.
    if ((ExportFlags & RF_ClassDefaultObject) != 0 && LoadClass->ClassGeneratedBy != nullptr)
    {
        // The default object of a class from an asset is loaded last.
        if ((LoadFlags & LoadFlag_DeferDependencies) != 0)
        {
            DeferredClassDefaultIndex = ExportIndex;
            return Object;
        }
        if (!LoadClass->bCooked && Object->GetOutermost() != GetTransientPackageObject())
        {
            // The pending-load flags are read before SetLinker and set again after it, and when
            // RegenerateGeneratedClass returns true the object is returned without the steps
            // below.
            const uint32 LoadStateFlags =
                uint32(Object->GetFlags()) & (RF_NeedLoad | RF_NeedPostLoad | RF_NeedSubobjectPostLoad);
            Object->SetLinker(this, ExportIndex);
            Object->SetFlags(EObjectFlags(LoadStateFlags));
            if (RegenerateGeneratedClass(this, LoadClass, Object))
            {
                return Object;
            }
        }
    }

    Object->SetLinker(this, ExportIndex);
    AddToLoadedObjects(Object);

    // A structure's super is resolved again (now cached) and installed; a class is then bound.
    if (UStruct* NewStruct = Cast<UStruct>(Object))
    {
        if (!ExportMap[ExportIndex].SuperRef.IsNull())
        {
            NewStruct->ReplaceSuperStruct(Cast<UStruct>(ResolveIndex(ExportMap[ExportIndex].SuperRef)));
        }
        if (UClass* NewClass = Cast<UClass>(Object))
        {
            NewClass->Bind();
        }
    }
    if (ExportMap[ExportIndex].bForeignExport)
    {
        NoteForcedExportCreated();
    }
    return Object;
}

// Reads an object's data from this file: objects without RF_NeedLoad are skipped, objects of
// another linker are forwarded to it. Supers are loaded first, then the file position moves to the
// export's data, the object is serialized and its size checked, and the position and load flags
// are restored.
void ULinkerLoad::Preload(UObject* Object)
{
    if (Object == nullptr || !Object->HasAnyFlags(RF_NeedLoad))
    {
        return;
    }
    ULinkerLoad* OwnLinker = Object->GetLinker();
    if (OwnLinker == nullptr)
    {
        return;
    }
    if (OwnLinker != this)
    {
        OwnLinker->Preload(Object);
        return;
    }

    if (UStruct* Struct = Cast<UStruct>(Object))
    {
        // The super is loaded first so the structure's data is read on top of a complete super.
        if (Struct->GetSuperStruct() != nullptr)
        {
            PreloadThroughOwnLinker(Struct->GetSuperStruct());
        }
    }
    UClass* AsClass = Cast<UClass>(Object);

    const int32 ExportIndex = Object->GetLinkerIndex();
    if (!ExportMap.IsValidIndex(ExportIndex))
    {
        VT_LOG(LogLinker, Warning, TEXT("%s: %s names export %d of %d; not loaded"), *Filename, *Object->GetFullName(),
               ExportIndex, ExportMap.Num());
        return;
    }

    // LoadFlags is saved here and restored on every return below.
    const uint32 SavedLoadFlags = LoadFlags;
    // A class or script structure from a package loads with its dependencies deferred.
    UStruct* DeferringStruct = nullptr;
    // DeferringStruct is set only for the outermost class or script structure that turns deferral
    // on, so only it finishes the deferred work.
    if (IsDependencyDeferralOn() && (AsClass != nullptr || Object->IsA(UScriptStruct::StaticClass())))
    {
        UPackage* Outermost = Object->GetOutermost();
        if (Outermost == nullptr || !Outermost->HasAnyPackageFlags(PackageFlag_CompiledIn))
        {
            LoadFlags |= LoadFlag_DeferDependencies;
            if ((SavedLoadFlags & LoadFlag_DeferDependencies) == 0)
            {
                DeferringStruct = static_cast<UStruct*>(Object);
            }
        }
    }
    // The flag is tested again because loading the super may already have read this object; with
    // no Loader nothing is read.
    if (Object->HasAnyFlags(RF_NeedLoad) && Loader != nullptr)
    {
        const int32 DataOffset = ExportMap[ExportIndex].DataOffset;
        const int32 DataSize = ExportMap[ExportIndex].DataSize;
        // The caller's position in this file is restored after the read, so nested Preloads do not
        // disturb an outer read.
        const int64 SavedPosition = GetPosition();
        Seek(DataOffset);
        PrecacheRange(DataOffset, DataSize);
        // Cleared before serializing, so a nested Preload of this same object returns at its first
        // check instead of reading it again.
        Object->ClearFlags(RF_NeedLoad);

        if (Object->HasAnyFlags(RF_ClassDefaultObject) && (LoadFlags & LoadFlag_DeferDependencies) != 0)
        {
            // Loaded once its class is complete.
            DeferredClassDefaultIndex = ExportIndex;
            // RF_NeedLoad is put back so the default object is read later, and the position and
            // flags are restored as on the normal path.
            Object->SetFlags(RF_NeedLoad);
            Seek(SavedPosition);
            LoadFlags = SavedLoadFlags;
            return;
        }
        if (Object->HasAnyFlags(RF_ClassDefaultObject))
        {
            Object->GetClass()->SerializeDefaultObject(Object, *this);
            Object->SetFlags(RF_DataLoaded);
        }
        else
        {
            // Saved and restored so a nested Preload does not leave the global pointing at the
            // inner object.
            UObject* const SavedSerializedObject = GSerializedObject;
            GSerializedObject = Object;
            Object->Serialize(*this);
            GSerializedObject = SavedSerializedObject;
            Object->SetFlags(RF_DataLoaded);
        }

        // The data must read back to exactly its stored size; a short or long read, or one
        // that ran off the file, fails this export only.
        const bool bReadError = HasError() || Loader->HasError();
        // Example: DataSize 120 and reading stops at offset 100 from DataOffset, so Consumed is
        // 100 and the export fails unless its class is deprecated.
        const int64 Consumed = GetPosition() - DataOffset;
        if (bReadError)
        {
            VT_LOG(LogLinker, Error, TEXT("%s: reading %s failed at %lld of %d bytes"), *Filename,
                   *Object->GetFullName(), (long long)Consumed, DataSize);
            ExportMap[ExportIndex].bLoadFailed = true;
            // Both errors are cleared so the next export in this file can still be read.
            ClearError();
            Loader->ClearError();
        }
        else if (Consumed != int64(DataSize) && !Object->GetClass()->HasAnyClassFlags(CLASS_Deprecated))
        {
            VT_LOG(LogLinker, Error, TEXT("%s: Serial size mismatch: Got %d, Expected %d"), *Object->GetFullName(),
                   int32(Consumed), DataSize);
            ExportMap[ExportIndex].bLoadFailed = true;
        }

        Seek(SavedPosition);

        if (DeferringStruct != nullptr)
        {
            // Flags are restored before FinishDeferredStructure, so its work runs without the
            // deferral turned on here.
            LoadFlags = SavedLoadFlags;
            FinishDeferredStructure(DeferringStruct);
        }

        // A class with properties has its default object read right after the class itself.
        if (AsClass != nullptr && AsClass->ClassDefaultObject != nullptr && AsClass->GetPropertiesSize() != 0)
        {
            PreloadThroughOwnLinker(AsClass->ClassDefaultObject);
        }
        // The default object of an asset class is flagged for post-load and listed with the loaded
        // objects.
        if (Object->HasAnyFlags(RF_ClassDefaultObject) && Object->GetClass()->ClassGeneratedBy != nullptr)
        {
            Object->SetFlags(EObjectFlags(RF_NeedPostLoad | RF_LoadedFromPackage));
            AddToLoadedObjects(Object);
        }
    }
    LoadFlags = SavedLoadFlags;
}

// Creates the export and reads its data at once for classes, default objects, archetypes and
// redirectors; any other object is read now only when bForcePreload is set.
UObject* ULinkerLoad::LoadExportNow(int32 ExportIndex, bool bForcePreload)
{
    UObject* Object = CreateExport(ExportIndex);
    if (Object != nullptr
        && (bForcePreload || Object->IsA(UClass::StaticClass())
            || Object->HasAnyFlags(EObjectFlags(RF_ClassDefaultObject | RF_ArchetypeObject))
            || Object->IsA(UObjectRedirector::StaticClass())))
    {
        Preload(Object);
    }
    return Object;
}
