// How object references travel over a connection.
//
// FNetGUIDCache (one per net driver, shared by its connections) is the two-way table between
// network GUIDs and objects. The server hands out GUIDs: 0 is null, 1 the default GUID whose
// path follows inline, odd ones are static objects found by path on both sides, even ones
// dynamic objects made known only by the spawn data of their actor channel. A client turns a
// GUID and a received path (name, outer GUID, package GUID) back into an object by finding or
// loading it, or marks the entry broken for good.
//
// UPackageMapClient (one per connection) writes and reads references in bunches. A reference
// is its GUID alone; the path of a GUID the peer may not know yet goes into a separate export
// bunch sent ahead of the bunch that uses it, and is exported again with every reference until
// a packet carrying it is acknowledged (a lost one puts it back to unacknowledged).
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/Set.h"
#include "Containers/String.h"
#include "Engine/NetDriver.h"
#include "Misc/Guid.h"
#include "Templates/SharedPointer.h"
#include "UObject/CoreNet.h"
#include "UObject/WeakObjectPtrTemplates.h"

class AActor;
class FArchive;
class FIncomingBunch;
class FOutgoingBunch;
class FOutputDevice;
class UActorChannel;
class UNetConnection;
class UNetDriver;
class UPackage;

// Export bunches announcing more references than this are malformed.
constexpr int32 MAX_GUID_COUNT = 2048;
// Deepest outer chain a received reference may have (levels 0 to this); resolving a GUID
// follows no longer chain of outer entries either, so a circular one ends as broken.
constexpr int32 MaxNetGUIDReadDepth = 16;
// Seconds a read-only cache entry keeps resolving references before it is removed.
constexpr double NetGUIDReadOnlyLifetime = 90.0;

// One GUID of the cache.
struct FNetGUIDCacheEntry
{
    // Empty until resolved.
    TWeakObjectPtr<UObject> Object;
    // The outer's GUID; 0 for a top-level package.
    FNetworkGUID OuterGUID;
    // The object's own name; None when the entry has no path.
    FName PathName;
    // Meaningful for a static top-level package only.
    FGuid PackageGuid;
    // Clock seconds at which the entry became read-only; 0 while live.
    double ReadOnlySince = 0.0;
    // The object may be found but never loaded.
    uint8 bFindOnly : 1 = 0;
    // Not finding the object is not an error.
    uint8 bMayBeMissing : 1 = 0;
    // Its package is being loaded asynchronously.
    uint8 bPending : 1 = 0;
    // It cannot be resolved; never tried again.
    uint8 bBroken : 1 = 0;
};

class FNetGUIDCache
{
public:
    explicit FNetGUIDCache(UNetDriver* InDriver);

    // True without a driver or on a server.
    bool IsAuthority() const;
    // The object's GUID, issued on a server when it has none; 1 on a client that has none;
    // 0 for null or an object that cannot be referenced.
    FNetworkGUID AcquireGUID(UObject* Object);
    FNetworkGUID IssueGUID(UObject* Object);
    void BindGUID(FNetworkGUID NetGUID, UObject* Object);
    // A client binds a GUID the server gave, replacing whatever either side had.
    void RegisterNetGUID_Client(FNetworkGUID NetGUID, UObject* Object);
    // A client learns a GUID's path; an entry that exists stays as it is.
    void RegisterNetGUIDFromPath_Client(FNetworkGUID NetGUID, const FString& PathName, FNetworkGUID OuterGUID,
                                        const FGuid& PackageGuid, bool bFindOnly, bool bMayBeMissing);
    // The object of a GUID, found or loaded by its path on a client; null when not (yet).
    UObject* GetObjectFromNetGUID(FNetworkGUID NetGUID, bool bIgnoreMustBeMapped = false);
    bool IsGUIDMarkedBroken(FNetworkGUID NetGUID, bool bMustBeRegistered) const;
    bool IsGUIDResolved(FNetworkGUID NetGUID) const;
    bool SupportsObject(const UObject* Object) const;
    // Completion of an asynchronous package load started by GetObjectFromNetGUID.
    void AsyncPackageCallback(FName PackageName, UPackage* Package);
    // Expires read-only entries after 90 seconds and makes static or dead ones read-only.
    void CleanReferences();

    TMap<FNetworkGUID, FNetGUIDCacheEntry> ObjectLookup;
    TMap<TWeakObjectPtr<UObject>, FNetworkGUID> NetGUIDLookup;
    // Counters of the dynamic (0) and static (1) GUIDs issued so far.
    uint32 UniqueNetIDs[2] = {0, 0};
    // Set while a package map writes or reads an export bunch.
    bool ExportMode = false;
    UNetDriver* Driver = nullptr;
    // Package name -> GUID whose package is loading asynchronously.
    TMap<FName, FNetworkGUID> PackagesLoading;
    // The clock of the read-only expiry (platform seconds); tests drive their own.
    double (*Clock)() = nullptr;

private:
    double Now() const;
    // GetObjectFromNetGUID at Depth outers below the GUID first asked for.
    UObject* ResolveNetGUID(FNetworkGUID NetGUID, bool bIgnoreMustBeMapped, int32 Depth);
};

class UPackageMapClient : public UPackageMap
{
    VT_DECLARE_CLASS(UPackageMapClient, UPackageMap, CLASS_Transient, 0, "/Script/Engine", "Engine")
public:
    explicit UPackageMapClient(const FObjectInitializer& ObjectInitializer) : UPackageMap(ObjectInitializer) {}
    // Deletes an unfinished or unsent export bunch.
    ~UPackageMapClient() override;

    void Initialize(UNetConnection* InConnection, TSharedPtr<FNetGUIDCache> InNetGUIDCache);

    // ---- virtual operations ----

    // A reference to an object known only by GUID, outer and name (a destroyed startup actor).
    bool WriteObject(FArchive& Ar, UObject* InOuter, FNetworkGUID NetGUID, FString ObjectName) override;
    // Reading: true when the reference is mapped or null.
    bool SerializeObject(FArchive& Ar, UClass* Class, UObject*& Object, FNetworkGUID* OutNetGUID = nullptr) override;
    // Spawn data of a new actor; true only when it spawned the actor.
    virtual bool SerializeNewActor(FArchive& Ar, UActorChannel* Channel, AActor*& Actor);
    virtual void NotePacketLost(int32 NakPacketId);
    virtual void NotePacketAcked(int32 AckPacketId);
    virtual void NoteExportsSent(int32 PacketId, const TArray<FNetworkGUID>& ExportNetGUIDs);
    virtual void CountAckStates(int32& OutAcked, int32& OutUnacked, int32& OutPending) const;
    virtual bool HasExportBatch() const;
    virtual void DumpGUIDTable(FOutputDevice& Out);
    UObject* GetObjectFromNetGUID(FNetworkGUID NetGUID) override;
    virtual bool IsGUIDMarkedBroken(FNetworkGUID NetGUID, bool bMustBeRegistered);

    // The connection reports acknowledged and lost packets under the base's names.
    void NotifyPacketAcked(int32 PacketId) override { NotePacketAcked(PacketId); }
    void NotifyPacketLost(int32 PacketId) override { NotePacketLost(PacketId); }
    bool IsNetGUIDBroken(FNetworkGUID NetGUID, bool bMustBeRegistered) override
    {
        return IsGUIDMarkedBroken(NetGUID, bMustBeRegistered);
    }

    // ---- exports ----

    // Hands the finished export bunches to a channel about to send; false when there are none.
    bool AppendExportBunches(TArray<FOutgoingBunch*>& OutExportBunches);
    // An incoming bunch that carries GUIDs.
    void ReceiveNetGUIDBunch(FIncomingBunch& InBunch);
    void HandleUnAssignedObject(UObject* Object);
    bool IsPathAcknowledged(FNetworkGUID NetGUID);
    bool NeedsPathExport(UObject* Object, FNetworkGUID NetGUID);
    bool ExportNetGUID(FNetworkGUID NetGUID, UObject* Object, const FString& PathName, UObject* ObjOuter);
    void ExportNetGUIDHeader();

    UNetConnection* Connection = nullptr;
    // Times each GUID's path was exported on this connection.
    TMap<FNetworkGUID, int32> ExportCounts;
    // GUIDs whose path went into the export being written.
    TSet<FNetworkGUID> CurrentExportNetGUIDs;
    // -2 not acknowledged, -1 acknowledged, else the packet carrying the path.
    TMap<FNetworkGUID, int32> AckStatus;
    // GUIDs whose status is a packet id.
    TArray<FNetworkGUID> InFlightGUIDs;
    // Finished export bunches not yet handed to a channel (owned).
    TArray<FOutgoingBunch*> ReadyExportBunches;
    // The export bunch being filled (owned), or null.
    FOutgoingBunch* CurrentExportBunch = nullptr;
    int32 ExportNetGUIDCount = 0;
    TSharedPtr<FNetGUIDCache> GuidCache;
    // Static GUIDs referenced since the last bunch, kept with asynchronous loading on.
    TArray<FNetworkGUID> LoadRequiredGUIDs;

    // The unmapped-GUID list of reads and its switch.
    void ResetUnresolvedTracking() override { TrackedUnmappedGUIDs.Empty(); }
    bool IsTrackingUnresolved() override { return bTrackUnmappedGUIDs; }
    void SetTrackUnresolved(bool bTrack) override { bTrackUnmappedGUIDs = bTrack; }
    const TArray<FNetworkGUID>* GetTrackedUnresolvedGUIDs() const override { return &TrackedUnmappedGUIDs; }

private:
    bool bTrackUnmappedGUIDs = false;
    TArray<FNetworkGUID> TrackedUnmappedGUIDs;

    void InternalWriteObject(FArchive& Ar, FNetworkGUID NetGUID, UObject* Object, const FString& ObjectPathName,
                             UObject* ObjectOuter);
    FNetworkGUID InternalLoadObject(FArchive& Ar, UObject*& Object, int32 Depth);
};
