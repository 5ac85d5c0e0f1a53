// Network support of the object system: the per-class tables that number replicated fields
// for the wire, and the package map through which object and name references travel in
// network bit streams. The networking layer derives the real map; the base transfers no
// objects and sends names by hard-coded index or as text.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "Serialization/BitReader.h"
#include "Serialization/BitWriter.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ClassFlags.h"
#include "UObject/WeakObjectPtrTemplates.h"

class FArchive;
class FOutputDevice;
class UClass;
class UField;
class UPackageMap;

// Identity of an object on the network.
struct FNetworkGUID
{
    uint32 Value = 0;

    bool IsValid() const { return Value != 0; }
    friend bool operator==(const FNetworkGUID& X, const FNetworkGUID& Y) { return X.Value == Y.Value; }
    friend bool operator!=(const FNetworkGUID& X, const FNetworkGUID& Y) { return X.Value != Y.Value; }
    // Its network form (the reflected "NetworkGUID" structure's net serializer).
    bool NetSerialize(FArchive& Ar, UPackageMap* Map, bool& bOutSuccess);
};

// One replicated property element tracked for an object's lifetime: its index in the
// class's replication records, its condition code and its notify condition (0: notify on
// change, 1: notify on every receive).
struct FLifetimeProperty
{
    uint16 RepIndex = 0;
    int32 Condition = 0;
    int32 RepNotifyCondition = 0;

    FLifetimeProperty() = default;
    FLifetimeProperty(uint16 InRepIndex, int32 InCondition = 0, int32 InRepNotifyCondition = 0)
        : RepIndex(InRepIndex), Condition(InCondition), RepNotifyCondition(InRepNotifyCondition)
    {
    }
};

// One replicated field of a class and the index it is sent under.
struct FNetFieldEntry
{
    UField* Field = nullptr;
    int32 FieldNetIndex = 0;
};

// The network field indices of one class: its own NetFields, numbered on from where the
// tables of its super classes stop. Made and owned by FNetFieldTableRegistry.
class FClassNetFieldTable
{
public:
    FClassNetFieldTable() = default;
    // Entries are found through pointers into Entries, so a table never moves.
    FClassNetFieldTable(const FClassNetFieldTable&) = delete;
    FClassNetFieldTable& operator=(const FClassNetFieldTable&) = delete;

    // The entry of Field among this class's own fields or those of its super classes;
    // null when no table of the chain holds it.
    const FNetFieldEntry* FindEntry(const UField* Field) const;
    // How many indices this table and its super tables use together.
    int32 GetMaxIndex() const { return FirstOwnIndex + Entries.Num(); }

    // Number of entries of all super tables: the index of this class's first own field.
    int32 FirstOwnIndex = 0;
    // The super class's table; null for a class without super class.
    FClassNetFieldTable* SuperCache = nullptr;
    TWeakObjectPtr<UClass> OwnerClass;
    // One entry per element of the class's own NetFields, in that order.
    TArray<FNetFieldEntry> Entries;
    TMap<const UField*, FNetFieldEntry*> EntryByField;
};

// The network field tables of the classes asked for, made on first request.
class FNetFieldTableRegistry
{
public:
    FNetFieldTableRegistry() = default;
    ~FNetFieldTableRegistry() { ClearTables(); }
    FNetFieldTableRegistry(const FNetFieldTableRegistry&) = delete;
    FNetFieldTableRegistry& operator=(const FNetFieldTableRegistry&) = delete;

    // The table of Class, made (with the tables of its super classes) when first asked for.
    // A made table is kept as it is: after a class's NetFields change, clear the tables.
    FClassNetFieldTable* GetTable(UClass* Class);
    // Deletes every table.
    void ClearTables();

    int32 Num() const { return Tables.Num(); }

private:
    TMap<TWeakObjectPtr<UClass>, FClassNetFieldTable*> Tables;
};

class UPackageMap : public UObject
{
    VT_DECLARE_CLASS(UPackageMap, UObject, CLASS_Abstract | CLASS_Transient | CLASS_Intrinsic, 0,
                     "/Script/CoreUObject", "Engine")

public:
    // Names whose comparison index is below this are sent as their index alone.
    static constexpr int32 NetworkedHardcodedNames = 411;

    explicit UPackageMap(const FObjectInitializer& ObjectInitializer) : UObject(ObjectInitializer) {}

    // Writes an object reference by outer, GUID and name; the base writes nothing (false).
    virtual bool WriteObject(FArchive& Ar, UObject* InOuter, FNetworkGUID NetGUID, FString ObjectName);
    // Transfers an object reference of class Class; Object is read or written in place and
    // OutNetGUID (when given) receives its network identity. The base transfers nothing (false).
    virtual bool SerializeObject(FArchive& Ar, UClass* Class, UObject*& Object, FNetworkGUID* OutNetGUID = nullptr);
    // Reads or writes Name: one bit, then either the hard-coded index of a name without number
    // or the name's text and number. A received index that names no entry reads as None and
    // fails the archive. Archives that neither load nor save are left alone. Always true.
    virtual bool TransferName(FArchive& Ar, FName& Name);

    // Operations of the networking layer's maps; the base answers null or false and
    // otherwise does nothing.

    // The object whose data the map is transferring now.
    virtual UObject* GetContextObject();
    // Whether Object, known under NetGUID, is sent in full through Ar.
    virtual bool ExportObject(FArchive& Ar, UObject* Object, FNetworkGUID NetGUID);
    virtual void NotifyPacketAcked(int32 PacketId);
    virtual void NotifyPacketLost(int32 PacketId);
    virtual void NotifyBunchCommitted(int32 PacketId);
    // Lists what the map knows to Out.
    virtual void ListContents(FOutputDevice& Out, bool bVerbose, int32 MaxEntries);
    virtual void ResetUnresolvedTracking();
    // Whether references that could not be resolved while reading are being collected.
    virtual bool IsTrackingUnresolved();
    virtual void SetTrackUnresolved(bool bTrack);
    // The object known under NetGUID.
    virtual UObject* GetObjectFromNetGUID(FNetworkGUID NetGUID);
    // Whether NetGUID failed to resolve for good.
    virtual bool IsNetGUIDBroken(FNetworkGUID NetGUID, bool bMustBeRegistered);
    // The unresolved GUIDs met while reading since tracking was last reset; null for a map
    // that does not track them.
    virtual const TArray<FNetworkGUID>* GetTrackedUnresolvedGUIDs() const;
};

// A bit reader whose object and name references go through a package map.
class FPackageMapBitReader : public FBitReader
{
public:
    FPackageMapBitReader(UPackageMap* InPackageMap = nullptr, const uint8* Src = nullptr, int64 CountBits = 0)
        : FBitReader(Src, CountBits), PackageMap(InPackageMap)
    {
    }

    // Both need a package map: reading a reference without one is a fatal error.
    FArchive& SerializeObject(UObject*& Value) override;
    FArchive& SerializeName(FName& Value) override;

    UPackageMap* PackageMap;
};

// A bit writer whose object and name references go through a package map.
class FPackageMapBitWriter : public FBitWriter
{
public:
    explicit FPackageMapBitWriter(int64 InMaxBits = 0, bool bAllowResize = false)
        : FBitWriter(InMaxBits, bAllowResize), PackageMap(nullptr)
    {
    }
    FPackageMapBitWriter(UPackageMap* InPackageMap, int64 InMaxBits = 0, bool bAllowResize = false)
        : FBitWriter(InMaxBits, bAllowResize), PackageMap(InPackageMap)
    {
    }

    // Both need a package map: writing a reference without one is a fatal error.
    FArchive& SerializeObject(UObject*& Value) override;
    FArchive& SerializeName(FName& Value) override;

    UPackageMap* PackageMap;
};
