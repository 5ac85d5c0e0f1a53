// The asynchronous package queue and the steps of one queued package.
//
// Everything runs on the game thread. The queue is walked front to back; a package that needs
// another package inserts it in front of itself, so imports are ticked first. The loaded-objects
// list of the synchronous loader is shared: export creation appends to it, and two cursors here
// (preload, post-load) walk it; whichever package reaches its finish step empties it.
//
// Names given to LoadPackageAsync and package names read from files are checked before they
// reach the package table: a request whose name cannot be loaded fails that request only.
// Packages that import each other never wait for one another in a circle: a package does not
// wait for an import that (through its own imports) waits for it.
#include "UObject/AsyncLoading.h"

#include "CoreGlobals.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "Internationalization/Text.h"
#include "Logging/LogMacros.h"
#include "Serialization/AsyncIOSystem.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Linker.h"
#include "UObject/LoadFlags.h"
#include "UObject/Object.h"
#include "UObject/Package.h"
#include "UObject/PackageName.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

VT_DEFINE_LOG_CATEGORY_STATIC(LogAsyncLoading, Log, VeryVerbose);

namespace
{
// Tick order is queue order. An import is inserted in front of the package that needs it, and
// RunAsyncLoadingSlice deletes a package once it has finished and nothing references it.
TArray<FAsyncPackage*> GAsyncPackageQueue;
// Objects constructed (not recycled) while a package ticked; they carry RF_AsyncLoading.
TArray<UObject*> GObjectsCreatedWhileAsyncLoading;
// Cursors into the shared loaded-objects list.
int32 GPreloadIndex = 0;
// The post-load cursor never passes the preload cursor. FinishStep resets both to zero when it
// empties the shared list.
int32 GPostLoadIndex = 0;
// Depth of RunAsyncLoadingSlice calls; a completion callback runs inside a slice.
int32 GSliceDepth = 0;

double PlatformSeconds()
{
    return FPlatformTime::Seconds();
}

// All timing goes through Now, so a clock installed with SetAsyncLoadingClock controls the time
// budgets and SecondsToLoad.
FAsyncLoadingClock GClock = &PlatformSeconds;

double Now()
{
    return GClock();
}

// Holds every object constructed during asynchronous loading until the queue empties.
class FAsyncCreatedObjectsHolder : public FGCObject
{
public:
    void Add(UObject* Object) { Objects.Add(Object); }
    void ReleaseAll() { Objects.Empty(); }
    int32 Num() const { return Objects.Num(); }

    // Reporting every held object keeps it from garbage collection until ReleaseAll.
    void ReportReferences(FReferenceCollector& Collector) override
    {
        for (int32 Index = 0; Index < Objects.Num(); ++Index)
        {
            Collector.AddReferencedObject(Objects[Index]);
        }
    }

private:
    // RunAsyncLoadingSlice empties this only when a slice that started with queued packages ends
    // in AsyncPackage_Complete.
    TArray<UObject*> Objects;
};

FAsyncCreatedObjectsHolder& CreatedObjectsHolder()
{
    // Made on first use; never destroyed (the referencer list outlives the queue).
    static FAsyncCreatedObjectsHolder* Holder = new FAsyncCreatedObjectsHolder();
    return *Holder;
}

// SetWork stores pointers to these texts, so they are function statics that live for the rest of
// the process. The array order must match EWork.
const FText& WorkText(int32 Which)
{
    static const FText Texts[] = {
        FText::FromString(TEXT("creating Linker")),
        FText::FromString(TEXT("ticking linker")),
        FText::FromString(TEXT("loading imports")),
        FText::FromString(TEXT("creating imports for")),
        FText::FromString(TEXT("creating exports for")),
        FText::FromString(TEXT("preloading")),
        FText::FromString(TEXT("postloading")),
        FText::FromString(TEXT("finishing all objects")),
    };
    return Texts[Which];
}

// Each value is an index into the texts of WorkText.
enum EWork
{
    Work_CreatingLinker,
    Work_TickingLinker,
    Work_LoadingImports,
    Work_CreatingImports,
    Work_CreatingExports,
    Work_Preloading,
    Work_PostLoading,
    Work_Finishing,
};

// Whether Name may be handed to the package table as the name of a package to load.
bool IsLoadablePackageName(const FString& Name)
{
    // A name must be a valid long package name and also one a package can be created under.
    return FPackageName::ValidateLongPackageName(Name, true) && IsCreatablePackageName(Name);
}

// The long package name a request names, or false when it names none.
bool RequestedPackageName(const FString& Name, FString& OutPackageName)
{
    // Three forms are tried in order: a long package name as given, a package file path turned
    // into its long name, and an export text path whose object path gives the package. For
    // example, the object path /Game/A.B gives /Game/A.
    if (IsLoadablePackageName(Name))
    {
        OutPackageName = Name;
        return true;
    }
    const bool bPackageFile = Name.EndsWith(FPackageName::AssetPackageExtension()) || Name.EndsWith(FPackageName::MapPackageExtension());
    FString Converted;
    if (bPackageFile && FPackageName::TryFilenameToLongPackageName(Name, Converted) && IsLoadablePackageName(Converted))
    {
        OutPackageName = Converted;
        return true;
    }
    FString ObjectPath;
    if (FPackageName::SplitExportTextPath(Name, nullptr, &ObjectPath))
    {
        Converted = FPackageName::PackageNameFromObjectPath(ObjectPath);
        if (IsLoadablePackageName(Converted))
        {
            OutPackageName = Converted;
            return true;
        }
    }
    return false;
}

UPackage* FindLoadedPackage(FName PackageName)
{
    // An exact-class lookup for a top-level package object.
    return static_cast<UPackage*>(FindObjectFastInternal(UPackage::StaticClass(), nullptr, PackageName, true));
}

// Loaded as far as an import is concerned: every object is there, or no file exists for it.
bool IsPackageFullyLoaded(UPackage* Package)
{
    // A package with no file on disk counts as fully loaded. Setting the flag spares later checks
    // the file query.
    if (!Package->bCompletelyLoaded && !FPackageName::DoesPackageExist(Package->GetName()))
    {
        Package->bCompletelyLoaded = true;
    }
    return Package->bCompletelyLoaded;
}

FAsyncPackage* NewQueuedPackage(FName PackageName, const FGuid* Guid, FName PackageType, FName NameToLoad, int32 InsertAt)
{
    FAsyncPackage* Package = new FAsyncPackage(PackageName, Guid, PackageType, NameToLoad);
    // An out-of-range InsertAt, such as INDEX_NONE, appends to the back of the queue.
    if (InsertAt >= 0 && InsertAt <= GAsyncPackageQueue.Num())
    {
        GAsyncPackageQueue.Insert(Package, InsertAt);
    }
    else
    {
        GAsyncPackageQueue.Add(Package);
    }
    return Package;
}
} // namespace

// ---------------------------------------------------------------------------------------
// FAsyncPackage

FAsyncPackage::FAsyncPackage(FName InPackageName, const FGuid* InGuid, FName InPackageType, FName InPackageNameToLoad)
    : PackageName(InPackageName)
    , PackageNameToLoad(InPackageNameToLoad)
    , Guid(InGuid != nullptr ? *InGuid : FGuid())
    , PackageType(InPackageType)
{
}

// The destructor deletes the callbacks it owns but leaves its imports' reference counts alone;
// ReleaseReferencedImports or the queue walk deals with those.
FAsyncPackage::~FAsyncPackage()
{
    for (FAsyncLoadCompletion* Callback : CompletionCallbacks)
    {
        delete Callback;
    }
    CompletionCallbacks.Empty();
    ImportsStillLoading.Empty();
    ReferencedImports.Empty();
}

// Keeps the linker alive through garbage collection while this package is queued.
void FAsyncPackage::ReportReferences(FReferenceCollector& Collector)
{
    if (Linker != nullptr)
    {
        Collector.AddReferencedObject(Linker);
    }
}

void FAsyncPackage::AddCompletionCallback(const FAsyncLoadCompletion& Callback)
{
    // A heap copy, owned by this package until its destructor.
    CompletionCallbacks.Add(new FAsyncLoadCompletion(Callback));
}

void FAsyncPackage::CallCompletionCallbacks(UPackage* LoadedPackage)
{
    // A callback may add further callbacks; each one is called once.
    while (CallbacksCalled < CompletionCallbacks.Num())
    {
        FAsyncLoadCompletion* Callback = CompletionCallbacks[CallbacksCalled++];
        Callback->ExecuteIfBound(PackageName, LoadedPackage);
    }
}

bool FAsyncPackage::IsTimeLimitExceeded()
{
    if (!bUnitDoneThisTick)
    {
        // Every tick gets one unit of work, so a budget smaller than the tick's own set-up
        // still makes progress.
        bUnitDoneThisTick = true;
        return bBudgetSpent;
    }
    // Only time-sliced ticks are timed, and once the budget is spent it stays spent for the rest
    // of this tick.
    if (bTimeSliced && !bBudgetSpent)
    {
        bBudgetSpent = Now() - TickBeganAt > TimeLimit;
    }
    return bBudgetSpent;
}

void FAsyncPackage::SetWork(const FText* Kind, UObject* Object)
{
    CurrentWorkKind = Kind;
    CurrentWorkObject = Object;
}

// Runs the steps in order, resuming each one from its stored cursor, until the budget is spent or
// a pass ends in something other than a time-out. InOutTimeLimit is reduced by the time used, so
// the next package in the slice gets what is left.
int32 FAsyncPackage::Tick(bool bInTimeSliced, bool bInSpendWholeBudget, float& InOutTimeLimit)
{
    bTimeSliced = bInTimeSliced;
    bSpendWholeBudget = bInSpendWholeBudget;
    bBudgetSpent = false;
    bUnitDoneThisTick = false;
    TimeLimit = InOutTimeLimit;
    TickBeganAt = Now();
    // The first tick marks the start time that FinishStep turns into SecondsToLoad.
    if (LoadBeganAt == 0.0)
    {
        LoadBeganAt = TickBeganAt;
    }

    int32 Result = AsyncPackage_TimeOut;
    do
    {
        // GIsAsyncLoading is set only around the steps and is cleared again before FinishStep runs
        // the completion callbacks.
        GIsAsyncLoading = true;
        OpenLoadScope();

        // A failed package skips all the work and goes straight to FinishStep.
        Result = bFailed ? AsyncPackage_Complete : CreateLinkerStep();
        if (Result == AsyncPackage_Complete && !bFailed && Linker != nullptr)
        {
            if (!Linker->bCreationDone)
            {
                SetWork(&WorkText(Work_TickingLinker), Linker);
                const int32 LinkerStatus = Linker->Tick(TimeLimit, bTimeSliced, bSpendWholeBudget);
                if (LinkerStatus == LINKER_Failed)
                {
                    // A refused package file fails the load (the linker logged why).
                    VT_LOG(LogAsyncLoading, Warning, TEXT("Async load of %s failed: its package file %s was refused"),
                           *PackageName.ToString(), *Linker->Filename);
                    Linker->Detach();
                    Linker = nullptr;
                    bFailed = true;
                }
                else if (LinkerStatus != LINKER_Loaded)
                {
                    // A sliced tick that need not spend its whole budget hands the rest of it back
                    // while the linker is still busy, instead of spinning.
                    if (bTimeSliced && !bSpendWholeBudget)
                    {
                        bBudgetSpent = true;
                    }
                    Result = AsyncPackage_TimeOut;
                }
            }
            if (!bFailed && Linker != nullptr && Linker->bCreationDone)
            {
                // Each step returns AsyncPackage_Complete only when it has fully finished, and
                // anything else stops the chain; the cursors NextImportToExamine, ImportIndex and
                // ExportIndex let the next pass resume where this one stopped.
                Result = LoadImportsStep();
                if (Result == AsyncPackage_Complete)
                {
                    Result = CreateImportsStep();
                }
                if (Result == AsyncPackage_Complete)
                {
                    Result = CreateExportsStep();
                }
                if (Result == AsyncPackage_Complete)
                {
                    Result = PreloadStep();
                }
                if (Result == AsyncPackage_Complete)
                {
                    Result = PostLoadStep();
                }
            }
        }

        CloseLoadScope();
        GIsAsyncLoading = false;

        if (!bFailed)
        {
            // The package object is flagged as loaded from a package on every pass that has not
            // failed.
            if (UPackage* Package = FindLoadedPackage(PackageName))
            {
                Package->SetFlags(RF_LoadedFromPackage);
            }
        }
        // FinishStep runs on success and on failure alike, and always returns
        // AsyncPackage_Complete.
        if (Result == AsyncPackage_Complete || bFailed)
        {
            Result = FinishStep();
        }
        if (bTimeSliced)
        {
            bBudgetSpent = Now() - TickBeganAt > TimeLimit;
        }
    } while (!bBudgetSpent && Result == AsyncPackage_TimeOut);

    CurrentWorkObject = nullptr;
    CurrentWorkKind = nullptr;
    bFinished = Result == AsyncPackage_Complete;
    // For example, a limit of 0.005 s with 0.003 s used passes 0.002 s on; an overrun passes on 0.
    const double Remaining = double(TimeLimit) - (Now() - TickBeganAt);
    InOutTimeLimit = Remaining > 0.0 ? float(Remaining) : 0.0f;
    return Result;
}

int32 FAsyncPackage::CreateLinkerStep()
{
    if (Linker != nullptr)
    {
        return AsyncPackage_Complete;
    }
    SetWork(&WorkText(Work_CreatingLinker), nullptr);
    // The package object is made before the file check, so a missing file still leaves an empty
    // package in memory.
    UPackage* Package = GetOrCreatePackage(nullptr, *PackageName.ToString());
    if (Package == nullptr)
    {
        bFailed = true;
        return AsyncPackage_Complete;
    }
    Package->SetPackageFlags(PackageFlags);
    Package->FileName = PackageNameToLoad;

    // A linker already registered for this package is reused rather than created again.
    if (ULinkerLoad* const* Existing = GetLinkerMap().Find(Package))
    {
        Linker = *Existing;
    }
    if (Linker == nullptr)
    {
        FString FileName;
        // The GUID is handed to the existence check only when it is valid.
        const FGuid* ExpectedGuid = Guid.IsValid() ? &Guid : nullptr;
        if (!FPackageName::DoesPackageExist(PackageNameToLoad.ToString(), ExpectedGuid, &FileName))
        {
            VT_LOG(LogAsyncLoading, Warning, TEXT("Async load of %s failed: no package file for %s"), *PackageName.ToString(),
                   *PackageNameToLoad.ToString());
            bFailed = true;
            return AsyncPackage_Complete;
        }
        // The linker starts out unfinished; the Tick calls drive it until bCreationDone is set.
        Linker = ULinkerLoad::CreateLinkerAsync(Package, *FileName, LoadFlag_Async | LoadFlag_NoVerify);
    }
    SetWork(&WorkText(Work_CreatingLinker), Linker);
    return AsyncPackage_Complete;
}

bool FAsyncPackage::WaitsFor(const FAsyncPackage* Other, TArray<const FAsyncPackage*>& Visited) const
{
    // Performs a depth-first walk over ImportsStillLoading, and Visited cuts off cycles and
    // repeated visits. For example, if B still waits for C and C still waits for A, then B waits
    // for A.
    if (this == Other)
    {
        return true;
    }
    if (Visited.Contains(this))
    {
        return false;
    }
    Visited.Add(this);
    for (const FAsyncPackage* Import : ImportsStillLoading)
    {
        if (Import->WaitsFor(Other, Visited))
        {
            return true;
        }
    }
    return false;
}

void FAsyncPackage::ReferenceImport(FAsyncPackage* Imported)
{
    // Self-imports and repeats are ignored, so each importer adds at most one reference to a given
    // package.
    if (Imported == this || ReferencedImports.Contains(Imported))
    {
        return;
    }
    // A non-zero ReferenceCount keeps the imported package in the queue after it finishes.
    ++Imported->ReferenceCount;
    ReferencedImports.Add(Imported);
}

void FAsyncPackage::AddPendingImport(FAsyncPackage* Imported)
{
    if (Imported == this || ImportsStillLoading.Contains(Imported))
    {
        return;
    }
    // A finished import needs no waiting; it only gains a reference.
    if (Imported->bFinished)
    {
        ReferenceImport(Imported);
        return;
    }
    TArray<const FAsyncPackage*> Visited;
    if (Imported->WaitsFor(this, Visited))
    {
        // Packages that import each other: the other one waits for this one already, so this
        // one only holds it and creates its imports from whatever is loaded by then.
        VT_LOG(LogAsyncLoading, Verbose, TEXT("%s and %s import each other"), *PackageName.ToString(),
               *Imported->PackageName.ToString());
        ReferenceImport(Imported);
        return;
    }
    FAsyncPackage* Importer = this;
    // The reference count is raised once, here. When the import finishes, the callback moves it
    // from the waiting list to ReferencedImports, where ReleaseReferencedImports later drops that
    // same count.
    Imported->AddCompletionCallback(FAsyncLoadCompletion::CreateLambda(
        [Importer, Imported](FName, UPackage*)
        {
            Importer->ImportsStillLoading.Remove(Imported);
            Importer->ReferencedImports.Add(Imported);
        }));
    ++Imported->ReferenceCount;
    ImportsStillLoading.Add(Imported);
}

void FAsyncPackage::WaitForImportsOf(FAsyncPackage* Imported)
{
    // The lists are copied because AddPendingImport changes them, and Seen keeps a package reached
    // along two paths from being visited twice.
    TArray<FAsyncPackage*> Pending = Imported->ImportsStillLoading;
    TArray<FAsyncPackage*> Seen;
    while (Pending.Num() > 0)
    {
        FAsyncPackage* Next = Pending.Pop();
        if (Seen.Contains(Next))
        {
            continue;
        }
        Seen.Add(Next);
        AddPendingImport(Next);
        Pending.Append(Next->ImportsStillLoading);
    }
}

int32 FAsyncPackage::LoadImportsStep()
{
    SetWork(&WorkText(Work_LoadingImports), Linker);
    // Newly queued imports are inserted at this index, in front of this package.
    const int32 ThisIndex = GAsyncPackageQueue.Find(this);
    const TArray<FImportRecord>& Imports = Linker->ImportMap;
    const FName NamePackage(TEXT("Package"));
    // Imports are examined one at a time, each after a budget check.
    while (NextImportToExamine < Imports.Num() && !IsTimeLimitExceeded())
    {
        const FImportRecord* Import = &Imports[NextImportToExamine++];
        // The outermost import; the chain is bounded by the map's size.
        for (int32 Steps = 0; Import->OuterRef.IsImport() && Steps < Imports.Num(); ++Steps)
        {
            const int32 OuterIndex = Import->OuterRef.ToImport();
            if (!Imports.IsValidIndex(OuterIndex))
            {
                break;
            }
            Import = &Imports[OuterIndex];
        }
        // Only outermost imports of class Package are considered. A chain cut off by a bad outer
        // index still has an import outer and is skipped.
        if (Import->OuterRef.IsImport() || Import->ClassName != NamePackage)
        {
            continue;
        }
        const FName ImportName = Import->ObjectName;
        if (ImportName == PackageName)
        {
            continue;
        }
        FAsyncPackage* Queued = FindAsyncPackage(ImportName);
        if (UPackage* InMemory = static_cast<UPackage*>(StaticFindObjectFast(UPackage::StaticClass(), nullptr, ImportName, true)))
        {
            // Compiled-in and fully loaded packages need no waiting.
            if (InMemory->HasAnyPackageFlags(PackageFlag_CompiledIn) || IsPackageFullyLoaded(InMemory))
            {
                continue;
            }
            if (Queued != nullptr)
            {
                // A queued package whose linker is finished is referenced without being waited on;
                // this package waits instead for the imports it is still waiting for.
                if (Queued->Linker != nullptr && Queued->Linker->bCreationDone)
                {
                    ReferenceImport(Queued);
                    WaitForImportsOf(Queued);
                }
                else
                {
                    AddPendingImport(Queued);
                }
            }
            continue;
        }
        if (Queued != nullptr && ImportsStillLoading.Contains(Queued))
        {
            continue;
        }
        const FString ImportText = ImportName.ToString();
        // Names without a slash are never queued from here.
        if (!ImportText.Contains(TEXT("/"), ESearchCase::CaseSensitive))
        {
            continue;
        }
        if (!IsLoadablePackageName(ImportText))
        {
            // The import fails when it is created; nothing is queued under such a name.
            VT_LOG(LogAsyncLoading, Warning, TEXT("%s: import '%s' cannot name a package"), *Linker->Filename, *ImportText);
            continue;
        }
        if (Queued == nullptr)
        {
            // Inserting at the fixed ThisIndex puts each new import in front of this package and
            // in front of earlier new imports. For example, [X, P] becomes [X, A, P] and then [X,
            // B, A, P].
            Queued = NewQueuedPackage(ImportName, nullptr, NAME_None, ImportName, ThisIndex);
        }
        AddPendingImport(Queued);
    }

    // While any import is pending, the chain stops. A sliced tick that need not spend its whole
    // budget also ends here.
    if (ImportsStillLoading.Num() > 0)
    {
        if (bTimeSliced && !bSpendWholeBudget)
        {
            bBudgetSpent = true;
        }
        return AsyncPackage_PendingImports;
    }
    return NextImportToExamine >= Imports.Num() ? AsyncPackage_Complete : AsyncPackage_TimeOut;
}

int32 FAsyncPackage::CreateImportsStep()
{
    while (ImportIndex < Linker->ImportMap.Num() && !IsTimeLimitExceeded())
    {
        SetWork(&WorkText(Work_CreatingImports), Linker);
        // The cursor advances whatever CreateImport returns.
        Linker->CreateImport(ImportIndex++);
    }
    return ImportIndex >= Linker->ImportMap.Num() ? AsyncPackage_Complete : AsyncPackage_TimeOut;
}

void FAsyncPackage::ReleaseReferencedImports()
{
    // Drops the counts taken by ReferenceImport and those moved over by the completion callbacks
    // of AddPendingImport.
    for (FAsyncPackage* Imported : ReferencedImports)
    {
        --Imported->ReferenceCount;
    }
    ReferencedImports.Empty();
}

int32 FAsyncPackage::CreateExportsStep()
{
    while (ExportIndex < Linker->ExportMap.Num() && !IsTimeLimitExceeded())
    {
        const FExportRecord& Export = Linker->ExportMap[ExportIndex];
        // An export is created only once its bytes are cached. Otherwise a sliced tick yields, or
        // single-threaded IO is ticked.
        if (Linker->PrecacheRange(Export.DataOffset, Export.DataSize))
        {
            SetWork(&WorkText(Work_CreatingExports), Linker);
            UObject* Object = Linker->CreateExport(ExportIndex++);
            if (Object != nullptr)
            {
                SetWork(&WorkText(Work_CreatingExports), Object);
                Linker->Preload(Object);
            }
            // For example, 3 of 12 exports created gives 25 percent.
            ProgressPercent = Linker->ExportMap.Num() > 0 ? float(ExportIndex) * 100.0f / float(Linker->ExportMap.Num()) : 100.0f;
        }
        else if (bTimeSliced && !bSpendWholeBudget)
        {
            bBudgetSpent = true;
        }
        else if (!FPlatformProcess::IsMultithreadingAllowed())
        {
            // Nothing else serves the file reads.
            FAsyncIOSystem::Get().TickOnce();
        }
    }
    // This runs after every pass, so the references to imports are dropped once export creation
    // begins.
    ReleaseReferencedImports();
    return ExportIndex >= Linker->ExportMap.Num() ? AsyncPackage_Complete : AsyncPackage_TimeOut;
}

int32 FAsyncPackage::PreloadStep()
{
    const TArray<UObject*>& Loaded = GetLoadedObjects();
    // The shared list holds objects from every loading package and can grow while objects are
    // preloaded. Num is read on every iteration, so appended objects are included.
    while (GPreloadIndex < Loaded.Num() && !IsTimeLimitExceeded())
    {
        UObject* Object = Loaded[GPreloadIndex++];
        SetWork(&WorkText(Work_Preloading), Object);
        if (ULinkerLoad* ObjectLinker = Object->GetLinker())
        {
            ObjectLinker->Preload(Object);
        }
    }
    return GPreloadIndex >= GetLoadedObjects().Num() ? AsyncPackage_Complete : AsyncPackage_TimeOut;
}

int32 FAsyncPackage::PostLoadStep()
{
    // The flag is restored rather than cleared, which keeps any outer post-load routing intact.
    const bool bWasRoutingPostLoad = GIsRoutingPostLoad;
    GIsRoutingPostLoad = true;
    const TArray<UObject*>& Loaded = GetLoadedObjects();
    // Only objects the preload cursor has already passed are post-loaded.
    while (GPostLoadIndex < Loaded.Num() && GPostLoadIndex < GPreloadIndex && !IsTimeLimitExceeded())
    {
        UObject* Object = Loaded[GPostLoadIndex++];
        SetWork(&WorkText(Work_PostLoading), Object);
        Object->ConditionalPostLoad();
    }
    GIsRoutingPostLoad = bWasRoutingPostLoad;
    const int32 Count = GetLoadedObjects().Num();
    // For example, with 10 objects, preload at 10 and post-load at 8, the step times out and
    // resumes next pass.
    return GPreloadIndex == Count && GPostLoadIndex == Count ? AsyncPackage_Complete : AsyncPackage_TimeOut;
}

int32 FAsyncPackage::FinishStep()
{
    SetWork(&WorkText(Work_Finishing), nullptr);
    // The flag is cleared on every object created while any package loaded, not only this
    // package's objects.
    for (UObject* Object : GObjectsCreatedWhileAsyncLoading)
    {
        if (Object != nullptr)
        {
            Object->ClearFlags(RF_AsyncLoading);
        }
    }
    GObjectsCreatedWhileAsyncLoading.Empty();
    // Emptying the shared list and resetting both cursors lets the next package start from an
    // empty list.
    EmptyLoadedObjects();
    ULinkerLoad::ReleaseImportsAndForcedExports();
    GPreloadIndex = 0;
    GPostLoadIndex = 0;

    // Reaching this point without a package object in memory also counts as failure.
    UPackage* Package = bFailed ? nullptr : FindLoadedPackage(PackageName);
    if (Package == nullptr)
    {
        bFailed = true;
        CallCompletionCallbacks(nullptr);
    }
    else
    {
        Package->bCompletelyLoaded = true;
        Package->SecondsToLoad = float(Now() - LoadBeganAt);
        CallCompletionCallbacks(Package);
        if (Linker != nullptr)
        {
            // The IO system is told the file is done only while it is still running.
            if (!FAsyncIOSystem::IsShutDown())
            {
                FAsyncIOSystem::Get().DoneWithFile(Linker->Filename);
            }
            if (Linker->Loader != nullptr)
            {
                Linker->Loader->DiscardCache();
            }
        }
    }
    // The caches of linkers whose closing is delayed are dropped as well.
    for (ULinkerLoad* Delayed : GetDelayedCloseLinkers())
    {
        if (Delayed != nullptr && Delayed->Loader != nullptr)
        {
            Delayed->Loader->DiscardCache();
        }
    }
    return AsyncPackage_Complete;
}

// ---------------------------------------------------------------------------------------
// The queue

FAsyncPackage* LoadPackageAsync(const FString& Name, const FGuid* Guid, FName PackageType, const TCHAR* LoadFrom)
{
    // The name is resolved through RequestedPackageName. LoadFrom overrides the file to load, but
    // it must still contain a slash.
    FString PackageName;
    const bool bNameValid = RequestedPackageName(Name, PackageName);
    const FString NameToLoad = LoadFrom != nullptr ? FString(LoadFrom) : PackageName;
    if (!bNameValid || !NameToLoad.Contains(TEXT("/"), ESearchCase::CaseSensitive))
    {
        // The request fails on its own: it is finished at the next slice with null.
        VT_LOG(LogAsyncLoading, Warning,
               TEXT("LoadPackageAsync refused '%s' (from '%s'): not a long package name nor a package file under a content root"),
               *Name, LoadFrom != nullptr ? LoadFrom : TEXT(""));
        // A refused request is still queued, flagged failed, so the caller gets an object and its
        // callbacks receive null in the next slice. Refused names are not checked against the
        // queue, so each refusal adds its own entry.
        FAsyncPackage* Refused = NewQueuedPackage(FName(*Name), Guid, PackageType, FName(*NameToLoad), INDEX_NONE);
        Refused->FailRequest();
        return Refused;
    }

    const FName QueueName(*PackageName);
    // A request for a package already queued returns that package, and the new GUID, type and
    // LoadFrom are ignored.
    if (FAsyncPackage* Existing = FindAsyncPackage(QueueName))
    {
        return Existing;
    }
    return NewQueuedPackage(QueueName, Guid, PackageType, FName(*NameToLoad), INDEX_NONE);
}

FAsyncPackage* LoadPackageAsync(const FString& Name, const FAsyncLoadCompletion& Completion, const FGuid* Guid, FName PackageType,
                                const TCHAR* LoadFrom)
{
    FAsyncPackage* Package = LoadPackageAsync(Name, Guid, PackageType, LoadFrom);
    // The callback is added even to a package that has already finished; the next slice runs it.
    Package->AddCompletionCallback(Completion);
    return Package;
}

int32 RunAsyncLoadingSlice(bool bUseTimeLimit, bool bUseFullTimeLimit, float TimeLimit, FName ExcludeType)
{
    // The depth guard keeps a completion callback from walking the queue while the outer slice is
    // in the middle of it.
    if (GSliceDepth > 0)
    {
        // Called from a completion callback: the running slice goes on with the queue.
        return AsyncPackage_TimeOut;
    }
    ++GSliceDepth;
    // Remembered so that a slice which found the queue empty does not release the created-objects
    // holder.
    const bool bHadPackages = GAsyncPackageQueue.Num() > 0;
    int32 State = AsyncPackage_Complete;
    float TimeLeft = TimeLimit;
    for (int32 Index = 0; Index < GAsyncPackageQueue.Num();)
    {
        FAsyncPackage* Package = GAsyncPackageQueue[Index];
        // Packages of the excluded type stay in the queue untouched.
        if (ExcludeType != NAME_None && Package->GetPackageType() == ExcludeType)
        {
            ++Index;
            continue;
        }
        int32 PackageState = AsyncPackage_Complete;
        // Short-circuiting means a finished package is never ticked again.
        const bool bDone =
            Package->HasFinished() || (PackageState = Package->Tick(bUseTimeLimit, bUseFullTimeLimit, TimeLeft)) == AsyncPackage_Complete;
        if (bDone)
        {
            // Callbacks added after the package finished are called now.
            Package->CallCompletionCallbacks(Package->HasFailed() ? nullptr : FindLoadedPackage(Package->GetPackageName()));
            // A finished package that is still referenced reports AsyncPackage_PendingImports, so
            // the slice cannot end as complete while it remains queued.
            PackageState = AsyncPackage_PendingImports;
            if (Package->GetReferenceCount() == 0)
            {
                if (ULinkerLoad* Linker = Package->GetLinker())
                {
                    Linker->DetachLoader();
                }
                // The index stays put because the next package shifts into this slot.
                GAsyncPackageQueue.Remove(Package);
                delete Package;
                PackageState = AsyncPackage_Complete;
            }
            else
            {
                ++Index;
            }
        }
        else
        {
            ++Index;
            // An untimed, single-threaded slice ticks the IO system so that file reads keep
            // progressing.
            if (!bUseTimeLimit && !FPlatformProcess::IsMultithreadingAllowed() && !FAsyncIOSystem::IsShutDown())
            {
                FAsyncIOSystem::Get().TickOnce();
            }
        }
        // State keeps the lowest state value seen. A time-out ends the walk and leaves the
        // remaining packages for the next slice.
        State = PackageState < State ? PackageState : State;
        if (State == AsyncPackage_TimeOut)
        {
            break;
        }
    }
    // Created objects are released only when a slice that started with queued packages finishes
    // without a time-out or pending package.
    if (State == AsyncPackage_Complete && bHadPackages)
    {
        CreatedObjectsHolder().ReleaseAll();
    }
    --GSliceDepth;
    return State;
}

void WaitForAsyncLoading(FName ExcludeType)
{
    // Returns at once when nothing is queued, or when called from inside a slice such as a
    // completion callback.
    if (GAsyncPackageQueue.Num() == 0 || GSliceDepth > 0)
    {
        return;
    }
    FAsyncIOSystem::Get().SetMinPriority(3);
    // Untimed slices repeat for as long as packages report AsyncPackage_PendingImports.
    while (RunAsyncLoadingSlice(false, false, 0.0f, ExcludeType) == AsyncPackage_PendingImports)
    {
    }
    FAsyncIOSystem::Get().SetMinPriority(0);
}

bool IsAsyncLoadInProgress()
{
    return GAsyncPackageQueue.Num() > 0;
}

int32 GetNumAsyncPackages()
{
    return GAsyncPackageQueue.Num();
}

FAsyncPackage* FindAsyncPackage(FName PackageName)
{
    // A linear search that returns the first package with the name.
    for (FAsyncPackage* Package : GAsyncPackageQueue)
    {
        if (Package->GetPackageName() == PackageName)
        {
            return Package;
        }
    }
    return nullptr;
}

void NoteObjectCreatedWhileAsyncLoading(UObject* Object, bool bRecycled)
{
    // Recycled objects are neither flagged nor listed for clearing, but they are still held
    // against garbage collection.
    if (!bRecycled)
    {
        Object->SetFlags(RF_AsyncLoading);
        GObjectsCreatedWhileAsyncLoading.Add(Object);
    }
    CreatedObjectsHolder().Add(Object);
}

FAsyncLoadingClock SetAsyncLoadingClock(FAsyncLoadingClock Clock)
{
    const FAsyncLoadingClock Previous = GClock;
    // Null restores the platform clock, and the previous clock is returned so the caller can put
    // it back.
    GClock = Clock != nullptr ? Clock : &PlatformSeconds;
    return Previous;
}
