// Object lookup by name text, path resolution, and start-up and shut-down of the object system.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "UObject/NameTypes.h"
#include "UObject/ObjectFlags.h"
#include "UObject/LoadFlags.h"

class FText;
class UClass;
class UObject;
class UPackage;
class ULinkerLoad;
struct FGuid;

// The outer value that lets objects of every outer qualify in StaticFindObject.
#define ANY_PACKAGE (reinterpret_cast<UPackage*>(~UPTRINT(0)))

// True while garbage collection runs (lookups are then fatal).
extern bool GCollectorActive;
// True only while an asynchronous package ticks its steps.
extern bool GIsAsyncLoading;
// True while the end of a load calls the post-load of the loaded objects.
extern bool GIsRoutingPostLoad;

// Finds an object by (dotted) name text in Outer, or in any package with ANY_PACKAGE.
UObject* StaticFindObject(UClass* ObjectClass, UObject* InOuter, const TCHAR* Name, bool bExactClass = false);
// The same for script-facing callers.
UObject* StaticFindObjectForScript(UClass* ObjectClass, UObject* InOuter, const TCHAR* Name, bool bExactClass = false);

template <typename T>
inline T* FindObject(UObject* Outer, const TCHAR* Name, bool bExactClass = false)
{
    return static_cast<T*>(StaticFindObject(T::StaticClass(), Outer, Name, bExactClass));
}

// Turns a dotted path into the object that contains its last part (InOutOuter) and that
// part (InOutName). Colons count as "..", which continues inside an object (no packages
// are created past it). False when a part cannot be found (or, for an ini indirection,
// the key is missing).
bool ResolvePathName(UObject*& InOutOuter, FString& InOutName, bool bCreate, bool bReport = false);

// The package of that name in Outer, or null. No name makes a unique one.
UPackage* FindPackageByName(UObject* InOuter, const TCHAR* PackageName);
// The package of that name in Outer, created (public) when the name is a long name.
UPackage* GetOrCreatePackage(UObject* InOuter, const TCHAR* PackageName);
FORCEINLINE UPackage* CreatePackage(UObject* InOuter, const TCHAR* PackageName) { return GetOrCreatePackage(InOuter, PackageName); }
// Whether a package name read from a file may go to GetOrCreatePackage, FindPackageByName,
// LoadPackage or StaticFindObject as it is: not empty or "None", no "//", and nothing that
// path resolution would strip or split on (apostrophes, '.', ':'). Those calls treat such
// names as program errors; a file's name fails its import, export or load instead.
bool IsCreatablePackageName(const FString& Name);
// Whether a package of that name is in memory.
bool IsPackageInMemory(const TCHAR* PackageName);

// Loading.
// Loads the object of that path (and its package), or null. Reconciliation returns an
// object already in memory without loading its package again.
UObject* StaticLoadObject(UClass* ObjectClass, UObject* InOuter, const TCHAR* Name, const TCHAR* Filename = nullptr,
                          uint32 LoadFlags = LoadFlag_None, void* Sandbox = nullptr, bool bAllowObjectReconciliation = true);

template <class T>
inline T* LoadObject(UObject* Outer, const TCHAR* Name, const TCHAR* Filename = nullptr, uint32 LoadFlags = LoadFlag_None,
                     void* Sandbox = nullptr)
{
    return static_cast<T*>(StaticLoadObject(T::StaticClass(), Outer, Name, Filename, LoadFlags, Sandbox));
}

// Loads a class by path; null unless it derives from BaseClass.
UClass* LoadClassOfBase(UClass* BaseClass, UObject* InOuter, const TCHAR* Name, const TCHAR* Filename, uint32 LoadFlags,
                        void* Sandbox);

// Loads a whole package by long package name or file name; null when it cannot be found.
// ImportLinker is the linker whose import asks for the package, when one does.
UPackage* LoadPackage(UPackage* InOuter, const TCHAR* NameOrFile, uint32 LoadFlags, ULinkerLoad* ImportLinker = nullptr);

// Finds or creates the linker of a package; null (reported) when the package has no file,
// its name does not resolve, or its GUID is not the compatible one.
ULinkerLoad* AcquirePackageLinker(UPackage* InOuter, const TCHAR* NameOrFile, uint32 LoadFlags, void* Sandbox = nullptr,
                                  const FGuid* CompatibleGuid = nullptr);

// Nesting of synchronous loads: the outermost CloseLoadScope preloads and post-loads every
// object loaded in between.
void OpenLoadScope();
void CloseLoadScope();
// Whether a synchronous load is open.
bool IsLoading();

// Detaches the linker of Outer's package from its file (every linker without Outer).
void ResetPackageLoaders(UObject* InOuter);

// The load-error hook of StaticLoadObject and LoadClassOfBase: writes nothing.
void ReportLoadError(UObject* InOuter, uint32 LoadFlags, const FText& ErrorMessage, const FText& FormattedMessage);

// An object created with RF_NeedLoad during the current load; a second add is ignored.
void AddToLoadedObjects(UObject* Object);
// A linker whose reader closes when the outermost load ends.
void AddToDelayedCloseLinkers(ULinkerLoad* Linker);
// Forgets a linker being detached.
void RemoveLinkerFromLoadLists(ULinkerLoad* Linker);
// The loaded-objects list (asynchronous loading walks it with its own cursors).
const TArray<UObject*>& GetLoadedObjects();
void EmptyLoadedObjects();
// Linkers whose readers close when the outermost load ends.
const TArray<ULinkerLoad*>& GetDelayedCloseLinkers();

// The package "/Engine/Transient" that holds objects without a real package.
UPackage* GetTransientPackageObject();

// Start-up and shut-down.
// Configuration values, permanent pool, initialised flag, pending registrations.
void InitObjectBase();
// Object-system initialisation, bound to CoreInitEvent: shut-down hooks, the registration
// pass on every later module load, the package-in-memory query, InitObjectBase, the
// transient package.
void StaticUObjectInit();
// Ends the initial load (run once, right before ClosePermanentRange): every class gets its
// default object and its reference token stream, then each object joins or leaves the root
// set as its MayJoinRootSet says.
void FinishInitialLoad();
// The exit sequence, bound to CoreExitEvent.
void ShutdownObjectSystem();
// Empties the object table and clears the initialised flag.
void ShutdownObjectBase();
// Calls the shut-down-after-error hook of every object once, bound to CoreFatalErrorEvent.
void StaticShutdownAfterError();

// Remote-call validation failure reason (a pointer to a text that outlives its use).
void RPC_ClearLastFailedReason();
void RPC_SetLastFailedReason(const TCHAR* Reason);
const TCHAR* RPC_GetLastFailedReason();
