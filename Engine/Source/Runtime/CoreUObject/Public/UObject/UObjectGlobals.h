// Object lookup by name text, path resolution, and start-up and shut-down of the object system.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "UObject/NameTypes.h"
#include "UObject/ObjectFlags.h"

class UClass;
class UObject;
class UPackage;

// The outer value that lets objects of every outer qualify in StaticFindObject.
#define ANY_PACKAGE (reinterpret_cast<UPackage*>(~UPTRINT(0)))

// True while garbage collection runs (lookups are then fatal).
extern bool GCollectorActive;
// True only while an asynchronous package ticks its steps.
extern bool GIsAsyncLoading;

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
// Whether a package of that name is in memory.
bool IsPackageInMemory(const TCHAR* PackageName);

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
