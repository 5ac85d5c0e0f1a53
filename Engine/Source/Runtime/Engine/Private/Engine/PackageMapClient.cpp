/*
 * Maps objects to network GUIDs and back for replication. FNetGUIDCache, shared through a pointer,
 * keeps ObjectLookup (GUID to entry with object, path name, outer GUID, package guid and flags)
 * and NetGUIDLookup (object to GUID). The authority issues GUIDs, odd ones for objects with stable
 * full names and even ones for the rest. A client fills entries from received paths and resolves
 * them lazily by finding or loading along the outer chain. Each UPackageMapClient writes
 * references as bare GUIDs, and for GUIDs whose path the peer has not acknowledged it also writes
 * the path into a separate export bunch with ExportMode set. ReceiveNetGUIDBunch reads those
 * bunches back, and NoteExportsSent, NotePacketAcked and NotePacketLost move each GUID between not
 * acknowledged, in flight and acknowledged.
 */
#include "Engine/PackageMapClient.h"

#include "EngineConsoleVariables.h"
#include "Components/SceneComponent.h"
#include "Engine/Level.h"
#include "Engine/NetConnection.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "HAL/IConsoleManager.h"
#include "HAL/PlatformTime.h"
#include "Math/Rotator.h"
#include "Misc/FatalError.h"
#include "Misc/OutputDevice.h"
#include "Net/DataBunch.h"
#include "Net/NetLog.h"
#include "Net/NetSerialization.h"
#include "UObject/AsyncLoading.h"
#include "UObject/Package.h"
#include "UObject/PackageName.h"
#include "UObject/ReflectionTraits.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

#include <algorithm>

VT_IMPLEMENT_CLASS(UPackageMapClient, UObject)

namespace
{
    // Export flag byte.
    constexpr uint8 ExportFlag_HasPath = 1 << 0;
    // HasPath means an outer reference, a name and, for a package, a package guid follow the GUID.
    // FindOnly tells a client to look the object up but never load it, and lets the object be
    // missing without marking the entry broken.
    constexpr uint8 ExportFlag_FindOnly = 1 << 1;

    // Packet ids are 0 or more; these mark a GUID's path as acknowledged or not.
    constexpr int32 GUIDAckStatus_Acked = -1;
    // Any status of 0 or more is the id of the packet that carried the export and is still
    // awaiting acknowledgment.
    constexpr int32 GUIDAckStatus_NotAcked = -2;

    // A GUID's status, added as not acknowledged when absent.
    int32& StatusOf(TMap<FNetworkGUID, int32>& AckStatus, FNetworkGUID NetGUID)
    {
        // A lookup through this helper inserts an entry, so asking about a GUID makes it count as
        // not acknowledged in CountAckStates from then on.
        if (int32* Found = AckStatus.Find(NetGUID))
        {
            return *Found;
        }
        return AckStatus.Add(NetGUID, GUIDAckStatus_NotAcked);
    }

    bool IsDefaultGUID(FNetworkGUID NetGUID)
    {
        // GUID 1 is never issued by IssueGUID. It marks a reference that always carries its path
        // inline and is given a real GUID by the server.
        return NetGUID.Value == 1;
    }

    // Odd GUIDs name objects by path; the default GUID 1 counts as one for the wire form.
    bool IsStaticGUID(FNetworkGUID NetGUID)
    {
        // For example 7 is static and 6 is dynamic; only the low bit tells the kinds apart.
        return (NetGUID.Value & 1) != 0;
    }

    bool IsDynamicGUID(FNetworkGUID NetGUID)
    {
        // Zero is the invalid GUID and counts as neither kind.
        return NetGUID.Value != 0 && (NetGUID.Value & 1) == 0;
    }

    bool AllowAsyncLoading()
    {
        return EngineConsoleVariables::CVarNetAllowAsyncLoading.GetValueOnGameThread() > 0;
    }

    bool IgnorePackageMismatch()
    {
        return EngineConsoleVariables::CVarNetIgnorePackageMismatch.GetValueOnGameThread() != 0;
    }

    bool LivesInMapPackage(const UObject* Object)
    {
        // Static references into map packages are exported find-only and are not added to
        // LoadRequiredGUIDs.
        return Object != nullptr && Object->GetOutermost()->HasAnyPackageFlags(PackageFlag_ContainsMap);
    }

    void SerializePackageGuid(FArchive& Ar, FGuid& Guid)
    {
        // The four fields go in a fixed order that writer and reader share.
        Ar << Guid.A << Guid.B << Guid.C << Guid.D;
    }

    // A name received for an object under a known outer: a plain object name, never a path
    // that would make the loader look elsewhere.
    bool IsPlainObjectName(const FString& Name)
    {
        // "Door_3" passes; "Pkg.Door_3", "Map:Door" and "a/b" fail, as does an empty name.
        return !Name.IsEmpty() && !Name.Contains(TEXT("."), ESearchCase::CaseSensitive) &&
               !Name.Contains(TEXT(":"), ESearchCase::CaseSensitive) && !Name.Contains(TEXT("/"), ESearchCase::CaseSensitive) &&
               !Name.Contains(TEXT("\\"), ESearchCase::CaseSensitive);
    }

    void ListNetGUIDExports()
    {
        // Walks every live package map and logs its per-GUID export counts, highest first; the
        // stable sort keeps map order among equal counts.
        for (TObjectIterator<UPackageMapClient> It; It; ++It)
        {
            TArray<TPair<FNetworkGUID, int32>> Counts;
            for (const TPair<FNetworkGUID, int32>& Pair : It->ExportCounts)
            {
                Counts.Add(Pair);
            }
            std::stable_sort(Counts.begin(), Counts.end(),
                [](const TPair<FNetworkGUID, int32>& A, const TPair<FNetworkGUID, int32>& B) { return A.Value > B.Value; });
            for (const TPair<FNetworkGUID, int32>& Pair : Counts)
            {
                VT_LOG(LogNet, Verbose, TEXT("NetGUID <%s> - %d"), *FString::Printf(TEXT("%u"), Pair.Key.Value), Pair.Value);
            }
        }
    }

    FAutoConsoleCommand ListNetGUIDExportsCommand(TEXT("net.ListNetGUIDExports"), TEXT("Lists open actor channels"),
                                                  FConsoleCommandDelegate::CreateStatic(&ListNetGUIDExports));
}

// ---- the cache ----

FNetGUIDCache::FNetGUIDCache(UNetDriver* InDriver) : Driver(InDriver)
{
}

double FNetGUIDCache::Now() const
{
    // When Clock is set, it replaces platform time for the read-only aging in CleanReferences.
    return Clock != nullptr ? Clock() : FPlatformTime::Seconds();
}

bool FNetGUIDCache::IsAuthority() const
{
    // A cache with no driver counts as the authority.
    return Driver == nullptr || Driver->IsServer();
}

// Returns the invalid GUID for null or unsupported objects and reuses an existing mapping when
// there is one. Otherwise the authority issues a new GUID, and a client answers with the default
// GUID.
FNetworkGUID FNetGUIDCache::AcquireGUID(UObject* Object)
{
    if (Object == nullptr || !SupportsObject(Object))
    {
        return FNetworkGUID();
    }
    const TWeakObjectPtr<UObject> Key(Object);
    if (const FNetworkGUID* Found = NetGUIDLookup.Find(Key))
    {
        const FNetworkGUID Existing = *Found;
        const FNetGUIDCacheEntry* Entry = ObjectLookup.Find(Existing);
        // An entry stamped read-only by CleanReferences gives up its object, and the code below
        // issues the object a fresh GUID. A valid GUID whose entry is gone is still returned as
        // is.
        if (Existing.IsValid() && Entry != nullptr && Entry->ReadOnlySince > 0.0)
        {
            // Read-only: it keeps resolving old references, but the object gets a new GUID.
            NetGUIDLookup.Remove(Key);
        }
        else if (Existing.IsValid())
        {
            return Existing;
        }
    }
    if (!IsAuthority())
    {
        // A client cannot issue GUIDs; the default GUID makes InternalWriteObject send the path so
        // the server can name the object.
        return FNetworkGUID{1};
    }
    return IssueGUID(Object);
}

FNetworkGUID FNetGUIDCache::IssueGUID(UObject* Object)
{
    const bool bStatic = Object->IsFullNameStableForNetworking();
    // UniqueNetIDs[1] counts static objects and [0] counts dynamic ones. A counter reaching 3
    // yields GUID 7 for a static object or 6 for a dynamic one.
    const uint32 Count = ++UniqueNetIDs[bStatic ? 1 : 0];
    const FNetworkGUID NetGUID{Count * 2 + (bStatic ? 1u : 0u)};
    BindGUID(NetGUID, Object);
    return NetGUID;
}

void FNetGUIDCache::BindGUID(FNetworkGUID NetGUID, UObject* Object)
{
    FNetGUIDCacheEntry Entry;
    Entry.Object = Object;
    // Add replaces any entry already under this GUID, dropping its path data. A null object gets
    // an entry with no reverse mapping.
    ObjectLookup.Add(NetGUID, Entry);
    if (Object != nullptr)
    {
        NetGUIDLookup.Add(TWeakObjectPtr<UObject>(Object), NetGUID);
    }
}

bool FNetGUIDCache::SupportsObject(const UObject* Object) const
{
    if (Object == nullptr)
    {
        // Null is always supported; it is written as GUID 0.
        return true;
    }
    const FNetworkGUID* Found = NetGUIDLookup.Find(TWeakObjectPtr<UObject>(const_cast<UObject*>(Object)));
    if (Found != nullptr && Found->IsValid())
    {
        return true;
    }
    // An object already mapped stays supported even if neither networking check would pass now.
    return Object->IsFullNameStableForNetworking() || Object->IsSupportedForNetworking();
}

void FNetGUIDCache::RegisterNetGUID_Client(FNetworkGUID NetGUID, UObject* Object)
{
    // The GUID and the object are both unbound first, so neither keeps a stale partner. If GUID 8
    // held actor A and actor B held GUID 10, registering (8, B) removes both pairs before binding
    // 8 to B.
    if (FNetGUIDCacheEntry* Existing = ObjectLookup.Find(NetGUID))
    {
        if (UObject* Old = Existing->Object.Get())
        {
            NetGUIDLookup.Remove(TWeakObjectPtr<UObject>(Old));
        }
        ObjectLookup.Remove(NetGUID);
    }
    if (Object != nullptr)
    {
        const TWeakObjectPtr<UObject> Key(Object);
        if (const FNetworkGUID* OldGUID = NetGUIDLookup.Find(Key))
        {
            ObjectLookup.Remove(*OldGUID);
            NetGUIDLookup.Remove(Key);
        }
    }
    BindGUID(NetGUID, Object);
}

void FNetGUIDCache::RegisterNetGUIDFromPath_Client(FNetworkGUID NetGUID, const FString& PathName, FNetworkGUID OuterGUID,
                                                   const FGuid& PackageGuid, bool bFindOnly, bool bMayBeMissing)
{
    // The first registration wins; a later export of the same GUID is ignored even if its path
    // differs.
    if (ObjectLookup.Contains(NetGUID))
    {
        return;
    }
    FNetGUIDCacheEntry Entry;
    Entry.PathName = FName(*PathName);
    Entry.OuterGUID = OuterGUID;
    Entry.PackageGuid = PackageGuid;
    Entry.bFindOnly = bFindOnly ? 1 : 0;
    Entry.bMayBeMissing = bMayBeMissing ? 1 : 0;
    ObjectLookup.Add(NetGUID, Entry);
}

UObject* FNetGUIDCache::GetObjectFromNetGUID(FNetworkGUID NetGUID, bool bIgnoreMustBeMapped)
{
    return ResolveNetGUID(NetGUID, bIgnoreMustBeMapped, 0);
}

// Walks the outer chain recursively, finding or loading each link, and stores the result in the
// entry and the reverse map. A null result leaves the entry marked broken only when retrying
// cannot help.
UObject* FNetGUIDCache::ResolveNetGUID(FNetworkGUID NetGUID, bool bIgnoreMustBeMapped, int32 Depth)
{
    if (!NetGUID.IsValid() || IsDefaultGUID(NetGUID))
    {
        return nullptr;
    }
    FNetGUIDCacheEntry* Entry = ObjectLookup.Find(NetGUID);
    if (Entry == nullptr)
    {
        return nullptr;
    }
    if (UObject* Object = Entry->Object.Get())
    {
        // A cached object that is pending kill is not returned; the code below tries to find the
        // object again by path.
        if (!Object->IsPendingKill())
        {
            return Object;
        }
    }
    // Broken entries never retry and pending ones wait for AsyncPackageCallback. The authority
    // never finds or loads by a client-sent path through this route.
    if (Entry->bBroken || Entry->bPending || IsAuthority())
    {
        return nullptr;
    }
    // Entries made by BindGUID carry no path, so a lost object cannot be found again.
    if (Entry->PathName.IsNone())
    {
        return nullptr;
    }
    if (Depth > MaxNetGUIDReadDepth)
    {
        // No reference carries a longer outer chain: the entries were made circular.
        VT_LOG(LogNet, Warning, TEXT("GetObjectFromNetGUID: outer chain of NetGUID %u is too deep or circular"), NetGUID.Value);
        Entry->bBroken = 1;
        return nullptr;
    }

    UObject* Outer = nullptr;
    const FNetworkGUID OuterGUID = Entry->OuterGUID;
    if (OuterGUID.IsValid())
    {
        FNetGUIDCacheEntry* OuterEntry = ObjectLookup.Find(OuterGUID);
        if (OuterEntry == nullptr)
        {
            // A static outer should have been exported first, so its absence is final. A dynamic
            // outer may still be spawned later, so the entry stays retryable.
            if (IsStaticGUID(OuterGUID))
            {
                Entry->bBroken = 1;
            }
            return nullptr;
        }
        if (OuterEntry->bBroken)
        {
            Entry->bBroken = 1;
            return nullptr;
        }
        Outer = ResolveNetGUID(OuterGUID, bIgnoreMustBeMapped, Depth + 1);
        // Resolving the outer may have changed the table; look the entry up again.
        Entry = ObjectLookup.Find(NetGUID);
        if (Outer == nullptr || Entry == nullptr)
        {
            return nullptr;
        }
    }

    const FString Name = Entry->PathName.ToString();
    // A static GUID with no outer names a package, which is loaded by package name rather than
    // under an outer.
    const bool bPackage = IsStaticGUID(NetGUID) && !OuterGUID.IsValid();
    if (!bPackage && !IsPlainObjectName(Name))
    {
        VT_LOG(LogNet, Warning, TEXT("GetObjectFromNetGUID: NetGUID %u names no plain object (%s)"), NetGUID.Value, *Name);
        Entry->bBroken = 1;
        return nullptr;
    }
    if (bPackage && !FPackageName::ValidateLongPackageName(Name, true))
    {
        // Only a valid long package name under a known root is ever found, and only one
        // under a content or mounted root loaded: no relative parts, no other characters.
        VT_LOG(LogNet, Warning, TEXT("GetObjectFromNetGUID: NetGUID %u names no valid package (%s)"), NetGUID.Value, *Name);
        Entry->bBroken = 1;
        return nullptr;
    }

    // Script and temporary packages live in memory only: they are found, never loaded.
    const bool bLoadable = !bPackage || FPackageName::ValidateLongPackageName(Name, false);
    // The lookup uses the exact stored name inside the resolved outer, or among top-level objects
    // when the outer is null.
    UObject* Object = StaticFindObjectFast(nullptr, Outer, Entry->PathName, false);
    if (Object == nullptr && !Entry->bFindOnly && bLoadable)
    {
        if (bPackage)
        {
            if (AllowAsyncLoading())
            {
                // The GUID is remembered under the package name and marked pending. Null is
                // returned until the callback clears pending and a later call finds the package.
                PackagesLoading.Add(Entry->PathName, NetGUID);
                Entry->bPending = 1;
                LoadPackageAsync(Name, FAsyncLoadCompletion::CreateRaw(this, &FNetGUIDCache::AsyncPackageCallback));
                return nullptr;
            }
            Object = LoadPackage(nullptr, *Name, LoadFlag_None);
        }
        else
        {
            Object = StaticLoadObject(UObject::StaticClass(), Outer, *Name, nullptr, LoadFlag_NoWarn, nullptr);
        }
        // Loading can run arbitrary code that changes ObjectLookup, so the entry is looked up
        // again, as after the outer recursion.
        Entry = ObjectLookup.Find(NetGUID);
        if (Entry == nullptr)
        {
            return nullptr;
        }
    }
    if (Object == nullptr)
    {
        // bMayBeMissing is set from the find-only flag, so such an entry stays retryable instead
        // of broken.
        if (!Entry->bMayBeMissing)
        {
            Entry->bBroken = 1;
        }
        return nullptr;
    }

    if (bPackage)
    {
        UPackage* Package = Cast<UPackage>(Object);
        if (Package == nullptr)
        {
            Entry->bBroken = 1;
            return nullptr;
        }
        // With async loading a partly loaded package is retried later; otherwise loading is
        // flushed so the guid check below sees the finished package.
        if (!Package->IsCompletelyLoaded())
        {
            if (AllowAsyncLoading())
            {
                return nullptr;
            }
            FlushAsyncLoading();
            Entry = ObjectLookup.Find(NetGUID);
            if (Entry == nullptr)
            {
                return nullptr;
            }
        }
        // A package whose guid differs from the exported one is a different build of the content
        // and stays broken, unless the console variable waives the check.
        if (Package->GetGuid() != Entry->PackageGuid && !IgnorePackageMismatch())
        {
            VT_LOG(LogNet, Verbose, TEXT("GetObjectFromNetGUID: package GUID mismatch of %s"), *Name);
            Entry->bBroken = 1;
            return nullptr;
        }
    }

    Entry->Object = Object;
    const TWeakObjectPtr<UObject> Key(Object);
    // A read-only entry does not take over the reverse mapping when the object already has a GUID,
    // such as a newer one from AcquireGUID.
    if (Entry->ReadOnlySince > 0.0 && NetGUIDLookup.Contains(Key))
    {
        return Object;
    }
    NetGUIDLookup.Add(Key, NetGUID);
    return Object;
}

bool FNetGUIDCache::IsGUIDMarkedBroken(FNetworkGUID NetGUID, bool bMustBeRegistered) const
{
    if (!NetGUID.IsValid())
    {
        return false;
    }
    const FNetGUIDCacheEntry* Entry = ObjectLookup.Find(NetGUID);
    if (Entry == nullptr)
    {
        // An unregistered GUID counts as broken only when the caller requires registration.
        return bMustBeRegistered;
    }
    return Entry->bBroken != 0;
}

bool FNetGUIDCache::IsGUIDResolved(FNetworkGUID NetGUID) const
{
    if (!NetGUID.IsValid())
    {
        // The invalid GUID stands for null, which is always known.
        return true;
    }
    const FNetGUIDCacheEntry* Entry = ObjectLookup.Find(NetGUID);
    return Entry != nullptr && Entry->Object.Get() != nullptr;
}

void FNetGUIDCache::AsyncPackageCallback(FName PackageName, UPackage* Package)
{
    const FNetworkGUID* Found = PackagesLoading.Find(PackageName);
    if (Found == nullptr)
    {
        return;
    }
    const FNetworkGUID NetGUID = *Found;
    PackagesLoading.Remove(PackageName);
    FNetGUIDCacheEntry* Entry = ObjectLookup.Find(NetGUID);
    if (Entry == nullptr)
    {
        return;
    }
    Entry->bPending = 0;
    // The entry's object is not set here; the next resolve finds the loaded package by name. A
    // missing package or a guid mismatch makes the entry broken.
    if (Package == nullptr || (Package->GetGuid() != Entry->PackageGuid && !IgnorePackageMismatch()))
    {
        Entry->bBroken = 1;
    }
}

// Ages entries in two steps. The first call stamps read-only an entry whose object is gone or
// whose GUID is static. A later call removes it once the stamp is older than
// NetGUIDReadOnlyLifetime, so an entry stamped at 100 s goes at the first call after 100 s plus
// that lifetime.
void FNetGUIDCache::CleanReferences()
{
    const double Current = Now();
    TArray<FNetworkGUID> Expired;
    for (TPair<FNetworkGUID, FNetGUIDCacheEntry>& Pair : ObjectLookup)
    {
        FNetGUIDCacheEntry& Entry = Pair.Value;
        if (Entry.ReadOnlySince > 0.0)
        {
            if (Current - Entry.ReadOnlySince > NetGUIDReadOnlyLifetime)
            {
                Expired.Add(Pair.Key);
            }
        }
        else if (Entry.Object.Get() == nullptr || IsStaticGUID(Pair.Key))
        {
            Entry.ReadOnlySince = Current;
        }
    }
    // Removal happens after the loop so the map is not changed while it is iterated.
    for (const FNetworkGUID& NetGUID : Expired)
    {
        ObjectLookup.Remove(NetGUID);
    }

    TArray<TWeakObjectPtr<UObject>> Stale;
    // Reverse entries go when their object died or their GUID was removed above.
    for (const TPair<TWeakObjectPtr<UObject>, FNetworkGUID>& Pair : NetGUIDLookup)
    {
        if (Pair.Key.Get() == nullptr || !ObjectLookup.Contains(Pair.Value))
        {
            Stale.Add(Pair.Key);
        }
    }
    for (const TWeakObjectPtr<UObject>& Key : Stale)
    {
        NetGUIDLookup.Remove(Key);
    }
}

// ---- the package map ----

UPackageMapClient::~UPackageMapClient()
{
    // The package map owns the open bunch and the finished ones not yet handed out by
    // AppendExportBunches.
    delete CurrentExportBunch;
    CurrentExportBunch = nullptr;
    for (FOutgoingBunch* Bunch : ReadyExportBunches)
    {
        delete Bunch;
    }
    ReadyExportBunches.Empty();
}

void UPackageMapClient::Initialize(UNetConnection* InConnection, TSharedPtr<FNetGUIDCache> InNetGUIDCache)
{
    Connection = InConnection;
    // The cache is shared, so GUIDs issued through one connection are the same in every connection
    // using this cache.
    GuidCache = InNetGUIDCache;
    ExportNetGUIDCount = 0;
}

// When saving, writes the GUID and queues a path export if the peer lacks it. When loading,
// returns false for a valid GUID that yields no usable object, and records it when tracking is on.
bool UPackageMapClient::SerializeObject(FArchive& Ar, UClass* Class, UObject*& Object, FNetworkGUID* OutNetGUID)
{
    if (!GuidCache)
    {
        Ar.SetError();
        Object = nullptr;
        return false;
    }
    if (Ar.IsSaving())
    {
        if (Object != nullptr && Object->IsPendingKill())
        {
            // A dying object is written as null, GUID 0.
            Object = nullptr;
        }
        const FNetworkGUID NetGUID = GuidCache->AcquireGUID(Object);
        if (OutNetGUID != nullptr)
        {
            *OutNetGUID = NetGUID;
        }
        InternalWriteObject(Ar, NetGUID, Object, FString(), nullptr);
        if (!IsDefaultGUID(NetGUID) && NeedsPathExport(Object, NetGUID))
        {
            ExportNetGUID(NetGUID, Object, FString(), nullptr);
        }
        return true;
    }

    const FNetworkGUID NetGUID = InternalLoadObject(Ar, Object, 0);
    if (OutNetGUID != nullptr)
    {
        *OutNetGUID = NetGUID;
    }
    if (Object != nullptr)
    {
        // An object of a level the client has not made visible yet is not usable.
        for (UObject* Outer = Object; Outer != nullptr; Outer = Outer->GetOuter())
        {
            if (ULevel* Level = Cast<ULevel>(Outer))
            {
                const UWorld* World = Level->OwningWorld;
                if (!(World != nullptr && World->PersistentLevel == Level) && !Level->bIsVisible)
                {
                    Object = nullptr;
                }
                break;
            }
        }
    }
    // A resolved object of the wrong class is treated as unresolved.
    if (Object != nullptr && Class != nullptr && !Object->IsA(Class))
    {
        Object = nullptr;
    }
    if (NetGUID.IsValid() && Object == nullptr)
    {
        // The Contains check keeps the tracked list free of duplicates.
        if (bTrackUnmappedGUIDs && !TrackedUnmappedGUIDs.Contains(NetGUID))
        {
            TrackedUnmappedGUIDs.Add(NetGUID);
        }
        return false;
    }
    return true;
}

// Writes a GUID for an object named only by path and outer. Unacknowledged static GUIDs get their
// path exported from that name.
bool UPackageMapClient::WriteObject(FArchive& Ar, UObject* InOuter, FNetworkGUID NetGUID, FString ObjectName)
{
    Ar << NetGUID.Value;
    if (IsStaticGUID(NetGUID) && !IsDefaultGUID(NetGUID) && !IsPathAcknowledged(NetGUID))
    {
        ExportNetGUID(NetGUID, nullptr, ObjectName, InOuter);
    }
    return true;
}

void UPackageMapClient::InternalWriteObject(FArchive& Ar, FNetworkGUID NetGUID, UObject* Object, const FString& ObjectPathName,
                                            UObject* ObjectOuter)
{
    // Only the authority, outside export mode, records static references outside map packages that
    // plain data made the peer need.
    if (AllowAsyncLoading() && GuidCache->IsAuthority() && !GuidCache->ExportMode && IsStaticGUID(NetGUID) &&
        !LivesInMapPackage(Object) && !LoadRequiredGUIDs.Contains(NetGUID))
    {
        LoadRequiredGUIDs.Add(NetGUID);
    }

    Ar << NetGUID.Value;
    if (!NetGUID.IsValid())
    {
        return;
    }

    bool bWritePath = false;
    // The default GUID always carries its path inline without a flags byte. Other GUIDs carry a
    // flags byte in export mode only, and outside it they are written bare.
    if (IsDefaultGUID(NetGUID))
    {
        bWritePath = true;
    }
    else if (GuidCache->ExportMode)
    {
        bWritePath = Object != nullptr ? NeedsPathExport(Object, NetGUID) : !ObjectPathName.IsEmpty();
        // Dynamic objects and objects in maps exist on the client already and must not be loaded
        // there.
        const bool bFindOnly = !IsStaticGUID(NetGUID) || LivesInMapPackage(Object);
        uint8 Flags = uint8((bWritePath ? ExportFlag_HasPath : 0) | (bFindOnly ? ExportFlag_FindOnly : 0));
        Ar << Flags;
    }
    if (!bWritePath)
    {
        return;
    }

    FString Name = Object != nullptr ? Object->GetName() : ObjectPathName;
    UObject* Outer = Object != nullptr ? Object->GetOuter() : ObjectOuter;
    const FNetworkGUID OuterGUID = GuidCache->AcquireGUID(Outer);
    // The outer goes first because the reader resolves it before reading the name. The recursion
    // ends at an outer-less object, whose outer is written as GUID 0.
    InternalWriteObject(Ar, OuterGUID, Outer, FString(), nullptr);
    Ar << Name;
    // The same condition as at the reader's package check, so both sides agree on whether a
    // package guid follows.
    if (IsStaticGUID(NetGUID) && !OuterGUID.IsValid())
    {
        // Written exactly when the reader expects it: a static reference without outer.
        const UPackage* Package = Cast<UPackage>(Object);
        FGuid PackageGuid = Package != nullptr ? Package->GetGuid() : FGuid();
        SerializePackageGuid(Ar, PackageGuid);
    }

    if (GuidCache->ExportMode)
    {
        // This is reached only when a path was written, so an export where nothing needed one
        // leaves the list empty and ExportNetGUID rolls it back. ExportCounts feeds the console
        // listing.
        CurrentExportNetGUIDs.Add(NetGUID);
        ExportCounts.FindOrAdd(NetGUID) += 1;
    }
}

// Mirrors InternalWriteObject field by field. It reads the GUID, the flags byte in export mode,
// the outer recursively, the name and any package guid, and returns the GUID read or, for a
// default-GUID reference resolved here, the GUID assigned to it.
FNetworkGUID UPackageMapClient::InternalLoadObject(FArchive& Ar, UObject*& Object, int32 Depth)
{
    // Bounds the recursion on hostile or corrupt input; the archive error stops every caller.
    if (Depth > MaxNetGUIDReadDepth)
    {
        VT_LOG(LogNet, Warning, TEXT("InternalLoadObject: reference nested deeper than %d levels"), MaxNetGUIDReadDepth);
        Ar.SetError();
        Object = nullptr;
        return FNetworkGUID();
    }

    FNetworkGUID NetGUID;
    Ar << NetGUID.Value;
    if (Ar.HasError() || !NetGUID.IsValid())
    {
        Object = nullptr;
        return NetGUID;
    }

    Object = nullptr;
    if (!IsDefaultGUID(NetGUID))
    {
        // A GUID already known resolves here; the path read below is then only consumed.
        Object = GuidCache->GetObjectFromNetGUID(NetGUID);
    }

    uint8 Flags = 0;
    if (IsDefaultGUID(NetGUID))
    {
        Flags = ExportFlag_HasPath;
    }
    else if (GuidCache->ExportMode)
    {
        Ar << Flags;
        if (Ar.HasError())
        {
            Object = nullptr;
            return NetGUID;
        }
    }
    if ((Flags & ExportFlag_HasPath) == 0)
    {
        return NetGUID;
    }

    UObject* OuterObject = nullptr;
    const FNetworkGUID OuterGUID = InternalLoadObject(Ar, OuterObject, Depth + 1);
    FString Name;
    Ar << Name;
    FGuid PackageGuid;
    const bool bPackage = IsStaticGUID(NetGUID) && !OuterGUID.IsValid();
    if (bPackage)
    {
        SerializePackageGuid(Ar, PackageGuid);
    }
    if (Ar.HasError())
    {
        Object = nullptr;
        return NetGUID;
    }
    // The path fields were still read, keeping the stream aligned for the next reference.
    if (Object != nullptr)
    {
        return NetGUID;
    }

    if (IsDefaultGUID(NetGUID))
    {
        // A client's reference by path: the server finds the object and names it.
        if ((OuterGUID.IsValid() && OuterObject == nullptr) || Name.IsEmpty())
        {
            return NetGUID;
        }
        UObject* Found = StaticFindObjectFast(nullptr, OuterObject, FName(*Name), false);
        if (Found == nullptr || Found->IsPendingKill())
        {
            return NetGUID;
        }
        if (bPackage)
        {
            const UPackage* Package = Cast<UPackage>(Found);
            if (Package == nullptr || (Package->GetGuid() != PackageGuid && !IgnorePackageMismatch()))
            {
                return NetGUID;
            }
        }
        Object = Found;
        // The object gets a real GUID, and HandleUnAssignedObject exports its path so the client
        // learns that GUID.
        const FNetworkGUID Assigned = GuidCache->AcquireGUID(Object);
        HandleUnAssignedObject(Object);
        return Assigned;
    }

    // The authority keeps its own table and ignores exported paths from a client.
    if (GuidCache->IsAuthority())
    {
        return NetGUID;
    }
    const bool bFindOnly = (Flags & ExportFlag_FindOnly) != 0;
    // A find-only export is also allowed to be missing, so a lookup miss does not mark it broken.
    GuidCache->RegisterNetGUIDFromPath_Client(NetGUID, Name, OuterGUID, PackageGuid, bFindOnly, bFindOnly);
    Object = GuidCache->GetObjectFromNetGUID(NetGUID);
    return NetGUID;
}

void UPackageMapClient::HandleUnAssignedObject(UObject* Object)
{
    const FNetworkGUID NetGUID = GuidCache->AcquireGUID(Object);
    if (!IsDefaultGUID(NetGUID) && NeedsPathExport(Object, NetGUID))
    {
        ExportNetGUID(NetGUID, Object, FString(), nullptr);
    }
}

// Invalid GUIDs need no export and the default GUID always needs its path. A client never exports
// by acknowledgment; on the authority only the Acked status counts, and an unknown GUID is added
// as not acknowledged.
bool UPackageMapClient::IsPathAcknowledged(FNetworkGUID NetGUID)
{
    if (!NetGUID.IsValid())
    {
        return true;
    }
    if (IsDefaultGUID(NetGUID))
    {
        return false;
    }
    if (!GuidCache->IsAuthority())
    {
        // Clients never export paths on their own.
        return true;
    }
    return StatusOf(AckStatus, NetGUID) == GUIDAckStatus_Acked;
}

bool UPackageMapClient::NeedsPathExport(UObject* Object, FNetworkGUID NetGUID)
{
    if (Connection == nullptr || !NetGUID.IsValid())
    {
        return false;
    }
    // A GUID already in the open bunch is not written again before that bunch goes out.
    if (CurrentExportBunch != nullptr && CurrentExportBunch->ExportNetGUIDs.Contains(NetGUID))
    {
        return false;
    }
    // An object whose name is not stable cannot be found by path on the other side.
    if (Object != nullptr && !Object->IsNameStableForNetworking())
    {
        return false;
    }
    if (IsDefaultGUID(NetGUID))
    {
        return true;
    }
    return !IsPathAcknowledged(NetGUID);
}

bool UPackageMapClient::ExportNetGUID(FNetworkGUID NetGUID, UObject* Object, const FString& PathName, UObject* ObjOuter)
{
    // The bunch has a fixed size, the packet's bits minus header room, so an oversized export sets
    // the bunch error instead of growing. A MaxPacket of 1000 gives 8000 bits minus
    // MaxBunchHeaderBits.
    const int64 MaxBits = int64(Connection != nullptr ? Connection->MaxPacket : 0) * 8 - MaxBunchHeaderBits;
    for (int32 Attempt = 0; Attempt < 2; ++Attempt)
    {
        if (CurrentExportBunch == nullptr)
        {
            CurrentExportBunch = new FOutgoingBunch(this, MaxBits);
            CurrentExportBunch->SetAllowResize(false);
            CurrentExportBunch->bHasNetGUIDs = 1;
            ExportNetGUIDCount = 0;
            // A placeholder count goes first and is overwritten with the real count by
            // ExportNetGUIDHeader.
            int32 Placeholder = 0;
            *CurrentExportBunch << Placeholder;
        }
        // The list must be empty on entry so it holds only this call's writes.
        if (CurrentExportNetGUIDs.Num() != 0)
        {
            VT_FATAL_ERROR(TEXT("ExportNetGUID - CurrentExportNetGUIDs.Num() != 0 (%s)."),
                Object != nullptr ? *Object->GetPathName() : *PathName);
            return false;
        }

        const FBitWriterSavepoint Mark(*CurrentExportBunch);
        // Export mode makes InternalWriteObject write flags and paths, and add the written GUIDs
        // to CurrentExportNetGUIDs.
        GuidCache->ExportMode = true;
        InternalWriteObject(*CurrentExportBunch, NetGUID, Object, PathName, ObjOuter);
        GuidCache->ExportMode = false;

        if (CurrentExportNetGUIDs.Num() == 0)
        {
            Mark.Rollback(*CurrentExportBunch);
            return false;
        }
        if (!CurrentExportBunch->HasError())
        {
            for (const FNetworkGUID& Exported : CurrentExportNetGUIDs)
            {
                // The bunch's list lets NeedsPathExport skip these GUIDs until the bunch is sent.
                CurrentExportBunch->ExportNetGUIDs.Add(Exported);
            }
            CurrentExportNetGUIDs.Empty();
            ExportNetGUIDCount += 1;
            return true;
        }

        // Did not fit: take it out again and retry once in a fresh bunch.
        Mark.Rollback(*CurrentExportBunch);
        for (const FNetworkGUID& Exported : CurrentExportNetGUIDs)
        {
            if (int32* Count = ExportCounts.Find(Exported))
            {
                *Count -= 1;
            }
        }
        CurrentExportNetGUIDs.Empty();
        // A failure in an empty bunch, or in a fresh one on the second try, can never fit and is
        // fatal.
        if (ExportNetGUIDCount == 0 || Attempt == 1)
        {
            VT_FATAL_ERROR(TEXT("ExportNetGUID - Failed to serialize NetGUID into single bunch. (%s)"),
                Object != nullptr ? *Object->GetPathName() : *PathName);
            return false;
        }
        // The full bunch is closed, and the next pass opens a new one.
        ExportNetGUIDHeader();
    }
    return false;
}

void UPackageMapClient::ExportNetGUIDHeader()
{
    if (CurrentExportBunch == nullptr)
    {
        return;
    }
    // Overwrites the placeholder int32 written first in the bunch with the export count, then
    // returns the writer to the end.
    const FBitWriterSavepoint End(*CurrentExportBunch);
    FBitWriterSavepoint().Reposition(*CurrentExportBunch);
    *CurrentExportBunch << ExportNetGUIDCount;
    End.Reposition(*CurrentExportBunch);

    // A bunch with no exported GUIDs is deleted rather than sent.
    if (CurrentExportBunch->ExportNetGUIDs.Num() != 0)
    {
        ReadyExportBunches.Add(CurrentExportBunch);
    }
    else
    {
        delete CurrentExportBunch;
    }
    CurrentExportBunch = nullptr;
    ExportNetGUIDCount = 0;
}

// Closes an open bunch holding exports and hands every finished bunch to the caller, which then
// owns them. It returns false when there are none.
bool UPackageMapClient::AppendExportBunches(TArray<FOutgoingBunch*>& OutExportBunches)
{
    if (ExportNetGUIDCount > 0)
    {
        ExportNetGUIDHeader();
    }
    if (ReadyExportBunches.Num() == 0)
    {
        return false;
    }
    OutExportBunches.Append(ReadyExportBunches);
    ReadyExportBunches.Empty();
    return true;
}

void UPackageMapClient::ReceiveNetGUIDBunch(FIncomingBunch& InBunch)
{
    // Export mode makes InternalLoadObject read the flags byte each export carries. It is cleared
    // again even after an error.
    GuidCache->ExportMode = true;
    int32 NumGUIDsInBunch = 0;
    InBunch << NumGUIDsInBunch;
    // The count comes from the wire; a count above MAX_GUID_COUNT fails the bunch before any entry
    // is read.
    if (NumGUIDsInBunch > MAX_GUID_COUNT)
    {
        VT_LOG(LogNet, Warning, TEXT("ReceiveNetGUIDBunch: export bunch announces %d references (at most %d)"),
            NumGUIDsInBunch, MAX_GUID_COUNT);
        InBunch.SetError();
    }
    else
    {
        // Each entry registers its path through InternalLoadObject; reading stops at the first
        // error.
        for (int32 Index = 0; Index < NumGUIDsInBunch && !InBunch.HasError(); ++Index)
        {
            UObject* Object = nullptr;
            InternalLoadObject(InBunch, Object, 0);
        }
    }
    GuidCache->ExportMode = false;
}

void UPackageMapClient::NoteExportsSent(int32 PacketId, const TArray<FNetworkGUID>& ExportNetGUIDs)
{
    for (const FNetworkGUID& NetGUID : ExportNetGUIDs)
    {
        int32& Status = StatusOf(AckStatus, NetGUID);
        // Only not-acknowledged GUIDs take the packet id; ones already in flight or acknowledged
        // keep their status.
        if (Status == GUIDAckStatus_NotAcked)
        {
            Status = PacketId;
            if (!InFlightGUIDs.Contains(NetGUID))
            {
                InFlightGUIDs.Add(NetGUID);
            }
        }
    }
}

void UPackageMapClient::NotePacketAcked(int32 AckPacketId)
{
    // Iterating backwards lets RemoveAt run without skipping entries.
    for (int32 Index = InFlightGUIDs.Num() - 1; Index >= 0; --Index)
    {
        int32* Status = AckStatus.Find(InFlightGUIDs[Index]);
        // An acknowledgment covers every in-flight GUID sent in that packet or earlier: an export
        // sent in packet 10 becomes acknowledged when packet 12 is acknowledged.
        if (Status != nullptr && *Status >= 0 && *Status <= AckPacketId)
        {
            *Status = GUIDAckStatus_Acked;
            InFlightGUIDs.RemoveAt(Index);
        }
    }
}

void UPackageMapClient::NotePacketLost(int32 NakPacketId)
{
    for (int32 Index = InFlightGUIDs.Num() - 1; Index >= 0; --Index)
    {
        int32* Status = AckStatus.Find(InFlightGUIDs[Index]);
        // Only GUIDs sent in exactly the lost packet revert, and NeedsPathExport then exports them
        // again.
        if (Status != nullptr && *Status == NakPacketId)
        {
            *Status = GUIDAckStatus_NotAcked;
            InFlightGUIDs.RemoveAt(Index);
        }
    }
}

// Writes or reads an actor reference followed, for dynamic actors, by archetype, location,
// rotation and velocity. When loading, returns true only when it spawned the actor here.
bool UPackageMapClient::SerializeNewActor(FArchive& Ar, UActorChannel*, AActor*& Actor)
{
    bool bClosesChannel = false;
    if (Ar.IsLoading())
    {
        if (const FIncomingBunch* Bunch = dynamic_cast<const FIncomingBunch*>(&Ar))
        {
            bClosesChannel = Bunch->bClose != 0;
        }
    }

    UObject* Object = Actor;
    FNetworkGUID NetGUID;
    SerializeObject(Ar, AActor::StaticClass(), Object, &NetGUID);
    if (Ar.HasError())
    {
        return false;
    }
    Actor = Cast<AActor>(Object);

    // A bunch that ends after the GUID has no spawn data. For a dynamic GUID that is an error,
    // unless the bunch closes the channel of an actor already known.
    if (Ar.AtEnd())
    {
        if (!NetGUID.IsValid())
        {
            return false;
        }
        if (IsDynamicGUID(NetGUID))
        {
            if (!(bClosesChannel && Actor != nullptr))
            {
                Ar.SetError();
            }
            return false;
        }
    }
    // Static actors are found by path and carry no spawn data.
    if (!IsDynamicGUID(NetGUID))
    {
        return false;
    }

    UObject* Archetype = nullptr;
    FVector_NetQuantize10 Location;
    FRotator Rotation(0.f, 0.f, 0.f);
    FVector_NetQuantize10 Velocity;
    // When loading, or with no actor, the fields keep their zero defaults before being read.
    if (Ar.IsSaving() && Actor != nullptr)
    {
        Archetype = Actor->GetArchetype();
        if (const USceneComponent* Root = Actor->GetRootComponent())
        {
            Location = Root->GetComponentLocation();
            Rotation = Root->GetComponentRotation();
        }
        Velocity = Actor->GetVelocity();
    }
    // Archetype, location, rotation and velocity must be read in the same order they were written.
    SerializeObject(Ar, UObject::StaticClass(), Archetype);
    bool bSuccess = true;
    Location.NetSerialize(Ar, this, bSuccess);
    Rotation.NetSerialize(Ar, this, bSuccess);
    Velocity.NetSerialize(Ar, this, bSuccess);
    if (Ar.HasError() || !Ar.IsLoading())
    {
        return false;
    }

    // An actor already resolved is not spawned again; a spawn also needs an archetype and a world.
    if (Actor == nullptr && Archetype != nullptr && Connection != nullptr && Connection->Driver != nullptr &&
        Connection->Driver->World != nullptr)
    {
        AActor* Template = Cast<AActor>(Archetype);
        FActorSpawnSettings Settings;
        Settings.Template = Template;
        Settings.bRemoteOwned = 1;
        Settings.bSkipEncroachmentTest = 1;
        Settings.bMustSucceed = 1;
        const FVector SpawnLocation = Location;
        AActor* Spawned = Connection->Driver->World->SpawnActor(Archetype->GetClass(), &SpawnLocation, &Rotation, Settings);
        if (Spawned == nullptr)
        {
            return false;
        }
        VT_LOG(LogNetTraffic, Log, TEXT("Spawned %s of class %s from the network"), *Spawned->GetName(),
               *Spawned->GetClass()->GetName());
        Spawned->PostNetReceiveVelocity(Velocity);
        // Registering binds the spawned actor to the server's GUID, so later references to that
        // GUID resolve to it.
        GuidCache->RegisterNetGUID_Client(NetGUID, Spawned);
        Actor = Spawned;
        return true;
    }
    return false;
}

UObject* UPackageMapClient::GetObjectFromNetGUID(FNetworkGUID NetGUID)
{
    return GuidCache ? GuidCache->GetObjectFromNetGUID(NetGUID) : nullptr;
}

bool UPackageMapClient::IsGUIDMarkedBroken(FNetworkGUID NetGUID, bool bMustBeRegistered)
{
    return GuidCache ? GuidCache->IsGUIDMarkedBroken(NetGUID, bMustBeRegistered) : false;
}

void UPackageMapClient::CountAckStates(int32& OutAcked, int32& OutUnacked, int32& OutPending) const
{
    OutAcked = OutUnacked = OutPending = 0;
    for (const TPair<FNetworkGUID, int32>& Pair : AckStatus)
    {
        if (Pair.Value == GUIDAckStatus_Acked)
        {
            OutAcked += 1;
        }
        else if (Pair.Value == GUIDAckStatus_NotAcked)
        {
            OutUnacked += 1;
        }
        else
        {
            // Any other value is a packet id still in flight.
            OutPending += 1;
        }
    }
}

bool UPackageMapClient::HasExportBatch() const
{
    // True while a bunch is open, even one with no exports yet.
    return ExportNetGUIDCount > 0 || CurrentExportBunch != nullptr;
}

void UPackageMapClient::DumpGUIDTable(FOutputDevice& Out)
{
    if (!GuidCache)
    {
        return;
    }
    for (const TPair<TWeakObjectPtr<UObject>, FNetworkGUID>& Pair : GuidCache->NetGUIDLookup)
    {
        // Find, unlike StatusOf, does not add entries, so dumping leaves AckStatus unchanged; a
        // GUID without an entry prints as Unused.
        const int32* Status = AckStatus.Find(Pair.Value);
        const TCHAR* StatusText = Status == nullptr ? TEXT("Unused")
                                  : *Status == GUIDAckStatus_NotAcked ? TEXT("UnAckd")
                                  : *Status == GUIDAckStatus_Acked    ? TEXT("Ackd")
                                                                      : TEXT("Pending");
        UObject* Object = Pair.Key.Get();
        Out.Logf(TEXT("%s [%s] [%s] - %s"), *FString::Printf(TEXT("%u"), Pair.Value.Value), StatusText,
            IsDynamicGUID(Pair.Value) ? TEXT("Dynamic") : TEXT("Static"),
            Object != nullptr ? *Object->GetPathName() : TEXT("NULL"));
    }
}
