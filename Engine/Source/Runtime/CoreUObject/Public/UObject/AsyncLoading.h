// Asynchronous package loading: packages queued with LoadPackageAsync are loaded on the game
// thread in slices of time. Each queued FAsyncPackage runs a fixed sequence of resumable steps
// (create the linker, tick it, queue the packages it imports ahead of itself, create imports,
// create exports, preload, post-load, finish); a step that runs out of budget keeps its
// progress and reports "time out", and the next slice continues where it stopped.
//
// Objects constructed while a package ticks carry RF_AsyncLoading until that package finishes
// and are held from garbage collection until the whole queue is empty.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Delegates/Delegate.h"
#include "Misc/Guid.h"
#include "UObject/GCObject.h"
#include "UObject/NameTypes.h"

class FText;
class UObject;
class UPackage;
class ULinkerLoad;

// Called once when a requested package finishes: its long name and the package, or null when
// it could not be loaded.
typedef FSingleDelegate<void(FName, UPackage*)> FAsyncLoadCompletion;

// Step and slice results.
enum EAsyncPackageState : int32
{
    AsyncPackage_TimeOut = 0,
    AsyncPackage_PendingImports = 1,
    AsyncPackage_Complete = 2,
};

// One queued package load.
class FAsyncPackage : public FGCObject
{
public:
    FAsyncPackage(FName InPackageName, const FGuid* InGuid, FName InPackageType, FName InPackageNameToLoad);
    ~FAsyncPackage() override;

    FAsyncPackage(const FAsyncPackage&) = delete;
    FAsyncPackage& operator=(const FAsyncPackage&) = delete;

    // Runs steps until the package completes, waits for imports, or (time-sliced) the budget
    // is spent. InOutTimeLimit comes back as the time left, never below 0.
    int32 Tick(bool bInTimeSliced, bool bInSpendWholeBudget, float& InOutTimeLimit);

    void AddCompletionCallback(const FAsyncLoadCompletion& Callback);
    // Calls the callbacks that have not been called yet (each exactly once).
    void CallCompletionCallbacks(UPackage* LoadedPackage);

    void ReportReferences(FReferenceCollector& Collector) override;

    FName GetPackageName() const { return PackageName; }
    FName GetPackageNameToLoad() const { return PackageNameToLoad; }
    FName GetPackageType() const { return PackageType; }
    ULinkerLoad* GetLinker() const { return Linker; }
    bool HasFinished() const { return bFinished; }
    bool HasFailed() const { return bFailed; }
    float GetProgressPercent() const { return ProgressPercent; }
    double GetLoadBeganAt() const { return LoadBeganAt; }
    const FText* GetCurrentWorkKind() const { return CurrentWorkKind; }
    UObject* GetCurrentWorkObject() const { return CurrentWorkObject; }
    int32 GetReferenceCount() const { return ReferenceCount; }

    // The request cannot be loaded: its next tick finishes it with null.
    void FailRequest() { bFailed = true; }

    // Package flags added to the package object when it is made.
    uint32 PackageFlags = 0;

private:

    int32 CreateLinkerStep();
    int32 LoadImportsStep();
    int32 CreateImportsStep();
    int32 CreateExportsStep();
    int32 PreloadStep();
    int32 PostLoadStep();
    int32 FinishStep();

    // True once the current tick's budget is spent (checked before each unit of work).
    bool IsTimeLimitExceeded();
    void SetWork(const FText* Kind, UObject* Object);
    void ReferenceImport(FAsyncPackage* Imported);
    void AddPendingImport(FAsyncPackage* Imported);
    void WaitForImportsOf(FAsyncPackage* Imported);
    // Whether this package waits, directly or through its own imports, for Other.
    bool WaitsFor(const FAsyncPackage* Other, TArray<const FAsyncPackage*>& Visited) const;
    void OnImportFinished(FName ImportName, UPackage* ImportPackage);
    void ReleaseReferencedImports();

    FName PackageName;
    FName PackageNameToLoad;
    FGuid Guid;
    FName PackageType;
    ULinkerLoad* Linker = nullptr;
    // Owned.
    TArray<FAsyncLoadCompletion*> CompletionCallbacks;
    int32 CallbacksCalled = 0;
    TArray<FAsyncPackage*> ImportsStillLoading;
    TArray<FAsyncPackage*> ReferencedImports;
    int32 ReferenceCount = 0;
    int32 NextImportToExamine = 0;
    int32 ImportIndex = 0;
    int32 ExportIndex = 0;
    float TimeLimit = 3.4028235e38f;
    bool bTimeSliced = false;
    bool bSpendWholeBudget = false;
    bool bBudgetSpent = false;
    bool bFailed = false;
    bool bFinished = false;
    // The current tick has been given its first unit of work.
    bool bUnitDoneThisTick = false;
    double TickBeganAt = 0.0;
    UObject* CurrentWorkObject = nullptr;
    const FText* CurrentWorkKind = nullptr;
    double LoadBeganAt = 0.0;
    float ProgressPercent = 0.0f;
};

// Queues the package (or returns the one already queued under that name). Name is a long
// package name, a package file name under a content root, or an export text path. LoadFrom
// names another package whose file is read instead. A name that cannot become a long package
// name fails that request only: it is logged and queued as failed, so the next slice calls
// Completion (when given) with null once.
FAsyncPackage* LoadPackageAsync(const FString& Name, const FGuid* Guid = nullptr, FName PackageType = NAME_None,
                                const TCHAR* LoadFrom = nullptr);
FAsyncPackage* LoadPackageAsync(const FString& Name, const FAsyncLoadCompletion& Completion, const FGuid* Guid = nullptr,
                                FName PackageType = NAME_None, const TCHAR* LoadFrom = nullptr);

// Ticks the queued packages front to back (skipping those of ExcludeType unless it is None)
// and returns the lowest state seen. Without bUseTimeLimit nothing stops for time.
int32 RunAsyncLoadingSlice(bool bUseTimeLimit, bool bUseFullTimeLimit, float TimeLimit, FName ExcludeType = NAME_None);

// Runs the queue until nothing but packages of ExcludeType remains. Called while a slice is
// already running (from a completion callback or a nested load), it returns at once: the
// running slice finishes the queue.
void WaitForAsyncLoading(FName ExcludeType = NAME_None);
// Alias of WaitForAsyncLoading.
inline void FlushAsyncLoading(FName ExcludeType = NAME_None) { WaitForAsyncLoading(ExcludeType); }

// Whether any package is queued.
bool IsAsyncLoadInProgress();
// Number of queued packages.
int32 GetNumAsyncPackages();
// The queued package of that name, or null.
FAsyncPackage* FindAsyncPackage(FName PackageName);

// Called by object allocation while a package ticks.
void NoteObjectCreatedWhileAsyncLoading(UObject* Object, bool bRecycled);

// The clock the budgets are measured with (seconds); tests drive their own. Returns the
// previous clock; null restores the platform clock.
typedef double (*FAsyncLoadingClock)();
FAsyncLoadingClock SetAsyncLoadingClock(FAsyncLoadingClock Clock);
