/*
 * Ties the object system together: startup and shutdown, finding objects by path, and finding,
 * loading or creating packages. StaticUObjectInit registers the error and exit handlers, sets up
 * the pool and table through InitObjectBase, and then creates the rooted transient package.
 * ShutdownObjectSystem purges the objects and then empties the table. Name lookups pass through
 * ResolvePathName, which turns a dotted path into an outer object plus a final short name and,
 * when asked to, loads or creates packages along the way. A pointer to the last failure reason is
 * kept for the RPC helpers.
 */
#include "UObject/UObjectGlobals.h"
#include "UObject/Class.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Linker.h"
#include "UObject/Object.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/PackageName.h"
#include "UObject/RedirectCollector.h"
#include "UObject/UObjectAllocator.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectHash.h"
#include "UObject/UObjectRegistration.h"
#include "UObject/WeakObjectPtr.h"
#include "HAL/PlatformProcess.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigHierarchy.h"
#include "Misc/CoreEvents.h"
#include "Misc/FatalError.h"
#include "Modules/ModuleManager.h"

extern bool GObjectSystemInitialized;

bool GCollectorActive = false;
bool GIsAsyncLoading = false;

namespace
{
UPackage* GTransientPackage = nullptr;
bool GShutdownAfterErrorDone = false;
const TCHAR* GLastFailedReason = nullptr;
}

UObject* StaticFindObject(UClass* ObjectClass, UObject* InOuter, const TCHAR* Name, bool bExactClass)
{
    if (GCollectorActive)
    {
        VT_FATAL_ERROR(TEXT("Illegal call to StaticFindObject() while collecting garbage!"));
    }
    // ANY_PACKAGE is a sentinel, not an object. With it, the name is used as given, without path
    // resolution, and searched for under every outer.
    const bool bAnyPackage = InOuter == reinterpret_cast<UObject*>(ANY_PACKAGE);
    if (bAnyPackage)
    {
        InOuter = nullptr;
    }
    FString InName = Name;
    if (!bAnyPackage && !ResolvePathName(InOuter, InName, false, false))
    {
        return nullptr;
    }
    return StaticFindObjectFast(ObjectClass, InOuter, FName(*InName), bExactClass, bAnyPackage, RF_NoFlags);
}

UObject* StaticFindObjectForScript(UClass* ObjectClass, UObject* InOuter, const TCHAR* Name, bool bExactClass)
{
    return StaticFindObject(ObjectClass, InOuter, Name, bExactClass);
}

bool ResolvePathName(UObject*& InOutOuter, FString& InOutName, bool bCreate, bool bReport)
{
    // Configuration indirection: "engine-ini:Section.Key" and the like.
    static const struct
    {
        const TCHAR* Prefix;
        const FString* File;
    } IniPrefixes[] = {
        {TEXT("engine-ini:"), &GEngineIniPath},
        {TEXT("game-ini:"), &GGameIniPath},
        {TEXT("input-ini:"), &GInputIniPath},
        {TEXT("editor-ini:"), &GEngineIniPath},
    };
    // Example: engine-ini:Core.System.Name is split at the last dot into section Core.System and
    // key Name, and the value stored there in the engine ini replaces the whole name. A missing
    // config or key makes resolution fail. The editor-ini prefix also reads the engine ini.
    for (const auto& Ini : IniPrefixes)
    {
        if (InOutName.StartsWith(Ini.Prefix, ESearchCase::IgnoreCase) && InOutName.Contains(TEXT(".")))
        {
            const int32 Colon = InOutName.Find(TEXT(":"), ESearchCase::CaseSensitive);
            const FString SectionAndKey = InOutName.Mid(Colon + 1);
            const int32 LastDot = SectionAndKey.Find(TEXT("."), ESearchCase::CaseSensitive, ESearchDir::FromEnd);
            const FString Section = SectionAndKey.Left(LastDot);
            const FString Key = SectionAndKey.Mid(LastDot + 1);
            FString Value;
            if (GConfig == nullptr || !GConfig->GetString(*Section, *Key, Value, *(Ini.File)))
            {
                return false;
            }
            InOutName = Value;
            break;
        }
    }

    StripObjectClassFromPath(InOutName);
    // Each ':' becomes '..', which the loop below uses to mark where the package parts end and the
    // subobject parts begin.
    InOutName.ReplaceInline(TEXT(":"), TEXT(".."), ESearchCase::CaseSensitive);

    // Each pass turns the text before the first dot into an outer and keeps the rest. Example:
    // Pkg.Outer:Inner becomes Pkg.Outer..Inner. Pkg is handled first; then Outer..Inner collapses
    // to Outer.Inner with creation turned off, Outer is looked up under the current outer, and
    // Inner is left as the name.
    for (int32 Dot = InOutName.Find(TEXT("."), ESearchCase::CaseSensitive); Dot != INDEX_NONE;
         Dot = InOutName.Find(TEXT("."), ESearchCase::CaseSensitive))
    {
        FString Part = InOutName.Left(Dot);
        if (Dot + 1 < InOutName.Len() && (*InOutName)[Dot + 1] == TCHAR('.'))
        {
            // ".." continues inside an object: no packages are made past it.
            InOutName = Part + InOutName.Mid(Dot + 1);
            bCreate = false;
        }

        // A module's short name stands for its script package.
        bool bScriptPackageName = false;
        if (!Part.Contains(TEXT("/"), ESearchCase::CaseSensitive))
        {
            if (const FString* ScriptName = FPackageName::GetScriptPackageNames().Find(FName(*Part)))
            {
                Part = *ScriptName;
                bScriptPackageName = true;
            }
        }

        // The lookup first asks for a package, then for an object of any class, and searches every
        // outer when none is set yet. A part that is not found ends resolution with false.
        if (!bCreate)
        {
            UObject* Found = StaticFindObject(UPackage::StaticClass(), InOutOuter, *Part);
            if (Found == nullptr)
            {
                Found = StaticFindObject(nullptr, InOutOuter ? InOutOuter : reinterpret_cast<UObject*>(ANY_PACKAGE), *Part);
            }
            if (Found == nullptr)
            {
                return false;
            }
            InOutOuter = Found;
        }
        else if (Part.Contains(TEXT("/")))
        {
            if (!bScriptPackageName)
            {
                InOutOuter = LoadPackage(Cast<UPackage>(InOutOuter), *Part, LoadFlag_None);
            }
            if (InOutOuter == nullptr)
            {
                InOutOuter = GetOrCreatePackage(nullptr, *Part);
            }
        }
        InOutName = InOutName.Mid(Dot + 1);
    }
    return true;
}

UPackage* FindPackageByName(UObject* InOuter, const TCHAR* PackageName)
{
    FString InName;
    if (PackageName != nullptr && PackageName[0] != 0)
    {
        InName = PackageName;
    }
    else
    {
        InName = MakeUniqueObjectName(InOuter, UPackage::StaticClass()).ToString();
    }
    // Resolution runs with creation on, so leading path parts may be loaded or created, but the
    // final package is only looked up here, never created.
    ResolvePathName(InOuter, InName, true, false);
    if (InName.Equals(TEXT("None"), ESearchCase::IgnoreCase))
    {
        VT_FATAL_ERROR(TEXT("Attempted to create a package named 'None'"));
    }
    return static_cast<UPackage*>(StaticFindObject(UPackage::StaticClass(), InOuter, *InName));
}

bool IsCreatablePackageName(const FString& Name)
{
    // Rejects an empty name, None in any case, a double slash, and any '.', ':' or single quote,
    // so /Game/A.B is refused while /Game/A passes.
    if (Name.IsEmpty() || Name.Equals(TEXT("None"), ESearchCase::IgnoreCase)
        || Name.Contains(TEXT("//"), ESearchCase::CaseSensitive))
    {
        return false;
    }
    const TCHAR* Chars = *Name;
    for (int32 Index = 0; Index < Name.Len(); ++Index)
    {
        const TCHAR Char = Chars[Index];
        if (Char == TCHAR('.') || Char == TCHAR(':') || Char == TCHAR('\''))
        {
            return false;
        }
    }
    return true;
}

UPackage* GetOrCreatePackage(UObject* InOuter, const TCHAR* PackageName)
{
    FString InName = PackageName ? PackageName : TEXT("");
    if (InName.Contains(TEXT("//"), ESearchCase::CaseSensitive))
    {
        VT_FATAL_ERROR(TEXT("Attempted to create a package with name containing double slashes. PackageName: %s"), *InName);
    }
    // Drops one trailing dot, so /Game/Pkg. becomes /Game/Pkg.
    if (InName.EndsWith(TEXT("."), ESearchCase::CaseSensitive))
    {
        InName = InName.Left(InName.Len() - 1);
    }
    if (InName.Len() == 0)
    {
        InName = MakeUniqueObjectName(InOuter, UPackage::StaticClass()).ToString();
    }
    ResolvePathName(InOuter, InName, true, false);
    if (InName.Len() == 0)
    {
        VT_FATAL_ERROR(TEXT("Attempted to create a package with an empty package name."));
    }
    if (InName.Equals(TEXT("None"), ESearchCase::IgnoreCase))
    {
        VT_FATAL_ERROR(TEXT("Attempted to create a package named 'None'"));
    }
    UPackage* Result = static_cast<UPackage*>(StaticFindObject(UPackage::StaticClass(), InOuter, *InName));
    // Only names that contain a slash are created, so a missing short name such as Pkg returns
    // null.
    if (Result == nullptr && InName.Contains(TEXT("/"), ESearchCase::CaseSensitive))
    {
        Result = static_cast<UPackage*>(ConstructObject(UPackage::StaticClass(), InOuter, FName(*InName), RF_Public));
    }
    return Result;
}

bool IsPackageInMemory(const TCHAR* PackageName)
{
    return FindPackageByName(nullptr, PackageName) != nullptr;
}

UPackage* GetTransientPackageObject()
{
    return GTransientPackage;
}

void InitObjectBase()
{
    // Without a config both values stay zero, which gives a zero-byte pool and no permanent index
    // range.
    int32 MaxObjectsNotConsideredByGC = 0;
    int32 SizeOfPermanentObjectPool = 0;
    if (GConfig != nullptr)
    {
        GConfig->GetInt(TEXT("Core.System"), TEXT("MaxObjectsNotConsideredByGC"), MaxObjectsNotConsideredByGC, GEngineIniPath);
        GConfig->GetInt(TEXT("Core.System"), TEXT("SizeOfPermanentObjectPool"), SizeOfPermanentObjectPool, GEngineIniPath);
    }
    GObjectMemoryAllocator.AllocatePermanentObjectPool(SizeOfPermanentObjectPool);
    GObjectTable.InitializeCollectedRange(MaxObjectsNotConsideredByGC);
    GObjectTable.AddDeleteListener(&GetObjectSerialNumbers());
    GObjectSystemInitialized = true;
    // Pending registrations are processed last, once the pool, the table and the initialized flag
    // are in place.
    ProcessPendingRegistrants();
}

void StaticUObjectInit()
{
    CoreFatalErrorEvent.AddStatic(&StaticShutdownAfterError);
    CoreExitEvent.AddStatic(&ShutdownObjectSystem);
    // Every module loaded from now on may bring compiled-in types.
    FModuleManager::LoadedObjectsEvent.AddStatic(&ProcessCompiledInRegistrations);
    FModuleManager::IsPackageLoadedQuery = FIsPackageLoadedQuery::CreateStatic(&IsPackageInMemory);
    if (FCommandLine::IsInitialized())
    {
        StartRedirectCollector(FCommandLine::Get());
    }
    InitObjectBase();
    GTransientPackage = static_cast<UPackage*>(ConstructObject(UPackage::StaticClass(), nullptr, FName(TEXT("/Engine/Transient")), RF_NoFlags));
    GTransientPackage->AddToRoot();
    InstallBulkDataLinkerAccess();
}

void ShutdownObjectSystem()
{
    if (!UObjectInitialized())
    {
        return;
    }
    // Objects are purged while the system still counts as initialized, so their destructors still
    // free their table slots; ShutdownObjectBase clears the flag afterwards.
    PurgeAllObjectsAtExit();
    GTransientPackage = nullptr;
    ShutdownObjectBase();
}

void ShutdownObjectBase()
{
    GObjectTable.ShutdownTable();
    GObjectSystemInitialized = false;
}

void FinishInitialLoad()
{
    // Creating default objects adds objects, so the classes are collected first.
    TArray<UClass*> Classes;
    for (int32 Index = 0; Index < GObjectTable.Num(); ++Index)
    {
        UObjectBase* Base = GObjectTable[Index];
        if (Base == nullptr)
        {
            continue;
        }
        UObject* Object = static_cast<UObject*>(Base);
        if (UClass* Class = Cast<UClass>(Object))
        {
            if (!Class->HasAnyFlags(RF_ClassDefaultObject))
            {
                Classes.Add(Class);
            }
        }
    }
    for (UClass* Class : Classes)
    {
        // Each gathered class gets its default object before its reference tokens are built.
        Class->GetDefaultObject(true);
        Class->BuildReferenceTokens();
    }

    for (int32 Index = 0; Index < GObjectTable.Num(); ++Index)
    {
        UObjectBase* Base = GObjectTable[Index];
        if (Base == nullptr)
        {
            continue;
        }
        UObject* Object = static_cast<UObject*>(Base);
        // Every live object's root-set flag is set to whatever MayJoinRootSet answers, so any
        // earlier root-set state is overridden either way.
        if (Object->MayJoinRootSet())
        {
            Object->SetFlags(RF_RootSet);
        }
        else
        {
            Object->ClearFlags(RF_RootSet);
        }
    }
}

void StaticShutdownAfterError()
{
    // Runs at most once, and only while the system is initialized, even if several fatal errors
    // are raised.
    if (!UObjectInitialized() || GShutdownAfterErrorDone)
    {
        return;
    }
    GShutdownAfterErrorDone = true;
    for (int32 Index = 0; Index < GObjectTable.Num(); ++Index)
    {
        if (UObject* Object = static_cast<UObject*>(GObjectTable.GetObject(Index)))
        {
            Object->ShutdownAfterError();
        }
    }
}

void RPC_ClearLastFailedReason()
{
    GLastFailedReason = nullptr;
}

// Stores the pointer, not a copy, so the string must stay alive for as long as
// RPC_GetLastFailedReason may be read.
void RPC_SetLastFailedReason(const TCHAR* Reason)
{
    GLastFailedReason = Reason;
}

const TCHAR* RPC_GetLastFailedReason()
{
    return GLastFailedReason;
}
