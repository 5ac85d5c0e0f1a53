// Deferred dependency loading: while a linker loads a class or script structure (load flag
// LoadFlag_DeferDependencies), class imports it cannot have yet become placeholder classes,
// instances of classes still being loaded become placeholder objects, and the class default
// object is loaded last. When the structure is complete its placeholders are replaced wherever
// they were recorded and the real objects are created.
//
// Bookkeeping: the set of structures being resolved is process-wide (game thread); the
// tracker of exports being resolved and the queue of deferred bytecode loads are per thread.
// The structure set is a list with repeats: a structure may be resolved again from inside its
// own resolution, and each resolution removes only its own entry.
#include "UObject/LinkerPlaceholders.h"

#include "Misc/ConfigCacheIni.h"
#include "Misc/ConfigHierarchy.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Linker.h"
#include "UObject/LoadFlags.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/PropertyBase.h"
#include "UObject/ScriptStruct.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"
#include "UObject/WeakObjectPtrTemplates.h"

#include <cstring>

namespace
{
const TCHAR* const DeferralSection = TEXT("Vazaza");

struct FDeferralSwitches
{
    bool bRead = false;
    bool bDeferDependencyLoads = false;
    bool bForceDisableCookedDependencyDeferring = false;
    bool bForceDisableDeferredExportCreation = false;
};

// The values are read only once. If GConfig is still null at the first call, every switch stays
// false until ReloadDependencyDeferralSwitches runs.
FDeferralSwitches& Switches()
{
    static FDeferralSwitches Values;
    if (!Values.bRead)
    {
        Values.bRead = true;
        if (GConfig != nullptr)
        {
            GConfig->GetBool(DeferralSection, TEXT("bDeferDependencyLoads"), Values.bDeferDependencyLoads, GEngineIniPath);
            GConfig->GetBool(DeferralSection, TEXT("bForceDisableCookedDependencyDeferring"),
                             Values.bForceDisableCookedDependencyDeferring, GEngineIniPath);
            GConfig->GetBool(DeferralSection, TEXT("bForceDisableDeferredExportCreation"),
                             Values.bForceDisableDeferredExportCreation, GEngineIniPath);
        }
    }
    return Values;
}

// A structure being resolved and the linker that resolves it (kept, since the structure may
// be unbound from that linker while it detaches).
struct FStructureInResolution
{
    // The structure being resolved.
    UStruct* Struct;
    // The linker that resolves it; HasStructuresInResolution and ClearDeferralState match on this
    // field.
    const ULinkerLoad* Linker;
};

TArray<FStructureInResolution>& StructuresInResolution()
{
    static TArray<FStructureInResolution> Structures;
    return Structures;
}

struct FExportInResolution
{
    const ULinkerLoad* Linker;
    int32 ExportIndex;
};

// Per-thread stack of exports whose classes are being forced to finish; IsExportInResolution
// searches it.
thread_local TArray<FExportInResolution> GExportsInResolution;

class FExportResolutionScope
{
public:
    // Pushes on construction; the destructor removes the newest matching entry, which is nothing
    // if ClearDeferralState already removed it.
    FExportResolutionScope(const ULinkerLoad* InLinker, int32 InExportIndex) : Linker(InLinker), ExportIndex(InExportIndex)
    {
        GExportsInResolution.Add(FExportInResolution{Linker, ExportIndex});
    }
    ~FExportResolutionScope()
    {
        // Detaching a linker meanwhile may have removed entries below this one.
        for (int32 Index = GExportsInResolution.Num() - 1; Index >= 0; --Index)
        {
            if (GExportsInResolution[Index].Linker == Linker && GExportsInResolution[Index].ExportIndex == ExportIndex)
            {
                GExportsInResolution.RemoveAt(Index);
                break;
            }
        }
    }
    FExportResolutionScope(const FExportResolutionScope&) = delete;
    FExportResolutionScope& operator=(const FExportResolutionScope&) = delete;

private:
    const ULinkerLoad* Linker;
    int32 ExportIndex;
};

struct FDeferredBytecodeLoad
{
    ULinkerLoad* Linker;
    // Weak, so a structure destroyed while its load waits is skipped instead of filled.
    TWeakObjectPtr<UStruct> Dest;
    FBytecodeLoadState State;
};

thread_local TArray<FDeferredBytecodeLoad> GDeferredBytecodeLoads;

// Optional callback that rebuilds an asset-generated class; RegenerateClass counts the class as
// done only when it returns true.
FRegenerateClassFunction GClassRegenerator = nullptr;

// Clears LoadFlag_DeferDependencies on a linker for the lifetime of the scope.
class FDeferralPause
{
public:
    // Only the deferral bit is restored on exit; other flag changes made inside the scope are
    // kept. Example: the flags are Defer|X on entry and X is cleared inside, so on exit they are
    // Defer.
    explicit FDeferralPause(ULinkerLoad* InLinker) : Linker(InLinker), SavedFlags(InLinker->LoadFlags)
    {
        Linker->LoadFlags &= ~uint32(LoadFlag_DeferDependencies);
    }
    ~FDeferralPause()
    {
        Linker->LoadFlags = (Linker->LoadFlags & ~uint32(LoadFlag_DeferDependencies))
                            | (SavedFlags & LoadFlag_DeferDependencies);
    }
    FDeferralPause(const FDeferralPause&) = delete;
    FDeferralPause& operator=(const FDeferralPause&) = delete;

private:
    ULinkerLoad* Linker;
    uint32 SavedFlags;
};

bool IsInResolution(const UStruct* Struct)
{
    // Looks for the structure under any linker, not only the caller's.
    for (const FStructureInResolution& Entry : StructuresInResolution())
    {
        if (Entry.Struct == Struct)
        {
            return true;
        }
    }
    return false;
}

// Collects every object an archive is shown, once each.
class FReferencedObjectsCollector : public FArchive
{
public:
    explicit FReferencedObjectsCollector(TArray<UObject*>& InReferences) : References(InReferences)
    {
        // Saving mode makes Serialize hand each object reference to SerializeObject. The raw bytes
        // and names are discarded.
        SetIsSaving(true);
    }
    void Serialize(void*, int64) override {}
    FArchive& SerializeObject(UObject*& Value) override
    {
        if (Value != nullptr)
        {
            References.AddUnique(Value);
        }
        return *this;
    }
    FArchive& SerializeName(FName&) override { return *this; }

private:
    TArray<UObject*>& References;
};

class FReferencedObjectsReporter : public FReferenceCollector
{
public:
    explicit FReferencedObjectsReporter(TArray<UObject*>& InReferences) : References(InReferences) {}
    // Archetype and transient references are reported too, so none is missed.
    bool IsIgnoringArchetypeRef() const override { return false; }
    bool IsIgnoringTransient() const override { return false; }
    void HandleObjectReference(UObject*& Object, const UObject*, const UProperty*) override
    {
        if (Object != nullptr)
        {
            References.AddUnique(Object);
        }
    }

private:
    TArray<UObject*>& References;
};

// Depth-first load of everything the object references. Classes report references through
// AddReferencedObjects, and other objects through a serialize pass. The Visited list is shared
// across the recursion and is also returned to the caller.
void LoadReferencedObjectsOf(UObject* Object, TArray<UObject*>& Visited)
{
    TArray<UObject*> References;
    if (UClass* Class = Cast<UClass>(Object))
    {
        FReferencedObjectsReporter Reporter(References);
        UClass::AddReferencedObjects(Class, Reporter);
    }
    else
    {
        FReferencedObjectsCollector Collector(References);
        Object->Serialize(Collector);
    }
    for (UObject* Reference : References)
    {
        // Only objects a linker can fill are loaded; the visited list ends reference cycles.
        if (Reference->HasAnyFlags(RF_DataLoaded) || Reference->GetLinker() == nullptr || Visited.Contains(Reference))
        {
            continue;
        }
        Visited.Add(Reference);
        // Each reached object is flagged as needing load before it is preloaded, and then its own
        // references are followed.
        Reference->SetFlags(RF_NeedLoad);
        Reference->GetLinker()->Preload(Reference);
        LoadReferencedObjectsOf(Reference, Visited);
    }
}

bool RegenerateClass(ULinkerLoad* Linker, UClass* Class, UObject* ClassDefault, int32 Depth);
} // namespace

bool IsDependencyDeferralOn()
{
    const FDeferralSwitches& Values = Switches();
    // Deferral is on only when the config enables it and the cooked override does not disable it.
    return Values.bDeferDependencyLoads && !Values.bForceDisableCookedDependencyDeferring;
}

bool IsDeferredExportCreationDisabled()
{
    return Switches().bForceDisableDeferredExportCreation;
}

void ReloadDependencyDeferralSwitches()
{
    // Resetting clears bRead, so the following call reads the config again.
    Switches() = FDeferralSwitches();
    Switches();
}

bool ArchiveDefersDependencies(FArchive& Ar)
{
    // Only persistent loading archives can defer; the linker's flag then decides.
    if (!Ar.IsLoading() || !Ar.IsPersistent())
    {
        return false;
    }
    ULinkerLoad* Linker = GetLinkerOfArchive(Ar);
    return Linker != nullptr && (Linker->LoadFlags & LoadFlag_DeferDependencies) != 0;
}

void SetClassRegenerator(FRegenerateClassFunction Function)
{
    GClassRegenerator = Function;
}

// ---------------------------------------------------------------------------------------
// Deferred bytecode

void QueueDeferredBytecodeLoad(ULinkerLoad* Linker, UStruct* Dest, const FBytecodeLoadState& State)
{
    // The load state is stored by value, so the caller's copy may go away.
    GDeferredBytecodeLoads.Add(FDeferredBytecodeLoad{Linker, TWeakObjectPtr<UStruct>(Dest), State});
}

void ForgetDeferredBytecodeLoads(ULinkerLoad* Linker)
{
    // Walks backward so that RemoveAt does not skip the entry that moves into the freed slot.
    for (int32 Index = GDeferredBytecodeLoads.Num() - 1; Index >= 0; --Index)
    {
        if (GDeferredBytecodeLoads[Index].Linker == Linker)
        {
            GDeferredBytecodeLoads.RemoveAt(Index);
        }
    }
}

// Runs this linker's queued bytecode loads, and returns how many ran on structures still alive.
// While the linker still defers, nothing runs and the entries stay queued. Entries are taken out
// of the queue first, so loads queued during LoadBytecode wait for a later call. Without a loader,
// the removed entries are not run.
int32 RunQueuedBytecodeLoads(ULinkerLoad* Linker)
{
    if (Linker == nullptr || (Linker->LoadFlags & LoadFlag_DeferDependencies) != 0)
    {
        return 0;
    }
    TArray<FDeferredBytecodeLoad> Entries;
    for (int32 Index = 0; Index < GDeferredBytecodeLoads.Num();)
    {
        if (GDeferredBytecodeLoads[Index].Linker == Linker)
        {
            Entries.Add(GDeferredBytecodeLoads[Index]);
            GDeferredBytecodeLoads.RemoveAt(Index);
        }
        else
        {
            ++Index;
        }
    }
    if (Entries.Num() == 0 || !Linker->HasLoader())
    {
        return 0;
    }
    int32 Loaded = 0;
    // LoadBytecode reads from the linker, so the position is saved and restored around all the
    // loads.
    const int64 SavedPosition = Linker->GetPosition();
    for (FDeferredBytecodeLoad& Entry : Entries)
    {
        UStruct* Dest = Entry.Dest.Get();
        if (Dest == nullptr)
        {
            continue;
        }
        Entry.State.LoadBytecode(Dest, *Linker, false);
        ++Loaded;
    }
    Linker->Seek(SavedPosition);
    return Loaded;
}

// ---------------------------------------------------------------------------------------
// Regeneration

namespace
{
// Rebuilds a class generated from an asset. Native classes, with no asset, return true at once.
// RF_ClassRegenerating on the asset marks a regeneration in progress. On exit it is cleared only
// if this call set it, so a nested call leaves the outer call's mark in place. Returns true when
// the mark is gone, that is when this call or a nested one finished the class.
bool RegenerateClass(ULinkerLoad* Linker, UClass* Class, UObject* ClassDefault, int32 Depth)
{
    UObject* Asset = Class->ClassGeneratedBy;
    if (Asset == nullptr)
    {
        return true;
    }
    const bool bWasRegenerating = Asset->HasAnyFlags(RF_ClassRegenerating);
    Asset->SetFlags(RF_ClassRegenerating);
    // The class default is installed first, so the inner preloads and the regenerator see it.
    Class->ClassDefaultObject = ClassDefault;

    TArray<UObject*> Inner;
    CollectObjectsWithOuter(Class, Inner, true);
    for (UObject* Object : Inner)
    {
        if (Object->HasAnyFlags(RF_NeedLoad) && Object->GetLinker() != nullptr)
        {
            Object->GetLinker()->Preload(Object);
        }
    }

    // An inner preload may have finished the regeneration through a nested call, which clears the
    // mark; the remaining steps are then skipped.
    if (Asset->HasAnyFlags(RF_ClassRegenerating))
    {
        if (Linker != nullptr)
        {
            Linker->Preload(Class);
        }
        LinkStructure(Class, true);
        if (ClassDefault != nullptr && Linker != nullptr)
        {
            Linker->Preload(ClassDefault);
        }
        if (ClassDefault != nullptr && Class->HasAnyFlags(RF_Native))
        {
            ClassDefault->LoadConfig();
        }

        // Super classes from an asset, the farthest first; the chain is bounded so that a
        // damaged super chain cannot recurse without end.
        constexpr int32 MaxSuperDepth = 256;
        TArray<UClass*> Supers;
        // The walk stops at null, at the class itself, or at 256 entries. Insert at 0 puts the
        // farthest first. Example: Class → B(asset) → A(asset) → native gives the order [A, B].
        for (UClass* Super = Class->GetSuperClass(); Super != nullptr && Super != Class && Supers.Num() < MaxSuperDepth;
             Super = Super->GetSuperClass())
        {
            if (Super->ClassGeneratedBy != nullptr)
            {
                Supers.Insert(Super, 0);
            }
        }
        TArray<UObject*> LoadedObjects;
        for (UClass* Super : Supers)
        {
            UObject* SuperAsset = Super->ClassGeneratedBy;
            // Only supers whose assets are themselves mid-regeneration are rebuilt here, and only
            // within the depth bound.
            if (!SuperAsset->HasAnyFlags(RF_ClassRegenerating) || Depth >= MaxSuperDepth)
            {
                continue;
            }
            if (!SuperAsset->HasAnyFlags(RF_DataLoaded) && SuperAsset->GetLinker() != nullptr)
            {
                SuperAsset->GetLinker()->Preload(SuperAsset);
            }
            // LoadedObjects gathers the references of every super asset and is passed to the
            // regenerator.
            LoadReferencedObjectsOf(SuperAsset, LoadedObjects);
            RegenerateClass(Super->GetLinker(), Super, Super->GetDefaultObject(false), Depth + 1);
        }

        if (!Asset->HasAnyFlags(RF_DataLoaded) && Asset->GetLinker() != nullptr)
        {
            Asset->GetLinker()->Preload(Asset);
        }
        if (GClassRegenerator != nullptr && GClassRegenerator(Asset, Class, ClassDefault, LoadedObjects))
        {
            Asset->ClearFlags(RF_ClassRegenerating);
            // A successful regeneration leaves the class fully loaded, so its pending-load flags
            // go.
            Class->ClearFlags(EObjectFlags(RF_NeedLoad | RF_NeedPostLoad));
        }
    }

    const bool bStillRegenerating = Asset->HasAnyFlags(RF_ClassRegenerating);
    if (!bWasRegenerating)
    {
        Asset->ClearFlags(RF_ClassRegenerating);
    }
    return !bStillRegenerating;
}
} // namespace

bool RegenerateGeneratedClass(ULinkerLoad* Linker, UClass* Class, UObject* ClassDefault)
{
    // A null class is a failure, not a no-op success.
    return Class != nullptr && RegenerateClass(Linker, Class, ClassDefault, 0);
}

void LoadReferencedObjects(UObject* Object)
{
    if (Object == nullptr)
    {
        return;
    }
    TArray<UObject*> Visited;
    // The root starts as visited, so a reference cycle back to it does not reload it.
    Visited.Add(Object);
    LoadReferencedObjectsOf(Object, Visited);
}

// ---------------------------------------------------------------------------------------
// ULinkerLoad

bool ULinkerLoad::IsImportOfCompiledInPackage(int32 ImportIndex) const
{
    if (!ImportMap.IsValidIndex(ImportIndex))
    {
        return false;
    }
    int32 Top = ImportIndex;
    for (int32 Steps = 0; Steps <= ImportMap.Num(); ++Steps)
    {
        if (ImportMap[Top].SourceLinker != nullptr)
        {
            return false;
        }
        const FLinkerIndex OuterRef = ImportMap[Top].OuterRef;
        if (!OuterRef.IsImport() || !ImportMap.IsValidIndex(OuterRef.ToImport()))
        {
            break;
        }
        Top = OuterRef.ToImport();
    }
    UPackage* Package =
        Cast<UPackage>(StaticFindObjectFast(UPackage::StaticClass(), nullptr, ImportMap[Top].ObjectName, true));
    return Package != nullptr && Package->GetOuter() == nullptr && Package->HasAnyPackageFlags(PackageFlag_CompiledIn);
}

// Returns true exactly when the import's object is a placeholder class, either already set or
// created here. Placeholders are made only while this linker defers dependencies, has a root, and
// the import is not from a compiled-in package. Example: an import named Foo gets a transient
// placeholder named PLACEHOLDER-CLASS_Foo, made unique within the root package.
bool ULinkerLoad::DeferImportWithPlaceholder(int32 ImportIndex)
{
    if (!IsDependencyDeferralOn() || !ImportMap.IsValidIndex(ImportIndex))
    {
        return false;
    }
    if (UObject* Resolved = ImportMap[ImportIndex].ResolvedObject)
    {
        return Resolved->IsA(ULinkerPlaceholderClass::StaticClass());
    }
    if ((LoadFlags & LoadFlag_DeferDependencies) != 0 && LinkerRoot != nullptr
        && !IsImportOfCompiledInPackage(ImportIndex))
    {
        const FImportRecord& Import = ImportMap[ImportIndex];
        UPackage* ClassPackage =
            Cast<UPackage>(StaticFindObjectFast(UPackage::StaticClass(), nullptr, Import.ClassPackageName));
        UClass* ImportClass =
            ClassPackage ? Cast<UClass>(StaticFindObjectFast(UClass::StaticClass(), ClassPackage, Import.ClassName))
                         : nullptr;
        // ImportClass is the class of the imported object; being a child of UClass means the
        // import is itself a class, and only class imports get placeholders.
        if (ImportClass != nullptr && ImportClass->IsChildOf(UClass::StaticClass()))
        {
            UClass* PlaceholderClass = ULinkerPlaceholderClass::StaticClass();
            const FString BaseName = FString(TEXT("PLACEHOLDER-CLASS_")) + Import.ObjectName.ToString();
            const FName Name = MakeUniqueObjectName(LinkerRoot, PlaceholderClass, FName(*BaseName));
            ULinkerPlaceholderClass* Placeholder = NewObject<ULinkerPlaceholderClass>(
                LinkerRoot, PlaceholderClass, Name, RF_Public | RF_Transient);
            // The placeholder keeps its import index so that ReplacePlaceholderClass can later
            // create the real import in its place.
            Placeholder->ImportIndex = ImportIndex;
            Placeholder->Bind();
            Placeholder->BuildReferenceTokens();
            ImportMap[ImportIndex].ResolvedObject = Placeholder;
        }
    }
    return ImportMap[ImportIndex].ResolvedObject != nullptr;
}

// Gives an export a placeholder instance when its class, an import, is not finished yet. That is
// when the class is a placeholder, or its linker still holds a deferred class default. If this
// linker neither defers nor has a deferred class default, the class is finished now and false is
// returned, so the caller creates the export normally. Returns true when the export slot holds an
// object.
bool ULinkerLoad::DeferExportWithPlaceholder(int32 ExportIndex)
{
    if (!IsDependencyDeferralOn() || IsDeferredExportCreationDisabled() || !ExportMap.IsValidIndex(ExportIndex))
    {
        return false;
    }
    if (ExportMap[ExportIndex].Object != nullptr || !ExportMap[ExportIndex].ClassRef.IsImport())
    {
        return false;
    }
    UClass* Class = Cast<UClass>(ResolveExportClass(ExportIndex));
    // The index is checked again after ResolveExportClass, so an export map that changed during
    // class resolution is not read out of range.
    if (Class == nullptr || !ExportMap.IsValidIndex(ExportIndex))
    {
        return false;
    }
    const bool bPlaceholderClass = Class->IsA(ULinkerPlaceholderClass::StaticClass());
    ULinkerLoad* ClassLinker = Class->GetLinker();
    if (!bPlaceholderClass && (ClassLinker == nullptr || ClassLinker->DeferredClassDefaultIndex == INDEX_NONE))
    {
        return false;
    }
    if ((LoadFlags & LoadFlag_DeferDependencies) == 0 && DeferredClassDefaultIndex == INDEX_NONE)
    {
        // The scope marks this export as in resolution while its class is finished, so
        // IsExportInResolution reports it to any nested load.
        FExportResolutionScope Scope(this, ExportIndex);
        ForceResolveClass(Class);
        return false;
    }
    // Class resolution may already have created the export; then the export is reported as present
    // and no placeholder is made.
    if (ExportMap[ExportIndex].Object != nullptr || LinkerRoot == nullptr)
    {
        return ExportMap[ExportIndex].Object != nullptr;
    }
    UClass* PlaceholderClass = ULinkerPlaceholderExportObject::StaticClass();
    const FString BaseName = FString(TEXT("PLACEHOLDER-INST_of_")) + Class->GetName();
    const FName Name = MakeUniqueObjectName(LinkerRoot, PlaceholderClass, FName(*BaseName));
    UObject* Placeholder =
        NewObject<ULinkerPlaceholderExportObject>(LinkerRoot, PlaceholderClass, Name, RF_Public | RF_Transient);
    // Tied like any export object, so that detaching the linker unbinds it.
    Placeholder->SetLinker(this, ExportIndex);
    ExportMap[ExportIndex].Object = Placeholder;
    return true;
}

// Finishes a class loaded through a linker. It preloads the class and resolves its linker's
// placeholders, unless this class is already being resolved, which would re-enter that resolution.
// It then finalizes the deferred class default. Returns false for a null class or one with no
// linker.
bool ULinkerLoad::ForceResolveClass(UClass* Class)
{
    ULinkerLoad* ClassLinker = Class != nullptr ? Class->GetLinker() : nullptr;
    if (ClassLinker == nullptr)
    {
        return false;
    }
    Preload(Class);
    if (ClassLinker->HasStructuresInResolution() && !IsInResolution(Class))
    {
        ClassLinker->ResolveStructurePlaceholders(Class);
    }
    if (ClassLinker->DeferredClassDefaultIndex != INDEX_NONE)
    {
        ClassLinker->FinalizeDeferredClass(Class);
    }
    return true;
}

bool ULinkerLoad::HasStructuresInResolution() const
{
    for (const FStructureInResolution& Entry : StructuresInResolution())
    {
        if (Entry.Linker == this)
        {
            return true;
        }
    }
    return false;
}

// Replaces placeholder classes recorded for this structure's imports and resolves imported script
// structures and the super structure the same way. A structure owned by another linker is handed
// to that linker. Deferral is paused, so imports created here are real. Each call removes only its
// own, newest entry from the shared list.
void ULinkerLoad::ResolveStructurePlaceholders(UStruct* Struct)
{
    if (Struct == nullptr)
    {
        return;
    }
    ULinkerLoad* StructLinker = Struct->GetLinker();
    if (StructLinker != nullptr && StructLinker != this)
    {
        StructLinker->ResolveStructurePlaceholders(Struct);
        return;
    }
    // Nested resolution of the same structures is bounded by the depth of the loads in
    // progress; this limit only stops damaged reference chains.
    constexpr int32 MaxResolutionDepth = 256;
    // Beyond 256 entries, the structure is logged and left with its placeholders.
    if (StructuresInResolution().Num() >= MaxResolutionDepth)
    {
        VT_LOG(LogLinker, Warning, TEXT("%s: placeholders of %s left unresolved (resolution too deep)"), *Filename,
               *Struct->GetName());
        return;
    }

    FDeferralPause Pause(this);
    StructuresInResolution().Add(FStructureInResolution{Struct, this});
    UClass* AsClass = Cast<UClass>(Struct);

    // ReplacePlaceholderClass sets this field while it loads the real class. A resolution nested
    // inside that load takes the placeholder over and clears the field.
    if (PlaceholderInResolution != nullptr)
    {
        ULinkerPlaceholderClass* Pending = Cast<ULinkerPlaceholderClass>(PlaceholderInResolution);
        PlaceholderInResolution = nullptr;
        if (Pending != nullptr && !Pending->bResolved && AsClass != nullptr)
        {
            ReplacePlaceholderClass(Pending, AsClass);
        }
    }

    // The loop ends early once this linker has no entries left, for example after
    // ClearDeferralState runs during a nested load.
    for (int32 ImportIndex = 0; ImportIndex < ImportMap.Num() && HasStructuresInResolution(); ++ImportIndex)
    {
        UObject* Resolved = ImportMap[ImportIndex].ResolvedObject;
        if (Resolved == nullptr)
        {
            continue;
        }
        if (ULinkerPlaceholderClass* Placeholder = Cast<ULinkerPlaceholderClass>(Resolved))
        {
            if (!Placeholder->bResolved)
            {
                // AsClass is null when resolving a script structure; interface patching is then
                // skipped, but references are still replaced.
                ReplacePlaceholderClass(Placeholder, AsClass);
            }
        }
        else if (UScriptStruct* ImportedStruct = Cast<UScriptStruct>(Resolved))
        {
            // Only structures from other files are resolved, and only if not already in progress,
            // which keeps mutual references from recursing.
            if (ImportMap[ImportIndex].SourceLinker != nullptr && !IsInResolution(ImportedStruct))
            {
                ImportMap[ImportIndex].SourceLinker->ResolveStructurePlaceholders(ImportedStruct);
            }
        }
    }

    if (UStruct* Super = Struct->GetSuperStruct())
    {
        ULinkerLoad* SuperLinker = Super->GetLinker();
        if (SuperLinker != nullptr && SuperLinker->HasStructuresInResolution() && !IsInResolution(Super))
        {
            SuperLinker->ResolveStructurePlaceholders(Super);
        }
    }

    TArray<FStructureInResolution>& Structures = StructuresInResolution();
    // Newest match first, so a re-entrant resolution of the same structure removes its own entry
    // and leaves the outer one.
    for (int32 Index = Structures.Num() - 1; Index >= 0; --Index)
    {
        if (Structures[Index].Struct == Struct && Structures[Index].Linker == this)
        {
            Structures.RemoveAt(Index);
            break;
        }
    }
}

// Creates the real class for a placeholder's import and redirects the placeholder's recorded
// references to it. Returns the number of references replaced, and 0 when nothing was replaced.
// With no real class, the placeholder stays the import's object. With one, the placeholder is also
// swapped out of ForClass's interface list and marked pending kill.
int32 ULinkerLoad::ReplacePlaceholderClass(ULinkerPlaceholderClass* Placeholder, UClass* ForClass)
{
    if (Placeholder == nullptr || Placeholder->bResolved)
    {
        return 0;
    }
    FDeferralPause Pause(this);
    // The previous value is restored after creation, so nested replacements see their own
    // placeholder.
    UObject* const SavedInResolution = PlaceholderInResolution;
    PlaceholderInResolution = Placeholder;

    const int32 ImportIndex = Placeholder->ImportIndex;
    UObject* Real = nullptr;
    if (ImportMap.IsValidIndex(ImportIndex))
    {
        Real = ImportMap[ImportIndex].ResolvedObject;
        // A slot holding nothing or the placeholder itself is cleared, so CreateImport looks up
        // the real object instead of returning the placeholder.
        if (Real == nullptr || Real == Placeholder)
        {
            ImportMap[ImportIndex].ResolvedObject = nullptr;
            Real = CreateImport(ImportIndex);
        }
    }
    // Restored before the checks below; a nested ResolveStructurePlaceholders may already have
    // cleared it.
    PlaceholderInResolution = SavedInResolution;
    // Loading the real class may have resolved this placeholder already.
    if (Placeholder->bResolved)
    {
        return 0;
    }
    UClass* RealClass = Cast<UClass>(Real);
    if (RealClass == nullptr || RealClass == Placeholder)
    {
        // The placeholder keeps its references and stays the import's object.
        if (ImportMap.IsValidIndex(ImportIndex) && ImportMap[ImportIndex].ResolvedObject == nullptr)
        {
            ImportMap[ImportIndex].ResolvedObject = Placeholder;
        }
        return 0;
    }

    if (ForClass != nullptr)
    {
        for (FImplementedInterface& Interface : ForClass->Interfaces)
        {
            if (Interface.Class == Placeholder)
            {
                Interface.Class = RealClass;
            }
        }
    }
    // Interfaces are patched first, then every recorded reference is switched to the real class.
    const int32 Replaced = Placeholder->ReplaceRecordedReferences(RealClass);
    Placeholder->SetFlags(RF_PendingKill);
    return Replaced;
}

// Walks outward through the import chain, with a bounded number of steps. It stops at the first
// import with a source linker or a resolved object that has a linker. At a top-level import, the
// linker map is looked up for the package of that name. A non-import outer gives null.
ULinkerLoad* ULinkerLoad::LinkerOfImport(int32 ImportIndex)
{
    for (int32 Steps = 0; Steps <= ImportMap.Num() && ImportMap.IsValidIndex(ImportIndex); ++Steps)
    {
        const FImportRecord& Import = ImportMap[ImportIndex];
        if (Import.SourceLinker != nullptr)
        {
            return Import.SourceLinker;
        }
        if (Import.ResolvedObject != nullptr && Import.ResolvedObject->GetLinker() != nullptr)
        {
            return Import.ResolvedObject->GetLinker();
        }
        if (Import.OuterRef.IsNull())
        {
            UPackage* Package = Cast<UPackage>(StaticFindObjectFast(UPackage::StaticClass(), nullptr, Import.ObjectName, true));
            ULinkerLoad* const* Found = Package != nullptr ? GetLinkerMap().Find(Package) : nullptr;
            return Found != nullptr ? *Found : nullptr;
        }
        if (!Import.OuterRef.IsImport())
        {
            return nullptr;
        }
        ImportIndex = Import.OuterRef.ToImport();
    }
    return nullptr;
}

// Matches a class-default export by its created object when one exists, otherwise by the class's
// default object name; INDEX_NONE when no export matches.
int32 ULinkerLoad::FindClassDefaultExport(const UClass* Class) const
{
    if (Class == nullptr)
    {
        return INDEX_NONE;
    }
    for (int32 ExportIndex = 0; ExportIndex < ExportMap.Num(); ++ExportIndex)
    {
        const FExportRecord& Export = ExportMap[ExportIndex];
        if ((Export.ObjectFlags & RF_ClassDefaultObject) == 0)
        {
            continue;
        }
        if (Export.Object != nullptr ? Export.Object == Class->ClassDefaultObject
                                     : Export.ObjectName == Class->GetDefaultObjectName())
        {
            return ExportIndex;
        }
    }
    return INDEX_NONE;
}

// Completes a class whose default object was deferred. A super in another linker with a deferred
// default is finalized first. Every import is then created and any still in resolution is
// resolved. The loop stops early if a nested call already finalized this class. After that,
// placeholder exports and the class default are created, queued bytecode runs, and a non-cooked
// class is regenerated.
void ULinkerLoad::FinalizeDeferredClass(UClass* Class)
{
    if (!IsDependencyDeferralOn() || Class == nullptr)
    {
        return;
    }
    FDeferralPause Pause(this);

    if (UClass* Super = Class->GetSuperClass())
    {
        ULinkerLoad* SuperLinker = Super->GetLinker();
        if (SuperLinker != nullptr && SuperLinker != this && SuperLinker->DeferredClassDefaultIndex != INDEX_NONE)
        {
            SuperLinker->FinalizeDeferredClass(Super);
        }
    }

    for (int32 ImportIndex = 0; ImportIndex < ImportMap.Num(); ++ImportIndex)
    {
        if (DeferredClassDefaultIndex == INDEX_NONE)
        {
            break;
        }
        UStruct* Struct = Cast<UStruct>(CreateImport(ImportIndex));
        if (Struct != nullptr && IsInResolution(Struct))
        {
            if (ULinkerLoad* ImportLinker = LinkerOfImport(ImportIndex))
            {
                ImportLinker->ResolveStructurePlaceholders(Struct);
            }
        }
    }

    if (DeferredClassDefaultIndex == INDEX_NONE)
    {
        return;
    }
    CreateDeferredExports(Class);
    const int32 ExportIndex = DeferredClassDefaultIndex;
    // Cleared before the bytecode runs and the class is regenerated, so nested calls see
    // INDEX_NONE and skip the import loop and export creation.
    DeferredClassDefaultIndex = INDEX_NONE;
    // Queued loads run only while the deferral flag is clear, which the pause scope guarantees
    // here.
    RunQueuedBytecodeLoads(this);
    UObject* ClassDefault = ExportMap.IsValidIndex(ExportIndex) ? ExportMap[ExportIndex].Object : nullptr;
    if (!Class->bCooked && ClassDefault != nullptr)
    {
        UObject* const DefaultBefore = Class->ClassDefaultObject;
        // The loaded default is installed when regeneration completed and the regenerator left
        // either the old default or this one; a third object installed by the regenerator is kept.
        if (RegenerateGeneratedClass(this, Class, ClassDefault)
            && (Class->ClassDefaultObject == DefaultBefore || Class->ClassDefaultObject == ClassDefault))
        {
            Class->ClassDefaultObject = ClassDefault;
        }
    }
}

// Swaps each placeholder export for the real object: its class is finished first, then the export
// is created, the placeholder's references are redirected, and the new object is preloaded. The
// deferred class default is then bound to this linker, given the super's inherited values and
// preloaded.
void ULinkerLoad::CreateDeferredExports(UClass* Class)
{
    if (!IsDeferredExportCreationDisabled())
    {
        for (int32 ExportIndex = 0; ExportIndex < ExportMap.Num(); ++ExportIndex)
        {
            ULinkerPlaceholderExportObject* Placeholder =
                Cast<ULinkerPlaceholderExportObject>(ExportMap[ExportIndex].Object);
            if (Placeholder == nullptr)
            {
                continue;
            }
            {
                FExportResolutionScope Scope(this, ExportIndex);
                ForceResolveClass(Cast<UClass>(ResolveExportClass(ExportIndex)));
            }
            if (!ExportMap.IsValidIndex(ExportIndex))
            {
                break;
            }
            // The slot is emptied so CreateExport builds the real object rather than returning the
            // placeholder.
            ExportMap[ExportIndex].Object = nullptr;
            UObject* Created = CreateExport(ExportIndex);
            // If creation produced another placeholder, references are not redirected to it, but
            // the old placeholder is still marked pending kill.
            if (Created != nullptr && !Created->IsA(ULinkerPlaceholderExportObject::StaticClass()))
            {
                Placeholder->ReplaceReferences(Created);
            }
            Placeholder->SetFlags(RF_PendingKill);
            if (Created != nullptr)
            {
                Preload(Created);
            }
        }
    }

    if (!ExportMap.IsValidIndex(DeferredClassDefaultIndex))
    {
        return;
    }
    UObject* ClassDefault = ExportMap[DeferredClassDefaultIndex].Object;
    if (ClassDefault == nullptr)
    {
        return;
    }
    // Load-state flags are captured before SetLinker and set again after it, so the default object
    // keeps its pending load and post-load state.
    const uint32 LoadStateFlags = uint32(ClassDefault->GetFlags()) & (RF_NeedLoad | RF_NeedPostLoad | RF_NeedSubobjectPostLoad);
    ClassDefault->SetLinker(this, DeferredClassDefaultIndex);
    ClassDefault->SetFlags(EObjectFlags(LoadStateFlags));

    UClass* Super = Class != nullptr ? Class->GetSuperClass() : nullptr;
    if (ClassDefault->HasAnyFlags(RF_NeedLoad) && Super != nullptr && !Super->HasAnyFlags(RF_Native))
    {
        // Inherited values come from the super class's defaults before the file's are read.
        UObject* SuperDefault = Super->GetDefaultObject();
        if (SuperDefault != nullptr && SuperDefault != ClassDefault)
        {
            for (UProperty* Property = Class->PropertyChain; Property != nullptr; Property = Property->NextInPropertyChain)
            {
                // Only properties lying within the super's instance size are copied; the others
                // keep this class's own values. Example: InstanceSize 64 with a property at offset
                // 60 of size 8 gives 68 > 64, so it is skipped.
                if (Property->Offset < 0 || Property->Offset + Property->GetSize() > Super->InstanceSize)
                {
                    continue;
                }
                void* Dest = Property->ContainerPtrToValuePtr<void>(ClassDefault);
                const void* Src = Property->ContainerPtrToValuePtr<void>(SuperDefault);
                // Plain-old-data values are copied bytewise; others go through CopyCompleteValue,
                // so owned contents are copied properly.
                if (Property->HasAnyPropertyFlags(CPF_IsPlainOldData))
                {
                    std::memcpy(Dest, Src, size_t(Property->GetSize()));
                }
                else
                {
                    Property->CopyCompleteValue(Dest, Src);
                }
            }
        }
    }
    Preload(ClassDefault);
}

// True if this export or any export in its chain of export outers is on this thread's resolution
// stack. The walk stops at a non-export outer and is bounded by the map size.
bool ULinkerLoad::IsExportInResolution(int32 ExportIndex) const
{
    for (int32 Steps = 0; Steps <= ExportMap.Num() && ExportMap.IsValidIndex(ExportIndex); ++Steps)
    {
        for (const FExportInResolution& Entry : GExportsInResolution)
        {
            if (Entry.Linker == this && Entry.ExportIndex == ExportIndex)
            {
                return true;
            }
        }
        const FLinkerIndex OuterRef = ExportMap[ExportIndex].OuterRef;
        if (!OuterRef.IsExport())
        {
            break;
        }
        ExportIndex = OuterRef.ToExport();
    }
    return false;
}

// Drops this linker's deferral state: its own fields, its entries in both lists, and its queued
// bytecode loads, which are discarded without running. Only the calling thread's export stack is
// touched.
void ULinkerLoad::ClearDeferralState()
{
    LoadFlags &= ~uint32(LoadFlag_DeferDependencies);
    DeferredClassDefaultIndex = INDEX_NONE;
    PlaceholderInResolution = nullptr;
    for (int32 Index = GExportsInResolution.Num() - 1; Index >= 0; --Index)
    {
        if (GExportsInResolution[Index].Linker == this)
        {
            GExportsInResolution.RemoveAt(Index);
        }
    }
    TArray<FStructureInResolution>& Structures = StructuresInResolution();
    for (int32 Index = Structures.Num() - 1; Index >= 0; --Index)
    {
        if (Structures[Index].Linker == this)
        {
            Structures.RemoveAt(Index);
        }
    }
    ForgetDeferredBytecodeLoads(this);
}

// Finishes a structure at the end of a deferred load. Placeholders are resolved unless a
// resolution is already in progress, a class with a deferred default is finalized, and queued
// bytecode then runs if the linker no longer defers.
void ULinkerLoad::FinishDeferredStructure(UStruct* Struct)
{
    if (Struct == nullptr || !IsDependencyDeferralOn())
    {
        return;
    }
    if (!IsInResolution(Struct))
    {
        ResolveStructurePlaceholders(Struct);
    }
    UClass* AsClass = Cast<UClass>(Struct);
    if (AsClass != nullptr && DeferredClassDefaultIndex != INDEX_NONE)
    {
        FinalizeDeferredClass(AsClass);
    }
    RunQueuedBytecodeLoads(this);
}
